#pragma once

// The Video for Windows movie-file calls, as the movie writer uses them (the bitmaps
// they take are the drawing layer's DIB sections). Here the layer writes RIFF AVI files itself: uncompressed video
// ("DIB ") and PCM audio; other compressors are not available. Movies past 1 GB continue in
// further RIFF lists with the OpenDML indexes.

#include "platform/Win32Types.h"
#include "platform/gdi/Gdi.h"

#include <cstdint>

using HRESULT = int32_t;

constexpr HRESULT AVIERR_OK = 0;
constexpr HRESULT REGDB_E_CLASSNOTREG = HRESULT(0x80040154u);
constexpr HRESULT AVIERR_UNSUPPORTED = HRESULT(0x80044065u);
constexpr HRESULT AVIERR_BADFORMAT = HRESULT(0x80044066u);
constexpr HRESULT AVIERR_MEMORY = HRESULT(0x80044067u);
constexpr HRESULT AVIERR_INTERNAL = HRESULT(0x80044068u);
constexpr HRESULT AVIERR_BADFLAGS = HRESULT(0x80044069u);
constexpr HRESULT AVIERR_BADPARAM = HRESULT(0x8004406Au);
constexpr HRESULT AVIERR_BADSIZE = HRESULT(0x8004406Bu);
constexpr HRESULT AVIERR_BADHANDLE = HRESULT(0x8004406Cu);
constexpr HRESULT AVIERR_FILEREAD = HRESULT(0x8004406Du);
constexpr HRESULT AVIERR_FILEWRITE = HRESULT(0x8004406Eu);
constexpr HRESULT AVIERR_FILEOPEN = HRESULT(0x8004406Fu);
constexpr HRESULT AVIERR_COMPRESSOR = HRESULT(0x80044070u);
constexpr HRESULT AVIERR_NOCOMPRESSOR = HRESULT(0x80044071u);
constexpr HRESULT AVIERR_READONLY = HRESULT(0x80044072u);
constexpr HRESULT AVIERR_BUFFERTOOSMALL = HRESULT(0x80044074u);
constexpr HRESULT AVIERR_CANTCOMPRESS = HRESULT(0x80044075u);
constexpr HRESULT AVIERR_USERABORT = HRESULT(0x800440C6u);
constexpr HRESULT AVIERR_ERROR = HRESULT(0x800440C7u);

constexpr UINT OF_WRITE = 0x0001;
constexpr UINT OF_CREATE = 0x1000;
constexpr DWORD AVIIF_KEYFRAME = 0x10;
constexpr UINT ICMF_CHOOSE_KEYFRAME = 0x0001;
constexpr UINT ICMF_CHOOSE_DATARATE = 0x0002;

/// A four-character code, first character in the low byte.
constexpr DWORD MakeFourCC(const char (&code)[5]) {
    return DWORD(uint8_t(code[0])) | DWORD(uint8_t(code[1])) << 8 | DWORD(uint8_t(code[2])) << 16 |
           DWORD(uint8_t(code[3])) << 24;
}
constexpr DWORD streamtypeVIDEO = MakeFourCC("vids");
constexpr DWORD streamtypeAUDIO = MakeFourCC("auds");

#pragma pack(push, 2)
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18, "the format's wave format record");

struct AVISTREAMINFOA {
    DWORD fccType;
    DWORD fccHandler;
    DWORD dwFlags;
    DWORD dwCaps;
    WORD wPriority;
    WORD wLanguage;
    DWORD dwScale;
    DWORD dwRate;
    DWORD dwStart;
    DWORD dwLength;
    DWORD dwInitialFrames;
    DWORD dwSuggestedBufferSize;
    DWORD dwQuality;
    DWORD dwSampleSize;
    RECT rcFrame;
    DWORD dwEditCount;
    DWORD dwFormatChangeCount;
    char szName[64];
};

struct AVICOMPRESSOPTIONS {
    DWORD fccType;
    DWORD fccHandler;
    DWORD dwKeyFrameEvery;
    DWORD dwQuality;
    DWORD dwBytesPerSecond;
    DWORD dwFlags;
    void* lpFormat;
    DWORD cbFormat;
    void* lpParms;
    DWORD cbParms;
    DWORD dwInterleaveEvery;
};
using LPAVICOMPRESSOPTIONS = AVICOMPRESSOPTIONS*;

struct AviFileObject;
struct AviStreamObject;
using PAVIFILE = AviFileObject*;
using PAVISTREAM = AviStreamObject*;

void AVIFileInit();
void AVIFileExit();
/// Creates (mode `OF_WRITE | OF_CREATE`) a movie file; reading is not supported here.
HRESULT AVIFileOpenA(PAVIFILE* outFile, const char* path, UINT mode, void* handler);
HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* outStream, AVISTREAMINFOA* info);
/// Only the handler "DIB " (uncompressed frames) is available.
HRESULT AVIMakeCompressedStream(PAVISTREAM* outStream, PAVISTREAM source, AVICOMPRESSOPTIONS* options,
                                void* classId);
/// The compression-options dialog. Here no dialog is shown: the answer set with
/// `SetAVISaveOptionsAnswer` is given (accepted, "DIB ", by default). TRUE (1) when
/// accepted, 0 when cancelled.
int AVISaveOptions(HWND owner, UINT flags, int streamCount, PAVISTREAM* streams, LPAVICOMPRESSOPTIONS* options);
HRESULT AVISaveOptionsFree(int streamCount, LPAVICOMPRESSOPTIONS* options);
void SetAVISaveOptionsAnswer(bool accept);
HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG position, void* format, LONG size);
HRESULT AVIStreamWrite(PAVISTREAM stream, LONG start, LONG samples, const void* buffer, LONG bufferSize, DWORD flags,
                       LONG* samplesWritten, LONG* bytesWritten);
/// Releases a stream reference; the reference count left.
uint32_t AVIStreamRelease(PAVISTREAM stream);
/// Releases the file; the last release writes the headers and the index and closes it.
uint32_t AVIFileRelease(PAVIFILE file);
/// Releases the file as `AVIFileRelease` does and answers how the last release went:
/// `AVIERR_FILEWRITE` when a frame, the headers, the index or the close could not be
/// written (a full disk), so that a damaged movie is not taken for a finished one.
HRESULT AVIFileClose(PAVIFILE file);
/// The size past which a movie continues in a further RIFF list (1 GB; 0 puts it back).
void SetAVIRiffListLimit(uint64_t bytes);

#pragma once

#include "platform/AVIFile.h"

#include <cstddef>
#include <cstdint>

/// An AVI movie being written: video frames from DIB-section bitmaps, audio as PCM
/// samples. Every operation answers an AVIERR code (0 for success); after the first failure
/// of a stream operation the movie counts as failed and every later add answers
/// `AVIERR_ERROR` until it is closed.
struct AviMovie {
    PAVIFILE file = nullptr;
    WAVEFORMATEX audioFormat{};
    /// The video stream's time base: frames arrive at rate / scale per second.
    DWORD frameRate = 30;
    DWORD frameScale = 1;
    PAVISTREAM audioStream = nullptr;
    PAVISTREAM videoStream = nullptr;
    PAVISTREAM compressedStream = nullptr;
    LONG frameCount = 0;
    LONG audioSampleCount = 0;
    bool failed = false;
};

/// The sound-source flags of `aviAddWav`.
constexpr uint32_t SND_MEMORY = 0x0004;
constexpr uint32_t SND_FILENAME = 0x00020000;

/// Creates the movie file for frames at the given rate (frames per second; the stream's
/// rate and scale express it exactly, 30000/1001 for 29.97) and the audio format when one
/// is given. Null when the file cannot be created or the rate is not positive.
[[nodiscard]] AviMovie* aviOpen(const char* path, double framesPerSecond, const WAVEFORMATEX* audioFormat);
/// Writes the headers and the index, closes the file and frees the handle;
/// `AVIERR_BADHANDLE` without a handle, `AVIERR_FILEWRITE` when the movie on disk is not
/// whole (a frame, the headers, the index or the close could not be written).
[[nodiscard]] HRESULT aviClose(AviMovie* movie);
/// Sets up the compressed video stream before the first frame, with the options given (or
/// none), optionally through the compression-options dialog; a frame rate above 0 replaces
/// the movie's.
HRESULT aviSetVideoCompression(AviMovie* movie, HBITMAP bitmap, AVICOMPRESSOPTIONS* options, double framesPerSecond,
                               bool showDialog, HWND owner);
/// Appends the bitmap's pixels as one key frame.
[[nodiscard]] HRESULT aviAddFrame(AviMovie* movie, HBITMAP bitmap);
/// Appends raw samples in the movie's audio format; the byte count must be a whole number
/// of samples.
[[nodiscard]] HRESULT aviAddAudio(AviMovie* movie, const void* samples, size_t byteCount);
/// Appends the samples of a WAV file (`SND_FILENAME`, source is a path) or of a WAV image
/// in memory (`SND_MEMORY`, source is the block of size bytes). The format chunk must match
/// the movie's audio format when it has one.
[[nodiscard]] HRESULT aviAddWav(AviMovie* movie, const void* source, size_t size, uint32_t flags);
/// The text of a result code; copies at most bufferSize - 1 characters and a terminator
/// into the buffer when one is given. Returns the text's full length.
size_t aviErrorText(HRESULT code, char* buffer, size_t bufferSize);

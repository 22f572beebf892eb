/*
 * Writes an AVI movie through the AVIFile calls, with the AviMovie handle as the state all steps
 * share. aviOpen creates the file and fixes the frame rate; the video and audio streams are made
 * only when the first bitmap or samples arrive, because their headers need the bitmap's size and
 * the audio format. Frames go to a compressed stream that wraps the video stream, samples go
 * straight to the audio stream, each at a running position kept in the handle. A failed stream
 * call marks the movie through Fail, and it must still be closed to release everything.
 */
#include "io/AviMovie.h"

#include "io/internal/Bytes.h"

#include <cmath>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

using namespace io::detail;

namespace {

/// Rate and scale of a frame rate: the NTSC rates (n * 1000 / 1001) exactly, others in
/// thousandths, reduced.
void RateAndScale(double fps, DWORD& rate, DWORD& scale) {
    // 29.97 * 1.001 is 29.99997, within a thousandth of 30, so it becomes 30000/1001. 25 gives
    // 25.025, too far from a whole number, and goes through thousandths: 25000/1000.
    const double ntsc = fps * 1.001;
    if (std::fabs(ntsc - std::round(ntsc)) < 1e-3 && std::round(ntsc) >= 1) {
        rate = DWORD(std::round(ntsc) * 1000);
        scale = 1001;
    } else {
        rate = DWORD(std::llround(fps * 1000));
        scale = 1000;
    }
    // 12.5 frames per second arrive here as 12500/1000; the divisor 500 reduces them to 25/2.
    const DWORD divisor = std::gcd(rate, scale);
    if (divisor > 1) {
        rate /= divisor;
        scale /= divisor;
    }
}

// Marks the movie and hands the code back, so the caller sees the real error once and AVIERR_ERROR
// from later adds. Rejected arguments such as a null bitmap bypass it and leave the movie usable.
HRESULT Fail(AviMovie* movie, HRESULT code) {
    movie->failed = true;
    return code;
}

/// The common checks of the add operations.
HRESULT CheckBitmap(AviMovie* movie, HBITMAP bitmap, DIBSECTION& out) {
    if (movie == nullptr) return AVIERR_BADHANDLE;
    // GetObject fills a whole DIBSECTION only for a bitmap made as a DIB section. A
    // device-dependent bitmap reports the smaller BITMAP size and is refused, as it has no pixel
    // pointer to write from.
    if (bitmap == nullptr || GetObject(bitmap, sizeof(DIBSECTION), &out) != int(sizeof(DIBSECTION)))
        return AVIERR_BADPARAM;
    if (movie->failed) return AVIERR_ERROR;
    return AVIERR_OK;
}

// Creates the stream once, with the first bitmap's size and the rate the movie holds at that
// moment; a later change of frameRate does not reach the stream.
HRESULT EnsureVideoStream(AviMovie* movie, const DIBSECTION& dib) {
    if (movie->videoStream != nullptr) return AVIERR_OK;
    AVISTREAMINFOA info{};
    info.fccType = streamtypeVIDEO;
    info.dwScale = movie->frameScale;
    info.dwRate = movie->frameRate;
    info.dwSuggestedBufferSize = dib.dsBmih.biSizeImage;
    info.rcFrame = {0, 0, dib.dsBm.bmWidth, dib.dsBm.bmHeight};
    const HRESULT result = AVIFileCreateStreamA(movie->file, &movie->videoStream, &info);
    return result == AVIERR_OK ? result : Fail(movie, result);
}

/// The bitmap's header followed by its colour table, the format of the video stream.
std::vector<uint8_t> BitmapFormat(HBITMAP bitmap, const DIBSECTION& dib) {
    std::vector<uint8_t> format(sizeof(BITMAPINFOHEADER));
    std::memcpy(format.data(), &dib.dsBmih, sizeof(BITMAPINFOHEADER));
    RGBQUAD colors[256];
    // Without palette entries the format is the header alone. With 16 colours, 16 entries of 4
    // bytes follow the 40-byte header, 104 bytes in all. The cap of 256 is the size of the local
    // array.
    const UINT count = dib.dsBmih.biClrUsed > 0 ? GetDIBColorTable(bitmap, 0, std::min<UINT>(dib.dsBmih.biClrUsed, 256), colors) : 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(colors);
    format.insert(format.end(), bytes, bytes + 4 * count);
    return format;
}

// The video stream must exist already, and the format must be set before the first frame is
// written. If setting it fails, the new stream stays in the movie for aviClose to release.
HRESULT MakeCompressedStream(AviMovie* movie, HBITMAP bitmap, const DIBSECTION& dib, AVICOMPRESSOPTIONS& options) {
    HRESULT result = AVIMakeCompressedStream(&movie->compressedStream, movie->videoStream, &options, nullptr);
    if (result != AVIERR_OK) return Fail(movie, result);
    std::vector<uint8_t> format = BitmapFormat(bitmap, dib);
    result = AVIStreamSetFormat(movie->compressedStream, 0, format.data(), LONG(format.size()));
    return result == AVIERR_OK ? result : Fail(movie, result);
}

// A sample here is one block across all channels, and rate over scale must give blocks per second:
// 16-bit stereo at 44100 Hz has blocks of 4 bytes, so 176400 / 4 = 44100.
HRESULT EnsureAudioStream(AviMovie* movie) {
    if (movie->audioStream != nullptr) return AVIERR_OK;
    const WAVEFORMATEX& f = movie->audioFormat;
    AVISTREAMINFOA info{};
    info.fccType = streamtypeAUDIO;
    info.dwScale = f.nBlockAlign;
    info.dwRate = f.nSamplesPerSec * f.nBlockAlign;
    info.dwSampleSize = f.nBlockAlign;
    info.dwQuality = DWORD(-1);
    HRESULT result = AVIFileCreateStreamA(movie->file, &movie->audioStream, &info);
    if (result != AVIERR_OK) return Fail(movie, result);
    WAVEFORMATEX format = f;
    result = AVIStreamSetFormat(movie->audioStream, 0, &format, sizeof format);
    return result == AVIERR_OK ? result : Fail(movie, result);
}

HRESULT WriteSamples(AviMovie* movie, const void* samples, size_t byteCount) {
    const WAVEFORMATEX& f = movie->audioFormat;
    if (byteCount == 0 || byteCount > size_t(INT32_MAX)) return AVIERR_BADPARAM;
    // Zero fields are refused before they serve as divisors. A movie opened without an audio
    // format stops here until aviAddWav adopts one.
    if (f.nChannels == 0 || f.wBitsPerSample == 0 || f.nBlockAlign == 0) return AVIERR_BADFORMAT;
    if (byteCount * 8 % f.wBitsPerSample != 0 || byteCount % f.nBlockAlign != 0) return AVIERR_BADPARAM;
    // 4000 bytes of 16-bit stereo count as 1000. The write position audioSampleCount moves on by
    // this number only after a successful write.
    const LONG count = LONG(byteCount / f.nBlockAlign);
    HRESULT result = EnsureAudioStream(movie);
    if (result != AVIERR_OK) return result;
    result = AVIStreamWrite(movie->audioStream, movie->audioSampleCount, count, samples, LONG(byteCount), 0, nullptr,
                            nullptr);
    if (result != AVIERR_OK) return Fail(movie, result);
    movie->audioSampleCount += count;
    return AVIERR_OK;
}

}  // namespace

AviMovie* aviOpen(const char* path, double framesPerSecond, const WAVEFORMATEX* audioFormat) {
    // The negated comparison also refuses NaN. The upper bound keeps the rate, about 1000 times
    // the frame rate before reduction, within a DWORD.
    if (path == nullptr || !(framesPerSecond > 0) || framesPerSecond > 1e6) return nullptr;
    AVIFileInit();
    auto* movie = new AviMovie;
    // AVIFileInit needs a matching AVIFileExit: a failed open pairs them here, a successful one
    // leaves that to aviClose.
    if (AVIFileOpenA(&movie->file, path, OF_WRITE | OF_CREATE, nullptr) != AVIERR_OK) {
        delete movie;
        AVIFileExit();
        return nullptr;
    }
    RateAndScale(framesPerSecond, movie->frameRate, movie->frameScale);
    if (audioFormat != nullptr) movie->audioFormat = *audioFormat;
    return movie;
}

HRESULT aviClose(AviMovie* movie) {
    if (movie == nullptr) return AVIERR_BADHANDLE;
    // Streams are released before their file, and the compressed stream before the video stream it
    // wraps.
    if (movie->audioStream != nullptr) AVIStreamRelease(movie->audioStream);
    if (movie->compressedStream != nullptr) AVIStreamRelease(movie->compressedStream);
    if (movie->videoStream != nullptr) AVIStreamRelease(movie->videoStream);
    // The headers and the index are written as the file closes: a full disk shows there.
    const HRESULT closed = movie->file != nullptr ? AVIFileClose(movie->file) : AVIERR_OK;
    AVIFileExit();
    delete movie;
    return closed;
}

HRESULT aviSetVideoCompression(AviMovie* movie, HBITMAP bitmap, AVICOMPRESSOPTIONS* options, double framesPerSecond,
                               bool showDialog, HWND owner) {
    DIBSECTION dib{};
    if (HRESULT check = CheckBitmap(movie, bitmap, dib); check != AVIERR_OK) return check;
    if (movie->compressedStream != nullptr) return AVIERR_COMPRESSOR;
    // The rate can change only while no video stream exists; a value outside the range is ignored
    // and the movie keeps its own.
    if (movie->videoStream == nullptr && framesPerSecond > 0 && framesPerSecond <= 1e6)
        RateAndScale(framesPerSecond, movie->frameRate, movie->frameScale);
    if (HRESULT result = EnsureVideoStream(movie, dib); result != AVIERR_OK) return result;
    AVICOMPRESSOPTIONS chosen = options != nullptr ? *options : AVICOMPRESSOPTIONS{};
    if (showDialog) {
        LPAVICOMPRESSOPTIONS list[1] = {&chosen};
        // Zero means the dialog was cancelled. The movie then counts as failed, so later adds are
        // refused.
        if (AVISaveOptions(owner, ICMF_CHOOSE_KEYFRAME | ICMF_CHOOSE_DATARATE, 1, &movie->videoStream, list) == 0) {
            AVISaveOptionsFree(1, list);
            return Fail(movie, AVIERR_USERABORT);
        }
        // The dialog may have allocated memory that the options point to, so it is freed only
        // after the stream has been made from them.
        const HRESULT result = MakeCompressedStream(movie, bitmap, dib, chosen);
        AVISaveOptionsFree(1, list);
        return result;
    }
    return MakeCompressedStream(movie, bitmap, dib, chosen);
}

HRESULT aviAddFrame(AviMovie* movie, HBITMAP bitmap) {
    DIBSECTION dib{};
    if (HRESULT check = CheckBitmap(movie, bitmap, dib); check != AVIERR_OK) return check;
    if (HRESULT result = EnsureVideoStream(movie, dib); result != AVIERR_OK) return result;
    // Without an earlier aviSetVideoCompression the first frame sets up the uncompressed "DIB "
    // handler.
    if (movie->compressedStream == nullptr) {
        AVICOMPRESSOPTIONS options{};
        options.fccHandler = MakeFourCC("DIB ");
        if (HRESULT result = MakeCompressedStream(movie, bitmap, dib, options); result != AVIERR_OK) return result;
    }
    const HRESULT result = AVIStreamWrite(movie->compressedStream, movie->frameCount, 1, dib.dsBm.bmBits,
                                          LONG(dib.dsBmih.biSizeImage), AVIIF_KEYFRAME, nullptr, nullptr);
    if (result != AVIERR_OK) return Fail(movie, result);
    ++movie->frameCount;
    return AVIERR_OK;
}

HRESULT aviAddAudio(AviMovie* movie, const void* samples, size_t byteCount) {
    if (movie == nullptr) return AVIERR_BADHANDLE;
    if (samples == nullptr) return AVIERR_BADPARAM;
    if (movie->failed) return AVIERR_ERROR;
    return WriteSamples(movie, samples, byteCount);
}

HRESULT aviAddWav(AviMovie* movie, const void* source, size_t size, uint32_t flags) {
    if (movie == nullptr) return AVIERR_BADHANDLE;
    if (source == nullptr) return AVIERR_BADPARAM;
    if (movie->failed) return AVIERR_ERROR;
    if (flags != SND_MEMORY && flags != SND_FILENAME) return AVIERR_BADFLAGS;
    std::string bytes;
    if (flags == SND_FILENAME) {
        // An unreadable path fails the whole movie, whereas a malformed WAV image below only
        // returns an error.
        if (!ReadWholeFile(static_cast<const char*>(source), bytes)) return Fail(movie, AVIERR_FILEOPEN);
    } else {
        bytes.assign(static_cast<const char*>(source), size);
    }
    // The chunks of the RIFF image are followed by their sizes, each checked against the
    // image, instead of taking the canonical layout's fixed offsets on trust.
    ByteCursor in(bytes);
    char riff[4], wave[4];
    uint32_t riffSize = 0;
    if (!in.Bytes(riff, 4) || !in.U32LE(riffSize) || !in.Bytes(wave, 4) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(wave, "WAVE", 4) != 0)
        return AVIERR_BADFORMAT;
    WAVEFORMATEX format{};
    bool haveFormat = false;
    ByteCursor data;
    bool haveData = false;
    // The walk ends at the first data chunk, so the format chunk has to come before it; otherwise
    // the answer is AVIERR_BADFORMAT.
    while (in.Remaining() >= 8 && !haveData) {
        char id[4];
        uint32_t length = 0;
        in.Bytes(id, 4);
        in.U32LE(length);
        ByteCursor chunk;
        if (!in.Take(std::min<size_t>(length, in.Remaining()), chunk)) break;
        // RIFF pads a chunk of odd length with one byte that its length does not count.
        if (length % 2 != 0) in.Skip(1);
        if (std::memcmp(id, "fmt ", 4) == 0) {
            uint32_t rate = 0, average = 0;
            uint16_t tag = 0, channels = 0, align = 0, bits = 0;
            if (!chunk.U16LE(tag) || !chunk.U16LE(channels) || !chunk.U32LE(rate) || !chunk.U32LE(average) ||
                !chunk.U16LE(align) || !chunk.U16LE(bits))
                return AVIERR_BADFORMAT;
            format = {tag, channels, rate, average, align, bits, 0};
            haveFormat = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            data = chunk;
            haveData = true;
        }
    }
    if (!haveFormat || !haveData || format.nChannels == 0 || format.wBitsPerSample == 0 || format.nBlockAlign == 0)
        return AVIERR_BADFORMAT;
    WAVEFORMATEX& mine = movie->audioFormat;
    // Zero channels mean the movie has no format yet. The first valid WAV sets it, even when its
    // data prove empty below, and later ones must match because there is a single audio stream.
    if (mine.nChannels == 0) {
        mine = format;
    } else if (mine.wFormatTag != format.wFormatTag || mine.nChannels != format.nChannels ||
               mine.nSamplesPerSec != format.nSamplesPerSec || mine.nAvgBytesPerSec != format.nAvgBytesPerSec ||
               mine.nBlockAlign != format.nBlockAlign || mine.wBitsPerSample != format.wBitsPerSample) {
        return AVIERR_BADFORMAT;
    }
    // Whole samples only: a data chunk cut short keeps the samples it holds.
    const size_t usable = data.Size() - data.Size() % format.nBlockAlign;
    // With blocks of 4 bytes, 1003 bytes leave 1000 usable, and 3 bytes leave none.
    if (usable == 0) return AVIERR_BADPARAM;
    return WriteSamples(movie, data.Here(), usable);
}

// "Success" with a bufferSize of 4 copies "Suc" and a terminator and returns 7, so a result not
// below bufferSize tells the caller that the text was cut.
size_t aviErrorText(HRESULT code, char* buffer, size_t bufferSize) {
    struct Entry {
        HRESULT code;
        const char* text;
    };
    static const Entry kTexts[] = {
        {AVIERR_OK, "Success"},
        {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG: file type not recognised"},
        {AVIERR_UNSUPPORTED, "AVIERR_UNSUPPORTED: compression is not supported for this type of data"},
        {AVIERR_BADFORMAT, "AVIERR_BADFORMAT: corrupt file or unrecognized format"},
        {AVIERR_MEMORY, "AVIERR_MEMORY: insufficient memory"},
        {AVIERR_INTERNAL, "AVIERR_INTERNAL: internal error"},
        {AVIERR_BADFLAGS, "AVIERR_BADFLAGS"},
        {AVIERR_BADPARAM, "AVIERR_BADPARAM"},
        {AVIERR_BADSIZE, "AVIERR_BADSIZE"},
        {AVIERR_BADHANDLE, "AVIERR_BADHANDLE"},
        {AVIERR_FILEREAD, "AVIERR_FILEREAD: disk error while reading file"},
        {AVIERR_FILEWRITE, "AVIERR_FILEWRITE: disk error while writing file"},
        {AVIERR_FILEOPEN, "AVIERR_FILEOPEN: disk error while opening file"},
        {AVIERR_COMPRESSOR, "AVIERR_COMPRESSOR"},
        {AVIERR_NOCOMPRESSOR, "AVIERR_NOCOMPRESSOR: a suitable compressor could not be found"},
        {AVIERR_READONLY, "AVIERR_READONLY: file is read-only"},
        {AVIERR_BUFFERTOOSMALL, "AVIERR_BUFFERTOOSMALL"},
        {AVIERR_CANTCOMPRESS, "AVIERR_CANTCOMPRESS"},
        {AVIERR_USERABORT, "AVIERR_USERABORT"},
        {AVIERR_ERROR, "AVIERR_ERROR"},
    };
    const char* text = "unknown avi result code";
    for (const Entry& e : kTexts) {
        if (e.code == code) text = e.text;
    }
    const size_t length = std::strlen(text);
    if (buffer != nullptr && bufferSize > 0) {
        const size_t n = std::min(length, bufferSize - 1);
        std::memcpy(buffer, text, n);
        buffer[n] = '\0';
    }
    return length;
}

/*
 * Exercises the AVI writer by producing real files and parsing them back with small RIFF readers
 * written here, so the checks rest on the bytes on disk. Walk and ReadAvi cover a file of one RIFF
 * list; WalkExtended and ReadExtended follow the indexes of a file split over several. Bitmap and
 * Wav supply predictable pictures and sounds. Calls run open, add, close, and a file is read back
 * after the close. Settings that outlive a movie (list limit, dialog answer, file size limit) are
 * put back for later tests.
 */
#include "io/AviMovie.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

// Reads four bytes, lowest first: 10 27 00 00 gives 0x2710, or 10000. The cast to uint8_t comes
// before the widening because a plain char may be signed, and a byte such as 0xFF would then fill
// the upper bits. The caller must make sure that at + 3 is inside the string.
uint32_t U32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

/// What a RIFF walk of the file finds: the main and stream headers and the chunks of the
/// movie list, by chunk id.
struct AviContents {
    bool valid = false;
    uint32_t totalFrames = 0, width = 0, height = 0, streams = 0;
    std::vector<std::pair<uint32_t, uint32_t>> rates;  // rate, scale per stream
    std::vector<uint32_t> lengths;
    std::map<std::string, std::vector<std::string>> chunks;
    uint32_t indexEntries = 0;
};

// Reads the chunks in [begin, end), calling itself for a LIST and adding to the same out. A chunk
// that claims more than its list holds ends the walk of that list without a report, so a test
// notices it through missing contents.
void Walk(const std::string& b, size_t begin, size_t end, AviContents& out) {
    size_t at = begin;
    while (at + 8 <= end) {
        const std::string id = b.substr(at, 4);
        const uint32_t size = U32(b, at + 4);
        if (at + 8 + size > end) return;
        const size_t data = at + 8;
        if (id == "LIST") {
            Walk(b, data + 4, data + size, out);
        } else if (id == "avih") {
            out.totalFrames = U32(b, data + 16);
            out.streams = U32(b, data + 24);
            out.width = U32(b, data + 32);
            out.height = U32(b, data + 36);
        } else if (id == "strh") {
            out.rates.emplace_back(U32(b, data + 24), U32(b, data + 20));
            out.lengths.push_back(U32(b, data + 32));
        } else if (id == "idx1") {
            out.indexEntries = size / 16;
        } else {
            out.chunks[id].push_back(b.substr(data, size));
        }
        at = data + size + (size % 2);
    }
}

AviContents ReadAvi(const std::string& path) {
    AviContents out;
    const std::string b = tolbtest::ReadWholeFile(path);
    // The size test comes first so that the reads after it stay in bounds. The RIFF size leaves
    // out its own 8-byte header, so equality with b.size() - 8 holds just for a file that is one
    // RIFF list from start to end.
    if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "AVI " || U32(b, 4) != b.size() - 8) return out;
    out.valid = true;
    Walk(b, 12, b.size(), out);
    return out;
}

struct Bitmap {
    HBITMAP handle = nullptr;
    uint8_t* bits = nullptr;
    Bitmap(int width, int height, int seed) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        void* memory = nullptr;
        handle = CreateDIBSection(nullptr, &info, 0, &memory, nullptr, 0);
        bits = static_cast<uint8_t*>(memory);
        DIBSECTION dib{};
        // biSizeImage was left 0 in info, so the size is asked back from the section. It includes
        // row padding: 33 pixels take 99 bytes, padded to 100, and 20 rows make 2000.
        GetObject(handle, sizeof dib, &dib);
        // The byte wraps at 256. Seeds 0, 1 and 2 start with 0, 31 and 62, so frames stored in the
        // wrong order do not compare equal.
        for (uint32_t i = 0; i < dib.dsBmih.biSizeImage; ++i) bits[i] = uint8_t(i * 7 + seed * 31);
    }
    ~Bitmap() { DeleteObject(handle); }
    std::string Bytes() const {
        DIBSECTION dib{};
        GetObject(handle, sizeof dib, &dib);
        return std::string(reinterpret_cast<const char*>(bits), dib.dsBmih.biSizeImage);
    }
};

// Builds a PCM wave image in memory: a 44-byte header, then dataBytes bytes counting up from 0 and
// wrapping at 256. With longerThanFile the data chunk claims a hundred times what follows, 6400
// for 64, while the RIFF size stays true.
std::string Wav(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t dataBytes, bool longerThanFile = false) {
    std::string w = "RIFF";
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) w += char((v >> (8 * i)) & 0xFF);
    };
    auto put16 = [&](uint32_t v) {
        w += char(v & 0xFF);
        w += char(v >> 8);
    };
    put32(36 + dataBytes);
    w += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(channels);
    put32(rate);
    const uint16_t align = uint16_t(channels * bits / 8);
    put32(rate * align);
    put16(align);
    put16(bits);
    w += "data";
    put32(longerThanFile ? dataBytes * 100 : dataBytes);
    for (uint32_t i = 0; i < dataBytes; ++i) w += char(i);
    return w;
}

}  // namespace

TEST(AviMovie, FramesRatesAndAudio) {
    struct Case {
        double fps;
        uint32_t rate;
        uint32_t scale;
    };
    for (const Case c : {Case{30, 30, 1}, Case{24, 24, 1}, Case{29.97, 30000, 1001}, Case{12.5, 25, 2}}) {
        SCOPED_TRACE(c.fps);
        tolbtest::TempDir dir;
        const std::string path = dir.File("movie.avi");
        AviMovie* movie = aviOpen(path.c_str(), c.fps, nullptr);
        ASSERT_NE(movie, nullptr);
        std::vector<std::string> frames;
        for (int f = 0; f < 3; ++f) {
            // The bitmap is deleted at the end of this pass, well before aviClose, so the frame's
            // pixels must have been taken by then.
            Bitmap bitmap(33, 20, f);
            EXPECT_EQ(aviAddFrame(movie, bitmap.handle), AVIERR_OK);
            frames.push_back(bitmap.Bytes());
        }
        const std::string wav = Wav(2, 22050, 16, 4000);
        EXPECT_EQ(aviAddWav(movie, wav.data(), wav.size(), SND_MEMORY), AVIERR_OK);
        EXPECT_EQ(aviClose(movie), AVIERR_OK);

        const AviContents avi = ReadAvi(path);
        ASSERT_TRUE(avi.valid);
        EXPECT_EQ(avi.totalFrames, 3u);
        EXPECT_EQ(avi.width, 33u);
        EXPECT_EQ(avi.height, 20u);
        EXPECT_EQ(avi.streams, 2u);
        ASSERT_EQ(avi.rates.size(), 2u);
        EXPECT_EQ(avi.rates[0], std::make_pair(c.rate, c.scale));
        // The wave stream counts in sample frames of 4 bytes: 88200 bytes a second over a scale of
        // 4 is 22050 a second, and the 4000 bytes added are 1000 of them.
        EXPECT_EQ(avi.rates[1], std::make_pair(22050u * 4, 4u));
        EXPECT_EQ(avi.lengths[1], 1000u);
        ASSERT_EQ(avi.chunks.at("00db").size(), 3u);
        for (int f = 0; f < 3; ++f) EXPECT_EQ(avi.chunks.at("00db")[size_t(f)], frames[size_t(f)]);
        EXPECT_EQ(avi.chunks.at("01wb").size(), 1u);
        EXPECT_EQ(avi.indexEntries, 4u);
    }
}

// The order of the calls matters. Refusals for a bad parameter or format leave the movie usable,
// which the accepted calls between them show, while a sound file that cannot be opened fails the
// movie for later calls.
TEST(AviMovie, RefusedCalls) {
    Bitmap bitmap(8, 8, 0);
    EXPECT_EQ(aviAddFrame(nullptr, bitmap.handle), AVIERR_BADHANDLE);
    EXPECT_EQ(aviClose(nullptr), AVIERR_BADHANDLE);
    tolbtest::TempDir dir;
    const std::string path = dir.File("movie.avi");
    const WAVEFORMATEX mono{1, 1, 8000, 16000, 2, 16, 0};
    AviMovie* movie = aviOpen(path.c_str(), 25, &mono);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(aviAddFrame(movie, nullptr), AVIERR_BADPARAM);
    const char odd[3] = {1, 2, 3};
    EXPECT_EQ(aviAddAudio(movie, odd, 3), AVIERR_BADPARAM);
    EXPECT_EQ(aviAddAudio(movie, odd, 2), AVIERR_OK);
    const std::string stereo = Wav(2, 8000, 16, 64);
    EXPECT_EQ(aviAddWav(movie, stereo.data(), stereo.size(), SND_MEMORY), AVIERR_BADFORMAT);
    const std::string noBits = Wav(1, 8000, 0, 64);
    EXPECT_EQ(aviAddWav(movie, noBits.data(), noBits.size(), SND_MEMORY), AVIERR_BADFORMAT);
    // A data chunk that claims more than the image holds gives the samples it has.
    const std::string cut = Wav(1, 8000, 16, 64, true);
    EXPECT_EQ(aviAddWav(movie, cut.data(), cut.size(), SND_MEMORY), AVIERR_OK);
    EXPECT_EQ(aviAddWav(movie, cut.data(), cut.size(), 0x8), AVIERR_BADFLAGS);
    EXPECT_EQ(aviAddWav(movie, "/nonexistent/sound.wav", 0, SND_FILENAME), AVIERR_FILEOPEN);
    EXPECT_EQ(aviAddFrame(movie, bitmap.handle), AVIERR_ERROR);  // failed since the open error
    EXPECT_EQ(aviClose(movie), AVIERR_OK);

    // Cancelling the compression dialog leaves the movie failed.
    AviMovie* cancelled = aviOpen(path.c_str(), 25, nullptr);
    SetAVISaveOptionsAnswer(false);
    EXPECT_EQ(aviSetVideoCompression(cancelled, bitmap.handle, nullptr, 0, true, nullptr), AVIERR_USERABORT);
    SetAVISaveOptionsAnswer(true);
    EXPECT_EQ(aviAddFrame(cancelled, bitmap.handle), AVIERR_ERROR);
    EXPECT_EQ(aviClose(cancelled), AVIERR_OK);
    EXPECT_EQ(aviOpen("/nonexistent/dir/movie.avi", 25, nullptr), nullptr);
}

TEST(AviMovie, ErrorTexts) {
    char buffer[8];
    // The result is the full length of the text, 16, even when the buffer holds just 7 characters
    // and the terminator, so a caller can tell that the text was cut.
    EXPECT_EQ(aviErrorText(AVIERR_BADHANDLE, buffer, sizeof buffer), 16u);
    EXPECT_STREQ(buffer, "AVIERR_");
    EXPECT_EQ(aviErrorText(0, nullptr, 0), 7u);
    char text[64];
    aviErrorText(HRESULT(0x12345678), text, sizeof text);
    EXPECT_STREQ(text, "unknown avi result code");
}

namespace {

uint64_t U64(const std::string& b, size_t at) { return uint64_t(U32(b, at)) | uint64_t(U32(b, at + 4)) << 32; }

/// What the extended form's indexes say: for each stream, the data chunks its index chunks
/// point at (checked to carry the stream's id and size), in order.
struct ExtendedIndex {
    std::vector<std::string> riffTypes;
    std::map<std::string, std::vector<std::string>> chunksByIndex;
    uint32_t extendedFrames = 0;
    std::string fault;
};

// Like Walk, but an overrun is recorded as a fault. On an indx chunk it leaves the tree and
// follows absolute file offsets in two steps: an indx entry leads to an ix chunk, whose entries
// lead to data chunks, possibly in a later RIFF list.
void WalkExtended(const std::string& b, size_t begin, size_t end, ExtendedIndex& out) {
    for (size_t at = begin; at + 8 <= end && out.fault.empty();) {
        const std::string id = b.substr(at, 4);
        const uint32_t size = U32(b, at + 4);
        const size_t data = at + 8;
        if (data + size > end) {
            out.fault = "chunk " + id + " runs past its list";
            return;
        }
        if (id == "LIST") {
            WalkExtended(b, data + 4, data + size, out);
        } else if (id == "dmlh") {
            out.extendedFrames = U32(b, data);
        } else if (id == "indx") {
            const std::string stream = b.substr(data + 8, 4);
            const uint32_t entries = U32(b, data + 4);
            for (uint32_t e = 0; e < entries && out.fault.empty(); ++e) {
                // The indx header is 24 bytes, with the entry count at 4 and the stream's chunk id
                // at 8; entries of 16 bytes follow, each opening with a 64-bit offset. Entry 2 is
                // at data + 56.
                const size_t entry = data + 24 + 16 * size_t(e);
                const uint64_t ix = U64(b, entry);
                // The offset points at the ix chunk's own header. Its 32 bytes, chunk header
                // included, must lie in the file before the count, id and base inside them are
                // read.
                if (ix + 32 > b.size() || b.substr(size_t(ix), 2) != "ix" || b.substr(size_t(ix) + 16, 4) != stream) {
                    out.fault = "index entry does not point at an index chunk of " + stream;
                    return;
                }
                const uint32_t count = U32(b, size_t(ix) + 12);
                const uint64_t base = U64(b, size_t(ix) + 20);
                for (uint32_t c = 0; c < count; ++c) {
                    // The base plus the entry's 32-bit offset gives the payload, not its header,
                    // so the id sits 8 bytes before it and the size 4 before.
                    const uint64_t chunk = base + U32(b, size_t(ix) + 32 + 8 * c);
                    // The top bit of the size marks a frame that is not a key frame and is no part
                    // of the length.
                    const uint32_t bytes = U32(b, size_t(ix) + 36 + 8 * c) & 0x7FFFFFFFu;
                    if (chunk < 8 || chunk + bytes > b.size() || b.substr(size_t(chunk) - 8, 4) != stream ||
                        U32(b, size_t(chunk) - 4) != bytes) {
                        out.fault = "index chunk entry does not point at a chunk of " + stream;
                        return;
                    }
                    out.chunksByIndex[stream].push_back(b.substr(size_t(chunk), bytes));
                }
            }
        }
        at = data + size + (size % 2);
    }
}

ExtendedIndex ReadExtended(const std::string& path) {
    ExtendedIndex out;
    const std::string b = tolbtest::ReadWholeFile(path);
    for (size_t at = 0; at + 12 <= b.size();) {
        if (b.substr(at, 4) != "RIFF") {
            out.fault = "not a RIFF list at " + std::to_string(at);
            break;
        }
        const uint32_t size = U32(b, at + 4);
        out.riffTypes.push_back(b.substr(at + 8, 4));
        if (at + 8 + size > b.size()) {
            out.fault = "RIFF list runs past the file";
            break;
        }
        // Headers and indx chunks are in the first list. The index offsets count from the start of
        // the file and reach into the later AVIX lists, so those need no walk of their own.
        if (out.riffTypes.size() == 1) WalkExtended(b, at + 12, at + 8 + size, out);
        at += 8 + size + (size % 2);
    }
    return out;
}

std::string RunCommand(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        pclose(pipe);
    }
    return output;
}

}  // namespace

// A movie longer than one RIFF list continues in "AVIX" lists; the indexes of the extended
// form find every frame and sample, and an outside reader counts them all.
TEST(AviMovie, LongMoviesContinueInFurtherRiffLists) {
    // With lists limited to 64 KB a short movie is enough: a pass adds 3600 bytes of picture and
    // 1600 of sound, so 60 passes make 312000 bytes, more than four such lists. The limit outlives
    // the movie and is set back after the close.
    SetAVIRiffListLimit(64 * 1024);
    tolbtest::TempDir dir;
    const std::string path = dir.File("long.avi");
    AviMovie* movie = aviOpen(path.c_str(), 25, nullptr);
    ASSERT_NE(movie, nullptr);
    std::vector<std::string> frames;
    const std::string wav = Wav(1, 8000, 16, 1600);
    for (int f = 0; f < 60; ++f) {
        Bitmap bitmap(40, 30, f);
        ASSERT_EQ(aviAddFrame(movie, bitmap.handle), AVIERR_OK) << f;
        frames.push_back(bitmap.Bytes());
        ASSERT_EQ(aviAddWav(movie, wav.data(), wav.size(), SND_MEMORY), AVIERR_OK) << f;
    }
    EXPECT_EQ(aviClose(movie), AVIERR_OK);
    SetAVIRiffListLimit(0);

    const ExtendedIndex index = ReadExtended(path);
    ASSERT_EQ(index.fault, "");
    ASSERT_GE(index.riffTypes.size(), 3u);
    EXPECT_EQ(index.riffTypes[0], "AVI ");
    for (size_t r = 1; r < index.riffTypes.size(); ++r) EXPECT_EQ(index.riffTypes[r], "AVIX");
    EXPECT_EQ(index.extendedFrames, 60u);
    ASSERT_EQ(index.chunksByIndex.count("00db"), 1u);
    EXPECT_EQ(index.chunksByIndex.at("00db"), frames);
    EXPECT_EQ(index.chunksByIndex.at("01wb").size(), 60u);

    const std::string probe = RunCommand(std::string(TOLB_FFPROBE) +
                                  " -v error -count_packets -show_entries stream=codec_type,nb_read_packets"
                                  " -of csv=p=0 '" + path + "'");
    EXPECT_NE(probe.find("video,60"), std::string::npos) << probe;
    EXPECT_NE(probe.find("audio,60"), std::string::npos) << probe;
}

// A movie that cannot be written whole says so: at the open on a full device, and at the
// frame or the close when the disk fills part way.
TEST(AviMovie, AFullDiskIsReportedNotTakenForSuccess) {
    EXPECT_EQ(aviOpen("/dev/full", 25, nullptr), nullptr);

    tolbtest::TempDir dir;
    const std::string path = dir.File("cut.avi");
    AviMovie* movie = aviOpen(path.c_str(), 25, nullptr);
    ASSERT_NE(movie, nullptr);
    // The file may not grow past 100 KB: writes past it fail as on a full disk.
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // By default the signal sent for a write past the limit ends the process; ignored, the write
    // just fails and the movie can report it.
    void (*previousHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    // The hard limit stays as it was, so the process may raise the soft one again once the movie
    // is closed.
    limited.rlim_cur = 100 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    HRESULT added = AVIERR_OK;
    // A frame is 64 x 48 x 3 = 9216 bytes, so 12 frames already exceed the 102400 allowed; 40
    // leave room for output held back in a buffer.
    for (int f = 0; f < 40 && added == AVIERR_OK; ++f) {
        Bitmap bitmap(64, 48, f);
        added = aviAddFrame(movie, bitmap.handle);
    }
    const HRESULT closed = aviClose(movie);
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_TRUE(added != AVIERR_OK || closed != AVIERR_OK);
    // Buffered writing may delay the error, so the add calls are free to succeed, but the close
    // has to report it in either case.
    EXPECT_NE(closed, AVIERR_OK);
}


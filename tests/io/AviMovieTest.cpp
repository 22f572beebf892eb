#include "io/AviMovie.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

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
        GetObject(handle, sizeof dib, &dib);
        for (uint32_t i = 0; i < dib.dsBmih.biSizeImage; ++i) bits[i] = uint8_t(i * 7 + seed * 31);
    }
    ~Bitmap() { DeleteObject(handle); }
    std::string Bytes() const {
        DIBSECTION dib{};
        GetObject(handle, sizeof dib, &dib);
        return std::string(reinterpret_cast<const char*>(bits), dib.dsBmih.biSizeImage);
    }
};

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
        EXPECT_EQ(avi.rates[1], std::make_pair(22050u * 4, 4u));
        EXPECT_EQ(avi.lengths[1], 1000u);
        ASSERT_EQ(avi.chunks.at("00db").size(), 3u);
        for (int f = 0; f < 3; ++f) EXPECT_EQ(avi.chunks.at("00db")[size_t(f)], frames[size_t(f)]);
        EXPECT_EQ(avi.chunks.at("01wb").size(), 1u);
        EXPECT_EQ(avi.indexEntries, 4u);
    }
}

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
    EXPECT_EQ(aviErrorText(AVIERR_BADHANDLE, buffer, sizeof buffer), 16u);
    EXPECT_STREQ(buffer, "AVIERR_");
    EXPECT_EQ(aviErrorText(0, nullptr, 0), 7u);
    char text[64];
    aviErrorText(HRESULT(0x12345678), text, sizeof text);
    EXPECT_STREQ(text, "unknown avi result code");
}

#include "platform/AVIFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// ---- Movie files -----------------------------------------------------------------------

namespace {

/// The headers are written last into a reserved area before the movie data; what they do
/// not fill becomes a "JUNK" chunk.
constexpr uint32_t kHeaderArea = 4096;
constexpr uint32_t kMaxFormat = 2048;
/// RIFF sizes are 32-bit.
constexpr uint64_t kMaxFileSize = 0xFFFF0000u;

bool g_acceptSaveOptions = true;

struct IndexEntry {
    DWORD id;
    DWORD flags;
    DWORD offset;
    DWORD size;
};

}  // namespace

struct AviStreamObject {
    AviFileObject* file = nullptr;
    int index = 0;
    AVISTREAMINFOA info{};
    std::vector<uint8_t> format;
    uint32_t references = 1;
    DWORD length = 0;
    DWORD largestChunk = 0;
};

struct AviFileObject {
    std::FILE* handle = nullptr;
    uint32_t references = 1;
    std::vector<std::unique_ptr<AviStreamObject>> streams;
    std::vector<IndexEntry> index;
    uint64_t moviBytes = 4;  // the "movi" list type
    bool failed = false;

    ~AviFileObject() {
        if (handle != nullptr) std::fclose(handle);
    }

    void Put32(std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
    }
    void Put16(std::string& out, uint32_t v) {
        out += char(v & 0xFF);
        out += char((v >> 8) & 0xFF);
    }
    void PutId(std::string& out, const char* id) { out.append(id, 4); }

    bool Finish() {
        if (handle == nullptr) return false;
        bool ok = !failed;
        // The index follows the movie data.
        std::string idx;
        PutId(idx, "idx1");
        Put32(idx, uint32_t(index.size() * 16));
        for (const IndexEntry& e : index) {
            Put32(idx, e.id);
            Put32(idx, e.flags);
            Put32(idx, e.offset);
            Put32(idx, e.size);
        }
        ok = ok && std::fseek(handle, 0, SEEK_END) == 0 && std::fwrite(idx.data(), 1, idx.size(), handle) == idx.size();

        const AviStreamObject* video = nullptr;
        DWORD largest = 0;
        for (const auto& s : streams) {
            if (s->info.fccType == streamtypeVIDEO && video == nullptr) video = s.get();
            largest = std::max(largest, s->largestChunk);
        }
        std::string hdrl;
        PutId(hdrl, "LIST");
        Put32(hdrl, 0);
        PutId(hdrl, "hdrl");
        PutId(hdrl, "avih");
        Put32(hdrl, 56);
        const double microseconds =
            video != nullptr && video->info.dwRate != 0 ? 1e6 * video->info.dwScale / video->info.dwRate : 0.0;
        Put32(hdrl, uint32_t(microseconds + 0.5));
        Put32(hdrl, 0);
        Put32(hdrl, 0);
        Put32(hdrl, 0x10);  // has an index
        Put32(hdrl, video != nullptr ? video->length : 0);
        Put32(hdrl, 0);
        Put32(hdrl, uint32_t(streams.size()));
        Put32(hdrl, largest);
        Put32(hdrl, video != nullptr ? uint32_t(video->info.rcFrame.right - video->info.rcFrame.left) : 0);
        Put32(hdrl, video != nullptr ? uint32_t(video->info.rcFrame.bottom - video->info.rcFrame.top) : 0);
        for (int i = 0; i < 4; ++i) Put32(hdrl, 0);
        for (const auto& s : streams) {
            const size_t list = hdrl.size();
            PutId(hdrl, "LIST");
            Put32(hdrl, 0);
            PutId(hdrl, "strl");
            PutId(hdrl, "strh");
            Put32(hdrl, 56);
            const AVISTREAMINFOA& info = s->info;
            Put32(hdrl, info.fccType);
            Put32(hdrl, info.fccHandler);
            Put32(hdrl, info.dwFlags);
            Put16(hdrl, info.wPriority);
            Put16(hdrl, info.wLanguage);
            Put32(hdrl, info.dwInitialFrames);
            Put32(hdrl, info.dwScale);
            Put32(hdrl, info.dwRate);
            Put32(hdrl, info.dwStart);
            Put32(hdrl, s->length);
            Put32(hdrl, std::max(info.dwSuggestedBufferSize, s->largestChunk));
            Put32(hdrl, info.dwQuality);
            Put32(hdrl, info.dwSampleSize);
            Put16(hdrl, uint32_t(info.rcFrame.left));
            Put16(hdrl, uint32_t(info.rcFrame.top));
            Put16(hdrl, uint32_t(info.rcFrame.right));
            Put16(hdrl, uint32_t(info.rcFrame.bottom));
            PutId(hdrl, "strf");
            Put32(hdrl, uint32_t(s->format.size()));
            hdrl.append(reinterpret_cast<const char*>(s->format.data()), s->format.size());
            if (s->format.size() % 2 != 0) hdrl += '\0';
            const uint32_t listSize = uint32_t(hdrl.size() - list - 8);
            for (int i = 0; i < 4; ++i) hdrl[list + 4 + size_t(i)] = char((listSize >> (8 * i)) & 0xFF);
        }
        const uint32_t hdrlSize = uint32_t(hdrl.size() - 8);
        for (int i = 0; i < 4; ++i) hdrl[4 + size_t(i)] = char((hdrlSize >> (8 * i)) & 0xFF);

        std::string head;
        const uint64_t fileSize = kHeaderArea + 8 + moviBytes + idx.size();
        PutId(head, "RIFF");
        Put32(head, uint32_t(fileSize - 8));
        PutId(head, "AVI ");
        head += hdrl;
        if (head.size() + 8 > kHeaderArea) return false;
        PutId(head, "JUNK");
        Put32(head, uint32_t(kHeaderArea - head.size() - 4));
        head.resize(kHeaderArea, '\0');
        PutId(head, "LIST");
        Put32(head, uint32_t(moviBytes));
        PutId(head, "movi");
        ok = ok && std::fseek(handle, 0, SEEK_SET) == 0 && std::fwrite(head.data(), 1, head.size(), handle) == head.size();
        ok = std::fclose(handle) == 0 && ok;
        handle = nullptr;
        return ok;
    }
};

void AVIFileInit() {}
void AVIFileExit() {}

HRESULT AVIFileOpenA(PAVIFILE* outFile, const char* path, UINT mode, void*) {
    if (outFile == nullptr) return AVIERR_BADPARAM;
    *outFile = nullptr;
    if (path == nullptr || (mode & OF_CREATE) == 0) return AVIERR_UNSUPPORTED;
    auto file = std::make_unique<AviFileObject>();
    file->handle = std::fopen(path, "wb+");
    if (file->handle == nullptr) return AVIERR_FILEOPEN;
    // The reserved header area and the movie list's header, written again at the end.
    const std::string placeholder(kHeaderArea + 12, '\0');
    if (std::fwrite(placeholder.data(), 1, placeholder.size(), file->handle) != placeholder.size())
        return AVIERR_FILEWRITE;
    *outFile = file.release();
    return AVIERR_OK;
}

HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* outStream, AVISTREAMINFOA* info) {
    if (outStream == nullptr) return AVIERR_BADPARAM;
    *outStream = nullptr;
    if (file == nullptr || info == nullptr) return AVIERR_BADHANDLE;
    if (file->streams.size() >= 99) return AVIERR_UNSUPPORTED;
    auto stream = std::make_unique<AviStreamObject>();
    stream->file = file;
    stream->index = int(file->streams.size());
    stream->info = *info;
    *outStream = stream.get();
    file->streams.push_back(std::move(stream));
    return AVIERR_OK;
}

HRESULT AVIMakeCompressedStream(PAVISTREAM* outStream, PAVISTREAM source, AVICOMPRESSOPTIONS* options, void*) {
    if (outStream == nullptr) return AVIERR_BADPARAM;
    *outStream = nullptr;
    if (source == nullptr || options == nullptr) return AVIERR_BADPARAM;
    if (options->fccHandler != MakeFourCC("DIB ") && options->fccHandler != 0) return AVIERR_NOCOMPRESSOR;
    // Uncompressed frames go to the stream itself.
    ++source->references;
    *outStream = source;
    return AVIERR_OK;
}

void SetAVISaveOptionsAnswer(bool accept) { g_acceptSaveOptions = accept; }

int AVISaveOptions(HWND, UINT, int streamCount, PAVISTREAM*, LPAVICOMPRESSOPTIONS* options) {
    if (!g_acceptSaveOptions) return 0;
    for (int i = 0; options != nullptr && i < streamCount; ++i) {
        if (options[i] != nullptr) options[i]->fccHandler = MakeFourCC("DIB ");
    }
    return 1;
}

HRESULT AVISaveOptionsFree(int, LPAVICOMPRESSOPTIONS*) { return AVIERR_OK; }

HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG, void* format, LONG size) {
    if (stream == nullptr) return AVIERR_BADHANDLE;
    if (format == nullptr || size <= 0 || uint32_t(size) > kMaxFormat) return AVIERR_BADFORMAT;
    const auto* bytes = static_cast<const uint8_t*>(format);
    stream->format.assign(bytes, bytes + size);
    return AVIERR_OK;
}

HRESULT AVIStreamWrite(PAVISTREAM stream, LONG start, LONG samples, const void* buffer, LONG bufferSize, DWORD flags,
                       LONG* samplesWritten, LONG* bytesWritten) {
    if (samplesWritten != nullptr) *samplesWritten = 0;
    if (bytesWritten != nullptr) *bytesWritten = 0;
    if (stream == nullptr || stream->file == nullptr || stream->file->handle == nullptr) return AVIERR_BADHANDLE;
    if (buffer == nullptr || bufferSize < 0 || samples < 0 || start < 0) return AVIERR_BADPARAM;
    AviFileObject& file = *stream->file;
    const uint64_t padded = (uint64_t(bufferSize) + 1) & ~uint64_t(1);
    if (kHeaderArea + 12 + file.moviBytes + 8 + padded + 16 * (file.index.size() + 1) > kMaxFileSize) {
        file.failed = true;
        return AVIERR_FILEWRITE;
    }
    char id[5];
    std::snprintf(id, sizeof id, "%02d%s", stream->index, stream->info.fccType == streamtypeAUDIO ? "wb" : "db");
    uint8_t header[8];
    std::memcpy(header, id, 4);
    for (int i = 0; i < 4; ++i) header[4 + i] = uint8_t((uint32_t(bufferSize) >> (8 * i)) & 0xFF);
    const uint8_t pad = 0;
    bool ok = std::fseek(file.handle, 0, SEEK_END) == 0 && std::fwrite(header, 1, 8, file.handle) == 8 &&
              (bufferSize == 0 || std::fwrite(buffer, 1, size_t(bufferSize), file.handle) == size_t(bufferSize));
    if (ok && bufferSize % 2 != 0) ok = std::fwrite(&pad, 1, 1, file.handle) == 1;
    if (!ok) {
        file.failed = true;
        return AVIERR_FILEWRITE;
    }
    IndexEntry entry{};
    std::memcpy(&entry.id, id, 4);
    entry.flags = flags & AVIIF_KEYFRAME;
    entry.offset = DWORD(file.moviBytes);
    entry.size = DWORD(bufferSize);
    file.index.push_back(entry);
    file.moviBytes += 8 + padded;
    stream->length = std::max<DWORD>(stream->length, DWORD(start) + DWORD(samples));
    stream->largestChunk = std::max<DWORD>(stream->largestChunk, DWORD(bufferSize));
    if (samplesWritten != nullptr) *samplesWritten = samples;
    if (bytesWritten != nullptr) *bytesWritten = bufferSize;
    return AVIERR_OK;
}

uint32_t AVIStreamRelease(PAVISTREAM stream) {
    if (stream == nullptr || stream->references == 0) return 0;
    return --stream->references;
}

uint32_t AVIFileRelease(PAVIFILE file) {
    if (file == nullptr) return 0;
    if (--file->references > 0) return file->references;
    file->Finish();
    delete file;
    return 0;
}

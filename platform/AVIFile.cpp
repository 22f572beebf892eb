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
/// not fill becomes a "JUNK" chunk. The area also holds each stream's index of indexes when
/// the movie grows past its first RIFF list.
constexpr uint32_t kHeaderArea = 16384;
constexpr uint32_t kMaxFormat = 2048;
/// Each RIFF list of the file stays below this size; a longer movie continues in further
/// "AVIX" lists with an index chunk per stream in each (the OpenDML extension readers take
/// past 1 GB and 4 GB).
constexpr uint64_t kDefaultSegmentLimit = uint64_t(1) << 30;
uint64_t g_segmentLimit = kDefaultSegmentLimit;

bool g_acceptSaveOptions = true;

struct IndexEntry {
    DWORD id;
    DWORD flags;
    DWORD offset;
    DWORD size;
};

/// A data chunk of the current RIFF list: where its header lies in the file.
struct ChunkRef {
    uint64_t offset;
    uint32_t size;
    uint32_t samples;
    bool key;
};

/// One entry of a stream's index of indexes: an index chunk and the time it covers.
struct IndexOfIndexEntry {
    uint64_t offset;
    uint32_t size;
    uint32_t duration;
};

void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& out, uint32_t v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
void Put64(std::string& out, uint64_t v) {
    Put32(out, uint32_t(v));
    Put32(out, uint32_t(v >> 32));
}
void PutId(std::string& out, const char* id) { out.append(id, 4); }
void Patch32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

}  // namespace

struct AviStreamObject {
    AviFileObject* file = nullptr;
    int index = 0;
    AVISTREAMINFOA info{};
    std::vector<uint8_t> format;
    uint32_t references = 1;
    DWORD length = 0;
    DWORD largestChunk = 0;
    std::vector<ChunkRef> segmentChunks;
    std::vector<IndexOfIndexEntry> indexOfIndexes;

    /// The chunk id, "00db" for video, "01wb" for audio and so on.
    void ChunkId(char (&id)[5]) const {
        const int number = index % 100;
        id[0] = char('0' + number / 10);
        id[1] = char('0' + number % 10);
        std::memcpy(id + 2, info.fccType == streamtypeAUDIO ? "wb" : "db", 3);
    }
    /// Bytes of the index chunk the current RIFF list's chunks need, with `extra` more.
    uint64_t IndexChunkBytes(size_t extra) const {
        const size_t entries = segmentChunks.size() + extra;
        return entries == 0 ? 0 : 32 + 8 * uint64_t(entries);
    }
};

struct AviFileObject {
    std::FILE* handle = nullptr;
    uint32_t references = 1;
    std::vector<std::unique_ptr<AviStreamObject>> streams;
    /// The old-style index, of the first RIFF list only.
    std::vector<IndexEntry> index;
    /// The current RIFF list: where it starts, where its movie list starts, and the bytes of
    /// the movie list after its size field (the "movi" type and the chunks).
    uint64_t segmentStart = 0;
    uint64_t moviStart = kHeaderArea;
    uint64_t moviBytes = 4;
    /// The first RIFF list once it is complete: its end and its movie list's size.
    bool firstClosed = false;
    uint64_t firstEnd = 0;
    uint64_t firstMoviBytes = 0;
    /// Video frames in the first RIFF list.
    DWORD firstFrames = 0;
    uint64_t end = kHeaderArea + 12;
    bool failed = false;

    ~AviFileObject() {
        if (handle != nullptr) std::fclose(handle);
    }

    bool WriteAt(uint64_t offset, const void* bytes, size_t size) {
        return std::fseek(handle, long(offset), SEEK_SET) == 0 && std::fwrite(bytes, 1, size, handle) == size;
    }
    bool Append(const std::string& bytes) {
        if (!WriteAt(end, bytes.data(), bytes.size())) return false;
        end += bytes.size();
        return true;
    }
    /// A data chunk at the end: header, bytes and the pad byte of an odd size.
    bool AppendChunk(const char (&id)[5], const void* bytes, uint32_t size) {
        std::string header;
        PutId(header, id);
        Put32(header, size);
        const char pad = 0;
        if (!WriteAt(end, header.data(), header.size()) || std::fwrite(bytes, 1, size, handle) != size ||
            (size % 2 != 0 && std::fwrite(&pad, 1, 1, handle) != 1))
            return false;
        end += 8 + uint64_t(size) + size % 2;
        return true;
    }

    /// The size the current RIFF list would reach with one more chunk of `padded` bytes of
    /// the given stream: its chunks, the index chunks it closes with and, in the first, the
    /// old-style index.
    uint64_t SegmentSizeWith(const AviStreamObject& stream, uint64_t padded) const {
        uint64_t size = end + 8 + padded - segmentStart;
        for (const auto& s : streams) size += s->IndexChunkBytes(s.get() == &stream ? 1 : 0);
        if (!firstClosed) size += 8 + 16 * uint64_t(index.size() + 1);
        return size;
    }

    bool HasChunksInSegment() const {
        return std::any_of(streams.begin(), streams.end(), [](const auto& s) { return !s->segmentChunks.empty(); });
    }

    /// Ends the current RIFF list: an index chunk per stream inside its movie list (when the
    /// file takes the extended form), then for the first list the old-style index, for the
    /// others their sizes.
    bool CloseSegment(bool indexChunks) {
        for (const auto& s : streams) {
            if (!indexChunks) s->segmentChunks.clear();
            if (s->segmentChunks.empty()) continue;
            char id[5];
            s->ChunkId(id);
            std::string ix;
            ix += "ix";
            ix.append(id, 2);
            Put32(ix, uint32_t(24 + 8 * s->segmentChunks.size()));
            Put16(ix, 2);  // two 32-bit words per entry
            ix += char(0);  // sub-type
            ix += char(1);  // an index of chunks
            Put32(ix, uint32_t(s->segmentChunks.size()));
            PutId(ix, id);
            Put64(ix, segmentStart);
            Put32(ix, 0);
            uint32_t duration = 0;
            for (const ChunkRef& c : s->segmentChunks) {
                // Offsets point at the data, past the chunk header; the top bit marks a
                // frame that is not a key frame.
                Put32(ix, uint32_t(c.offset + 8 - segmentStart));
                Put32(ix, c.size | (c.key ? 0u : 0x80000000u));
                duration += c.samples;
            }
            s->indexOfIndexes.push_back(IndexOfIndexEntry{end, uint32_t(ix.size()), duration});
            if (!Append(ix)) return false;
            moviBytes += ix.size();
            s->segmentChunks.clear();
        }
        if (!firstClosed) {
            firstMoviBytes = moviBytes;
            std::string idx;
            PutId(idx, "idx1");
            Put32(idx, uint32_t(index.size() * 16));
            for (const IndexEntry& e : index) {
                Put32(idx, e.id);
                Put32(idx, e.flags);
                Put32(idx, e.offset);
                Put32(idx, e.size);
            }
            if (!Append(idx)) return false;
            firstEnd = end;
            firstClosed = true;
            return true;
        }
        std::string size;
        Put32(size, uint32_t(end - segmentStart - 8));
        if (!WriteAt(segmentStart + 4, size.data(), 4)) return false;
        size.clear();
        Put32(size, uint32_t(moviBytes));
        return WriteAt(moviStart + 4, size.data(), 4);
    }

    /// Starts the next RIFF list, when the headers can still name every index chunk.
    bool StartSegment() {
        if (HeaderBytes(1) > kHeaderArea) return false;
        segmentStart = end;
        moviStart = end + 12;
        moviBytes = 4;
        std::string head;
        PutId(head, "RIFF");
        Put32(head, 0);
        PutId(head, "AVIX");
        PutId(head, "LIST");
        Put32(head, 0);
        PutId(head, "movi");
        return Append(head);
    }

    bool ExtendedFile() const { return firstClosed; }

    /// The header list; with `extraIndexes` more index-of-indexes entries per stream when
    /// the file is in the extended form (used to check that they still fit).
    std::string HeaderList(size_t extraIndexes) const {
        const bool extended = ExtendedFile() || extraIndexes > 0;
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
        // In the extended form the main header counts the frames of the first RIFF list and
        // the extended header all of them.
        Put32(hdrl, video == nullptr ? 0 : (extended ? firstFrames : video->length));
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
            if (extended) {
                const size_t entries = s->indexOfIndexes.size() + extraIndexes;
                char id[5];
                s->ChunkId(id);
                PutId(hdrl, "indx");
                Put32(hdrl, uint32_t(24 + 16 * entries));
                Put16(hdrl, 4);  // four 32-bit words per entry
                hdrl += char(0);
                hdrl += char(0);  // an index of indexes
                Put32(hdrl, uint32_t(s->indexOfIndexes.size()));
                PutId(hdrl, id);
                for (int i = 0; i < 3; ++i) Put32(hdrl, 0);
                for (const IndexOfIndexEntry& e : s->indexOfIndexes) {
                    Put64(hdrl, e.offset);
                    Put32(hdrl, e.size);
                    Put32(hdrl, e.duration);
                }
                hdrl.append(16 * extraIndexes, '\0');
            }
            Patch32(hdrl, list + 4, uint32_t(hdrl.size() - list - 8));
        }
        if (extended) {
            PutId(hdrl, "LIST");
            Put32(hdrl, 4 + 8 + 248);
            PutId(hdrl, "odml");
            PutId(hdrl, "dmlh");
            Put32(hdrl, 248);
            Put32(hdrl, video != nullptr ? video->length : 0);
            hdrl.append(244, '\0');
        }
        Patch32(hdrl, 4, uint32_t(hdrl.size() - 8));
        return hdrl;
    }

    /// The bytes the RIFF header, the header list and the movie list's header take.
    size_t HeaderBytes(size_t extraIndexes) const { return 12 + HeaderList(extraIndexes).size() + 8 + 12; }

    bool Finish() {
        if (handle == nullptr) return false;
        bool ok = !failed;
        // A movie that fits one RIFF list keeps the plain form: the old-style index only.
        if (ok) ok = CloseSegment(firstClosed);
        // The first RIFF list: its header list, the filler up to the movie list, and the
        // movie list's header.
        std::string head;
        PutId(head, "RIFF");
        Put32(head, uint32_t(firstEnd - 8));
        PutId(head, "AVI ");
        head += HeaderList(0);
        if (head.size() + 8 > kHeaderArea) ok = false;
        if (ok) {
            PutId(head, "JUNK");
            Put32(head, uint32_t(kHeaderArea - head.size() - 4));
            head.resize(kHeaderArea, '\0');
            PutId(head, "LIST");
            Put32(head, uint32_t(firstMoviBytes));
            PutId(head, "movi");
            ok = WriteAt(0, head.data(), head.size());
        }
        ok = std::fclose(handle) == 0 && ok;
        handle = nullptr;
        return ok;
    }
};

void AVIFileInit() {}
void AVIFileExit() {}

void SetAVIRiffListLimit(uint64_t bytes) { g_segmentLimit = bytes == 0 ? kDefaultSegmentLimit : bytes; }

HRESULT AVIFileOpenA(PAVIFILE* outFile, const char* path, UINT mode, void*) {
    if (outFile == nullptr) return AVIERR_BADPARAM;
    *outFile = nullptr;
    if (path == nullptr || (mode & OF_CREATE) == 0) return AVIERR_UNSUPPORTED;
    auto file = std::make_unique<AviFileObject>();
    file->handle = std::fopen(path, "wb+");
    if (file->handle == nullptr) return AVIERR_FILEOPEN;
    // The reserved header area and the movie list's header, written again at the end.
    const std::string placeholder(kHeaderArea + 12, '\0');
    if (std::fwrite(placeholder.data(), 1, placeholder.size(), file->handle) != placeholder.size() ||
        std::fflush(file->handle) != 0)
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
    if (file.failed) return AVIERR_FILEWRITE;
    const uint64_t padded = (uint64_t(bufferSize) + 1) & ~uint64_t(1);
    // A chunk that would take the RIFF list past its limit starts the next one (a list
    // holds at least one chunk, whatever its size).
    if (file.SegmentSizeWith(*stream, padded) > g_segmentLimit && file.HasChunksInSegment()) {
        if (!file.CloseSegment(true) || !file.StartSegment()) {
            file.failed = true;
            return AVIERR_FILEWRITE;
        }
    }
    char id[5];
    stream->ChunkId(id);
    const uint64_t offset = file.end;
    if (!file.AppendChunk(id, buffer, uint32_t(bufferSize))) {
        file.failed = true;
        return AVIERR_FILEWRITE;
    }
    const bool key = (flags & AVIIF_KEYFRAME) != 0 || stream->info.fccType == streamtypeAUDIO;
    if (!file.firstClosed) {
        IndexEntry entry{};
        std::memcpy(&entry.id, id, 4);
        entry.flags = flags & AVIIF_KEYFRAME;
        entry.offset = DWORD(file.moviBytes);
        entry.size = DWORD(bufferSize);
        file.index.push_back(entry);
        if (stream->info.fccType == streamtypeVIDEO) file.firstFrames += DWORD(samples);
    }
    stream->segmentChunks.push_back(ChunkRef{offset, uint32_t(bufferSize), uint32_t(samples), key});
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

HRESULT AVIFileClose(PAVIFILE file) {
    if (file == nullptr) return AVIERR_BADHANDLE;
    if (--file->references > 0) return AVIERR_OK;
    const bool written = file->Finish();
    delete file;
    return written ? AVIERR_OK : AVIERR_FILEWRITE;
}

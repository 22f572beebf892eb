#include "foundation/AFileIO.h"

#include "foundation/AFile.h"
#include "foundation/Failure.h"

#include <cstring>
#include <new>

static char* AllocateOrFail(int bytes) {
    char* block = new (std::nothrow) char[static_cast<size_t>(bytes)];
    if (block == nullptr) RaiseFailure();
    return block;
}

AFileIO::AFileIO(CommandEnabler* root, uint8_t mode) : CommandIO(root, mode) {
    inputBuffer.reset(AllocateOrFail(kInputChunk + 1));
    inputBuffer[0] = '\0';
    tokenBuffer.reset(AllocateOrFail(kMaxTokenChars + 1));
}

AFileIO::~AFileIO() {
    if (!inputBorrowed) delete input;
    if (!outputBorrowed) delete output;
    if (!logBorrowed) delete log;
}

// Deletes the owned file of a role, makes a new one on a copy of the path and opens it.
// On failure the role is left empty.
int AFileIO::OpenOwned(AFile*& slot, bool& borrowedFlag, std::string& pathCopy, const char* path,
                       bool forReading) {
    if (!borrowedFlag) delete slot;
    slot = nullptr;
    borrowedFlag = false;
    if (path == nullptr) return kCommandFailed;
    pathCopy = path;
    AFile* file = new (std::nothrow) AFile(pathCopy.c_str());
    if (file == nullptr) RaiseFailure();
    int opened = forReading ? file->OpenRead() : file->OpenWrite();
    if (opened != 0) {
        delete file;
        return kCommandFailed;
    }
    slot = file;
    return kCommandOk;
}

int AFileIO::OpenInput(const char* path) {
    int result = OpenOwned(input, inputBorrowed, inputPath, path, true);
    current = nullptr;
    return result;
}

int AFileIO::AttachInputFile(AFile* file) {
    if (!inputBorrowed && input != file) delete input;
    input = file;
    inputBorrowed = true;
    if (file == nullptr) return kCommandFailed;
    current = nullptr;
    return kCommandOk;
}

int AFileIO::OpenOutput(const char* path) {
    return OpenOwned(output, outputBorrowed, outputPath, path, false);
}

int AFileIO::OpenLog(const char* path) { return OpenOwned(log, logBorrowed, logPath, path, false); }

int AFileIO::AttachOutputFile(AFile* file) {
    if (!outputBorrowed && output != file) delete output;
    output = file;
    outputBorrowed = true;
    return file == nullptr ? kCommandFailed : kCommandOk;
}

int AFileIO::AttachLogFile(AFile* file) {
    if (!logBorrowed && log != file) delete log;
    log = file;
    logBorrowed = true;
    return file == nullptr ? kCommandFailed : kCommandOk;
}

int AFileIO::CloseOutput() {
    if (output != nullptr) {
        int closed = outputBorrowed ? output->Flush() : output->Close();
        if (closed != 0) MarkWriteFailed();
        if (!outputBorrowed) delete output;
        output = nullptr;
        outputBorrowed = false;
    }
    return WriteFailed() ? kCommandFailed : kCommandOk;
}

void AFileIO::AbandonOutput() {
    MarkWriteFailed();
    if (output == nullptr) return;
    if (!outputBorrowed) {
        output->Abandon();
        delete output;
    }
    output = nullptr;
    outputBorrowed = false;
}

int AFileIO::Flush() {
    if (output != nullptr && output->Flush() != 0) MarkWriteFailed();
    return CommandIO::Flush();
}

// Blanks (one per object on the stack), then the line, in at most three writes.
int AFileIO::WriteIndented(AFile* file, bool addLineFeed) {
    static constexpr char kBlanks[64] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                         ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                         ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                         ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                         ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    if (file == nullptr) return kCommandFailed;
    bool ok = true;
    for (int blanks = StackDepth(); blanks > 0;) {
        int chunk = blanks < 64 ? blanks : 64;
        ok = file->Write(kBlanks, chunk) == chunk && ok;
        blanks -= chunk;
    }
    const char* line = LineBuffer();
    int length = static_cast<int>(strnlen(line, LineBufferSize() - 1));
    if (length > 0) ok = file->Write(line, length) == length && ok;
    if (addLineFeed) ok = file->Write("\n", 1) == 1 && ok;
    return ok ? kCommandOk : kCommandFailed;
}

int AFileIO::WriteLine() {
    if (WriteIndented(output, false) != kCommandOk) {
        MarkWriteFailed();
        return kCommandFailed;
    }
    return kCommandOk;
}

int AFileIO::WriteLogLine() { return WriteIndented(log, true); }

int AFileIO::WriteBytes(const void* bytes, int count) {
    if (count <= 0) return kCommandOk;
    if (output == nullptr || bytes == nullptr || output->Write(bytes, count) != count) {
        MarkWriteFailed();
        return kCommandFailed;
    }
    return kCommandOk;
}

bool AFileIO::HasInput() { return input != nullptr; }

void AFileIO::DropInput() {
    if (!inputBorrowed) delete input;
    input = nullptr;
    inputBorrowed = false;
    current = nullptr;
    bufferBytes = 0;
    inputBuffer[0] = '\0';
}

int AFileIO::RefillBuffer() {
    current = nullptr;
    if (input == nullptr) return kCommandEndOfInput;
    int bytes = input->Read(inputBuffer.get(), kInputChunk);
    if (bytes <= 0) {
        DropInput();
        return kCommandEndOfInput;
    }
    bufferBytes = bytes;
    inputBuffer[bytes] = '\0';
    current = inputBuffer.get();
    return kCommandOk;
}

int AFileIO::SetInputBase() {
    if (input == nullptr || input->SetSeekBase() != 0) return kCommandFailed;
    byteCounter = 0;
    return kCommandOk;
}

int AFileIO::SyncInputPosition() {
    if (input == nullptr) return kCommandFailed;
    if (byteCounter < 0) return kCommandOk;
    if (current != nullptr) {
        while (*current == '\n' || *current == '\r') {
            ++current;
            ++byteCounter;
        }
    }
    if (input->Seek(byteCounter) != 0) return kCommandFailed;
    byteCounter = -1;
    // The buffered text no longer follows the file's position.
    current = nullptr;
    bufferBytes = 0;
    tokenState = TokenState::None;
    return kCommandOk;
}

// Keeps at most kMaxTokenChars characters of a token; true when all of them fitted.
bool AFileIO::AppendToToken(const char* text, int count) {
    int room = kMaxTokenChars - tokenLength;
    int take = count < room ? count : room;
    if (take > 0) {
        std::memcpy(tokenBuffer.get() + tokenLength, text, static_cast<size_t>(take));
        tokenLength += take;
    }
    return take == count;
}

int AFileIO::NextToken(char* out, int size) {
    if (input == nullptr) return kCommandEndOfInput;
    tokenState = TokenState::None;
    tokenLength = 0;
    backslashRun = 0;
    backslashesKept = 0;

    // Each pass works on the current chunk from `current`; every byte passed over is
    // consumed and counted. A pass that reaches the chunk's end leaves tokenState saying
    // what continues in the next chunk. A zero byte inside the chunk ends its line's text,
    // as in the memory stream: it ends the token and the rest of the line is passed over
    // like a comment, so that no token depends on where a chunk ends.
    for (;;) {
        if (current == nullptr && RefillBuffer() != kCommandOk) {
            // The end of the input also ends an unquoted token; an unclosed quote or a
            // comment gives nothing.
            if (tokenState == TokenState::Unquoted) break;
            return kCommandEndOfInput;
        }
        char* p = current;
        const char* const chunkEnd = inputBuffer.get() + bufferBytes;
        auto endOfChunk = [&]() {
            byteCounter += static_cast<int>(p - current);
            current = nullptr;
        };

        if (tokenState == TokenState::Comment) {
            while (p < chunkEnd && *p != '\n' && *p != '\r') ++p;
            if (p == chunkEnd) {
                endOfChunk();
                continue;
            }
            tokenState = TokenState::None;
        }

        if (tokenState == TokenState::None) {
            for (;;) {
                while (IsTokenSpace(static_cast<unsigned char>(*p))) ++p;
                if (*p != '#' && (*p != '\0' || p == chunkEnd)) break;
                while (p < chunkEnd && *p != '\n' && *p != '\r') ++p;
                if (p == chunkEnd) {
                    tokenState = TokenState::Comment;
                    break;
                }
            }
            if (*p == '\0') {
                endOfChunk();
                continue;
            }
            if (*p == '"') {
                ++p;
                tokenState = TokenState::Quoted;
            } else {
                tokenState = TokenState::Unquoted;
            }
        }

        if (tokenState == TokenState::Unquoted) {
            const char* first = p;
            while (*p != '\0' && !IsTokenSpace(static_cast<unsigned char>(*p))) ++p;
            AppendToToken(first, static_cast<int>(p - first));
            if (p == chunkEnd) {
                endOfChunk();
                continue;
            }
            if (*p != '\0') ++p;  // the delimiter; a zero byte stays to start the skipped rest
            byteCounter += static_cast<int>(p - current);
            current = p;
            break;
        }

        // Quoted token. Before a quote, each pair of backslashes stands for one and an odd
        // one left makes the quote part of the token; other backslashes stand for
        // themselves. A run of backslashes may straddle chunks: every backslash goes into
        // the token as it comes and the run's count decides when its end is seen.
        bool closed = false;
        for (;;) {
            const char* first = p;
            while (*p != '\0' && *p != '"' && *p != '\\') ++p;
            if (p > first) {
                AppendToToken(first, static_cast<int>(p - first));
                backslashRun = 0;
                backslashesKept = 0;
            }
            if (*p == '\0') {
                closed = p < chunkEnd;  // a zero byte ends the token with its line
                break;
            }
            if (*p == '\\') {
                if (AppendToToken("\\", 1)) ++backslashesKept;
                ++backslashRun;
                ++p;
                continue;
            }
            ++p;
            int keep = backslashRun / 2;
            if (backslashesKept > keep) tokenLength -= backslashesKept - keep;
            bool escaped = backslashRun % 2 == 1;
            backslashRun = 0;
            backslashesKept = 0;
            if (!escaped) {
                closed = true;
                break;
            }
            AppendToToken("\"", 1);
        }
        if (!closed) {
            endOfChunk();
            continue;
        }
        byteCounter += static_cast<int>(p - current);
        current = p;
        break;
    }

    tokenState = TokenState::None;
    if (out != nullptr && size > 0) {
        int length = tokenLength < size - 1 ? tokenLength : size - 1;
        std::memcpy(out, tokenBuffer.get(), static_cast<size_t>(length));
        out[length] = '\0';
    }
    return kCommandOk;
}

int AFileIO::ReadBytes(void* buffer, int count) {
    if (input == nullptr) return kCommandFailed;
    auto* target = static_cast<char*>(buffer);
    while (count > 0) {
        if (current == nullptr || current >= inputBuffer.get() + bufferBytes) {
            if (RefillBuffer() != kCommandOk) return kCommandFailed;
        }
        int available = static_cast<int>(inputBuffer.get() + bufferBytes - current);
        int take = available < count ? available : count;
        if (target != nullptr) {
            std::memcpy(target, current, static_cast<size_t>(take));
            target += take;
        }
        current += take;
        byteCounter += take;
        count -= take;
    }
    return kCommandOk;
}

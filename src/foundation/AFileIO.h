#pragma once

#include "foundation/CommandIO.h"

#include <cstdint>
#include <memory>
#include <string>

class AFile;

/// The scene-command stream over files: projects, objects files, libraries, presets and
/// preferences. Input is read in chunks of 49,999 bytes and tokens may straddle chunks.
/// Files it opens itself it owns and deletes; attached files are borrowed.
class AFileIO : public CommandIO {
public:
    /// Bytes read per refill of the input buffer.
    static constexpr int kInputChunk = 49999;
    /// Characters gathered of one token; the rest of a longer token is dropped.
    static constexpr int kMaxTokenChars = 1023;

    AFileIO(CommandEnabler* root, uint8_t mode);
    /// Writes out and deletes the owned files.
    ~AFileIO() override;

    /// Opens the file for reading as the owned input; -1 when it cannot be opened.
    [[nodiscard]] int OpenInput(const char* path);
    /// The open file becomes the borrowed input; -1 when null.
    int AttachInputFile(AFile* file);
    /// Creates the file as the owned output; -1 (and no output) when it cannot be
    /// created.
    [[nodiscard]] int OpenOutput(const char* path);
    /// Creates the file as the owned log; -1 (and no log) when it cannot be created.
    int OpenLog(const char* path);
    /// The open file becomes the borrowed output; -1 when null.
    int AttachOutputFile(AFile* file);
    /// The open file becomes the borrowed log; -1 when null.
    int AttachLogFile(AFile* file);
    /// Writes out and closes an owned output. 0, or -1 when any write of the output
    /// failed, so a save can tell that the file is incomplete.
    [[nodiscard]] int CloseOutput();
    /// For a writer that found its content incomplete: an owned output is closed without
    /// replacing the file it was opened for (a borrowed one is only let go), and
    /// `CloseOutput` then answers -1.
    void AbandonOutput();

    /// The input file's current position becomes its seek base and the byte counter 0;
    /// -1 when there is no input or the base cannot be taken.
    int SetInputBase();
    /// After text read since `SetInputBase`: skips the line feeds and carriage returns at
    /// the current position, puts the input file right after the bytes consumed (so
    /// that raw data can be read from it) and drops the buffered text. -1 when the seek
    /// fails.
    int SyncInputPosition();

    int WriteLine() override;
    /// Raw bytes to the output (nothing for a count of 0 or less); 0, -1 on failure.
    int WriteBytes(const void* bytes, int count) override;
    /// The line, indented, and a line feed to the log file.
    int WriteLogLine() override;
    int Flush() override;
    /// True while an input file is attached and not exhausted.
    bool HasInput() override;
    /// The offset of the last byte consumed (from the start, or from the input base).
    int BytePosition() override { return byteCounter; }
    int NextToken(char* buffer, int size) override;
    int ReadBytes(void* buffer, int count) override;

private:
    enum class TokenState : uint8_t { None = 0, Unquoted = 2, Quoted = 3, Comment = 4 };

    int RefillBuffer();
    void DropInput();
    bool AppendToToken(const char* text, int count);
    int WriteIndented(AFile* file, bool addLineFeed);
    int OpenOwned(AFile*& slot, bool& borrowedFlag, std::string& pathCopy, const char* path, bool forReading);

    AFile* input = nullptr;
    bool inputBorrowed = false;
    std::unique_ptr<char[]> inputBuffer;  // kInputChunk bytes and a zero
    std::unique_ptr<char[]> tokenBuffer;  // kMaxTokenChars characters and a zero
    int tokenLength = 0;
    TokenState tokenState = TokenState::None;
    int backslashRun = 0;     // backslashes just read in a quoted token, maybe over chunks
    int backslashesKept = 0;  // ... of which went into the token buffer
    char* current = nullptr;            // next unread byte of inputBuffer; null: refill
    int bufferBytes = 0;
    AFile* output = nullptr;
    bool outputBorrowed = false;
    AFile* log = nullptr;
    bool logBorrowed = false;
    int byteCounter = -1;
    // Owned files keep their path here: an AFile does not copy the text it is given.
    std::string inputPath;
    std::string outputPath;
    std::string logPath;
};

#pragma once

#include "foundation/CommandIO.h"

#include "platform/HostInData.h"

#include <cstddef>
#include <cstdint>
#include <memory>

/// The scene-command stream over host memory handles: the effect's sequence data and the
/// records the managers keep in host memory. Every written line is followed by one more
/// line feed, and `FinishWriting` ends the text with the line "**EndOfStream**". Written
/// text gathers in a buffer that the process keeps from one write to the next, and
/// `FinishWriting` sizes the handle once and copies it in: growing a host handle step by
/// step costs a copy and fresh pages at every step, which made memory slower than files.
/// Reading goes line by line; a quoted token ends at the end of its line at the latest.
/// The host callbacks are reached through `CurrentHostInData`; the handles belong to the
/// code that attaches them.
class MemCmdIO : public CommandIO {
public:
    /// Where written text gathers before `FinishWriting` copies it into the handle.
    struct WriteBuffer {
        std::unique_ptr<char[]> bytes;  // not initialised: every byte is written before use
        size_t capacity = 0;
    };

    explicit MemCmdIO(CommandEnabler* root);
    /// Unlocks the handles it locked.
    ~MemCmdIO() override;

    /// Reads the handle's text from byte start on. 0, or -1 when the handle cannot be
    /// locked (then there is no input).
    int AttachForReading(HostHandle handle, int start);
    /// Writes into the handle from byte offset on (the bytes before it are kept). 0, or -1
    /// when the handle cannot be locked.
    int AttachForWriting(HostHandle handle, int offset);
    /// Writes the line "**EndOfStream**" and gives the handle exactly the bytes written
    /// plus one (a zero). The handle is left unlocked. 0, or -1 when the handle cannot be
    /// resized (the text is then lost).
    int FinishWriting();
    /// What `NextToken` would give; then the read position is restored and the current
    /// line dropped (so a peek at the start of a line leaves the line to be read again).
    int PeekToken(char* buffer, int size);
    /// Bytes written so far.
    int BytesWritten() const;

    int WriteLine() override;
    int WriteBytes(const void* bytes, int count) override;
    bool HasInput() override;
    /// The read position: the offset just after the current line.
    int BytePosition() override { return readPosition; }
    int NextToken(char* buffer, int size) override;
    /// Raw bytes from the read position; -3 when fewer than count remain.
    int ReadBytes(void* buffer, int count) override;

private:
    bool FetchLine();
    /// Room for n more bytes at the end of the write buffer; their address.
    char* AppendRoom(size_t n);

    HostHandle readHandle = nullptr;
    HostHandle writeHandle = nullptr;
    const char* readAddress = nullptr;
    int readPosition = 0;
    int readSize = 0;
    int writeOffset = 0;  // where the text starts in the write handle
    // The written text: the process's shared buffer, or this stream's own while another
    // stream holds the shared one.
    WriteBuffer* writeBuffer = nullptr;
    WriteBuffer ownBuffer;
    size_t written = 0;
    bool holdsSharedBuffer = false;
    // The current line, in place in the read handle; null when a new line must be fetched.
    const char* current = nullptr;
    const char* lineEnd = nullptr;
};

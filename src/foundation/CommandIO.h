#pragma once

#include "foundation/GrowArray.h"

#include <cstdint>
#include <memory>

class CommandEnabler;

/// Results of the scene-command streams and handlers.
inline constexpr int kCommandOk = 0;
inline constexpr int kCommandFailed = -1;
inline constexpr int kCommandEndOfInput = -3;

/// True for blank, tab, line feed and carriage return: the token separators of every
/// scene-command tokenizer.
inline bool IsTokenSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/// The stream through which scene-command text is written and read. It holds the stack
/// of objects being written or read (the root object given at construction stays at the
/// bottom), a line buffer of 50,000 characters into which writers format one line, and
/// the typed value reads that handlers use. Subclasses move the text: `AFileIO` (files),
/// `MemCmdIO` (host memory), `StringsIO` (compiled-in strings), `TerminalIO` (console).
class CommandIO {
public:
    static constexpr int kLineBufferSize = 50000;
    /// Buffer size of one token of a typed read (255 characters and a zero).
    static constexpr int kTokenSize = 256;

    CommandIO(CommandEnabler* root, uint8_t mode);
    virtual ~CommandIO();
    CommandIO(const CommandIO&) = delete;
    CommandIO& operator=(const CommandIO&) = delete;

    /// The line buffer: a writer formats one zero-terminated line at its start, then
    /// calls `WriteLine`.
    char* LineBuffer() { return lineBuffer.get(); }
    /// The zero that ends the text now in the line buffer (to append to it).
    char* LineBufferEnd();
    static constexpr int LineBufferSize() { return kLineBufferSize; }
    /// Formats one line into the line buffer (cut to 49,999 characters) and writes it.
    int PrintLine(const char* format, ...) __attribute__((format(printf, 2, 3)));

    /// Appends an object to the stack: it receives the keywords read from now on.
    void PushObject(CommandEnabler* object);
    /// Removes the top object, when the stack is not empty.
    void PopObject();
    /// Objects on the stack, the root included.
    int StackDepth() const { return stack.Count(); }
    /// The object on top of the stack, or null when the stack is empty.
    CommandEnabler* TopObject() const;
    /// The mode byte given at construction (1 for library files); not interpreted here.
    uint8_t Mode() const { return mode; }

    /// Runs `CommandEnabler::ProcessCommand` of the object on top. -1 (with the reading
    /// message "Error processing command stack while loading scene.") when the stack is
    /// empty.
    int ProcessNextCommand();
    /// Reads past the rest of a block whose "begin" line was just read, up to and including
    /// its "end" line (nested blocks included), so that its lines reach no object.
    void SkipBlock();

    /// Writes the line buffer, indented one blank per object on the stack. 0, or -1
    /// when the line could not be written.
    virtual int WriteLine() = 0;
    /// Writes raw bytes; 0, or -1 when this stream cannot.
    virtual int WriteBytes(const void* bytes, int count) = 0;
    /// Writes the bytes into the line buffer, from its start, as two lowercase hex
    /// digits each, zero-terminated (at most 24,999 bytes fit; more are cut). Returns 0.
    virtual int FormatHex(const void* bytes, int count);
    /// Writes the line buffer to the stream's second (log) output; 0.
    virtual int WriteLogLine();
    /// Pushes written text out to its destination; 0, or -1 when any write of this
    /// stream has failed so far.
    virtual int Flush();
    /// True while the stream can still deliver text.
    virtual bool HasInput();
    /// The input position used in reading messages.
    virtual int BytePosition() = 0;
    /// The next token, zero-terminated and cut to size - 1 characters. 0, or -3 at the
    /// end of input.
    virtual int NextToken(char* buffer, int size) = 0;
    /// Raw bytes, following the delimiter of the last token read. 0 on success.
    virtual int ReadBytes(void* buffer, int count) = 0;

    /// True once a write of this stream has failed (lost output).
    bool WriteFailed() const { return writeFailed; }

    // Typed reads: each value is one token; 0 on success, -1 when the token is missing
    // or is not exactly one value of the type.
    int ReadDouble(double* outValue);
    /// Six doubles; stops at the first failure (earlier values stay written).
    int ReadSixDoubles(double* outValues);
    /// Sixteen doubles in storage order (row by row).
    int ReadMatrix4(double* outValues);
    int ReadPoint3(double* outXyz);
    int ReadPoint2(double* outXy);
    /// Three floats, and a fourth when count is 4; a fourth float is left alone otherwise.
    int ReadColor(float* outRgba, int count);
    /// "on" gives 1, "off" 0 (exact, case-sensitive), anything else is read as an integer.
    int ReadSwitch(int* outValue);
    int ReadUnsigned(uint32_t* outValue);
    int ReadUnsignedLong(uint32_t* outValue);

protected:
    /// Records a lost write; `Flush` and `CommandEnabler::WriteBlock` report it.
    void MarkWriteFailed() { writeFailed = true; }

private:
    GrowArray<CommandEnabler*> stack{12};
    uint8_t mode;
    bool writeFailed = false;
    std::unique_ptr<char[]> lineBuffer;
};

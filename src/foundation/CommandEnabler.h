#pragma once

#include <string>

class CommandIO;
class CommandEnabler;
class NameTable;

/// A keyword handler of the scene-command text: reads the keyword's values from the
/// stream and stores them in the object (the object on top of the stream's stack; the
/// handler casts it to its own class). Returns 0 on success, -1 on failure, -3 when the
/// input ended while the values were being read.
using CommandHandler = int (*)(CommandIO& stream, CommandEnabler& object);

/// Base of every class stored as scene-command text. A stored object writes one block
/// ("begin <class>", its field lines, "end <class>") and is read back keyword by keyword
/// through the handlers registered in its class's command table.
class CommandEnabler {
public:
    /// Size of the process-wide reading message, its terminating zero included.
    static constexpr int kReadingMessageSize = 272;
    /// Tokens tried while looking for one known keyword before reading gives up.
    static constexpr int kMaxCommandAttempts = 100;

    CommandEnabler() = default;
    CommandEnabler(const CommandEnabler&) = default;
    CommandEnabler& operator=(const CommandEnabler&) = default;
    virtual ~CommandEnabler() = default;

    /// Writes the object's field lines (not its "begin" and "end" lines); 0 on success.
    virtual int WriteBody(CommandIO& stream) = 0;
    /// The class's command table, shared by all objects of the class; may be null, in
    /// which case every keyword counts as unrecognised.
    virtual NameTable* CommandTable() const = 0;
    /// The word written after "begin" and "end".
    virtual const char* ClassName() const = 0;

    /// Enters the keyword in this object's command table with the handler (a second
    /// registration replaces the handler and adds a reference to the entry). Every
    /// constructor of a stored class registers its keywords, "end", and "begin" when the
    /// class has children.
    void RegisterCommand(const char* keyword, CommandHandler handler);

    /// Writes "begin <class>", the body one level deeper, "end <class>". The end line is
    /// written even when the body fails. Returns the body's result, or -1 when the body
    /// succeeded but the stream could not write its lines.
    int WriteBlock(CommandIO& stream);
    /// As `WriteBlock`, with the line "begin <class> <index>" for an element of a list.
    int WriteIndexedBlock(CommandIO& stream, int index);

    /// Reads tokens until one is a keyword of this object's table and runs its handler.
    /// Returns 0 (also at the end of input), -1 on failure, -3 at "**EndOfStream**", or
    /// the handler's result. Leaves a warning or an error in the reading message.
    int ProcessCommand(CommandIO& stream);
    /// Called on an object still open when the text it was read from ended before its end
    /// line: completes what reading that line would have done. Does nothing here.
    virtual void FinishCutShortRead() {}

    /// The message of the last command read ("" when it went well), zero-terminated.
    static const char* ReadingMessage();
    /// Empties the reading message.
    static void ClearReadingMessage();
    /// Replaces the reading message with the text, cut to 271 characters.
    static void SetReadingMessage(const char* text);
    /// Marks the command being read as holding a value that no field can take (not a
    /// number, or outside the range the scene can be drawn with): its failure refuses the
    /// whole text rather than the line alone. Cleared as the next command starts.
    static void RefuseRead();
    /// Whether the last command read (or one inside its block) was refused.
    static bool ReadRefused();
};

/// Puts a backslash before every double quote of a zero-terminated text held in a
/// buffer of 256 bytes, in place, and doubles the backslashes that stand before a double
/// quote or at the end (see EscapeQuotedText). The result holds at most 255 characters; a
/// character (or a quote or backslash with its escape) that does not fit ends the text
/// before it.
void EscapeQuotes(char* text);

/// The text as it goes between the double quotes of a quoted value: a backslash before
/// every double quote, and every backslash of a run that stands before a double quote or
/// at the end of the text doubled, so that the file and memory streams read the same text
/// back (a value ending in a backslash would otherwise turn its closing quote into a quote
/// of the value). Other backslashes, as in paths, stay single.
std::string EscapeQuotedText(const char* text);

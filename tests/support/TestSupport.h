#pragma once

#include "foundation/Diagnostics.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <type_traits>

namespace tolbtest {

/// FNV-1a over the bytes of values, in the order they are added: the tests that record a
/// result by its hash (to show that faster code gives the same values) use it.
class ByteHash {
public:
    template <typename T>
    void Add(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        AddBytes(&value, sizeof value);
    }
    void AddBytes(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
    std::uint64_t Value() const { return hash; }

private:
    std::uint64_t hash = 14695981039346656037ull;
};

/// What a shell command left: its exit code (128 + signal for a signal) and its standard
/// output (with standard error when the command sends it there).
struct ShellRun {
    int exitCode = -1;
    std::string output;
};

/// Runs the command line through the shell and waits for it.
ShellRun RunShell(const std::string& command);

/// The text as one word of a shell command line.
std::string ShellQuoted(const std::string& text);

/// A fresh folder under the system's temporary folder, removed with everything in it
/// when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path; }
    /// Path of a file or folder inside this folder, as text.
    std::string File(const std::string& name) const { return (path / name).string(); }

private:
    std::filesystem::path path;
};

/// Reads a whole file as bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& file);
/// Writes bytes to a file, replacing it; false when it cannot be written.
bool WriteWholeFile(const std::filesystem::path& file, const std::string& bytes);

/// The processor time this thread has used, in seconds: limits on how long a call may take
/// measured with it do not fail when other programs keep the machine busy.
double ThreadSeconds();

/// Collects the lines library code reports through ReportDiagnostic while it lives and
/// puts the previous sink back when it goes. One at a time.
class DiagnosticCapture {
public:
    DiagnosticCapture();
    ~DiagnosticCapture();
    DiagnosticCapture(const DiagnosticCapture&) = delete;
    DiagnosticCapture& operator=(const DiagnosticCapture&) = delete;

    const std::string& Text() const { return text; }

private:
    std::string text;
    DiagnosticSink previous;
};

}  // namespace tolbtest

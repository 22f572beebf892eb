/*
 * Gives tests temporary folders, whole-file reading and writing, processor time, shell commands
 * and the capture of diagnostic lines. The helpers stand by themselves except the capture, whose
 * sink lambda captures nothing and so finds its text through a file-level pointer shared by every
 * DiagnosticCapture. That pointer is why one capture must end before the next begins.
 */
#include "support/TestSupport.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <ctime>

#include <sys/wait.h>

namespace tolbtest {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolbtest-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's, so it gets the string's own buffer and
    // pattern holds the real folder name afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string ReadWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteWholeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace tolbtest

namespace tolbtest {

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

namespace {
std::string* capturedDiagnostics = nullptr;
}

DiagnosticCapture::DiagnosticCapture() {
    // Set before the sink is installed, so that the first reported line already has a text to go
    // to.
    capturedDiagnostics = &text;
    previous = SetDiagnosticSink([](const char* line) {
        if (capturedDiagnostics != nullptr) *capturedDiagnostics += line;
    });
}

DiagnosticCapture::~DiagnosticCapture() {
    SetDiagnosticSink(previous);
    capturedDiagnostics = nullptr;
}

ShellRun RunShell(const std::string& command) {
    ShellRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::array<char, 4096> buffer{};
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) run.output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

std::string ShellQuoted(const std::string& text) {
    std::string out = "'";
    // A single quote cannot stand inside single quotes: the word is closed, an escaped quote added
    // and the word reopened, so it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace tolbtest

/*
 * Formats each message into a stack buffer and passes it to one process-wide function pointer,
 * which callers can swap and later restore.
 */
#include "foundation/Diagnostics.h"

#include <cstdarg>
#include <cstdio>

namespace {

void ToStandardError(const char* line) { std::fputs(line, stderr); }

DiagnosticSink currentSink = ToStandardError;

}  // namespace

DiagnosticSink SetDiagnosticSink(DiagnosticSink sink) {
    DiagnosticSink previous = currentSink;
    currentSink = sink;
    return previous;
}

void ReportDiagnostic(const char* format, ...) {
    // With no sink set, the arguments are never formatted.
    if (currentSink == nullptr || format == nullptr) return;
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    currentSink(line);
}

#pragma once

/// Diagnostic lines of library code that has no user to tell (a damaged chunk in a mesh
/// file, an export that found no geometry). The effect runs inside a host whose standard
/// output is not its own, so nothing here prints there: each line goes to the process's
/// diagnostic sink, standard error unless a program or a test sets another.
using DiagnosticSink = void (*)(const char* line);

/// Sets the sink (null: lines are dropped) and answers the one it replaces.
DiagnosticSink SetDiagnosticSink(DiagnosticSink sink);

/// Formats one line (printf rules, at most 1,023 characters) and hands it to the sink.
void ReportDiagnostic(const char* format, ...) __attribute__((format(printf, 1, 2)));

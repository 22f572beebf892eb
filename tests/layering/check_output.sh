#!/usr/bin/env bash
# Library code has no terminal of its own: inside a host, standard output belongs to the
# host. Diagnostics go through ReportDiagnostic (foundation/Diagnostics.h). The only code
# that writes to standard output is the command-line I/O whose job it is (the terminal
# and strings command streams).
set -uo pipefail
src=${1:-$(cd "$(dirname "$0")/../../src" && pwd)}
cd "$src" || exit 2
pattern='(^|[^a-z_])(std::)?(printf|puts|putchar|vprintf)\(|std::cout|[(,][[:space:]]*stdout[[:space:]]*\)'
hits=$(grep -rnE "$pattern" --include='*.h' --include='*.cpp' . |
  grep -vE '^\./foundation/(TerminalIO|StringsIO)\.cpp:' | grep -vE ':[[:space:]]*//')
if [ -n "$hits" ]; then
  echo "writes to standard output in library code (use ReportDiagnostic):"
  echo "$hits"
  exit 1
fi
echo "no library code writes to standard output"

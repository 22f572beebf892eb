#pragma once

#include <string>

/// Carries the edits that turned `base` into `edited` over to `file`, another text of the
/// same content (a project file as its writer wrote it, where `base` is the scene read from
/// it as the window showed it): each run of lines `edited` changed, added or took away is
/// found in `file` between the same unchanged lines, and what `file` holds there becomes the
/// edited lines. Every other line of `file` is kept byte for byte. False, with `out` left
/// alone, when the unchanged lines around an edit are not in `file` or the texts differ too
/// widely to be compared line by line in reasonable time.
bool CarryLineEdits(const std::string& file, const std::string& base, const std::string& edited,
                    std::string& out);

#pragma once

// Edits of stored text that tests make by hand, as a person editing a project file would.

#include <cstddef>
#include <string>

namespace tolbtest {

/// How often `part` stands in the text, counting places that do not overlap.
inline std::size_t CountOccurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    if (part.empty()) return n;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

/// The text with every place of `from` replaced by `to`, left to right.
inline std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

/// The text with every quoted mention of a member's name ("name", the whole quoted text)
/// naming it `newName` instead: the member and every reference to it renamed.
inline std::string RenameQuoted(const std::string& text, const std::string& name, const std::string& newName) {
    return ReplaceAll(text, '"' + name + '"', '"' + newName + '"');
}

}  // namespace tolbtest

#pragma once

#include <cstddef>
#include <string>
#include <vector>

/// Splits one line of a text-variable file into its tab-separated fields: white space at
/// the start of the line and of each field is dropped, everything else stays (inner and
/// trailing blanks, empty fields). False, with the row untouched, for a comment line (its
/// first character after white space is "#").
bool ParseTextVariableLine(const char* text, std::size_t length, std::vector<std::string>& outRow);
/// The row's fields joined by tab characters.
void JoinTextVariableRow(const std::vector<std::string>& row, std::string& out);

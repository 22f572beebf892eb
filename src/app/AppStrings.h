#pragma once

#include <cstdint>

class qvStringTable;

/// Adds every numbered UI text of the application to the table (each text copied).
void FillAppStrings(qvStringTable& table);
/// The text of UI text n in the current application's table; null when there is no
/// current application, it has no table yet, or n has no entry (any number, negative or
/// too large included). The text belongs to the table and lives as long as the
/// application.
const char* GetAppString(int32_t n);

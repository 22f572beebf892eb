#pragma once

// What the swatch managers share when they read and write their library files.

#include <cstdint>
#include <vector>

class AFile;
class CommandEnabler;
class DravStyle;
class SceneX;
class StyleList;

/// Reads an open library file with the scene as the reader's root and the manager on top,
/// while input remains and each command succeeds. 0, or the first failing result.
int ReadLibraryCommands(AFile& file, SceneX& root, CommandEnabler& manager);
/// Writes the manager's body into an open file with the scene as the writer's root; 0, or
/// -1 when the body or a write failed.
int WriteLibraryCommands(AFile& file, SceneX& root, CommandEnabler& manager);

/// The block of a record in a library file of a whole bin: "begin <class>", "Name" and the
/// record's own fields, "end <class>".
int WriteLibraryRecord(class CommandIO& stream, DravStyle& style);
/// `WriteLibraryRecord` of every placed record that names something, in list order.
void WritePlacedRecords(CommandIO& stream, const StyleList& list);

/// The name-clash question of a library load (UI text `textNumber`) with the buttons
/// "Replace old", "Rename new" and "Ignore new": 2, 4 or 1 (also when it cannot be shown).
int32_t AskLibraryNameClash(int32_t textNumber);

/// The records a library read made: those a list took over are forgotten, the rest (a
/// record whose "Name" line failed, or whose name the list already had) are deleted.
class PendingStyles {
public:
    PendingStyles() = default;
    PendingStyles(const PendingStyles&) = delete;
    PendingStyles& operator=(const PendingStyles&) = delete;
    ~PendingStyles() { Settle(nullptr); }
    void Add(DravStyle* style) { styles.push_back(style); }
    /// Deletes every record that is not in the list (all with a null list).
    void Settle(const StyleList* keptBy);

private:
    std::vector<DravStyle*> styles;
};

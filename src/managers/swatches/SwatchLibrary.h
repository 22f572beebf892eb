#pragma once

// What the swatch managers share when they read and write their library files.

#include <cstdint>
#include <memory>
#include <vector>

class AFile;
class CommandEnabler;
class DravStyle;
class SceneX;
class StyleList;

/// Reads an open library file with the scene as the reader's root and the manager on top,
/// while input remains and each command succeeds. 0, or the first failing result.
[[nodiscard]] int ReadLibraryCommands(AFile& file, SceneX& root, CommandEnabler& manager);
/// Writes the manager's body into an open file with the scene as the writer's root; 0, or
/// -1 when the body or a write failed.
[[nodiscard]] int WriteLibraryCommands(AFile& file, SceneX& root, CommandEnabler& manager);

/// The block of a record in a library file of a whole bin: "begin <class>", "Name" and the
/// record's own fields, "end <class>".
[[nodiscard]] int WriteLibraryRecord(class CommandIO& stream, DravStyle& style);
/// `WriteLibraryRecord` of every placed record that names something, in list order; 0, or
/// -1 when any record could not be written (the others are still written).
[[nodiscard]] int WritePlacedRecords(CommandIO& stream, const StyleList& list);

/// The name-clash question of a library load (UI text `textNumber`) with the buttons
/// "Replace old", "Rename new" and "Ignore new": 2, 4 or 1 (also when it cannot be shown).
int32_t AskLibraryNameClash(int32_t textNumber);

class CommandIO;
class DravSceneManager;
class PendingStyles;

/// The current application's scene manager, or null.
DravSceneManager* CurrentSceneManager();

/// The "begin" of a swatch manager's library reading: a "SceneX" block is read into the
/// library scene (when `acceptScene`), a block of the record class gets a new record made by
/// `makeRecord` on the library scene, kept in `pending` and pushed; anything else fails.
int ReadLibraryBegin(CommandIO& stream, SceneX* libraryScene, PendingStyles* pending, bool acceptScene,
                     const char* recordClass, DravStyle* (*makeRecord)(SceneX* libraryScene));

/// Reads a library file with a fresh list of the same columns standing in for `list` (the
/// records' "Name" lines fill it), then gives the list back and answers the fresh one. The
/// records the reading made and no list took are deleted. `outResult` receives the reading's
/// result (0, or the first failing command's).
std::unique_ptr<StyleList> ReadLibraryIntoFreshList(AFile& file, SceneX& libraryScene, CommandEnabler& manager,
                                                    std::unique_ptr<StyleList>& list, PendingStyles*& pending,
                                                    int& outResult);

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

#pragma once

// Member names the user types or sees: unique names against two scenes, checks of names
// for new members and swatches, and the names of editor groups.

#include <cstdint>

class SceneX;

/// The marker that begins the name of every editor group ("|DRAV_GROUP" and a number).
inline constexpr char kGroupMarker[] = "|DRAV_GROUP";

/// Swatch kinds of `ValidateNewName`: a swatch is a file of the matching library.
enum class SwatchKind : int32_t { None = 0, Material = 1, ObjectStyle = 2, Light = 3, LightingStyle = 4 };

/// Copies the name (cut to 255 characters) into `out` (256 characters) and makes it unique
/// against the scene and, when given, the other scene.
void MakeUniqueMemberName(const SceneX& scene, const char* name, char* out, const SceneX* other);

/// Drops first underscores (in place) until the name is not one the program keeps for its
/// own members ("__Ambient" becomes "_Ambient"): a member named so is never saved, so a name
/// read or typed for a member of the scene takes this form.
void DropInternalPrefix(char* name);

/// True when the name is at least as long as the marker and begins with it.
bool IsGroupMarkerName(const char* name);
/// The decimal number directly after the marker; 0 when the name is shorter than the
/// marker, no number follows or the number does not fit 32 bits.
int32_t ParseGroupNumber(const char* name);

/// What a name check needs of the application: its working scene, its swatch libraries and
/// the input dialog. The application installs them; a missing service counts as no scene,
/// no swatch and a cancelled dialog.
struct NameCheckServices {
    /// The working scene, or null.
    SceneX* (*currentScene)() = nullptr;
    /// Whether the library of the kind holds a swatch of that name.
    bool (*swatchExists)(SwatchKind kind, const char* name) = nullptr;
    /// Shows the input dialog with the prompt, prefilled with `text` (256 characters);
    /// true when the user confirms, with the typed text left in `text`.
    bool (*askText)(const char* prompt, char* text) = nullptr;
};
void SetNameCheckServices(const NameCheckServices& services);

/// Checks a name (256 characters, in and out) for a new member or swatch: characters
/// illegal in file names and names already in use (in the swatch library of the kind or
/// the working scene, in any letter case) are reported with a suggestion and the user is
/// asked again; cancelling takes the suggestion. True with an accepted name, false when
/// the user gives back the starting name (or keeps giving names in use).
bool ValidateNewName(char* name, SwatchKind kind);
/// Asks for a name with the prompt, prefilled with `text` (256 characters); true and the
/// new text when the user confirms a non-empty text.
bool AskNewName(const char* prompt, char* text);

#pragma once

// Loading scenes from scene-command text and the small helpers around scene files and
// merges. The member-level copy and merge operations are `SceneX`'s own.

class CommandEnabler;
class CommandIO;
class SceneMember;
class SceneX;

/// Before another project is merged into `target`: every track, object, object style and
/// material of `source` whose name a member of the target holds (compared in lower case)
/// gets a name unique in both scenes, except "ProfileL" members, "defaultMtl" and
/// "defaultObjXStyle", which are shared by name.
void PrepareMergeNames(SceneX& source, SceneX& target);

/// Reads scene-command text from the reader into `target`, or into a new scene when it is
/// null, until the scene's "end" line or the end of the input. A line that fails (a bad
/// value, an unknown class, a broken link) is shown as a warning and skipped. Text that is
/// not scene text at all fails the load, showing "Error loading scene data in file:" with
/// `fileName`; a value that refuses the whole text (not a number, or out of the range the
/// scene can be drawn with) fails it silently, leaving that line's message for the caller.
/// A failed load deletes a scene it made and answers null. Afterwards the default members
/// are always saved. Answers the scene.
SceneX* LoadScene(CommandIO& reader, SceneX* target, const char* fileName = nullptr);
/// A new scene read from the file without messages, or null when the file cannot be
/// opened, is not scene text or holds a refused value.
SceneX* LoadSceneFile(const char* path);
/// Reads a file of scene-command text into an object until its "end" line or the end of
/// the file. 0, or -1 when the file cannot be opened or a command fails.
int LoadCommandFile(const char* path, CommandEnabler& target);
/// Writes the object's body to a new file. 0, or -1 when the file cannot be written.
int WriteBodyToFile(const char* path, CommandEnabler& object);
/// Sets the always-saved flag of the material "defaultMtl" and of the object style
/// "defaultObjXStyle" when the scene has them.
void SetDefaultsAlwaysSaved(SceneX& scene);
/// The missing-media callback that reports "DRAVONEL: Skipping Missing Map" with the name
/// as a diagnostic. 0.
int ReportMissingMap(const char* imageMapName);
/// Deletes the scene or member when one is given.
void DestroyIfAny(CommandEnabler* object);
/// The object's body writer with the writer.
int WriteBodyOf(CommandEnabler& object, CommandIO& writer);

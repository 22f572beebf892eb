#pragma once

#include <cstdint>
#include <string>
#include <vector>

class StandInHost;
class TolbraneApp;
class TolbranePlug;

/// The project text of the host's saved instance data (the "FLAT" record's text); false
/// when the record holds none.
bool ProjectTextOfRecord(const std::vector<uint8_t>& record, std::string& outText);

/// The instance's scene as the host saves it, as project text; the instance is then set up
/// again from what was saved, as the host does after a save. False when it cannot be saved.
bool SaveInstanceProjectText(StandInHost& host, std::string& outText);

/// The effect of the host's live instance, which runs in this process; null when the
/// instance is not live.
TolbranePlug* LiveInstancePlug(const StandInHost& host);

/// The application of the host's live instance: the effect runs in this process, and its
/// live record leads to it. Null when the instance is not live.
TolbraneApp* LiveInstanceApp(const StandInHost& host);

/// Clicks the effects window's three update buttons (camera, lights, object positions)
/// through the host's custom-interface events: the Set-Up Window's camera, lights and object
/// positions reach the render. Where the effect's controls are not shown beside the Set-Up
/// Window, the person cannot press them, and leaving the window with OK stands for it.
void PressEffectUpdateButtons(StandInHost& host);

/// Whether the instance's last Set-Up Window was left with Cancel (false when it never opened).
bool SetupWindowLeftWithCancel(const StandInHost& host);
/// Whether the instance's last Set-Up Window was left with the scene as it showed it once
/// opened (false when it never opened).
bool SetupWindowLeftSceneUnchanged(const StandInHost& host);

/// The project file an editing session opened, written back only when the person kept
/// what the session did: a session whose Set-Up Window was left with Cancel leaves the
/// file's bytes alone (the scene as the host saves it is not the file's text byte for byte,
/// and it carries the window's own layout and views), and so does one after which the scene
/// would be written as it was opened. A file that did not exist is always made.
class ProjectWriteBack {
public:
    /// What tells that the person changed nothing: the scene's text alone, or, when the
    /// session is the Set-Up Window alone, the window's own comparison of the scene as it
    /// leaves it with the scene as it showed it once opened (the window adds to a project it
    /// opens, with no one asking; another window of the effect may change the scene unseen
    /// by it).
    enum class Judge { SceneText, SetupWindow };
    /// Remembers the instance's scene as opened from `path`; false when it cannot be saved.
    bool Open(StandInHost& host, const std::string& path, Judge judge = Judge::SceneText);
    /// Unless the Set-Up Window was left with Cancel, saves the instance's scene and, when
    /// it differs from the one opened (or the file is new), replaces the file with it once
    /// wholly written. False with a message on failure;
    /// `outWritten` says whether the file was written.
    bool Close(StandInHost& host, bool& outWritten, std::string& outError);

private:
    /// The file's text with the edits of the last Set-Up Window carried into it, and the same
    /// edits carried into the scene's text as the writer wrote it at opening; false when they
    /// cannot be placed there.
    bool CarryWindowEdits(const StandInHost& host, std::string& outText, std::string& outWritersText) const;
    /// Whether `carried` (the file with the edits) reads back as `writersText` (the scene the
    /// window closed with) does; the instance is set up again from `saved`, the scene it held.
    bool CarriedTextReadsAsTheScene(StandInHost& host, const std::string& carried, const std::string& writersText,
                                    const std::string& saved) const;

    std::string path;
    std::string fileText;  // the file as it was opened
    std::string opened;
    // The file's text and `opened`, each read and written again at opening (empty where no
    // edits can be carried into the file).
    std::string fileReadAgain;
    std::string openedReadAgain;
    bool existed = false;
    Judge judge = Judge::SceneText;
};

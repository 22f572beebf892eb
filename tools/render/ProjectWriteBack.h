#pragma once

#include <cstdint>
#include <string>
#include <vector>

class StandInHost;

/// The project text of the host's saved instance data (the "FLAT" record's text); false
/// when the record holds none.
bool ProjectTextOfRecord(const std::vector<uint8_t>& record, std::string& outText);

/// The instance's scene as the host saves it, as project text; the instance is then set up
/// again from what was saved, as the host does after a save. False when it cannot be saved.
bool SaveInstanceProjectText(StandInHost& host, std::string& outText);

/// Whether the instance's last Set-Up Window was left with Cancel (false when it never opened).
bool SetupWindowLeftWithCancel(const StandInHost& host);

/// The project file an editing session opened, written back only when the person kept
/// what the session did: a session whose Set-Up Window was left with Cancel leaves the
/// file's bytes alone (the scene as the host saves it is not the file's text byte for byte,
/// and it carries the window's own layout and views), and so does one that changed nothing.
/// A file that did not exist is always made.
class ProjectWriteBack {
public:
    /// Remembers the instance's scene as opened from `path`; false when it cannot be saved.
    bool Open(StandInHost& host, const std::string& path);
    /// Unless the Set-Up Window was left with Cancel, saves the instance's scene and, when
    /// it differs from the one opened (or the file is new), replaces the file with it once
    /// wholly written. False with a message on failure;
    /// `outWritten` says whether the file was written.
    bool Close(StandInHost& host, bool& outWritten, std::string& outError);

private:
    std::string path;
    std::string opened;
    bool existed = false;
};

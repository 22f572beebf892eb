#include "ProjectWriteBack.h"

#include "app/TolbraneApp.h"
#include "host/TolbranePlug.h"
#include "managers/DravFrameManager.h"
#include "foundation/FileReplacement.h"

#include "platform/StandInHost.h"

#include <cstring>
#include <filesystem>
#include <system_error>

bool ProjectTextOfRecord(const std::vector<uint8_t>& record, std::string& outText) {
    if (record.size() < 8 || std::memcmp(record.data(), "FLAT", 4) != 0) return false;
    outText.assign(record.begin() + 8, record.end());
    while (!outText.empty() && outText.back() == '\0') outText.pop_back();
    return !outText.empty();
}

bool SaveInstanceProjectText(StandInHost& host, std::string& outText) {
    const bool saved = host.SequenceFlatten() == kHostErrNone && ProjectTextOfRecord(host.SequenceBytes(), outText);
    // A flattened instance works again only once it is set up from its record.
    const bool resetUp = host.SequenceResetup() == kHostErrNone;
    return saved && resetUp;
}

bool SetupWindowLeftWithCancel(const StandInHost& host) {
    // The effect runs in this process: its live record leads to the instance's application.
    const std::vector<uint8_t> bytes = host.SequenceBytes();
    LiveSequenceData live{};
    if (bytes.size() < sizeof live || std::memcmp(bytes.data(), "LIVE", 4) != 0) return false;
    std::memcpy(&live, bytes.data(), sizeof live);
    TolbraneApp* app = live.plug != nullptr ? live.plug->GetApp() : nullptr;
    const DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
    return frames != nullptr && frames->IsCancelled();
}

bool ProjectWriteBack::Open(StandInHost& host, const std::string& projectPath) {
    path = projectPath;
    std::error_code ignored;
    existed = std::filesystem::exists(path, ignored);
    return SaveInstanceProjectText(host, opened);
}

bool ProjectWriteBack::Close(StandInHost& host, bool& outWritten, std::string& outError) {
    outWritten = false;
    // Cancel put the scene back; what the window itself keeps (its layout, its views) is
    // no reason to rewrite the person's file.
    if (existed && SetupWindowLeftWithCancel(host)) return true;
    std::string saved;
    if (!SaveInstanceProjectText(host, saved)) {
        outError = "the scene could not be written";
        return false;
    }
    if (existed && saved == opened) return true;
    if (!ReplaceFileWith(path, saved.data(), saved.size(), outError)) return false;
    outWritten = true;
    return true;
}

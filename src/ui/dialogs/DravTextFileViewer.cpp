/*
 * Shows a text file in a modal window and can write the shown text to another file.
 * RunTextFileViewer builds the viewer, whose constructor reads and wraps the whole file once into
 * `lines`; the list control is made from that vector and SaveLines writes the same vector. A saved
 * file therefore holds the wrapped lines, not the bytes of the source. Button events arrive in
 * HandleEvent, which saves or ends the message loop.
 */
#include "ui/dialogs/DravTextFileViewer.h"

#include "ui/dialogs/internal/DialogScripts.h"

#include "app/SetupWindowHooks.h"
#include "app/TolbraneApp.h"
#include "foundation/AFile.h"
#include "foundation/AttentionMessage.h"
#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvTabs.h"
#include "foundation/qvColor.h"
#include "toolkit/qvAlert.h"
#include "toolkit/qvDevice.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"
#include "toolkit/qvPicture.h"

#include "platform/win/WindowPresentation.h"

#include <algorithm>
#include <cstdio>
#include <utility>

static constexpr int32_t kStripPicture = 22020;
static constexpr int32_t kTextFileType = 31;  // "Text File (.txt)"
// A report is a few pages; a larger file is shown up to this many bytes.
static constexpr int kMaxFileBytes = 16 << 20;

// A 75-character line whose last blank within reach is at index 68 gives a piece of 68 characters
// and a piece of 7 that starts with that blank. No character is dropped, so the pieces joined
// together give the line back, and an empty line gives one empty piece.
std::vector<std::string> WrapViewerLine(const std::string& line) {
    std::vector<std::string> pieces;
    std::string rest = line;
    while (rest.size() > DravTextFileViewer::kWrapColumn) {
        size_t cut = DravTextFileViewer::kWrapColumn;
        // Reading rest[70] is in range because the loop runs only while more than 70 characters
        // remain. The search stops at index 1, since a cut at 0 would remove nothing and the outer
        // loop would never end.
        for (size_t i = DravTextFileViewer::kWrapColumn; i >= 1; --i) {
            if (rest[i] != ' ') continue;
            cut = i;
            break;
        }
        pieces.push_back(rest.substr(0, cut));
        rest.erase(0, cut);
    }
    pieces.push_back(rest);
    return pieces;
}

// Lines end at a carriage return, a line feed, or the pair of them; an empty line is kept
// as one blank so that the list shows it.
static std::vector<std::string> ReadLines(const char* path) {
    std::vector<std::string> lines;
    AFile file(path);
    if (path == nullptr || file.OpenRead() != 0) return lines;
    // A negative size counts as an empty file, and the upper limit may cut the last shown line
    // short.
    const int size = std::min(std::max(file.Size(), 0), kMaxFileBytes);
    std::string bytes(size_t(size), '\0');
    // Shrinks the buffer to the bytes actually read, so a short read leaves no trailing zero
    // characters in the text; a negative result leaves it empty.
    bytes.resize(size_t(std::max(file.Read(bytes.data(), size), 0)));
    (void)file.Close();  // read only: nothing to lose
    std::string line;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        // Skips the second half of a pair: "a\r\nb" gives "a" and "b", where without this step a
        // blank line would appear between them.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        lines.push_back(line.empty() ? " " : line);
        line.clear();
    }
    // Keeps a last line that has no line end; a file that does end with one gains no extra line.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

DravTextFileViewer::DravTextFileViewer(const qvRect& frame, qvWindow* parent, const char* title, const char* path)
    : qvTabbedWindow(frame, parent, title, false, true, false, false, true) {
    // The lines must be complete before the list control below is constructed from them.
    for (const std::string& line : ReadLines(path))
        for (std::string& piece : WrapViewerLine(line)) lines.push_back(std::move(piece));
    Create();
    SetBackgroundColor(qvColor(1), true);
    const int32_t width = frame.GetWidth();
    const int32_t height = frame.GetHeight();
    saveButton = std::make_unique<qvButton>(qvRect(width - 166, height - 46, width - 106, height - 26), this,
                                            "Save...", kSaveId);
    closeButton = std::make_unique<qvButton>(qvRect(width - 86, height - 46, width - 26, height - 26), this, "Close",
                                             kCloseId);
    list = std::make_unique<qvTextList>(qvRect(10, 10, width - 10, height - 56), this, kListId, lines);
    strip = std::make_unique<qvPicture>(kStripPicture);
    MakeResizable();
}

DravTextFileViewer::~DravTextFileViewer() = default;

bool DravTextFileViewer::OnSize(qvEvent&) {
    // The list is built after both buttons, so once it exists all three controls can be moved; a
    // size event that comes earlier is ignored.
    if (list == nullptr) return true;
    RECT client{};
    GetClientRect(GetNativeHandle(), &client);
    const int32_t width = client.right - client.left;
    const int32_t height = client.bottom - client.top;
    // The offsets repeat those of the constructor and must change together with them. At 600 by
    // 1000, Save spans 434 to 494, Close 514 to 574, and the list ends at 944, 10 pixels above the
    // buttons.
    closeButton->SetFrame(qvRect(width - 86, height - 46, width - 26, height - 26));
    saveButton->SetFrame(qvRect(width - 166, height - 46, width - 106, height - 26));
    list->SetFrame(qvRect(10, 10, width - 10, height - 56));
    MarkDirty();
    return true;
}

bool DravTextFileViewer::Draw(qvEvent&) {
    qvPaintDevice device(this);
    if (device.GetDC() == nullptr) return false;
    DrawInheritedBackground(device);
    // The width test also protects the loop below, which advances by that width and would not end
    // with a step of zero.
    if (strip == nullptr || !strip->HasPixels() || strip->GetWidth() <= 0) return false;
    RECT client{};
    GetClientRect(GetNativeHandle(), &client);
    for (int32_t x = 0; x < client.right; x += strip->GetWidth())
        DrawPictureAt(device.GetDC(), *strip, x, client.bottom - strip->GetHeight());
    return false;
}

bool DravTextFileViewer::OnMouseUp(qvEvent&) {
    MarkDirty();
    return true;
}

// Each wrapped piece becomes a line of its own, so a 75-character source line is saved as two, and
// an empty source line is saved as one blank. A failed open skips the writing, and a failed close
// counts as a failure too; both lead to the message.
bool DravTextFileViewer::SaveLines(const char* path) const {
    AFile file(path);
    bool saved = path != nullptr && file.OpenWrite() == 0;
    for (size_t i = 0; saved && i < lines.size(); ++i) {
        file.Write(lines[i].data(), int(lines[i].size()));
        file.WriteByte(10);
    }
    if (saved) saved = file.Close() == 0;
    if (saved) return true;
    char message[600];
    std::snprintf(message, sizeof message, "\rUnable to save the text to '%s'.\r\rThe file could not be written.",
                  path != nullptr ? path : "");
    ShowAttentionMessage(message, this);
    return false;
}

void DravTextFileViewer::Save() const {
    TolbraneApp* app = GetApp();
    std::string path;
    // Nothing is written when the chooser returns false.
    if (app == nullptr || !app->SetupWindow().ChooseFileToSave(nullptr, kTextFileType, "track dump", path)) return;
    SaveLines(path.c_str());
}

bool DravTextFileViewer::HandleEvent(qvEvent& event) {
    // Events with this value are consumed before the ids are looked at, so they can neither close
    // the window nor start a save.
    if (event.value == qvControl::kBeforeChangeValue) return true;
    if (event.id == kCloseId) QuitMessageLoop();
    if (event.id == kSaveId) Save();
    return true;
}

// ---- Running the viewer --------------------------------------------------------------------------

using Scripts = dialogs::detail::DialogScripts<DravTextFileViewer>;

void QueueTextFileViewerScript(TextFileViewerScript script) { Scripts::Queue(std::move(script)); }
void ClearTextFileViewerScripts() { Scripts::Clear(); }

// Posts the Close button's id, so the viewer ends through HandleEvent just as it does for a click.
static void CloseLeftOpen(DravTextFileViewer& viewer) {
    viewer.PostNotify(DravTextFileViewer::kCloseId, 0, qvEvent::kCommand);
}

void RunTextFileViewer(const char* title, const char* path) {
    // Returning here also means that the file is not opened at all.
    if (!Scripts::HasWaiting() && GetWindowPresenter() == nullptr) return;  // nobody is there to work it
    DravTextFileViewer viewer(qvRect(0, 0, 600, 1000), nullptr, title, path);
    CentreDialogOverOwner(viewer);
    viewer.Show();
    Scripts::Arm(viewer, 0x7F1, CloseLeftOpen);
    Scripts::RunLoop(viewer);
    viewer.Hide();
}

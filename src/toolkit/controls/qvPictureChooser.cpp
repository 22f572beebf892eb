/*
 * Lets the user pick an image file and shows it in a small well control. A click runs the open
 * dialog, drops a path that cannot be read and posts a notice to the parent, while a drop from
 * another well copies its path and picture and then posts the same notice. Path, shown picture and
 * placeholder are held separately, so the path can change while the old picture stays up until the
 * parent calls SetImage. Drawing works from this state and loads no file.
 */
#include "toolkit/controls/qvPictureChooser.h"

#include "toolkit/controls/ControlPaint.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvFilePath.h"
#include "toolkit/qvPicture.h"
#include "foundation/AttentionMessage.h"
#include "foundation/FilePaths.h"
#include "foundation/PathString.h"

#include "platform/ImageFileProbe.h"

#include <string>

static constexpr int32_t kImageFileType = 1;
static constexpr int32_t kAllFilesType = 34;

bool CanReadPictureFile(const char* path) { return ImageLibraryReadsFile(path); }

const char* ChooseImage(PathString& outPath, const char* prompt, bool imageTypes, const char* currentPath,
                        std::unique_ptr<qvPicture>* pictureSlot) {
    std::string shownPrompt = prompt != nullptr ? prompt : "";
    if (currentPath != nullptr && currentPath[0] != '\0') {
        char name[kPathBufferSize];
        GetFileNameOfPath(currentPath, name, sizeof name);
        // With the prompt "Image or Movie Selected: " and a current file sky.png, the dialog asks
        // "Image or Movie Selected: sky.png".
        shownPrompt += name;
    }
    // Filled in before the dialog runs, so the early return on a cancel hands back the current
    // path.
    outPath.ConstructFromCString(currentPath != nullptr ? currentPath : "");
    // Without image types every file is listed (an empty list would ask nothing at all).
    const int32_t type = imageTypes ? kImageFileType : kAllFilesType;
    qvFileSpec file;
    if (!file.ChooseFileToOpen(1, &type, shownPrompt.c_str(), "Select An Image") || file.GetPath()[0] == '\0')
        return outPath.CStr();
    file.CopyPathTo(outPath);
    // The picture is replaced only by one that can be read; the caller tells the user.
    if (pictureSlot != nullptr && *pictureSlot != nullptr && CanReadPictureFile(outPath.CStr())) {
        // The new picture takes its size from the one it replaces, which is why an empty slot
        // stays empty. A load that yields no pixels leaves the old picture in place.
        auto loaded = std::make_unique<qvPicture>(outPath.CStr(), (*pictureSlot)->GetWidth(),
                                                  (*pictureSlot)->GetHeight());
        if (loaded->HasPixels()) *pictureSlot = std::move(loaded);
    }
    return outPath.CStr();
}

qvPictureChooser::qvPictureChooser(const qvRect& frame, qvWindow* parent, int32_t id, bool withImageTypes,
                                   const char* promptText)
    : qvDragCtl(frame, parent, "", id, kDragKind) {
    Create();
    imageTypes = withImageTypes;
    prompt = promptText != nullptr ? promptText : "";
    // A frame 34 wide takes the narrow picture, one 35 wide the wide one. The shown picture is a
    // copy, so replacing it leaves the placeholder ready for a later fallback.
    placeholder = std::make_unique<qvPicture>(frame.GetWidth() > 34 ? kWidePlaceholder : kNarrowPlaceholder);
    shown = std::make_unique<qvPicture>(*placeholder);
}

// Defined here because the header only forward-declares qvPicture and PathString, and unique_ptr
// needs the complete types to delete them.
qvPictureChooser::~qvPictureChooser() = default;

void qvPictureChooser::Init() {
    qvDragCtl::Init();
    path.reset();
    shown.reset();
    placeholder.reset();
    selected = false;
    readOnly = false;
}

// The text belongs to the stored path, so the pointer is good only until that path is replaced or
// cleared.
const char* qvPictureChooser::GetPath() const { return path != nullptr ? path->CStr() : nullptr; }

void qvPictureChooser::Notify() {
    if (GetParent() != nullptr) GetParent()->PostNotify(kNoticeId, GetId(), qvEvent::kOther);
}

void qvPictureChooser::SetSelected(bool flag) {
    if (flag && shown == nullptr) return;
    selected = flag;
    Redraw();
}

// Null and empty paths both clear the path but differ when no picture is given: null keeps a
// picture already shown, while "" drops it and falls back to the placeholder.
void qvPictureChooser::SetImage(const char* newPath, const qvPicture* picture) {
    const bool emptyPath = newPath != nullptr && newPath[0] == '\0';
    // The new path may be this well's own (`GetPath`): it is copied before the old goes.
    std::unique_ptr<PathString> taken;
    if (newPath != nullptr && newPath[0] != '\0') taken = std::make_unique<PathString>(newPath);
    path = std::move(taken);
    if (picture != nullptr) {
        shown = std::make_unique<qvPicture>(*picture);
    } else {
        if (emptyPath) shown.reset();
        if (shown == nullptr || path != nullptr) {
            qvRect local;
            GetLocalBounds(local);
            if (path != nullptr && path->CStr()[0] != '|')
                shown = std::make_unique<qvPicture>(path->CStr(), local.GetWidth(), local.GetHeight());
            else if (path != nullptr)
                shown = std::make_unique<qvPicture>(local.GetWidth() > 34 ? kWideHostImage : kNarrowHostImage);
            else if (placeholder != nullptr)
                shown = std::make_unique<qvPicture>(*placeholder);
            // A file that could not be made into a picture shows the placeholder.
            if (shown != nullptr && !shown->HasPixels() && placeholder != nullptr)
                shown = std::make_unique<qvPicture>(*placeholder);
        }
    }
    Redraw();
}

bool qvPictureChooser::OnMouseUp(qvEvent& event) {
    // The flag covers just the base handler and is then set to false outright, not back to its
    // earlier value.
    SetSuppressClick(true);
    qvDragCtl::OnMouseUp(event);
    SetSuppressClick(false);
    if (IsDisabled() || !HitTest(event.position) || readOnly) return true;
    if (event.shift) {
        // Only the path goes here; the shown picture stays until the parent answers the notice
        // with SetImage.
        path.reset();
        Notify();
        return true;
    }
    if (path == nullptr) path = std::make_unique<PathString>();
    const std::string current = path->CStr();
    PathString chosen;
    // After a cancel the result is the current path again, so a well without a path ends with
    // null, and the notice below is still posted.
    ChooseImage(chosen, prompt.c_str(), imageTypes, current.c_str(), &shown);
    *path = chosen;
    if (!path->IsEmpty() && !CanReadPictureFile(path->CStr())) {
        ShowAttentionMessage("\rUnable to open this image.\r\rPlease select another image.");
        path.reset();
    } else if (path->IsEmpty()) {
        path.reset();
    }
    Notify();
    return true;
}

bool qvPictureChooser::OnDragEnter(qvEvent&) {
    const qvDragCtl* source = CurrentDragSource();
    if (source == nullptr || source->GetDragKind() != GetDragKind()) return false;
    Redraw();
    return true;
}

bool qvPictureChooser::OnDragOver(qvEvent&) {
    Redraw();
    return true;
}

bool qvPictureChooser::OnDrop(qvEvent&) {
    qvDragCtl* source = CurrentDragSource();
    if (source == nullptr || source->GetDragKind() != GetDragKind() || source == this) {
        Redraw();
        return true;
    }
    // The cast rests on the kind comparison above, so a control of another class must not use the
    // same drag kind.
    auto* well = static_cast<qvPictureChooser*>(source);
    if (well->GetPath() != nullptr) {
        const std::string sourcePath = well->GetPath();
        SetImage(sourcePath.c_str(), well->ShownPicture());
    }
    well->Redraw();
    Redraw();
    Notify();
    return true;
}

bool qvPictureChooser::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc == nullptr) return true;
    qvRect r;
    GetLocalBounds(r);
    const qvPicture* picture = shown != nullptr ? shown.get() : placeholder.get();
    if (IsDisabled()) {
        FillBox(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, PresetRef(8));
    } else if (picture != nullptr && picture->HasPixels()) {
        picture->Draw(canvas.Device(), 0, 0, 0);
        // The selection is two nested one-pixel frames, inset by 1 and 2, which leaves the
        // outermost pixel for the border drawn last.
        if (selected) {
            FrameBox(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, PresetRef(25));
            FrameBox(dc, r.left + 2, r.top + 2, r.right - 2, r.bottom - 2, PresetRef(25));
        }
    } else {
        FillBox(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, PresetRef(29));
    }
    FrameBox(dc, r.left, r.top, r.right, r.bottom, PresetRef(6));
    return true;
}

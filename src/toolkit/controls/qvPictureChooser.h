#pragma once

#include "toolkit/controls/qvDragCtl.h"

#include <cstdint>
#include <memory>
#include <string>

class qvPicture;
struct PathString;

/// Whether the image reader can read the file: its format found by content (else by its
/// name) and readable.
bool CanReadPictureFile(const char* path);

/// The open dialog of an image: titled "Select An Image", its prompt followed by the file
/// name of the current path, filtered to image files (`imageTypes`) or to all files.
/// `outPath` starts as the current path and becomes the chosen file's; a picture in
/// `pictureSlot` is replaced by the chosen file at its size when the file can be read.
/// Answers `outPath`'s text (the current path when the dialog was cancelled).
const char* ChooseImage(PathString& outPath, const char* prompt, bool imageTypes, const char* currentPath,
                        std::unique_ptr<qvPicture>* pictureSlot);

/// An image well: it shows the chosen image file resampled to its size, or a placeholder.
/// A click asks for a file, Shift+click clears the choice, and one well dragged onto another
/// copies its image. Every change reaches the parent as the command 9000 with the well's id
/// as the value; the parent then shows the image (`SetImage`). A path beginning with "|"
/// names an image of the host's, not a file.
class qvPictureChooser : public qvDragCtl {
public:
    static constexpr int32_t kDragKind = 7;
    static constexpr int32_t kNoticeId = 9000;
    static constexpr int32_t kWidePlaceholder = 28100;
    static constexpr int32_t kNarrowPlaceholder = 28103;
    static constexpr int32_t kWideHostImage = 358;
    static constexpr int32_t kNarrowHostImage = 360;

    qvPictureChooser(const qvRect& frame, qvWindow* parent, int32_t id, bool imageTypes, const char* prompt);
    ~qvPictureChooser() override;

    const char* GetTypeName() const override { return "qvPictureChooser"; }
    bool CanDrag() override { return shown != nullptr; }
    bool OnDragEnter(qvEvent& event) override;
    bool OnDragOver(qvEvent& event) override;
    bool OnDrop(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    void Init() override;

    /// Selecting needs a shown picture; clearing always works.
    virtual void SetSelected(bool flag);
    virtual bool IsSelected() const { return selected; }
    virtual qvPicture* ShownPicture() const { return shown.get(); }
    /// Takes the path (null or empty: none) and shows the picture given, else the file's
    /// image (the host's picture for a "|" name, the placeholder without a path).
    virtual void SetImage(const char* newPath, const qvPicture* picture);
    /// The chosen path, or null.
    virtual const char* GetPath() const;
    virtual bool IsReadOnly() const { return readOnly; }
    virtual void SetReadOnly(bool flag) { readOnly = flag; }
    const qvPicture* Placeholder() const { return placeholder.get(); }

private:
    void Notify();

    bool imageTypes = false;
    std::unique_ptr<PathString> path;
    std::unique_ptr<qvPicture> shown;
    std::unique_ptr<qvPicture> placeholder;
    bool selected = false;
    bool readOnly = false;
    std::string prompt;
};

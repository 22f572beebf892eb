#pragma once

#include "toolkit/qvControl.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class qvButton;
class qvPicture;
class qvTextList;

/// A resizable window that shows a text file as a scrolling list of lines wrapped at 70
/// characters, with "Save..." (the lines into a text file of the person's choice) and
/// "Close" (ends the modal loop). A file that cannot be read shows no lines.
class DravTextFileViewer : public qvTabbedWindow {
public:
    static constexpr int32_t kCloseId = 2;
    static constexpr int32_t kSaveId = 3;
    static constexpr int32_t kListId = 4;
    static constexpr size_t kWrapColumn = 70;

    DravTextFileViewer(const qvRect& frame, qvWindow* parent, const char* title, const char* path);
    ~DravTextFileViewer() override;

    const char* GetTypeName() const override { return "DravTextFileViewer"; }
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnSize(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override { return OnMouseMove(event); }
    bool OnMouseUp(qvEvent& event) override;
    bool OnMouseMove(qvEvent&) override { return true; }
    bool OnKeyDown(qvEvent&) override { return true; }

    const std::vector<std::string>& Lines() const { return lines; }
    qvTextList& List() const { return *list; }
    /// Writes every line followed by one line feed; false (and a message to the person)
    /// when the file cannot be written.
    bool SaveLines(const char* path) const;

private:
    void Save() const;

    std::vector<std::string> lines;
    std::unique_ptr<qvTextList> list;
    std::unique_ptr<qvButton> closeButton;
    std::unique_ptr<qvButton> saveButton;
    std::unique_ptr<qvPicture> strip;
};

/// The pieces a line of text is shown as: cut before the last blank at or before column 70
/// (the blank begins the next piece), else at column 70.
std::vector<std::string> WrapViewerLine(const std::string& line);

/// Works the next text file viewer without a person (see `QueueTextDialogScript`); a viewer
/// the script leaves open is closed.
using TextFileViewerScript = std::function<void(DravTextFileViewer& viewer)>;
void QueueTextFileViewerScript(TextFileViewerScript script);
void ClearTextFileViewerScripts();

/// Shows the file in a 600 x 1000 viewer with the title and runs it until it is closed
/// (nothing without a person or a queued script to work it).
void RunTextFileViewer(const char* title, const char* path);

/*
 * Builds dialog templates in code and looks them up by number. Popup and Panel start a template as
 * a captioned window or as a child panel, and Add appends controls to it. Helpers shared by
 * several templates lay out the common parts. MakeTemplates collects the results in a map, which
 * FindDialogTemplate builds once and then only reads.
 */
#include "platform/resources/DialogTemplates.h"

#include "platform/win/Win32Edit.h"

#include <map>

static DialogTemplate Popup(int cx, int cy, const char* caption) {
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.cx = cx;
    t.cy = cy;
    t.caption = caption;
    return t;
}

// DS_CONTROL makes the dialog behave as a part of its parent, so that the keyboard can move
// between the parent's controls and the panel's.
static DialogTemplate Panel(int cx, int cy) {
    DialogTemplate t;
    t.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
    t.cx = cx;
    t.cy = cy;
    return t;
}

// Controls are kept in the order they are added. An id of -1 marks fixed labels, which cannot be
// told apart by id; a control that code must reach needs an id of its own.
static void Add(DialogTemplate& t, const char* className, const char* text, int id, DWORD style, int x, int y, int cx,
                int cy, DWORD exStyle = 0) {
    t.items.push_back({className, text, id, style, x, y, cx, cy, exStyle});
}

// A one-line prompt: the prompt text above the field, OK and Cancel below.
static DialogTemplate InputPrompt(int cx, int cy) {
    DialogTemplate t = Popup(cx, cy, "Dialog");
    // The layout is measured up from the bottom edge, so extra height goes to the prompt text. For
    // 180 × 66 the buttons are at y 45, the field at 26 and the prompt is 16 high; for 172 × 135
    // the prompt grows to 85. A height of 50 or less would leave no room for it.
    const int buttonsY = cy - 21;
    Add(t, "static", "", 1004, SS_LEFT, 7, 7, cx - 14, buttonsY - 29);
    Add(t, "edit", "", 1003, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, buttonsY - 19, cx - 14, 12);
    // Both buttons are placed from the right edge. At a width of 180, OK covers x 66 to 116 and
    // Cancel 123 to 173, leaving 7 units between them and 7 at the edge.
    Add(t, "button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, cx - 114, buttonsY, 50, 14);
    Add(t, "button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, cx - 57, buttonsY, 50, 14);
    return t;
}

// An empty text control with a thin etched line under it, 5 units in from both sides. It takes up
// the panel down to y 19, so further controls must start below that.
static void AddPrompt(DialogTemplate& t, int width) {
    Add(t, "static", "", 1004, SS_LEFT, 5, 4, width - 10, 10);
    Add(t, "static", "", 1119, SS_ETCHEDHORZ, 5, 17, width - 10, 2);
}

// Only the prompt follows the width; the options have fixed positions reaching x 258, so a panel
// must be wider than that. Both callers get the same ids and differ only in the two quality
// captions.
static void AddExportOptions(DialogTemplate& t, int width, const char* best, const char* draft) {
    AddPrompt(t, width);
    Add(t, "static", "Export:", -1, SS_LEFT, 5, 24, 40, 10);
    // WS_GROUP starts a new group. Checking an automatic radio button clears the others in its
    // group, so the flag on 1011, 1014 and 1016 keeps the object choice and the quality choice
    // independent.
    Add(t, "button", "All Objects", 1011, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 48, 23, 60, 10);
    Add(t, "button", "Selected Objects", 1012, BS_AUTORADIOBUTTON, 110, 23, 75, 10);
    Add(t, "button", "Visible Objects", 1013, BS_AUTORADIOBUTTON, 188, 23, 70, 10);
    Add(t, "static", "Quality:", -1, SS_LEFT, 5, 38, 40, 10);
    Add(t, "button", best, 1014, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 48, 37, 50, 10);
    Add(t, "button", draft, 1015, BS_AUTORADIOBUTTON, 110, 37, 50, 10);
    Add(t, "button", "Bake Transforms", 1016, BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 48, 51, 75, 10);
    Add(t, "static", "Scale:", -1, SS_LEFT, 130, 52, 25, 10);
    Add(t, "edit", "", 1017, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 158, 50, 50, 12);
}

static std::map<int, DialogTemplate> MakeTemplates() {
    std::map<int, DialogTemplate> all;

    DialogTemplate alert = Popup(231, 117, "Tolbrane");
    Add(alert, "button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 165, 90, 50, 14);
    Add(alert, "button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 92, 90, 50, 14);
    Add(alert, "button", "Button3", 10, BS_PUSHBUTTON | WS_TABSTOP, 23, 90, 50, 14);
    Add(alert, "static", "Static", 11, SS_LEFT, 13, 7, 211, 72);
    all[1000] = alert;

    // These three share their control ids and differ only in size.
    all[172] = InputPrompt(180, 66);
    all[1083] = InputPrompt(172, 135);
    all[1084] = InputPrompt(172, 63);

    DialogTemplate prompt = Panel(300, 35);
    AddPrompt(prompt, 300);
    all[300] = prompt;

    DialogTemplate skip = Panel(327, 50);
    Add(skip, "button", "Skip All", 1082, BS_AUTOCHECKBOX | WS_TABSTOP, 5, 4, 60, 10);
    Add(skip, "static", "If you decide to skip you will see a question mark on the swatch with the missing image.", -1,
        SS_LEFT, 5, 18, 317, 10);
    Add(skip, "static", "Delete the swatch and the program will stop asking.", -1, SS_LEFT, 5, 30, 317, 10);
    all[1081] = skip;

    DialogTemplate illustrator = Panel(300, 95);
    illustrator.caption = "Open Illustrator file";
    // The text ends at x 205, short of the static control 1010 that starts at 210.
    Add(illustrator, "static", "Please select an Illustrator format vector file to open.", -1, SS_LEFT, 5, 4, 200, 10);
    Add(illustrator, "static", "", 1119, SS_ETCHEDHORZ, 5, 16, 290, 2);
    Add(illustrator, "button", "Open as Layers", 1005, BS_AUTOCHECKBOX | WS_TABSTOP, 5, 22, 110, 10);
    Add(illustrator, "button", "Use Illustrator Colors", 1006, BS_AUTOCHECKBOX | WS_TABSTOP, 5, 34, 110, 10);
    Add(illustrator, "button", "Dismantle Incoming Groups", 1007, BS_AUTOCHECKBOX | WS_TABSTOP, 5, 46, 110, 10);
    Add(illustrator, "button", "Open as Layer Cycle Object", 1008, BS_AUTOCHECKBOX | WS_TABSTOP, 5, 58, 110, 10);
    Add(illustrator, "button", "Move Objects to Center", 1018, BS_AUTOCHECKBOX | WS_TABSTOP, 5, 70, 110, 10);
    Add(illustrator, "static", "", 1010, SS_LEFT, 210, 12, 85, 80);
    all[173] = illustrator;

    DialogTemplate exportBest = Panel(300, 66);
    AddExportOptions(exportBest, 300, "Best", "Draft");
    all[10810] = exportBest;
    DialogTemplate exportFinal = Panel(282, 66);
    AddExportOptions(exportFinal, 282, "Final", "Preview");
    all[10820] = exportFinal;

    DialogTemplate import = Panel(300, 95);
    import.caption = "Import file";
    Add(import, "static", "Please select a file to import", -1, SS_LEFT, 5, 4, 200, 10);
    // Ids 1018, 1017 and 1010 also occur in other templates; an id has to be unique only within
    // its own dialog.
    Add(import, "button", "Move Objects to Center", 1018, BS_AUTOCHECKBOX | WS_TABSTOP, 5, 20, 110, 10);
    Add(import, "static", "Scale:", -1, SS_LEFT, 5, 36, 25, 10);
    Add(import, "edit", "", 1017, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 32, 34, 50, 12);
    Add(import, "static", "", 1010, SS_LEFT, 210, 12, 85, 80);
    all[302] = import;
    return all;
}

const DialogTemplate* FindDialogTemplate(int id) {
    // Built on the first call and never changed afterwards, so the returned pointers stay valid
    // until the program ends and must not be freed. Using find rather than the index operator
    // keeps unknown numbers from adding empty templates.
    static const std::map<int, DialogTemplate> templates = MakeTemplates();
    auto found = templates.find(id);
    return found != templates.end() ? &found->second : nullptr;
}

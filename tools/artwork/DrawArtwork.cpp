// Draws the module's numbered pictures, cursors and icon as PNG files:
//
//     tolbrane-draw-artwork <folder>
//
// writes bitmap-NNNNN.png, cursor-NNNNN-X-Y.png (X, Y the hot spot) and icon-NNNNN.png into
// the folder. The files are kept in platform/resources/art/ and compiled into the module;
// run this again after changing a drawing and commit the pictures it writes.

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// The kind steers Draw in three ways: it picks the prefix of the file name, it decides whether the
// surface has an alpha channel (a Bitmap has none), and it sends a Cursor to DrawCursor. An Icon
// takes the same drawing path as a bitmap but keeps a transparent ground.
enum class Kind { Bitmap, Cursor, Icon };
/// How a picture button's face looks in the picture.
enum class Look { Plain, Normal, Pressed, Disabled, Hover };

// Draw sends the glyphs of cursor entries to DrawCursor and ViewFont to DrawViewFont; other glyphs
// need a case in DrawGlyph. The order matters at one place: AlignLeft, AlignCenter, AlignRight,
// JustifyLeft and JustifyAll must stay adjacent and in this order, because DrawGlyph hands Lines
// the distance from AlignLeft as a mode from 0 to 4.
enum class Glyph {
    Camera, Cube, Group, Bulb, Tumble, Roll, FourArrows, Hand, Dolly, ZoomIn, ZoomOut, ZoomFit, ScaleBox,
    Pointer, HollowPointer, PointPointer, Pen, PenPlus, PenMinus, PenConvert, PenAuto, Pencil, RoundCorner,
    BevelCorner, CurveCorner, Square, Rectangle, RoundRect, Circle, Ellipse, Polygon, Star, CrossShape, Gear,
    TextT, Split, ShadedSphere, WireSphere, QualityLow, QualityMid, QualityHigh, Eye, SplitMarker,
    FirstFrame, PrevFrame, Play, PlayWorkArea, StopWorkArea, Stop, NextFrame, LastFrame, LoopNoPause, LoopPause, MotionPath,
    ArrowUp, ArrowDown, ArrowLeft, ArrowRight, ForwardBack, ForwardBackFlipped, Spin, SpinUp, SpinDown,
    SpinDisabled, MenuArrows, TwirlClosed, TwirlOpen, LockOpen, LockClosed, ChainLinked, ChainBroken, Dropper,
    StepUp, StepDown, AlignLeft, AlignCenter, AlignRight, JustifyLeft, JustifyAll, Lock, Solo, SoloOff, SoloOn,
    Ghost, Question, Sun, ObjectsArrows, RedSphere, Plus, Delete, MoveUp, MoveDown, Settings, Transform, Blur,
    Invert, Tile, NoTile, TextureSize, Digit, Checkerboard, Placeholder, HostMap, Knob, Rotation, ScaleParts,
    GradientLinear, GradientRadial, GradientMirror, GradientCircle, GradientSquare, GradientTriangle,
    MotionTab, VisibilityTab, FragmentTab, Trash, GroupLayers, UngroupLayers, Primitive, TextBlock, OpenVector,
    AddFromDisk, AddCurrent, Queued, Waiting, Rendering, RenderError, Partial, Done, OutputOptions, TextBatches,
    Warning, Matte, ShadowCatcher, BlankThumbnail, FontNotice, StackMark, ChannelMark, HelpPage, TabCap,
    TabMiddle, CloseBox, ThumbCap, ThumbMiddle, ThumbGrip, ThumbTrack, BarBottom, BarBottom2, BarTop,
    AppIcon, EyeClosed, Warp, SelectChildren, Unlink, ViewFont, CameraLockBadge,
    // Cursors.
    CursorDropper, CursorEdge, CursorCross, CursorTabMove, CursorTabTear, CursorFourWay, CursorLeftRight,
    CursorUpDown, CursorPointer, CursorHollow, CursorPoint, CursorPen, CursorPenPlus, CursorPenMinus,
    CursorConvert, CursorPenAuto, CursorPencil, CursorMagnet, CursorRound, CursorBevel, CursorShape,
    CursorText, CursorHand, CursorDolly, CursorTumble, CursorRoll, CursorZoomIn, CursorZoomOut, CursorScale,
    CursorSplit,
};

// The number goes into the output file's name and nothing else here. The route to DrawViewFont is
// chosen by Glyph::ViewFont, so a new number does not change the drawing.
constexpr int kViewFontNumber = 29500;

// One catalogue entry, holding what Draw needs to make one file. Catalogue fills it with
// positional brace lists, so the field order is part of the contract: a field moved or inserted
// shifts the values in those lists, and an int that lands in another int field causes no compile
// error.
struct Art {
    // Numbers need to be unique within a kind only, because the kind is part of the file name: 208
    // and 360 each name both a bitmap and a cursor. Two bitmaps with one number would share a file
    // name, and the later entry would replace the earlier picture.
    int number;
    Kind kind;
    int width;
    int height;
    Glyph glyph;
    Look look = Look::Normal;
    // Digit prints the value; Checkerboard takes it as the cell size in pixels; Rotation and
    // ScaleParts take it as the part being dragged; HelpPage as an index into kHelpPages; TabCap
    // and TabMiddle as a two-digit code; ThumbCap as the side with the dark edge. Other glyphs
    // ignore it.
    int value = 0;  ///< a digit, a part number or a variant, where the glyph takes one
    // The hot spot in pixels from the top left corner. It is not drawn: Draw writes it into a
    // cursor's file name, so it has to agree by hand with the point DrawCursor puts the tip or
    // centre at.
    int hotX = 0;
    int hotY = 0;
};

// Colour components run from 0 to 1, as cairo takes them.
struct Ink {
    double r, g, b;
};

constexpr Ink kDark{0.13, 0.13, 0.15};
// Besides being the ink of disabled pictures, this grey replaces each colour that a glyph asks for
// through Pen::Accent while the picture is disabled.
constexpr Ink kGrey{0.62, 0.62, 0.64};
constexpr Ink kWhite{1, 1, 1};
constexpr Ink kBlue{0.16, 0.38, 0.78};
constexpr Ink kRed{0.82, 0.12, 0.1};
constexpr Ink kGreen{0.15, 0.62, 0.2};
constexpr Ink kYellow{0.98, 0.8, 0.15};
constexpr Ink kOrange{0.95, 0.55, 0.1};

// Makes the ink the context's current source, replacing whatever colour or gradient was set
// before. Fills and strokes read the source when they run, so a path may be built first and
// coloured afterwards.
void SetInk(cairo_t* cr, Ink ink, double alpha = 1) { cairo_set_source_rgba(cr, ink.r, ink.g, ink.b, alpha); }

/// The drawing state of one picture: the glyph area and the ink of its look.
struct Pen {
    // Borrowed from Draw, which creates the context and destroys it after the glyph is drawn.
    cairo_t* cr;
    double x, y, w, h;  ///< glyph box
    Ink ink;
    bool disabled;
    // Colours the glyph's details. Passing a colour through here, instead of to SetInk directly,
    // is what makes a disabled picture entirely grey; ink and accents then have the same value.
    Ink Accent(Ink colour) const { return disabled ? kGrey : colour; }
    double cx() const { return x + w / 2; }
    double cy() const { return y + h / 2; }
    // The shorter side of the box. Round and square shapes are sized by it so that they keep their
    // proportions in wide pictures: a 36 x 22 button has a box of 28.96 x 14.96, and its circles
    // are measured against 14.96.
    double s() const { return std::min(w, h); }
};

// Paints the button face over the whole picture, before the glyph goes on top. A Plain picture
// returns at once and shows the ground that Draw painted, or stays transparent in the case of the
// icon.
void Face(cairo_t* cr, int w, int h, Look look) {
    if (look == Look::Plain) return;
    const bool pressed = look == Look::Pressed;
    cairo_pattern_t* ground = cairo_pattern_create_linear(0, 0, 0, h);
    // The brightness runs from top to bottom. A raised face gets darker downwards (0.9 to 0.78, or
    // 0.95 to 0.84 under the mouse), while a pressed one gets lighter (0.62 to 0.72), which makes
    // it look sunk in.
    const double top = pressed ? 0.62 : look == Look::Hover ? 0.95 : 0.9;
    const double bottom = pressed ? 0.72 : look == Look::Hover ? 0.84 : 0.78;
    cairo_pattern_add_color_stop_rgb(ground, 0, top, top, top + 0.01);
    cairo_pattern_add_color_stop_rgb(ground, 1, bottom, bottom, bottom + 0.02);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, ground);
    cairo_fill(cr);
    // The context holds its own reference to the pattern while it is the source, so the reference
    // made by the create call can be dropped here. Without this call the pattern would leak for
    // each picture drawn.
    cairo_pattern_destroy(ground);
    cairo_set_line_width(cr, 1);
    // Half-pixel coordinates put the centre of a 1-pixel line on pixel centres, so the border
    // fills one row or column sharply. On whole coordinates it would be smeared at half strength
    // over two.
    cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
    cairo_set_source_rgb(cr, 0.42, 0.42, 0.45);
    cairo_stroke(cr);
    // A light inner edge on the lit sides (the shadowed sides when pressed).
    cairo_move_to(cr, 1.5, h - 1.5);
    cairo_line_to(cr, 1.5, 1.5);
    cairo_line_to(cr, w - 1.5, 1.5);
    cairo_set_source_rgba(cr, pressed ? 0.3 : 1, pressed ? 0.3 : 1, pressed ? 0.3 : 1, 0.6);
    cairo_stroke(cr);
}

// Adds a closed triangle to the current path and draws nothing; the caller sets the ink and fills.
// Several triangles can therefore be collected and filled together, as MenuArrows and FragmentTab
// do.
void Triangle(cairo_t* cr, double x0, double y0, double x1, double y1, double x2, double y2) {
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_close_path(cr);
}

/// A straight arrow from (x0, y0) to (x1, y1) with a head of the given size.
void ArrowLine(cairo_t* cr, double x0, double y0, double x1, double y1, double head, double width) {
    // The angle of the arrow in cairo's axes, where y grows downwards. An arrow from (16, 16) to
    // (16, 4) has the angle -90 degrees; atan2 handles such vertical arrows without a division by
    // zero.
    const double a = std::atan2(y1 - y0, x1 - x0);
    cairo_set_line_width(cr, width);
    cairo_move_to(cr, x0, y0);
    // The shaft ends 0.6 head lengths before the tip so that its blunt end does not show beside
    // the point. The back of the head lies 0.88 head lengths (cos 0.5) behind the tip, so shaft
    // and head still overlap. With a head of 6 the shaft stops 3.6 pixels short and the head
    // reaches back 5.3.
    cairo_line_to(cr, x1 - std::cos(a) * head * 0.6, y1 - std::sin(a) * head * 0.6);
    cairo_stroke(cr);
    // The two barbs lie 0.5 radians to either side of the shaft, one head length from the tip. A
    // head of 6 is thus about 5.8 pixels wide at the back. The stroke above has already cleared
    // the shaft from the path, so this fill covers the head alone.
    Triangle(cr, x1, y1, x1 - head * std::cos(a - 0.5), y1 - head * std::sin(a - 0.5), x1 - head * std::cos(a + 0.5),
             y1 - head * std::sin(a + 0.5));
    cairo_fill(cr);
}

/// An arc with an arrow head at its end.
void ArcArrow(cairo_t* cr, double cx, double cy, double r, double from, double to, double head, double width) {
    cairo_set_line_width(cr, width);
    // cairo_arc draws a line from the current point to the start of the arc if there is one.
    // Clearing the path prevents such a stray line when the caller has left a point behind.
    cairo_new_path(cr);
    // The order of the two angles gives the direction: growing angles run clockwise on the screen.
    // The matching arc call is needed because cairo_arc adds full turns until the end angle
    // exceeds the start, and would go round the wrong way for a falling pair.
    if (to > from) cairo_arc(cr, cx, cy, r, from, to);
    else cairo_arc_negative(cr, cx, cy, r, from, to);
    cairo_stroke(cr);
    const double ex = cx + r * std::cos(to), ey = cy + r * std::sin(to);
    // The tangent at the end of the arc, a quarter turn ahead in the direction of travel. An arc
    // from 0 to 270 degrees ends at the top of the circle and gets the direction 360 degrees, so
    // its head points right.
    const double dir = to + (to > from ? M_PI / 2 : -M_PI / 2);
    // The head's base crosses the stroke at the end of the arc, 0.6 head lengths inwards and
    // outwards, and its tip lies a full head length further along the tangent. The head therefore
    // reaches beyond the end angle, and callers leave a gap in their circles for it.
    Triangle(cr, ex + head * std::cos(dir), ey + head * std::sin(dir), ex + head * 0.6 * std::cos(to),
             ey + head * 0.6 * std::sin(to), ex - head * 0.6 * std::cos(to), ey - head * 0.6 * std::sin(to));
    cairo_fill(cr);
}

// Draws one line of UTF-8 text in the current source, with its ink centred on (cx, cy). The chosen
// face and size stay set in the context, so code that draws text afterwards has to select its own
// font first.
void Text(cairo_t* cr, const char* text, double cx, double cy, double size, bool bold = true) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    // Centres the visible ink, not the advance width, so a single letter or digit sits in the
    // middle of its button. The bearings lead from the text origin to the ink's top left corner:
    // for ink 10 x 12 with bearings 1 and -12, centred on (50, 20), the origin is (44, 26) and the
    // ink covers 45 to 55 by 14 to 26.
    cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
    cairo_show_text(cr, text);
}

// ---- Help pages ------------------------------------------------------------------------------
// The help window shows one of these pictures: a title and sections of text, laid out in as
// many columns as the page is wide enough for.

struct HelpSection {
    const char* heading;
    const char* text;  ///< paragraphs; "\n" starts a new line, "- " at its start a bullet
};

// One help picture. The title goes into the coloured band that DrawGlyph paints; the sections are
// laid out below it in this order by DrawHelpSections. Titles, headings and texts are pointers to
// string literals, so nothing here has to be freed.
struct HelpPageText {
    const char* title;
    std::vector<HelpSection> sections;
};

// Art::value of a HelpPage entry is an index into this array, so the order must match Catalogue: 0
// is the 562 x 587 picture, 1 the 1000 x 635 and 2 the 850 x 635 one. The layout neither shrinks
// the text nor extends the picture, so look at the result after lengthening a text.
const HelpPageText kHelpPages[] = {
    {"Gradient Editor",
     {{"The gradient",
       "The ramp shows the gradient from its start (left) to its end (right). Colour stops sit in the Color row "
       "above the ramp, opacity stops in the Transparency row below it. The six shape buttons at the top choose how "
       "the gradient lies on the object (linear, radial, mirrored, circle, square or triangle); the Blend menu "
       "chooses how colours between two stops mix (Blend Color, Blend Color Wheel or Blend RGB)."},
      {"Stops and the mouse",
       "- Click a stop to select it; Shift+click adds it to the selection or takes it out.\n"
       "- Click an empty place in a row to add a stop with the colour or opacity the gradient has there.\n"
       "- Drag selected stops to move them; Alt+drag copies them, or stretches the selection.\n"
       "- Drag stops off their row to delete them; drag them back before you let go to keep them.\n"
       "- Drag in an empty area to select the stops inside the rectangle.\n"
       "- Double-click a colour stop to choose its colour."},
      {"Keys",
       "- Tab, Shift+Tab: the next or previous stop.\n"
       "- Backspace or Delete: delete the selected stops.\n"
       "- Arrow keys: nudge the selected stops; with Shift in larger steps.\n"
       "- Ctrl+F: flip the stops end to end.\n"
       "- Ctrl+A: select every stop."},
      {"Presets",
       "The Presets menu saves the gradient under the name in Preset Name, duplicates or deletes the chosen preset, "
       "or clears the current gradient. Choose a preset from the list to use it."},
      {"OK and Cancel",
       "OK keeps the edited gradient; Cancel puts back the gradient as it was when the editor opened."}}},
    {"Dravonel Effect Controls",
     {{"Getting started",
       "Dravonel turns text, outlines and meshes into extruded, bevelled, lit and animated 3D scenes on a layer. "
       "Click Options in the effect's controls to open the Set-Up Window: there you create 3D text (Object > Create "
       "3D Text), colour it with materials, place lights and animate it. OK in the Set-Up Window keeps your work, "
       "Cancel puts the scene back as it was when the window opened."},
      {"Scene Preview",
       "The preview shows the scene from the camera. Its caption tells the mode: Camera Mode moves the camera, Set "
       "Mode moves the chosen set of objects, Light Mode turns the lights. Drag in the preview to change them; the "
       "Object menu imports an Illustrator file, the Views menu picks a stored view and the Set menu chooses the set "
       "to move (Recenter Pivot puts its pivot at its centre)."},
      {"Camera",
       "With Use Comp Camera on, the composition's camera renders the scene. Otherwise the scene's own camera does: "
       "Camera Type (Orbit, Look At or Hand Held), its eye and target, distance, tumble, roll and orthographic size. "
       "Every value can be keyframed in the host's timeline."},
      {"Lights",
       "With Use Comp Lights on, the composition's lights light the scene. Otherwise Light 1 to Light 3 give the "
       "scene lights' colour, intensity, direction and elevation."},
      {"Sets",
       "A set is a group of objects made in the Set-Up Window. Set 1 to Set 16 move, turn and scale their set: "
       "position, pivot, rotation order, rotation and scale, all of which can be animated."},
      {"Layer Maps and compositing",
       "Layer Map 1 and the following name layers of the composition that materials use as texture maps, so that "
       "a moving layer can play on the text. Composite On Original puts the render over the layer's own picture "
       "instead of replacing it."},
      {"More help",
       "In the Set-Up Window, Help > Dravonel Help... explains its panels and keys; the Online Documentation button "
       "opens the online manual."}}},
    {"The Set-Up Window",
     {{"Getting started",
       "- Object > Create 3D Text... (Ctrl+T) opens the text dialog: type the text, choose a font, press OK.\n"
       "- The letters appear in the 3D Preview. Drag them to move them; the tools on the left of a view tumble, "
       "roll, move, dolly, zoom and scale.\n"
       "- To colour the text, select it and drag a swatch from Material Swatches, or the Material Editor's own "
       "swatch, onto a letter in the 3D Preview or onto a dock of Material Docks (the workspace \"Materials\" "
       "shows them side by side). Double-click a dock's swatch to edit that material in the Material Editor: the "
       "letters follow.\n"
       "- OK keeps the scene and returns to the host; Cancel puts back the scene as it was when the window opened."},
      {"Panels",
       "Each panel is a tab; the Panels menu opens or closes it, and a tab dragged elsewhere docks there.\n"
       "- Output Settings: the render's size and quality.\n"
       "- 3D Preview: one to four views of the scene.\n"
       "- Object List: every object, camera and light; visibility, locks, view sets.\n"
       "- Object Controls: extrusion, bevel and place of the selected object.\n"
       "- Object Drawing: draw outlines with the Pen, Pencil, Corner, Shape, Text and Split tools.\n"
       "- Material Editor: one material (double-click a swatch to load it); Material Docks: the materials of the "
       "selected object's faces, sides and bevel; Material Splits: where one material gives way to the next.\n"
       "- Object Style, Material, Light and Lighting Style Swatches: libraries; double-click a swatch or drag it "
       "onto an object to apply it.\n"
       "- Light Editor: the scene's lights. Forces: wind and gravity for flags.\n"
       "- Animation Timeline and Animation Controls: tracks of poses and transitions, and the controls of the "
       "selected one."},
      {"Keys in a view",
       "- C, O, L: camera, object or light mode.\n"
       "- T tumble, R roll, M move, D dolly, Z zoom (Alt zooms out), S scale, V select.\n"
       "- f fits the view to the selection, Shift+F to the whole scene.\n"
       "- Arrow keys nudge the selection (Shift: further); Alt+arrows step through the timeline's segments.\n"
       "- Esc deselects; Delete or Backspace deletes the selection.\n"
       "- A click on a letter selects its whole text while the text is linked. To pick single letters, "
       "unlink the text with the link button at the right of its row in the Object List, then click or "
       "drag a marquee (V) around them; Alt with the marquee adds their texts."},
      {"Window keys",
       "- Ctrl+N new scene, Ctrl+O open, Ctrl+S save as, Ctrl+Shift+C collect files.\n"
       "- Ctrl+Z undo, Ctrl+Y redo, Ctrl+X, Ctrl+C, Ctrl+V cut, copy, paste, Ctrl+D duplicate.\n"
       "- Ctrl+P sphere, Ctrl+Shift+I import image, Ctrl+Shift+F folder of images, Ctrl+F Illustrator file.\n"
       "- Space plays the timeline; Ctrl+Enter is OK; Ctrl+1 to Ctrl+9 apply the workspace buttons; ` fills the "
       "window with the panel under the mouse; Ctrl+, opens the preferences."},
      {"Animation",
       "Every object has a track in the timeline: poses (dark blue bars) hold where it is, transitions how it "
       "moves from one pose to the next. Select a pose or transition and change it in Animation Controls (Panels > "
       "Animation Controls), or choose a preset there."}}},
};

/// Splits the text at blanks into lines no wider than `width` in the current font.
std::vector<std::string> WrapLine(cairo_t* cr, const std::string& text, double width) {
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    // Takes one word per turn and adds it to the open line if the result still fits. If "move the"
    // measures 50 and "move the camera" 105, a width of 100 gives the lines "move the" and
    // "camera". The caller has to select the font beforehand, since the measuring uses whatever is
    // set.
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        const std::string tried = line.empty() ? word : line + " " + word;
        cairo_text_extents_t e;
        cairo_text_extents(cr, tried.c_str(), &e);
        // The test for an empty line lets a word that is wider than the column stand on a line of
        // its own. Without it an empty line would be put out before such a word.
        if (e.x_advance > width && !line.empty()) {
            lines.push_back(line);
            line = word;
        } else {
            line = tried;
        }
        // Steps over the blank. After the last word this is one past the end of the text, which
        // ends the loop.
        at = end + 1;
    }
    // The last line is still open when the words run out. An empty text leaves nothing to add, so
    // the result then has no lines at all.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Lays out the sections one after another. Each section is first wrapped into lines, because the
// choice of its column depends on how many there are; then its heading and lines are drawn from
// the baseline y downwards. A section is not split: once begun, it stays in its column.
void DrawHelpSections(cairo_t* cr, int width, int height, const HelpPageText& page) {
    // Pixel distances. kTop is the baseline of the first heading and has to clear the 44-pixel
    // title band that DrawGlyph paints; kLine is the step between baselines of the body text.
    constexpr double kMargin = 24, kGap = 28, kTop = 68, kBodySize = 11.5, kLine = 15;
    const int columns = width >= 800 ? 2 : 1;
    // What remains after both margins and the gap is shared between the columns. The 1000-pixel
    // page gets two columns of 462, the 850-pixel page two of 387, and the 562-pixel page a single
    // one of 514.
    const double columnWidth = (width - 2 * kMargin - (columns - 1) * kGap) / columns;
    int column = 0;
    double y = kTop;
    // A section starts in the next column when its heading and first lines would not fit.
    for (const HelpSection& section : page.sections) {
        // The body font has to be set before WrapLine measures with it. For the first section the
        // context still holds the large bold font of the page title, which would break the lines
        // much too early.
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, kBodySize);
        std::vector<std::pair<std::string, bool>> lines;  // text, starts a bullet
        std::string text = section.text;
        size_t at = 0;
        // The comparison includes the end of the text so that an empty text, or an empty paragraph
        // after a final line break, still passes through once and yields a blank line. Since at
        // ends up one past the text, the loop stops after that.
        while (at <= text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            std::string paragraph = text.substr(at, end - at);
            // Searching backwards from position 0 can match only at the very start, so this tests
            // for a prefix. A dash in the middle of a paragraph does not make a bullet.
            const bool bullet = paragraph.rfind("- ", 0) == 0;
            if (bullet) paragraph.erase(0, 2);
            // A bullet's text is drawn 14 pixels further right, so it has to be wrapped 14 pixels
            // narrower to end at the same right edge: 448 instead of 462 on the widest page.
            const std::vector<std::string> wrapped = WrapLine(cr, paragraph, columnWidth - (bullet ? 14 : 0));
            // Only the first line of a wrapped bullet gets the dot; its further lines are
            // recognised while drawing by the indent that is still in force.
            for (size_t k = 0; k < wrapped.size(); ++k) lines.push_back({wrapped[k], bullet && k == 0});
            // The blank entry puts space after a plain paragraph and also ends the indent of a
            // preceding bullet. Bullets add none, so they follow each other closely; a plain
            // paragraph should stand before the bullets of its section, as it does in the present
            // texts.
            if (!bullet) lines.push_back({"", false});
            at = end + 1;
        }
        // Height of the heading and at most three lines, the least that should stand together at
        // the foot of a column. For a section of three lines or more this is 22 + 3 * 15 = 67.
        const double needed = 22 + kLine * std::min<size_t>(lines.size(), 3);
        // On a page 635 pixels high the limit is 619, so a section with three or more lines moves
        // over once y is beyond 552. In the last column there is nowhere to go, and the section is
        // drawn where it is.
        if (y + needed > height - 16 && column + 1 < columns) {
            ++column;
            y = kTop;
        }
        const double x = kMargin + column * (columnWidth + kGap);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, 14);
        cairo_set_source_rgb(cr, 0.2, 0.3, 0.55);
        cairo_move_to(cr, x, y);
        cairo_show_text(cr, section.heading);
        y += 20;
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, kBodySize);
        SetInk(cr, kDark);
        // Carries the indent from the line with the dot to the wrapped lines below it, until a
        // blank entry switches it off.
        bool indented = false;
        for (const auto& [line, bulletStart] : lines) {
            if (bulletStart) {
                cairo_arc(cr, x + 4, y - 4, 2, 0, 2 * M_PI);
                cairo_fill(cr);
                indented = true;
            } else if (line.empty()) {
                indented = false;
            }
            if (!line.empty()) {
                cairo_move_to(cr, x + (indented ? 14 : 0), y);
                cairo_show_text(cr, line.c_str());
            }
            // Blank entries take half a line, 7.5 pixels, so paragraphs are set apart without
            // using up a full line.
            y += line.empty() ? kLine * 0.5 : kLine;
        }
        y += 12;
    }
}

// Draws a shaded ball and leaves its gradient as the context's source. Callers that draw more
// afterwards have to set their own colour, as Knob, Rotation and Primitive do.
void Sphere(cairo_t* cr, double cx, double cy, double r, Ink colour) {
    // The small inner circle of the gradient sits up and to the left, which places the highlight
    // there. Its centre is 0.53 r from the middle and its radius 0.1 r, so it lies wholly inside
    // the outer circle and the colours spread over the entire disc.
    cairo_pattern_t* p = cairo_pattern_create_radial(cx - r * 0.35, cy - r * 0.4, r * 0.1, cx, cy, r);
    // The highlight is the colour raised by 0.5 and held at 1. For kBlue this gives 0.66, 0.88 and
    // 1, the last one cut from 1.28; the rim falls to 45 per cent of the colour.
    cairo_pattern_add_color_stop_rgb(p, 0, std::min(1.0, colour.r + 0.5), std::min(1.0, colour.g + 0.5),
                                     std::min(1.0, colour.b + 0.5));
    cairo_pattern_add_color_stop_rgb(p, 1, colour.r * 0.45, colour.g * 0.45, colour.b * 0.45);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// Draws a lens with a handle in the current ink. A positive sign adds a plus, a negative one a
// minus, and 0 leaves the lens empty, which ZoomFit uses to put its own square inside.
void Magnifier(const Pen& p, int sign) {
    cairo_t* cr = p.cr;
    const double r = p.s() * 0.3;
    const double cx = p.x + p.w * 0.42, cy = p.y + p.h * 0.42;
    cairo_set_line_width(cr, 1.6);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 2.6);
    // The handle starts at 0.7 r in both directions, which is the lens rim at 45 degrees (cos 45
    // is 0.707), so it joins the ring without entering the lens.
    cairo_move_to(cr, cx + r * 0.7, cy + r * 0.7);
    cairo_line_to(cr, p.x + p.w * 0.92, p.y + p.h * 0.92);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 1.4);
    if (sign != 0) {
        cairo_move_to(cr, cx - r * 0.55, cy);
        cairo_line_to(cr, cx + r * 0.55, cy);
        if (sign > 0) {
            cairo_move_to(cr, cx, cy - r * 0.55);
            cairo_line_to(cr, cx, cy + r * 0.55);
        }
        cairo_stroke(cr);
    }
}

// Draws an arrow pointer with its tip exactly at (x, y), which is why the cursors that use it have
// the same point as their hot spot. The shape reaches 0.75 size to the right and 1.05 size down.
// It brings its own two colours and does not use the source it finds.
void PointerShape(cairo_t* cr, double x, double y, double size, bool hollow, Ink ink) {
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x, y + size);
    cairo_line_to(cr, x + size * 0.27, y + size * 0.75);
    cairo_line_to(cr, x + size * 0.45, y + size * 1.05);
    cairo_line_to(cr, x + size * 0.58, y + size * 0.98);
    cairo_line_to(cr, x + size * 0.42, y + size * 0.7);
    cairo_line_to(cr, x + size * 0.75, y + size * 0.7);
    cairo_close_path(cr);
    if (hollow) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        // The path is kept because the outline is stroked along it afterwards. A plain fill would
        // clear it and leave the stroke with nothing to draw.
        cairo_fill_preserve(cr);
        SetInk(cr, ink);
    } else {
        SetInk(cr, ink);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
    }
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // Puts the ink back, since the solid variant has just stroked in white. Small marks that
    // callers add next to the pointer rely on this.
    SetInk(cr, ink);
}

// Fills the nib in the current source, so the caller sets the ink first. Glyphs use the default
// angle with the tip at the lower left; the cursors pass 135 degrees, which turns the body down
// and to the right and leaves the tip at the upper left.
void PenNib(cairo_t* cr, double x, double y, double size, double angle = M_PI / 4) {
    // A fountain-pen nib with its tip at (x, y), its body towards `angle` from straight up
    // (the default: body up and to the right, pointing down-left).
    cairo_save(cr);
    // Moving the origin to the tip before turning makes the nib rotate about its tip. In the other
    // order the tip would swing away from (x, y), and the cursors' hot spots would no longer lie
    // on it.
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, size * 0.28, -size * 0.55);
    cairo_line_to(cr, size * 0.2, -size * 0.85);
    cairo_line_to(cr, -size * 0.2, -size * 0.85);
    cairo_line_to(cr, -size * 0.28, -size * 0.55);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, 0, -size * 0.1);
    cairo_line_to(cr, 0, -size * 0.5);
    cairo_stroke(cr);
    // Restores the position and angle, and also the ink in place of the white used for the slit.
    // The signs that callers draw beside the nib depend on that.
    cairo_restore(cr);
}

// The pencil is drawn upright with its point at the origin and turned by 45 degrees, so that it
// leans to the right with the point at (x, y). The body has a fixed yellow; the outline and the
// point use the given ink.
void PencilShape(cairo_t* cr, double x, double y, double size, Ink ink) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, M_PI / 4);
    cairo_rectangle(cr, -size * 0.13, -size, size * 0.26, size * 0.72);
    cairo_set_source_rgb(cr, 0.95, 0.75, 0.2);
    cairo_fill_preserve(cr);
    SetInk(cr, ink);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // The point fills the last 0.28 of the length, where the body's rectangle stops. The rectangle
    // reaches from -size down to -0.28 size, so the two parts meet without a gap.
    Triangle(cr, 0, 0, -size * 0.13, -size * 0.28, size * 0.13, -size * 0.28);
    cairo_fill(cr);
    cairo_restore(cr);
}

void Lines(const Pen& p, int align) {
    // Five text lines of varying length, aligned left (0), centred (1), right (2), justified
    // with a short last line (3) or all full (4).
    cairo_t* cr = p.cr;
    // Shares of the box width for the ragged modes 0 to 2. The justified modes replace them below.
    const double lengths[5] = {1, 0.7, 0.9, 0.6, 0.8};
    cairo_set_line_width(cr, 1);
    for (int i = 0; i < 4; ++i) {
        const double yy = p.y + 1.5 + i * (p.h - 2) / 4;
        double len = p.w * lengths[i];
        // In mode 3 the line with index 3 is shortened to 55 per cent, like the end of a
        // paragraph, and the ones before it are full. In mode 4 each line is full.
        if (align == 3) len = i == 3 ? p.w * 0.55 : p.w;
        if (align == 4) len = p.w;
        // Only the starting point differs between the alignments. With a box 20 wide and a line of
        // 0.7 the length is 14; the line starts 0, 3 or 6 pixels from the left edge for left,
        // centred and right.
        const double x0 = align == 1 ? p.cx() - len / 2 : align == 2 ? p.x + p.w - len : p.x;
        cairo_move_to(cr, x0, yy);
        cairo_line_to(cr, x0 + len, yy);
    }
    cairo_stroke(cr);
}

// Builds the eye from an upper and a lower lid with a pupil between them. A closed eye is the
// upper lid alone.
void EyeShape(const Pen& p, bool closed) {
    cairo_t* cr = p.cr;
    const double cx = p.cx(), cy = p.cy(), rx = p.w * 0.45, ry = p.h * 0.3;
    cairo_set_line_width(cr, 1.3);
    cairo_move_to(cr, cx - rx, cy);
    // The control points lie 1.4 ry above the middle, but such a curve rises to only three
    // quarters of that height, so the lid peaks at about 1.05 ry. The pupil's radius of 0.75 ry
    // fits between the lids.
    cairo_curve_to(cr, cx - rx / 2, cy - ry * 1.4, cx + rx / 2, cy - ry * 1.4, cx + rx, cy);
    if (closed) {
        cairo_stroke(cr);
        return;
    }
    // Continues from the right corner, where the upper lid ended, back to the left one. The two
    // curves therefore form one closed outline.
    cairo_curve_to(cr, cx + rx / 2, cy + ry * 1.4, cx - rx / 2, cy + ry * 1.4, cx - rx, cy);
    cairo_close_path(cr);
    cairo_stroke(cr);
    cairo_arc(cr, cx, cy, ry * 0.75, 0, 2 * M_PI);
    cairo_fill(cr);
}

// Draws a padlock in the current ink: a filled body in the lower 45 per cent of the box and a
// stroked bow above it. Apart from the bow's place and its right leg, open and closed are the
// same.
void LockShape(const Pen& p, bool closed) {
    cairo_t* cr = p.cr;
    const double bw = p.w * 0.8, bh = p.h * 0.45;
    const double bx = p.cx() - bw / 2, by = p.y + p.h - bh;
    cairo_rectangle(cr, bx, by, bw, bh);
    cairo_fill(cr);
    // Keeps the bow visible in small pictures. In the 11 x 15 lock with a button face the box is 7
    // wide, and 14 per cent of that would be a line of less than one pixel.
    cairo_set_line_width(cr, std::max(1.2, p.w * 0.14));
    const double r = bw * 0.32;
    // An open lock has its bow moved to the right by 0.3 of the body's width, as if swung out.
    const double sx = closed ? p.cx() : p.cx() + bw * 0.3;
    cairo_arc(cr, sx, by - bh * 0.3, r, M_PI, 2 * M_PI);
    // The arc ends at the right side of the bow. Closed, the right leg runs on down into the body;
    // open, this line has no length and the leg ends in the air. The left leg below reaches the
    // body in both cases.
    cairo_line_to(cr, sx + r, closed ? by : by - bh * 0.3);
    cairo_move_to(cr, sx - r, by - bh * 0.3);
    cairo_line_to(cr, sx - r, by);
    cairo_stroke(cr);
}

// Draws two oval links, one above the other. Linked, they keep their places and a bar joins them;
// broken, each moves away from the middle by 0.12 of the height and the bar is left out.
void ChainShape(const Pen& p, bool linked) {
    cairo_t* cr = p.cr;
    cairo_set_line_width(cr, 1.4);
    const double rw = p.w * 0.3, rh = p.h * 0.22;
    const double gap = linked ? 0 : p.h * 0.12;
    auto link = [&](double cy) {
        cairo_save(cr);
        cairo_translate(cr, p.cx(), cy);
        cairo_scale(cr, rw, rh);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        // The scale that turns the unit circle into an oval is undone before the stroke. The path
        // keeps its shape, while the pen is no longer stretched, so the line has the same width
        // all round.
        cairo_restore(cr);
        cairo_stroke(cr);
    };
    link(p.y + p.h * 0.28 - gap);
    link(p.y + p.h * 0.72 + gap);
    if (linked) {
        cairo_move_to(cr, p.cx(), p.y + p.h * 0.35);
        cairo_line_to(cr, p.cx(), p.y + p.h * 0.65);
        cairo_stroke(cr);
    }
}

// Covers the picture from its top left corner with squares in two greys. The cell size must be
// positive, as it is both the loop step and a divisor. Where it does not divide the size, the last
// row or column runs over the edge and is cut off by the surface.
void Checker(cairo_t* cr, int w, int h, int cell) {
    for (int y = 0; y < h; y += cell)
        for (int x = 0; x < w; x += cell) {
            // Neighbouring cells differ by one in the sum of column and row, so the sum's parity
            // alternates both ways. With a cell of 8 the point (8, 0) gives 1 and the darker grey,
            // and (8, 8) gives 2 and the lighter one.
            const double v = ((x / cell + y / cell) % 2) ? 0.6 : 0.8;
            cairo_set_source_rgb(cr, v, v, v);
            cairo_rectangle(cr, x, y, cell, cell);
            cairo_fill(cr);
        }
}

// Walks round the circle in two sectors per tooth, alternately at the full radius and at 0.72 of
// it. Each sector adds its start and its end at the same radius, which makes the flat tops and the
// steep flanks. Eight teeth give sixteen sectors of 22.5 degrees.
void GearShape(cairo_t* cr, double cx, double cy, double r, int teeth) {
    for (int i = 0; i < teeth * 2; ++i) {
        const double a0 = i * M_PI / teeth, a1 = (i + 1) * M_PI / teeth;
        const double rr = (i % 2) ? r * 0.72 : r;
        if (i == 0) cairo_move_to(cr, cx + rr * std::cos(a0), cy + rr * std::sin(a0));
        cairo_line_to(cr, cx + rr * std::cos(a0), cy + rr * std::sin(a0));
        cairo_line_to(cr, cx + rr * std::cos(a1), cy + rr * std::sin(a1));
    }
    cairo_close_path(cr);
    // Starts the hole as a separate outline. Without it cairo would join the rim's closing point
    // to the arc with a line.
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, cx, cy, r * 0.3, 2 * M_PI, 0);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
    // The even-odd rule, needed to leave the hole empty, stays set in the context until it is
    // changed. Going back to the default keeps later fills with overlapping shapes whole.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

// Adds a closed star to the path without drawing it. The first point is at the top (-90 degrees),
// and the points then alternate between the radius r and inner * r, two per tip.
void StarShape(cairo_t* cr, double cx, double cy, double r, int points, double inner) {
    for (int i = 0; i < points * 2; ++i) {
        const double a = -M_PI / 2 + i * M_PI / points;
        const double rr = (i % 2) ? r * inner : r;
        if (i == 0) cairo_move_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
        else cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    cairo_close_path(cr);
}

// A sheet with its upper right corner cut off at 45 degrees, using the middle 60 per cent of the
// box. It leaves the glyph's ink as the source, and the callers draw their own mark on top.
void Document(const Pen& p) {
    cairo_t* cr = p.cr;
    const double x = p.x + p.w * 0.2, w = p.w * 0.6;
    cairo_move_to(cr, x, p.y);
    cairo_line_to(cr, x + w * 0.7, p.y);
    cairo_line_to(cr, x + w, p.y + w * 0.3);
    cairo_line_to(cr, x + w, p.y + p.h);
    cairo_line_to(cr, x, p.y + p.h);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    SetInk(cr, p.ink);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// A folder with a raised tab on the left. The filling goes through Accent, so a disabled folder
// turns grey, and the path is kept after the fill for the outline.
void Folder(const Pen& p) {
    cairo_t* cr = p.cr;
    cairo_move_to(cr, p.x, p.y + p.h * 0.2);
    cairo_line_to(cr, p.x + p.w * 0.4, p.y + p.h * 0.2);
    cairo_line_to(cr, p.x + p.w * 0.5, p.y + p.h * 0.32);
    cairo_line_to(cr, p.x + p.w, p.y + p.h * 0.32);
    cairo_line_to(cr, p.x + p.w, p.y + p.h * 0.9);
    cairo_line_to(cr, p.x, p.y + p.h * 0.9);
    cairo_close_path(cr);
    SetInk(cr, p.Accent(kYellow));
    cairo_fill_preserve(cr);
    SetInk(cr, p.ink);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// A green badge with a white plus, laid over Document or Folder after they are finished so that it
// covers part of them.
void SmallPlus(const Pen& p, double cx, double cy, double r) {
    cairo_t* cr = p.cr;
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    SetInk(cr, p.Accent(kGreen));
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 1.5);
    cairo_move_to(cr, cx - r * 0.6, cy);
    cairo_line_to(cr, cx + r * 0.6, cy);
    cairo_move_to(cr, cx, cy - r * 0.6);
    cairo_line_to(cr, cx, cy + r * 0.6);
    cairo_stroke(cr);
    // Leaves the glyph's ink as the source, not the white of the plus.
    SetInk(cr, p.ink);
}

void CursorOutline(cairo_t* cr) {
    // Cursors are dark shapes with a white rim so they show on any ground.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // DrawCursor calls this before it saves the state in each pass, so the round ends and corners
    // apply to the white pass as well as the dark one.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
}

void DrawGlyph(const Art& art, const Pen& p);

/// Cursors: the shape drawn twice, a wide white stroke under the dark one.
void DrawCursor(const Art& art, cairo_t* cr) {
    CursorOutline(cr);
    for (int pass = 0; pass < 2; ++pass) {
        const Ink ink = pass == 0 ? kWhite : kDark;
        // The white pass strokes 2.5 pixels wider than the dark one, which leaves a rim of 1.25
        // pixels on either side: a line of width 2 is drawn 4.5 wide in white and then 2 wide in
        // dark. Arrow heads grow by the same amount.
        const double extra = pass == 0 ? 2.5 : 0;
        // Each pass runs between a save and a restore, so a width, ink or transformation set in
        // one case does not carry over into the next pass.
        cairo_save(cr);
        SetInk(cr, ink);
        auto width = [&](double w) { cairo_set_line_width(cr, w + extra); };
        // For closed shapes the white pass strokes the outline, so that the rim stands out beyond
        // it, and the dark pass fills. The middle need not be white because the dark shape covers
        // it.
        auto strokeOrFill = [&](bool fill) {
            if (fill && pass == 1) cairo_fill(cr);
            else cairo_stroke(cr);
        };
        switch (art.glyph) {
        case Glyph::CursorFourWay:
        case Glyph::CursorLeftRight:
        case Glyph::CursorUpDown:
        case Glyph::CursorTabMove:
        case Glyph::CursorHand: {
            // CursorUpDown is the only one of the five without horizontal arrows; CursorLeftRight
            // and CursorTabMove are the two without vertical ones. CursorHand switches off
            // neither, so it is drawn with the same four arrows as CursorFourWay.
            const bool h = art.glyph != Glyph::CursorUpDown;
            const bool v = art.glyph != Glyph::CursorLeftRight && art.glyph != Glyph::CursorTabMove;
            width(2);
            if (h) {
                // All arrows start at (16, 16), the hot spot in Catalogue, and end 4 pixels from
                // the edge of the 32-pixel picture, which leaves room for the white rim.
                ArrowLine(cr, 16, 16, 4, 16, 6 + extra, 2 + extra);
                ArrowLine(cr, 16, 16, 28, 16, 6 + extra, 2 + extra);
            }
            if (v) {
                ArrowLine(cr, 16, 16, 16, 4, 6 + extra, 2 + extra);
                ArrowLine(cr, 16, 16, 16, 28, 6 + extra, 2 + extra);
            }
            if (art.glyph == Glyph::CursorTabMove) {  // a small tab above the arrows
                width(1.5);
                cairo_rectangle(cr, 9, 5, 14, 7);
                strokeOrFill(false);
            }
            break;
        }
        case Glyph::CursorTabTear:
            width(1.5);
            cairo_rectangle(cr, 4, 4, 14, 8);
            cairo_stroke(cr);
            ArrowLine(cr, 12, 14, 26, 27, 7 + extra, 2 + extra);
            break;
        case Glyph::CursorDropper: {
            width(2);
            // The tip at (2, 30) is the hot spot that Catalogue gives for this cursor; the disc at
            // the upper right end is the bulb.
            cairo_move_to(cr, 2, 30);
            cairo_line_to(cr, 16, 16);
            cairo_stroke(cr);
            cairo_arc(cr, 22, 10, 6 + extra / 2, 0, 2 * M_PI);
            strokeOrFill(true);
            break;
        }
        case Glyph::CursorEdge:
            width(2);
            cairo_move_to(cr, 16, 6);
            cairo_line_to(cr, 16, 26);
            cairo_stroke(cr);
            ArrowLine(cr, 13, 16, 4, 16, 6 + extra, 2 + extra);
            ArrowLine(cr, 19, 16, 28, 16, 6 + extra, 2 + extra);
            break;
        case Glyph::CursorCross:
        case Glyph::CursorShape:
            width(2);
            // The four arms stop 4 pixels short of (16, 16), so the spot being aimed at stays
            // visible. CursorShape adds a small square in the free lower right quarter.
            cairo_move_to(cr, 16, 2);
            cairo_line_to(cr, 16, 12);
            cairo_move_to(cr, 16, 20);
            cairo_line_to(cr, 16, 30);
            cairo_move_to(cr, 2, 16);
            cairo_line_to(cr, 12, 16);
            cairo_move_to(cr, 20, 16);
            cairo_line_to(cr, 30, 16);
            cairo_stroke(cr);
            if (art.glyph == Glyph::CursorShape) {
                cairo_rectangle(cr, 21, 21, 8, 8);
                cairo_stroke(cr);
            }
            break;
        case Glyph::CursorPointer:
        case Glyph::CursorHollow:
        case Glyph::CursorPoint:
            // PointerShape draws its own white part, an outline or a filling, so the white pass
            // has nothing to do here.
            if (pass == 1) {
                PointerShape(cr, 2, 2, 18, art.glyph != Glyph::CursorPointer, kDark);
                if (art.glyph == Glyph::CursorPoint) {
                    cairo_rectangle(cr, 18, 20, 6, 6);
                    cairo_fill(cr);
                }
            }
            break;
        case Glyph::CursorPen:
        case Glyph::CursorPenPlus:
        case Glyph::CursorPenMinus:
        case Glyph::CursorConvert:
        case Glyph::CursorPenAuto:
            if (pass == 1) {
                // The tip at (3, 3) must match the hot spot of the pen cursors in Catalogue. The
                // nib reaches to about (16, 16) along the diagonal, and the signs below sit beyond
                // it in the lower right corner.
                PenNib(cr, 3, 3, 22, 3 * M_PI / 4);
                cairo_set_line_width(cr, 2);
                if (art.glyph == Glyph::CursorPenPlus || art.glyph == Glyph::CursorPenMinus) {
                    cairo_move_to(cr, 20, 26);
                    cairo_line_to(cr, 28, 26);
                    if (art.glyph == Glyph::CursorPenPlus) {
                        cairo_move_to(cr, 24, 22);
                        cairo_line_to(cr, 24, 30);
                    }
                    cairo_stroke(cr);
                }
                if (art.glyph == Glyph::CursorConvert) {
                    cairo_move_to(cr, 19, 29);
                    cairo_line_to(cr, 24, 21);
                    cairo_line_to(cr, 29, 29);
                    cairo_stroke(cr);
                }
                if (art.glyph == Glyph::CursorPenAuto) {
                    cairo_move_to(cr, 18, 28);
                    cairo_curve_to(cr, 22, 18, 26, 30, 30, 22);
                    cairo_stroke(cr);
                }
            } else {
                cairo_save(cr);
                cairo_set_line_width(cr, 4);
                PenNib(cr, 3, 3, 22, 3 * M_PI / 4);
                cairo_restore(cr);
            }
            break;
        case Glyph::CursorPencil:
        case Glyph::CursorMagnet:
            if (pass == 1) {
                // The point at (3, 29) is the hot spot of both pencil cursors. The pencil is drawn
                // in one pass because it has its own yellow body and dark outline.
                PencilShape(cr, 3, 29, 26, kDark);
                if (art.glyph == Glyph::CursorMagnet) {
                    SetInk(cr, kRed);
                    cairo_set_line_width(cr, 3);
                    // Angles from 0 to 180 degrees cover the lower half of the circle, as y grows
                    // downwards, so the red arc is open at the top.
                    cairo_arc(cr, 25, 24, 4, 0, M_PI);
                    cairo_stroke(cr);
                }
            }
            break;
        case Glyph::CursorRound:
        case Glyph::CursorBevel:
            width(1.5);
            cairo_move_to(cr, 16, 2);
            cairo_line_to(cr, 16, 30);
            cairo_move_to(cr, 2, 16);
            cairo_line_to(cr, 30, 16);
            cairo_stroke(cr);
            width(2);
            // After a full cross hair through the hot spot, a sample corner is drawn in the lower
            // right quarter. Both variants run from (20, 24) to (26, 18): the arc with centre (26,
            // 24) and radius 6 starts and ends at just these points, and the bevel joins them by a
            // straight line.
            cairo_move_to(cr, 20, 30);
            if (art.glyph == Glyph::CursorRound) {
                cairo_line_to(cr, 20, 24);
                cairo_arc(cr, 26, 24, 6, M_PI, 1.5 * M_PI);
            } else {
                cairo_line_to(cr, 20, 24);
                cairo_line_to(cr, 26, 18);
            }
            cairo_line_to(cr, 31, 18);
            cairo_stroke(cr);
            break;
        case Glyph::CursorText:
            width(2);
            cairo_move_to(cr, 12, 4);
            cairo_line_to(cr, 20, 4);
            cairo_move_to(cr, 16, 4);
            cairo_line_to(cr, 16, 28);
            cairo_move_to(cr, 12, 28);
            cairo_line_to(cr, 20, 28);
            cairo_stroke(cr);
            break;
        case Glyph::CursorDolly:
            // The upward arrow is drawn smaller and thinner than the downward one, which gives the
            // pair a sense of depth: small is far, large is near.
            ArrowLine(cr, 16, 16, 16, 3, 7 + extra, 2.5 + extra);
            ArrowLine(cr, 16, 16, 16, 29, 9 + extra, 3 + extra);
            break;
        case Glyph::CursorTumble:
            // The arc runs clockwise for almost a full turn. The 0.9 radians left open between its
            // end and its start give room for the head.
            ArcArrow(cr, 16, 16, 10, 0.3, 2 * M_PI - 0.6, 6 + extra, 2.5 + extra);
            break;
        case Glyph::CursorRoll:
            // The centre lies at y = 20, below the middle, and only the upper half is drawn. The
            // arc passes over the top from left to right, with the head at its right end.
            ArcArrow(cr, 16, 20, 11, M_PI + 0.2, 2 * M_PI - 0.2, 6 + extra, 2.5 + extra);
            break;
        case Glyph::CursorZoomIn:
        case Glyph::CursorZoomOut:
        case Glyph::CursorScale:
            width(2.5);
            // The lens is centred on (12, 12), which is the hot spot of these three cursors: the
            // point clicked is the one in the middle of the glass, not the middle of the picture.
            cairo_arc(cr, 12, 12, 8, 0, 2 * M_PI);
            cairo_stroke(cr);
            width(4);
            cairo_move_to(cr, 18, 18);
            cairo_line_to(cr, 28, 28);
            cairo_stroke(cr);
            width(2);
            if (art.glyph == Glyph::CursorScale) {
                cairo_rectangle(cr, 8, 8, 8, 8);
            } else {
                cairo_move_to(cr, 8, 12);
                cairo_line_to(cr, 16, 12);
                if (art.glyph == Glyph::CursorZoomIn) {
                    cairo_move_to(cr, 12, 8);
                    cairo_line_to(cr, 12, 16);
                }
            }
            cairo_stroke(cr);
            break;
        case Glyph::CursorSplit:
            width(2);
            cairo_move_to(cr, 2, 26);
            cairo_line_to(cr, 30, 26);
            cairo_stroke(cr);
            // The arrow ends at y = 24, just above the line at y = 26, on which the hot spot (16,
            // 26) lies.
            ArrowLine(cr, 16, 4, 16, 24, 7 + extra, 2 + extra);
            break;
        // A glyph with no case here leaves the surface untouched, so the cursor file comes out
        // fully transparent.
        default:
            break;
        }
        cairo_restore(cr);
    }
}

// Draws the picture's glyph on top of the face. Many cases work in the box of the Pen, which
// already allows for the border and the shift of a pressed button; the ones that use art.width and
// art.height fill the whole picture instead. Draw destroys the context afterwards, so a case may
// leave its colours and line settings changed.
void DrawGlyph(const Art& art, const Pen& p) {
    cairo_t* cr = p.cr;
    SetInk(cr, p.ink);
    cairo_set_line_width(cr, 1.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    const double x = p.x, y = p.y, w = p.w, h = p.h, s = p.s(), cx = p.cx(), cy = p.cy();
    switch (art.glyph) {
    case Glyph::Camera:
        cairo_rectangle(cr, x + w * 0.1, y + h * 0.3, w * 0.6, h * 0.5);
        cairo_fill(cr);
        Triangle(cr, x + w * 0.7, cy + h * 0.05, x + w * 0.95, y + h * 0.3, x + w * 0.95, y + h * 0.8);
        cairo_fill(cr);
        cairo_arc(cr, x + w * 0.25, y + h * 0.2, h * 0.14, 0, 2 * M_PI);
        cairo_arc(cr, x + w * 0.52, y + h * 0.2, h * 0.14, 0, 2 * M_PI);
        cairo_fill(cr);
        break;
    case Glyph::Cube: {
        const double d = s * 0.3, q = s * 0.55;
        // Places the cube so that the front face and the slanted depth together, q + d wide, are
        // centred across the box.
        const double x0 = cx - (q + d) / 2, y0 = cy - (q - d) / 2 + d / 2;
        cairo_rectangle(cr, x0, y0, q, q);
        SetInk(cr, p.Accent(kBlue));
        cairo_fill_preserve(cr);
        SetInk(cr, p.ink);
        cairo_stroke(cr);
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x0 + d, y0 - d);
        cairo_line_to(cr, x0 + q + d, y0 - d);
        cairo_line_to(cr, x0 + q + d, y0 + q - d);
        cairo_line_to(cr, x0 + q, y0 + q);
        cairo_move_to(cr, x0 + q, y0);
        cairo_line_to(cr, x0 + q + d, y0 - d);
        cairo_stroke(cr);
        break;
    }
    case Glyph::Group:
        cairo_rectangle(cr, x + w * 0.1, y + h * 0.1, w * 0.5, h * 0.5);
        cairo_stroke(cr);
        cairo_rectangle(cr, x + w * 0.4, y + h * 0.4, w * 0.5, h * 0.5);
        SetInk(cr, p.Accent(kBlue));
        cairo_fill_preserve(cr);
        SetInk(cr, p.ink);
        cairo_stroke(cr);
        break;
    case Glyph::Bulb:
        cairo_arc(cr, cx, y + h * 0.38, s * 0.32, 0, 2 * M_PI);
        SetInk(cr, p.Accent(kYellow));
        cairo_fill_preserve(cr);
        SetInk(cr, p.ink);
        cairo_stroke(cr);
        cairo_rectangle(cr, cx - s * 0.14, y + h * 0.68, s * 0.28, h * 0.25);
        cairo_fill(cr);
        break;
    case Glyph::Tumble:
        ArcArrow(cr, cx, cy, s * 0.38, 0.4, 2 * M_PI - 0.5, s * 0.25, 1.6);
        cairo_arc(cr, cx, cy, s * 0.1, 0, 2 * M_PI);
        cairo_fill(cr);
        break;
    case Glyph::Roll:
        ArcArrow(cr, cx, y + h * 0.75, s * 0.5, M_PI + 0.15, 2 * M_PI - 0.15, s * 0.25, 1.6);
        break;
    case Glyph::FourArrows:
        ArrowLine(cr, cx, cy, x, cy, s * 0.3, 1.4);
        ArrowLine(cr, cx, cy, x + w, cy, s * 0.3, 1.4);
        ArrowLine(cr, cx, cy, cx, y, s * 0.3, 1.4);
        ArrowLine(cr, cx, cy, cx, y + h, s * 0.3, 1.4);
        break;
    case Glyph::Hand: {
        // An open hand: palm and four fingers, thumb to the left.
        for (int i = 0; i < 4; ++i) {
            const double fx = x + w * (0.3 + 0.14 * i);
            cairo_move_to(cr, fx, y + h * 0.55);
            cairo_line_to(cr, fx, y + h * (i == 0 || i == 3 ? 0.2 : 0.08));
        }
        // cairo reads the line width when it strokes, not when the path is built, so it can be set
        // after the four fingers have been added. The thumb further down uses the same width.
        cairo_set_line_width(cr, s * 0.11);
        cairo_stroke(cr);
        cairo_rectangle(cr, x + w * 0.25, y + h * 0.5, w * 0.5, h * 0.42);
        cairo_fill(cr);
        cairo_move_to(cr, x + w * 0.28, y + h * 0.62);
        cairo_line_to(cr, x + w * 0.1, y + h * 0.45);
        cairo_stroke(cr);
        break;
    }
    case Glyph::Dolly:
        ArrowLine(cr, cx, cy, cx, y, s * 0.28, 1.4);
        ArrowLine(cr, cx, cy, cx, y + h, s * 0.4, 2.2);
        break;
    case Glyph::ZoomIn:
        Magnifier(p, 1);
        break;
    case Glyph::ZoomOut:
        Magnifier(p, -1);
        break;
    case Glyph::ZoomFit:
        Magnifier(p, 0);
        cairo_rectangle(cr, x + w * 0.28, y + h * 0.28, w * 0.28, h * 0.28);
        cairo_fill(cr);
        break;
    case Glyph::ScaleBox:
        cairo_rectangle(cr, x + w * 0.05, y + h * 0.35, w * 0.6, h * 0.6);
        cairo_stroke(cr);
        ArrowLine(cr, x + w * 0.35, y + h * 0.65, x + w, y, s * 0.3, 1.4);
        break;
    case Glyph::Pointer:
    case Glyph::HollowPointer:
    case Glyph::PointPointer:
        PointerShape(cr, x + w * 0.3, y, h * 0.85, art.glyph != Glyph::Pointer, p.ink);
        if (art.glyph == Glyph::PointPointer) cairo_rectangle(cr, x + w * 0.7, y + h * 0.7, s * 0.25, s * 0.25);
        // For the first two pointers the path is empty here and the fill does nothing. It is there
        // for the square of PointPointer, drawn in the ink that PointerShape leaves set.
        cairo_fill(cr);
        break;
    case Glyph::Pen:
    case Glyph::PenPlus:
    case Glyph::PenMinus:
    case Glyph::PenConvert:
    case Glyph::PenAuto:
        PenNib(cr, x + w * 0.15, y + h * 0.95, s);
        cairo_set_line_width(cr, 1.5);
        if (art.glyph == Glyph::PenPlus || art.glyph == Glyph::PenMinus) {
            cairo_move_to(cr, x + w * 0.62, y + h * 0.8);
            cairo_line_to(cr, x + w * 0.98, y + h * 0.8);
            if (art.glyph == Glyph::PenPlus) {
                cairo_move_to(cr, x + w * 0.8, y + h * 0.62);
                cairo_line_to(cr, x + w * 0.8, y + h * 0.98);
            }
            cairo_stroke(cr);
        }
        if (art.glyph == Glyph::PenConvert) {
            cairo_move_to(cr, x + w * 0.6, y + h);
            cairo_line_to(cr, x + w * 0.8, y + h * 0.6);
            cairo_line_to(cr, x + w, y + h);
            cairo_stroke(cr);
        }
        if (art.glyph == Glyph::PenAuto) {
            cairo_move_to(cr, x + w * 0.55, y + h);
            cairo_curve_to(cr, x + w * 0.7, y + h * 0.5, x + w * 0.85, y + h * 1.1, x + w, y + h * 0.6);
            cairo_stroke(cr);
        }
        break;
    case Glyph::Pencil:
        PencilShape(cr, x + w * 0.1, y + h * 0.95, s * 1.1, p.ink);
        break;
    case Glyph::RoundCorner:
    case Glyph::BevelCorner:
    case Glyph::CurveCorner:
        cairo_set_line_width(cr, 2);
        // The three corners share the upright on the left and the run to the right along the top.
        // The piece between them alone differs: a straight cut, a quarter circle or a free curve.
        cairo_move_to(cr, x + w * 0.15, y + h);
        cairo_line_to(cr, x + w * 0.15, y + h * 0.5);
        if (art.glyph == Glyph::BevelCorner) cairo_line_to(cr, x + w * 0.5, y + h * 0.1);
        else if (art.glyph == Glyph::RoundCorner)
            cairo_arc(cr, x + w * 0.5, y + h * 0.5, w * 0.35, M_PI, 1.5 * M_PI);
        else cairo_curve_to(cr, x + w * 0.15, y, x + w * 0.3, y + h * 0.15, x + w * 0.5, y + h * 0.15);
        cairo_line_to(cr, x + w, y + h * 0.15);
        cairo_stroke(cr);
        break;
    case Glyph::Square:
        cairo_rectangle(cr, cx - s * 0.4, cy - s * 0.4, s * 0.8, s * 0.8);
        cairo_stroke(cr);
        break;
    case Glyph::Rectangle:
        cairo_rectangle(cr, x + w * 0.05, cy - s * 0.3, w * 0.9, s * 0.6);
        cairo_stroke(cr);
        break;
    case Glyph::RoundRect: {
        const double r = s * 0.2, x0 = x + w * 0.05, y0 = cy - s * 0.32, x1 = x + w * 0.95, y1 = cy + s * 0.32;
        // Only the four corners are given. cairo_arc joins each one to the previous point by a
        // straight line, which draws the sides; closing the path adds the last one.
        cairo_arc(cr, x0 + r, y0 + r, r, M_PI, 1.5 * M_PI);
        cairo_arc(cr, x1 - r, y0 + r, r, 1.5 * M_PI, 2 * M_PI);
        cairo_arc(cr, x1 - r, y1 - r, r, 0, 0.5 * M_PI);
        cairo_arc(cr, x0 + r, y1 - r, r, 0.5 * M_PI, M_PI);
        cairo_close_path(cr);
        cairo_stroke(cr);
        break;
    }
    case Glyph::Circle:
        cairo_arc(cr, cx, cy, s * 0.42, 0, 2 * M_PI);
        cairo_stroke(cr);
        break;
    case Glyph::Ellipse:
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        // The scale is in force only while the unit circle is turned into path points. The restore
        // comes before the stroke, so the outline has an even width.
        cairo_scale(cr, w * 0.48, s * 0.32);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        cairo_stroke(cr);
        break;
    case Glyph::Polygon:
        // With three tips and an inner radius of cos 60 degrees = 0.5, the inner points fall
        // exactly on the middles of the sides, and the star becomes a plain triangle. For another
        // number of corners n the inner radius would have to be cos(180 degrees / n).
        StarShape(cr, cx, cy, s * 0.45, 3, std::cos(M_PI / 3));
        cairo_stroke(cr);
        break;
    case Glyph::Star:
        StarShape(cr, cx, cy, s * 0.48, 5, 0.42);
        cairo_stroke(cr);
        break;
    case Glyph::CrossShape: {
        const double a = s * 0.15, b = s * 0.45;
        cairo_move_to(cr, cx - a, cy - b);
        cairo_line_to(cr, cx + a, cy - b);
        cairo_line_to(cr, cx + a, cy - a);
        cairo_line_to(cr, cx + b, cy - a);
        cairo_line_to(cr, cx + b, cy + a);
        cairo_line_to(cr, cx + a, cy + a);
        cairo_line_to(cr, cx + a, cy + b);
        cairo_line_to(cr, cx - a, cy + b);
        cairo_line_to(cr, cx - a, cy + a);
        cairo_line_to(cr, cx - b, cy + a);
        cairo_line_to(cr, cx - b, cy - a);
        cairo_line_to(cr, cx - a, cy - a);
        cairo_close_path(cr);
        cairo_stroke(cr);
        break;
    }
    case Glyph::Gear:
    case Glyph::Settings:
        // The two glyphs share the drawing and differ in the number of teeth, eight for Gear and
        // six for Settings.
        GearShape(cr, cx, cy, s * 0.48, art.glyph == Glyph::Gear ? 8 : 6);
        break;
    case Glyph::TextT:
        Text(cr, "T", cx, cy, h * 1.1);
        break;
    case Glyph::TextBlock:
        cairo_rectangle(cr, x + 0.5, y + 0.5, w - 1, h - 1);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        Text(cr, "T", cx, cy, h * 0.9);
        break;
    case Glyph::Split:
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, x, y + h * 0.8);
        cairo_line_to(cr, x + w, y + h * 0.8);
        cairo_stroke(cr);
        SetInk(cr, p.Accent(kRed));
        Triangle(cr, cx, y + h * 0.75, cx - s * 0.25, y, cx + s * 0.25, y);
        cairo_fill(cr);
        break;
    case Glyph::ShadedSphere:
        Sphere(cr, cx, cy, s * 0.45, p.Accent(kBlue));
        break;
    case Glyph::WireSphere:
        cairo_set_line_width(cr, 1);
        cairo_arc(cr, cx, cy, s * 0.45, 0, 2 * M_PI);
        cairo_stroke(cr);
        for (double k : {0.45, 0.2}) {
            cairo_save(cr);
            cairo_translate(cr, cx, cy);
            cairo_scale(cr, s * k, s * 0.45);
            cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
            cairo_restore(cr);
            cairo_stroke(cr);
        }
        cairo_move_to(cr, cx - s * 0.45, cy);
        cairo_line_to(cr, cx + s * 0.45, cy);
        cairo_stroke(cr);
        break;
    case Glyph::QualityLow:
    case Glyph::QualityMid:
    case Glyph::QualityHigh: {
        const int bars = art.glyph == Glyph::QualityLow ? 1 : art.glyph == Glyph::QualityMid ? 2 : 3;
        for (int i = 0; i < 3; ++i) {
            // The bars stand on the lower edge of the box and are 0.35, 0.65 and 0.95 of its
            // height. All three are always drawn; the quality decides how many are filled, and the
            // others are outlines.
            const double bh = h * (0.35 + 0.3 * i);
            cairo_rectangle(cr, x + w * (0.08 + 0.32 * i), y + h - bh, w * 0.24, bh);
            if (i < bars) cairo_fill(cr);
            else {
                cairo_set_line_width(cr, 1);
                cairo_stroke(cr);
            }
        }
        break;
    }
    case Glyph::Eye:
    case Glyph::VisibilityTab:
        EyeShape(p, false);
        break;
    case Glyph::EyeClosed:
        EyeShape(p, true);
        break;
    case Glyph::SplitMarker:
        EyeShape(p, false);
        SetInk(cr, p.Accent(kRed));
        Triangle(cr, x + w * 0.8, y, x + w, y, x + w * 0.9, y + h * 0.3);
        cairo_fill(cr);
        break;
    case Glyph::FirstFrame:
        // The place of the bar tells the frame buttons apart. In FirstFrame and LastFrame it
        // stands at the tip of the triangle, in PrevFrame and NextFrame behind its base.
        cairo_rectangle(cr, x + w * 0.15, y + h * 0.15, w * 0.1, h * 0.7);
        cairo_fill(cr);
        Triangle(cr, x + w * 0.28, cy, x + w * 0.8, y + h * 0.15, x + w * 0.8, y + h * 0.85);
        cairo_fill(cr);
        break;
    case Glyph::PrevFrame:
        Triangle(cr, x + w * 0.2, cy, x + w * 0.7, y + h * 0.15, x + w * 0.7, y + h * 0.85);
        cairo_fill(cr);
        cairo_rectangle(cr, x + w * 0.75, y + h * 0.15, w * 0.1, h * 0.7);
        cairo_fill(cr);
        break;
    case Glyph::NextFrame:
        cairo_rectangle(cr, x + w * 0.15, y + h * 0.15, w * 0.1, h * 0.7);
        cairo_fill(cr);
        Triangle(cr, x + w * 0.8, cy, x + w * 0.3, y + h * 0.15, x + w * 0.3, y + h * 0.85);
        cairo_fill(cr);
        break;
    case Glyph::LastFrame:
        Triangle(cr, x + w * 0.72, cy, x + w * 0.2, y + h * 0.15, x + w * 0.2, y + h * 0.85);
        cairo_fill(cr);
        cairo_rectangle(cr, x + w * 0.75, y + h * 0.15, w * 0.1, h * 0.7);
        cairo_fill(cr);
        break;
    case Glyph::Play:
        SetInk(cr, p.Accent(kGreen));
        Triangle(cr, x + w * 0.75, cy, x + w * 0.3, y + h * 0.1, x + w * 0.3, y + h * 0.9);
        cairo_fill(cr);
        break;
    case Glyph::PlayWorkArea:
    case Glyph::StopWorkArea:
        // The work area's start and end markers around a play sign, or while the work area
        // plays, around a stop sign.
        SetInk(cr, p.Accent(kGreen));
        cairo_rectangle(cr, x + w * 0.1, y, w * 0.08, h);
        cairo_fill(cr);
        SetInk(cr, p.Accent(kRed));
        cairo_rectangle(cr, x + w * 0.82, y, w * 0.08, h);
        cairo_fill(cr);
        SetInk(cr, p.ink);
        if (art.glyph == Glyph::PlayWorkArea)
            Triangle(cr, x + w * 0.68, cy, x + w * 0.32, y + h * 0.15, x + w * 0.32, y + h * 0.85);
        else
            cairo_rectangle(cr, cx - s * 0.34, cy - s * 0.34, s * 0.68, s * 0.68);
        cairo_fill(cr);
        break;
    case Glyph::Stop:
        SetInk(cr, p.Accent(kRed));
        cairo_rectangle(cr, cx - s * 0.38, cy - s * 0.38, s * 0.76, s * 0.76);
        cairo_fill(cr);
        break;
    case Glyph::LoopNoPause:
    case Glyph::LoopPause:
        // Two clockwise arcs, each a little less than half a turn, chase each other round the same
        // circle. Between the end of one and the start of the other 0.15 of a half turn is left
        // open for the head.
        ArcArrow(cr, cx, cy, s * 0.4, M_PI * 0.1, M_PI * 0.95, s * 0.25, 1.5);
        ArcArrow(cr, cx, cy, s * 0.4, M_PI * 1.1, M_PI * 1.95, s * 0.25, 1.5);
        if (art.glyph == Glyph::LoopPause) {
            cairo_rectangle(cr, cx - s * 0.15, cy - s * 0.15, s * 0.1, s * 0.3);
            cairo_rectangle(cr, cx + s * 0.05, cy - s * 0.15, s * 0.1, s * 0.3);
            cairo_fill(cr);
        }
        break;
    case Glyph::MotionPath:
    case Glyph::MotionTab: {
        cairo_set_line_width(cr, 1.2);
        const double dashes[] = {2, 2};
        cairo_set_dash(cr, dashes, 2, 0);
        cairo_move_to(cr, x, y + h);
        cairo_curve_to(cr, x + w * 0.3, y, x + w * 0.6, y + h, x + w, y);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        SetInk(cr, p.Accent(kBlue));
        cairo_arc(cr, x + w * 0.08, y + h * 0.88, s * 0.12, 0, 2 * M_PI);
        cairo_arc(cr, x + w * 0.92, y + h * 0.12, s * 0.12, 0, 2 * M_PI);
        cairo_fill(cr);
        break;
    }
    case Glyph::ArrowUp:
        Triangle(cr, cx, y + h * 0.15, x + w * 0.1, y + h * 0.8, x + w * 0.9, y + h * 0.8);
        cairo_fill(cr);
        break;
    case Glyph::ArrowDown:
        Triangle(cr, cx, y + h * 0.85, x + w * 0.1, y + h * 0.2, x + w * 0.9, y + h * 0.2);
        cairo_fill(cr);
        break;
    case Glyph::ArrowLeft:
        Triangle(cr, x + w * 0.15, cy, x + w * 0.8, y + h * 0.1, x + w * 0.8, y + h * 0.9);
        cairo_fill(cr);
        break;
    case Glyph::ArrowRight:
        Triangle(cr, x + w * 0.85, cy, x + w * 0.2, y + h * 0.1, x + w * 0.2, y + h * 0.9);
        cairo_fill(cr);
        break;
    case Glyph::ForwardBack:
    case Glyph::ForwardBackFlipped:
        // Forwards (towards the viewer) is a dot in a ring, backwards a cross in a ring.
        cairo_arc(cr, cx, cy, s * 0.42, 0, 2 * M_PI);
        cairo_stroke(cr);
        if (art.glyph == Glyph::ForwardBack) {
            cairo_arc(cr, cx, cy, s * 0.14, 0, 2 * M_PI);
            cairo_fill(cr);
        } else {
            cairo_move_to(cr, cx - s * 0.22, cy - s * 0.22);
            cairo_line_to(cr, cx + s * 0.22, cy + s * 0.22);
            cairo_move_to(cr, cx + s * 0.22, cy - s * 0.22);
            cairo_line_to(cr, cx - s * 0.22, cy + s * 0.22);
            cairo_stroke(cr);
        }
        break;
    case Glyph::Spin:
    case Glyph::SpinUp:
    case Glyph::SpinDown:
    case Glyph::SpinDisabled: {
        // Drawn over the whole picture: two halves, the pressed one darker.
        const int W = art.width, H = art.height;
        for (int half = 0; half < 2; ++half) {
            const bool pressed = (half == 0 && art.glyph == Glyph::SpinUp) || (half == 1 && art.glyph == Glyph::SpinDown);
            // The lower half starts at the exact middle, which may fall between pixels: at a
            // height of 17 it begins at 8.5, and the arrows are centred at 4.25 and 12.75. The
            // glyph ignores the Pen's box, because the two halves bring their own borders.
            const double top = half == 0 ? 0 : H / 2.0;
            cairo_rectangle(cr, 0.5, top + 0.5, W - 1, H / 2.0 - 1);
            const double v = pressed ? 0.6 : 0.86;
            cairo_set_source_rgb(cr, v, v, v);
            cairo_fill_preserve(cr);
            cairo_set_source_rgb(cr, 0.42, 0.42, 0.45);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            SetInk(cr, art.glyph == Glyph::SpinDisabled ? kGrey : kDark);
            const double my = top + H / 4.0;
            if (half == 0) Triangle(cr, W / 2.0, my - 2.5, W / 2.0 - 3.5, my + 2, W / 2.0 + 3.5, my + 2);
            else Triangle(cr, W / 2.0, my + 2.5, W / 2.0 - 3.5, my - 2, W / 2.0 + 3.5, my - 2);
            cairo_fill(cr);
        }
        break;
    }
    case Glyph::MenuArrows:
        Triangle(cr, cx, y + h * 0.1, cx - s * 0.3, y + h * 0.42, cx + s * 0.3, y + h * 0.42);
        Triangle(cr, cx, y + h * 0.9, cx - s * 0.3, y + h * 0.58, cx + s * 0.3, y + h * 0.58);
        cairo_fill(cr);
        break;
    case Glyph::TwirlClosed:
        Triangle(cr, x + w * 0.8, cy, x + w * 0.25, y + h * 0.1, x + w * 0.25, y + h * 0.9);
        cairo_fill(cr);
        break;
    case Glyph::TwirlOpen:
        Triangle(cr, cx, y + h * 0.8, x + w * 0.1, y + h * 0.25, x + w * 0.9, y + h * 0.25);
        cairo_fill(cr);
        break;
    case Glyph::CameraLockBadge: {
        // A white padlock and caption on a deep red plate, for the red bands that frame a
        // view while its camera is locked.
        cairo_set_source_rgb(cr, 0.5, 0.04, 0.04);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0.85, 0.35, 0.3);
        cairo_set_line_width(cr, 1);
        // The box has the same inset on all sides, so x + w + x is the full width of the picture
        // again. With an inset of 1 and a box of 126 the plate's edge is 127 wide and ends half a
        // pixel inside the 128.
        cairo_rectangle(cr, 0.5, 0.5, x + w + x - 1, y + h + y - 1);
        cairo_stroke(cr);
        SetInk(cr, kWhite);
        // A box of its own for the padlock at the left end, in white and never disabled. LockShape
        // uses only the context and the box, so the ink has to be set before the call.
        LockShape(Pen{cr, x + 4, y + 2, h * 0.7, h - 4, kWhite, false}, true);
        // Centres the caption in what the padlock leaves free. With a box of 126 x 16 at 1 the
        // lock takes 11.2 and the gap 6; the rest, from 18.2 to 127, has its middle at 72.6.
        Text(cr, "CAMERA LOCKED", x + h * 0.7 + 6 + (w - h * 0.7 - 6) / 2, cy, h * 0.62);
        break;
    }
    case Glyph::LockOpen:
        LockShape(p, false);
        break;
    case Glyph::LockClosed:
    case Glyph::Lock:
        LockShape(p, true);
        break;
    case Glyph::ChainLinked:
        ChainShape(p, true);
        break;
    case Glyph::ChainBroken:
    case Glyph::Unlink:
        ChainShape(p, false);
        break;
    case Glyph::Dropper:
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, x + w * 0.1, y + h * 0.9);
        cairo_line_to(cr, x + w * 0.6, y + h * 0.4);
        cairo_stroke(cr);
        cairo_arc(cr, x + w * 0.72, y + h * 0.28, s * 0.2, 0, 2 * M_PI);
        cairo_fill(cr);
        break;
    case Glyph::StepUp:
        Triangle(cr, cx, y + h * 0.15, x + w * 0.15, y + h * 0.85, x + w * 0.85, y + h * 0.85);
        cairo_fill(cr);
        break;
    case Glyph::StepDown:
        Triangle(cr, cx, y + h * 0.85, x + w * 0.15, y + h * 0.15, x + w * 0.85, y + h * 0.15);
        cairo_fill(cr);
        break;
    case Glyph::AlignLeft:
    case Glyph::AlignCenter:
    case Glyph::AlignRight:
    case Glyph::JustifyLeft:
    case Glyph::JustifyAll:
        // The distance from AlignLeft is the mode that Lines expects, from 0 for AlignLeft to 4
        // for JustifyAll. This holds only as long as the five enumerators stay next to each other
        // in this order.
        Lines(p, static_cast<int>(art.glyph) - static_cast<int>(Glyph::AlignLeft));
        break;
    case Glyph::Solo:
        Text(cr, "S", cx, cy, h * 0.9);
        break;
    case Glyph::SoloOff:
        cairo_arc(cr, cx, cy, s * 0.35, 0, 2 * M_PI);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        break;
    case Glyph::SoloOn:
        cairo_arc(cr, cx, cy, s * 0.35, 0, 2 * M_PI);
        SetInk(cr, p.Accent(kOrange));
        cairo_fill(cr);
        break;
    case Glyph::Ghost:
        cairo_arc(cr, cx, cy, s * 0.35, 0, 2 * M_PI);
        // An alpha of 0.35 lets the ground show through the orange, and the dashed outline that
        // follows is drawn in full ink. This sets the glyph apart from SoloOn, which is the same
        // disc in solid colour.
        SetInk(cr, p.Accent(kOrange), 0.35);
        cairo_fill_preserve(cr);
        SetInk(cr, p.ink);
        {
            const double dashes[] = {1.5, 1.5};
            cairo_set_dash(cr, dashes, 2, 0);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            cairo_set_dash(cr, nullptr, 0, 0);
        }
        break;
    case Glyph::Warp:
        cairo_move_to(cr, x, cy);
        cairo_curve_to(cr, x + w * 0.3, y, x + w * 0.7, y + h, x + w, cy);
        cairo_stroke(cr);
        break;
    case Glyph::SelectChildren:
        PointerShape(cr, x + w * 0.05, y, h * 0.65, false, p.ink);
        cairo_rectangle(cr, x + w * 0.5, y + h * 0.45, w * 0.2, h * 0.2);
        cairo_rectangle(cr, x + w * 0.75, y + h * 0.75, w * 0.2, h * 0.2);
        cairo_fill(cr);
        break;
    case Glyph::Question:
        SetInk(cr, p.Accent(kBlue));
        Text(cr, "?", cx, cy, h * 1.05);
        break;
    case Glyph::Sun:
        SetInk(cr, p.Accent(kOrange));
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            cairo_move_to(cr, cx + s * 0.3 * std::cos(a), cy + s * 0.3 * std::sin(a));
            cairo_line_to(cr, cx + s * 0.5 * std::cos(a), cy + s * 0.5 * std::sin(a));
        }
        cairo_stroke(cr);
        SetInk(cr, p.Accent(kYellow));
        cairo_arc(cr, cx, cy, s * 0.24, 0, 2 * M_PI);
        cairo_fill(cr);
        break;
    case Glyph::ObjectsArrows:
        SetInk(cr, p.Accent(kBlue));
        cairo_rectangle(cr, x, y + h * 0.5, w * 0.3, h * 0.45);
        cairo_arc(cr, x + w * 0.82, y + h * 0.3, s * 0.2, 0, 2 * M_PI);
        cairo_fill(cr);
        SetInk(cr, p.ink);
        ArrowLine(cr, x + w * 0.35, y + h * 0.7, x + w * 0.62, y + h * 0.4, s * 0.3, 1.2);
        break;
    case Glyph::RedSphere:
        Sphere(cr, cx, cy, s * 0.45, p.Accent(kRed));
        break;
    case Glyph::Plus:
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, x + w * 0.15, cy);
        cairo_line_to(cr, x + w * 0.85, cy);
        cairo_move_to(cr, cx, y + h * 0.15);
        cairo_line_to(cr, cx, y + h * 0.85);
        cairo_stroke(cr);
        break;
    case Glyph::Delete:
        cairo_set_line_width(cr, 2);
        SetInk(cr, p.Accent(kRed));
        cairo_move_to(cr, x + w * 0.2, y + h * 0.2);
        cairo_line_to(cr, x + w * 0.8, y + h * 0.8);
        cairo_move_to(cr, x + w * 0.8, y + h * 0.2);
        cairo_line_to(cr, x + w * 0.2, y + h * 0.8);
        cairo_stroke(cr);
        break;
    case Glyph::MoveUp:
        ArrowLine(cr, cx, y + h, cx, y, s * 0.5, 2);
        break;
    case Glyph::MoveDown:
        ArrowLine(cr, cx, y, cx, y + h, s * 0.5, 2);
        break;
    case Glyph::Transform:
        ArrowLine(cr, x, y + h, x + w, y + h * 0.1, s * 0.35, 1.2);
        cairo_rectangle(cr, x, y, w * 0.4, h * 0.4);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        break;
    case Glyph::Blur: {
        cairo_pattern_t* g = cairo_pattern_create_radial(cx, cy, 0, cx, cy, s * 0.5);
        const Ink ink = p.ink;
        // Both ends of the gradient have the same colour and differ in alpha only, from 1 in the
        // middle to 0 at the rim. The spot thus fades into whatever face lies beneath it.
        cairo_pattern_add_color_stop_rgba(g, 0, ink.r, ink.g, ink.b, 1);
        cairo_pattern_add_color_stop_rgba(g, 1, ink.r, ink.g, ink.b, 0);
        cairo_set_source(cr, g);
        cairo_arc(cr, cx, cy, s * 0.5, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        break;
    }
    case Glyph::Invert:
        cairo_arc(cr, cx, cy, s * 0.42, 0, 2 * M_PI);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        // Angles from -90 to 90 degrees are the right half of the circle. The fill closes the half
        // circle along its straight side, so half of the disc is dark and half is open.
        cairo_arc(cr, cx, cy, s * 0.42, -M_PI / 2, M_PI / 2);
        cairo_fill(cr);
        break;
    case Glyph::Tile:
    case Glyph::NoTile:
        cairo_set_line_width(cr, 1);
        // Tile draws the small picture four times, in column i % 2 and row i / 2, and NoTile once
        // in the middle. Both steps use the box's width, so the picture has to be square, as the
        // 14 x 14 entries are.
        for (int i = 0; i < (art.glyph == Glyph::Tile ? 4 : 1); ++i) {
            const double q = art.glyph == Glyph::Tile ? w / 2 : w * 0.7;
            const double ox = art.glyph == Glyph::Tile ? x + (i % 2) * q : x + w * 0.15;
            const double oy = art.glyph == Glyph::Tile ? y + (i / 2) * q : y + h * 0.15;
            cairo_rectangle(cr, ox + 0.5, oy + 0.5, q - 1, q - 1);
            cairo_stroke(cr);
            Triangle(cr, ox + q * 0.25, oy + q * 0.75, ox + q * 0.5, oy + q * 0.3, ox + q * 0.75, oy + q * 0.75);
            cairo_fill(cr);
        }
        break;
    case Glyph::TextureSize:
        cairo_set_line_width(cr, 1);
        for (int i = 0; i <= 3; ++i) {
            cairo_move_to(cr, x + i * w / 3, y);
            cairo_line_to(cr, x + i * w / 3, y + h);
            cairo_move_to(cr, x, y + i * h / 3);
            cairo_line_to(cr, x + w, y + i * h / 3);
        }
        cairo_stroke(cr);
        break;
    case Glyph::Digit: {
        char text[4];
        // The buffer takes up to three characters and the terminator, and snprintf cuts off
        // anything longer. The catalogue uses the digits 1 to 8.
        std::snprintf(text, sizeof text, "%d", art.value);
        Text(cr, text, cx, cy, h * 0.95);
        break;
    }
    case Glyph::Checkerboard:
        // Fills the whole picture, and the value is the size of a cell in pixels. It defaults to 0
        // in the catalogue's helper, so an entry with this glyph must give it.
        Checker(cr, art.width, art.height, art.value);
        break;
    case Glyph::Placeholder:
    case Glyph::BlankThumbnail:
        cairo_set_source_rgb(cr, 0.97, 0.97, 0.97);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0.55, 0.55, 0.58);
        cairo_set_line_width(cr, 1);
        cairo_rectangle(cr, 0.5, 0.5, art.width - 1, art.height - 1);
        cairo_stroke(cr);
        if (art.glyph == Glyph::BlankThumbnail) {
            cairo_move_to(cr, 0, art.height);
            cairo_line_to(cr, art.width, 0);
            cairo_stroke(cr);
        } else {
            // A small landscape: an empty image well.
            Triangle(cr, art.width * 0.15, art.height * 0.8, art.width * 0.4, art.height * 0.35, art.width * 0.62,
                     art.height * 0.8);
            cairo_fill(cr);
            Triangle(cr, art.width * 0.45, art.height * 0.8, art.width * 0.65, art.height * 0.5, art.width * 0.85,
                     art.height * 0.8);
            cairo_fill(cr);
            SetInk(cr, kYellow);
            cairo_arc(cr, art.width * 0.75, art.height * 0.28, art.height * 0.1, 0, 2 * M_PI);
            cairo_fill(cr);
        }
        break;
    case Glyph::HostMap:
        // A map taken from the host: a film frame with sprocket holes.
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.22);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
        // One hole every 5 pixels, along the top and the bottom at once. Both catalogued widths,
        // 34 and 30, get six holes, starting at 2 and ending with the one at 27.
        for (double hx = 2; hx < art.width - 2; hx += 5) {
            cairo_rectangle(cr, hx, 1.5, 2.5, 2.5);
            cairo_rectangle(cr, hx, art.height - 4, 2.5, 2.5);
        }
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.35, 0.6, 0.9);
        cairo_rectangle(cr, 3, 6, art.width - 6, art.height - 12);
        cairo_fill(cr);
        break;
    case Glyph::Knob: {
        // One pixel is kept free so that the outline, which is centred on the rim, is not cut off
        // at the edge. A 40-pixel knob gets a radius of 19, a 92-pixel one 45.
        const double r = std::min(art.width, art.height) / 2.0 - 1;
        const Ink base = art.look == Look::Disabled ? Ink{0.7, 0.7, 0.7} : Ink{0.55, 0.6, 0.7};
        Sphere(cr, art.width / 2.0, art.height / 2.0, r, base);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
        cairo_set_line_width(cr, 1);
        cairo_arc(cr, art.width / 2.0, art.height / 2.0, r, 0, 2 * M_PI);
        cairo_stroke(cr);
        break;
    }
    case Glyph::Rotation: {
        // A ball with three rings; the ring of the part being dragged is red.
        const double r = std::min(art.width, art.height) / 2.0 - 2;
        const double bx = art.width / 2.0, by = art.height / 2.0;
        Sphere(cr, bx, by, r, {0.6, 0.65, 0.75});
        // Horizontal and vertical share of the radius for each ring: a narrow upright oval, a flat
        // lying one and the ball's own outline.
        const double scales[3][2] = {{0.35, 1}, {1, 0.35}, {1, 1}};
        for (int ring = 0; ring < 3; ++ring) {
            // Value 0 marks no ring, 1 marks all three, and 2, 3 and 4 mark one ring each. Value
            // 3, for example, equals ring + 2 for ring 1, the flat oval. A marked ring is also
            // drawn thicker.
            const bool hot = art.value == ring + 2 || art.value == 1;
            cairo_save(cr);
            cairo_translate(cr, bx, by);
            cairo_scale(cr, r * scales[ring][0], r * scales[ring][1]);
            cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
            cairo_restore(cr);
            SetInk(cr, hot ? kRed : kDark);
            cairo_set_line_width(cr, hot ? 2.5 : 1.2);
            cairo_stroke(cr);
        }
        break;
    }
    case Glyph::ScaleParts: {
        // A box in perspective; the part being dragged (inside, a horizontal, a vertical or a
        // depth edge) is red.
        const double sz = std::min(art.width, art.height) * 0.55, d = sz * 0.35;
        // Centres the front face together with the depth that sticks out to the upper right. At 64
        // x 64 the side is 35.2 and the depth 12.32, so the face starts at (8.24, 20.56); the box
        // then spans 8.24 to 55.76 in both directions.
        const double x0 = (art.width - sz - d) / 2, y0 = (art.height - sz + d) / 2;
        cairo_rectangle(cr, x0, y0, sz, sz);
        // Value 1 means that the inside is being dragged: the front face turns a half-transparent
        // red and no edge is marked below.
        SetInk(cr, art.value == 1 ? kRed : Ink{0.75, 0.8, 0.9}, art.value == 1 ? 0.5 : 1);
        cairo_fill(cr);
        cairo_set_line_width(cr, 1.2);
        SetInk(cr, kDark);
        cairo_rectangle(cr, x0, y0, sz, sz);
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x0 + d, y0 - d);
        cairo_line_to(cr, x0 + sz + d, y0 - d);
        cairo_line_to(cr, x0 + sz + d, y0 + sz - d);
        cairo_line_to(cr, x0 + sz, y0 + sz);
        cairo_stroke(cr);
        cairo_set_line_width(cr, 3);
        SetInk(cr, kRed);
        // Values 2, 3 and 4 mark the lower edge, the right edge and the lower right depth edge.
        // For 0 and 1 the path stays empty, and the stroke after this draws nothing.
        if (art.value == 2) {
            cairo_move_to(cr, x0, y0 + sz);
            cairo_line_to(cr, x0 + sz, y0 + sz);
        } else if (art.value == 3) {
            cairo_move_to(cr, x0 + sz, y0);
            cairo_line_to(cr, x0 + sz, y0 + sz);
        } else if (art.value == 4) {
            cairo_move_to(cr, x0 + sz, y0 + sz);
            cairo_line_to(cr, x0 + sz + d, y0 + sz - d);
        }
        cairo_stroke(cr);
        break;
    }
    case Glyph::GradientLinear:
    case Glyph::GradientRadial:
    case Glyph::GradientMirror:
    case Glyph::GradientCircle:
    case Glyph::GradientSquare:
    case Glyph::GradientTriangle: {
        cairo_pattern_t* g = nullptr;
        if (art.glyph == Glyph::GradientLinear || art.glyph == Glyph::GradientMirror)
            g = cairo_pattern_create_linear(x, 0, x + w, 0);
        else g = cairo_pattern_create_radial(cx, cy, 0, cx, cy, s * 0.7);
        // A disabled picture is drawn with an alpha of 0.4 at each stop, so the gradient pales
        // into the face while keeping its shape.
        const double a = p.disabled ? 0.4 : 1;
        cairo_pattern_add_color_stop_rgba(g, 0, 0.1, 0.1, 0.1, a);
        // The mirrored gradient goes from dark to white in the middle and back to dark; the others
        // end in white. Beyond the last stop cairo continues with that stop's colour, so the
        // corners outside a radial gradient are plain white.
        if (art.glyph == Glyph::GradientMirror) {
            cairo_pattern_add_color_stop_rgba(g, 0.5, 1, 1, 1, a);
            cairo_pattern_add_color_stop_rgba(g, 1, 0.1, 0.1, 0.1, a);
        } else {
            cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, a);
        }
        cairo_set_source(cr, g);
        if (art.glyph == Glyph::GradientCircle) cairo_arc(cr, cx, cy, s * 0.5, 0, 2 * M_PI);
        else if (art.glyph == Glyph::GradientSquare) cairo_rectangle(cr, cx - s * 0.45, cy - s * 0.45, s * 0.9, s * 0.9);
        else if (art.glyph == Glyph::GradientTriangle) Triangle(cr, cx, y, x + w * 0.1, y + h, x + w * 0.9, y + h);
        else cairo_rectangle(cr, x, y, w, h);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        break;
    }
    case Glyph::FragmentTab:
        SetInk(cr, p.Accent(kBlue));
        Triangle(cr, x, y, x + w * 0.55, y, x, y + h * 0.6);
        Triangle(cr, x + w * 0.65, y + h * 0.05, x + w, y + h * 0.05, x + w, y + h * 0.5);
        Triangle(cr, x + w * 0.1, y + h * 0.85, x + w * 0.5, y + h * 0.4, x + w * 0.9, y + h);
        cairo_fill(cr);
        break;
    case Glyph::Trash:
        cairo_rectangle(cr, x + w * 0.22, y + h * 0.25, w * 0.56, h * 0.72);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        cairo_move_to(cr, x + w * 0.1, y + h * 0.18);
        cairo_line_to(cr, x + w * 0.9, y + h * 0.18);
        cairo_move_to(cr, x + w * 0.4, y + h * 0.05);
        cairo_line_to(cr, x + w * 0.6, y + h * 0.05);
        for (int i = 1; i <= 2; ++i) {
            // The two slats stand at one third and two thirds of the bin's width, at about 0.41
            // and 0.59 of the box.
            cairo_move_to(cr, x + w * (0.22 + 0.56 * i / 3), y + h * 0.38);
            cairo_line_to(cr, x + w * (0.22 + 0.56 * i / 3), y + h * 0.85);
        }
        cairo_stroke(cr);
        break;
    case Glyph::GroupLayers:
    case Glyph::UngroupLayers:
        for (int i = 0; i < 3; ++i) {
            const double ly = y + h * (0.1 + 0.3 * i);
            // Grouped layers are shown by moving the two lower bars in by 0.3 of the width; they
            // are shortened by the same amount, so the right ends stay in line. Ungrouped, all
            // three bars are full.
            const double lx = art.glyph == Glyph::GroupLayers && i > 0 ? x + w * 0.3 : x;
            cairo_rectangle(cr, lx, ly, x + w - lx, h * 0.22);
            cairo_fill(cr);
        }
        break;
    case Glyph::Primitive:
        Sphere(cr, x + w * 0.32, y + h * 0.4, s * 0.3, p.Accent(kBlue));
        cairo_rectangle(cr, x + w * 0.5, y + h * 0.5, w * 0.45, h * 0.45);
        SetInk(cr, p.Accent(kOrange));
        cairo_fill(cr);
        break;
    case Glyph::OpenVector:
        Document(p);
        SetInk(cr, p.Accent(kOrange));
        cairo_set_line_width(cr, 1.5);
        cairo_move_to(cr, x + w * 0.3, y + h * 0.8);
        cairo_curve_to(cr, x + w * 0.35, y + h * 0.2, x + w * 0.6, y + h * 0.9, x + w * 0.7, y + h * 0.35);
        cairo_stroke(cr);
        break;
    case Glyph::AddFromDisk:
        Folder(p);
        SmallPlus(p, x + w * 0.8, y + h * 0.75, s * 0.22);
        break;
    case Glyph::AddCurrent:
        Document(p);
        SmallPlus(p, x + w * 0.8, y + h * 0.75, s * 0.22);
        break;
    case Glyph::OutputOptions:
        Folder(p);
        break;
    case Glyph::TextBatches:
        Text(cr, "T#", cx, cy, h * 0.75);
        break;
    case Glyph::Queued:
        SetInk(cr, p.Accent(kBlue));
        cairo_arc(cr, cx, cy, s * 0.4, 0, 2 * M_PI);
        cairo_fill(cr);
        break;
    case Glyph::Waiting:
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, x + w * 0.15, cy);
        cairo_line_to(cr, x + w * 0.85, cy);
        cairo_stroke(cr);
        break;
    case Glyph::Rendering:
        SetInk(cr, p.Accent(kGreen));
        ArcArrow(cr, cx, cy, s * 0.35, 0, M_PI * 1.5, s * 0.3, 1.5);
        break;
    case Glyph::RenderError:
        cairo_set_line_width(cr, 2);
        SetInk(cr, p.Accent(kRed));
        // The height of the cross is taken from the width of the box, not from its own height, so
        // the arms stay at 45 degrees in the narrow 12 x 20 picture: 3.5 pixels each way in a box
        // 10 wide.
        cairo_move_to(cr, x + w * 0.15, cy - w * 0.35);
        cairo_line_to(cr, x + w * 0.85, cy + w * 0.35);
        cairo_move_to(cr, x + w * 0.85, cy - w * 0.35);
        cairo_line_to(cr, x + w * 0.15, cy + w * 0.35);
        cairo_stroke(cr);
        break;
    case Glyph::Partial:
        cairo_arc(cr, cx, cy, s * 0.4, 0, 2 * M_PI);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_move_to(cr, cx, cy);
        // Because the current point is the centre, cairo_arc first draws a line from there to the
        // top of the circle. Closing the path brings it back, and the right half of the disc is
        // filled.
        cairo_arc(cr, cx, cy, s * 0.4, -M_PI / 2, M_PI / 2);
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    case Glyph::Done:
        cairo_set_line_width(cr, 2);
        SetInk(cr, p.Accent(kGreen));
        cairo_move_to(cr, x + w * 0.1, cy);
        cairo_line_to(cr, x + w * 0.4, cy + w * 0.3);
        cairo_line_to(cr, x + w * 0.9, cy - w * 0.35);
        cairo_stroke(cr);
        break;
    case Glyph::Warning:
        Triangle(cr, art.width / 2.0, 0.5, 0.5, art.height - 0.5, art.width - 0.5, art.height - 0.5);
        SetInk(cr, kYellow);
        cairo_fill_preserve(cr);
        SetInk(cr, kDark);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_rectangle(cr, art.width / 2.0 - 0.5, art.height * 0.3, 1, art.height * 0.35);
        cairo_rectangle(cr, art.width / 2.0 - 0.5, art.height * 0.75, 1, 1);
        cairo_fill(cr);
        break;
    case Glyph::Matte:
        // A flat matte card: mid grey with a fine cross hatch.
        cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0.45, 0.45, 0.45);
        cairo_set_line_width(cr, 1);
        // Each line runs down to the right for the full height. Starting one height to the left of
        // the picture is needed so that the lines also cross the lower left corner.
        for (int i = -art.height; i < art.width; i += 6) {
            cairo_move_to(cr, i, 0);
            cairo_line_to(cr, i + art.height, art.height);
        }
        cairo_stroke(cr);
        break;
    case Glyph::ShadowCatcher: {
        // A light floor that only shows the shadow falling on it.
        cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
        cairo_paint(cr);
        cairo_pattern_t* g = cairo_pattern_create_radial(art.width * 0.55, art.height * 0.7, 0, art.width * 0.55,
                                                         art.height * 0.7, art.width * 0.35);
        cairo_pattern_add_color_stop_rgba(g, 0, 0, 0, 0, 0.7);
        cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, 0);
        cairo_set_source(cr, g);
        cairo_save(cr);
        cairo_translate(cr, 0, art.height * 0.7);
        cairo_scale(cr, 1, 0.4);
        cairo_translate(cr, 0, -art.height * 0.7);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_pattern_destroy(g);
        break;
    }
    case Glyph::FontNotice:
        cairo_set_source_rgb(cr, 0.93, 0.93, 0.9);
        cairo_paint(cr);
        SetInk(cr, kDark);
        Text(cr, "Preparing Font List...", art.width / 2.0, art.height / 2.0, 11, false);
        break;
    case Glyph::StackMark:
    case Glyph::ChannelMark:
        Triangle(cr, 0.5, 1, art.width - 0.5, 1, art.width / 2.0, art.height - 1);
        cairo_fill(cr);
        break;
    case Glyph::HelpPage: {
        cairo_set_source_rgb(cr, 0.98, 0.98, 0.96);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0.2, 0.3, 0.55);
        cairo_rectangle(cr, 0, 0, art.width, 44);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        // The value must be a valid index into kHelpPages, 0 to 2 at present. Nothing checks it
        // here, so a new HelpPage entry in Catalogue needs its page added to the array first.
        const HelpPageText& page = kHelpPages[art.value];
        // Left of the page's Close and Online Docs buttons, which sit at its top right.
        Text(cr, page.title, (art.width - 95) / 2.0, 22, 20);
        DrawHelpSections(cr, art.width, art.height, page);
        break;
    }
    case Glyph::TabCap:
    case Glyph::TabMiddle: {
        // Tab pieces: a rounded top on the outer side of each cap; the selected tab is light,
        // the others darker.
        const bool selected = art.value / 10 == 1;
        const int side = art.value % 10;  // 0 left cap, 1 middle, 2 right cap
        const double v = selected ? 0.93 : 0.74;
        cairo_set_source_rgb(cr, v, v, v);
        if (side == 1) {
            cairo_rectangle(cr, 0, 1, art.width, art.height - 1);
        } else {
            const double r = 6;
            // On the inner side the outline is drawn 6 pixels beyond the picture, so that its
            // rounded corner and side line fall outside and are cut off. The cap then meets the
            // middle piece with a straight top edge and no seam: a left cap 10 wide reaches from 0
            // to 16.
            const double x0 = side == 0 ? 0 : -r, x1 = side == 0 ? art.width + r : art.width;
            cairo_move_to(cr, x0, art.height);
            cairo_arc(cr, x0 + r, 1 + r, r, M_PI, 1.5 * M_PI);
            cairo_arc(cr, x1 - r, 1 + r, r, 1.5 * M_PI, 2 * M_PI);
            cairo_line_to(cr, x1, art.height);
            cairo_close_path(cr);
        }
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.4, 0.4, 0.43);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        if (side == 1) {
            cairo_move_to(cr, 0, 0.5);
            cairo_line_to(cr, art.width, 0.5);
            cairo_stroke(cr);
        }
        // The bottom row gets this extra line in the unselected pieces only.
        if (!selected) {
            cairo_move_to(cr, 0, art.height - 0.5);
            cairo_line_to(cr, art.width, art.height - 0.5);
            cairo_stroke(cr);
        }
        break;
    }
    case Glyph::CloseBox:
        cairo_set_source_rgb(cr, 0.3, 0.3, 0.32);
        cairo_set_line_width(cr, 1.2);
        cairo_move_to(cr, 0.5, 0.5);
        cairo_line_to(cr, art.width - 0.5, art.height - 0.5);
        cairo_move_to(cr, art.width - 0.5, 0.5);
        cairo_line_to(cr, 0.5, art.height - 0.5);
        cairo_stroke(cr);
        break;
    case Glyph::ThumbCap:
    case Glyph::ThumbMiddle:
    case Glyph::ThumbGrip:
    case Glyph::ThumbTrack: {
        const bool track = art.glyph == Glyph::ThumbTrack;
        cairo_set_source_rgb(cr, track ? 0.82 : 0.55, track ? 0.82 : 0.58, track ? 0.82 : 0.66);
        cairo_rectangle(cr, 0, 0, art.width, art.height);
        cairo_fill(cr);
        if (art.glyph == Glyph::ThumbCap) {
            cairo_set_source_rgb(cr, 0.3, 0.3, 0.35);
            // The dark edge is a single column of pixels, at the left for value 0 and at the right
            // for any other value. One glyph thus serves both ends of the thumb.
            cairo_rectangle(cr, art.value == 0 ? 0 : art.width - 1, 0, 1, art.height);
            cairo_fill(cr);
        }
        if (art.glyph == Glyph::ThumbGrip) {
            cairo_set_source_rgb(cr, 0.95, 0.95, 0.95);
            // Light strokes every 3 pixels, kept clear of both ends. At the catalogued width of 15
            // they stand at 3, 6, 9 and 12.
            for (int gx = 3; gx < art.width - 2; gx += 3) cairo_rectangle(cr, gx, 1, 1, art.height - 2);
            cairo_fill(cr);
        }
        break;
    }
    case Glyph::BarBottom:
    case Glyph::BarBottom2:
    case Glyph::BarTop: {
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, art.height);
        const double top = art.glyph == Glyph::BarTop ? 0.78 : 0.7;
        const double bottom = art.glyph == Glyph::BarTop ? 0.66 : art.glyph == Glyph::BarBottom2 ? 0.62 : 0.58;
        cairo_pattern_add_color_stop_rgb(g, 0, top, top, top + 0.03);
        cairo_pattern_add_color_stop_rgb(g, 1, bottom, bottom, bottom + 0.03);
        cairo_set_source(cr, g);
        cairo_paint(cr);
        cairo_pattern_destroy(g);
        cairo_set_source_rgb(cr, 0.45, 0.45, 0.48);
        // The dark line marks the edge that faces away from the bar's outer side: the last row of
        // BarTop and the first row of the two bottom bars.
        cairo_rectangle(cr, 0, art.glyph == Glyph::BarTop ? art.height - 1 : 0, art.width, 1);
        cairo_fill(cr);
        break;
    }
    case Glyph::AppIcon:
        cairo_set_source_rgb(cr, 0.16, 0.3, 0.6);
        // One pixel round the edge is left unpainted and stays transparent. The letter below uses
        // fixed coordinates, so this glyph fits a 32 x 32 picture only.
        cairo_rectangle(cr, 1, 1, art.width - 2, art.height - 2);
        cairo_fill(cr);
        // An extruded "T": a light face over its dark side.
        cairo_set_source_rgb(cr, 0.05, 0.1, 0.25);
        cairo_rectangle(cr, 9, 9, 18, 5);
        cairo_rectangle(cr, 16, 9, 5, 19);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 0.85, 0.3);
        // The same two bars as the dark ones, moved 3 pixels up and to the left. They have to be
        // drawn second, so that the dark letter shows only as a side below and to the right.
        cairo_rectangle(cr, 6, 6, 18, 5);
        cairo_rectangle(cr, 13, 6, 5, 19);
        cairo_fill(cr);
        break;
    // A glyph without a case leaves the picture with its ground and face only, and the file is
    // still written.
    default:
        break;
    }
}

/// The catalogue of every picture, cursor and icon of the module.
std::vector<Art> Catalogue() {
    // The list is built in the order of the groups below, and main draws it in that order. The
    // order has no other effect; the numbers decide the file names.
    std::vector<Art> list;
    // Adds up to three pictures with the same size and glyph that differ in look. A number of 0
    // means that there is no such picture; the normal one is added without this test and must have
    // a real number.
    const auto button = [&](int normal, int pressed, int disabled, int w, int h, Glyph glyph) {
        list.push_back({normal, Kind::Bitmap, w, h, glyph, Look::Normal});
        if (pressed != 0) list.push_back({pressed, Kind::Bitmap, w, h, glyph, Look::Pressed});
        if (disabled != 0) list.push_back({disabled, Kind::Bitmap, w, h, glyph, Look::Disabled});
    };
    // Adds a single bitmap. Without a look it gets no button face and an inset of 1 pixel; passing
    // Look::Normal or another look gives it a face. The value comes before the look, so entries
    // that need only a look pass 0 first.
    const auto plain = [&](int number, int w, int h, Glyph glyph, int value = 0, Look look = Look::Plain) {
        list.push_back({number, Kind::Bitmap, w, h, glyph, look, value});
    };
    // Cursors share one size because DrawCursor works with fixed coordinates in a 32 x 32 picture.
    // The hot spot is given by hand and has to follow any change of the drawing.
    const auto cursor = [&](int number, Glyph glyph, int hx, int hy) {
        list.push_back({number, Kind::Cursor, 32, 32, glyph, Look::Plain, 0, hx, hy});
    };

    // Tool shelf: modes, view tools, drawing tools and their sub-tools (24 × 22).
    button(104, 103, 356, 24, 22, Glyph::Camera);
    button(109, 107, 0, 24, 22, Glyph::Cube);
    button(313, 314, 0, 24, 22, Glyph::Group);
    button(110, 108, 312, 24, 22, Glyph::Bulb);
    button(127, 115, 128, 24, 22, Glyph::Tumble);
    button(122, 123, 121, 24, 22, Glyph::Roll);
    button(116, 117, 207, 24, 22, Glyph::FourArrows);
    button(171, 189, 0, 24, 22, Glyph::Hand);
    button(119, 120, 118, 24, 22, Glyph::Dolly);
    button(170, 190, 316, 24, 22, Glyph::ZoomIn);
    button(125, 126, 124, 24, 22, Glyph::ScaleBox);
    button(132, 130, 322, 24, 22, Glyph::Pointer);
    button(1600, 1601, 0, 24, 22, Glyph::Pointer);
    // The button helper makes no hover picture, so tools that have one add it as a separate entry
    // under its own number.
    plain(20627, 24, 22, Glyph::Pointer, 0, Look::Hover);
    button(28318, 28319, 0, 24, 22, Glyph::HollowPointer);
    button(1602, 1603, 0, 24, 22, Glyph::PointPointer);
    button(1604, 1605, 0, 24, 22, Glyph::Pen);
    plain(20628, 24, 22, Glyph::Pen, 0, Look::Hover);
    button(20629, 20630, 0, 24, 22, Glyph::PenAuto);
    button(1606, 1607, 0, 24, 22, Glyph::PenPlus);
    button(1608, 1609, 0, 24, 22, Glyph::PenMinus);
    button(1610, 1611, 0, 24, 22, Glyph::PenConvert);
    button(1612, 1613, 0, 24, 22, Glyph::Pencil);
    plain(20631, 24, 22, Glyph::Pencil, 0, Look::Hover);
    button(20598, 20599, 0, 24, 22, Glyph::BevelCorner);
    button(1616, 1617, 0, 24, 22, Glyph::RoundCorner);
    plain(20632, 24, 22, Glyph::RoundCorner, 0, Look::Hover);
    button(20600, 20601, 0, 24, 22, Glyph::CurveCorner);
    button(1620, 1621, 0, 24, 22, Glyph::Square);
    plain(20633, 24, 22, Glyph::Square, 0, Look::Hover);
    button(1622, 1623, 0, 24, 22, Glyph::Rectangle);
    button(1624, 1625, 0, 24, 22, Glyph::RoundRect);
    button(1626, 1627, 0, 24, 22, Glyph::Circle);
    button(1628, 1629, 0, 24, 22, Glyph::Ellipse);
    button(1630, 1631, 0, 24, 22, Glyph::Polygon);
    button(1632, 1633, 0, 24, 22, Glyph::Star);
    button(1634, 1635, 0, 24, 22, Glyph::CrossShape);
    button(20624, 20625, 0, 24, 22, Glyph::Gear);
    button(1636, 1637, 0, 24, 22, Glyph::TextT);
    plain(20634, 24, 22, Glyph::TextT, 0, Look::Hover);
    button(1638, 1639, 0, 24, 22, Glyph::Split);
    button(208, 1021, 0, 24, 22, Glyph::ShadedSphere);
    plain(28312, 24, 22, Glyph::QualityHigh, 0, Look::Normal);
    plain(28313, 24, 22, Glyph::QualityMid, 0, Look::Normal);
    plain(28314, 24, 22, Glyph::QualityLow, 0, Look::Normal);
    // Profile viewer bar.
    button(168, 174, 0, 24, 22, Glyph::SplitMarker);
    button(178, 179, 0, 24, 22, Glyph::Split);

    // Animation transport (36 × 22).
    button(1029, 1030, 0, 36, 22, Glyph::FirstFrame);
    button(1039, 1065, 0, 36, 22, Glyph::PrevFrame);
    button(1040, 1041, 0, 36, 22, Glyph::PlayWorkArea);
    button(1060, 1061, 0, 36, 22, Glyph::StopWorkArea);
    button(1042, 1031, 0, 36, 22, Glyph::Play);
    button(1053, 1054, 0, 36, 22, Glyph::Stop);
    button(1032, 1033, 0, 36, 22, Glyph::NextFrame);
    button(1034, 1035, 0, 36, 22, Glyph::LastFrame);
    button(1036, 1037, 0, 36, 22, Glyph::LoopNoPause);
    button(1050, 1043, 0, 36, 22, Glyph::LoopPause);
    button(1200, 1199, 0, 36, 22, Glyph::MotionPath);

    // Direction arrows (14 × 14).
    button(1044, 1045, 0, 14, 14, Glyph::ArrowUp);
    button(1046, 1055, 0, 14, 14, Glyph::ArrowLeft);
    button(1056, 1057, 0, 14, 14, Glyph::ArrowDown);
    button(1058, 1059, 0, 14, 14, Glyph::ArrowRight);
    button(1051, 1052, 0, 14, 14, Glyph::ForwardBack);
    plain(1066, 14, 14, Glyph::ForwardBackFlipped, 0, Look::Pressed);

    // Spin button (14 × 17), menu button (18 × 17), twirls (10 × 10).
    plain(1087, 14, 17, Glyph::Spin);
    plain(1088, 14, 17, Glyph::SpinUp);
    plain(1089, 14, 17, Glyph::SpinDown);
    plain(20635, 14, 17, Glyph::SpinDisabled);
    button(1090, 1091, 0, 18, 17, Glyph::MenuArrows);
    plain(20636, 10, 10, Glyph::TwirlClosed, 0, Look::Normal);
    plain(20637, 10, 10, Glyph::TwirlOpen, 0, Look::Normal);
    // The same two triangles as just above, but without a face. Their inset is 1 instead of 2
    // pixels, so the triangle has a box of 8 instead of 6 and comes out larger.
    plain(1073, 10, 10, Glyph::TwirlClosed);
    plain(1075, 10, 10, Glyph::TwirlOpen);

    // Locks and links (11 × 15), the dropper and the colour steppers.
    plain(20642, 11, 15, Glyph::LockOpen);
    // The closed lock and the linked chain use the pressed face, while their counterparts have no
    // face at all. The pair reads as a switch that is pushed in when on.
    plain(20641, 11, 15, Glyph::LockClosed, 0, Look::Pressed);
    plain(1651, 11, 15, Glyph::ChainBroken);
    plain(1650, 11, 15, Glyph::ChainLinked, 0, Look::Pressed);
    button(323, 324, 1507, 20, 20, Glyph::Dropper);
    plain(1170, 13, 9, Glyph::StepUp, 0, Look::Normal);
    plain(1171, 13, 9, Glyph::StepUp, 0, Look::Pressed);
    plain(1172, 13, 9, Glyph::StepDown, 0, Look::Normal);
    plain(1173, 13, 9, Glyph::StepDown, 0, Look::Pressed);

    // Text alignment (25 × 13).
    button(346, 345, 0, 25, 13, Glyph::AlignLeft);
    button(344, 343, 0, 25, 13, Glyph::AlignCenter);
    button(342, 341, 0, 25, 13, Glyph::AlignRight);
    button(1085, 1086, 0, 25, 13, Glyph::JustifyLeft);
    button(1202, 1203, 0, 25, 13, Glyph::JustifyAll);

    // Timeline and object rows (20 × 20, the twirl 12 × 20).
    plain(1195, 20, 20, Glyph::Eye);
    plain(1196, 20, 20, Glyph::Lock);
    plain(1197, 20, 20, Glyph::Solo);
    button(1071, 1069, 0, 20, 20, Glyph::ZoomIn);
    button(1070, 1072, 0, 20, 20, Glyph::ZoomOut);
    button(1505, 1506, 0, 20, 20, Glyph::ZoomFit);
    plain(1174, 20, 20, Glyph::EyeClosed);
    plain(1175, 20, 20, Glyph::Eye);
    plain(1177, 20, 20, Glyph::SoloOff);
    plain(1178, 20, 20, Glyph::SoloOn);
    plain(1179, 20, 20, Glyph::Ghost);
    plain(1201, 20, 20, Glyph::Warp);
    plain(1180, 20, 20, Glyph::LockOpen);
    plain(1181, 20, 20, Glyph::LockClosed);
    plain(20496, 12, 20, Glyph::TwirlClosed);
    plain(20495, 12, 20, Glyph::TwirlOpen);
    // These five repeat the drawings of 1174, 1175 and 1177 to 1179 under other numbers. A change
    // to one of the glyphs therefore alters both sets.
    plain(20492, 20, 20, Glyph::SoloOff);
    plain(20493, 20, 20, Glyph::SoloOn);
    plain(20494, 20, 20, Glyph::Ghost);
    plain(20490, 20, 20, Glyph::EyeClosed);
    plain(20491, 20, 20, Glyph::Eye);
    plain(20805, 20, 20, Glyph::SelectChildren, 0, Look::Normal);
    plain(20806, 20, 20, Glyph::SelectChildren, 0, Look::Disabled);
    plain(20829, 20, 20, Glyph::Unlink);
    plain(20830, 20, 20, Glyph::ChainLinked);

    // Layer and render-queue bars (24 × 22), render status (12 × 20), row buttons (20 × 20).
    button(1654, 1655, 0, 24, 22, Glyph::Trash);
    button(20485, 20486, 0, 24, 22, Glyph::UngroupLayers);
    button(20483, 20484, 0, 24, 22, Glyph::GroupLayers);
    button(20610, 20611, 0, 24, 22, Glyph::Primitive);
    button(20612, 20613, 0, 24, 22, Glyph::TextBlock);
    button(20614, 20615, 0, 24, 22, Glyph::OpenVector);
    button(20812, 20813, 0, 24, 22, Glyph::AddFromDisk);
    button(20814, 20815, 0, 24, 22, Glyph::AddCurrent);
    plain(20816, 12, 20, Glyph::Queued);
    plain(20821, 12, 20, Glyph::Waiting);
    plain(20817, 12, 20, Glyph::Rendering);
    plain(20818, 12, 20, Glyph::RenderError);
    plain(20819, 12, 20, Glyph::Partial);
    plain(20820, 12, 20, Glyph::Done);
    plain(20823, 20, 20, Glyph::OutputOptions, 0, Look::Normal);
    plain(20822, 20, 20, Glyph::TextBatches, 0, Look::Normal);

    // Scene synchronisation buttons (18 × 16).
    plain(326, 18, 16, Glyph::Question, 0, Look::Normal);
    plain(325, 18, 16, Glyph::Question, 0, Look::Pressed);
    button(327, 328, 355, 18, 16, Glyph::Camera);
    button(329, 330, 336, 18, 16, Glyph::Sun);
    button(20701, 20702, 0, 18, 16, Glyph::ObjectsArrows);
    button(337, 338, 0, 18, 16, Glyph::RedSphere);

    // Material channel and shader stack.
    button(20644, 0, 0, 15, 15, Glyph::Plus);
    button(20645, 0, 0, 15, 15, Glyph::Delete);
    button(20649, 0, 0, 15, 15, Glyph::MoveUp);
    button(20650, 0, 0, 15, 15, Glyph::MoveDown);
    button(20638, 0, 0, 14, 14, Glyph::Settings);
    button(20651, 0, 0, 14, 14, Glyph::Transform);
    button(20837, 0, 0, 14, 14, Glyph::Blur);
    button(20652, 20653, 0, 14, 14, Glyph::Invert);
    // The two states of one switch with different glyphs: a single picture on a raised face when
    // off, four on a pressed face when on.
    plain(20654, 14, 14, Glyph::NoTile, 0, Look::Normal);
    plain(20655, 14, 14, Glyph::Tile, 0, Look::Pressed);
    button(20640, 0, 0, 14, 14, Glyph::TextureSize);
    plain(20648, 8, 8, Glyph::StackMark);
    plain(20656, 10, 10, Glyph::ChannelMark);
    plain(20836, 36, 32, Glyph::BlankThumbnail);

    // Material docks and view sets.
    const int docks[6] = {185, 181, 182, 183, 184, 180};
    for (int i = 0; i < 6; ++i) plain(docks[i], 13, 13, Glyph::Digit, i + 1, Look::Normal);
    // Two runs of eight: 20581 to 20588 show the digits 1 to 8 on a raised face, 20589 to 20596
    // the same digits pressed. More than eight would make the first run overlap the second.
    for (int i = 0; i < 8; ++i) {
        plain(20581 + i, 20, 16, Glyph::Digit, i + 1, Look::Normal);
        plain(20589 + i, 20, 16, Glyph::Digit, i + 1, Look::Pressed);
    }

    // Gradient editor types (20 × 16) and its backdrop.
    const std::pair<int, Glyph> gradients[] = {{1155, Glyph::GradientLinear}, {1156, Glyph::GradientRadial},
                                               {1160, Glyph::GradientMirror}, {1157, Glyph::GradientCircle},
                                               {1158, Glyph::GradientSquare}, {1159, Glyph::GradientTriangle}};
    for (const auto& [number, glyph] : gradients) plain(number, 20, 16, glyph, 0, Look::Normal);
    // Cells of 8 pixels fit 22 times into the width of 176; the height of 142 leaves a last row of
    // 6 pixels.
    plain(1133, 176, 142, Glyph::Checkerboard, 8);

    // Panel tabs (24 × 24).
    button(1182, 1183, 0, 24, 24, Glyph::MotionTab);
    button(1184, 1185, 0, 24, 24, Glyph::VisibilityTab);
    button(20833, 20834, 0, 24, 24, Glyph::FragmentTab);
    button(1188, 1189, 0, 24, 24, Glyph::MotionTab);
    button(1190, 1191, 0, 24, 24, Glyph::VisibilityTab);
    button(20828, 0, 0, 16, 16, Glyph::Trash);

    // Swatches, wells, knobs and the rotation and scale controls.
    plain(28101, 60, 60, Glyph::Checkerboard, 10);
    plain(28102, 45, 45, Glyph::Checkerboard, 9);
    plain(28100, 37, 32, Glyph::Placeholder);
    plain(28103, 30, 22, Glyph::Placeholder);
    plain(358, 34, 30, Glyph::HostMap);
    plain(360, 30, 22, Glyph::HostMap);
    plain(1194, 10, 10, Glyph::Warning);
    plain(1150, 64, 64, Glyph::Matte);
    plain(1151, 64, 64, Glyph::ShadowCatcher);
    plain(20602, 40, 40, Glyph::Knob);
    plain(20603, 40, 40, Glyph::Knob, 0, Look::Disabled);
    plain(28130, 92, 92, Glyph::Knob);
    plain(28131, 92, 92, Glyph::Knob, 0, Look::Disabled);
    // Each control has five pictures whose last digit is the dragged part: 0 marks nothing, 1 the
    // whole, and 2 to 4 a single ring or edge. The numbers run from 28110 and 28120.
    for (int part = 0; part < 5; ++part) {
        plain(28110 + part, 64, 64, Glyph::Rotation, part);
        plain(28120 + part, 64, 64, Glyph::ScaleParts, part);
    }
    plain(20643, 200, 20, Glyph::FontNotice);
    // The last argument picks the text from kHelpPages. The width also decides the layout, as
    // DrawHelpSections uses two columns from 800 pixels on, so a changed size may need another
    // look at the text.
    plain(1100, 562, 587, Glyph::HelpPage, 0);
    plain(20800, 1000, 635, Glyph::HelpPage, 1);
    plain(20803, 850, 635, Glyph::HelpPage, 2);

    // Docking layout: tabs, close box, the thumb of the tab strip, the bars.
    plain(22000, 3, 6, Glyph::ThumbCap, 0);
    plain(22001, 8, 6, Glyph::ThumbMiddle);
    plain(22002, 15, 6, Glyph::ThumbGrip);
    plain(22003, 3, 6, Glyph::ThumbCap, 1);
    // The first three are the selected tab (10, 11 and 12 for left cap, middle and right cap), the
    // next three the unselected one with 0, 1 and 2. The caps and the middle share a height of 16
    // so that they can be set side by side.
    plain(22004, 10, 16, Glyph::TabCap, 10);
    plain(22005, 49, 16, Glyph::TabMiddle, 11);
    plain(22006, 10, 16, Glyph::TabCap, 12);
    plain(22007, 10, 16, Glyph::TabCap, 0);
    plain(22008, 49, 16, Glyph::TabMiddle, 1);
    plain(22009, 10, 16, Glyph::TabCap, 2);
    plain(22010, 6, 6, Glyph::CloseBox);
    plain(22011, 8, 6, Glyph::ThumbTrack);
    plain(22020, 16, 20, Glyph::BarBottom);
    plain(22021, 16, 20, Glyph::BarBottom2);
    plain(22022, 20, 25, Glyph::BarTop);

    list.push_back({209, Kind::Icon, 32, 32, Glyph::AppIcon, Look::Plain});
    // The size follows from the grid in DrawViewFont, 16 cells of 16 pixels in each direction, and
    // must change together with it.
    list.push_back({kViewFontNumber, Kind::Bitmap, 256, 256, Glyph::ViewFont, Look::Plain});
    // The caption of the camera-lock bands of the views.
    plain(1198, 128, 18, Glyph::CameraLockBadge);

    // Cursors (32 × 32, hot spot given).
    cursor(208, Glyph::CursorDropper, 2, 30);
    cursor(217, Glyph::CursorEdge, 16, 16);
    cursor(218, Glyph::CursorCross, 16, 16);
    cursor(360, Glyph::CursorTabMove, 16, 16);
    cursor(361, Glyph::CursorTabTear, 4, 4);
    cursor(362, Glyph::CursorFourWay, 16, 16);
    cursor(363, Glyph::CursorLeftRight, 16, 16);
    cursor(364, Glyph::CursorUpDown, 16, 16);
    cursor(700, Glyph::CursorPointer, 2, 2);
    cursor(701, Glyph::CursorHollow, 2, 2);
    cursor(702, Glyph::CursorPoint, 2, 2);
    // The five pen cursors share the hot spot (3, 3), where DrawCursor puts the tip of the nib.
    cursor(710, Glyph::CursorPen, 3, 3);
    cursor(711, Glyph::CursorPenPlus, 3, 3);
    cursor(712, Glyph::CursorPenMinus, 3, 3);
    cursor(713, Glyph::CursorConvert, 3, 3);
    cursor(714, Glyph::CursorPenAuto, 3, 3);
    cursor(720, Glyph::CursorPencil, 3, 29);
    cursor(721, Glyph::CursorMagnet, 3, 29);
    cursor(730, Glyph::CursorRound, 16, 16);
    cursor(731, Glyph::CursorBevel, 16, 16);
    cursor(740, Glyph::CursorShape, 16, 16);
    cursor(750, Glyph::CursorText, 16, 16);
    cursor(760, Glyph::CursorHand, 16, 16);
    cursor(761, Glyph::CursorDolly, 16, 16);
    cursor(762, Glyph::CursorTumble, 16, 16);
    cursor(763, Glyph::CursorRoll, 16, 16);
    // The hot spot is the centre of the lens, which lies up and to the left of the picture's
    // middle.
    cursor(764, Glyph::CursorZoomIn, 12, 12);
    cursor(765, Glyph::CursorZoomOut, 12, 12);
    cursor(766, Glyph::CursorScale, 12, 12);
    cursor(770, Glyph::CursorSplit, 16, 26);
    return list;
}

// The views' text font: a 16 x 16 grid of 16 x 16-pixel cells, one per 8-bit character code
// (column = code mod 16, row = code div 16), white glyphs on black with their left edge at
// the cell's left and their baseline 12 pixels down. Codes 128 to 159 and the control codes
// stay empty; 160 to 255 are the Latin-1 characters.
void DrawViewFont(cairo_t* cr) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11.0);
    // Grey antialiasing keeps the small letters free of the coloured fringes of subpixel
    // rendering, and full hinting fits their stems to the pixel grid. The context takes a copy of
    // the options, so they can be destroyed right after being set.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    // Starts after the space, whose cell stays black like those of the control codes.
    for (int code = 33; code < 256; ++code) {
        // Leaves out 127 to 160. The last of these is the no-break space, which has no ink to
        // draw, so the first upper character with a picture is 161.
        if (code >= 127 && code < 161) continue;
        // Room for two bytes and the terminator. The zeros matter for the ASCII characters, where
        // only the first byte is set and the second has to end the string.
        char text[3] = {};
        if (code < 128) {
            text[0] = char(code);
        } else {
            // cairo expects UTF-8, in which codes from 128 take two bytes: the upper bits go into
            // the first, the lower six into the second. Code 233 gives 0xC0 | 3 = 0xC3 and 0x80 |
            // 0x29 = 0xA9, which is é.
            text[0] = char(0xC0 | (code >> 6));
            text[1] = char(0x80 | (code & 0x3F));
        }
        cairo_text_extents_t extents;
        cairo_text_extents(cr, text, &extents);
        // The ink starts at the cell's left edge.
        const double x = (code % 16) * 16 - extents.x_bearing;
        // The row comes from the integer division. Code 65 is in column 1 and row 4, so its cell
        // starts at (16, 64) and its baseline is at y = 76.
        const double y = (code / 16) * 16 + 12;
        // The clip keeps wide or deep letters from spilling into a neighbouring cell. A clip can
        // only be narrowed, so each one has to be undone by the restore before the next cell can
        // be drawn.
        cairo_save(cr);
        cairo_rectangle(cr, (code % 16) * 16, (code / 16) * 16, 16, 16);
        cairo_clip(cr);
        cairo_move_to(cr, x, y);
        cairo_show_text(cr, text);
        cairo_restore(cr);
    }
}

// Makes one file from one entry: creates the surface, lets the matching function draw on it,
// writes the PNG and frees everything. Returns false if cairo could not write the picture, after
// printing the path. The folder has to exist, since only the file itself is created; a file of
// that name is replaced.
bool Draw(const Art& art, const std::string& folder) {
    // Bitmaps are opaque 24-bit pictures; cursors and the icon keep transparency.
    const bool alpha = art.kind != Kind::Bitmap;
    cairo_surface_t* surface =
        cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, art.width, art.height);
    cairo_t* cr = cairo_create(surface);
    // A new surface is black or, with alpha, fully transparent. Bitmaps get a light grey ground
    // that shows wherever a picture has no face; cursors and the icon must stay unpainted to keep
    // their transparency.
    if (!alpha) {
        cairo_set_source_rgb(cr, 0.84, 0.84, 0.85);
        cairo_paint(cr);
    }
    if (art.kind == Kind::Cursor) {
        DrawCursor(art, cr);
    } else if (art.glyph == Glyph::ViewFont) {
        DrawViewFont(cr);
    } else {
        Face(cr, art.width, art.height, art.look);
        // A plain picture keeps 1 pixel free on each side; one with a face keeps 16 per cent of
        // its shorter side, but at least 2, to clear the border. For 24 x 22 that is 3.52 and
        // leaves a box of 16.96 x 14.96; for 10 x 10 it is 1.6, raised to 2, with a box of 6 x 6.
        const double inset = art.look == Look::Plain ? 1 : std::max(2.0, std::min(art.width, art.height) * 0.16);
        // A pressed button's glyph moves 1 pixel right and down. The size of the box stays the
        // same, so the glyph shifts along with the sunken face without changing its shape.
        const double shift = art.look == Look::Pressed ? 1 : 0;
        Pen pen{cr,
                inset + shift,
                inset + shift,
                art.width - 2 * inset,
                art.height - 2 * inset,
                art.look == Look::Disabled ? kGrey : kDark,
                art.look == Look::Disabled};
        DrawGlyph(art, pen);
    }
    // Drops the context's reference to the surface. The surface itself lives on until it has been
    // written and is destroyed further down.
    cairo_destroy(cr);
    // The number is padded with zeros to five digits, and the name begins with the slash that
    // separates it from the folder. Cursor 208 with the hot spot (2, 30) becomes
    // /cursor-00208-2-30.png.
    char name[64];
    if (art.kind == Kind::Cursor)
        std::snprintf(name, sizeof name, "/cursor-%05d-%d-%d.png", art.number, art.hotX, art.hotY);
    else
        std::snprintf(name, sizeof name, "/%s-%05d.png", art.kind == Kind::Icon ? "icon" : "bitmap", art.number);
    const cairo_status_t status = cairo_surface_write_to_png(surface, (folder + name).c_str());
    cairo_surface_destroy(surface);
    // The text is printed before the result is returned, as the caller only counts failures and
    // does not know the file name.
    if (status != CAIRO_STATUS_SUCCESS) std::fprintf(stderr, "cannot write %s%s\n", folder.c_str(), name);
    return status == CAIRO_STATUS_SUCCESS;
}

}  // namespace

// Returns 0 if all pictures were written, 1 if at least one failed and 2 if the folder argument is
// missing or there are too many arguments.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tolbrane-draw-artwork <folder>\n");
        return 2;
    }
    int failures = 0;
    // A failed picture does not stop the run, so a single call reports all the files that could
    // not be written and still produces the others.
    for (const Art& art : Catalogue())
        if (!Draw(art, argv[1])) ++failures;
    return failures == 0 ? 0 : 1;
}

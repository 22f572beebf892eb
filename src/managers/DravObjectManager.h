#pragma once

#include "foundation/ByteString.h"
#include "foundation/GrowArray.h"
#include "foundation/NameTable.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct BoundingBox;
class DAGNode;
struct PathString;
class DravTrackManager;
class FlagUnit;
class FragmentationParams;
class MaterialX;
class NodeTransform;
struct Point2;
struct Point3;
class Object;
class ObjectP;
class ObjectX;
class ObjectXStyle;
class PackedObjDB;
class Profile;
class SceneMember;
class SceneX;
class TextBlock;
class qvPanelChild;
class CompositeCurve2;

/// Choices of a text edit that the text dialog makes with its controls.
struct TextEditOptions {
    /// Temporary text gets no extrusion style and leaves the tracks alone.
    bool temporary = false;
    /// The "Center Text Block" box.
    bool centerTextBlock = false;
    /// The "Rebuild all characters" box: every character gets a new object.
    bool rebuildAll = false;
    /// Keep a text without a chosen track off the tracks (the dialog's build flag).
    bool keepTrackUnchosen = false;
    /// The timeline row and object that new text objects go to (-1 and null: none).
    int32_t targetTrack = -1;
    Object* targetObject = nullptr;
    /// The text-variable row that "<<n>>" references expand from (empty: none).
    const ByteStringArray* variables = nullptr;
    /// Asked with the block laid out, before its letters are built (a long text's take
    /// minutes): false cancels the edit, the block left as it was. Empty: always built.
    std::function<bool(const TextBlock&)> acceptLayout;
};

/// How a text edit ended.
enum class TextEditResult {
    Applied,       ///< the objects follow the new text
    BlockDeleted,  ///< the text was empty: the block is gone
    Cancelled,     ///< the user chose to go back to the editor: the scene is as it was
};

/// The text dialog as the object manager runs it: what it opens on, and what the object
/// manager reads back after the dialog's loop. The Set-Up Window's hooks run the dialog.
struct TextDialogSession {
    /// The edited block (the scene owns it); the dialog's OK builds its objects.
    TextBlock* block = nullptr;
    /// Screen placement, already brought onto the screen.
    int32_t left = 0, top = 0, width = 0, height = 0;
    /// The font of the first attributes of a new text (empty for an existing block).
    std::string fontName;
    /// The text is typed in a view and deleted afterwards: OK leaves tracks and selection.
    bool temporary = false;
    /// Handed to the object building: keep a text without a chosen track off the tracks.
    bool buildFlag = false;
    /// The "Center Text Block" and "Rebuild all characters" boxes, in and out.
    bool centerTextBlock = false;
    bool rebuildAll = false;
    /// Out: OK applied the text; the block was deleted (the text was empty).
    bool accepted = false;
    bool blockDeleted = false;
    /// Out: the timeline row and object that the new text's objects go to (-1: a new track).
    int32_t targetTrack = -1;
    Object* targetObject = nullptr;
};

/// Options of an export, kept from one export to the next by the export command.
struct ExportOptions {
    /// Model type code: 0 objects file, 1 FACT, 2 Cinema 4D, 3 OBJ, 4 DXF, 5 LightWave,
    /// 6 3D Studio, 7 FBX (nothing is written).
    int32_t fileType = 0;
    /// 0 all objects, 1 the selected objects, 2 the visible objects.
    int32_t which = 0;
    /// 0 best quality, 1 draft.
    int32_t quality = 0;
    bool bakeTransforms = true;
    /// The scene root's scale is multiplied by it while the objects are written.
    double scale = 1.0;
};

/// Reads a mesh file of a model type (codes of `ExportOptions`) under the root member of
/// the target scene; the new objects are appended to `created`. `outTag` (8 bytes)
/// receives the type's tag ("QVO", "FACT", "C4D", "OBJ", "DXF", "LWO", "3DS", or "Unknown").
/// The reader's result; -1 for a type without reader.
int32_t importModelByType(int32_t type, char (&outTag)[8], const char* path, SceneMember& root,
                          PointerArray& created);
/// The model type a mesh file's extension names (any case): 0 ".qvo", 1 ".fac", 2 ".c4d",
/// 3 ".obj", 4 ".dxf", 5 ".lwo", 6 ".3ds"; -1 for any other (".fbx" is not read).
int32_t ModelTypeOfPath(const char* path);

/// A scene read from a mesh file, kept by the caller between reloads of the objects
/// imported from that file.
struct ImportSideScene {
    std::string fileName;
    std::unique_ptr<SceneX> scene;
};

/// The editing manager between the panels and the objects of the working scene: the
/// current object and style, cursors over the selection, the selection commands, and 3D
/// text: every character of a `TextBlock` becomes one extruded object (`ObjectX` with a
/// `ProfileT` face) under the block's text object, a NULL primitive named by the block's
/// official name. The manager never owns the members it points at; it works on the scene
/// given by `SetScene` (the application's working scene).
class DravObjectManager {
public:
    DravObjectManager();
    virtual ~DravObjectManager();
    DravObjectManager(const DravObjectManager&) = delete;
    DravObjectManager& operator=(const DravObjectManager&) = delete;

    /// The working scene (null when none). A new scene also `Reset`s the manager; the
    /// application hands over its working scene whenever it gives the manager out.
    void SetScene(SceneX* scene);
    SceneX* Scene() const { return scene; }
    /// The track manager that animates the objects (null: objects are made without tracks);
    /// it is told of this manager in turn.
    void SetTrackManager(DravTrackManager* manager);
    DravTrackManager* TrackManager() const { return trackManager; }

    /// Forgets the selection state when a new scene replaces the old one.
    void Reset();

    // ---- Selection state and cursors (a cursor is the caller's integer; 0 starts a pass).
    /// The next selected object (groups give their items, objects their descendants), or
    /// null at the end.
    Object* NextSelectedObject(int32_t& cursor);
    Object* FirstSelectedObject();
    /// The first selected object's name; false (and out emptied) when none is selected.
    bool GetFirstSelectedName(char* out, size_t size);
    /// The style of the next selected extruded object (null for other objects); null at the
    /// end, where the cursor passes the count.
    ObjectXStyle* NextSelectedStyle(int32_t& cursor, bool& outEnd);
    int32_t SelectedObjectCount();
    void SnapshotSelectedObjects();
    const PointerArray& SelectedObjects() const { return selectedObjects; }
    int32_t ObjectCount() const;
    /// The scene's object at the cursor, advancing it; null at the end.
    Object* NextObject(int32_t& cursor) const;
    /// The object list's row at the cursor (advanced): its name, whether it is selected and
    /// whether it is shown (visible with its parents, its track not hidden, and soloed when
    /// a track is). False at the end.
    bool NextObjectListEntry(int32_t& cursor, char* name, size_t size, bool& outSelected, bool& outShown);
    Object* CurrentObject() const { return currentObject; }
    ObjectXStyle* CurrentStyle() const { return currentStyle; }
    /// The object a panel shows becomes the current one; an extruded object's style (or
    /// its text block's first character's) the current style.
    void SetCurrentObject(Object* object);
    /// The current object, or the first character object of its text block when the
    /// current object is a text object.
    Object* CurrentOrFirstCharObject() const;
    /// Recomputes the current object and style and refreshes the object panels; answers
    /// whether anything changed since the last refresh (always true when forced or the first
    /// time). A panel announcing its own edit passes itself and is not refreshed, so that its
    /// fields stay as the user typed them.
    bool SelectionChanged(bool force, const qvPanelChild* announcer = nullptr);

    // ---- Selection commands.
    void DeselectAll();
    /// Selects every unlocked object; see the tests in the source for which ones.
    void SelectAllObjects(bool shownOnly, bool includeAll);
    bool SelectObjectByName(const char* name, bool toggle);
    void SelectTextBlockObjects(const char* blockName, bool toggle);
    void SelectGroupMembers(DAGNode* node, bool clearFirst);
    bool SelectWholeTextBlocks(bool withTextObject);
    /// Adds the text object of every selected letter's text to the selection (the letters
    /// stay selected); true when something was added.
    bool SelectWholeTextsOfSelectedCharacters();
    void SelectFragments(Object* object);
    /// True and the number when the member is a set ("Set " and a positive number,
    /// directly under the scene root).
    static bool ParseSetNumber(const SceneMember* member, int32_t& outNumber);
    bool SelectSet(int32_t number);
    bool SelectSetOfSelection(int32_t& outNumber);
    int32_t CurrentSetNumber() const;
    /// After objects were made: the object panels refresh (the drawing panel fitting its
    /// views with fitFlag), the main camera takes the 50 mm lens and the High Right view
    /// (framing the objects with fitFlag) when asked and not locked, and the timeline's
    /// rows follow the selection.
    void FrameNewObjects(bool aimCamera, bool fitFlag);

    // ---- Object creation: build the object, put it on the target track (a new one
    // "Object Track.1" when none is targeted or newTrack is set), select it.
    /// A primitive of the type (0 custom mesh .. 13 GROUP_NULL) with the standard sizes,
    /// under `name` when given (used unchanged), else "Null.1", "Group.1" or "Primitive.1"
    /// made unique. A mesh makes a custom-mesh object (a copy); a source object makes the
    /// new one its fragment. 0, or -1 when it could not be put on its track.
    int32_t CreatePrimitive(SceneX* target, bool place, int32_t primitiveType, bool newTrack, bool recordUndo,
                            const PackedObjDB* mesh, Object* sourceObject, Object** outObject, const char* name);
    int32_t CreateNull(SceneX* target, bool place, bool newTrack, bool recordUndo);
    int32_t CreateGroupNull(SceneX* target, bool place, bool newTrack, bool recordUndo);
    /// An extruded ("Vector Object.1") or lathe ("Lathe Object.1") object with its face
    /// outline "%s-faceProfile" and a copy of "defaultObjXStyle" as "%s-style". The object
    /// is handed out (outObject and result) only when it was made and placed; null when
    /// placing failed, and then nothing of it is left in the scene.
    ObjectX* CreateVectorObject(bool lathe, SceneX* target, bool place, Object* sourceObject, bool defaultShape,
                                bool newTrack, bool recordUndo, bool customSize, double width, double height,
                                ObjectX** outObject);
    /// The vector editor's new object: a vector (or lathe) object on the target track, the
    /// default group's row standing in when no row is targeted. Null, with nothing made,
    /// when the target object or the targeted track's node is hidden.
    ObjectX* CreateVectorObjectFromDrawing(bool defaultShape, bool lathe);
    /// A cloth flag "Flag.1" (made unique), a copy of the unit template when given, with the
    /// unit's scale in x and y; when placed it goes on the target track (or a new one) with
    /// its cloth, poles and caps. Always records an undo step. 0, or -1 when the flag could
    /// not be made or put on a track (then nothing of it is left in the scene).
    int32_t CreateFlagObject(SceneX* target, bool place, bool newTrack, double scale, const FlagUnit* unitTemplate);
    /// The refresh every editing command ends with: empty tracks removed (when asked), the
    /// current object recomputed and the scene evaluated at the current frame. 0.
    int32_t RefreshAfterEdit(bool removeEmptyRows, bool rebuildFragmentObjects);

    // ---- Text objects.
    /// Makes 3D text in one call: a new text block holding `text` (8-bit; 13 breaks a
    /// line) in the installed font of that name (the first font of the list when there is
    /// none) at `size` points, laid out and built into one extruded object per visible
    /// character under a new text object (the block's NULL primitive, selected). With a
    /// track manager the text goes on a new object track "Object Track.1" (its node, the
    /// text object and the letters as elements) with a first pose over the scene's first
    /// second. Answers the text object, or null when the text has no visible character.
    /// This is the text dialog's OK on a new block, without the dialog. Lines wrap at
    /// `wrapWidth` (layout units) when it is above 0, else at the block's default width.
    Object* MakeTextObjects(const char* text, const char* fontName, double size, int32_t wrapWidth = 0);
    /// The same for a text of 16-bit character codes (`UnicodeOfTextCode`); null too when
    /// `acceptLayout` (see `TextEditOptions`) refuses the laid-out text.
    Object* MakeTextObjects(std::u16string_view text, const char* fontName, double size, int32_t wrapWidth = 0,
                            const std::function<bool(const TextBlock&)>& acceptLayout = nullptr);
    /// The text dialog's OK without the dialog: the typed text of the block's editor block
    /// becomes the block's text (variables expanded), is laid out, its fonts are loaded and
    /// the character objects are rebuilt. saved is the copy of the block taken before the
    /// edit. Questions (a variable that cannot be read, letters whose orientation an edit
    /// may reset) go through the alert service; the answer "go back" restores the block
    /// from saved and answers `Cancelled`.
    TextEditResult ApplyTextEdit(TextBlock& block, const TextBlock& saved, const TextEditOptions& options);
    /// Opens the text dialog on the block (a new block when null) and builds the text's
    /// objects when the user confirms; a new text goes on a new object track. The dialog's
    /// placement and last font come from the text manager and go back to it. While a
    /// dialog runs, a nested call (a double click on a text object behind it) leaves the
    /// open dialog alone. Answers 0.
    int32_t CreateTextObject(TextBlock* block, bool inView, int32_t dialogFlag);
    /// The text dialog for a new text laid out from a position in scene units (the vector
    /// editor's Text tool). As objects, the text's objects are made there as above; as
    /// outlines, no object of the text stays and a copy of every outline of its letters, as
    /// placed, is appended to outlines. Answers 0.
    int32_t CreateTextObject(const Point3& position, bool asOutlines, std::vector<CompositeCurve2>* outlines);
    /// Reopens the text dialog on the block behind a text object or one of its letters;
    /// false when the object has no text block.
    bool EditTextOfObject(SceneMember& object);
    bool IsTextDialogOpen() const { return textDialogOpen; }
    /// Brings the character objects of a laid-out text block in step with its text:
    /// deletes the objects of characters that went away, makes objects for new or changed
    /// characters, re-places the outlines of the others, keeps them in character order.
    /// previous is the copy taken before the edit (or the block itself); style is not
    /// used. Answers 0, or -1 when the block has no characters (it is then deleted).
    int32_t BuildTextObjects(TextBlock& block, const TextBlock& previous, ObjectXStyle* style, bool rePivot,
                             bool whitespace, int32_t trackIndex, Object* reference, bool unused,
                             bool keepTrackUnchosen, bool recreateAll, bool select, bool makeObjects,
                             bool keepPoses);
    /// Appends, for character index 0, 1, ... of walked, the character object of block
    /// with that index, when there is one.
    void FindObjectsOfTextBlock(const TextBlock& block, const TextBlock& walked, PointerArray& out) const;
    void CollectIndexedCharObjects(const TextBlock& block, PointerArray& out) const;
    void CollectCharObjectsByBlockName(PointerArray& out, const TextBlock& block) const;
    ObjectX* FirstCharObjectOfTextBlock(const TextBlock& block) const;
    void DestroyCharObjects(const TextBlock& block);
    /// The text object (NULL primitive) of a block, by its official name; null when none.
    Object* TextObjectOfBlock(const TextBlock& block) const;
    /// Lays out every text block that has an editor block.
    void LayOutAllTextBlocks();
    /// Lays the block out again from a copy and rebuilds its objects; raises the failure
    /// exception when the scene has no "defaultObjXStyle".
    int32_t RebuildTextBlock(TextBlock& block, bool rePivot, bool makeObjects);
    int32_t RebuildAllTextBlocks(bool rePivot);
    /// Rebuilds the text of every block whose typed text holds variable references
    /// ("<<n>>") from the row's values, and brings its character objects in step. Answers
    /// how many blocks were rebuilt.
    int32_t ApplyTextVariables(const ByteStringArray& row);
    /// Gives every text block its text object and puts the character objects under it
    /// (after a load or a new text); blocks without an editor block are destroyed.
    void RelinkTextBlocks();
    /// The linking step of `RelinkTextBlocks`: the letters go under the text object, which
    /// takes their common rotation and scale; false (state 2) when they differ.
    bool LinkCharObjects(TextBlock& block, Object& textObject, const PointerArray& chars);
    /// A text object made for letters that had none joins every track that moves the anchor
    /// (the letters' topmost node below the track's node), with what stands between.
    void PutTextObjectOnTracks(Object& textObject, DAGNode& anchor, const PointerArray& chars);
    /// Removes the characters of the selected character objects from their blocks and
    /// deletes the selection; blocks left empty are deleted.
    bool DeleteTextCharacters(SceneX& scene);
    /// Destroys objects that no track animates, then text blocks left without objects.
    /// Without a track manager no object counts as animated.
    void DeleteUntrackedObjects();

    // ---- Edits applied to the selection: one undo record, then one change per selected
    // object or per selected object's style. Docks 0-5 name an object's material parts.
    /// Selectors of `CurrentStyleValue` and `SetSelectionValue`: 3 "frontFaceOffset", 4
    /// "perimXScale", 5 "holeXScale", 6 "depth", 7 "spikeAngle" (styles), 8
    /// "smoothnessPreview", 9 "smoothnessRender" (objects).
    double CurrentStyleValue(int32_t selector) const;
    void SetSelectionValue(int32_t selector, double value, bool recordUndo);
    /// Part mask: 1 front, 2 back, 4 perimeter, 8 hole.
    bool CurrentStyleHasParts(uint16_t mask) const;
    void SetSelectedParts(uint16_t mask, bool on);
    /// which: 0 the hole profile follows the perimeter, 1 the hole properties, 2 the hole
    /// x scale.
    void SetSelectedStyleTracking(int32_t which, bool on);
    /// Puts the material into the dock of the object (of its style for an extruded object,
    /// of the first object that stands alone above a piece); 1 when done, 0 for a dock above
    /// 5 or an extruded object without style.
    int32_t AssignMaterialToObject(Object* object, int32_t dock, const char* materialName);
    /// The same for every selected object; with confirm, objects whose docks differ are
    /// asked about once ("No" changes nothing). 1 when an object was handled.
    int32_t AssignMaterialToSelection(int32_t dock, const char* materialName, bool recordUndo, bool confirm);
    void ResetSelectedMaterials();
    /// Every selected object takes the materials of the Material Docks panel's six docks
    /// (nothing without a current object or with the docks closed). One undo record.
    void ApplyMaterialDocksToSelection();
    /// A setting of the current style goes to every selected style: kind 1 the front
    /// material index, 2 the back one; 4 (perimeter) and 8 (hole) copy the current style's
    /// property row of that row number into row `value` of each style's list (a negative
    /// value: every row of the list). Nothing without a current object and style.
    void ApplyStyleSettingToSelection(int32_t row, int32_t kind, bool recordUndo, double value);
    /// The Material Splits and object drawing panels show the current style again.
    void ShowCurrentStyleInPanels();
    /// False unless the current object is extruded; the draft or best values.
    bool CurrentMeshing(bool draft, Point2& outResolution, double& outEdge, bool& outMeshingOn) const;
    void SetSelectionMeshing(bool draft, const Point2& resolution, double edge, bool meshingOn);
    bool CurrentHardShadingAngle(double& outAngle) const;
    void SetSelectionHardShadingAngle(double angle);
    bool CopyCurrentTransform(NodeTransform& out) const;
    /// Moves the object (else the current object; without one nothing) so that the parts
    /// of the transform that differ by more than 0.001 from it apply: its pivot lands on the
    /// translate in world space, rotate and scale replace its own. Without object, every
    /// selected object gets the same parts.
    void ApplyTransformToSelection(NodeTransform& transform, Object* object);
    void ResetSelectionTransforms();
    void SetSelectionVisible(bool on);
    /// One undo record of every track and the selected objects, or of the selected
    /// objects' styles.
    void RecordUndoForTrackedAndSelected();
    void RecordUndoForSelectedTextStyles();
    /// A bevel profile edit of the current style (the Material Splits editor's) reaches
    /// every selected object's style: part 1 the front material slot, 2 the back one, 4 and
    /// 8 the perimeter or hole intervals of the outline, whose split being dragged becomes
    /// `split`. Nothing unless the editor is open and there is a current object and style.
    void CopySplitsToSelection(int32_t outline, int32_t part, bool undo, int32_t split);
    /// One undo record of the current style and every selected object's style, the ones a
    /// bevel profile edit reaches; false when there is nothing to record.
    bool RecordUndoForSplitEdit();
    /// The dock of the object's material owner that the dock of the object maps to.
    static int32_t ResolveMaterialDock(Object* object, int32_t dock);
    /// The first material of the dock's front stack of the current object (its text's
    /// first letter for a text object); null without one.
    const NameRef* CurrentMaterialName(int32_t dock) const;
    /// Whether every selected style has the first one's materials.
    bool SelectedStylesShareMaterials();
    /// The transform of the node of set n; false when there is none.
    bool GetSetTransform(int32_t number, NodeTransform& out) const;
    /// The node of set n takes the transform's translate, rotate and scale.
    void SetSetTransform(int32_t number, NodeTransform& transform, bool recordUndo);
    /// The bevel catalogue's entry becomes every selected style's hole or perimeter
    /// profile (one undo record); nothing outside the catalogue.
    void SetSelectedBevelProfile(bool hole, int32_t index);
    /// Every selected style's perimeter rows (and hole rows unless the hole follows the
    /// perimeter) become one interval of the first material.
    void ResetSelectedBevelProperties();
    /// The pivots of the selected objects (not those below a selected object; text
    /// objects only in set mode) move to the centre of their hierarchies' world boxes
    /// (flatten: z 0), each object keeping its placement. One undo record.
    void CentreSelectionPivots(bool flatten);
    /// The current object's pivot, when it stands directly under the root, centred on its
    /// descendants.
    void CentreTopLevelPivot();
    /// Destroys every object of the scene; the selection and current object are cleared.
    void DeleteAllObjects();
    /// Pulls every object's mesh at the quality mode (before rendering).
    void RefreshAllMeshes(int mode);
    /// Whether every object is a NULL or GROUP_NULL primitive.
    bool OnlyNullObjects() const;

    // ---- Deleting, duplicating and copying objects (DravObjectManagerDelete.cpp).
    /// Deletes the selected members (children before parents; characters leave their text
    /// blocks) and the tracks left moving nothing. With ask, a track that would lose every
    /// object is first asked about; "No" changes nothing. Panels are refreshed in any case.
    void DeleteSelectedObjects(bool ask, bool checkTextBlocks, bool recordUndo);
    /// Copies the selected objects (a character stands for its whole text) moved by the
    /// offset (null: the preferences' duplication offset) onto the track of the originals.
    /// One undo step. Sets are refused with a message; a selected track node duplicates
    /// its track.
    void DuplicateSelectedObjects(const Point3* offset);
    /// Copies the selection into the scene clipboard and pastes it in place; `out` receives
    /// the pasted objects. Nothing for an empty `objects` list. With refresh the tracks and
    /// panels follow.
    void CopyPasteObjects(const PointerArray& objects, const PointerArray* second, PointerArray& out, bool refresh);

    // ---- Fragmentation (DravObjectManagerFragments.cpp).
    /// Runs the "Fragmentation Options" dialog on the record at the place the scene
    /// manager remembers (one undo step of the scene first); true when the user accepted.
    /// Cancelled, the listed objects that are not fragments are selected again.
    /// enabledNow is the record's "Enabled", which the caller turns on after OK.
    bool ShowFragmentationOptions(const PointerArray& objects, bool enabledNow, FragmentationParams& params);
    /// Removes the fragments of the listed objects and, when the parameters are active,
    /// cuts the objects anew into "Fragment.n" pieces under them. mode 0 keeps the objects
    /// that had fragments selected, others every object that was cut. False when Escape
    /// aborted the pass.
    bool FragmentObjects(const PointerArray& objects, int32_t mode, FragmentationParams& params, bool recordUndo);
    /// Re-fragments the listed objects with the parameters of their track's first segment,
    /// track by track. `everyFragmented` with an empty list takes every object that has
    /// fragments (the list comes back filled); without it an empty list does nothing.
    /// True when anything was fragmented.
    bool UpdateFragmentedObjects(PointerArray& objects, bool everyFragmented = true);

    // ---- Maintenance and pictures (DravObjectManagerMaintain.cpp). Result codes: 0 done,
    // 202 more than one object selected, 203 no current object, 204 the wrong kind of
    // object, 206 no face outline, 209 cancelled.
    /// The statistics of the object's Preview mesh: name, counts, bounds and the first 20
    /// elements with their corners' positions, normals and texture coordinates.
    static std::string ObjectStatsText(Object& object);
    /// Shows the first selected object's statistics through the text-file viewer from a
    /// temporary file of the call's own, deleted afterwards. 0; -1 when it cannot be written.
    int32_t ShowObjectStats();
    /// How the user interface shows a text file (title, path); null: nothing is shown.
    using TextFileViewer = void (*)(const char* title, const char* path);
    void SetTextFileViewer(TextFileViewer viewer) { textFileViewer = viewer; }
    /// Each selected extruded object gets its own copy of its style ("<object>-style.1").
    void MakeStylesUnique();
    /// Each selected extruded object gets a fresh copy of "defaultObjXStyle".
    void ResetStylesToDefault();
    /// The library style (copied into the scene when missing; cloned unless shared) goes to
    /// the selected vector objects; lathes are refused with a message. True when applied,
    /// or when no vector object was selected.
    bool ApplyObjectStyle(const ObjectXStyle* style, bool shared);
    /// The current object's face outline read again from the whole file, keeping its name.
    int32_t ReplaceFaceFromFile(const char* path);
    /// The imported object takes again the mesh of its source object (by its original
    /// name) in the file, which is read into the side scene unless that holds it already.
    /// 0, or -1 when the file has no such object.
    int32_t ReloadCustomGeometry(ImportSideScene& side, const char* path, ObjectP* object);
    /// The object takes the mesh of the scene's first object: 0, or 207 when that is no
    /// primitive or mesh object.
    static int32_t TakeMeshFromScene(SceneX& source, ObjectP* object);
    /// Stands for the import of 3D model files, which reads nothing: one undo step, 209.
    int32_t Import3DModel();
    /// The replace command of a custom-mesh object: 203, 202, 204, or what
    /// `Import3DModel` answers.
    int32_t ReplaceMeshObjectFile();
    /// One flat picture object per image file (names beginning with "." skipped, files that
    /// do not load skipped): a vector object the picture's size (the longer side 200) with
    /// a new material whose colour channel maps the image, copied from the template when
    /// given. The new objects are appended to `outCreated`. 0.
    int32_t ImportImageFiles(const std::vector<std::string>& files, const MaterialX* templateMaterial,
                             PointerArray& outCreated);
    /// Asks for an image (or a folder of them) and whether to use the template material,
    /// then `ImportImageFiles`. 0.
    int32_t ImportImageObjects(bool fromFolder, bool useTemplate, const MaterialX* templateMaterial);

    // ---- Import, export and Illustrator outlines.
    /// Writes the scene's objects as the options say to the path, whose extension (".qvo",
    /// ".obj", ".fac", ".c4d", ".dxf", ".lwo", ".3ds", ".fbx", compared exactly) chooses the
    /// type. -1 for another extension, 203 when no object is to be written, else the
    /// writer's result (0 for ".fbx", which has no writer). The scene is left as it was.
    [[nodiscard]] int32_t ExportObjects(const char* path, ExportOptions& options);
    /// The export command: the export dialog ("Export 3D Objects to:") on the remembered
    /// options, then `ExportObjects` to the chosen path. 0 when cancelled, else what
    /// `ExportObjects` answers. The options the dialog leaves are remembered either way.
    int32_t ExportObjectsDialog();
    /// The options every export dialog starts from, kept while the module is loaded.
    static ExportOptions& RememberedExportOptions();
    /// The import dialog's remembered model type goes back to "All formats"; 209, the
    /// import commands' code for a cancelled dialog.
    int32_t ResetImportFileType();
    /// The model type the import dialog offers first (9: "All formats").
    static int32_t& RememberedImportFileType();
    /// The file name (with extension, without folders) of the current object's source:
    /// its Illustrator outline, its layer cycle's current file, or its mesh file.
    bool CurrentObjectSourceFile(char (&out)[260]) const;
    /// Reading modes of `ImportIllustratorPaths`.
    enum class PathsMode { PerLayer, WholeFile, PerPath };
    /// Makes one extruded object per path (or per layer) of an Illustrator file, each with a
    /// copy of "defaultObjXStyle", selected; in layer-cycle mode one object whose face
    /// cycles through the layers. With centre the paths together are centred on the
    /// origin. 0 when an object was made; -1 after "no usable vector paths". Raises the
    /// failure exception without "defaultObjXStyle".
    int32_t ImportIllustratorPaths(const char* path, PathsMode mode, bool layerCycle, bool makeMaterials,
                                   bool ignoreGroups, bool centre, PointerArray* outObjects);
    /// Gives the object's face the outline of the named layer read again from the file; 205
    /// when the layer is gone.
    int32_t ReplaceLayerOutline(const char* path, Object* object, const char* layerName);
    /// The layer-cycling profile takes every layer of the file as its children; 205 when the
    /// file has no usable path.
    int32_t ReplaceLayerCycle(const char* path, Profile& layerCycle);
    /// The whole file as one outline becomes the object's face; 207 when it has no usable
    /// path.
    int32_t ReplaceOutlineFromFile(const char* path, Object* object);

    // ---- File commands (DravObjectManagerFileCommands.cpp).
    /// Reads each selected object again from its source file: a mesh object's mesh, an
    /// outline opened by layers by its layer name, a layer cycle's layers; a file that is
    /// gone is asked for. 0 when all were read; 203 without a current object; 204 when the
    /// current object cannot be read again; 209 when a locate dialog was cancelled; -1 or
    /// 205 when a file lacked the object or the layer.
    int32_t ReloadSelectedObjects();
    /// Reads each selected object again from its source file (a mesh file, the file of an
    /// outline opened by layers, a layer cycle's file), asking for a file that is gone;
    /// Cancel skips that object. 203 without a current object; 204 when the current object
    /// has no source or no object was read again; else the last re-read's result.
    int32_t LocateMissingFiles();
    /// The replace command of a vector object: its face outline taken from the whole of an
    /// Illustrator file the person chooses. 0; 203, 202, 204 as `ReplaceFaceFromFile`; 209
    /// when cancelled.
    int32_t ReplaceVectorObject();
    /// The replace command of an Illustrator object (DravObjectManagerConvert.cpp): asks for
    /// a new file with the options of the object's outline (by layers, layer cycle), then
    /// a layer cycle takes the file's layers and any other outline the whole file. 203
    /// without a current object, 202 with more than one selected, 204 for an object without
    /// an Illustrator outline, 209 when cancelled, else the re-read's result.
    int32_t ReplaceIllustratorFile();
    /// Vector objects among the selected become lathes and lathes vector objects (bevelled
    /// "Bevel, Medium"), after the person agreed; text letters are left alone and told of.
    void ConvertVectorLathe();
    /// The Illustrator open dialog with its options locked; the chosen path in internal
    /// form. 0, or 209 when cancelled.
    int32_t ChooseIllustratorFile(PathString& outPath);
    /// Asks for an Illustrator file and its options and makes objects of its paths, put on
    /// a track. 0; 209 when cancelled; -1 when the file had no usable path or the objects
    /// could not be placed (nothing of them stays).
    int32_t ImportIllustratorObject(bool openAsLayers, bool forceCentre, bool newTrack);
    /// Asks for a 3D objects file (with its scale and centring options) and reads its
    /// objects into the scene, scaled, selected and put on a track. 0; 209 when cancelled;
    /// -1 (told) for a file of no readable type or without objects.
    int32_t ImportObjectsFile(bool newTrack);
    /// Moves the selected objects (those under a selected parent go with it) together so
    /// that the middle of their boxes lies on the world's origin.
    void MoveSelectionTo3DCenter(bool recordUndo);
    /// Turns every character of the text block of that text-block null into a plain
    /// extruded object with an outline of its own; the block and its text profiles go and
    /// the null stays as a plain null. One undo step. 0; -1 when the null has no block.
    int32_t ConvertTextToOutlines(Object& textNull);

    // ---- The bevel catalogue: the user edge styles (E), the user-drawn bevels (D), then the
    // built-in bevels, in one index space.
    Profile* UserEdgeStyleAt(int32_t index) const;
    Profile* UserDrawnBevelAt(int32_t index) const;
    bool NextUserEdgeStyleName(int32_t& cursor, char (&out)[256]) const;
    bool NextPresetBevelName(int32_t& cursor, char (&out)[256]) const;
    /// "file.ext:layer" of a user edge style.
    static void UserEdgeStyleLabel(Profile& profile, char (&out)[256]);
    /// The layer name of a user-drawn bevel.
    static void UserBevelLabel(Profile& profile, char (&out)[256]);
    /// The scene's profile for the catalogue entry, copied in when missing; null outside
    /// the catalogue.
    Profile* BevelProfileInstance(SceneX& target, int32_t index) const;

private:
    /// A new text's objects after the dialog: its text object with its letters on the
    /// target track (after the target object), or on a new object track without one (when
    /// not on a track yet), and selected; an empty text's block is deleted. The text object.
    Object* FinishNewText(TextBlock& block, int32_t targetTrack = -1, Object* targetObject = nullptr);
    /// A new text made with no place given is laid out from the origin, as every such text
    /// is: where it would cover the scene's other texts, its letters (and its origin) go
    /// under the lowest of them.
    void PlaceNewTextApart(TextBlock& block);
    /// The world box of a text's letters, found without building their meshes.
    BoundingBox LettersBounds(const TextBlock& block) const;
    int32_t TextDialogFor(TextBlock* given, bool inView, int32_t dialogFlag, const Point3* position,
                          std::vector<CompositeCurve2>* outlines);
    /// What a creation command notes before it makes its object: the track the new object
    /// joins (and the object it follows there) and the object count before it.
    struct CreationStart {
        int32_t trackIndex = -1;
        Object* targetObject = nullptr;
        int32_t objectCount = 0;
    };
    /// Records undo, notes the target track and clears the selection (DravObjectManagerCreate.cpp).
    CreationStart BeginCreation(SceneX& sc, bool recordUndo);
    /// Puts a new object on its track: a new track when asked or when there is none.
    /// `objects` (when given) are put on the track instead of the object alone.
    void PutNewObjectOnTrack(CreationStart& start, Object* object, bool newTrack, bool isFragment,
                             const std::vector<SceneMember*>* objects = nullptr);
    void RecordUndoForSelectedObjects(bool withStyles);
    /// Calls fn with every selected extruded object's style (DravObjectManagerEdits.cpp);
    /// with changes, each style's swatch is flagged for a new thumbnail.
    template <typename Fn>
    void ForEachSelectedStyle(Fn&& fn, bool changes = true);
    void RebuildCursorList(bool withDescendants);
    /// Whether the object's track is locked (never without a track manager).
    bool TrackLocked(const SceneMember* object) const;
    SceneMember* CursorMember(int32_t index) const;

    SceneX* scene = nullptr;
    DravTrackManager* trackManager = nullptr;
    TextFileViewer textFileViewer = nullptr;
    bool textDialogOpen = false;
    /// The text dialog's boxes, remembered from one opening to the next.
    bool textCenterTextBlock = false;
    bool textRebuildAll = false;
    bool selectionSynced = false;
    PointerArray lastSelection{10};
    Object* lastObject = nullptr;
    ObjectXStyle* lastStyle = nullptr;
    Object* currentObject = nullptr;
    ObjectXStyle* currentStyle = nullptr;
    PointerArray selectedObjects{10};
    /// The expanded selection that the cursors walk, by member name: an entry that no
    /// longer names a member ends the pass, and no reference outlives a scene.
    std::vector<std::string> cursorList;
};

/// References of the listed members: each object (followed by its descendants when asked),
/// without repeats, only when it stands alone; every item of each listed group.
void ExpandSelection(NameRefArray& out, const PointerArray& members, bool withDescendants);
/// `ExpandSelection`, resolved to members.
void ExpandSelectionToObjects(PointerArray& out, const PointerArray& members, bool withDescendants);
/// `ExpandSelectionToObjects` over a copy of the list (out may be the list itself).
void ExpandListToObjects(PointerArray& out, const PointerArray& members, bool withDescendants);
/// Whether each member's translate, rotate and scale - 1 lie within 0.000001 of zero.
bool HaveIdentityTransforms(const PointerArray& members);
/// Whether x or y differ by 0.000001 or more.
bool Point2Differs(const Point2& a, const Point2& b);
/// The order in which members are deleted: children before their parents, no repeats.
void CollectForDeletion(NameRefArray& out, const PointerArray& members);
/// The progress callback of the object manager's long operations: while Escape is held,
/// the running operation is told to stop (its abort state latches). Answers 0.
int EscapeAbortCheck(void* data, int32_t done, int32_t total);

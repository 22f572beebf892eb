#pragma once

#include "foundation/Point3.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CompositeCurve2;
class ProfileI;
class SceneMember;
class SceneX;

/// One outline profile that an Illustrator file gave: the profile (a member of the
/// parser's scene), the display name for the object built from it and the colours its
/// paths were painted with.
struct AIProfileRecord {
    ProfileI* profile = nullptr;
    char name[256] = {};
    /// 1 when no fill colour was set for the path; the fill colour holds otherwise.
    int32_t noFill = 1;
    float fill[4] = {0, 0, 0, 1};
    int32_t noStroke = 1;
    float stroke[4] = {0, 0, 0, 1};
    /// 2 filled and stroked, 1 filled, 0 stroked or unpainted: which colours the importing
    /// command turns into materials.
    int32_t paintKind = 0;
};

/// One distinct colour of the file, named "AIColor %d" by its 1-based position; the
/// importing command creates its material.
struct AIColorEntry {
    char name[256] = {};
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 1;
    SceneMember* material = nullptr;
};

/// Reads the vector paths of an Adobe Illustrator file, PostScript-based or PDF-based (the
/// Illustrator private data of the PDF container, inflated where compressed), into outline
/// profiles (`ProfileI`) of a scene, with their paint colours. Use: construct on a scene,
/// `SetPath`, `Parse`, then read `Records` and `Colors`. Every byte of the file is
/// untrusted: a file that cannot be followed gives status 2, never a read outside it.
class AIParser {
public:
    /// Status codes.
    static constexpr int kParsed = 0;
    static constexpr int kCannotOpen = 1;
    static constexpr int kNotIllustrator = 2;

    explicit AIParser(SceneX& scene);
    virtual ~AIParser();
    AIParser(const AIParser&) = delete;
    AIParser& operator=(const AIParser&) = delete;

    /// Reads the whole file: with perLayer one profile per layer (only the named layer when
    /// a name is given), with singleProfile everything into one profile, with ignoreGroups
    /// groups do not make profiles of their own. True on success; else see `Status`.
    [[nodiscard]] virtual bool Parse(bool perLayer, const char* layerName, bool singleProfile,
                                     bool ignoreGroups);
    virtual void SetPath(const char* path);
    /// Forgets every record (the profiles stay members of the scene).
    virtual void FreeRecords();
    const std::vector<std::unique_ptr<AIProfileRecord>>& Records() const { return records; }
    const std::vector<std::unique_ptr<AIColorEntry>>& Colors() const { return colors; }
    int Status() const { return status; }
    int Status2() const { return 0; }
    /// The first entry of exactly this colour, or a new one.
    AIColorEntry* ColorEntry(const float color[4]);

    /// In place: a backslash and three octal digits become that byte, a backslash and any
    /// other character that character, and every double quote an apostrophe.
    static void UnescapeName(std::string& text);

private:
    struct PaintFlags {
        bool filledAndStroked = false;
        bool filled = false;
    };

    void Reset();
    bool ParseFile();
    bool ReadLine(std::string& out);
    bool ClassifyComment(const std::string& line);
    void ParseOperator(const std::string& line);
    double Token(size_t i) const;

    // Path building.
    void EnsurePath();
    void NewCurve(int16_t type);
    void EndCurve() { currentCurve = -1; }
    void SetCurrentPoint(size_t a, size_t b, bool continues);
    void AddCurrentPoint(bool afterLine);
    void AppendPoint(double x, double y, bool handle);
    void LineTo();
    void CurveTo(int form);
    void ClosePath(bool keep);

    // Profiles and records.
    void NewProfile();
    void FinishProfile(int paintType);
    void FinishObject(int paintType, bool keep);
    void DropCurrentRecord();
    int DerivedPaintType(const PaintFlags& flags) const;
    void SetPaintSeen(bool filledAndStroked);
    void EndOpenGroups();
    std::string NextName(const char* prefix, int32_t& counter);

    // The PDF container.
    bool LocatePrivateData();

    SceneX& scene;
    std::string path;
    /// The Illustrator line text: the file itself, or the private data streams of a PDF
    /// joined in order.
    std::string text;
    size_t readPosition = 0;
    std::vector<std::string> tokens;

    bool perLayer = false;
    bool singleProfile = false;
    bool ignoreGroups = false;
    bool hasOnlyLayer = false;
    std::string onlyLayer;

    int32_t inputCounter = 1;
    int32_t objectCounter = 1;
    int32_t groupCounter = 1;
    int32_t unknownCounter = 1;

    ProfileI* currentProfile = nullptr;
    AIProfileRecord* currentRecord = nullptr;
    std::unique_ptr<CompositeCurve2> currentPath;
    int32_t currentCurve = -1;
    double pointX = 0;
    double pointY = 0;
    bool pendingMove = false;
    bool lineContinues = false;
    bool skipOperator = false;
    int32_t groupDepth = 0;
    int32_t groupKept = 0;
    PaintFlags groupPaint;
    PaintFlags layerPaint;
    PaintFlags parsePaint;
    bool layerNameSeen = false;
    bool unpaintedIsPainted = false;
    bool clipGroup = false;
    bool hiddenLayer = false;
    bool cropArea = false;
    std::string layerName;
    float fill[4] = {0.9f, 0.9f, 0.9f, 1.0f};
    float stroke[4] = {0.9f, 0.9f, 0.9f, 1.0f};
    bool fillSet = false;
    bool strokeSet = false;
    int status = kParsed;

    std::vector<std::unique_ptr<AIProfileRecord>> records;
    std::vector<std::unique_ptr<AIColorEntry>> colors;
};

/// Results of `LoadIllustratorProfile`.
enum class IllustratorLoad { Loaded, Unreadable, NoPaths, NoLayer };

/// Reads the profile's Illustrator file again into its outline: the paths of the layer the
/// profile names, or every path of the file when it names none. The outline is replaced
/// only when paths were found.
[[nodiscard]] IllustratorLoad LoadIllustratorProfile(ProfileI& profile);

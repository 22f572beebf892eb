#pragma once

#include "foundation/CommandEnabler.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// A settings record that the animation segments carry, store and copy but do not interpret:
/// the fracture settings ("FragmentationParams" with its "ChopParams" passes) and the warp
/// record ("WarpInstance"). The record keeps its keys as text, one line per key in the
/// record's own key order, so it reads and writes the record's blocks faithfully; only the
/// few values the animation model asks for are looked at.
class AnimRecordText : public CommandEnabler {
public:
    enum class Kind { Fragmentation, Chop, Warp };

    /// A record of the kind with its default lines (a fracture record with its three
    /// default passes).
    explicit AnimRecordText(Kind kind);
    AnimRecordText(const AnimRecordText& other);
    AnimRecordText& operator=(const AnimRecordText& other);
    ~AnimRecordText() override;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override;

    Kind GetKind() const { return kind; }
    /// Back to the default lines.
    void SetDefaults();
    /// The value tokens of a key ("" for a missing key or value).
    std::string Value(const char* key, int index = 0) const;
    /// Whether the record's "Enabled" value is not 0.
    bool IsEnabled() const;
    /// Copies the listed keys' lines from another record of the same kind.
    void CopyKeys(const AnimRecordText& other, const char* const* keys, int count);
    /// Whether both hold the same lines and passes.
    bool SameText(const AnimRecordText& other) const;

    /// The warp record's target flag: when set its target frame and matrix are written.
    bool HasWarpTarget() const;
    void SetWarpTarget(bool on);

    /// Replaces the line of the key (appended when missing) by the values; used by the
    /// readers.
    void SetLine(const char* key, std::vector<std::string> values);
    /// Empties the pass list of a fracture record.
    void ClearChildren() { children.clear(); }
    /// Appends a default pass and answers it.
    AnimRecordText& AppendChild();

private:
    struct Line {
        std::string key;
        std::vector<std::string> values;
    };
    const Line* FindLine(const char* key) const;

    Kind kind;
    std::vector<Line> lines;
    std::vector<std::unique_ptr<AnimRecordText>> children;
};

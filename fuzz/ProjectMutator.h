#pragma once

// Structural edits of project text for the project harness: whole member blocks moved up
// or below their users, blocks inside a member moved among their siblings (a pose below its
// transition, a record up), blocks at any depth dropped or doubled, end lines dropped, members
// renamed to another member's name, a neighbour's or a name the read makes members of,
// parent lines pointed at another member of any kind (the node's own children and cameras
// too), records' object lines and tracks' member lists re-pointed, numbers replaced by ones no field holds, the text
// cut short. Byte flips rarely make such shapes; a damaged or hand-edited project often has them.

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tolbfuzz {

class ProjectMutator {
public:
    explicit ProjectMutator(uint32_t seed) : random(seed) {}

    /// One to three edits of the text; false when none applied (no lines to work on).
    bool Mutate(std::string& text) {
        Split(text);
        if (lines.empty()) return false;
        bool changed = false;
        const int edits = 1 + Pick(3);
        for (int i = 0; i < edits; ++i) changed |= EditOnce();
        if (!changed) return false;
        text.clear();
        for (const std::string& line : lines) text += line + '\n';
        return true;
    }

private:
    struct Block {
        size_t begin;  // the begin line
        size_t end;    // the end line (== begin when the block is never closed)
        int depth;     // blocks around it
        std::string className;
    };

    // Names the read makes members of when a project lacks them.
    static constexpr const char* kReservedNames[] = {
        "dflt_cam", "profile_cam", "lighting_cam", "defaultMtl", "defaultObjXStyle", "|CamAlt1",
        "|CamAlt2", "|CamFront", "|CamBack", "|CamLeft", "|CamRight", "|CamTop", "|CamBottom",
        "root", "Object Track.1", "TextBlock.1", "TextBlock.1 Block.1"};

    size_t Pick(size_t count) { return count == 0 ? 0 : std::uniform_int_distribution<size_t>(0, count - 1)(random); }

    void Split(const std::string& text) {
        lines.clear();
        size_t from = 0;
        while (from < text.size()) {
            size_t end = text.find('\n', from);
            if (end == std::string::npos) end = text.size();
            lines.push_back(text.substr(from, end - from));
            from = end + 1;
        }
    }

    static std::string Word(const std::string& line, size_t index) {
        size_t at = 0;
        for (size_t i = 0;; ++i) {
            at = line.find_first_not_of(" \t", at);
            if (at == std::string::npos) return {};
            const size_t end = line.find_first_of(" \t", at);
            if (i == index) return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (end == std::string::npos) return {};
            at = end;
        }
    }

    static std::string Indent(const std::string& line) { return line.substr(0, line.find_first_not_of(" \t")); }

    // The quoted value of a `key "value"` line, or "" (no such line).
    static bool QuotedValue(const std::string& line, const char* key, std::string& value) {
        if (Word(line, 0) != key) return false;
        const size_t open = line.find('"');
        const size_t close = line.rfind('"');
        if (open == std::string::npos || close <= open) return false;
        value = line.substr(open + 1, close - open - 1);
        return true;
    }

    std::vector<Block> Blocks() const {
        std::vector<Block> blocks;
        std::vector<size_t> open;
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string first = Word(lines[i], 0);
            if (first == "begin") {
                open.push_back(blocks.size());
                blocks.push_back({i, i, static_cast<int>(open.size()) - 1, Word(lines[i], 1)});
            } else if (first == "end" && !open.empty()) {
                // An end line closes the innermost block of its class.
                const std::string name = Word(lines[i], 1);
                for (size_t k = open.size(); k-- > 0;) {
                    if (blocks[open[k]].className != name) continue;
                    blocks[open[k]].end = i;
                    open.resize(k);
                    break;
                }
            }
        }
        return blocks;
    }

    // Blocks directly inside the scene block: the members.
    std::vector<Block> MemberBlocks() const {
        std::vector<Block> members;
        int sceneDepth = -1;
        size_t sceneEnd = 0;
        for (const Block& block : Blocks()) {
            if (block.className == "SceneX" && sceneDepth < 0) {
                sceneDepth = block.depth;
                sceneEnd = block.end;
                continue;
            }
            if (sceneDepth >= 0 && block.depth == sceneDepth + 1 && block.end > block.begin && block.end <= sceneEnd)
                members.push_back(block);
        }
        return members;
    }

    std::vector<std::string> MemberNames() const {
        std::vector<std::string> names;
        std::string value;
        for (const std::string& line : lines)
            if (QuotedValue(line, "name", value)) names.push_back(value);
        return names;
    }

    std::string SomeName() {
        const std::vector<std::string> names = MemberNames();
        if (!names.empty() && Pick(3) != 0) return names[Pick(names.size())];
        return kReservedNames[Pick(std::size(kReservedNames))];
    }

    // Lines whose first word is the key.
    std::vector<size_t> LinesOf(const char* key) const {
        std::vector<size_t> found;
        for (size_t i = 0; i < lines.size(); ++i)
            if (Word(lines[i], 0) == key) found.push_back(i);
        return found;
    }

    bool EditOnce() {
        switch (Pick(17)) {
            case 0: return DropMember();
            case 1: return MoveMemberUp();
            case 2:
            case 3: return DropEndLine();
            case 4: return Rename();
            case 5: return InsertNameLine();
            case 6: return RepointParent();
            case 7: return MoveMemberDown();
            case 8: return DropInnerBlock();
            case 9: return DuplicateBlock();
            case 10: return RenameLikeNeighbour();
            case 11: return RepointParentAtChild();
            case 12: return RepointRecord();
            case 13:
            case 14: return ReplaceNumber();
            case 15: return MoveInnerBlock();
            default: return CutShort();
        }
    }

    // The name of the member block, or "" when it has no name line of its own.
    std::string NameOfBlock(const Block& block) const {
        std::string value;
        for (size_t i = block.begin + 1; i < block.end; ++i)
            if (QuotedValue(lines[i], "name", value)) return value;
        return {};
    }

    // A member block moved below a later one: read after the members that use it.
    bool MoveMemberDown() {
        const std::vector<Block> members = MemberBlocks();
        if (members.size() < 2) return false;
        const size_t moved = Pick(members.size() - 1);
        const size_t after = moved + 1 + Pick(members.size() - moved - 1);
        const Block block = members[moved];
        const size_t insertAt = members[after].end + 1;
        std::vector<std::string> taken(lines.begin() + static_cast<ptrdiff_t>(block.begin),
                                       lines.begin() + static_cast<ptrdiff_t>(block.end) + 1);
        lines.insert(lines.begin() + static_cast<ptrdiff_t>(insertAt), taken.begin(), taken.end());
        lines.erase(lines.begin() + static_cast<ptrdiff_t>(block.begin), lines.begin() + static_cast<ptrdiff_t>(block.end) + 1);
        return true;
    }

    // Any closed block, at any depth (a record of a track, a property list of a style).
    bool DropInnerBlock() {
        std::vector<Block> blocks;
        for (const Block& block : Blocks())
            if (block.end > block.begin && block.depth > 0) blocks.push_back(block);
        if (blocks.empty()) return false;
        const Block& block = blocks[Pick(blocks.size())];
        lines.erase(lines.begin() + static_cast<ptrdiff_t>(block.begin), lines.begin() + static_cast<ptrdiff_t>(block.end) + 1);
        return true;
    }

    bool DuplicateBlock() {
        std::vector<Block> blocks;
        for (const Block& block : Blocks())
            if (block.end > block.begin && block.depth > 0) blocks.push_back(block);
        if (blocks.empty()) return false;
        const Block& block = blocks[Pick(blocks.size())];
        std::vector<std::string> copy(lines.begin() + static_cast<ptrdiff_t>(block.begin),
                                      lines.begin() + static_cast<ptrdiff_t>(block.end) + 1);
        lines.insert(lines.begin() + static_cast<ptrdiff_t>(block.end) + 1, copy.begin(), copy.end());
        return true;
    }

    // A member takes the name of the member just before or after it.
    bool RenameLikeNeighbour() {
        const std::vector<Block> members = MemberBlocks();
        if (members.size() < 2) return false;
        const size_t at = Pick(members.size());
        const size_t neighbour = at == 0 ? 1 : (at + 1 == members.size() || Pick(2) == 0 ? at - 1 : at + 1);
        const std::string name = NameOfBlock(members[neighbour]);
        if (name.empty()) return false;
        for (size_t i = members[at].begin + 1; i < members[at].end; ++i) {
            std::string value;
            if (!QuotedValue(lines[i], "name", value)) continue;
            lines[i] = Indent(lines[i]) + "name \"" + name + "\"";
            return true;
        }
        return false;
    }

    // A node's parent line pointed at one of its own children (or a camera), making a loop.
    bool RepointParentAtChild() {
        const std::vector<Block> members = MemberBlocks();
        std::vector<std::pair<size_t, std::string>> candidates;  // parent line, new parent
        for (const Block& node : members) {
            const std::string name = NameOfBlock(node);
            size_t parentLine = 0;
            for (size_t i = node.begin + 1; i < node.end && parentLine == 0; ++i)
                if (Word(lines[i], 0) == "parent") parentLine = i;
            if (name.empty() || parentLine == 0) continue;
            for (const Block& other : members) {
                const std::string otherName = NameOfBlock(other);
                if (otherName.empty() || otherName == name) continue;
                bool child = false;
                std::string value;
                for (size_t i = other.begin + 1; i < other.end; ++i)
                    if (QuotedValue(lines[i], "parent", value) && value == name) child = true;
                if (child || other.className.rfind("Camera", 0) == 0) candidates.emplace_back(parentLine, otherName);
            }
        }
        if (candidates.empty()) return false;
        const auto& [line, parent] = candidates[Pick(candidates.size())];
        lines[line] = Indent(lines[line]) + "parent \"" + parent + "\"";
        return true;
    }

    // A block inside a member moved below a later block of the same parent (a pose below the
    // transition that leaves it) or above an earlier one (a record above its parent's).
    bool MoveInnerBlock() {
        const std::vector<Block> blocks = Blocks();
        std::vector<std::pair<size_t, size_t>> moves;  // moved block, sibling it goes past
        for (size_t a = 0; a < blocks.size(); ++a) {
            if (blocks[a].depth < 2 || blocks[a].end <= blocks[a].begin) continue;
            // The siblings: later blocks of the same depth up to the end of the parent.
            for (size_t b = a + 1; b < blocks.size() && blocks[b].depth >= blocks[a].depth; ++b)
                if (blocks[b].depth == blocks[a].depth && blocks[b].end > blocks[b].begin &&
                    blocks[b].begin > blocks[a].end)
                    moves.emplace_back(a, b);
        }
        if (moves.empty()) return false;
        const auto [earlier, later] = moves[Pick(moves.size())];
        const Block first = blocks[earlier];
        const Block second = blocks[later];
        // Either the earlier block goes below the later one or the later one above the earlier.
        const bool down = Pick(2) == 0;
        const Block& moved = down ? first : second;
        std::vector<std::string> taken(lines.begin() + static_cast<ptrdiff_t>(moved.begin),
                                       lines.begin() + static_cast<ptrdiff_t>(moved.end) + 1);
        if (down) {
            lines.insert(lines.begin() + static_cast<ptrdiff_t>(second.end) + 1, taken.begin(), taken.end());
            lines.erase(lines.begin() + static_cast<ptrdiff_t>(first.begin), lines.begin() + static_cast<ptrdiff_t>(first.end) + 1);
        } else {
            lines.erase(lines.begin() + static_cast<ptrdiff_t>(second.begin), lines.begin() + static_cast<ptrdiff_t>(second.end) + 1);
            lines.insert(lines.begin() + static_cast<ptrdiff_t>(first.begin), taken.begin(), taken.end());
        }
        return true;
    }

    // A record's object line, or a track's node or member list line, pointed at another
    // member (a track node, a camera).
    bool RepointRecord() {
        std::vector<size_t> found;
        for (const char* key : {"object", "trackNode", "associatedObject"})
            for (size_t line : LinesOf(key)) found.push_back(line);
        if (found.empty()) return false;
        const size_t line = found[Pick(found.size())];
        lines[line] = Indent(lines[line]) + Word(lines[line], 0) + " \"" + SomeName() + "\"";
        return true;
    }

    // One number of a line replaced by one no field should hold, or one at a range's edge.
    bool ReplaceNumber() {
        static constexpr const char* kNumbers[] = {"nan", "-inf", "inf", "1e308", "-1e308", "4294967295",
                                                   "-2147483648", "1e-300", "1e-7", "0", "-5", "2147483647"};
        std::vector<std::pair<size_t, size_t>> numbers;  // line, word
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string first = Word(lines[i], 0);
            if (first == "begin" || first == "end" || first.empty()) continue;
            for (size_t w = 1; w < 5; ++w) {
                const std::string word = Word(lines[i], w);
                if (word.empty()) break;
                if ((word[0] >= '0' && word[0] <= '9') || (word[0] == '-' && word.size() > 1)) numbers.emplace_back(i, w);
            }
        }
        if (numbers.empty()) return false;
        const auto [line, index] = numbers[Pick(numbers.size())];
        std::string rebuilt = Indent(lines[line]);
        for (size_t w = 0;; ++w) {
            const std::string word = Word(lines[line], w);
            if (word.empty()) break;
            if (w > 0) rebuilt += ' ';
            rebuilt += w == index ? kNumbers[Pick(std::size(kNumbers))] : word;
        }
        lines[line] = rebuilt;
        return true;
    }

    bool DropMember() {
        const std::vector<Block> members = MemberBlocks();
        if (members.empty()) return false;
        const Block& block = members[Pick(members.size())];
        lines.erase(lines.begin() + static_cast<ptrdiff_t>(block.begin), lines.begin() + static_cast<ptrdiff_t>(block.end) + 1);
        return true;
    }

    bool MoveMemberUp() {
        const std::vector<Block> members = MemberBlocks();
        if (members.size() < 2) return false;
        const size_t moved = 1 + Pick(members.size() - 1);
        const size_t before = Pick(moved);
        const Block& block = members[moved];
        std::vector<std::string> taken(lines.begin() + static_cast<ptrdiff_t>(block.begin),
                                       lines.begin() + static_cast<ptrdiff_t>(block.end) + 1);
        lines.erase(lines.begin() + static_cast<ptrdiff_t>(block.begin), lines.begin() + static_cast<ptrdiff_t>(block.end) + 1);
        lines.insert(lines.begin() + static_cast<ptrdiff_t>(members[before].begin), taken.begin(), taken.end());
        return true;
    }

    bool DropEndLine() {
        const std::vector<size_t> ends = LinesOf("end");
        if (ends.empty()) return false;
        lines.erase(lines.begin() + static_cast<ptrdiff_t>(ends[Pick(ends.size())]));
        return true;
    }

    bool Rename() {
        const std::vector<size_t> names = LinesOf("name");
        if (names.empty()) return false;
        const size_t line = names[Pick(names.size())];
        lines[line] = Indent(lines[line]) + "name \"" + SomeName() + "\"";
        return true;
    }

    // A second name line in a block, as a name line read into the wrong block gives.
    bool InsertNameLine() {
        const std::vector<size_t> names = LinesOf("name");
        if (names.empty()) return false;
        const size_t line = names[Pick(names.size())];
        const std::string added = Indent(lines[line]) + "name \"" + SomeName() + "\"";
        lines.insert(lines.begin() + static_cast<ptrdiff_t>(line) + (Pick(2) == 0 ? 0 : 1), added);
        return true;
    }

    bool RepointParent() {
        const std::vector<size_t> parents = LinesOf("parent");
        if (parents.empty()) return false;
        const size_t line = parents[Pick(parents.size())];
        lines[line] = Indent(lines[line]) + Word(lines[line], 0) + " \"" + SomeName() + "\"";
        return true;
    }

    bool CutShort() {
        if (lines.size() < 2) return false;
        lines.resize(1 + Pick(lines.size() - 1));
        return true;
    }

    std::mt19937 random;
    std::vector<std::string> lines;
};

}  // namespace tolbfuzz

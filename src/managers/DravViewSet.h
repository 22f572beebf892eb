#pragma once

#include "foundation/ByteString.h"
#include "foundation/CommandEnabler.h"
#include "foundation/GrowArray.h"
#include "foundation/NameTable.h"

#include <cstdint>
#include <string>
#include <vector>

class DravViewSetFlat;

/// A named snapshot of how scene members are shown in the Object List panel: per member a
/// word of its display flags (16 visible, 128 locked, 256 visible in the editor, 512 solo
/// and 1024 solo ghost in the editor, 4096 hierarchy open). The members are referred to by
/// name references into the working scene's name table, so renames follow; a deleted
/// member's item stays unresolved and is written with the name "". An item whose member
/// was missing when the set was read keeps its name, so that saving what was read gives
/// the same text.
class DravViewSet : public CommandEnabler {
public:
    DravViewSet();
    ~DravViewSet() override = default;
    DravViewSet(const DravViewSet& other) : DravViewSet() { Assign(other); }
    DravViewSet& operator=(const DravViewSet& other) {
        Assign(other);
        return *this;
    }

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "DravViewSet"; }

    void Clear();
    void Assign(const DravViewSet& other);
    void SetName(const char* text) { name = ByteString(text != nullptr ? text : ""); }
    const ByteString& Name() const { return name; }
    int32_t ItemCount() const { return members.Count(); }
    /// Null outside the list.
    const NameRef* GetItemRef(int32_t index) const;
    /// 0 outside the list.
    int32_t GetItemState(int32_t index) const;
    /// The name an item is written with: its member's, the name it was read with while
    /// that member is missing, "" for a deleted member or outside the list.
    const char* GetItemNameToWrite(int32_t index) const;
    void AddItem(const NameRef& reference, int32_t state);
    /// Appends an item for the name, interned in the working scene's name table (no item
    /// without a working scene).
    void AddItemByName(const char* memberName, int32_t state);
    /// The flat set's name and items, its names interned in the working scene.
    void FromFlat(const DravViewSetFlat& flat);

private:
    ByteString name;
    NameRefArray members{10};
    IntArray states{10};
    /// Per item: its member was missing when it was read.
    std::vector<bool> missingAtRead;
};

/// The same set with plain member names, for the panel's saved state where no scene is at
/// hand.
class DravViewSetFlat : public CommandEnabler {
public:
    DravViewSetFlat();
    ~DravViewSetFlat() override = default;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "DravViewSetFlat"; }

    void Clear();
    void Assign(const DravViewSetFlat& other);
    /// The set's name and, per item, the member's current name ("" when it no longer
    /// resolves) and its word (0 when the set has fewer words than references).
    void FromSet(const DravViewSet& set);
    void AddItem(const char* memberName, int32_t state);

    ByteString name;
    std::vector<std::string> memberNames;
    IntArray states{10};
};

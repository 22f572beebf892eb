#pragma once

#include <cstdint>
#include <memory>
#include <vector>

/// The growable table of numbered texts in which the application keeps its user-interface
/// strings: filled once at start-up, read by number. Entries keep the order they were
/// added in; each owns a copy of its text. Lookup is a linear search from the front,
/// enough for a few hundred texts.
class qvStringTable {
public:
    /// Size of the caller's buffer that `FindText` fills (159 characters and a zero).
    static constexpr int kFindBufferSize = 160;

    qvStringTable() = default;
    virtual ~qvStringTable() = default;
    qvStringTable(const qvStringTable&) = delete;
    qvStringTable& operator=(const qvStringTable&) = delete;

    /// Appends an entry with a copy of the text (null is taken as ""). A key already
    /// present is added again; lookups keep answering the first one. Allocation failures
    /// raise the system failure.
    virtual void AddText(int32_t key, const char* text);
    /// The first entry's text for the key, or null. With an output buffer (of
    /// `kFindBufferSize` bytes) the text is also copied into it, cut to 159 characters;
    /// the buffer is emptied first, so a missing key leaves it empty.
    virtual const char* FindText(int32_t key, char* outText) const;

    /// Entries, duplicates included.
    int32_t Count() const { return static_cast<int32_t>(entries.size()); }

private:
    struct Entry {
        int32_t key;
        std::unique_ptr<char[]> text;
    };
    std::vector<Entry> entries;
};

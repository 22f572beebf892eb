/*
 * Keeps a clipboard inside the process: one memory block per format number, guarded by an open
 * flag. Reading, writing and emptying need OpenClipboard first, while asking for a format or
 * registering one does not. Text stored in one of the two text formats is converted to the other
 * when it is first asked for.
 */
#include "platform/win/Win32Clipboard.h"

#include "platform/win/internal/WindowRecord.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

static bool clipboardOpen = false;
// The clipboard owns the blocks in this map and frees them when they are replaced or emptied.
static std::map<UINT, HANDLE> blocks;
static std::vector<std::string> privateFormats;  // index + 0xC000 is the format number

static constexpr UINT kFirstPrivateFormat = 0xC000;

static void FreeBlocks() {
    for (auto& [format, block] : blocks) GlobalFree(block);
    blocks.clear();
}

// Registered format names are kept, so numbers handed out earlier stay valid.
void win::detail::ResetClipboard() {
    FreeBlocks();
    clipboardOpen = false;
}

// The window is ignored; a second open fails until CloseClipboard, whoever asks.
BOOL OpenClipboard(HWND) {
    if (clipboardOpen) return FALSE;
    clipboardOpen = true;
    return TRUE;
}

BOOL CloseClipboard() {
    if (!clipboardOpen) return FALSE;
    clipboardOpen = false;
    return TRUE;
}

BOOL EmptyClipboard() {
    if (!clipboardOpen) return FALSE;
    FreeBlocks();
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    if (!clipboardOpen || data == nullptr) return nullptr;
    auto found = blocks.find(format);
    // Storing the same handle again must not free it, or the map would keep a dead block.
    if (found != blocks.end() && found->second != data) GlobalFree(found->second);
    blocks[format] = data;
    return data;
}

// Text converted between the byte form (Latin-1) and 16-bit units; a unit above 255
// becomes "?". Both stop at their first zero, as text readers of the clipboard do.
static HANDLE ConvertText(HANDLE source, UINT to) {
    const std::size_t size = GlobalSize(source);
    const auto* bytes = static_cast<const unsigned char*>(GlobalLock(source));
    std::vector<uint16_t> units;
    if (to == CF_UNICODETEXT) {
        for (std::size_t i = 0; i < size && bytes[i] != 0; ++i) units.push_back(bytes[i]);
    } else {
        // Reads whole units only, so the last byte of an odd-sized block is ignored: 5 bytes give
        // at most two units.
        for (std::size_t i = 0; i + 1 < size; i += 2) {
            uint16_t unit = 0;
            std::memcpy(&unit, bytes + i, 2);
            if (unit == 0) break;
            units.push_back(unit);
        }
    }
    GlobalUnlock(source);
    const std::size_t unitSize = to == CF_UNICODETEXT ? 2 : 1;
    HGLOBAL out = GlobalAlloc(GMEM_MOVEABLE, (units.size() + 1) * unitSize);
    if (out == nullptr) return nullptr;
    auto* target = static_cast<unsigned char*>(GlobalLock(out));
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (to == CF_UNICODETEXT) std::memcpy(target + 2 * i, &units[i], 2);
        else target[i] = units[i] > 255 ? '?' : static_cast<unsigned char>(units[i]);
    }
    GlobalUnlock(out);
    return out;
}

HANDLE GetClipboardData(UINT format) {
    if (!clipboardOpen) return nullptr;
    auto found = blocks.find(format);
    // The block still belongs to the clipboard, so the caller must not free it.
    if (found != blocks.end()) return found->second;
    if (format != CF_TEXT && format != CF_UNICODETEXT) return nullptr;
    auto other = blocks.find(format == CF_TEXT ? CF_UNICODETEXT : CF_TEXT);
    if (other == blocks.end()) return nullptr;
    HANDLE made = ConvertText(other->second, format);
    // Stored like any other block, which gives it an owner and saves converting again.
    if (made != nullptr) blocks[format] = made;
    return made;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    if (blocks.count(format) != 0) return TRUE;
    if (format == CF_TEXT) return blocks.count(CF_UNICODETEXT) != 0;
    if (format == CF_UNICODETEXT) return blocks.count(CF_TEXT) != 0;
    return FALSE;
}

// Names are compared in lower case, so spellings that differ only in case share a number. The
// number comes from the position in the list (0xC000, then 0xC001), so entries must never be
// removed or reordered.
UINT RegisterClipboardFormatA(const char* name) {
    if (name == nullptr || *name == '\0') return 0;
    std::string key = name;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto found = std::find(privateFormats.begin(), privateFormats.end(), key);
    if (found != privateFormats.end()) return kFirstPrivateFormat + static_cast<UINT>(found - privateFormats.begin());
    privateFormats.push_back(key);
    return kFirstPrivateFormat + static_cast<UINT>(privateFormats.size() - 1);
}

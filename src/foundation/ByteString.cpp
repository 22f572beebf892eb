/*
 * Implements a string held as a counted byte array without a stored terminator: building,
 * assigning, splitting, comparing, and converting to and from numbers and C strings. Since the
 * length is counted, bytes added by count may include zeros; some methods stop at the first zero
 * while others use the whole length, so the choice matters when adding code. CStr hands out one
 * process-wide buffer shared by all strings, whereas CopyTo and ToNewCString write to storage of
 * the caller's own.
 */
#include "foundation/ByteString.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The process-wide C-string buffer. It starts as a static block a little over ten
// thousand bytes long and moves to the heap only for a longer string, so a long path is
// never cut or written past the end. One thread only.
static char sharedStatic[10240];
// Points at the static block or at a malloc block of sharedSize bytes; only the latter may be
// freed.
static char* sharedBuffer = sharedStatic;
static size_t sharedSize = sizeof(sharedStatic);

// Returns room for at least the needed bytes, without keeping the former text. The new block is
// obtained before the old one is freed, so a failed allocation leaves the buffer usable. Growing
// from one heap block to another invalidates pointers handed out earlier. The buffer never
// shrinks.
static char* SharedBuffer(size_t needed) {
    if (needed <= sharedSize) return sharedBuffer;
    char* grown = static_cast<char*>(std::malloc(needed));
    if (grown == nullptr) RaiseFailure();
    if (sharedBuffer != sharedStatic) std::free(sharedBuffer);
    sharedBuffer = grown;
    sharedSize = needed;
    return sharedBuffer;
}

/// Number of bytes before the first zero byte, at most n.
static int32_t LengthToZero(const char* p, int32_t n) {
    if (p == nullptr || n <= 0) return 0;
    const void* zero = std::memchr(p, 0, size_t(n));
    return zero == nullptr ? n : int32_t(static_cast<const char*>(zero) - p);
}

static int32_t CStringLength(const char* s) {
    if (s == nullptr) return 0;
    const size_t n = std::strlen(s);
    // Lengths are 32-bit signed throughout, so a longer text is refused rather than wrapped to a
    // wrong count.
    if (n > size_t(INT32_MAX)) RaiseFailure();
    return int32_t(n);
}

ByteString::ByteString(const char* s) { AppendCString(s); }

ByteString::ByteString(const ByteString& other) : chars(other.chars) {}

ByteString::ByteString(ByteString&& other) noexcept : chars(std::move(other.chars)) {
    // Gives the emptied source a fresh array, so it remains a usable empty string.
    other.chars = GrowArray<char>(kGrowStep);
}

ByteString& ByteString::operator=(const ByteString& other) {
    Assign(other);
    return *this;
}

ByteString& ByteString::operator=(ByteString&& other) noexcept {
    if (this != &other) {
        chars = std::move(other.chars);
        other.chars = GrowArray<char>(kGrowStep);
    }
    return *this;
}

ByteString ByteString::ConstructFromChar(char c) {
    ByteString s;
    s.AppendChar(c);
    return s;
}

ByteString ByteString::ConstructFromInt(int32_t n) {
    // The longest result, "-2147483648", takes 11 characters and a terminator.
    char text[16];
    std::snprintf(text, sizeof(text), "%d", int(n));
    return ByteString(text);
}

ByteString ByteString::ConstructFromUnsigned(uint32_t n) {
    char text[16];
    std::snprintf(text, sizeof(text), "%lu", static_cast<unsigned long>(n));
    return ByteString(text);
}

ByteString ByteString::ConstructFromDouble(double x, int32_t decimals) {
    // 64 bytes hold every number the system writes; a longer text (huge values with many
    // decimals) is cut rather than written past the buffer.
    char text[64];
    std::snprintf(text, sizeof(text), "%.*f", int(decimals), x);
    return ByteString(text);
}

// Takes exactly n bytes without looking for a terminator, so zero bytes inside the range are kept.
ByteString ByteString::ConstructFromBytes(const void* p, int32_t n) {
    ByteString s;
    if (n <= 0 || p == nullptr) return s;
    s.chars = GrowArray<char>(n);
    s.AppendBytes(p, n);
    return s;
}

int32_t ByteString::AppendBytes(const void* p, int32_t n) {
    if (n <= 0 || p == nullptr) return chars.Count();
    return chars.AppendN(static_cast<const char*>(p), n);
}

int32_t ByteString::AppendCString(const char* s) { return AppendBytes(s, CStringLength(s)); }

void ByteString::AppendChar(char c) {
    // A zero character adds nothing, so ConstructFromChar(0) gives an empty string.
    if (c == 0) return;
    chars.Append(c);
}

void ByteString::AssignCString(const char* s) {
    const int32_t n = CStringLength(s);
    if (s != nullptr && chars.Data() != nullptr && s >= chars.Data() && s < chars.Data() + chars.Capacity()) {
        // s lies in this string's own storage: keep its bytes where they are.
        std::memmove(chars.Data(), s, size_t(n));
        chars.Resize(n);
        return;
    }
    chars.Resize(0);
    AppendBytes(s, n);
}

void ByteString::Assign(const ByteString& other) {
    // The length is measured before this string is emptied, so assigning a string to
    // itself keeps it (cut at a zero byte, as any assignment is).
    const int32_t n = LengthToZero(other.chars.Data(), other.chars.Count());
    if (&other == this) {
        chars.Resize(n);
        return;
    }
    chars.Resize(0);
    AppendBytes(other.chars.Data(), n);
}

void ByteString::ToLower() {
    // The cast matters: tolower is undefined for negative values other than EOF, which a signed
    // char above 127 would give.
    for (char& c : chars) c = char(std::tolower(static_cast<unsigned char>(c)));
}

void ByteString::ToUpper() {
    for (char& c : chars) c = char(std::toupper(static_cast<unsigned char>(c)));
}

// Both indexes are inclusive and a negative last means up to the end. In "abcdef", (2, 3) gives 3
// - 2 + 1 = 2 bytes, "cd", and (2, -1) gives 6 - 2 = 4 bytes, "cdef". A negative first counts as
// 0, and a last beyond the end is cut to the final byte.
ByteString ByteString::Substring(int32_t first, int32_t last) const {
    const int32_t length = chars.Count();
    if (last >= length - 1) last = length - 1;
    if (first < 0) first = 0;
    int32_t n = last < 0 ? length - first : last - first + 1;
    // A first index beyond the end, or a last before the first, gives an empty string.
    if (n <= 0 || first >= length) return ByteString();
    return ConstructFromBytes(chars.Data() + first, n);
}

// Runs of separators count as one and those at the ends are ignored, so no empty piece arises and
// a blank string gives 0 pieces. A carriage return is not a separator here and stays in its piece.
int32_t ByteString::SplitAtWhiteSpace(ByteStringArray& out) const {
    out.Resize(0);
    const int32_t length = chars.Count();
    int32_t i = 0;
    while (i < length) {
        while (i < length && (chars[i] == ' ' || chars[i] == '\t' || chars[i] == '\n')) ++i;
        if (i >= length) break;
        const int32_t start = i;
        while (i < length && chars[i] != ' ' && chars[i] != '\t' && chars[i] != '\n') ++i;
        out.Append(ConstructFromBytes(chars.Data() + start, i - start));
    }
    return out.Count();
}

// Every separator ends a piece, so empty pieces are kept: "a,,b" split at "," gives "a", "" and
// "b". The remainder is always added, so an empty string gives one empty piece.
int32_t ByteString::SplitAtAnyOf(ByteStringArray& out, const ByteString& separators) const {
    out.Resize(0);
    const int32_t length = chars.Count();
    const std::string_view seps = separators.View();
    int32_t start = 0;
    for (int32_t i = 0; i < length; ++i) {
        if (seps.find(chars[i]) == std::string_view::npos) continue;
        out.Append(ConstructFromBytes(chars.Data() + start, i - start));
        start = i + 1;
    }
    out.Append(ConstructFromBytes(chars.Data() + start, length - start));
    return out.Count();
}

// The result is valid only until the next CStr call on any string, because all share one buffer.
// Two results used in one expression both show the later text, so copy the first. The text ends at
// the first zero byte.
const char* ByteString::CStr() const {
    const int32_t n = LengthToZero(chars.Data(), chars.Count());
    char* buffer = SharedBuffer(size_t(n) + 1);
    if (n > 0) std::memcpy(buffer, chars.Data(), size_t(n));
    buffer[n] = 0;
    return buffer;
}

void ByteString::CopyTo(char* buffer, int32_t size) const {
    if (buffer == nullptr || size <= 0) return;
    // Leaves room for the terminator: a buffer of 4 receives at most 3 bytes.
    int32_t n = chars.Count() < size - 1 ? chars.Count() : size - 1;
    n = LengthToZero(chars.Data(), n);
    if (n > 0) std::memcpy(buffer, chars.Data(), size_t(n));
    buffer[n] = 0;
}

// Copies the full counted length, zero bytes included, where CStr stops at the first. The caller
// owns the copy.
std::unique_ptr<char[]> ByteString::ToNewCString() const {
    const int32_t n = chars.Count();
    std::unique_ptr<char[]> copy(new (std::nothrow) char[size_t(n) + 1]);
    if (!copy) RaiseFailure();
    if (n > 0) std::memcpy(copy.get(), chars.Data(), size_t(n));
    copy[n] = 0;
    return copy;
}

/// The first min(length, 255) bytes as a C string in text (256 bytes).
static void NumberText(const char* p, int32_t length, char* text) {
    const int32_t n = LengthToZero(p, length < 255 ? length : 255);
    if (n > 0) std::memcpy(text, p, size_t(n));
    text[n] = 0;
}

// Reads the leading decimal number: "12ab" gives 12, and text without one gives 0. The limits
// matter where long is wider than 32 bits; elsewhere strtol itself stops at the same bounds.
int32_t ByteString::ToInt() const {
    char text[256];
    NumberText(chars.Data(), chars.Count(), text);
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int32_t(value);
}

double ByteString::ToDouble() const {
    char text[256];
    NumberText(chars.Data(), chars.Count(), text);
    // atof takes its decimal point from the current C locale and gives 0 for text that is not a
    // number.
    return std::atof(text);
}

bool ByteString::Equals(const ByteString& other) const {
    const int32_t n = chars.Count();
    if (n != other.chars.Count()) return false;
    if (n == 0) return true;
    // With equal lengths, strncmp still stops at a zero byte common to both, so bytes after it do
    // not count.
    return std::strncmp(chars.Data(), other.chars.Data(), size_t(n)) == 0;
}

int32_t ByteString::IndexOf(char c) const {
    for (int32_t i = 0; i < chars.Count(); ++i) {
        if (chars[i] == c) return i;
    }
    return -1;
}

int32_t ByteString::LastIndexOf(char c) const {
    for (int32_t i = chars.Count() - 1; i >= 0; --i) {
        if (chars[i] == c) return i;
    }
    return -1;
}

enum class CaseRule { Exact, Blind };

// The first differing byte decides; if one string is the start of the other, the shorter sorts
// first, so "ab" precedes "abc". With the signed order, byte 0xE9 counts as -23 and sorts before
// 'a' (97).
static int32_t CompareBytes(const ByteString& a, const ByteString& b, CaseRule rule) {
    const int32_t n = a.Length() < b.Length() ? a.Length() : b.Length();
    for (int32_t i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (rule == CaseRule::Blind) {
            ca = static_cast<unsigned char>(std::tolower(ca));
            cb = static_cast<unsigned char>(std::tolower(cb));
        }
        if (ca == cb) continue;
        // Bytes order as signed 8-bit values, so letters above 127 sort first.
        return static_cast<int8_t>(ca) < static_cast<int8_t>(cb) ? -1 : 1;
    }
    if (a.Length() == b.Length()) return 0;
    return a.Length() < b.Length() ? -1 : 1;
}

int32_t ByteString::Compare(const ByteString& other) const {
    return CompareBytes(*this, other, CaseRule::Exact);
}

int32_t ByteString::CompareNoCase(const ByteString& other) const {
    return CompareBytes(*this, other, CaseRule::Blind);
}

bool ByteString::EndsWith(const ByteString& suffix) const {
    const int32_t n = suffix.chars.Count();
    if (n > chars.Count()) return false;
    // The empty suffix matches everything and returns before memcmp, which must not be given a
    // null pointer even for 0 bytes.
    if (n == 0) return true;
    return std::memcmp(chars.Data() + chars.Count() - n, suffix.chars.Data(), size_t(n)) == 0;
}

ByteString ConcatByteStrings(const ByteString& a, const ByteString& b) {
    ByteString result(a);
    // Only b is cut at its first zero byte; a was copied whole.
    result.AppendBytes(b.Data(), LengthToZero(b.Data(), b.Length()));
    return result;
}

ByteString ConcatCString(const ByteString& a, const char* s) {
    ByteString result(a);
    result.AppendCString(s);
    return result;
}

ByteString PlatformName() { return ByteString("Win"); }

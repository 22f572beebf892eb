#pragma once

#include "foundation/GrowArray.h"

#include <cstdint>
#include <memory>
#include <string_view>

class ByteString;
/// A list of byte strings; each element owns its characters.
using ByteStringArray = GrowArray<ByteString>;

/// The system's owned 8-bit string (system code page), on the GrowArray layout with grow
/// step 128 and no terminating zero.
///
/// The C-string view (CStr) is copied into one buffer shared by the whole process: it is
/// valid until the next CStr or ConcatByteStrings anywhere, and must be used or copied
/// before that. Only the host's one thread may use it.
class ByteString {
public:
    static constexpr int32_t kGrowStep = 128;

    /// ConstructEmpty: no storage.
    ByteString() = default;
    /// ConstructFromCString: the characters of s up to its zero (null gives empty).
    explicit ByteString(const char* s);
    /// CopyConstruct: exact-size copy of every byte (zero bytes included), other's step.
    ByteString(const ByteString& other);
    ByteString(ByteString&& other) noexcept;
    /// Assign: see Assign().
    ByteString& operator=(const ByteString& other);
    ByteString& operator=(ByteString&& other) noexcept;
    ~ByteString() = default;

    static ByteString ConstructEmpty() { return ByteString(); }
    static ByteString ConstructFromCString(const char* s) { return ByteString(s); }
    /// The one character c; c = 0 gives the empty string.
    static ByteString ConstructFromChar(char c);
    /// n written with "%d".
    static ByteString ConstructFromInt(int32_t n);
    /// n written as an unsigned decimal.
    static ByteString ConstructFromUnsigned(uint32_t n);
    /// x written with "%.<decimals>f"; the text is cut at 63 characters.
    static ByteString ConstructFromDouble(double x, int32_t decimals);
    /// The n bytes at p (any values), with grow step n.
    static ByteString ConstructFromBytes(const void* p, int32_t n);

    int32_t Length() const { return chars.Count(); }
    int32_t Capacity() const { return chars.Capacity(); }
    int32_t GrowStep() const { return chars.GrowStep(); }
    /// The bytes, not terminated; null while the capacity is 0.
    const char* Data() const { return chars.Data(); }
    char* Data() { return chars.Data(); }
    /// The bytes as a view; valid until the string changes.
    std::string_view View() const { return std::string_view(chars.Data(), size_t(chars.Count())); }
    char operator[](int32_t i) const { return chars[i]; }
    char& operator[](int32_t i) { return chars[i]; }

    /// Sets the capacity by the GrowArray rule.
    void Reserve(int32_t n) { chars.Reserve(n); }

    /// Appends n bytes (by the growth rule) and returns the old length.
    int32_t AppendBytes(const void* p, int32_t n);
    /// AppendBytes(s, strlen(s)); null appends nothing.
    int32_t AppendCString(const char* s);
    /// Appends c; c = 0 appends nothing.
    void AppendChar(char c);
    /// Length 0, then AppendCString(s); the storage stays.
    void AssignCString(const char* s);
    /// Makes this string a copy of other's characters up to other's first zero byte; the
    /// storage stays and grows when needed. Assigning a string to itself keeps it.
    void Assign(const ByteString& other);
    /// Every byte through the C library's tolower / toupper.
    void ToLower();
    void ToUpper();

    /// Bytes first..last inclusive. last at or beyond the end is lowered to the last
    /// byte, a negative first is raised to 0, and a negative last means "to the end"
    /// (Substring(0, -1) is the whole string). The result's grow step is its length.
    ByteString Substring(int32_t first, int32_t last) const;
    /// Empties out, then appends every maximal run of characters other than blank, tab
    /// and line feed; returns the element count.
    int32_t SplitAtWhiteSpace(ByteStringArray& out) const;
    /// Empties out, then appends the fields ended by any character of separators (empty
    /// fields kept; n separators give n + 1 fields); returns the element count.
    int32_t SplitAtAnyOf(ByteStringArray& out, const ByteString& separators) const;

    /// The string, up to its first zero byte, in the shared C-string buffer.
    const char* CStr() const;
    /// Copies min(length, size - 1) bytes (stopping at a zero byte) into buffer and ends
    /// it with a zero. Nothing happens when size is not positive.
    void CopyTo(char* buffer, int32_t size) const;
    /// A new zero-terminated copy (length + 1 bytes).
    std::unique_ptr<char[]> ToNewCString() const;
    /// The integer the first 255 bytes begin with (base 10, leading blanks and a sign
    /// accepted), clamped to 32 bits; 0 when there is none.
    int32_t ToInt() const;
    /// The number the first 255 bytes begin with (atof); 0 when there is none.
    double ToDouble() const;

    bool IsEmpty() const { return chars.Count() == 0; }
    /// Equal lengths and no difference before a zero byte common to both.
    bool Equals(const ByteString& other) const;
    bool Differs(const ByteString& other) const { return !Equals(other); }
    /// Index of the first / last byte equal to c, or -1.
    int32_t IndexOf(char c) const;
    int32_t LastIndexOf(char c) const;
    /// -1, 0 or 1: bytes compared as signed 8-bit values, then the shorter string first.
    int32_t Compare(const ByteString& other) const;
    /// Compare() after passing both through tolower.
    int32_t CompareNoCase(const ByteString& other) const;
    /// True when the last suffix.Length() bytes equal suffix.
    bool EndsWith(const ByteString& suffix) const;

    friend bool operator==(const ByteString& a, const ByteString& b) { return a.Equals(b); }

private:
    GrowArray<char> chars{kGrowStep};
};

/// A copy of a followed by the characters of b up to b's first zero byte.
ByteString ConcatByteStrings(const ByteString& a, const ByteString& b);
/// A copy of a followed by the characters of the C string s.
ByteString ConcatCString(const ByteString& a, const char* s);
/// "Win": the platform word of the project file's version line.
ByteString PlatformName();

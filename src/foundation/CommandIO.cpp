#include "foundation/CommandIO.h"

#include "foundation/CommandEnabler.h"
#include "foundation/Failure.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

CommandIO::CommandIO(CommandEnabler* root, uint8_t mode) : mode(mode) {
    lineBuffer.reset(new (std::nothrow) char[kLineBufferSize]);
    if (!lineBuffer) RaiseFailure();
    lineBuffer[0] = '\0';
    stack.Append(root);
}

CommandIO::~CommandIO() = default;

char* CommandIO::LineBufferEnd() {
    char* buffer = lineBuffer.get();
    return buffer + strnlen(buffer, kLineBufferSize - 1);
}

int CommandIO::PrintLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(lineBuffer.get(), kLineBufferSize, format, args);
    va_end(args);
    return WriteLine();
}

void CommandIO::PushObject(CommandEnabler* object) { stack.Append(object); }

void CommandIO::PopObject() { stack.RemoveLast(); }

CommandEnabler* CommandIO::TopObject() const {
    return stack.Count() > 0 ? stack[stack.Count() - 1] : nullptr;
}

int CommandIO::ProcessNextCommand() {
    CommandEnabler* top = TopObject();
    if (top == nullptr) {
        CommandEnabler::SetReadingMessage("Error processing command stack while loading scene.");
        return kCommandFailed;
    }
    return top->ProcessCommand(*this);
}

void CommandIO::SkipBlock() {
    char token[kTokenSize];
    int depth = 0;
    while (NextToken(token, sizeof token) == kCommandOk) {
        token[sizeof token - 1] = '\0';
        if (std::strcmp(token, "**EndOfStream**") == 0) return;
        if (std::strcmp(token, "begin") == 0) {
            ++depth;
        } else if (std::strcmp(token, "end") == 0) {
            if (NextToken(token, sizeof token) != kCommandOk) return;
            if (depth == 0) return;
            --depth;
        }
    }
}

int CommandIO::FormatHex(const void* bytes, int count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    constexpr int kMaxBytes = (kLineBufferSize - 1) / 2;
    char* out = lineBuffer.get();
    if (bytes == nullptr || count < 0) count = 0;
    if (count > kMaxBytes) count = kMaxBytes;
    const auto* in = static_cast<const unsigned char*>(bytes);
    for (int i = 0; i < count; ++i) {
        *out++ = kDigits[in[i] >> 4];
        *out++ = kDigits[in[i] & 15];
    }
    *out = '\0';
    return 0;
}

int CommandIO::WriteLogLine() { return 0; }

int CommandIO::Flush() { return writeFailed ? kCommandFailed : kCommandOk; }

bool CommandIO::HasInput() { return true; }

// The number parsers accept what the writers' "%d", "%u", "%f" and "%g" produce and what
// sscanf would take from a token: leading white space, an optional sign, then the number.
// Characters after a real number are ignored; an integer must end the token, since a
// count or size followed by letters ("192ion") is a damaged value, not the number.
static const char* SkipSpaces(const char* first, const char* last) {
    while (first < last &&
           (IsTokenSpace(static_cast<unsigned char>(*first)) || *first == '\v' || *first == '\f'))
        ++first;
    return first;
}

template <typename Real>
static bool ParseReal(const char* token, Real* out) {
    const char* last = token + std::strlen(token);
    const char* first = SkipSpaces(token, last);
    if (first < last && *first == '+' && (first + 1 == last || first[1] != '-')) ++first;
    Real value{};
    auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end == first) return false;
    // No stored field holds a NaN or an infinity, and one from a damaged file spreads
    // into every bound, length and outline worked out from it (and makes the polygon
    // clipper throw): such a value is no number of the text, and the text is refused.
    if (!std::isfinite(value)) {
        CommandEnabler::RefuseRead();
        return false;
    }
    *out = value;
    return true;
}

// A signed decimal integer within the 32-bit range.
static bool ParseInt(const char* token, int* out) {
    const char* last = token + std::strlen(token);
    const char* first = SkipSpaces(token, last);
    if (first < last && *first == '+') ++first;
    long long value = 0;
    auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end == first || end != last || value < INT32_MIN || value > INT32_MAX) return false;
    *out = static_cast<int>(value);
    return true;
}

// An unsigned decimal integer; as with "%u", a leading minus negates it modulo 2^32.
static bool ParseUnsigned(const char* token, uint32_t* out) {
    const char* last = token + std::strlen(token);
    const char* first = SkipSpaces(token, last);
    bool negative = false;
    if (first < last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    unsigned long long value = 0;
    auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end == first || end != last || value > UINT32_MAX) return false;
    uint32_t result = static_cast<uint32_t>(value);
    *out = negative ? 0u - result : result;
    return true;
}

// "on" and "off", or a number as `ParseInt` takes it.
static bool ParseSwitch(const char* token, int* out) {
    if (std::strcmp(token, "on") == 0) {
        *out = 1;
        return true;
    }
    if (std::strcmp(token, "off") == 0) {
        *out = 0;
        return true;
    }
    return ParseInt(token, out);
}

// Room for any number the writers print ("%f" of the largest double takes 316
// characters): a longer token read in part would parse as another number.
static constexpr int kNumberTokenSize = CommandIO::kTokenSize > 512 ? CommandIO::kTokenSize : 512;

// Reads one token and parses it; the target is written only when both succeed.
template <typename T, typename Parse>
static int ReadParsed(CommandIO& stream, T* outValue, Parse parse) {
    char token[kNumberTokenSize];
    if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
    token[sizeof token - 1] = '\0';
    T value{};
    if (!parse(token, &value)) return kCommandFailed;
    *outValue = value;
    return kCommandOk;
}

int CommandIO::ReadDouble(double* outValue) { return ReadParsed(*this, outValue, ParseReal<double>); }

static int ReadDoubles(CommandIO& stream, double* outValues, int count) {
    for (int i = 0; i < count; ++i) {
        if (stream.ReadDouble(outValues + i) != kCommandOk) return kCommandFailed;
    }
    return kCommandOk;
}

int CommandIO::ReadSixDoubles(double* outValues) { return ReadDoubles(*this, outValues, 6); }

int CommandIO::ReadMatrix4(double* outValues) { return ReadDoubles(*this, outValues, 16); }

int CommandIO::ReadPoint3(double* outXyz) { return ReadDoubles(*this, outXyz, 3); }

int CommandIO::ReadPoint2(double* outXy) { return ReadDoubles(*this, outXy, 2); }

int CommandIO::ReadColor(float* outRgba, int count) {
    int components = count == 4 ? 4 : 3;
    for (int i = 0; i < components; ++i) {
        if (ReadParsed(*this, outRgba + i, ParseReal<float>) != kCommandOk) return kCommandFailed;
    }
    return kCommandOk;
}

int CommandIO::ReadSwitch(int* outValue) { return ReadParsed(*this, outValue, ParseSwitch); }

int CommandIO::ReadUnsigned(uint32_t* outValue) { return ReadParsed(*this, outValue, ParseUnsigned); }

int CommandIO::ReadUnsignedLong(uint32_t* outValue) { return ReadUnsigned(outValue); }

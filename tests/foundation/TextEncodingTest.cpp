/*
 * Checks the converters between UTF-8, UTF-16 and UTF-32, and the UTF-8 legality checks, on short
 * inputs with known answers. Converter calls go through Convert, which sets up a guarded target of
 * a chosen size and hands back the result code, how far the source pointer moved and the units
 * written. The tests compare these to pin down where a converter stops: before a character that is
 * illegal, cut short or too big for the room left. Inputs with lone surrogates or values above
 * U+10FFFF also show where Strict and Lenient modes part.
 */
#include "foundation/TextEncoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The two moving pointers are passed by reference, so a converter reports its progress by
// advancing them. The other two pointers mark one past the last unit of source and target.
template <typename From, typename To>
using Converter = UtfResult (*)(const From*&, const From*, To*&, To*, UtfMode);

template <typename From, typename To>
struct Outcome {
    UtfResult result;
    std::size_t consumed;  // source units taken
    std::vector<To> written;
};

// Runs a converter over the whole source with a target of `room` units; the target is
// surrounded by guard values so that a write past its end shows.
template <typename From, typename To>
Outcome<From, To> Convert(Converter<From, To> convert, const std::vector<From>& source, std::size_t room,
                          UtfMode mode) {
    // None of the expected outputs contains 0x5A, so a stray write of any of those units changes a
    // guard.
    constexpr To kGuard = static_cast<To>(0x5A);
    // One extra unit goes before the target and one after it. With room 0 the vector still holds
    // two elements, so front() and back() stay valid and distinct.
    std::vector<To> target(room + 2, kGuard);
    const From* in = source.data();
    To* out = target.data() + 1;
    UtfResult result = convert(in, source.data() + source.size(), out, target.data() + 1 + room, mode);
    // EXPECT is needed here rather than ASSERT, because the ASSERT macros return without a value
    // and this function returns one.
    EXPECT_EQ(target.front(), kGuard);
    EXPECT_EQ(target.back(), kGuard);
    // Both counts come from pointer movement, so a converter that stops early yields just the part
    // it finished. The copy is taken from the first target unit up to where the converter left its
    // output pointer.
    return {result, static_cast<std::size_t>(in - source.data()), std::vector<To>(target.data() + 1, out)};
}

using Bytes = std::vector<std::uint8_t>;
using Units16 = std::vector<char16_t>;
using Units32 = std::vector<char32_t>;

struct Utf16To8Case {
    const char* name;
    Units16 source;
    // Counted in bytes of UTF-8, not in characters: the euro sign 0x20AC takes three.
    std::size_t room;
    UtfMode mode;
    UtfResult result;
    std::size_t consumed;
    Bytes written;
};

TEST(Utf16ToUtf8, Table) {
    const UtfMode S = UtfMode::Strict;
    const UtfMode L = UtfMode::Lenient;
    // The pair D83D DE00 stands for 0x10000 + (0x3D << 10) + 0x200 = U+1F600, which needs four
    // bytes. With three bytes of room nothing is consumed, so both halves are still there for a
    // retry. A high surrogate at the very end gives SourceExhausted even in Lenient mode, since
    // its low half may come with the next block. Followed by 0x41 it is truly alone: Strict stops
    // before it, Lenient encodes it as the three bytes ED A0 BD.
    const Utf16To8Case kCases[] = {
        {"ascii", {0x41}, 8, S, UtfResult::Ok, 1, {0x41}},
        {"two bytes", {0x00E9}, 8, S, UtfResult::Ok, 1, {0xC3, 0xA9}},
        {"three bytes", {0x20AC}, 8, S, UtfResult::Ok, 1, {0xE2, 0x82, 0xAC}},
        {"surrogate pair", {0xD83D, 0xDE00}, 8, S, UtfResult::Ok, 2, {0xF0, 0x9F, 0x98, 0x80}},
        {"exact room", {0x41, 0x20AC}, 4, S, UtfResult::Ok, 2, {0x41, 0xE2, 0x82, 0xAC}},
        {"one byte short stops before the last character",
         {0x41, 0x20AC},
         3,
         S,
         UtfResult::TargetExhausted,
         1,
         {0x41}},
        {"pair does not fit", {0xD83D, 0xDE00}, 3, L, UtfResult::TargetExhausted, 0, {}},
        {"source ends in a high surrogate", {0x41, 0xD83D}, 8, L, UtfResult::SourceExhausted, 1, {0x41}},
        {"strict lone high surrogate", {0xD83D, 0x41}, 8, S, UtfResult::SourceIllegal, 0, {}},
        {"lenient lone high surrogate", {0xD83D, 0x41}, 8, L, UtfResult::Ok, 2, {0xED, 0xA0, 0xBD, 0x41}},
        {"strict lone low surrogate", {0x41, 0xDC00}, 8, S, UtfResult::SourceIllegal, 1, {0x41}},
        {"lenient lone low surrogate", {0xDC00}, 8, L, UtfResult::Ok, 1, {0xED, 0xB0, 0x80}},
        {"empty source", {}, 0, S, UtfResult::Ok, 0, {}},
    };
    for (const Utf16To8Case& c : kCases) {
        // The row name is also attached to guard failures raised inside Convert.
        SCOPED_TRACE(c.name);
        auto outcome = Convert<char16_t, std::uint8_t>(Utf16ToUtf8, c.source, c.room, c.mode);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.consumed, c.consumed);
        EXPECT_EQ(outcome.written, c.written);
    }
}

// Shows how the UTF-16 reader combines pairs, treats lone halves in each mode, and behaves when
// the target fills up.
TEST(Utf16ToUtf32, PairsAndLoneSurrogates) {
    auto pair = Convert<char16_t, char32_t>(Utf16ToUtf32, {0xD83D, 0xDE00, 0x41}, 4, UtfMode::Strict);
    EXPECT_EQ(pair.result, UtfResult::Ok);
    EXPECT_EQ(pair.written, (Units32{0x1F600, 0x41}));

    // In Lenient mode the lone half passes through with its own value, and the 0x41 after it is
    // still read as a separate character.
    auto lenient = Convert<char16_t, char32_t>(Utf16ToUtf32, {0xD83D, 0x41}, 4, UtfMode::Lenient);
    EXPECT_EQ(lenient.result, UtfResult::Ok);
    EXPECT_EQ(lenient.written, (Units32{0xD83D, 0x41}));

    auto strict = Convert<char16_t, char32_t>(Utf16ToUtf32, {0x41, 0xDE00}, 4, UtfMode::Strict);
    EXPECT_EQ(strict.result, UtfResult::SourceIllegal);
    EXPECT_EQ(strict.consumed, 1u);

    // The single target unit goes to 0x41. The pair then finds no room, and the source stays
    // before its high half: consumed is 1, not 2 or 3.
    auto full = Convert<char16_t, char32_t>(Utf16ToUtf32, {0x41, 0xD83D, 0xDE00}, 1, UtfMode::Strict);
    EXPECT_EQ(full.result, UtfResult::TargetExhausted);
    EXPECT_EQ(full.consumed, 1u);
}

// One row drives both decoders, so the result and the consumed count must be the same whether the
// target is UTF-16 or UTF-32; only the written units differ.
struct Utf8Case {
    const char* name;
    Bytes source;
    UtfMode mode;
    UtfResult result;
    std::size_t consumed;
    Units16 utf16;
    Units32 utf32;
};

TEST(Utf8Decoding, ValidAndIllFormedInput) {
    const UtfMode S = UtfMode::Strict;
    const UtfMode L = UtfMode::Lenient;
    // The ill-formed rows mostly use Lenient mode to show that it does not excuse malformed UTF-8.
    // ED A0 80 would decode to the surrogate U+D800 and F4 90 80 80 to 0x110000, and both are
    // refused. E2 82 at the end is different: the bytes so far are fine but a third is due, so the
    // answer is SourceExhausted, with the source left at E2.
    const Utf8Case kCases[] = {
        {"ascii and two bytes", {0x41, 0xC3, 0xA9}, S, UtfResult::Ok, 3, {0x41, 0xE9}, {0x41, 0xE9}},
        {"four bytes", {0xF0, 0x9F, 0x98, 0x80}, S, UtfResult::Ok, 4, {0xD83D, 0xDE00}, {0x1F600}},
        {"largest code point", {0xF4, 0x8F, 0xBF, 0xBF}, S, UtfResult::Ok, 4, {0xDBFF, 0xDFFF}, {0x10FFFF}},
        {"sequence cut by the end", {0x41, 0xE2, 0x82}, S, UtfResult::SourceExhausted, 1, {0x41}, {0x41}},
        {"overlong two bytes", {0xC0, 0x80}, L, UtfResult::SourceIllegal, 0, {}, {}},
        {"overlong three bytes", {0x41, 0xE0, 0x80, 0x80}, L, UtfResult::SourceIllegal, 1, {0x41}, {0x41}},
        {"encoded surrogate", {0xED, 0xA0, 0x80}, L, UtfResult::SourceIllegal, 0, {}, {}},
        {"above U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, L, UtfResult::SourceIllegal, 0, {}, {}},
        {"stray continuation byte", {0x80, 0x41}, L, UtfResult::SourceIllegal, 0, {}, {}},
        {"lead without its trailing byte", {0xC3, 0x28}, S, UtfResult::SourceIllegal, 0, {}, {}},
        {"five-byte form", {0xF8, 0x88, 0x80, 0x80, 0x80}, L, UtfResult::SourceIllegal, 0, {}, {}},
    };
    for (const Utf8Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Eight units are more than any row writes, so TargetExhausted cannot hide the result
        // under test.
        auto to16 = Convert<std::uint8_t, char16_t>(Utf8ToUtf16, c.source, 8, c.mode);
        EXPECT_EQ(to16.result, c.result);
        EXPECT_EQ(to16.consumed, c.consumed);
        EXPECT_EQ(to16.written, c.utf16);
        auto to32 = Convert<std::uint8_t, char32_t>(Utf8ToUtf32, c.source, 8, c.mode);
        EXPECT_EQ(to32.result, c.result);
        EXPECT_EQ(to32.consumed, c.consumed);
        EXPECT_EQ(to32.written, c.utf32);
    }
}

// A decoder knows that a character does not fit only after reading its bytes, so it must move the
// source back to the lead byte. Otherwise a caller that continues with a fresh target would lose
// the character.
TEST(Utf8Decoding, TargetFullRewindsToTheCharacter) {
    auto pair =
        Convert<std::uint8_t, char16_t>(Utf8ToUtf16, {0x41, 0xF0, 0x9F, 0x98, 0x80}, 2, UtfMode::Strict);
    EXPECT_EQ(pair.result, UtfResult::TargetExhausted);
    EXPECT_EQ(pair.consumed, 1u);
    // One unit was still free, but half a surrogate pair must not be written into it.
    EXPECT_EQ(pair.written, (Units16{0x41}));

    auto single = Convert<std::uint8_t, char32_t>(Utf8ToUtf32, {0x41, 0xC3, 0xA9}, 1, UtfMode::Strict);
    EXPECT_EQ(single.result, UtfResult::TargetExhausted);
    EXPECT_EQ(single.consumed, 1u);
}

// The two encoders differ on bad values. A surrogate stops both in Strict mode; in Lenient mode
// UTF-16 output gets U+FFFD while UTF-8 output gets the surrogate's own three bytes. A value above
// U+10FFFF does not stop a Strict run: the converter goes on and still returns SourceIllegal at
// the end.
TEST(Utf32Encoding, Table) {
    // Utf32ToUtf16
    auto pair = Convert<char32_t, char16_t>(Utf32ToUtf16, {0x1F600, 0x41}, 4, UtfMode::Strict);
    EXPECT_EQ(pair.result, UtfResult::Ok);
    EXPECT_EQ(pair.written, (Units16{0xD83D, 0xDE00, 0x41}));

    auto strictSurrogate =
        Convert<char32_t, char16_t>(Utf32ToUtf16, {0x41, 0xD800, 0x42}, 4, UtfMode::Strict);
    EXPECT_EQ(strictSurrogate.result, UtfResult::SourceIllegal);
    EXPECT_EQ(strictSurrogate.consumed, 1u);
    EXPECT_EQ(strictSurrogate.written, (Units16{0x41}));

    auto lenientSurrogate = Convert<char32_t, char16_t>(Utf32ToUtf16, {0xD800, 0x42}, 4, UtfMode::Lenient);
    EXPECT_EQ(lenientSurrogate.result, UtfResult::Ok);
    EXPECT_EQ(lenientSurrogate.written, (Units16{0xFFFD, 0x42}));

    auto strictBeyond = Convert<char32_t, char16_t>(Utf32ToUtf16, {0x110000, 0x42}, 4, UtfMode::Strict);
    EXPECT_EQ(strictBeyond.result, UtfResult::SourceIllegal);  // reported, skipped, went on
    EXPECT_EQ(strictBeyond.consumed, 2u);
    EXPECT_EQ(strictBeyond.written, (Units16{0x42}));

    auto lenientBeyond = Convert<char32_t, char16_t>(Utf32ToUtf16, {0x110000, 0x42}, 4, UtfMode::Lenient);
    EXPECT_EQ(lenientBeyond.result, UtfResult::Ok);
    EXPECT_EQ(lenientBeyond.written, (Units16{0xFFFD, 0x42}));

    // After 0x41 one unit is left and U+1F600 needs two, so the source stays at the second
    // character.
    auto pairNoRoom = Convert<char32_t, char16_t>(Utf32ToUtf16, {0x41, 0x1F600}, 2, UtfMode::Strict);
    EXPECT_EQ(pairNoRoom.result, UtfResult::TargetExhausted);
    EXPECT_EQ(pairNoRoom.consumed, 1u);

    // Utf32ToUtf8
    auto encoded = Convert<char32_t, std::uint8_t>(Utf32ToUtf8, {0x10FFFF}, 4, UtfMode::Strict);
    EXPECT_EQ(encoded.result, UtfResult::Ok);
    EXPECT_EQ(encoded.written, (Bytes{0xF4, 0x8F, 0xBF, 0xBF}));

    // Here the value beyond the range leaves EF BF BD, the UTF-8 form of U+FFFD, in the output,
    // whereas the Strict UTF-16 run above leaves nothing in its place.
    auto beyond = Convert<char32_t, std::uint8_t>(Utf32ToUtf8, {0x110000, 0x41}, 8, UtfMode::Strict);
    EXPECT_EQ(beyond.result, UtfResult::SourceIllegal);
    EXPECT_EQ(beyond.consumed, 2u);
    EXPECT_EQ(beyond.written, (Bytes{0xEF, 0xBF, 0xBD, 0x41}));

    auto strictLow = Convert<char32_t, std::uint8_t>(Utf32ToUtf8, {0x41, 0xDFFF}, 8, UtfMode::Strict);
    EXPECT_EQ(strictLow.result, UtfResult::SourceIllegal);
    EXPECT_EQ(strictLow.consumed, 1u);

    auto lenientLow = Convert<char32_t, std::uint8_t>(Utf32ToUtf8, {0xDFFF}, 8, UtfMode::Lenient);
    EXPECT_EQ(lenientLow.result, UtfResult::Ok);
    EXPECT_EQ(lenientLow.written, (Bytes{0xED, 0xBF, 0xBF}));

    // The euro sign needs three bytes and only two remain after 0x41; no partial sequence may
    // appear.
    auto noRoom = Convert<char32_t, std::uint8_t>(Utf32ToUtf8, {0x41, 0x20AC}, 3, UtfMode::Strict);
    EXPECT_EQ(noRoom.result, UtfResult::TargetExhausted);
    EXPECT_EQ(noRoom.consumed, 1u);
    EXPECT_EQ(noRoom.written, (Bytes{0x41}));
}

TEST(IsLegalUtf8, Table) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool legal;
    };
    // Legal and illegal rows sit on either side of the limits. E0 A0 80 is U+0800, the first value
    // that needs three bytes, while E0 80 80 spells zero in three. ED 9F BF is U+D7FF, just below
    // the surrogates. C1 BF would be 0x7F, which fits in one byte.
    const Case kCases[] = {
        {"ascii", {0x41}, true},
        {"two bytes", {0xC2, 0x80}, true},
        {"smallest three bytes", {0xE0, 0xA0, 0x80}, true},
        {"last before surrogates", {0xED, 0x9F, 0xBF}, true},
        {"smallest four bytes", {0xF0, 0x90, 0x80, 0x80}, true},
        {"largest", {0xF4, 0x8F, 0xBF, 0xBF}, true},
        {"overlong C0 80", {0xC0, 0x80}, false},
        {"overlong C1 BF", {0xC1, 0xBF}, false},
        {"overlong E0 80 80", {0xE0, 0x80, 0x80}, false},
        {"surrogate ED A0 80", {0xED, 0xA0, 0x80}, false},
        {"overlong F0 80 80 80", {0xF0, 0x80, 0x80, 0x80}, false},
        {"beyond F4 90 80 80", {0xF4, 0x90, 0x80, 0x80}, false},
        {"lead F5", {0xF5, 0x80, 0x80, 0x80}, false},
        {"bad trailing byte", {0xE2, 0x28, 0xAC}, false},
        {"lone continuation", {0x80}, false},
        {"five bytes", {0xF8, 0x88, 0x80, 0x80, 0x80}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsLegalUtf8(c.bytes.data(), static_cast<int>(c.bytes.size())), c.legal);
    }
    // A length of zero is not legal, although the byte at the pointer is a good one.
    EXPECT_FALSE(IsLegalUtf8(kCases[0].bytes.data(), 0));

    const Bytes euro = {0xE2, 0x82, 0xAC};
    // This variant takes the end of the data instead of a length. The lead byte E2 asks for three
    // bytes, so the same text is refused when the end lies after two.
    EXPECT_TRUE(IsLegalUtf8Sequence(euro.data(), euro.data() + 3));
    EXPECT_FALSE(IsLegalUtf8Sequence(euro.data(), euro.data() + 2));
}

}  // namespace

#pragma once

#include "foundation/CommandEnabler.h"
#include "foundation/CommandIO.h"
#include "foundation/FloatColor.h"
#include "foundation/GrowArray.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

/// Pieces shared by the shaders whose parameters live in one record (the same struct as
/// their presets): Grid, Cloudy Noise and Cellular.

namespace materials::detail {

/// The stored word of a 1-based code; a code outside the list writes the first word.
template <std::size_t N>
const char* WordOfCode(const char* const (&words)[N], int32_t code) {
    return code >= 1 && static_cast<std::size_t>(code) <= N ? words[code - 1] : words[0];
}

/// The 1-based code of a stored word; any other word reads as 1.
template <std::size_t N>
int32_t CodeOfWord(const char* const (&words)[N], const char* word) {
    for (std::size_t i = 0; i < N; ++i) {
        if (std::strcmp(words[i], word) == 0) return static_cast<int32_t>(i + 1);
    }
    return 1;
}

/// Sets a straight colour and its premultiplied twin together.
inline void SetColorPair(FloatColor& straight, FloatColor& premultiplied, const FloatColor& color) {
    straight = color;
    premultiplied = color;
    premultiplied.Premultiply();
}

/// A preset list built by `Fill` at the first call and never changed afterwards.
template <class Record, void (*Fill)(GrowArray<Record>&)>
const GrowArray<Record>& PresetsFilledOnce() {
    static GrowArray<Record> presets;
    if (presets.Count() == 0) Fill(presets);
    return presets;
}

// The key handlers below read one field into a copy of the shader's record and hand the
// copy back through the shader's setter, so whatever depends on the record is rebuilt.
// On a failed read the shader keeps its values.
//
// `Access` names the shader and its record:
//     using ShaderType = ...; using RecordType = ...;
//     static const RecordType& Get(const ShaderType&);
//     static void Set(ShaderType&, const RecordType&);

template <class Access, class ReadFn>
int EditRecord(CommandEnabler& object, ReadFn read) {
    auto& shader = static_cast<typename Access::ShaderType&>(object);
    typename Access::RecordType record = Access::Get(shader);
    if (!read(record)) return kCommandFailed;
    Access::Set(shader, record);
    return kCommandOk;
}

template <class Access, double Access::RecordType::*Field>
int ReadRecordDouble(CommandIO& stream, CommandEnabler& object) {
    return EditRecord<Access>(object, [&stream](typename Access::RecordType& record) {
        return stream.ReadDouble(&(record.*Field)) == kCommandOk;
    });
}

template <class Access, int32_t Access::RecordType::*Field>
int ReadRecordInt(CommandIO& stream, CommandEnabler& object) {
    return EditRecord<Access>(object, [&stream](typename Access::RecordType& record) {
        return stream.ReadSwitch(&(record.*Field)) == kCommandOk;
    });
}

/// Any non-zero integer switches the field on.
template <class Access, bool Access::RecordType::*Field>
int ReadRecordSwitch(CommandIO& stream, CommandEnabler& object) {
    return EditRecord<Access>(object, [&stream](typename Access::RecordType& record) {
        int value = 0;
        if (stream.ReadSwitch(&value) != kCommandOk) return false;
        record.*Field = value != 0;
        return true;
    });
}

template <class Access, uint32_t Access::RecordType::*Field>
int ReadRecordUnsigned(CommandIO& stream, CommandEnabler& object) {
    return EditRecord<Access>(object, [&stream](typename Access::RecordType& record) {
        return stream.ReadUnsignedLong(&(record.*Field)) == kCommandOk;
    });
}

/// Channels missing from the stream keep the field's old values. With `Assign`, the colour
/// goes through that setter of the record (which may keep derived colours in step).
template <class Access, FloatColor Access::RecordType::*Field,
          void (Access::RecordType::*Assign)(const FloatColor&) = nullptr>
int ReadRecordColor(CommandIO& stream, CommandEnabler& object) {
    return EditRecord<Access>(object, [&stream](typename Access::RecordType& record) {
        const FloatColor& old = record.*Field;
        float rgba[4] = {old.red, old.green, old.blue, old.alpha};
        if (stream.ReadColor(rgba, 4) != kCommandOk) return false;
        const FloatColor color{rgba[0], rgba[1], rgba[2], rgba[3]};
        if constexpr (Assign == nullptr)
            record.*Field = color;
        else
            (record.*Assign)(color);
        return true;
    });
}

/// Reads one token and stores `FromToken(token)` in the field.
template <class Access, auto Field, auto FromToken>
int ReadRecordToken(CommandIO& stream, CommandEnabler& object) {
    char token[CommandIO::kTokenSize];
    if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
    return EditRecord<Access>(object, [&token](typename Access::RecordType& record) {
        record.*Field = FromToken(token);
        return true;
    });
}

/// Reads a stored word of `Words` into a 1-based code field (see `CodeOfWord`).
template <class Access, int32_t Access::RecordType::*Field, const auto& Words>
int ReadRecordWord(CommandIO& stream, CommandEnabler& object) {
    char word[CommandIO::kTokenSize];
    if (stream.NextToken(word, sizeof word) != kCommandOk) return kCommandFailed;
    return EditRecord<Access>(object, [&word](typename Access::RecordType& record) {
        record.*Field = CodeOfWord(Words, word);
        return true;
    });
}

}  // namespace materials::detail

#pragma once

// A panel's saved-state record written to a file and read back as a project file holds it,
// thumbnails in their binary form included.

#include "foundation/AFileIO.h"
#include "foundation/CommandIO.h"
#include "toolkit/qvUIState.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace uistatefiles {

/// The record's body and end line as the file holds them.
inline std::string WriteRecord(qvUIState& state, const tolbtest::TempDir& dir) {
    const std::string path = dir.File("state.txt");
    AFileIO writer(nullptr, 1);
    EXPECT_EQ(writer.OpenOutput(path.c_str()), 0);
    writer.PushObject(&state);
    state.WriteBody(writer);
    writer.PrintLine("end %s\n", state.ClassName());
    writer.PopObject();
    EXPECT_EQ(writer.CloseOutput(), 0);
    return tolbtest::ReadWholeFile(path);
}

/// Reads the keys of a record's body (with its end line) into the record; whether its end
/// line closed the record.
inline bool ReadRecord(qvUIState& state, const std::string& text, const tolbtest::TempDir& dir) {
    const std::string path = dir.File("read.txt");
    EXPECT_TRUE(tolbtest::WriteWholeFile(path, text));
    AFileIO reader(nullptr, 1);
    EXPECT_EQ(reader.OpenInput(path.c_str()), 0);
    const int depth = reader.StackDepth();
    reader.PushObject(&state);
    for (int lines = 0; reader.StackDepth() > depth && reader.HasInput() && lines < 100; ++lines)
        if (reader.ProcessNextCommand() == kCommandEndOfInput) break;
    return reader.StackDepth() == depth;
}

}  // namespace uistatefiles

#pragma once

#include "toolkit/qvUIState.h"

#include <cstdint>
#include <string>

namespace panels::detail {

/// The saved state of a swatch bin: its scroll position and, for the object-style bin, the
/// names layout. Its class name is the bin's state class ("DravMaterialStylePanelUIState"
/// and so on).
class BinUIState : public qvUIState {
public:
    BinUIState(const char* className, bool withNames);

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return className.c_str(); }

    int32_t scrollPosition = 0;
    bool showNames = false;

private:
    static int ReadScroll(CommandIO& stream, CommandEnabler& object);
    static int ReadShowNames(CommandIO& stream, CommandEnabler& object);
    static int ReadEnd(CommandIO& stream, CommandEnabler& object);

    std::string className;
    bool withNames;
};

}  // namespace panels::detail

#pragma once

#include "foundation/CommandEnabler.h"

/// The base of the records in which docked panels save their user-interface state into
/// workspaces and projects. It adds nothing but its class name; each panel's record
/// supplies its keys, its table and the class name "<panel class>UIState".
class qvUIState : public CommandEnabler {
public:
    qvUIState() = default;
    ~qvUIState() override = default;

    /// Writes nothing.
    int WriteBody(CommandIO&) override { return 0; }
    const char* ClassName() const override { return "qvUIState"; }
};

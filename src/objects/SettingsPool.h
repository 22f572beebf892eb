#pragma once

#include <memory>

class Settings;

/// The settings records ports and links hold. A record of a class that shares its equals
/// (`Settings::SameValues`) is held once for every port given equal settings: the ports
/// of a long text's letters, each handed the same values for its level, would otherwise
/// each keep a copy. A shared record is never written; a port given other settings takes
/// another record. Thread-safe.
class SettingsPool {
public:
    /// A record equal to `value`: one already held elsewhere when its class shares its
    /// equals and one is held, else a new clone (`Settings::Clone`).
    static std::shared_ptr<Settings> Share(const Settings& value);
};

#pragma once

#include "objects/Settings.h"

#include "foundation/ByteString.h"
#include "foundation/NameTable.h"

#include <memory>

class OutputPort;
class SceneMember;

/// One input of a port: names a scene member (a counted name reference that follows
/// renames) and, once resolved, one of that member's ports. Optional required settings
/// are pushed into the source before its value is read; the owner port counts as outdated
/// while the source holds other settings.
///
/// A link is a field of the member that owns its port, constructed after the port and
/// destroyed with it. When the source port dies first (its member was deleted) the link
/// is disconnected, so a stale link never reaches a destroyed member.
class InputLink {
public:
    /// Stores the owner and name, no target, no source, no required settings, and appends
    /// the link to the owner's input list.
    InputLink(OutputPort& owner, const char* name);
    /// Leaves the source's reader list; releases the target reference.
    ~InputLink();
    InputLink(const InputLink&) = delete;
    InputLink& operator=(const InputLink&) = delete;

    /// Binds the link to the port of that name of the member the reference names.
    /// A port name the member lacks reports "bad link" as a diagnostic and changes
    /// nothing; the same member and port again change nothing; another port re-targets the
    /// link, makes the owner dirty and empties its value. A reference that names no member
    /// makes the owner dirty and empties its value.
    void Resolve(const NameRef& member, const char* portName);
    /// `Resolve` with the member's own name reference.
    void Resolve(const SceneMember& member, const char* portName);
    /// Stores a copy of the settings (possibly one shared with other links and ports,
    /// `SettingsPool`) when there are none, or when the stored ones (receiver) differ from
    /// them. Sets no dirty flag: the owner sees the change through
    /// its freshness test.
    void SetRequiredSettings(const Settings& settings);
    /// The source's value (after pushing the required settings into it), or null when the
    /// link has no source or the source cannot compute.
    void* GetSourceValue();
    /// The per-link freshness test: a source, agreeing settings, a source stamp strictly
    /// older than the owner's, and a source that is up to date itself.
    bool IsCurrent();
    /// `Touch` on the source when connected.
    void TouchSource();

    OutputPort& Owner() const { return *owner; }
    const ByteString& Name() const { return *name; }
    const NameRef& Target() const { return target; }
    /// The resolved source port, or null.
    OutputPort* Source() const { return source; }
    bool IsConnected() const { return source != nullptr; }
    Settings* RequiredSettings() const { return required.get(); }

private:
    friend class OutputPort;

    void SetSource(OutputPort* port);
    /// Called by a dying source port.
    void Disconnect() { source = nullptr; }

    OutputPort* owner;
    /// Held once for the whole process (`PortNamePool`).
    const ByteString* name;
    /// The owner's next input (the owner's input list).
    InputLink* nextInput = nullptr;
    /// Neighbours among the links that read the same source (the source's reader list).
    InputLink* prevConsumer = nullptr;
    InputLink* nextConsumer = nullptr;
    NameRef target;
    OutputPort* source = nullptr;
    /// Never written: it may be shared.
    std::shared_ptr<Settings> required;
};

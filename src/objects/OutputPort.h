#pragma once

#include "objects/Settings.h"

#include "foundation/ByteString.h"
#include "foundation/GrowArray.h"

#include <cstdint>
#include <memory>

class InputLink;
class SceneMember;

/// The process-wide stamp counter of the port dataflow. Every user increments it first
/// and then takes the new value, so stamps are unique and increase; 0 is older than any
/// stamp handed out. Never reset. Host thread only.
extern uint32_t PortStampCounter;
/// While set, every port reports itself up to date: `Get` answers the current value and
/// nothing is validated or recomputed (the software renderer's pixel and shadow work).
extern bool PortFreezeFlag;

/// Increments `PortStampCounter` and answers the new value.
uint32_t NextPortStamp();

/// One cached value derived from a scene member (a flattened outline, a mesh, a box ...)
/// together with the `Settings` it was computed for. The value is recomputed only when it
/// is pulled (`Get`) and found outdated: its settings changed, its dirty flag is set, or
/// one of its sources (reached through `InputLink`s) is newer or outdated itself.
///
/// A port is a field of the member that owns it and dies with it. Its input links are
/// fields of the same member; the port lists them but does not own them. Links that read
/// this port are told when it is destroyed, so no link ever reaches a dead port.
class OutputPort {
public:
    /// Stores the name and owner; no settings, not dirty, stamp 0, no inputs. The owner
    /// then registers the port (`SceneMember::AddNamedPort`) and constructs its links.
    OutputPort(SceneMember& owner, const char* name);
    /// Disconnects every link that reads this port (their source becomes null).
    virtual ~OutputPort();
    OutputPort(const OutputPort&) = delete;
    OutputPort& operator=(const OutputPort&) = delete;

    /// Fills the cached value from the settings (the port's own copy, possibly null) and
    /// from the values of the input links. False when it cannot (an input unconnected or
    /// delivering nothing). Touches neither the dirty flag nor the stamp.
    virtual bool Compute(Settings* settings) = 0;
    /// The address of the cached value.
    virtual void* Result() = 0;
    /// Empties the cached value where it holds storage; nothing here.
    virtual void ClearResult() {}
    /// Frees the cached value's storage for `ReleaseValue`; false (nothing freed) for a
    /// port that keeps its value, as here.
    virtual bool FreeResult() { return false; }
    /// False when the value must be recomputed. Sets the dirty flag of this port (and of
    /// every outdated source on the way) when it finds the value outdated.
    virtual bool IsUpToDate();
    /// True when at least one input link has no source.
    virtual bool HasUnconnectedInput() const;
    /// Adopts new settings: a copy is stored (and the port made dirty) when the port has
    /// none yet or when `settings` (receiver) differ from the cached copy. The copy may be
    /// one record held for every port given the same (`SettingsPool`).
    virtual void SetSettings(const Settings& settings);
    /// `SetSettings`, then `Get`.
    virtual void* GetWith(const Settings& settings);
    /// The value brought up to date, or null when `Compute` failed (the port then stays
    /// dirty with its old stamp and tries again on the next `Get`).
    virtual void* Get();

    /// Gives up the storage of a current value whose consumers have taken what they need
    /// from it (an intermediate of a build that is kept elsewhere). The port stays
    /// current: its stamp and dirty flag do not change, so no consumer sees a newer
    /// source, and the next `Get` computes the value again from the same settings and
    /// sources. Nothing happens while the port is outdated or computing.
    void ReleaseValue();
    /// Whether the value was released and not computed again since.
    bool IsReleased() const { return released; }

    /// Clears the dirty flag, takes a new stamp, then touches every connected source in
    /// input order (so the sources end newer than this port).
    void Touch();
    void* GetValue() { return Get(); }
    void* GetValueWith(const Settings& settings) { return GetWith(settings); }

    /// `Get` as the port class's value type; the caller names the type the port holds.
    template <class T>
    T* GetAs() {
        return static_cast<T*>(Get());
    }

    const ByteString& Name() const { return *name; }
    SceneMember& Owner() const { return *owner; }
    /// The port's copy of the settings its value was last asked for; null before the first
    /// `SetSettings`.
    Settings* CachedSettings() const { return settings.get(); }
    bool IsDirty() const { return dirty; }
    void SetDirty() { dirty = true; }
    /// The version of the value: the stamp taken when it was last computed or written.
    uint32_t Stamp() const { return stamp; }
    /// Gives the port a new stamp; for code that changes the value in place, so that its
    /// consumers see a newer source.
    void TakeNewStamp() { stamp = NextPortStamp(); }
    int32_t InputCount() const { return inputCount; }
    /// The input of that index (construction order); walks the list, which is short.
    InputLink& Input(int32_t i) const;

protected:
    /// Takes a copy of the settings (`SettingsPool`) in place of the port's record, which
    /// it lets go, without a dirty flag or a new stamp: for a compute that changes what it
    /// was given (a compute must not write a record other ports may hold).
    void AdoptSettings(const Settings& newSettings);

private:
    friend class InputLink;

    void AddInput(InputLink* link);
    void AddConsumer(InputLink* link);
    void RemoveConsumer(InputLink* link);

    /// Held once for the whole process (`PortNamePool`).
    const ByteString* name;
    /// Possibly shared with other ports and links (`SettingsPool`): never written.
    std::shared_ptr<Settings> settings;
    uint32_t stamp = 0;
    int32_t inputCount = 0;
    /// The input links in construction order, chained through the links themselves: they
    /// are fields of the same member and never leave the port, and a list of their own
    /// would cost every port of every letter a block on the heap.
    InputLink* firstInput = nullptr;
    InputLink* lastInput = nullptr;
    SceneMember* owner;
    /// The links whose source is this port (disconnected when the port dies), chained
    /// both ways through the links: every port of every letter is read by a link or two,
    /// and a list block of its own per port cost more than the links; thousands of
    /// letters' links on one style port each leave in constant time.
    InputLink* firstConsumer = nullptr;
    bool dirty = false;
    /// Re-entry guards: a cycle of links answers "outdated" and "no value" instead of
    /// recursing without end.
    bool validating = false;
    bool computing = false;
    bool touching = false;
    /// The value's storage was given up (`ReleaseValue`); `Get` computes it again.
    bool released = false;
};

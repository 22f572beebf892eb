/*
 * Connects a port's input to the port it reads and keeps both sides of that connection in step.
 * Binding looks up the source by member and port name, enters the link in the source's reader list
 * and marks the owner dirty. Reading then pushes the required settings into the source before
 * taking its value.
 */
#include "objects/InputLink.h"

#include "objects/OutputPort.h"
#include "objects/SettingsPool.h"
#include "scene/PortNamePool.h"
#include "scene/SceneMember.h"

#include "foundation/Diagnostics.h"

InputLink::InputLink(OutputPort& owner, const char* name)
    : owner(&owner), name(&PortNamePool::Intern(name)) {
    owner.AddInput(this);
}

InputLink::~InputLink() {
    if (source != nullptr) source->RemoveConsumer(this);
}

void InputLink::SetSource(OutputPort* port) {
    if (port == source) return;
    // Leave the old list before joining the new one: the link has a single pair of neighbour
    // pointers, so it can stand in only one reader list at a time.
    if (source != nullptr) source->RemoveConsumer(this);
    source = port;
    if (source != nullptr) source->AddConsumer(this);
}

void InputLink::Resolve(const NameRef& member, const char* portName) {
    member.Resolve();
    auto* holder = static_cast<SceneMember*>(member.Value());
    if (holder == nullptr) {
        owner->SetDirty();
        owner->ClearResult();
        return;
    }
    OutputPort* port = holder->FindNamedPort(portName);
    if (port == nullptr) {
        // A console trace for developers; the link keeps whatever it had.
        ReportDiagnostic("bad link\n");
        return;
    }
    // Both are compared because a dying source clears only `source`; the same member must then
    // connect again.
    if (target.Equals(member) && source == port) return;
    target.Assign(member);
    SetSource(port);
    owner->SetDirty();
    owner->ClearResult();
}

void InputLink::Resolve(const SceneMember& member, const char* portName) { Resolve(member.GetNameRef(), portName); }

void InputLink::SetRequiredSettings(const Settings& settings) {
    if (required != nullptr && !required->Differs(settings)) return;
    required = SettingsPool::Share(settings);
}

void* InputLink::GetSourceValue() {
    if (source == nullptr) return nullptr;
    if (required != nullptr) source->SetSettings(*required);
    return source->Get();
}

bool InputLink::IsCurrent() {
    if (source == nullptr) return false;
    if (required != nullptr) {
        const Settings* held = source->CachedSettings();
        if (held == nullptr || required->Differs(*held)) return false;
    }
    // Strictly older: stamps 7 and 7 count as outdated, 7 and 8 go on to the source's own test.
    if (!(source->Stamp() < owner->Stamp())) return false;
    return source->IsUpToDate();
}

void InputLink::TouchSource() {
    if (source != nullptr) source->Touch();
}

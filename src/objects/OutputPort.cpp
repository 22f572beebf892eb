#include "objects/OutputPort.h"

#include "objects/InputLink.h"
#include "objects/SettingsPool.h"

#include "scene/PortNamePool.h"

#include <cassert>

uint32_t PortStampCounter = 0;
bool PortFreezeFlag = false;

uint32_t NextPortStamp() {
    ++PortStampCounter;
    return PortStampCounter;
}

OutputPort::OutputPort(SceneMember& owner, const char* name)
    : name(&PortNamePool::Intern(name)), owner(&owner) {}

OutputPort::~OutputPort() {
    while (firstConsumer != nullptr) {
        InputLink* link = firstConsumer;
        firstConsumer = link->nextConsumer;
        link->prevConsumer = nullptr;
        link->nextConsumer = nullptr;
        link->Disconnect();
    }
}

void OutputPort::AddInput(InputLink* link) {
    if (lastInput != nullptr)
        lastInput->nextInput = link;
    else
        firstInput = link;
    lastInput = link;
    ++inputCount;
}

InputLink& OutputPort::Input(int32_t i) const {
    assert(i >= 0 && i < inputCount && "input index out of range");
    InputLink* link = firstInput;
    for (; i > 0; --i) link = link->nextInput;
    return *link;
}

void OutputPort::AddConsumer(InputLink* link) {
    link->prevConsumer = nullptr;
    link->nextConsumer = firstConsumer;
    if (firstConsumer != nullptr) firstConsumer->prevConsumer = link;
    firstConsumer = link;
}

void OutputPort::RemoveConsumer(InputLink* link) {
    if (link->prevConsumer != nullptr)
        link->prevConsumer->nextConsumer = link->nextConsumer;
    else if (firstConsumer == link)
        firstConsumer = link->nextConsumer;
    if (link->nextConsumer != nullptr) link->nextConsumer->prevConsumer = link->prevConsumer;
    link->prevConsumer = nullptr;
    link->nextConsumer = nullptr;
}

bool OutputPort::IsUpToDate() {
    if (PortFreezeFlag) return true;
    if (dirty) return false;
    // A cycle of links leads back here while the walk is still running: such a port is
    // never fresh, and answering so ends the walk.
    if (validating) return false;
    validating = true;
    bool current = true;
    for (InputLink* link = firstInput; link != nullptr; link = link->nextInput) {
        if (!link->IsCurrent()) {
            current = false;
            break;
        }
    }
    validating = false;
    if (!current) dirty = true;
    return current;
}

bool OutputPort::HasUnconnectedInput() const {
    for (const InputLink* link = firstInput; link != nullptr; link = link->nextInput) {
        if (!link->IsConnected()) return true;
    }
    return false;
}

void OutputPort::SetSettings(const Settings& newSettings) {
    if (settings == nullptr) {
        settings = SettingsPool::Share(newSettings);
        dirty = true;
        return;
    }
    if (!newSettings.Differs(*settings)) return;
    settings = SettingsPool::Share(newSettings);
    dirty = true;
}

void* OutputPort::GetWith(const Settings& newSettings) {
    SetSettings(newSettings);
    return Get();
}

void* OutputPort::Get() {
    const bool current = IsUpToDate();
    if (current && !released) return Result();
    if (computing) return nullptr;  // reached again through a cycle of links
    computing = true;
    released = false;
    const bool ok = Compute(settings.get());
    computing = false;
    if (!ok) {
        // A released value computed again from unchanged sources is expected to succeed;
        // when it does not, what is left must not pass for the current value.
        if (current) dirty = true;
        return nullptr;
    }
    // A released value is the same value again: consumers that took it stay current.
    if (!current) {
        dirty = false;
        stamp = NextPortStamp();
    }
    return Result();
}

void OutputPort::AdoptSettings(const Settings& newSettings) { settings = SettingsPool::Share(newSettings); }

void OutputPort::ReleaseValue() {
    if (dirty || computing || released) return;
    released = FreeResult();
}

void OutputPort::Touch() {
    if (touching) return;  // a cycle of links: every port on it is touched once
    touching = true;
    dirty = false;
    stamp = NextPortStamp();
    for (InputLink* link = firstInput; link != nullptr; link = link->nextInput) link->TouchSource();
    touching = false;
}

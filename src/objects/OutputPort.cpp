#include "objects/OutputPort.h"

#include "objects/InputLink.h"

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
    for (InputLink* link : consumers) link->Disconnect();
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

void OutputPort::RemoveConsumer(InputLink* link) {
    // Thousands of letters' styles read one bevel's ports, and a scene deletes them in the
    // order they were made or the reverse: with the links kept in the order they came and
    // looked for from both ends, each one leaving is found at once.
    for (int32_t front = 0, back = consumers.Count() - 1; front <= back; ++front, --back) {
        if (consumers[front] == link) {
            consumers.RemoveAt(front);
            return;
        }
        if (consumers[back] == link) {
            consumers.RemoveAt(back);
            return;
        }
    }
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
        settings = newSettings.Clone();
        dirty = true;
        return;
    }
    if (!newSettings.Differs(*settings)) return;
    settings = newSettings.Clone();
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

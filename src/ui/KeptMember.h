#pragma once

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "scene/SceneX.h"

#include <cassert>
#include <string>

/// A member of the working scene that a panel, view or tracker keeps from one command to
/// the next. It is held by name and looked up again at every use, so once the member is
/// gone (deleted from another panel, taken away by an undo, or with its whole scene) it
/// answers null instead of a freed object. A member of a scene of its own (a viewer's,
/// a preview's) is kept as it is: that scene's owner outlives what it shows, and a look-up
/// in the working scene would never find it.
template <typename T>
class KeptMember {
public:
    KeptMember() = default;
    KeptMember(T* member) { *this = member; }  // NOLINT: stands in for the pointer it replaces

    KeptMember& operator=(T* member) {
        name = member != nullptr ? member->GetName() : "";
        ownScene = member != nullptr && member->GetScene() != WorkingScene() ? member : nullptr;
        return *this;
    }
    /// The member of that name in the working scene, or null; a member of a scene of its own
    /// as it was given.
    T* Get() const {
        if (ownScene != nullptr) return ownScene;
        if (name.empty()) return nullptr;
        SceneX* scene = WorkingScene();
        return scene != nullptr ? dynamic_cast<T*>(scene->FindMember(name.c_str())) : nullptr;
    }
    operator T*() const { return Get(); }  // NOLINT: reads like the pointer it replaces
    T* operator->() const {
        T* member = Get();
        assert(member != nullptr && "a kept member used after it went");
        return member;
    }

private:
    static SceneX* WorkingScene() {
        TolbraneApp* app = GetApp();
        DravSceneManager* scenes = app != nullptr ? app->GetSceneManager() : nullptr;
        return scenes != nullptr ? scenes->GetScene() : nullptr;
    }

    std::string name;
    T* ownScene = nullptr;  // set only for a member outside the working scene
};

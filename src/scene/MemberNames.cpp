#include "scene/MemberNames.h"

#include "scene/SceneX.h"

#include "foundation/AttentionMessage.h"
#include "foundation/FilePaths.h"
#include "foundation/NameTable.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

void MakeUniqueMemberName(const SceneX& scene, const char* name, char* out, const SceneX* other) {
    if (out == nullptr) return;
    std::snprintf(out, SceneMember::kNameSize, "%s", name != nullptr ? name : "");
    scene.MakeUniqueNameAgainst(other, out);
}

bool IsGroupMarkerName(const char* name) {
    return name != nullptr && std::strncmp(name, kGroupMarker, sizeof kGroupMarker - 1) == 0;
}

int32_t ParseGroupNumber(const char* name) {
    if (!IsGroupMarkerName(name)) return 0;
    const char* digits = name + (sizeof kGroupMarker - 1);
    const char* end = digits + std::strlen(digits);
    if (digits < end && *digits == '+') ++digits;
    int32_t number = 0;
    auto [stop, error] = std::from_chars(digits, end, number);
    (void)stop;
    return error == std::errc() ? number : 0;
}

int32_t SceneX::HighestNameNumber(const char* prefix) {
    if (prefix == nullptr) return 0;
    size_t prefixLength = std::strlen(prefix);
    int32_t highest = 0;
    for (NameEntry* entry = nameTable.First(); entry != nullptr; entry = nameTable.Next()) {
        const char* name = entry->name;
        if (std::strncmp(name, prefix, prefixLength) != 0) continue;
        const char* digits = name + prefixLength;
        const char* end = digits + std::strlen(digits);
        if (digits == end) continue;
        // The digits are parsed in place: a run of any length is read without a copy, and
        // one beyond the 32-bit range is skipped.
        int32_t number = 0;
        auto [stop, error] = std::from_chars(digits, end, number);
        if (error != std::errc() || stop != end || *digits == '-' || *digits == '+') continue;
        if (number > highest) highest = number;
    }
    return highest;
}

static NameCheckServices nameCheckServices;

void SetNameCheckServices(const NameCheckServices& services) { nameCheckServices = services; }

bool AskNewName(const char* prompt, char* text) {
    if (text == nullptr || nameCheckServices.askText == nullptr) return false;
    char typed[SceneMember::kNameSize];
    std::snprintf(typed, sizeof typed, "%s", text);
    if (!nameCheckServices.askText(prompt != nullptr ? prompt : "", typed)) return false;
    typed[SceneMember::kNameSize - 1] = '\0';
    if (typed[0] == '\0') return false;
    std::memcpy(text, typed, std::strlen(typed) + 1);
    return true;
}

// Shows the message, then asks for a new name prefilled with the suggestion; the name
// becomes the typed text, or the suggestion when the dialog is cancelled or left empty.
static void AskAgain(const char* message, const char* suggestion, char* name) {
    ShowAttentionMessage(message);
    char typed[SceneMember::kNameSize];
    std::snprintf(typed, sizeof typed, "%s", suggestion);
    if (!AskNewName("New Name:", typed)) std::snprintf(typed, sizeof typed, "%s", suggestion);
    std::memcpy(name, typed, std::strlen(typed) + 1);
    DropInternalPrefix(name);
}

void DropInternalPrefix(char* name) {
    while (SceneMember::IsInternalName(name)) std::memmove(name, name + 1, std::strlen(name));
}

static bool IsNameTaken(const char* name, SwatchKind kind) {
    if (kind != SwatchKind::None && nameCheckServices.swatchExists != nullptr &&
        nameCheckServices.swatchExists(kind, name))
        return true;
    SceneX* scene = nameCheckServices.currentScene != nullptr ? nameCheckServices.currentScene() : nullptr;
    return scene != nullptr && scene->IsNameInUse(name, true);
}

// The name made unique against the working scene (an empty scene when there is none).
static void SuggestFor(const char* name, char* suggestion) {
    std::snprintf(suggestion, SceneMember::kNameSize, "%s", name);
    SceneX* scene = nameCheckServices.currentScene != nullptr ? nameCheckServices.currentScene() : nullptr;
    if (scene != nullptr) {
        scene->MakeUniqueNameAgainst(nullptr, suggestion);
        return;
    }
    SceneX empty;
    empty.MakeUniqueNameAgainst(nullptr, suggestion);
}

bool ValidateNewName(char* name, SwatchKind kind) {
    if (name == nullptr) return false;
    // A suggestion can itself be a swatch of the library (the scene does not know the
    // library's names); a user who keeps cancelling would then be asked forever.
    constexpr int kMaxRounds = 64;
    // Internal names ("__") are the program's own, which neither a save nor a library keeps.
    DropInternalPrefix(name);
    char start[SceneMember::kNameSize];
    std::snprintf(start, sizeof start, "%s", name);
    name[SceneMember::kMaxNameLength] = '\0';
    bool passedClashTest = false;
    bool checkCharacters = true;
    char message[1200];
    for (int round = 0; round < kMaxRounds; ++round) {
        if (checkCharacters) {
            char sanitised[SceneMember::kNameSize];
            std::snprintf(sanitised, sizeof sanitised, "%s", name);
            SanitiseFileName(sanitised);
            if (std::strcmp(sanitised, name) != 0) {
                std::snprintf(message, sizeof message,
                              "\r'%s' contains illegal characters.\r(\\ / : * ? \" < > |)\r\rPlease type a new "
                              "name.\r\rSuggestion: %s",
                              name, sanitised);
                AskAgain(message, sanitised, name);
                passedClashTest = false;
                if (std::strcmp(name, start) == 0) return false;
                continue;
            }
            if (passedClashTest) return true;
        }
        if (!IsNameTaken(name, kind)) {
            passedClashTest = true;
            checkCharacters = true;
            continue;
        }
        char suggestion[SceneMember::kNameSize];
        SuggestFor(name, suggestion);
        std::snprintf(message, sizeof message,
                      "\r'%s' already exists.\r\rPlease type a new name.\r\rSuggestion: %s", name, suggestion);
        AskAgain(message, suggestion, name);
        if (std::strcmp(name, start) == 0) return false;
        // Back to the clash test with the new name.
        checkCharacters = false;
    }
    return false;
}

#include "objects/SettingsPool.h"

#include "objects/Settings.h"

#include <array>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace {
// The last records handed out per class: the ports of one level take the same values
// from object to object, and a class serves a few ports and levels at a time, so a short
// list finds nearly every equal record without an index of all of them.
constexpr size_t kRecentPerClass = 8;

struct Recent {
    std::array<std::weak_ptr<Settings>, kRecentPerClass> records;
    size_t next = 0;
};

struct Pool {
    std::mutex lock;
    std::unordered_map<std::type_index, Recent> classes;
};
}  // namespace

static Pool& ThePool() {
    // Never destroyed: ports may let their records go while statics are destroyed.
    static Pool* pool = new Pool;
    return *pool;
}

// The pooled record equal to `value`, or null; `made` is entered when there is none.
static std::shared_ptr<Settings> FindOrEnter(const Settings& value, const std::shared_ptr<Settings>* made) {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.lock);
    Recent& recent = pool.classes[std::type_index(typeid(value))];
    for (const std::weak_ptr<Settings>& entry : recent.records) {
        std::shared_ptr<Settings> held = entry.lock();
        if (held != nullptr && value.SameValues(*held)) return held;
    }
    if (made == nullptr) return nullptr;
    recent.records[recent.next] = *made;
    recent.next = (recent.next + 1) % kRecentPerClass;
    return *made;
}

std::shared_ptr<Settings> SettingsPool::Share(const Settings& value) {
    if (!value.SameValues(value)) return value.Clone();
    if (std::shared_ptr<Settings> held = FindOrEnter(value, nullptr); held != nullptr) return held;
    const std::shared_ptr<Settings> fresh = value.Clone();
    return FindOrEnter(*fresh, &fresh);
}

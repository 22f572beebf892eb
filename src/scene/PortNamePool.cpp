#include "scene/PortNamePool.h"

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

const ByteString& PortNamePool::Intern(const char* text) {
    // The deque never moves what it holds, so the map's keys and every caller's reference
    // stay valid as names are added. Intentionally never destroyed: ports of globals that
    // die at exit still read their names.
    struct Pool {
        std::deque<ByteString> names;
        std::unordered_map<std::string_view, const ByteString*> byText;
    };
    static Pool& pool = *new Pool;
    const std::string_view key = text != nullptr ? std::string_view(text) : std::string_view();
    if (auto found = pool.byText.find(key); found != pool.byText.end()) return *found->second;
    ByteString& stored = pool.names.emplace_back();
    stored.Reserve(static_cast<int32_t>(key.size()));
    stored.AppendBytes(key.data(), static_cast<int32_t>(key.size()));
    pool.byText.emplace(stored.View(), &stored);
    return stored;
}

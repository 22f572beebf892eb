// One settings record for the many ports given equal settings: equal records are shared,
// while a record that names warps, holds a value that is not a number or differs in any
// field stays apart.
#include "objects/SettingsPool.h"

#include "extrude/ObjectX.h"
#include "objects/Object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <typeinfo>

namespace {

using Geometry = ObjectX::GeometrySettings;
using Dynamics = Object::ObjectDynSettings;

// Sets the depth before running change, so a case can still override it, as "another depth" does
// with 9.0. The record comes back as a Settings pointer, which lets one table hold geometry and
// dynamics cases side by side.
std::unique_ptr<Settings> GeometryWith(const std::function<void(Geometry&)>& change) {
    auto settings = std::make_unique<Geometry>();
    settings->depth = 17.25;  // apart from what other tests leave in the pool
    change(*settings);
    return settings;
}

// Works as GeometryWith does for the other class: the 3.5 translation is in place before change
// runs, so two calls with the same change give records with equal fields at separate addresses.
std::unique_ptr<Settings> DynamicsWith(const std::function<void(Dynamics&)>& change) {
    auto settings = std::make_unique<Dynamics>();
    settings->warpMatrix.SetTranslation(3.5, 0.0, 0.0);
    change(*settings);
    return settings;
}

TEST(SettingsPool, EqualRecordsAreHeldOnceAndOthersApart) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Settings>()> first;
        std::function<std::unique_ptr<Settings>()> second;
        // True when both requests must get the very same object back, false when they must get
        // two.
        bool shared;
    };
    // Leaves the record as the helper built it. The auto parameter lets one lambda serve both the
    // Geometry and the Dynamics helper.
    const auto same = [](auto&) {};
    // Matching is exact, with no tolerance: a tile size only 1e-9 larger must already get a record
    // of its own. Two rows expect separate records although both sides are built alike: the one
    // whose depth is NaN, which never compares equal even to itself, and the one with a default
    // warp on each side.
    const Case cases[] = {
        {"equal geometry", [&] { return GeometryWith(same); }, [&] { return GeometryWith(same); }, true},
        {"another depth", [&] { return GeometryWith(same); },
         [] { return GeometryWith([](Geometry& s) { s.depth = 9.0; }); }, false},
        {"a tile size apart by rounding only", [&] { return GeometryWith(same); },
         [] { return GeometryWith([](Geometry& s) { s.tileResolution.x += 1e-9; }); }, false},
        {"a rebuild forced alike",
         [] { return GeometryWith([](Geometry& s) { s.materialsChanged = true; }); },
         [] { return GeometryWith([](Geometry& s) { s.materialsChanged = true; }); }, true},
        {"a rebuild forced on one", [&] { return GeometryWith(same); },
         [] { return GeometryWith([](Geometry& s) { s.materialsChanged = true; }); }, false},
        {"not a number", [] { return GeometryWith([](Geometry& s) { s.depth = std::nan(""); }); },
         [] { return GeometryWith([](Geometry& s) { s.depth = std::nan(""); }); }, false},
        {"equal dynamics", [&] { return DynamicsWith(same); }, [&] { return DynamicsWith(same); }, true},
        {"restoring dynamics", [&] { return DynamicsWith(same); },
         [] { return DynamicsWith([](Dynamics& s) { s.restoreSource = true; }); }, false},
        {"warped dynamics", [] { return DynamicsWith([](Dynamics& s) { s.warps.emplace_back(); }); },
         [] { return DynamicsWith([](Dynamics& s) { s.warps.emplace_back(); }); }, false},
        {"another class", [&] { return GeometryWith(same); }, [&] { return DynamicsWith(same); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<Settings> firstValue = c.first();
        const std::unique_ptr<Settings> secondValue = c.second();
        // Both results stay held until the comparison below. If the first were let go before the
        // second request, its address could be used again and equal pointers would prove nothing.
        const std::shared_ptr<Settings> first = SettingsPool::Share(*firstValue);
        const std::shared_ptr<Settings> second = SettingsPool::Share(*secondValue);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(first == second, c.shared);
        // What is handed out holds the values asked for.
        const Settings& handed = *second;
        // Taken as references to the base class so that typeid reports the class of the object
        // itself. This matters for the "another class" row, where the second request must yield
        // dynamics and not the geometry handed out before.
        const Settings& asked = *secondValue;
        EXPECT_EQ(typeid(handed), typeid(asked));
        // Asked just for the shared rows. A record holding NaN need not match its own faithful
        // copy, so the check would say nothing there.
        if (c.shared) EXPECT_TRUE(asked.SameValues(handed));
    }
}

}  // namespace

#include "objects/InputLink.h"
#include "objects/OutputPort.h"
#include "objects/Settings.h"

#include "scene/SceneMember.h"
#include "scene/SceneX.h"

#include "foundation/NameTable.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

/// A number the test ports add to their inputs; `force` makes the receiver differ from
/// anything (an asymmetric flag, as the display settings have).
class NumberSettings : public Settings {
public:
    explicit NumberSettings(double value, bool force = false) : value(value), force(force) {}
    bool Differs(const Settings& other) const override {
        const NumberSettings* o = SameClass<NumberSettings>(other);
        return o == nullptr || force || o->value != value;
    }
    std::unique_ptr<Settings> Clone() const override { return std::make_unique<NumberSettings>(*this); }

    double value;
    bool force;
};

/// Other settings class: never "the same" as NumberSettings.
class OtherSettings : public Settings {
public:
    bool Differs(const Settings& other) const override { return SameClass<OtherSettings>(other) == nullptr; }
    std::unique_ptr<Settings> Clone() const override { return std::make_unique<OtherSettings>(*this); }
};

/// value = settings value + sum of input values; counts its computations.
class SumPort : public OutputPort {
public:
    using OutputPort::OutputPort;
    bool Compute(Settings* settings) override {
        ++computeCount;
        if (failCompute) return false;
        double sum = settings != nullptr ? static_cast<NumberSettings*>(settings)->value : 0.0;
        for (int32_t i = 0; i < InputCount(); ++i) {
            auto* in = static_cast<double*>(Input(i).GetSourceValue());
            if (in == nullptr) return false;
            sum += *in;
        }
        value = sum;
        return true;
    }
    void* Result() override { return &value; }
    void ClearResult() override {
        ++clearCount;
        value = -1.0;
    }
    bool FreeResult() override {
        if (!releasable) return false;
        value = -2.0;
        return true;
    }

    double value = 0.0;
    int computeCount = 0;
    int clearCount = 0;
    bool failCompute = false;
    bool releasable = true;
};

/// A scene member that owns named sum ports and their links (kind 0: in no list).
class PortHolder : public SceneMember {
public:
    PortHolder(SceneX& scene, const char* name) : SceneMember(scene, kKindBareNode, name) {}
    NameTable* CommandTable() const override {
        static NameTable table;
        return &table;
    }
    const char* ClassName() const override { return "PortHolder"; }
    int32_t GetKind() const override { return kKindBareNode; }
    void MarkChanged() override { SetChanged(true); }

    SumPort& AddPort(const char* name) {
        ports.push_back(std::make_unique<SumPort>(*this, name));
        AddNamedPort(ports.back().get(), name);
        return *ports.back();
    }
    InputLink& AddLink(SumPort& owner, const char* name) {
        links.push_back(std::make_unique<InputLink>(owner, name));
        return *links.back();
    }

    // Links first, so they are destroyed after the ports, as either order must work.
    std::vector<std::unique_ptr<InputLink>> links;
    std::vector<std::unique_ptr<SumPort>> ports;
};

double Pull(OutputPort& port) {
    auto* v = port.GetAs<double>();
    return v != nullptr ? *v : -999.0;
}

/// Ports a and b are sources; c = a + b, d = a, e = c + d. Every port has settings.
struct Diamond {
    SceneX scene;
    PortHolder holder{scene, "holder"};
    SumPort& a = holder.AddPort("a");
    SumPort& b = holder.AddPort("b");
    SumPort& c = holder.AddPort("c");
    SumPort& d = holder.AddPort("d");
    SumPort& e = holder.AddPort("e");

    Diamond() {
        Link(c, "a");
        Link(c, "b");
        Link(d, "a");
        Link(e, "c");
        Link(e, "d");
        a.SetSettings(NumberSettings(1));
        b.SetSettings(NumberSettings(2));
        for (SumPort* p : {&c, &d, &e}) p->SetSettings(NumberSettings(0));
    }
    void Link(SumPort& owner, const char* source) { holder.AddLink(owner, source).Resolve(holder, source); }
    SumPort& Port(char name) { return *holder.ports[size_t(name - 'a')]; }
    void ResetCounts() {
        for (auto& p : holder.ports) p->computeCount = 0;
    }
};

TEST(PortDataflow, ChangingOneValueRecomputesOnlyItsDependents) {
    struct Case {
        const char* name;
        char changed;      // port whose settings change
        double newValue;   // its new settings value
        const char* pull;  // ports pulled, in order
        std::map<char, int> computes;  // expected computations (others 0)
        double eValue;     // e after the pulls (hand computed)
    };
    // Initial values: a 1, b 2, c 3, d 1, e 4.
    const Case kCases[] = {
        {"a changes, pull e", 'a', 5, "e", {{'a', 1}, {'c', 1}, {'d', 1}, {'e', 1}}, 12},
        {"b changes, pull e", 'b', 7, "e", {{'b', 1}, {'c', 1}, {'e', 1}}, 9},
        {"b changes, pull d only", 'b', 7, "d", {}, 9},
        {"a changes, pull d then e", 'a', 5, "de", {{'a', 1}, {'c', 1}, {'d', 1}, {'e', 1}}, 12},
        {"same value again", 'a', 1, "e", {}, 4},
        {"consumer's own settings", 'e', 10, "e", {{'e', 1}}, 14},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Diamond g;
        ASSERT_EQ(Pull(g.e), 4.0);
        ASSERT_EQ(Pull(g.d), 1.0);
        g.ResetCounts();
        g.Port(c.changed).SetSettings(NumberSettings(c.newValue));
        for (const char* p = c.pull; *p != '\0'; ++p) Pull(g.Port(*p));
        for (char name = 'a'; name <= 'e'; ++name) {
            SCOPED_TRACE(std::string("port ") + name);
            auto it = c.computes.find(name);
            EXPECT_EQ(g.Port(name).computeCount, it == c.computes.end() ? 0 : it->second);
        }
        EXPECT_EQ(Pull(g.e), c.eValue);
    }
}

TEST(PortDataflow, PullingTwiceWithoutChangeComputesOnce) {
    Diamond g;
    EXPECT_EQ(Pull(g.e), 4.0);
    EXPECT_EQ(Pull(g.e), 4.0);
    EXPECT_EQ(Pull(g.c), 3.0);
    for (char name : {'a', 'b', 'c', 'd', 'e'}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(g.Port(name).computeCount, 1);
    }
}

TEST(PortDataflow, StampsOrderRecomputation) {
    Diamond g;
    Pull(g.e);
    // Sources are computed before their consumers, so they hold older stamps.
    EXPECT_LT(g.a.Stamp(), g.c.Stamp());
    EXPECT_LT(g.b.Stamp(), g.c.Stamp());
    EXPECT_LT(g.c.Stamp(), g.e.Stamp());
    EXPECT_LT(g.d.Stamp(), g.e.Stamp());
    EXPECT_LE(g.e.Stamp(), PortStampCounter);

    // A source written in place after its consumer (new stamp) makes the consumer stale,
    // though neither settings nor dirty flags changed.
    g.ResetCounts();
    g.d.value = 100;
    g.d.TakeNewStamp();
    EXPECT_FALSE(g.e.IsUpToDate());
    EXPECT_EQ(Pull(g.e), 3.0 + 100.0);
    EXPECT_EQ(g.e.computeCount, 1);
    EXPECT_EQ(g.d.computeCount, 0);

    // Touch makes the port clean and each source newer than its consumer, walking down
    // the inputs: every consumer on the way is then outdated by the stamp rule, the
    // sources without inputs are not.
    g.ResetCounts();
    g.e.Touch();
    EXPECT_GT(g.c.Stamp(), g.e.Stamp());
    EXPECT_GT(g.a.Stamp(), g.c.Stamp());
    EXPECT_GT(g.a.Stamp(), g.d.Stamp());
    EXPECT_FALSE(g.e.IsUpToDate());
    Pull(g.e);
    const std::map<char, int> expected = {{'a', 0}, {'b', 0}, {'c', 1}, {'d', 1}, {'e', 1}};
    for (auto [name, count] : expected) EXPECT_EQ(g.Port(name).computeCount, count) << name;

    // The counter only grows, and every recomputation takes a fresh stamp.
    uint32_t before = PortStampCounter;
    uint32_t eBefore = g.e.Stamp();
    g.e.SetSettings(NumberSettings(1));
    Pull(g.e);
    EXPECT_EQ(PortStampCounter, before + 1);
    EXPECT_EQ(g.e.Stamp(), before + 1);
    EXPECT_GT(g.e.Stamp(), eBefore);
}

TEST(PortDataflow, NewPortWithoutInputsIsUpToDateUntilGivenSettings) {
    SceneX scene;
    PortHolder holder(scene, "h");
    SumPort& p = holder.AddPort("p");
    p.value = 42;
    EXPECT_EQ(p.Stamp(), 0u);
    EXPECT_FALSE(p.IsDirty());
    EXPECT_EQ(p.CachedSettings(), nullptr);
    EXPECT_EQ(Pull(p), 42.0);
    EXPECT_EQ(p.computeCount, 0);

    p.SetSettings(NumberSettings(3));
    Settings* held = p.CachedSettings();
    EXPECT_TRUE(p.IsDirty());
    EXPECT_EQ(Pull(p), 3.0);
    // Equal settings keep the cached object and the port clean.
    p.SetSettings(NumberSettings(3));
    EXPECT_EQ(p.CachedSettings(), held);
    EXPECT_FALSE(p.IsDirty());
    EXPECT_EQ(Pull(p), 3.0);
    EXPECT_EQ(p.computeCount, 1);
    // The receiver's force flag makes any settings differ; settings of another class too.
    p.SetSettings(NumberSettings(3, true));
    EXPECT_TRUE(p.IsDirty());
    Pull(p);
    p.SetSettings(OtherSettings());
    EXPECT_TRUE(p.IsDirty());
    EXPECT_EQ(p.computeCount, 2);
}

TEST(PortDataflow, ResolveRules) {
    SceneX scene;
    PortHolder holder(scene, "h");
    SumPort& x = holder.AddPort("x");
    SumPort& y = holder.AddPort("y");
    SumPort& out = holder.AddPort("out");
    x.SetSettings(NumberSettings(1));
    y.SetSettings(NumberSettings(2));
    InputLink& link = holder.AddLink(out, "GeometryInput");
    EXPECT_TRUE(out.HasUnconnectedInput());
    EXPECT_EQ(Pull(out), -999.0);  // unconnected: Compute fails

    link.Resolve(holder, "x");
    EXPECT_EQ(link.Source(), &x);
    EXPECT_EQ(Pull(out), 1.0);
    int clears = out.clearCount;

    // Same member, same port: no change.
    link.Resolve(holder, "x");
    EXPECT_FALSE(out.IsDirty());
    EXPECT_EQ(out.clearCount, clears);

    // Missing port: "bad link" on the standard output, the link keeps working.
    tolbtest::DiagnosticCapture diagnostics;
    testing::internal::CaptureStdout();
    link.Resolve(holder, "nope");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(diagnostics.Text(), "bad link\n");
    EXPECT_EQ(link.Source(), &x);
    EXPECT_FALSE(out.IsDirty());
    EXPECT_EQ(Pull(out), 1.0);

    // Re-targeting dirties the owner and empties its value at once.
    link.Resolve(holder, "y");
    EXPECT_TRUE(out.IsDirty());
    EXPECT_EQ(out.value, -1.0);
    EXPECT_EQ(Pull(out), 2.0);

    // A reference to no member dirties and empties the owner; the source stays.
    NameRef nobody;
    nobody.Adopt(&scene.GetNameTable(), scene.GetNameTable().Intern("nobody", nullptr));
    link.Resolve(nobody, "x");
    EXPECT_TRUE(out.IsDirty());
    EXPECT_EQ(out.value, -1.0);
    EXPECT_EQ(link.Source(), &y);
    EXPECT_EQ(Pull(out), 2.0);
}

TEST(PortDataflow, LinksFollowRenamesOfTheirMember) {
    SceneX scene;
    PortHolder source(scene, "Source");
    PortHolder consumer(scene, "Consumer");
    SumPort& s = source.AddPort("value");
    SumPort& c = consumer.AddPort("sum");
    s.SetSettings(NumberSettings(5));
    InputLink& link = consumer.AddLink(c, "in");
    link.Resolve(source, "value");
    EXPECT_EQ(Pull(c), 5.0);
    source.SetName("Renamed");
    EXPECT_STREQ(link.Target().Name(), "Renamed");
    int before = c.computeCount;
    link.Resolve(source, "value");  // same entry after the rename: nothing changes
    EXPECT_EQ(Pull(c), 5.0);
    EXPECT_EQ(c.computeCount, before);
}

TEST(PortDataflow, FailedComputeRetriesOnNextGet) {
    Diamond g;
    g.a.failCompute = true;
    EXPECT_EQ(g.e.Get(), nullptr);
    EXPECT_TRUE(g.e.IsDirty());
    uint32_t stamp = g.e.Stamp();
    EXPECT_EQ(g.e.Get(), nullptr);
    EXPECT_EQ(g.e.Stamp(), stamp);
    EXPECT_EQ(g.a.computeCount, 2);
    g.a.failCompute = false;
    EXPECT_EQ(Pull(g.e), 4.0);
    EXPECT_FALSE(g.e.IsDirty());
}

TEST(PortDataflow, ReleasedValueComesBackWithoutANewStamp) {
    struct Case {
        const char* name;
        std::function<void(Diamond&)> before;  // done before c is released
        bool released;                          // whether c gives its value up
    };
    const Case kCases[] = {
        {"current value", [](Diamond&) {}, true},
        {"port that keeps its value", [](Diamond& g) { g.c.releasable = false; }, false},
        {"outdated port", [](Diamond& g) { g.c.SetDirty(); }, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Diamond g;
        ASSERT_EQ(Pull(g.e), 4.0);
        c.before(g);
        const uint32_t stamp = g.c.Stamp();
        g.ResetCounts();
        g.c.ReleaseValue();
        EXPECT_EQ(g.c.IsReleased(), c.released);
        if (!c.released) continue;
        EXPECT_EQ(g.c.value, -2.0);
        EXPECT_FALSE(g.c.IsDirty());
        // The consumer took its value before the release and stays current.
        EXPECT_EQ(Pull(g.e), 4.0);
        EXPECT_EQ(g.e.computeCount, 0);
        EXPECT_EQ(Pull(g.c), 3.0);
        EXPECT_EQ(g.c.computeCount, 1);
        EXPECT_EQ(g.a.computeCount + g.b.computeCount, 0);
        EXPECT_EQ(g.c.Stamp(), stamp);
        EXPECT_FALSE(g.c.IsReleased());
        EXPECT_EQ(Pull(g.c), 3.0);
        EXPECT_EQ(Pull(g.e), 4.0);
        EXPECT_EQ(g.c.computeCount + g.e.computeCount, 1);
    }
}

TEST(PortDataflow, ReleasedValueFollowsAChangedSource) {
    Diamond g;
    ASSERT_EQ(Pull(g.e), 4.0);
    g.c.ReleaseValue();
    g.a.SetSettings(NumberSettings(5));
    EXPECT_EQ(Pull(g.e), 5 + 2 + 5.0);
    EXPECT_FALSE(g.c.IsReleased());
    EXPECT_EQ(g.c.value, 7.0);
}

// A released value that cannot be computed again must not pass for the current one: the
// port turns outdated, and its consumers recompute once it has a value again.
TEST(PortDataflow, ReleasedValueThatFailsToComeBackMakesThePortOutdated) {
    Diamond g;
    ASSERT_EQ(Pull(g.e), 4.0);
    const uint32_t stamp = g.c.Stamp();
    g.c.ReleaseValue();
    g.c.failCompute = true;
    EXPECT_EQ(g.c.Get(), nullptr);
    EXPECT_TRUE(g.c.IsDirty());
    EXPECT_FALSE(g.e.IsUpToDate());
    g.c.failCompute = false;
    g.ResetCounts();
    EXPECT_EQ(Pull(g.e), 4.0);
    EXPECT_GT(g.c.Stamp(), stamp);
    EXPECT_EQ(g.c.computeCount, 1);
    EXPECT_EQ(g.e.computeCount, 1);
}

TEST(PortDataflow, FreezeFlagStopsValidation) {
    Diamond g;
    Pull(g.e);
    g.ResetCounts();
    g.a.SetSettings(NumberSettings(50));
    PortFreezeFlag = true;
    EXPECT_TRUE(g.a.IsUpToDate());
    EXPECT_EQ(Pull(g.e), 4.0);  // the current, now outdated value
    EXPECT_EQ(Pull(g.a), 1.0);
    PortFreezeFlag = false;
    for (char name : {'a', 'b', 'c', 'd', 'e'}) EXPECT_EQ(g.Port(name).computeCount, 0) << name;
    EXPECT_EQ(Pull(g.e), 50 + 2 + 50.0);
}

TEST(PortDataflow, RequiredSettingsArePushedIntoTheSource) {
    SceneX scene;
    PortHolder holder(scene, "h");
    SumPort& src = holder.AddPort("src");
    SumPort& out = holder.AddPort("out");
    InputLink& link = holder.AddLink(out, "in");
    link.Resolve(holder, "src");
    link.SetRequiredSettings(NumberSettings(7));
    Settings* required = link.RequiredSettings();
    EXPECT_EQ(Pull(out), 7.0);
    EXPECT_EQ(src.computeCount, 1);
    EXPECT_EQ(out.computeCount, 1);

    // Equal required settings keep the stored copy.
    link.SetRequiredSettings(NumberSettings(7));
    EXPECT_EQ(link.RequiredSettings(), required);
    EXPECT_TRUE(out.IsUpToDate());

    // The source was given other settings behind the link's back: the owner is outdated,
    // and its Compute pushes the required ones back.
    src.SetSettings(NumberSettings(1));
    EXPECT_FALSE(out.IsUpToDate());
    EXPECT_EQ(Pull(out), 7.0);
    EXPECT_EQ(src.computeCount, 2);
    EXPECT_EQ(out.computeCount, 2);

    link.SetRequiredSettings(NumberSettings(9));
    EXPECT_FALSE(out.IsDirty());  // no flag set by the link itself ...
    EXPECT_FALSE(out.IsUpToDate());  // ... the freshness test sees the difference
    EXPECT_EQ(Pull(out), 9.0);
    EXPECT_TRUE(out.IsUpToDate());
}

// A link to a port of a member that is deleted must never reach the dead member.
TEST(PortDataflow, DeletedSourceMemberDisconnectsItsLinks) {
    SceneX scene;
    PortHolder consumer(scene, "Consumer");
    SumPort& sum = consumer.AddPort("sum");
    InputLink& link = consumer.AddLink(sum, "in");
    {
        PortHolder source(scene, "Source");
        SumPort& s = source.AddPort("value");
        s.SetSettings(NumberSettings(5));
        link.Resolve(source, "value");
        EXPECT_EQ(Pull(sum), 5.0);
    }
    // ASan reports any access to the destroyed port here.
    EXPECT_EQ(link.Source(), nullptr);
    EXPECT_TRUE(sum.HasUnconnectedInput());
    EXPECT_FALSE(sum.IsUpToDate());
    EXPECT_EQ(sum.Get(), nullptr);
    sum.Touch();

    // Binding again after a new member took the name connects to the new member.
    PortHolder replacement(scene, "Source");
    SumPort& r = replacement.AddPort("value");
    r.SetSettings(NumberSettings(8));
    link.Resolve(replacement, "value");
    EXPECT_EQ(Pull(sum), 8.0);
}

TEST(PortDataflow, ConsumerDeletedBeforeItsSource) {
    SceneX scene;
    PortHolder source(scene, "Source");
    SumPort& s = source.AddPort("value");
    s.SetSettings(NumberSettings(5));
    {
        PortHolder consumer(scene, "Consumer");
        SumPort& sum = consumer.AddPort("sum");
        consumer.AddLink(sum, "in").Resolve(source, "value");
        EXPECT_EQ(Pull(sum), 5.0);
    }
    // The source forgot the dead link: changing and pulling it touches nothing else.
    s.SetSettings(NumberSettings(6));
    EXPECT_EQ(Pull(s), 6.0);
}

// Many letters read one style port, and their links leave as the letters are deleted,
// re-targeted or outlive the source: whatever the order, each leaving link is taken out
// of the source's reader list and the ones still there are disconnected when it dies.
TEST(PortDataflow, ReadersOfOneSourceLeaveInAnyOrder) {
    struct Case {
        const char* what;
        std::vector<int> leaving;   // readers deleted before the source, in this order
        std::vector<int> retarget;  // readers bound to the other source instead
    };
    const Case kCases[] = {
        {"first to last", {0, 1, 2, 3, 4, 5}, {}},
        {"last to first", {5, 4, 3, 2, 1, 0}, {}},
        {"middle, then both ends", {2, 3, 0, 5, 1}, {}},
        {"some moved away, others outlive it", {1, 4}, {0, 5}},
        {"none leave", {}, {3}},
    };
    constexpr int kReaders = 6;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        SceneX scene;
        PortHolder other(scene, "Other");
        SumPort& o = other.AddPort("value");
        o.SetSettings(NumberSettings(7));
        std::vector<std::unique_ptr<PortHolder>> readers;
        auto source = std::make_unique<PortHolder>(scene, "Source");
        SumPort& s = source->AddPort("value");
        s.SetSettings(NumberSettings(5));
        for (int i = 0; i < kReaders; ++i) {
            readers.push_back(std::make_unique<PortHolder>(scene, ("Reader" + std::to_string(i)).c_str()));
            SumPort& sum = readers.back()->AddPort("sum");
            readers.back()->AddLink(sum, "in").Resolve(*source, "value");
            EXPECT_EQ(Pull(sum), 5.0);
        }
        for (int i : c.retarget) {
            readers[size_t(i)]->links[0]->Resolve(other, "value");
            EXPECT_EQ(Pull(*readers[size_t(i)]->ports[0]), 7.0);
        }
        for (int i : c.leaving) readers[size_t(i)].reset();
        source.reset();  // ASan reports a reader list that still holds a deleted link
        for (int i = 0; i < kReaders; ++i) {
            if (readers[size_t(i)] == nullptr) continue;
            SCOPED_TRACE(i);
            const bool moved = std::find(c.retarget.begin(), c.retarget.end(), i) != c.retarget.end();
            InputLink& link = *readers[size_t(i)]->links[0];
            EXPECT_EQ(link.Source(), moved ? &o : nullptr);
            EXPECT_EQ(Pull(*readers[size_t(i)]->ports[0]), moved ? 7.0 : -999.0);
        }
        readers.clear();
        // The other source forgot the readers it had; it lives on alone.
        o.SetSettings(NumberSettings(8));
        EXPECT_EQ(Pull(o), 8.0);
    }
}

TEST(PortDataflow, CycleOfLinksGivesNoValueInsteadOfRecursing) {
    SceneX scene;
    PortHolder holder(scene, "h");
    SumPort& p = holder.AddPort("p");
    SumPort& q = holder.AddPort("q");
    holder.AddLink(p, "in").Resolve(holder, "q");
    holder.AddLink(q, "in").Resolve(holder, "p");
    EXPECT_EQ(p.Get(), nullptr);
    EXPECT_FALSE(q.IsUpToDate());
    p.Touch();
    SumPort& self = holder.AddPort("self");
    holder.AddLink(self, "in").Resolve(holder, "self");
    EXPECT_EQ(self.Get(), nullptr);
}

}  // namespace

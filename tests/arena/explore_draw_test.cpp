// What `arena explore` draws for a plugin's variables and fields, without a SPEC: values inside a
// variable's registered bounds, their ends and just past them (sent as lines the console may
// refuse), the edges; a field's values inside its ends and the ends; the same sessions from the
// same seed.
//
// Index
//  - ExploreDraw   bounded and unbounded variables, a field with ends, repeatability
#include <gtest/gtest.h>

#include <charconv>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "arena/language/scenario.h"
#include "arena/scenario/explorer.h"

namespace {

using arena::Catalogue;
using arena::Step;
using Kind = Catalogue::Variable::Kind;

std::optional<double> Number(const std::string& text) {
    double d = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return d;
}

// The values each console step of many sessions gave `name`, split by whether the step may be
// refused.
struct Drawn {
    std::vector<std::string> sent, mayBeRefused, typed;  // typed: gui set values
};

Drawn DrawMany(const Catalogue& c, const std::string& name, const std::string& field = "") {
    Drawn d;
    for (int i = 0; i < 400; ++i)
        for (const Step& s : arena::drawSession(c, 3, i, 20)) {
            if (s.kind == Step::Kind::GuiSet && s.text == field) d.typed.push_back(s.value);
            if (s.kind != Step::Kind::Console && s.kind != Step::Kind::ConsoleRefused) continue;
            if (s.text.rfind(name + " ", 0) != 0) continue;
            (s.kind == Step::Kind::Console ? d.sent : d.mayBeRefused).push_back(s.text.substr(name.size() + 1));
        }
    return d;
}

TEST(ExploreDraw, AVariablesBoundsGiveValuesInsideThemAtTheirEndsJustPastThemAndTheEdges) {
    Catalogue c;
    c.variables.push_back({"trap_depth", "15.0", Kind::Text, 10.0, 20.0});
    c.variables.push_back({"trap_count", "5", Kind::Int, 0.0, 10.0});
    for (const char* name : {"trap_depth", "trap_count"}) {
        SCOPED_TRACE(name);
        const double lo = name == std::string("trap_depth") ? 10.0 : 0.0, hi = lo + 10.0;
        const Drawn d = DrawMany(c, name);
        ASSERT_FALSE(d.sent.empty());
        ASSERT_FALSE(d.mayBeRefused.empty());
        bool inside = false, low = false, high = false, nearLow = false;
        for (const std::string& v : d.sent) {
            const std::optional<double> x = Number(v);
            ASSERT_TRUE(x) << v;
            EXPECT_GE(*x, lo) << v;  // a value the console takes stays within the bounds
            EXPECT_LE(*x, hi) << v;
            inside |= *x > lo && *x < hi;
            low |= *x == lo;
            high |= *x == hi;
            nearLow |= *x > lo && *x < lo + 1.0;
        }
        EXPECT_TRUE(inside && low && high);
        if (lo == 10.0) {
            EXPECT_TRUE(nearLow);  // between the low end and the next whole number
        }
        bool justBelow = false, justAbove = false, negative = false, large = false;
        for (const std::string& v : d.mayBeRefused) {
            const std::optional<double> x = Number(v);
            ASSERT_TRUE(x) << v;
            EXPECT_TRUE(*x < lo || *x > hi) << v;
            justBelow |= *x < lo && *x >= lo - 1.0;
            justAbove |= *x > hi && *x <= hi + 1.0;
            negative |= *x < 0.0;
            large |= *x >= 100000.0;
        }
        EXPECT_TRUE(justBelow && justAbove && negative && large);
    }
}

TEST(ExploreDraw, WithoutBoundsAsBefore) {
    Catalogue c;
    c.variables.push_back({"trap_depth", "15.0", Kind::Text, std::nullopt, std::nullopt});
    c.variables.push_back({"trap_count", "5", Kind::Int, std::nullopt, std::nullopt});
    EXPECT_TRUE(DrawMany(c, "trap_depth").sent.empty());  // text is left alone
    EXPECT_TRUE(DrawMany(c, "trap_depth").mayBeRefused.empty());
    const Drawn count = DrawMany(c, "trap_count");
    EXPECT_FALSE(count.sent.empty());
    EXPECT_TRUE(count.mayBeRefused.empty());
    std::set<std::string> values(count.sent.begin(), count.sent.end());
    EXPECT_TRUE(values.count("0") && values.count("5"));
}

TEST(ExploreDraw, AFieldsEndsGiveValuesInsideThemAndTheEnds) {
    Catalogue c;
    Catalogue::Widget w;
    w.path = "Trap width";
    w.low = "0";
    w.high = "100";
    c.widgets.push_back(w);
    Catalogue::Widget f = w;
    f.path = "Trap size";
    f.low = "0.500";
    f.high = "2.000";
    c.widgets.push_back(f);
    const Drawn d = DrawMany(c, "", "Trap width"), size = DrawMany(c, "", "Trap size");
    ASSERT_FALSE(d.typed.empty());
    std::set<std::string> values(d.typed.begin(), d.typed.end());
    EXPECT_TRUE(values.count("0") && values.count("100"));
    bool inside = false;
    for (const std::string& v : d.typed) {
        const std::optional<double> x = Number(v);
        ASSERT_TRUE(x) << v;  // whole numbers, as the ends are
        EXPECT_GE(*x, 0.0);
        EXPECT_LE(*x, 100.0);
        inside |= *x > 0.0 && *x < 100.0;
    }
    EXPECT_TRUE(inside);
    bool fraction = false;
    for (const std::string& v : size.typed) {
        const std::optional<double> x = Number(v);
        ASSERT_TRUE(x) << v;
        EXPECT_GE(*x, 0.5);
        EXPECT_LE(*x, 2.0);
        fraction |= *x != 0.5 && *x != 1.0 && *x != 2.0;
    }
    EXPECT_TRUE(fraction);
}

TEST(ExploreDraw, TheSameSeedDrawsTheSameSessions) {
    Catalogue c;
    c.variables.push_back({"trap_depth", "15.0", Kind::Text, 10.0, 20.0});
    Catalogue::Widget w;
    w.path = "Trap width";
    w.low = "0";
    w.high = "100";
    c.widgets.push_back(w);
    for (int i = 0; i < 50; ++i) {
        const std::vector<Step> a = arena::drawSession(c, 9, i, 20), b = arena::drawSession(c, 9, i, 20);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t k = 0; k < a.size(); ++k) EXPECT_EQ(arena::writeStep(a[k]), arena::writeStep(b[k]));
    }
}

}  // namespace

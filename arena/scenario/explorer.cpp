// Exploration: random sessions as child runs, checked, the first failure shrunk.
//
// Index
//  - children      one `arena run` of a scenario text in a folder of its own; a pool of them
//  - probe         the catalogue: the plugin's variables, its windows, the widgets of the settings
//                  page and of each window
//  - drawSession   the actions and their values
//  - verdicts      what a session's reports say: crash, hang, problem, failed step, not repeatable
//  - shrinking     fewer steps (delta debugging), then simpler values
//  - outputs       failing.scn, the failing run's own folder and page, report.json, --junit
//  - explore
//
// Traps: a GUI step on a widget that the plugin does not show at that moment (a page hidden by a
// switch the session turned off, a window the plugin closed itself), or a shot at the target while
// no outline is drawn, fails as a step; that is the session's own doing, not the plugin's, so it
// ends the session there as held. The children's folders are removed when their report has been
// read, but for the failing one's.
#include "arena/scenario/explorer.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <ostream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "arena/base/files.h"
#include "arena/base/text.h"
#include "arena/platform/platform.h"
#include "arena/scenario/junit_report.h"
#include "arena/session/report.h"
#include "arena/world/world.h"

namespace arena {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

double now() { return static_cast<double>(platform::realSteadyNs()) * 1e-9; }

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string fixed(double v, int digits) {
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(digits);
    s << v;
    return s.str();
}

// --- children -----------------------------------------------------------------------------------

struct ChildRun {
    bool started = false;
    std::string why;  // could not start
    bool exited = false;
    int status = 0, signal = 0;
    Json report;  // null when it left none
};

// The scenario text of a session: its seed, then its steps.
std::string scenarioText(std::uint32_t seed, const std::vector<Step>& steps, const std::vector<Step>& prelude = {}) {
    std::string text = writeSeed(seed) + "\n";
    for (const Step& s : prelude) text += writeStep(s) + "\n";
    for (const Step& s : steps) text += writeStep(s) + "\n";
    return text;
}

class Children {
public:
    explicit Children(const ExploreOptions& o) : o_(o) {}

    // Runs `text` as DIR/session.scn into DIR; `keep` leaves the folder.
    ChildRun run(const std::string& text, const fs::path& dir, bool keep = false) const {
        ChildRun r;
        std::error_code ec;
        fs::remove_all(dir, ec);
        fs::create_directories(dir, ec);
        const fs::path file = dir / "session.scn";
        std::string why;
        if (!writeFileAtomically(file.string(), text, &why)) {
            r.why = why;
            return r;
        }
        const std::vector<std::string> args = {o_.executable, "run",
                                               file.string(), "--out",
                                               dir.string(),  "--module",
                                               o_.modulePath, "--quiet",
                                               "--timeout",   fixed(o_.sessionTimeout, 1)};
        platform::ChildOptions co;
        co.stdoutPath = (dir / "stdout.txt").string();
        co.stderrPath = (dir / "stderr.txt").string();
        platform::Child child;
        // One child starts at a time: Windows (Wine at least) refuses a process started while another
        // thread starts one, and the handles a child inherits must be only its own.
        {
            std::lock_guard<std::mutex> one(starting_);
            if (!platform::startChild(args, co, child, &r.why)) return r;
        }
        r.started = true;
        platform::ChildEnd end;
        platform::waitChild(child, -1, end);
        r.exited = end.exited;
        r.status = end.status;
        r.signal = end.signal;
        r.report = Json::parse(readText(dir / "report.json"), nullptr, false);
        if (r.report.is_discarded()) r.report = Json();
        if (!keep) fs::remove_all(dir, ec);
        return r;
    }

private:
    const ExploreOptions& o_;
    mutable std::mutex starting_;
};

// Runs work(0..n-1) on `jobs` threads (each waits for its child; nothing of a module is here).
template <class Work>
void forEach(int n, int jobs, Work work) {
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < std::max(1, std::min(jobs, n)); ++t)
        threads.emplace_back([&] {
            for (int i = next++; i < n; i = next++) work(i);
        });
    for (std::thread& t : threads) t.join();
}

// --- probe --------------------------------------------------------------------------------------

Catalogue::Variable::Kind kindOf(const Json& v) {
    if (v.is_boolean()) return Catalogue::Variable::Kind::Bool;
    if (v.is_number_integer()) return Catalogue::Variable::Kind::Int;
    if (v.is_string() && !v.get<std::string>().empty() && v.get<std::string>()[0] == '#')
        return Catalogue::Variable::Kind::Colour;
    return Catalogue::Variable::Kind::Text;
}

std::string valueText(const Json& v) {
    if (v.is_boolean()) return v.get<bool>() ? "1" : "0";
    if (v.is_number()) return v.dump();
    return v.is_string() ? v.get<std::string>() : std::string();
}

Step stepOf(Step::Kind kind) {
    Step s;
    s.kind = kind;
    return s;
}

Step guiStep(Step::Kind kind, const std::string& text, bool on = false) {
    Step s = stepOf(kind);
    s.text = text;
    s.on = on;
    return s;
}

// Lists the page (or the window `window`, when given) with `open` headers open; the widgets it
// shows, in order, with each field's ends. Finding them sets each field to its ends: a plugin that
// ends the run there is listed again without them, and the sessions find what ends it.
std::vector<Catalogue::Widget> listWidgets(const Children& children, const fs::path& dir,
                                           const Catalogue::Window* window, const std::vector<std::string>& open,
                                           std::string* error, bool ranges = true) {
    std::vector<Step> steps;
    Step wait = stepOf(Step::Kind::Wait);
    wait.seconds = 0.05;
    steps.push_back(wait);
    steps.push_back(window ? guiStep(Step::Kind::GuiOpenWindow, window->key) : stepOf(Step::Kind::SettingsOpen));
    steps.push_back(guiStep(Step::Kind::GuiInstant, "", true));
    for (const std::string& h : open) steps.push_back(guiStep(Step::Kind::GuiHeader, h, true));
    Step list = guiStep(Step::Kind::GuiList, window ? "//" + window->title : std::string());
    list.on = ranges;
    steps.push_back(list);
    const ChildRun r = children.run(scenarioText(1, steps), dir);
    if (ranges && r.started && (!r.exited || !r.report.is_object() || r.report.value("status", "") == "did not finish"))
        return listWidgets(children, dir, window, open, error, false);
    std::vector<Catalogue::Widget> found;
    if (!r.report.is_object()) {
        *error = r.started ? "the probe run left no report" : "cannot start the probe run: " + r.why;
        return found;
    }
    if (r.report.contains("timeline"))
        for (const Json& e : r.report["timeline"]) {
            if (e.value("kind", "") != "widget") continue;
            const std::string text = e.value("text", "");
            const std::size_t q0 = text.find('"'), q1 = text.rfind("\" (");
            if (q0 == std::string::npos || q1 == std::string::npos || q1 <= q0) continue;
            Catalogue::Widget w;
            w.path = text.substr(q0 + 1, q1 - q0 - 1);
            if (window) w.window = window->key;
            w.header = text.find("(header, ", q1) != std::string::npos;
            w.headers = open;
            // "PATH" (range LO..HI, 0x...): the ends as the field shows them.
            const std::size_t range = text.find("(range ", q1), dots = text.find("..", range),
                              comma = text.find(", ", dots);
            if (range != std::string::npos && dots != std::string::npos && comma != std::string::npos) {
                w.low = text.substr(range + 7, dots - range - 7);
                w.high = text.substr(dots + 2, comma - dots - 2);
            }
            found.push_back(w);
        }
    return found;
}

bool probe(const ExploreOptions& o, const Children& children, Catalogue& c, std::string* error) {
    const fs::path dir = fs::path(o.outDir) / "probe";
    // The variables at load: a session of one frame.
    Step wait = stepOf(Step::Kind::Wait);
    wait.seconds = 1.0 / 120.0;
    const ChildRun r = children.run(scenarioText(1, {wait}), dir);
    if (!r.report.is_object() || !r.exited || r.status != 0) {
        *error = !r.started
                     ? "cannot start `arena run`: " + r.why
                     : "the module does not run a session of one frame cleanly (" +
                           (r.report.is_object() && r.report.contains("problems") && !r.report["problems"].empty()
                                ? r.report["problems"][0].dump()
                                : std::string("exit status ") + std::to_string(r.status)) +
                           ")";
        return false;
    }
    if (r.report.contains("final") && r.report["final"].contains("variables"))
        for (const auto& [name, value] : r.report["final"]["variables"].items())
            c.variables.push_back({name, valueText(value), kindOf(value), {}, {}});
    // The bounds and the windows as the report's reader has them.
    if (const std::optional<Report> read = readReport(r.report.dump()); read && read->final) {
        for (const FinalState::Range& range : read->final->ranges)
            for (Catalogue::Variable& v : c.variables)
                if (v.name == range.name) v.min = range.min, v.max = range.max;
        c.windows = read->final->windows;
    }
    // The widgets of the page, then of each window, header by header: each round opens the headers
    // the last one found.
    std::vector<const Catalogue::Window*> places{nullptr};
    for (const Catalogue::Window& w : c.windows)
        if (!w.key.empty() && !w.title.empty()) places.push_back(&w);
    for (const Catalogue::Window* window : places) {
        std::vector<std::string> open;
        std::vector<std::string> seen;
        for (int round = 0; round < 4; ++round) {
            const std::vector<Catalogue::Widget> shown = listWidgets(children, dir, window, open, error);
            if (!error->empty()) return false;
            bool more = false;
            for (const Catalogue::Widget& w : shown) {
                if (std::find(seen.begin(), seen.end(), w.path) != seen.end()) continue;
                seen.push_back(w.path);
                c.widgets.push_back(w);
                if (!window) c.page = true;
                if (w.header) {
                    open.push_back(w.path);
                    more = true;
                }
            }
            if (!more) break;
        }
    }
    return true;
}

// --- drawSession ------------------------------------------------------------------------------

using Rng = std::mt19937_64;

double uniform(Rng& rng, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
int pick(Rng& rng, int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
float whole(double v) { return static_cast<float>(std::round(v)); }

std::uint32_t sessionSeed(std::uint32_t seed, int index) {
    std::seed_seq seq{seed, static_cast<std::uint32_t>(index), 0x9e3779b9u};
    std::uint32_t out[1];
    seq.generate(out, out + 1);
    return out[0];
}

// A point the ball is shot at: anywhere in the mouth, or off target (a post, the crossbar, wide,
// over).
Vector shotTarget(Rng& rng) {
    switch (pick(rng, 6)) {
        case 0: return {whole(pick(rng, 2) ? 880.0 : -880.0), 5120.0f, whole(uniform(rng, 0, 600))};  // a post
        case 1: return {whole(uniform(rng, -880, 880)), 5120.0f, 600.0f};                             // crossbar
        case 2:
            return {whole((pick(rng, 2) ? 1.0 : -1.0) * uniform(rng, 950, 1600)), 5120.0f,
                    whole(uniform(rng, 93, 500))};
        default: return {whole(uniform(rng, -880, 880)), 5120.0f, whole(uniform(rng, 93, 600))};
    }
}

std::string colourText(Rng& rng) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string s = "#";
    const int digits = pick(rng, 2) ? 8 : 6;
    for (int i = 0; i < digits; ++i) s += kHex[pick(rng, 16)];
    return s;
}

std::optional<double> numberIn(const std::string& text) {
    double d = 0.0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, d);
    if (ec != std::errc() || at != end || !std::isfinite(d)) return std::nullopt;
    return d;
}

// Whole numbers plainly; others rounded to `digits` decimals, in the shortest form that keeps them.
std::string numberText(double v, bool whole, int digits = 3) {
    char buffer[64];
    std::to_chars_result r;
    if (whole) {
        r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(std::llround(v)));
    } else {
        const double scale = std::pow(10.0, digits);
        r = std::to_chars(buffer, buffer + sizeof buffer, std::round(v * scale) / scale, std::chars_format::fixed);
    }
    return std::string(buffer, r.ptr);
}

// A number from a variable registered with bounds: half the time inside them (uniform), else one of
// their ends, just outside one (which the console refuses for a whole number), an edge value (0,
// negative, large) or its value at load. A missing bound is taken as far from the value at load as
// the values around it are drawn. `outside`: the value lies beyond a bound.
std::string boundedValue(Rng& rng, const Catalogue::Variable& v, bool* outside) {
    const bool whole = v.kind == Catalogue::Variable::Kind::Int;
    const double d = numberIn(v.value).value_or(0.0);
    const double spread = std::max(10.0, std::fabs(d));
    const double lo = v.min.value_or(std::min(d, v.max.value_or(d)) - spread);
    const double hi = std::max(lo, v.max.value_or(std::max(d, lo) + spread));
    const double beyond = whole ? 1.0 : std::max((hi - lo) / 100.0, 0.001);
    double x = d;
    switch (pick(rng, 10)) {
        case 5: x = lo; break;
        case 6: x = hi; break;
        case 7: x = v.min && (!v.max || pick(rng, 2)) ? lo - beyond : hi + beyond; break;
        case 8: {
            const int edge = pick(rng, 3);
            x = edge == 0 ? 0.0 : edge == 1 ? -1.0 - pick(rng, 1000) : 100000.0 + pick(rng, 1000000);
            break;
        }
        case 9: x = d; break;
        default:
            if (whole && std::ceil(lo) <= std::floor(hi))
                x = static_cast<double>(
                    std::uniform_int_distribution<long long>(static_cast<long long>(std::ceil(lo)),
                                                             static_cast<long long>(std::floor(hi)))(rng));
            else x = uniform(rng, lo, std::nextafter(hi, HUGE_VAL));
    }
    if (whole) x = std::round(x);  // as it is sent: a bound between whole numbers may lie on either side
    if (outside) *outside = (v.min && x < *v.min) || (v.max && x > *v.max);
    return x == d ? v.value : numberText(x, whole);
}

// A decimal number rounded to fewer decimals, fewest first ("10.038": 10, 10.0, 10.04); none for
// anything else.
std::vector<std::string> fewerDecimals(const std::string& text) {
    std::vector<std::string> out;
    const std::size_t dot = text.find('.');
    const std::optional<double> x = numberIn(text);
    if (!x || dot == std::string::npos) return out;
    const int digits = static_cast<int>(text.size() - dot - 1);
    for (int d = 0; d < digits; ++d) {
        std::string r = d == 0 ? numberText(*x, true) : numberText(*x, false, d);
        if (d > 0 && r.find('.') == std::string::npos) r += ".0";  // still a decimal, as the plugin wrote it
        if (std::find(out.begin(), out.end(), r) == out.end() && r != text) out.push_back(r);
    }
    return out;
}

bool bounded(const Catalogue::Variable& v) {
    using Kind = Catalogue::Variable::Kind;
    return (v.min || v.max) && (v.kind == Kind::Int || (v.kind == Kind::Text && numberIn(v.value)));
}

// A value inside a field's ends, or one of them.
std::string fieldValue(Rng& rng, const Catalogue::Widget& w) {
    std::optional<double> lo = numberIn(w.low), hi = numberIn(w.high);
    const int end = pick(rng, 4);
    if (!lo || !hi || end == 0) return w.low;
    if (end == 1) return w.high;
    if (*hi < *lo) std::swap(lo, hi);  // a slider may run from a high value to a low one
    const auto decimals = [](const std::string& t) {
        const std::size_t dot = t.find('.');
        return dot == std::string::npos ? 0 : static_cast<int>(t.size() - dot - 1);
    };
    const int digits = std::max(decimals(w.low), decimals(w.high));
    if (digits == 0)
        return numberText(static_cast<double>(
                              std::uniform_int_distribution<long long>(std::llround(*lo), std::llround(*hi))(rng)),
                          true);
    return numberText(uniform(rng, *lo, *hi), false, digits);
}

std::string variableValue(Rng& rng, const Catalogue::Variable& v, bool* outside = nullptr) {
    using Kind = Catalogue::Variable::Kind;
    if (outside) *outside = false;
    if (bounded(v)) return boundedValue(rng, v, outside);
    switch (v.kind) {
        case Kind::Bool: return pick(rng, 2) ? "1" : "0";
        case Kind::Colour: return pick(rng, 4) ? colourText(rng) : v.value;
        case Kind::Int: {
            long long d = 0;
            try {
                d = std::stoll(v.value);
            } catch (...) {
            }
            switch (pick(rng, 6)) {
                case 0: return "0";
                case 1: return std::to_string(-1 - pick(rng, 1000));
                case 2: return std::to_string(100000 + pick(rng, 1000000));
                case 3: return v.value;
                default: {  // around the default
                    const long long spread = std::max<long long>(10, std::llabs(d));
                    return std::to_string(d + std::uniform_int_distribution<long long>(-spread, spread)(rng));
                }
            }
        }
        case Kind::Text: return v.value;
    }
    return v.value;
}

// The steps that show a widget: the page or its window, then its headers.
void showWidget(std::vector<Step>& out, const Catalogue::Widget& w) {
    out.push_back(w.window.empty() ? stepOf(Step::Kind::SettingsOpen) : guiStep(Step::Kind::GuiOpenWindow, w.window));
    for (const std::string& h : w.headers) out.push_back(guiStep(Step::Kind::GuiHeader, h, true));
}

void drawAction(Rng& rng, const Catalogue& c, std::vector<Step>& out) {
    // Weights: waits and shots most, the rest now and then.
    static const int kWeights[] = {8, 3, 1, 2, 1, 6, 1, 2, 3, 3, 1, 1};
    int total = 0;
    for (int w : kWeights) total += w;
    int r = pick(rng, total), action = 0;
    while (r >= kWeights[action]) r -= kWeights[action++];
    switch (action) {
        case 0: {  // a wait: a frame to several seconds, mostly short
            Step s = stepOf(Step::Kind::Wait);
            const double u = uniform(rng, 0, 1);
            s.seconds = u < 0.2 ? 1.0 / 120.0 : std::round(std::pow(10.0, uniform(rng, -1.5, 0.7)) * 1000.0) / 1000.0;
            out.push_back(s);
            return;
        }
        case 1: {
            Step s = stepOf(Step::Kind::Mode);
            const int m = pick(rng, 5);  // mostly practice modes
            s.mode = m < 2 ? GameMode::Freeplay : m < 4 ? GameMode::CustomTraining : GameMode::Other;
            out.push_back(s);
            return;
        }
        case 2: {
            Step s = stepOf(Step::Kind::Event);
            s.on = pick(rng, 3) != 0;
            out.push_back(s);
            return;
        }
        case 3: {  // the ball placed: in the net, at the mouth, on the pitch
            Step s = stepOf(Step::Kind::Ball);
            s.a = pick(rng, 2) ? Vector{whole(uniform(rng, -950, 950)), whole(uniform(rng, 5100, 5230)),
                                        whole(uniform(rng, 93, 650))}
                               : Vector{whole(uniform(rng, -2000, 2000)), whole(uniform(rng, -1000, 4500)), 93.0f};
            out.push_back(s);
            return;
        }
        case 4: out.push_back(stepOf(Step::Kind::NoBall)); return;
        case 5: {  // a shot from the pitch that can reach its point
            Step s = stepOf(Step::Kind::Shoot);
            for (int tries = 0; tries < 8; ++tries) {
                s.a = {whole(uniform(rng, -1500, 1500)), whole(uniform(rng, 1500, 3800)), 93.0f};
                s.b = shotTarget(rng);
                s.speed = whole(uniform(rng, 1500, 3000));
                Vector v;
                if (solveShot(s.a, s.b, s.speed, v)) {
                    out.push_back(s);
                    return;
                }
            }
            return;
        }
        case 6: {  // cameras
            if (pick(rng, 2)) {
                out.push_back(stepOf(Step::Kind::CameraBall));
            } else {
                Step s = stepOf(Step::Kind::CameraFixed);
                s.a = {whole(uniform(rng, -1500, 1500)), whole(uniform(rng, 1000, 4200)),
                       whole(uniform(rng, 100, 900))};
                s.b = {0.0f, 5120.0f, 300.0f};
                out.push_back(s);
            }
            return;
        }
        case 7: {  // the settings page or a window (those the plugin has) opened or closed
            const int places = (c.page ? 1 : 0) + static_cast<int>(c.windows.size());
            if (places == 0) return;
            const int place = pick(rng, places);
            const bool open = pick(rng, 2) != 0;
            if (c.page && place == 0) {
                out.push_back(stepOf(open ? Step::Kind::SettingsOpen : Step::Kind::SettingsClose));
                return;
            }
            const Catalogue::Window& w = c.windows[static_cast<std::size_t>(place - (c.page ? 1 : 0))];
            out.push_back(guiStep(open ? Step::Kind::GuiOpenWindow : Step::Kind::GuiCloseWindow, w.key));
            return;
        }
        case 8: {  // a widget: a click, or a value typed into a field
            if (c.widgets.empty()) return;
            const Catalogue::Widget& w = c.widgets[pick(rng, static_cast<int>(c.widgets.size()))];
            showWidget(out, w);
            if (w.header) {
                out.push_back(guiStep(Step::Kind::GuiHeader, w.path, pick(rng, 2) != 0));
                return;
            }
            // A field with ends: mostly a value inside them or one of them; now and then what it
            // would get without them.
            if (!w.low.empty() && pick(rng, 4) != 0) {
                Step s = guiStep(Step::Kind::GuiSet, w.path);
                s.value = fieldValue(rng, w);
                out.push_back(s);
                return;
            }
            // A field takes a typed value: a colour editor's channels (##X, ##Y, ##Z, ##W, 0..255) and a
            // hidden-label field named for an integer variable (a value of that variable's kind).
            // Everything else is clicked.
            const std::size_t hidden = w.path.rfind("##");
            const std::string name = hidden == std::string::npos ? std::string() : w.path.substr(hidden + 2);
            const Catalogue::Variable* variable = nullptr;
            for (const Catalogue::Variable& v : c.variables)
                if (v.name == name && v.kind == Catalogue::Variable::Kind::Int) variable = &v;
            const bool channel = name.size() == 1 && std::string_view("XYZW").find(name[0]) != std::string_view::npos;
            if (!variable && !channel) {
                out.push_back(guiStep(Step::Kind::GuiClick, w.path));
                return;
            }
            Step s = guiStep(Step::Kind::GuiSet, w.path);
            s.value = variable ? variableValue(rng, *variable) : std::to_string(pick(rng, 256));
            out.push_back(s);
            return;
        }
        case 9: {  // a console value
            if (c.variables.empty()) return;
            const Catalogue::Variable& v = c.variables[pick(rng, static_cast<int>(c.variables.size()))];
            if (v.kind == Catalogue::Variable::Kind::Text && !bounded(v)) return;
            bool outside = false;
            const std::string value = variableValue(rng, v, &outside);
            // Past a bound the console may refuse the value: the session goes on either way.
            Step s = stepOf(outside ? Step::Kind::ConsoleRefused : Step::Kind::Console);
            s.text = v.name + " " + value;
            out.push_back(s);
            return;
        }
        case 11: out.push_back(stepOf(Step::Kind::PluginReload)); return;
        case 10: {  // a few frames of uneven length, as a live session has
            Step s = stepOf(Step::Kind::Frames);
            const int n = 1 + pick(rng, 5);
            for (int i = 0; i < n; ++i) s.micros.push_back(1000 + pick(rng, 40000));
            out.push_back(s);
            return;
        }
    }
}

}  // namespace

namespace {

// The choices in a SPEC's actions, from the session's generator.
class RngChooser : public ActionChooser {
public:
    explicit RngChooser(Rng& rng) : rng_(rng) {}
    int alternative(int count) override { return pick(rng_, count); }
    double within(double lo, double hi, bool whole) override {
        return whole ? static_cast<double>(std::uniform_int_distribution<long long>(static_cast<long long>(lo),
                                                                                    static_cast<long long>(hi))(rng_))
                     : uniform(rng_, lo, hi);
    }
    std::string shot() override {
        for (int tries = 0; tries < 16; ++tries) {
            const Vector from{whole(uniform(rng_, -1500, 1500)), whole(uniform(rng_, 1500, 3800)), 93.0f};
            const Vector to = shotTarget(rng_);
            Vector v;
            if (solveShot(from, to, 3000.0f, v)) {
                std::ostringstream s;
                s << from.X << " " << from.Y << " " << from.Z << " to " << to.X << " " << to.Y << " " << to.Z;
                return s.str();
            }
        }
        return "0 3000 93 to 0 5120 300";
    }

private:
    Rng& rng_;
};

// One of SPEC's actions, by weight, its choices made; none when its line does not read as a
// step with them (a shot too slow for its point, say).
void drawSpecAction(Rng& rng, const Catalogue& c, std::vector<Step>& out) {
    int total = 0;
    for (const Step& a : c.actions) total += a.weight;
    int r = pick(rng, total);
    std::size_t k = 0;
    while (r >= c.actions[k].weight) r -= c.actions[k++].weight;
    RngChooser chooser(rng);
    const std::string line = expandAction(c.actions[k].text, &chooser);
    Scenario one;
    std::vector<std::string> errors;
    if (!parseScenario(line + "\n", "action", one, errors) || one.steps.size() != 1) return;
    Step s = one.steps.front();
    if (s.kind == Step::Kind::Shoot && !s.toTarget) {
        Vector v;
        if (!solveShot(s.a, s.b, s.speed, v)) return;
    }
    s.line = 0;
    s.source.clear();
    out.push_back(s);
}

}  // namespace

std::vector<Step> drawSession(const Catalogue& catalogue, std::uint32_t seed, int index, int steps) {
    Rng rng(sessionSeed(seed, index));
    const int count = 1 + pick(rng, std::max(1, steps));
    std::vector<Step> out;
    // Every session starts in practice with a camera on the mouth, where most of a plugin's drawing is.
    Step camera = stepOf(Step::Kind::CameraFixed);
    camera.a = {0.0f, 2600.0f, 700.0f};
    camera.b = {0.0f, 5120.0f, 300.0f};
    out.push_back(camera);
    for (int tries = 0; static_cast<int>(out.size()) < count + 1 && tries < 100 * (count + 1); ++tries) {
        if (catalogue.actions.empty()) drawAction(rng, catalogue, out);
        else drawSpecAction(rng, catalogue, out);
    }
    return out;
}

namespace {

// --- verdicts -----------------------------------------------------------------------------------

struct Verdict {
    bool failed = false;
    bool error = false;  // the exploring itself failed (a child did not start, a refused script)
    std::string kind;    // crash, hang, problem, step, not repeatable
    std::string detail;
    int line = 0;                             // the scenario line where it showed, when known
    std::vector<std::string> textsA, textsB;  // not repeatable: the two plays' texts at that line
    // What must stay the same while shrinking: the kind, and for a crash the signal.
    // A failed check must stay the same check (its line: the prelude's lines never move).
    std::string signature() const { return kind == "check" ? kind + " " + std::to_string(line) : kind; }
};

std::string firstProblem(const Json& report) {
    if (report.is_object() && report.contains("problems") && report["problems"].is_array() &&
        !report["problems"].empty() && report["problems"][0].is_string())
        return report["problems"][0].get<std::string>();
    return {};
}

// What one play's report says, before repeatability.
Verdict verdictOfRun(const ChildRun& r) {
    Verdict v;
    if (!r.started) {
        v.error = true;
        v.detail = "cannot start `arena run`: " + r.why;
        return v;
    }
    const Json& rep = r.report;
    const std::string status = rep.is_object() ? rep.value("status", "") : "";
    const std::string problem = firstProblem(rep);
    if (r.exited && r.status == 2) {
        v.error = true;
        v.detail = "a session was refused: " +
                   (problem.empty() ? rep.is_object() ? rep.value("refused", "") : "" : problem);
        return v;
    }
    if (!rep.is_object() || status == "did not finish" || !r.exited) {
        v.failed = true;
        const bool hang = problem.find("time limit") != std::string::npos ||
                          problem.find("--timeout") != std::string::npos ||
                          problem.find("timed out") != std::string::npos;
        v.kind = hang ? "hang" : "crash";
        v.detail = !problem.empty() ? problem
                   : !r.exited      ? "ended by " + platform::signalText(r.signal)
                                    : "left no report";
        return v;
    }
    if (rep.contains("expectations"))
        for (const Json& e : rep["expectations"]) {
            if (e.value("passed", true)) continue;
            const std::string detail = e.value("detail", "");
            if (e.value("kind", "") == "step") {
                // The session's own doing: a widget the page does not show now, a window that is
                // not open (its plugin closed it), a widget covered by a popup the session opened, a
                // shot at a target while none is drawn.
                if (detail.find("not shown") != std::string::npos ||
                    detail.find("no settings page") != std::string::npos ||
                    detail.find("is not open") != std::string::npos ||
                    detail.find("was not drawn") != std::string::npos ||
                    detail.find("not reachable by the mouse") != std::string::npos ||
                    detail.find("nothing to aim at") != std::string::npos)
                    continue;
                v.kind = "step";
            } else {
                v.kind = "check";
            }
            v.failed = true;
            v.line = e.value("line", 0);
            v.detail = "line " + std::to_string(v.line) + ": " + e.value("step", "") + " -- " + detail;
            return v;
        }
    if (!problem.empty()) {
        v.failed = true;
        v.kind = "problem";
        v.detail = problem;
        return v;
    }
    if (rep.contains("notRepeatable") && rep["notRepeatable"].is_string()) {
        v.failed = true;
        v.kind = "not repeatable";
        v.detail = rep["notRepeatable"].get<std::string>();
    }
    return v;
}

// Two plays of one session: the first step whose drawing or events differ.
Verdict compareRuns(const Json& a, const Json& b) {
    Verdict v;
    const Json& da = a.contains("drawing") ? a["drawing"] : Json::array();
    const Json& db = b.contains("drawing") ? b["drawing"] : Json::array();
    const std::size_t n = std::min(da.size(), db.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (da[i] == db[i]) continue;
        v.failed = true;
        v.kind = "not repeatable";
        v.line = da[i].value("line", 0);
        v.detail = "played twice with one seed, line " + std::to_string(v.line) + " drew differently (" +
                   std::to_string(da[i].value("frames", 0)) + " frames; digests " + da[i].value("digest", "") +
                   " and " + db[i].value("digest", "") + ")";
        for (const Json& t : da[i]["texts"]) v.textsA.push_back(t.get<std::string>());
        for (const Json& t : db[i]["texts"]) v.textsB.push_back(t.get<std::string>());
        return v;
    }
    // The events: kind, time and text of each, in order.
    const auto events = [](const Json& r) {
        std::vector<std::string> out;
        if (r.contains("timeline"))
            for (const Json& e : r["timeline"])
                out.push_back((e.contains("time") ? e["time"].dump() + " s " : std::string()) + e.value("kind", "") +
                              " " + e.value("text", ""));
        return out;
    };
    const std::vector<std::string> ea = events(a), eb = events(b);
    if (ea != eb || da.size() != db.size()) {
        v.failed = true;
        v.kind = "not repeatable";
        std::size_t i = 0;
        while (i < ea.size() && i < eb.size() && ea[i] == eb[i]) ++i;
        v.detail = "played twice with one seed, the timelines differ at event " + std::to_string(i + 1) + ": \"" +
                   (i < ea.size() ? ea[i] : std::string("(none)")) + "\" and \"" +
                   (i < eb.size() ? eb[i] : std::string("(none)")) + "\"";
    }
    return v;
}

class Checker {
public:
    Checker(const ExploreOptions& o, const Children& children, const std::vector<Step>& prelude)
        : o_(o), children_(children), prelude_(prelude) {}

    // Plays the session (twice, in parallel, for repeatability) and judges it.
    Verdict judge(std::uint32_t seed, const std::vector<Step>& steps, bool repeat = true) {
        const std::string text = scenarioText(seed, steps, prelude_);
        const int n = ++counter_;
        const fs::path base = fs::path(o_.outDir) / "sessions";
        ChildRun runs[2];
        forEach(repeat ? 2 : 1, 2,
                [&](int k) { runs[k] = children_.run(text, base / (std::to_string(n) + (k ? "b" : "a"))); });
        Verdict v = verdictOfRun(runs[0]);
        if (v.failed || v.error || !repeat) return v;
        const Verdict second = verdictOfRun(runs[1]);
        if (second.failed || second.error) {
            // The same session failed only the second time: that too is not repeatable.
            Verdict nr;
            nr.failed = !second.error;
            nr.error = second.error;
            nr.kind = "not repeatable";
            nr.detail = "played twice with one seed, only the second play failed: " + second.detail;
            return nr;
        }
        return compareRuns(runs[0].report, runs[1].report);
    }

    int childRuns() const { return counter_; }

private:
    const ExploreOptions& o_;
    const Children& children_;
    const std::vector<Step>& prelude_;
    std::atomic<int> counter_{0};
};

// --- shrinking ----------------------------------------------------------------------------------

// Whether the step at `i` can go: a camera or GUI step that others need stays with them anyway.
struct Shrinker {
    Checker& checker;
    std::uint32_t seed;
    std::string signature;
    int jobs;
    std::atomic<int> attempts{0};  // the candidates run side by side

    bool stillFails(const std::vector<Step>& steps, Verdict* out = nullptr) {
        ++attempts;
        const Verdict v = checker.judge(seed, steps, signature.rfind("not repeatable", 0) == 0);
        if (v.failed && v.signature() == signature) {
            if (out) *out = v;
            return true;
        }
        return false;
    }

    // Delta debugging (ddmin): remove chunks of the list, halving the chunk size when none can go.
    std::vector<Step> fewerSteps(std::vector<Step> steps) {
        std::size_t chunks = 2;
        while (steps.size() >= 2) {
            const std::size_t size = (steps.size() + chunks - 1) / chunks;
            std::vector<std::vector<Step>> candidates;
            for (std::size_t start = 0; start < steps.size(); start += size) {
                std::vector<Step> c(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(start));
                c.insert(c.end(), steps.begin() + static_cast<std::ptrdiff_t>(std::min(steps.size(), start + size)),
                         steps.end());
                candidates.push_back(std::move(c));
            }
            // The candidates are tried side by side; the first (in order) that still fails is kept.
            std::vector<char> fails(candidates.size(), 0);
            forEach(static_cast<int>(candidates.size()), std::max(1, jobs / 2), [&](int i) {
                fails[static_cast<std::size_t>(i)] = stillFails(candidates[static_cast<std::size_t>(i)]);
            });
            const auto kept = std::find(fails.begin(), fails.end(), 1);
            if (kept != fails.end()) {
                steps = candidates[static_cast<std::size_t>(kept - fails.begin())];
                chunks = std::max<std::size_t>(chunks - 1, 2);
                continue;
            }
            if (size == 1) break;
            chunks = std::min(steps.size(), chunks * 2);
        }
        if (steps.size() == 1 && stillFails({})) steps.clear();
        return steps;
    }

    // Simpler values, one step at a time: shorter and rounder waits, round shot speeds and points,
    // console values back to plain numbers.
    std::vector<Step> simplerValues(std::vector<Step> steps, const Catalogue& c) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            for (const Step& simpler : simplifications(steps[i], c)) {
                std::vector<Step> tried = steps;
                tried[i] = simpler;
                if (stillFails(tried)) {
                    steps = tried;
                    break;
                }
            }
        }
        return steps;
    }

    static std::vector<Step> simplifications(const Step& s, const Catalogue& c) {
        std::vector<Step> out;
        const auto with = [&](auto change) {
            Step t = s;
            change(t);
            if (writeStep(t) != writeStep(s)) out.push_back(t);
        };
        switch (s.kind) {
            case Step::Kind::Wait:
                // Shorter, or the same rounded to a tenth.
                for (double w : {1.0 / 120.0, 0.1, 0.5, 1.0, std::round(s.seconds * 10) / 10})
                    if (w > 0.0 && (w < s.seconds - 1e-9 || (w != s.seconds && w == std::round(s.seconds * 10) / 10)))
                        with([w](Step& t) { t.seconds = w; });
                break;
            case Step::Kind::Shoot:
                with([](Step& t) { t.speed = std::round(t.speed / 500.0f) * 500.0f; });
                with([](Step& t) {
                    t.a = {std::round(t.a.X / 500.0f) * 500.0f, std::round(t.a.Y / 500.0f) * 500.0f, 93.0f};
                });
                with([](Step& t) {
                    t.b = {std::round(t.b.X / 100.0f) * 100.0f, t.b.Y, std::round(t.b.Z / 100.0f) * 100.0f};
                });
                break;
            case Step::Kind::Ball:
                with([](Step& t) {
                    t.a = {std::round(t.a.X / 100.0f) * 100.0f, std::round(t.a.Y / 10.0f) * 10.0f,
                           std::round(t.a.Z / 100.0f) * 100.0f};
                });
                break;
            case Step::Kind::CameraFixed:
                with([](Step& t) {
                    t.a = {0.0f, 2600.0f, 700.0f};
                    t.b = {0.0f, 5120.0f, 300.0f};
                });
                break;
            case Step::Kind::Console: {
                const std::size_t blank = s.text.find(' ');
                if (blank == std::string::npos) break;
                const std::string name = s.text.substr(0, blank), value = s.text.substr(blank + 1);
                for (const Catalogue::Variable& v : c.variables)
                    if (v.name == name && v.value != value) with([&](Step& t) { t.text = name + " " + v.value; });
                for (const std::string& r : fewerDecimals(value)) with([&](Step& t) { t.text = name + " " + r; });
                long long n = 0;
                try {
                    std::size_t used = 0;
                    n = std::stoll(value, &used);
                    if (used != value.size()) break;
                } catch (...) {
                    break;
                }
                for (long long r : {0LL, n / 1000 * 1000, n / 100 * 100, n / 10 * 10})
                    if (std::llabs(r) < std::llabs(n))
                        with([&, r](Step& t) { t.text = name + " " + std::to_string(r); });
                break;
            }
            case Step::Kind::GuiSet:
                for (const std::string& r : fewerDecimals(s.value)) with([&](Step& t) { t.value = r; });
                break;
            case Step::Kind::Frames: with([](Step& t) { t.micros.assign(t.micros.size(), 8333); }); break;
            default: break;
        }
        return out;
    }
};

// --- outputs ------------------------------------------------------------------------------------

// failing.scn: the steps, and for a session that did not repeat its texts, the first play's texts
// checked at the step that differed, so that `arena run` fails on the next play too.
std::string failingText(std::uint32_t seed, const std::vector<Step>& prelude, const std::vector<Step>& steps,
                        const Verdict& v, const ExploreOptions& o, int session) {
    std::string header = "# Found by arena explore (seed " + std::to_string(o.seed) + ", session " +
                         std::to_string(session) + ") and shrunk.\n# " + v.kind + ": " + visible(v.detail, 400) + "\n";
    std::string text = header + writeSeed(seed) + "\n";
    std::vector<std::string> checks;
    if (v.kind == "not repeatable") {
        for (const std::string& t : v.textsA) {
            Step e = stepOf(Step::Kind::Expect);
            e.expect.what = Expectation::What::Text;
            e.expect.value = t;
            checks.push_back(writeStep(e));
        }
        for (const std::string& t : v.textsB)
            if (std::find(v.textsA.begin(), v.textsA.end(), t) == v.textsA.end()) {
                Step e = stepOf(Step::Kind::Expect);
                e.expect.what = Expectation::What::NoText;
                e.expect.value = t;
                checks.push_back(writeStep(e));
            }
    }
    // In the run that found it the seed is line 1, then the prelude, then the steps.
    for (const Step& s : prelude) text += writeStep(s) + "\n";
    const int firstLine = 2 + static_cast<int>(prelude.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        text += writeStep(steps[i]) + "\n";
        if (!checks.empty() && static_cast<int>(i) + firstLine == v.line) {
            text += "# what the first play drew here\n";
            for (const std::string& c : checks) text += c + "\n";
        }
    }
    return text;
}

Json verdictJson(const Verdict& v) { return {{"kind", v.kind}, {"detail", validUtf8(v.detail)}, {"line", v.line}}; }

}  // namespace

// --- explore ------------------------------------------------------------------------------------

int explore(const ExploreOptions& o) {
    std::ostream& out = *o.out;
    const double startedAt = now();
    std::error_code ec;
    fs::create_directories(o.outDir, ec);
    if (ec) {
        out << "arena: cannot make " << forTerminal(o.outDir) << ": " << ec.message() << "\n";
        return 2;
    }
    for (const char* stale : {"failing.scn", "report.json"}) fs::remove(fs::path(o.outDir) / stale, ec);
    fs::remove_all(fs::path(o.outDir) / "failing", ec);
    Children children(o);
    Catalogue catalogue;
    std::string why;
    if (!o.specPath.empty()) {
        Scenario spec;
        std::vector<std::string> errors;
        if (!loadScenario(o.specPath, spec, errors)) {
            for (const std::string& e : errors) out << forTerminal(e, 4096) << "\n";
            out << "arena: SPEC was refused; nothing ran\n";
            return 2;
        }
        for (Step& s : spec.steps) {
            s.line = 0;
            (s.kind == Step::Kind::Explore ? catalogue.actions : catalogue.prelude).push_back(s);
        }
    }
    if (!probe(o, children, catalogue, &why)) {
        out << "arena: " << forTerminal(why) << "\n";
        return 2;
    }
    int fields = 0;
    for (const Catalogue::Widget& w : catalogue.widgets) fields += !w.header;
    out << "arena: exploring " << forTerminal(o.modulePath)
        << (o.specPath.empty()
                ? std::string()
                : " with " + forTerminal(o.specPath) + " (" + std::to_string(catalogue.actions.size()) + " actions)")
        << ": " << o.runs << " sessions of up to " << o.steps << " steps, seed " << o.seed << ", " << o.jobs
        << " at once; " << catalogue.variables.size() << " variables, " << catalogue.windows.size()
        << (catalogue.windows.size() == 1 ? " window, " : " windows, ") << fields << " widgets\n";

    Checker checker(o, children, catalogue.prelude);
    std::mutex lock;
    int done = 0, stepsPlayed = 0, firstFailed = -1;
    Verdict failure;
    std::vector<Step> failingSteps;
    std::atomic<bool> stop{false};
    double progressAt = 0.0;
    const auto progress = [&](bool force) {
        if (!o.terminal || (!force && now() - progressAt < 0.1)) return;
        progressAt = now();
        out << "\r\x1b[K"
            << "arena: " << done << " of " << o.runs << " sessions, " << stepsPlayed << " steps, "
            << fixed(now() - startedAt, 1) << " s" << std::flush;
    };
    // Sessions side by side; each plays twice at once, so half as many sessions as jobs.
    bool outOfTime = false;
    forEach(o.runs, std::max(1, o.jobs / 2), [&](int i) {
        if (stop) return;
        if (o.timeLimit > 0.0 && now() - startedAt > o.timeLimit) {
            std::lock_guard<std::mutex> hold(lock);
            outOfTime = true;
            return;
        }
        const std::vector<Step> steps = drawSession(catalogue, o.seed, i, o.steps);
        const Verdict v = checker.judge(sessionSeed(o.seed, i), steps);
        std::lock_guard<std::mutex> hold(lock);
        ++done;
        stepsPlayed += static_cast<int>(steps.size());
        if ((v.failed || v.error) && (firstFailed < 0 || i < firstFailed)) {
            firstFailed = i;
            failure = v;
            failingSteps = steps;
            stop = true;
        }
        progress(false);
    });
    if (o.terminal) out << "\r\x1b[K";
    Json report = {{"schemaVersion", 1},
                   {"commandLine", o.commandLine},
                   {"module", o.modulePath},
                   {"seed", o.seed},
                   {"runs", o.runs},
                   {"steps", o.steps},
                   {"sessions", done},
                   {"stepsPlayed", stepsPlayed},
                   {"variables", catalogue.variables.size()},
                   {"windows", catalogue.windows.size()},
                   {"widgets", fields}};
    const auto finish = [&](int status) {
        report["passed"] = status == 0;
        report["wallSeconds"] = now() - startedAt;
        std::string w;
        const std::string file = (fs::path(o.outDir) / "report.json").string();
        if (writeFileAtomically(file, report.dump(2) + "\n", &w))
            out << "arena: report -> " << forTerminal(file) << "\n";
        else out << "arena: FAILED: " << forTerminal(w) << "\n";
        out << (status == 0 ? "arena: PASSED\n" : "arena: FAILED\n");
        return status;
    };
    fs::remove_all(fs::path(o.outDir) / "sessions", ec);
    report["outOfTime"] = outOfTime;
    if (firstFailed < 0) {
        out << "arena: " << done << " sessions, " << stepsPlayed << " steps held in " << fixed(now() - startedAt, 1)
            << " s"
            << (outOfTime ? " (--time ran out before the other " + std::to_string(o.runs - done) + ")" : std::string())
            << "\n";
        if (!o.junitPath.empty()) {
            JunitSuite suite;
            suite.name = "explore";
            // One check: the sessions, all held.
            Report held;
            held.ran = true;
            held.passed = true;
            held.exitCode = 0;
            held.module = o.modulePath;
            held.wallSeconds = now() - startedAt;
            ExpectResult all;
            all.line = 0;
            all.source = "arena explore: " + std::to_string(done) + " sessions";
            all.passed = true;
            all.detail = std::to_string(done) + " sessions, " + std::to_string(stepsPlayed) + " steps held";
            held.expectations.push_back(all);
            suite.report = held;
            suite.seconds = now() - startedAt;
            if (writeFileAtomically(o.junitPath, junitXml({suite}), &why))
                out << "arena: JUnit -> " << forTerminal(o.junitPath) << "\n";
        }
        return finish(0);
    }
    if (failure.error) {
        out << "arena: " << forTerminal(failure.detail) << "\n";
        report["error"] = validUtf8(failure.detail);
        return finish(2);
    }
    const std::uint32_t seed = sessionSeed(o.seed, firstFailed);
    out << "arena: session " << firstFailed << " (" << failingSteps.size() << " steps) failed: " << failure.kind << ": "
        << forTerminal(visible(failure.detail, 300)) << "\n";
    out << "arena: shrinking..." << std::flush;
    const double shrinkStart = now();
    Shrinker shrinker{checker, seed, failure.signature(), o.jobs};
    std::vector<Step> shrunk = shrinker.fewerSteps(failingSteps);
    shrunk = shrinker.simplerValues(shrunk, catalogue);
    Verdict last = failure;
    if (!shrinker.stillFails(shrunk, &last)) {
        shrunk = failingSteps;  // cannot happen unless the failure comes and goes; keep the original
        last = failure;
    }
    const double shrinkSeconds = now() - shrinkStart;
    out << " " << failingSteps.size() << " steps to " << shrunk.size() << " in " << fixed(shrinkSeconds, 1) << " s ("
        << shrinker.attempts.load() << " tries)\n";
    const std::string failingFile = (fs::path(o.outDir) / "failing.scn").string();
    const std::string text = failingText(seed, catalogue.prelude, shrunk, last, o, firstFailed);
    if (!writeFileAtomically(failingFile, text, &why)) out << "arena: FAILED: " << forTerminal(why) << "\n";
    // The failing session played once more into its own folder: its report, timeline and page.
    const fs::path failingDir = fs::path(o.outDir) / "failing";
    ChildRun shown = children.run(readText(failingFile), failingDir, true);
    out << "arena: " << failure.kind << ": " << forTerminal(visible(last.detail, 300)) << "\n";
    out << "arena: the smallest session that fails: " << forTerminal(failingFile) << " (" << shrunk.size()
        << " steps)\n";
    for (const Step& s : shrunk) out << "    " << forTerminal(writeStep(s), 200) << "\n";
    out << "arena: its run: " << forTerminal((failingDir / "index.html").string()) << "\n";
    out << "arena: to run it again: arena run " << platform::commandWord(failingFile) << " --module "
        << platform::commandWord(o.modulePath) << "\n";
    report["failure"] = verdictJson(last);
    report["failure"]["session"] = firstFailed;
    report["failure"]["sessionSeed"] = seed;
    report["failure"]["stepsBefore"] = failingSteps.size();
    report["failure"]["stepsAfter"] = shrunk.size();
    report["failure"]["shrinkSeconds"] = shrinkSeconds;
    report["failure"]["shrinkTries"] = shrinker.attempts.load();
    report["failure"]["scenario"] = "failing.scn";
    report["failure"]["run"] = "failing/report.json";
    report["failure"]["page"] = "failing/index.html";
    fs::remove_all(fs::path(o.outDir) / "sessions", ec);
    if (!o.junitPath.empty()) {
        JunitSuite suite;
        suite.name = "explore";
        suite.folder = failingDir.string();
        if (shown.report.is_object()) suite.report = readReport(shown.report.dump());
        suite.seconds = now() - startedAt;
        if (writeFileAtomically(o.junitPath, junitXml({suite}), &why))
            out << "arena: JUnit -> " << forTerminal(o.junitPath) << "\n";
        else out << "arena: FAILED: --junit: " << forTerminal(why) << "\n";
    }
    return finish(1);
}

}  // namespace arena

// The typed report: built from the session, written by one writer, read back by one reader.
//
// Index
//  - words             statuses
//  - finalOf, markUnfinished
//  - timelineJson, finalJson
//  - reportText        the writer, field by field in the order a person reads them
//  - readers           fields that take whatever the text holds
//  - readReport        the reader
//  - reportVerdict, checkTally
//
// Texts in a report come from outside (scenario lines, console input, plugin log lines, file names)
// and need not be UTF-8; JSON must be. Invalid bytes become U+FFFD when the report is dumped.
#include "arena/session/report.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "arena/base/files.h"
#include "arena/base/text.h"
#include "arena/session/output_files.h"
#include "arena/session/report_writer.h"

namespace arena {

using reporting::Json;
using reporting::rounded;

// --- words --------------------------------------------------------------------------------------

const char* reportStatusWords(ReportStatus status) {
    // The switch has no default, so a compiler that warns about unhandled enumerators can point at
    // a status added without words. These words are also the file format: statusFromWords compares
    // against them, so rewording one changes how existing reports read back.
    switch (status) {
        case ReportStatus::InProgress: return "in progress";
        case ReportStatus::Finished: return "finished";
        case ReportStatus::Refused: return "refused";
        case ReportStatus::DidNotFinish: return "did not finish";
    }
    // Reached when the value is none of the enumerators, for example one cast from an integer.
    return "finished";
}

namespace {

std::optional<ReportStatus> statusFromWords(const std::string& words) {
    // Searches the words that reportStatusWords produces, so writer and reader share one spelling.
    // A new status must be added to this list too, or its text finds no match and readReport falls
    // back to Finished.
    for (ReportStatus s :
         {ReportStatus::InProgress, ReportStatus::Finished, ReportStatus::Refused, ReportStatus::DidNotFinish})
        if (words == reportStatusWords(s)) return s;
    return std::nullopt;
}

// Rounding happens here, while the state is copied out of the world; vec3 and finalJson write
// these numbers as they find them.
void put3(double (&to)[3], Vector v) {
    to[0] = rounded(v.X);
    to[1] = rounded(v.Y);
    to[2] = rounded(v.Z);
}

Json vec3(const double (&v)[3]) { return Json::array({v[0], v[1], v[2]}); }

}  // namespace

// --- finalOf, markUnfinished --------------------------------------------------------------------

ReportFinal finalOf(const FinalState& s) {
    // Flattens the live state into plain values that no longer refer to the world, so the report
    // can be written later or compared with one that was read from a file.
    const World& w = s.world;
    ReportFinal f;
    f.mode = gameModeWords(w.mode).word;
    f.gameEvent = w.hasGameEvent;
    // Without a ball the two vectors keep their defaults and hasBall stays false, which finalJson
    // writes as a null ball rather than as a ball at some position.
    if (w.ball) {
        f.hasBall = true;
        put3(f.ballLocation, w.ball->location);
        put3(f.ballVelocity, w.ball->velocity);
    }
    f.cameraMode = s.cameraMode;
    put3(f.cameraLocation, w.camera.location);
    f.cameraRotation[0] = w.camera.rotation.Pitch;
    f.cameraRotation[1] = w.camera.rotation.Yaw;
    f.cameraRotation[2] = w.camera.rotation.Roll;
    f.fov = w.camera.fov;
    // A negative count means that no goals are known and leaves the optional empty, written as
    // null. Zero is a real count and is written as 0.
    if (s.last.goals >= 0) f.goals = s.last.goals;
    if (s.last.target) f.target = s.last.target;
    if (!s.last.timer.empty()) f.timer = s.last.timer;
    f.banner = s.last.banner;
    f.settingsOpen = s.settingsOpen;
    f.plugins = s.plugins;
    f.variables = s.variables;
    f.ranges = s.ranges;
    return f;
}

// Sets status, passed and exit code together so that the verdict, the flag and the process result
// agree. The reason is appended, so problems noted earlier stay in the report. In a play report
// the status set here is also what makes playJson write passed and exitCode.
void markUnfinished(Report& report, const std::string& what) {
    report.status = ReportStatus::DidNotFinish;
    report.passed = false;
    report.exitCode = 1;
    report.problems.push_back(what);
}

// --- timelineJson, finalJson --------------------------------------------------------------------

namespace reporting {

Json timelineJson(const std::vector<TimelineEvent>& timeline, bool withLines) {
    Json events = Json::array();
    for (const TimelineEvent& e : timeline) {
        Json event{{"time", rounded(e.time)}, {"kind", e.kind}};
        // With withLines each event carries its line, even 0. Without it a 0 is dropped, which
        // reads back as 0 anyway.
        if (withLines || e.line) event["line"] = e.line;
        if (!e.by.empty()) event["by"] = e.by;
        if (e.kind == "goal" || e.kind == "target" || e.kind == "net") event["quadrant"] = e.quadrant;
        // A negative count means unknown and is dropped; the reader then supplies -1, so an
        // unknown count stays distinct from a goal event with 0 goals.
        if (e.kind == "goal" && e.goals >= 0) event["goals"] = e.goals;
        event["text"] = e.text;
        events.push_back(std::move(event));
    }
    return events;
}

// The inverse of readFinal: a key renamed or given another type here must change there as well,
// since the reader silently takes a default for what it does not recognise.
Json finalJson(const ReportFinal& f) {
    Json final;
    final["mode"] = f.mode;
    final["gameEvent"] = f.gameEvent;
    // The key is present even without a ball. readFinal sees the null as an empty object and
    // leaves hasBall false.
    final["ball"] = f.hasBall ? Json{{"location", vec3(f.ballLocation)}, {"velocity", vec3(f.ballVelocity)}} : Json();
    final["camera"] = {{"mode", f.cameraMode},
                       {"location", vec3(f.cameraLocation)},
                       {"rotation", {f.cameraRotation[0], f.cameraRotation[1], f.cameraRotation[2]}},
                       {"fov", f.fov}};
    final["goals"] = f.goals ? Json(*f.goals) : Json();
    final["target"] = f.target ? Json(*f.target) : Json();
    final["timer"] = f.timer ? Json(*f.timer) : Json();
    final["banner"] = f.banner;
    final["settingsOpen"] = f.settingsOpen;
    // The JSON object keeps its members in a growable sequence (see reserve and emplace_back
    // below), so adding a further key to final may move this array. The reference must therefore
    // be finished with before the next key is added; the same holds for the other references of
    // this kind.
    Json& plugins = final["plugins"] = Json::array();
    for (const FinalState::Plugin& p : f.plugins)
        plugins.push_back({{"name", p.name}, {"class", p.className}, {"version", p.version}});
    // The console's names are unique, so each is appended: operator[] would first look for it among
    // all before it, which is quadratic in the number of variables.
    Json::object_t& variables = (final["variables"] = Json::object()).get_ref<Json::object_t&>();
    variables.reserve(f.variables.size());
    for (const FinalState::Variable& v : f.variables) {
        // A value becomes a JSON boolean or number when its kind says so and its text parses. An
        // Int holding "250" is written as 250; an Int whose text does not parse is kept as that
        // text, so nothing is lost. Other kinds are written as strings.
        bool on = false;
        int number = 0;
        if (v.kind == CvarKind::Bool && parseBool(v.value, on)) variables.emplace_back(v.name, on);
        else if (v.kind == CvarKind::Int && parseInt(v.value, number)) variables.emplace_back(v.name, number);
        else variables.emplace_back(v.name, v.value);
    }
    // Only variables that have a bound, and only when one has: a report of a plugin without any
    // reads as it did before bounds were written.
    if (!f.ranges.empty()) {
        Json::object_t& ranges = (final["ranges"] = Json::object()).get_ref<Json::object_t&>();
        for (const FinalState::Range& r : f.ranges) {
            // A side without a bound has no key, so a range with a minimum of 0 and no maximum
            // becomes {"min": 0}. The test is for presence, not for the value, which is why a
            // bound of 0 is kept.
            Json bounds = Json::object();
            if (r.min) bounds["min"] = *r.min;
            if (r.max) bounds["max"] = *r.max;
            ranges.emplace_back(r.name, std::move(bounds));
        }
    }
    // These keys appear for a live session alone. The modules array is written even when it is
    // empty, because readFinal recognises a live state by the presence of that key.
    if (f.live) {
        const ReportFinal::Live& l = *f.live;
        final["scoreboard"] = l.scoreboard;
        final["consoleOpen"] = l.consoleOpen;
        final["variablesOpen"] = l.variablesOpen;
        final["helpOpen"] = l.helpOpen;
        final["gameInputBlocked"] = l.gameInputBlocked;
        final["shotSpeed"] = l.shotSpeed;
        final["shots"] = l.shots;
        Json& modules = final["modules"] = Json::array();
        for (const ReportFinal::Module& m : l.modules) {
            Json p{{"file", m.file}, {"loaded", m.loaded}, {"loads", m.loads}, {"failures", m.failures}};
            if (!m.error.empty()) p["error"] = m.error;
            // Name, version and copy are written together with the id; a module without an id
            // leaves all four keys out, and the reader gives empty texts for them.
            if (m.id) {
                p["id"] = *m.id;
                p["name"] = m.name;
                p["version"] = m.version;
                p["copy"] = m.copy;
            }
            modules.push_back(std::move(p));
        }
    }
    return final;
}

}  // namespace reporting

// --- reportText ---------------------------------------------------------------------------------

namespace {

// Writes an empty text as null, so that a person or script can tell "none" from a value. str turns
// the null back into an empty text.
Json optionalText(const std::string& text) { return text.empty() ? Json() : Json(text); }

// The passed key is derived, not stored: a scenario with no failed checks that has not reached its
// end is not passed. readReport ignores the key, and it is worked out again when the report is
// next written.
Json scenarioJson(const ScenarioProgress& p) {
    return {{"file", p.file},
            {"done", p.done},
            {"checks", p.checks},
            {"failed", p.failed},
            {"passed", p.done && p.failed == 0},
            {"last", p.line}};
}

Json frameSummaryJson(const FrameSummaryMs& s) {
    return {{"frames", s.frames}, {"medianMs", s.medianMs}, {"p99Ms", s.p99Ms}, {"worstMs", s.worstMs}};
}

// Checks and steps share one list and are told apart by kind. The skipped and golden keys are
// absent when they do not apply, which readCheck takes as false and as no golden result.
Json checkJson(const ExpectResult& r) {
    Json check = {{"line", r.line},          {"step", r.source},   {"kind", r.step ? "step" : "expect"},
                  {"time", rounded(r.time)}, {"passed", r.passed}, {"detail", r.detail}};
    if (r.skipped) check["skipped"] = true;
    if (r.golden) {
        // The file names may each be empty and are then null. The box is null when no pixel
        // differs, since there is no area to enclose; otherwise it is x, y, width, height in that
        // order, as readCheck expects.
        const GoldenResult& g = *r.golden;
        const PictureDifference& d = g.difference;
        check["golden"] = {{"golden", g.golden},
                           {"actual", optionalText(g.actual)},
                           {"expected", optionalText(g.expected)},
                           {"diff", optionalText(g.diff)},
                           {"update", optionalText(g.update)},
                           {"pixels", d.pixels},
                           {"largestDifference", d.largest},
                           {"box", d.pixels ? Json{d.box.x, d.box.y, d.box.width, d.box.height} : Json()}};
    }
    check["wallSeconds"] = rounded(r.wallSeconds);
    return check;
}

// The keys fall into two groups: those known before a run starts and those guarded by ran, which
// would be meaningless defaults for a refused or not yet started run. readReport recovers ran from
// the frames key, so frames must stay inside the guarded part.
Json runJson(const Report& r) {
    Json report;
    report["schemaVersion"] = r.schemaVersion;
    report["arena"] = {{"version", r.arenaVersion}, {"imgui", r.imguiVersion}};
    report["commandLine"] = r.commandLine;
    report["scenario"] = r.scenario;
    report["module"] = r.module;
    if (!r.modules.empty()) report["modules"] = r.modules;
    report["size"] = {r.size.X, r.size.Y};
    report["fps"] = r.fps;
    report["startedAt"] = r.startedAt;
    report["hostname"] = r.hostname;
    report["status"] = reportStatusWords(r.status);
    if (r.ran) report["moduleSha256"] = r.moduleSha256;
    report["passed"] = r.passed;
    // Null until there is an exit code, so a report of a run still in progress does not claim 0.
    report["exitCode"] = r.exitCode ? Json(*r.exitCode) : Json();
    if (r.status == ReportStatus::Refused) report["refused"] = r.refused;
    if (r.ran) {
        report["seed"] = r.seed ? Json(*r.seed) : Json();
        report["seedFrom"] = r.seedFrom;
        // Three answers: null without a seed, true when there is a seed and no reason against
        // repeating, false when there is a reason, which the next key then gives.
        report["repeatable"] = r.seed ? Json(r.notRepeatable.empty()) : Json();
        if (!r.notRepeatable.empty()) report["notRepeatable"] = r.notRepeatable;
        if (!r.repeat.empty()) report["repeat"] = r.repeat;
        if (!r.watch.empty()) report["watch"] = r.watch;
        report["frames"] = r.frames;
        report["time"] = rounded(r.time);
        report["wallSeconds"] = rounded(r.wallSeconds);
        report["pluginFrameSeconds"] = {{"median", r.pluginFrameMedian ? Json(*r.pluginFrameMedian) : Json()},
                                        {"max", r.pluginFrameMax ? Json(*r.pluginFrameMax) : Json()}};
    }
    report["problems"] = r.problems;
    report["warnings"] = r.warnings;
    // An absent key and an empty list differ: the first means that no outputs were recorded, the
    // second that there are none. readReport keeps the difference.
    if (r.outputs) report["outputs"] = *r.outputs;
    if (r.ran) {
        Json& drawing = report["drawing"] = Json::array();
        for (const StepDrawing& d : r.drawing) {
            // Room for the 16 hex digits of a 64-bit value and the terminating zero. The digest is
            // written as zero-padded text, for example 0xab as "00000000000000ab", because many
            // JSON readers hold numbers as doubles and would lose its low bits. readReport parses
            // it in base 16.
            char hex[17];
            std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(d.digest));
            Json shown = Json::array();
            for (const std::string& t : d.texts) shown.push_back(validUtf8(t));  // a plugin's bytes
            drawing.push_back({{"line", d.line}, {"frames", d.frames}, {"digest", hex}, {"texts", shown}});
        }
        report["consoleDropped"] = {{"lines", r.consoleDroppedLines}, {"bytes", r.consoleDroppedBytes}};
        report["contactSheet"] = optionalText(r.contactSheet);
        // The video key has three states: absent when no video was asked for, null when one was
        // asked for but there is no file, and an object when there is one.
        if (r.videoAsked)
            report["video"] = r.videoFile.empty()
                                  ? Json()
                                  : Json{{"file", r.videoFile}, {"fps", r.videoFps}, {"frames", r.videoFrames}};
    }
    Json& snapshots = report["snapshots"] = Json::array();
    for (const SnapshotInfo& s : r.snapshots)
        snapshots.push_back({{"name", s.name},
                             {"file", s.file},
                             {"time", rounded(s.time)},
                             {"frame", s.frame},
                             {"caption", s.caption},
                             {"checks", s.checks},
                             {"failed", s.failed}});
    Json& expectations = report["expectations"] = Json::array();
    for (const ExpectResult& e : r.expectations) expectations.push_back(checkJson(e));
    Json& skipped = report["skipped"] = Json::array();
    for (const SkippedStep& s : r.skipped) skipped.push_back({{"line", s.line}, {"step", s.source}});
    report["timeline"] = reporting::timelineJson(r.timeline, true);
    // Absent when the session did not run, null when it ran but no final state was taken. Both
    // read back as no final state.
    if (r.ran) report["final"] = r.final ? reporting::finalJson(*r.final) : Json();
    return report;
}

Json playJson(const Report& r) {
    Json report;
    // This key tells the two kinds apart: runJson never writes it, and readReport takes a report
    // without it for a run report.
    report["session"] = "play";
    report["status"] = reportStatusWords(r.status);
    report["module"] = r.module;
    report["size"] = {r.size.X, r.size.Y};
    if (r.ran) {
        report["frames"] = r.frames;
        report["time"] = rounded(r.time);
    }
    report["seed"] = r.seed ? Json(*r.seed) : Json();
    // Here scenario is an object with the progress, or null when none was played. In a run report
    // the same key holds a text, so readReport must know the kind before it reads it.
    report["scenario"] = r.played ? scenarioJson(*r.played) : Json();
    if (r.ran) {
        // Play reports call this wallTime and run reports wallSeconds, though both fill the same
        // field; readReport picks the key by kind.
        report["wallTime"] = rounded(r.wallSeconds);
        report["slowedFrames"] = r.slowedFrames;
        report["renderer"] = r.renderer;
        report["vsync"] = r.vsync;
        report["refreshHz"] = r.refreshHz;
        report["frameTimes"] = {{"interval", frameSummaryJson(r.intervals)}, {"work", frameSummaryJson(r.work)}};
        report["consoleDropped"] = {{"lines", r.consoleDroppedLines}, {"bytes", r.consoleDroppedBytes}};
    }
    report["timeline"] = reporting::timelineJson(r.timeline);
    report["final"] = r.final ? reporting::finalJson(*r.final) : Json();
    report["warnings"] = r.warnings;
    if (r.status != ReportStatus::Finished) {
        report["passed"] = r.passed;
        report["exitCode"] = r.exitCode ? Json(*r.exitCode) : Json();
    }
    // A finished session's problems: a fork of the host's process (a plugin's doing).
    if (r.status != ReportStatus::Finished || !r.problems.empty()) report["problems"] = r.problems;
    // Absent when there is no recording entry, null when the entry is there with an empty name,
    // otherwise the name. The reader restores the empty name from null.
    if (r.recording) report["recording"] = optionalText(*r.recording);
    return report;
}

}  // namespace

std::string reportText(const Report& report) {
    return reporting::dump(report.kind == Report::Kind::Play ? playJson(report) : runJson(report));
}

// The whole text is built before the file is touched, and the file is then replaced in one go, so
// another process polling the report does not see half of it. On failure the reason goes to why,
// if given.
bool writeReport(const std::string& file, const Report& report, std::string* why) {
    return writeFileAtomically(file, reportText(report), why);
}

// --- readers ------------------------------------------------------------------------------------

namespace {

// The base of the readers below. Null means that j is no object or lacks the key; a key whose
// value is JSON null still gives a pointer, which is how the callers tell "absent" from "null".
// The pointer leads into j and is valid as long as j is.
const Json* field(const Json& j, const char* key) {
    if (!j.is_object()) return nullptr;
    const auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

std::string str(const Json& j, const char* key) {
    const Json* v = field(j, key);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

// Takes integers and fractions alike, so a time written as 3 or as 3.0 reads the same.
double num(const Json& j, const char* key, double otherwise = 0.0) {
    const Json* v = field(j, key);
    return v && v->is_number() ? v->get<double>() : otherwise;
}

// Stricter than num: the value must be stored as an integer, so 30.0 gives the default.
int whole(const Json& j, const char* key, int otherwise = 0) {
    const Json* v = field(j, key);
    return v && v->is_number_integer() ? v->get<int>() : otherwise;
}

// A missing key, a null and a value of another type all give an empty optional, which undoes the
// null that the writer puts for an unset one.
std::optional<int> optionalWhole(const Json& j, const char* key) {
    const Json* v = field(j, key);
    if (v && v->is_number_integer()) return v->get<int>();
    return std::nullopt;
}

bool flag(const Json& j, const char* key) {
    const Json* v = field(j, key);
    return v && v->is_boolean() && v->get<bool>();
}

const Json& list(const Json& j, const char* key) {
    // The function returns a reference, so the fallback must outlive the call; one static empty
    // array serves every caller. It lets callers loop over a missing or mistyped list without a
    // test of their own.
    static const Json empty = Json::array();
    const Json* v = field(j, key);
    return v && v->is_array() ? *v : empty;
}

const Json& object(const Json& j, const char* key) {
    // Same idea as list, for objects. Callers use empty() on the result to notice that the object
    // was missing or null.
    static const Json empty = Json::object();
    const Json* v = field(j, key);
    return v && v->is_object() ? *v : empty;
}

// Entries that are not texts are dropped, so the result can be shorter than the list and its
// positions need not match.
std::vector<std::string> texts(const Json& j, const char* key) {
    std::vector<std::string> out;
    for (const Json& v : list(j, key))
        if (v.is_string()) out.push_back(v.get<std::string>());
    return out;
}

void read3(const Json& j, const char* key, double (&to)[3]) {
    // A short or missing list leaves the remaining elements as they were, and extra ones are
    // ignored. For example [5, "x"] sets the first to 5 and the second to 0 and does not touch the
    // third.
    const Json& a = list(j, key);
    for (std::size_t i = 0; i < 3 && i < a.size(); ++i) to[i] = a[i].is_number() ? a[i].get<double>() : 0.0;
}

ReportFinal readFinal(const Json& j) {
    ReportFinal f;
    f.mode = str(j, "mode");
    f.gameEvent = flag(j, "gameEvent");
    // Covers a missing ball and the null that finalJson writes for none; in both cases the vectors
    // keep their defaults.
    if (const Json& ball = object(j, "ball"); !ball.empty()) {
        f.hasBall = true;
        read3(ball, "location", f.ballLocation);
        read3(ball, "velocity", f.ballVelocity);
    }
    const Json& camera = object(j, "camera");
    f.cameraMode = str(camera, "mode");
    read3(camera, "location", f.cameraLocation);
    const Json& rotation = list(camera, "rotation");
    for (std::size_t i = 0; i < 3 && i < rotation.size(); ++i)
        f.cameraRotation[i] = rotation[i].is_number_integer() ? rotation[i].get<int>() : 0;
    f.fov = num(camera, "fov");
    f.goals = optionalWhole(j, "goals");
    f.target = optionalWhole(j, "target");
    if (const Json* timer = field(j, "timer"); timer && timer->is_string()) f.timer = timer->get<std::string>();
    f.banner = flag(j, "banner");
    f.settingsOpen = flag(j, "settingsOpen");
    for (const Json& p : list(j, "plugins")) f.plugins.push_back({str(p, "name"), str(p, "class"), str(p, "version")});
    const Json& variables = object(j, "variables");
    f.variables.reserve(variables.size());
    for (const auto& [name, value] : variables.items()) {
        // The report does not store the kind, so it is inferred from the JSON type: true gives
        // "true" as Bool, 250 gives "250" as Int, and a string gives Text. A variable of another
        // kind, written as a string, therefore comes back as Text. The order matters little here,
        // since the JSON types exclude each other.
        if (value.is_boolean()) f.variables.push_back({name, value.get<bool>() ? "true" : "false", CvarKind::Bool});
        else if (value.is_number_integer()) f.variables.push_back({name, value.dump(), CvarKind::Int});
        else if (value.is_string()) f.variables.push_back({name, value.get<std::string>(), CvarKind::Text});
        else f.variables.push_back({name, value.dump(), CvarKind::Text});
    }
    for (const auto& [name, bounds] : object(j, "ranges").items()) {
        FinalState::Range r{name, {}, {}};
        // A missing or non-numeric bound leaves that side open, as it was when written.
        if (const Json* m = field(bounds, "min"); m && m->is_number()) r.min = m->get<double>();
        if (const Json* m = field(bounds, "max"); m && m->is_number()) r.max = m->get<double>();
        f.ranges.push_back(r);
    }
    // Presence decides, not content: an empty modules list still marks a live session, while a
    // final state without the key leaves live unset.
    if (field(j, "modules")) {
        ReportFinal::Live l;
        l.scoreboard = flag(j, "scoreboard");
        l.consoleOpen = flag(j, "consoleOpen");
        l.variablesOpen = flag(j, "variablesOpen");
        l.helpOpen = flag(j, "helpOpen");
        l.gameInputBlocked = flag(j, "gameInputBlocked");
        l.shotSpeed = num(j, "shotSpeed");
        l.shots = whole(j, "shots");
        for (const Json& m : list(j, "modules")) {
            ReportFinal::Module module;
            module.file = str(m, "file");
            module.loaded = flag(m, "loaded");
            module.loads = whole(m, "loads");
            module.failures = whole(m, "failures");
            module.error = str(m, "error");
            module.id = optionalWhole(m, "id");
            module.name = str(m, "name");
            module.version = str(m, "version");
            module.copy = str(m, "copy");
            l.modules.push_back(std::move(module));
        }
        f.live = std::move(l);
    }
    return f;
}

// Tolerant like the other readers: an entry that is no object gives a check with default fields,
// which counts as not passed.
ExpectResult readCheck(const Json& c) {
    ExpectResult r;
    r.line = whole(c, "line");
    r.source = str(c, "step");
    r.step = str(c, "kind") == "step";
    r.time = num(c, "time");
    r.passed = flag(c, "passed");
    r.detail = str(c, "detail");
    r.skipped = flag(c, "skipped");
    r.wallSeconds = num(c, "wallSeconds");
    if (const Json* g = field(c, "golden"); g && g->is_object()) {
        GoldenResult golden;
        golden.golden = str(*g, "golden");
        golden.actual = str(*g, "actual");
        golden.expected = str(*g, "expected");
        golden.diff = str(*g, "diff");
        golden.update = str(*g, "update");
        // A negative or fractional count is refused, and the default of the difference stays.
        if (const Json* p = field(*g, "pixels"); p && p->is_number_unsigned())
            golden.difference.pixels = p->get<std::size_t>();
        golden.difference.largest = whole(*g, "largestDifference");
        const Json& box = list(*g, "box");
        // The box is taken whole or not at all. The null written for equal pictures arrives here
        // as an empty list and leaves the default box.
        if (box.size() == 4 && box[0].is_number_integer() && box[1].is_number_integer() && box[2].is_number_integer() &&
            box[3].is_number_integer())
            golden.difference.box = {box[0].get<int>(), box[1].get<int>(), box[2].get<int>(), box[3].get<int>()};
        r.golden = std::move(golden);
    }
    return r;
}

TimelineEvent readEvent(const Json& e) {
    TimelineEvent t;
    t.time = num(e, "time");
    t.kind = str(e, "kind");
    t.text = str(e, "text");
    t.by = str(e, "by");
    t.line = whole(e, "line");
    t.quadrant = whole(e, "quadrant");
    // The default is -1 rather than 0 because timelineJson drops an unknown count; with 0 the
    // event would seem to state a score.
    t.goals = whole(e, "goals", -1);
    return t;
}

FrameSummaryMs readFrameSummary(const Json& j) {
    FrameSummaryMs s;
    if (const Json* f = field(j, "frames"); f && f->is_number_unsigned()) s.frames = f->get<std::size_t>();
    s.medianMs = num(j, "medianMs");
    s.p99Ms = num(j, "p99Ms");
    s.worstMs = num(j, "worstMs");
    return s;
}

// The unsigned counterpart of whole: the parser stores 5 as unsigned but -5 as signed, so a
// negative count becomes 0 instead of wrapping to a huge one.
std::size_t count(const Json& j, const char* key) {
    const Json* v = field(j, key);
    return v && v->is_number_unsigned() ? v->get<std::size_t>() : 0;
}

}  // namespace

// --- readReport ---------------------------------------------------------------------------------

std::optional<Report> readReport(const std::string& text) {
    const Json j = reporting::parse(text);
    // The one place where reading fails: text that is not JSON, or JSON that is not an object.
    // Anything else gives a report with defaults for what is missing, so {} reads as a run report
    // with an empty scenario; isRunReport is there to sort such files out.
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    Report r;
    r.kind = str(j, "session") == "play" ? Report::Kind::Play : Report::Kind::Run;
    // A report with no status, or with unknown words, counts as finished, so its verdict rests on
    // passed.
    r.status = statusFromWords(str(j, "status")).value_or(ReportStatus::Finished);
    // The writers put frames in a report exactly when the session ran, so the key itself is the
    // flag; a value of 0 frames still means that it ran.
    r.ran = field(j, "frames") != nullptr;
    r.schemaVersion = whole(j, "schemaVersion", 1);
    r.arenaVersion = str(object(j, "arena"), "version");
    r.imguiVersion = str(object(j, "arena"), "imgui");
    r.commandLine = texts(j, "commandLine");
    r.module = str(j, "module");
    if (r.kind == Report::Kind::Run) r.modules = texts(j, "modules");
    const Json& size = list(j, "size");
    if (size.size() == 2 && size[0].is_number_integer() && size[1].is_number_integer())
        r.size = {size[0].get<int>(), size[1].get<int>()};
    r.fps = num(j, "fps");
    r.startedAt = str(j, "startedAt");
    r.hostname = str(j, "hostname");
    r.passed = flag(j, "passed");
    r.exitCode = optionalWhole(j, "exitCode");
    r.refused = str(j, "refused");
    r.problems = texts(j, "problems");
    r.warnings = texts(j, "warnings");
    for (const Json& d : list(j, "drawing")) {
        // Entries that are no objects are skipped, so that no empty step drawing is made of them.
        if (!d.is_object()) continue;
        StepDrawing s;
        s.line = static_cast<int>(num(d, "line"));
        s.frames = static_cast<int>(num(d, "frames"));
        // A missing digest or one that does not start with hex digits gives 0.
        s.digest = std::strtoull(str(d, "digest").c_str(), nullptr, 16);
        s.texts = texts(d, "texts");
        r.drawing.push_back(std::move(s));
    }
    if (field(j, "outputs")) r.outputs = texts(j, "outputs");
    r.moduleSha256 = str(j, "moduleSha256");
    // The seed must fit 32 bits: 4294967295 is accepted, while 4294967296, a negative number or
    // null leaves the report without a seed rather than with a truncated one.
    if (const Json* seed = field(j, "seed");
        seed && seed->is_number_unsigned() && seed->get<std::uint64_t>() <= UINT32_MAX)
        r.seed = seed->get<std::uint32_t>();
    r.seedFrom = str(j, "seedFrom");
    r.notRepeatable = str(j, "notRepeatable");
    r.repeat = str(j, "repeat");
    r.watch = str(j, "watch");
    r.frames = whole(j, "frames");
    r.time = num(j, "time");
    r.wallSeconds = num(j, r.kind == Report::Kind::Play ? "wallTime" : "wallSeconds");
    const Json& perFrame = object(j, "pluginFrameSeconds");
    if (const Json* m = field(perFrame, "median"); m && m->is_number()) r.pluginFrameMedian = m->get<double>();
    if (const Json* m = field(perFrame, "max"); m && m->is_number()) r.pluginFrameMax = m->get<double>();
    r.consoleDroppedLines = count(object(j, "consoleDropped"), "lines");
    r.consoleDroppedBytes = count(object(j, "consoleDropped"), "bytes");
    r.contactSheet = str(j, "contactSheet");
    // A null video still counts as asked for; the readers then find no keys in it and leave the
    // file name empty, which is the state that runJson wrote as null.
    if (const Json* video = field(j, "video")) {
        r.videoAsked = true;
        r.videoFile = str(*video, "file");
        r.videoFps = num(*video, "fps");
        r.videoFrames = whole(*video, "frames");
    }
    for (const Json& s : list(j, "snapshots")) {
        SnapshotInfo info;
        info.name = str(s, "name");
        info.file = str(s, "file");
        info.time = num(s, "time");
        info.frame = whole(s, "frame");
        info.caption = str(s, "caption");
        info.checks = whole(s, "checks");
        info.failed = whole(s, "failed");
        r.snapshots.push_back(std::move(info));
    }
    for (const Json& c : list(j, "expectations")) r.expectations.push_back(readCheck(c));
    for (const Json& s : list(j, "skipped")) r.skipped.push_back({whole(s, "line"), str(s, "step")});
    for (const Json& e : list(j, "timeline")) r.timeline.push_back(readEvent(e));
    if (const Json* final = field(j, "final"); final && final->is_object()) r.final = readFinal(*final);

    // The kind set above decides what the scenario key is: a text for a run, a progress object for
    // play. Null or an empty object leaves played unset.
    if (r.kind == Report::Kind::Run) {
        r.scenario = str(j, "scenario");
    } else {
        if (const Json& s = object(j, "scenario"); !s.empty()) {
            ScenarioProgress p;
            p.file = str(s, "file");
            p.done = flag(s, "done");
            p.checks = whole(s, "checks");
            p.failed = whole(s, "failed");
            p.line = str(s, "last");
            r.played = std::move(p);
        }
        r.slowedFrames = whole(j, "slowedFrames");
        r.renderer = str(j, "renderer");
        r.vsync = flag(j, "vsync");
        r.refreshHz = num(j, "refreshHz");
        r.intervals = readFrameSummary(object(object(j, "frameTimes"), "interval"));
        r.work = readFrameSummary(object(object(j, "frameTimes"), "work"));
        // The key alone makes the optional set; null becomes an empty name, as playJson wrote it.
        if (const Json* recording = field(j, "recording"))
            r.recording = recording->is_string() ? recording->get<std::string>() : "";
    }
    return r;
}

// An unreadable file and a file that holds no JSON object give the same empty result; a caller
// that must tell them apart has to check the file itself.
std::optional<Report> readReportFile(const std::string& file) {
    std::string text;
    if (!readWholeFile(file, text)) return std::nullopt;
    return readReport(text);
}

// The kind alone is not enough, because readReport takes any JSON object without a play mark for a
// run; a scenario name is what sets a run's report apart from other JSON.
bool isRunReport(const Report& report) { return report.kind == Report::Kind::Run && !report.scenario.empty(); }

// --- reportVerdict, checkTally ------------------------------------------------------------------

const char* reportVerdict(const Report& report) {
    // The status comes first: passed is consulted for a finished session alone, so a refused or
    // interrupted one is never called PASSED or FAILED.
    switch (report.status) {
        case ReportStatus::Refused: return "REFUSED";
        case ReportStatus::InProgress:
        case ReportStatus::DidNotFinish: return "DID NOT FINISH";
        case ReportStatus::Finished: break;
    }
    return report.passed ? "PASSED" : "FAILED";
}

// An entry marked as a step counts as a failed step whatever its passed flag says, and stays out
// of the check counts. One passed check, one skipped check, one failed check and one step give
// checks 3, passed 1, skipped 1 and failedSteps 1.
CheckTally checkTally(const std::vector<ExpectResult>& expectations) {
    CheckTally t;
    for (const ExpectResult& r : expectations) {
        if (r.step) {
            ++t.failedSteps;
        } else {
            ++t.checks;
            // A skipped check is never counted as passed, even if its flag is set, so checks minus
            // passed minus skipped is the number that failed.
            t.passed += r.passed && !r.skipped;
            t.skipped += r.skipped;
        }
    }
    return t;
}

}  // namespace arena

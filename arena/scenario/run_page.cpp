// A run's HTML page, made from its typed report.
//
// Index
//  - text         escaping: every text that reaches the page goes through html()
//  - style and script, written inline (the page asks nothing of the network)
//  - the run's page: head, failures, video, timeline, log, variables
//  - the folder's page
//
// What the report lacks is left out of the page, never a reason not to write one (the page of a
// run that did not finish is the one most needed).
#include "arena/scenario/run_page.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include "arena/base/text.h"
#include "arena/console/value_text.h"
#include "arena/scenario/folder_summary.h"
#include "arena/session/output_files.h"
#include "arena/session/report_writer.h"

namespace arena {

namespace {

// --- text ---------------------------------------------------------------------------------------

// Every text that reaches the page goes through markup (base/text.h).
std::string html(std::string_view text) { return markup(text); }

// A file name from the report as a link: only a plain name in the page's own folder (or, on the
// folder page, one folder down) is linked; percent-encoded so that "#", "?" and blanks stay part of
// the name.
bool plainRelative(const std::string& name, bool allowSubfolder) {
    // An empty name is refused too, so callers can pass a field the report left unset and get no
    // link. The colon rules out drive letters and URL schemes, the backslash a separator that
    // std::filesystem splits on only on some systems.
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
        name.find(':') != std::string::npos)
        return false;
    // "shot.png" has one part and passes; "a/shot.png" has two and passes only with
    // allowSubfolder. "a/../shot.png" is refused for its "..", and "a/" because iterating a path
    // with a trailing slash ends in an empty part.
    int parts = 0;
    for (const auto& part : std::filesystem::path(name)) {
        if (part == "." || part == ".." || part.empty()) return false;
        ++parts;
    }
    return parts == 1 || (allowSubfolder && parts == 2);
}

// Works byte by byte: "a b#1.png" becomes "a%20b%231.png", and a two-byte UTF-8 letter becomes two
// escapes. Quotes, "&" and "<" are encoded as well, so the result goes into an attribute without
// html(). The slash is kept, as it separates the folder from the file.
std::string href(const std::string& name) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: a negative char is undefined behaviour for std::isalnum, and
    // would make the index c >> 4 below negative.
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '/' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// %g keeps six significant digits and drops trailing zeros: 60.0 prints as "60", 59.94 as "59.94".
std::string number(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Fixed decimals, so that a column of times lines up: 1.5 gives "1.50 s", or "1.5 s" with one
// digit. A number too long for the buffer is cut short by snprintf, not written past its end.
std::string seconds(double t, int digits = 2) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f s", digits, t);
    return buf;
}

// The three results are the class names kStyle colours the header by. A verdict other than the two
// named ones falls to "unfinished", so a new verdict word needs no change here to get a colour.
std::string verdictClass(const std::string& verdict) {
    return verdict == "PASSED" ? "passed" : verdict == "FAILED" ? "failed" : "unfinished";
}

// --- style and script ---------------------------------------------------------------------------

constexpr const char* kStyle = R"(<style>
:root{--ok:#1b7a35;--bad:#b3261e;--odd:#8a5a00;--ink:#1d1d1f;--mute:#6b6b70;--line:#e2e2e6;--bg:#fafafa}
*{box-sizing:border-box}
body{margin:0;font:14px/1.45 system-ui,-apple-system,"Segoe UI",sans-serif;color:var(--ink);background:var(--bg)}
header{padding:16px 24px;color:#fff}
header.passed{background:var(--ok)}header.failed{background:var(--bad)}header.unfinished{background:var(--odd)}
header h1{margin:0;font-size:26px}header h1 small{font-weight:400;font-size:16px;opacity:.9;margin-left:8px}
header dl{display:grid;grid-template-columns:max-content 1fr;gap:2px 14px;margin:10px 0 0}
header dt{opacity:.8}header dd{margin:0;overflow-wrap:anywhere}
.cmd{display:flex;gap:8px;align-items:flex-start;margin-top:10px}
.cmd code{flex:1;background:rgba(0,0,0,.25);padding:6px 8px;border-radius:4px;overflow-wrap:anywhere;white-space:pre-wrap}
button{font:inherit;cursor:pointer;border:1px solid #999;background:#fff;color:var(--ink);border-radius:4px;padding:3px 10px}
main{padding:8px 24px 40px;max-width:1400px}
h2{font-size:18px;margin:24px 0 8px}
section.failures{border-left:4px solid var(--bad);padding-left:12px}
section.failures li{margin:4px 0}
table{border-collapse:collapse;width:100%;background:#fff}
td,th{border-bottom:1px solid var(--line);padding:3px 8px;text-align:left;vertical-align:top}
td.t,td.n{white-space:nowrap;color:var(--mute);font-variant-numeric:tabular-nums}
td.k{white-space:nowrap}
td.x{white-space:pre-wrap;overflow-wrap:anywhere;font-family:ui-monospace,Menlo,Consolas,monospace;font-size:13px}
tr.pass td.k{color:var(--ok)}tr.fail td.k,tr.fail td.x{color:var(--bad)}tr.fail{background:#fff3f2}
tr.goal td.k,tr.target td.k{font-weight:600}tr.log,tr.command,tr.change{color:#444}
tr[data-t]{cursor:pointer}tr:target{outline:2px solid #3b6fd8}
.thumb img{max-width:320px;border:1px solid var(--line);display:block;margin-top:4px}
.missing{color:var(--bad);font-style:italic}
.golden{display:flex;gap:10px;flex-wrap:wrap;margin-top:6px}
.golden figure{margin:0}.golden figcaption{color:var(--mute);font-size:12px}
.golden img{max-width:320px;border:1px solid var(--line);display:block}
.compare{position:relative;display:inline-block;max-width:660px;margin-top:8px}
.compare img{display:block;max-width:660px}
.compare img.actual{position:absolute;left:0;top:0;clip-path:inset(0 0 0 var(--pos,50%))}
.compare.flip img.actual{clip-path:none}.compare.flop img.actual{visibility:hidden}
.controls{display:flex;gap:8px;align-items:center;margin-top:4px;color:var(--mute)}
#video{position:sticky;top:0;background:var(--bg);padding:6px 0;z-index:1}
#video video{max-width:640px;width:100%;display:block}
.speaker{font-weight:600}
</style>
)";

// Copy buttons, video seeking from the timeline, the golden comparison control, and pictures that
// did not load marked as missing.
constexpr const char* kScript = R"(<script>
"use strict";
function missing(img){const s=document.createElement("span");s.className="missing";
s.textContent="picture missing: "+img.getAttribute("src");img.replaceWith(s);}
for(const b of document.querySelectorAll("button[data-copy]"))b.addEventListener("click",()=>{
const c=document.getElementById(b.dataset.copy),t=c.textContent;
const done=()=>{b.textContent="Copied";},select=()=>{const r=document.createRange();r.selectNodeContents(c);
const s=getSelection();s.removeAllRanges();s.addRange(r);b.textContent="Press Ctrl+C";};
if(navigator.clipboard)navigator.clipboard.writeText(t).then(done,select);else select();});
const video=document.querySelector("#video video");
if(video){for(const r of document.querySelectorAll("tr[data-t]"))r.addEventListener("click",e=>{
if(e.target.closest("a,button,input"))return;video.currentTime=Math.min(+r.dataset.t,video.duration||1e9);video.pause();});
video.addEventListener("loadedmetadata",()=>{video.dataset.duration=video.duration;});}
for(const c of document.querySelectorAll(".compare")){const w=c.parentElement;
const range=w.querySelector("input[type=range]"),flip=w.querySelector("button.flip");
range.addEventListener("input",()=>{c.classList.remove("flip","flop");c.style.setProperty("--pos",range.value+"%");});
flip.addEventListener("click",()=>{const f=!c.classList.contains("flop");c.classList.toggle("flop",f);c.classList.toggle("flip",!f);
flip.textContent=f?"Showing expected":"Showing actual";});}
</script>
)";

// The title is plain text and is escaped here; the body is markup already and goes in untouched,
// so whoever builds it must have escaped its texts. The script comes after the body because it
// looks up its elements as soon as it runs. The policy has to allow inline script and style, since
// kStyle, kScript and the onerror handlers of img() are all inline.
std::string page(const std::string& title, const std::string& body, bool script) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           // Nothing from anywhere else, whatever a text in the page might try.
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src 'self'; "
           "media-src 'self'; style-src 'unsafe-inline'; script-src 'unsafe-inline'\">\n"
           "<title>" +
           html(title) + "</title>\n" + kStyle + "</head>\n<body>\n" + body + (script ? kScript : "") +
           "</body>\n</html>\n";
}

// --- the run's page -----------------------------------------------------------------------------

// A picture the page shows; replaced by "picture missing: NAME" when it does not load.
std::string img(const std::string& file, const std::string& alt, const char* cls = nullptr, bool lazy = false) {
    // The caller checks the file with plainRelative first; here it is only encoded. The onerror
    // handler calls missing() from kScript, so a page that shows pictures must be built with the
    // script. cls goes in unescaped and has to be a literal.
    return "<img src=\"" + href(file) + "\" alt=\"" + html(alt) + "\"" +
           (cls ? std::string(" class=\"") + cls + "\"" : "") + (lazy ? " loading=\"lazy\"" : "") +
           " onerror=\"missing(this)\">";
}

// The golden comparison of a failed check: expected, actual and diff side by side, and the two
// pictures over one another with a slider (and a button that flips between them).
std::string goldenBlock(const GoldenResult& golden, const std::string& name) {
    // The name only serves the alt texts. The three file names come from the report and are judged
    // one by one, so a golden that lacks, say, its diff still shows the other two.
    const std::string &expected = golden.expected, &actual = golden.actual, &diff = golden.diff;
    std::string out = "<div class=\"golden\">";
    const std::pair<const char*, std::string> pictures[] = {{"expected", expected}, {"actual", actual}, {"diff", diff}};
    for (const auto& [what, file] : pictures)
        if (plainRelative(file, false))
            out += "<figure><a href=\"" + href(file) + "\">" + img(file, name + " " + what) + "</a><figcaption>" +
                   what + ": " + html(file) + "</figcaption></figure>";
    out += "</div>";
    // The slider needs both pictures, as the actual one is laid over the expected one and clipped
    // from the left. The diff plays no part in it.
    if (plainRelative(expected, false) && plainRelative(actual, false)) {
        // The outer div matters: the script finds the slider and the button through the parent of
        // the "compare" element. The slider's starting value of 50 matches the 50% that kStyle
        // falls back to while --pos is unset, so the control and the picture agree before the
        // first move.
        out +=
            "<div><div class=\"compare\">" + img(expected, name + " expected", "expected") +
            img(actual, name + " actual", "actual") +
            "</div><div class=\"controls\">expected <input type=\"range\" min=\"0\" max=\"100\" value=\"50\" "
            "aria-label=\"expected or actual\"> actual <button class=\"flip\" type=\"button\">Flip</button></div></div>";
    }
    return out;
}

// Shared by events and checks. The id, cls, kind and body go in as markup, so callers escape
// whatever comes from the report. A line of 0 or less leaves its cell blank. data-t is the moment
// the script seeks the video to when the row is clicked.
std::string row(const std::string& id, const std::string& cls, double time, int line, const std::string& kind,
                const std::string& body) {
    // As the report prints it, so that the page of a report read back is the page of the session's.
    time = reporting::rounded(time);
    // Four decimals here against two in the visible cell: a row that reads "1.23 s" can carry
    // 1.2346, so the video goes to the finer time.
    char t[32];
    std::snprintf(t, sizeof t, "%.4f", time);
    return "<tr" + (id.empty() ? std::string() : " id=\"" + id + "\"") + " class=\"" + cls + "\" data-t=\"" + t +
           "\"><td class=\"t\">" + seconds(time) + "</td><td class=\"n\">" + (line > 0 ? std::to_string(line) : "") +
           "</td><td class=\"k\">" + kind + "</td><td class=\"x\">" + body + "</td></tr>\n";
}

// The snapshot may be null, for an event of another kind or one without an entry in the report;
// the row then has its text and no picture.
std::string timelineEntry(const TimelineEvent& e, const SnapshotInfo* snapshot) {
    const std::string& kind = e.kind;
    std::string body;
    // Only these kinds show who spoke; for others a speaker in the event is left out of the row.
    if (!e.by.empty() && (kind == "log" || kind == "error" || kind == "command" || kind == "change"))
        body += "<span class=\"speaker\">" + html(e.by) + "</span> ";
    body += html(e.text);
    // The picture is loaded lazily, as a long run can have many of them far down the page.
    if (kind == "snapshot" && snapshot && plainRelative(snapshot->file, false))
        body += "<a class=\"thumb\" href=\"" + href(snapshot->file) + "\">" +
                img(snapshot->file, snapshot->name, nullptr, true) + "</a>";
    // The kind stays as a class of its own and "fail" is added for the red rules of kStyle:
    // "error" becomes "error fail", while "log" stays "log".
    const std::string cls = kind == "failure" || kind == "error" ? kind + " fail" : kind;
    return row("", html(cls), e.time, e.line, html(kind), body);
}

// The index is the check's place in report.expectations, not its row in the table. It makes the id
// "check-3" that the list of failures links to, so both must count over the same vector.
std::string checkEntry(const ExpectResult& r, std::size_t index) {
    std::string body = html(r.source);
    if (!r.detail.empty()) body += " — " + html(r.detail);
    // A failed golden check shows what differs; one that held is the snapshot's picture again.
    if (!r.passed && r.golden) body += goldenBlock(*r.golden, r.source);
    // r.step is tested before r.passed, so that a script step that failed reads "step failed" and
    // not "FAILED" like a check.
    return row("check-" + std::to_string(index), r.passed ? "check pass" : "check fail", r.time, r.line,
               r.step     ? "step failed"
               : r.passed ? "ok"
                          : "FAILED",
               body);
}

// An empty value gives no entry at all, which is how the header leaves out what the report lacks.
// The value is markup: callers pass text through html() first.
std::string definition(const char* term, const std::string& value) {
    return value.empty() ? std::string() : std::string("<dt>") + term + "</dt><dd>" + value + "</dd>";
}

// A final variable as the report writes it: a switch "true" or "false", a number its digits.
std::string variableText(const FinalState::Variable& v) {
    // A value that does not parse as its kind falls through to the last line and is shown as it is
    // stored, as are variables of other kinds.
    bool on = false;
    int number = 0;
    if (v.kind == CvarKind::Bool && parseBool(v.value, on)) return on ? "true" : "false";
    if (v.kind == CvarKind::Int && parseInt(v.value, number)) return std::to_string(number);
    return v.value;
}

}  // namespace

// The sections are appended to one body in the order they are read: the header, what failed,
// warnings, video, timeline, log and final variables. page() then wraps it. Each text from the
// report is escaped where it is appended.
std::string runPageHtml(const Report& report) {
    const std::string verdict = reportVerdict(report);
    // Both branches name strings inside the report, so the reference needs no copy but holds only
    // as long as the report does. The played file stands in when the scenario is empty.
    const std::string& scenario = report.scenario.empty() && report.played ? report.played->file : report.scenario;
    // A path that ends in a slash has an empty filename. The header then shows the whole path, and
    // the title at the end says "arena run".
    const std::string scenarioName = std::filesystem::path(scenario).filename().string();
    const std::vector<ExpectResult>& expectations = report.expectations;
    const CheckTally tally = checkTally(expectations);

    std::string body = "<header class=\"" + verdictClass(verdict) + "\">\n<h1 id=\"verdict\">" + verdict + "<small>" +
                       html(scenarioName.empty() ? scenario : scenarioName) + "</small></h1>\n";
    // The data attributes carry the same numbers as the sentence, in a form that does not change
    // with its wording. Failed and skipped steps are mentioned only when there are some. The <dl>
    // opened at the end of this string is closed after the status entry.
    body += "<p id=\"counts\" data-checks=\"" + std::to_string(tally.checks) + "\" data-passed=\"" +
            std::to_string(tally.passed) + "\" data-failed-steps=\"" + std::to_string(tally.failedSteps) + "\">" +
            std::to_string(tally.passed) + " of " + std::to_string(tally.checks) + " checks passed" +
            (tally.failedSteps ? ", " + plural(tally.failedSteps, "step") + " failed" : std::string()) +
            (report.skipped.empty() ? "" : ", " + plural(report.skipped.size(), "step") + " skipped") + "</p>\n<dl>";
    if (report.seed)
        body += definition("seed", std::to_string(*report.seed) +
                                       (report.seedFrom.empty() ? "" : " (" + html(report.seedFrom) + ")"));
    body += definition("scenario", html(scenario));
    const std::string& sha = report.moduleSha256;
    // With neither a module nor a hash the value is empty and definition() drops the entry.
    body += definition("module", html(report.module) + (sha.empty() ? "" : " <small>sha256 " + html(sha) + "</small>"));
    if (!report.arenaVersion.empty())
        body += definition("arena", html(report.arenaVersion) + ", Dear ImGui " + html(report.imguiVersion));
    // Both sides must be positive, so a report whose size was never filled in does not show "0x0".
    // The frame rate is added only when it is known.
    if (report.size.X > 0 && report.size.Y > 0)
        body += definition("picture", std::to_string(report.size.X) + "x" + std::to_string(report.size.Y) +
                                          (report.fps > 0.0 ? ", " + number(report.fps) + " frames/s" : std::string()));
    if (report.ran)
        body += definition("time", seconds(reporting::rounded(report.time)) + " of game time in " +
                                       std::to_string(report.frames) + " frames; " +
                                       seconds(reporting::rounded(report.wallSeconds), 1) + " on the wall clock");
    body += definition("status",
                       std::string(reportStatusWords(report.status)) +
                           (report.exitCode ? ", exit status " + std::to_string(*report.exitCode) : std::string()));
    body += "</dl>\n";
    // The button names the code element by its id through data-copy. The script copies the
    // element's text content, in which the escapes are undone, so the clipboard gets the command
    // as it is in the report.
    if (!report.repeat.empty())
        body += "<div class=\"cmd\"><code id=\"repeat\">" + html(report.repeat) +
                "</code><button type=\"button\" data-copy=\"repeat\">Copy</button></div>\n";
    body += "</header>\n<main>\n";

    // What went wrong, first: failed checks link to their row in the timeline.
    std::string failures;
    // The loop runs by index because the link needs it: the third expectation links to "#check-2",
    // the id checkEntry gives that row.
    for (std::size_t i = 0; i < expectations.size(); ++i) {
        const ExpectResult& r = expectations[i];
        if (r.passed) continue;
        failures += "<li><a href=\"#check-" + std::to_string(i) + "\">line " + std::to_string(r.line) + ": " +
                    html(r.source) + "</a> — " + html(r.detail) + "</li>\n";
    }
    // Problems and a refusal have no check row to point to, so they are plain items after the
    // linked ones.
    for (const std::string& p : report.problems) failures += "<li>" + html(p) + "</li>\n";
    if (!report.refused.empty()) failures += "<li>" + html(report.refused) + "</li>\n";
    if (!failures.empty())
        body += "<section class=\"failures\" id=\"failures\"><h2>What failed</h2><ol>\n" + failures +
                "</ol></section>\n";

    // What a plugin changed of the process the host shares with it: put back, said, not failed.
    std::string warnings;
    // Kept apart from the failures, so a run with warnings alone has no "What failed" section.
    for (const std::string& w : report.warnings) warnings += "<li>" + html(w) + "</li>\n";
    if (!warnings.empty())
        body +=
            "<section class=\"warnings\" id=\"warnings\"><h2>What a plugin changed of the host's process</h2><ol>\n" +
            warnings + "</ol></section>\n";

    // Without a video the name is empty, plainRelative refuses it and the section is left out. The
    // script then finds no player and attaches no click to the rows.
    if (plainRelative(report.videoFile, false))
        body +=
            "<section id=\"video\"><video src=\"" + href(report.videoFile) +
            "\" controls preload=\"metadata\"></video><small>Click a row of the timeline to see that moment.</small></section>\n";

    // The timeline: the run's events in order, each check where it ran (after the events of its
    // time and of the lines before it), each snapshot's picture where it was taken.
    const std::vector<TimelineEvent>& timeline = report.timeline;
    // Snapshot events hold no reference to their picture. The two lists are matched by order
    // alone, the first "snapshot" event with the first entry and so on, so both must be kept in
    // the order they were taken.
    const std::vector<SnapshotInfo>& snapshots = report.snapshots;
    // The next check still to be shown. It only moves forward, so this is a merge of two lists
    // that are each taken in the order the report has them; nothing is sorted here.
    std::size_t nextCheck = 0;
    const auto checkGoesBefore = [&](const TimelineEvent& event, const ExpectResult& check) {
        const double te = reporting::rounded(event.time), tc = reporting::rounded(check.time);
        return te > tc || (te == tc && event.line > check.line);
    };
    // A failed check or step is also a "failure" event of the timeline: its row says it once.
    std::set<std::pair<int, double>> failedAt;  // (line, time)
    // Comparing doubles for equality works here because both sides go through the same rounding.
    // An event and its check that differed in the digits rounded away would otherwise not match,
    // and the failure would be listed twice.
    for (const ExpectResult& r : expectations)
        if (!r.passed) failedAt.insert({r.line, reporting::rounded(r.time)});
    // A failure event whose line and time match no failed check is kept as a row of its own.
    const auto isCheckFailure = [&](const TimelineEvent& e) {
        return e.kind == "failure" && failedAt.count({e.line, reporting::rounded(e.time)}) > 0;
    };
    std::string rows;
    std::size_t snapshotIndex = 0;
    for (const TimelineEvent& e : timeline) {
        // Runs before the skip below, so even an event that gets no row still brings out the
        // checks due ahead of it. Several checks can come out before a single event.
        while (nextCheck < expectations.size() && checkGoesBefore(e, expectations[nextCheck])) {
            rows += checkEntry(expectations[nextCheck], nextCheck);
            ++nextCheck;
        }
        if (isCheckFailure(e)) continue;
        const bool isSnapshot = e.kind == "snapshot";
        // If there are more snapshot events than entries, the later ones get a null pointer and a
        // row without a picture, not a read past the end.
        rows += timelineEntry(e, isSnapshot && snapshotIndex < snapshots.size() ? &snapshots[snapshotIndex] : nullptr);
        snapshotIndex += isSnapshot;
    }
    // Checks later than the last event come out here, and all of them do when the timeline is
    // empty.
    for (; nextCheck < expectations.size(); ++nextCheck) rows += checkEntry(expectations[nextCheck], nextCheck);
    body += "<section id=\"timeline\"><h2>Timeline</h2>\n<table><thead><tr><th>time</th><th>line</th><th>what</th>"
            "<th></th></tr></thead><tbody>\n" +
            rows + "</tbody></table></section>\n";

    // The plugin's log, with who said each line.
    std::string log;
    // Counts only the lines shown in the table; lines the console dropped are told of separately
    // below.
    std::size_t logLines = 0;
    for (const TimelineEvent& e : timeline) {
        if (e.kind != "log" && e.kind != "error") continue;
        ++logLines;
        // These rows are built by hand instead of with row(): they have no data-t, so a click on
        // them does not move the video, and no columns for the line or the kind.
        log += "<tr class=\"" + std::string(e.kind == "error" ? "fail" : "log") + "\"><td class=\"t\">" +
               seconds(e.time) + "</td><td class=\"k speaker\">" + html(e.by) + "</td><td class=\"x\">" + html(e.text) +
               "</td></tr>\n";
    }
    body += "<section id=\"log\"><h2>Log <small>(" + std::to_string(logLines) + " lines)</small></h2>\n";
    if (report.consoleDroppedLines > 0)
        body += "<p>" + std::to_string(report.consoleDroppedLines) + " more lines were not kept.</p>\n";
    body += "<table><tbody>\n" + log + "</tbody></table></section>\n";

    // The final variables.
    if (report.final) {
        // The section depends on the final state being there, not on its having variables: an
        // empty list still gives the heading and an empty table.
        std::string vars;
        for (const FinalState::Variable& v : report.final->variables)
            vars += "<tr><td class=\"x\">" + html(v.name) + "</td><td class=\"x\">" + html(variableText(v)) +
                    "</td></tr>\n";
        body += "<section id=\"variables\"><h2>Final variables</h2>\n<table><tbody>\n" + vars +
                "</tbody></table></section>\n";
    }
    body += "</main>\n";
    // The title is passed as plain text, since page() escapes it; escaping the name here as well
    // would show the entities.
    return page(verdict + " — " + (scenarioName.empty() ? std::string("arena run") : scenarioName), body, true);
}

// --- the folder's page --------------------------------------------------------------------------

std::string folderPageHtml(const FolderSummary& summary) {
    // One row per scenario in the order of the summary. Each links to the page in that scenario's
    // own folder, which this function neither writes nor looks for.
    const std::vector<FolderEntry>& scenarios = summary.scenarios;
    std::string rows;
    for (const FolderEntry& s : scenarios) {
        // The folder alone is checked, and "/index.html" is added after, so a folder of one plain
        // part is enough. The folder's name stands in for a missing scenario name; a folder that
        // cannot be linked leaves just the name.
        const std::string link = plainRelative(s.folder, false)
                                     ? "<a href=\"" + href(s.folder + "/index.html") + "\">" +
                                           html(s.name.empty() ? s.folder : s.name) + "</a>"
                                     : html(s.name);
        // Blank for a scenario that did not run, where "0 of 0" would look like a result.
        const std::string counts = s.ran ? std::to_string(s.checksPassed) + " of " + std::to_string(s.checksTotal)
                                         : std::string();
        // The row's colour comes from passed() and the words from the verdict, so whatever does
        // not count as passed is red, whichever verdict it carries.
        rows += "<tr class=\"" + std::string(s.passed() ? "pass" : "fail") + "\"><td>" + link +
                "</td><td class=\"k\">" + html(s.verdict) + "</td><td class=\"n\">" + counts + "</td><td class=\"t\">" +
                seconds(s.wallSeconds, 1) + "</td><td class=\"x\">" + html(s.firstFailure) + "</td></tr>\n";
    }
    const int passed = summary.passedCount();
    // An empty folder run is FAILED by the first test, whatever allPassed() says of an empty list,
    // so a run that found no scenarios does not show up green.
    const std::string verdict = !scenarios.empty() && summary.allPassed() ? "PASSED" : "FAILED";
    std::string body =
        "<header class=\"" + verdictClass(verdict) + "\"><h1 id=\"verdict\">" + verdict + "<small>" +
        std::to_string(passed) + " of " + std::to_string(scenarios.size()) +
        " scenarios passed</small></h1></header>\n<main>\n<table><thead><tr><th>scenario</th><th>verdict</th>"
        "<th>checks</th><th>time</th><th>first failure</th></tr></thead><tbody>\n" +
        rows + "</tbody></table>\n</main>\n";
    // Built without the script: this page has no pictures, video or copy button that would need
    // it.
    return page(verdict + " — " + std::to_string(scenarios.size()) + " scenarios", body, false);
}

}  // namespace arena

// A folder run's summary.
#include "arena/scenario/folder_summary.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "arena/base/files.h"
#include "arena/base/text.h"
#include "arena/scenario/junit_report.h"
#include "arena/scenario/run_page.h"
#include "arena/session/output_files.h"
#include "arena/session/report_writer.h"

namespace arena {

using reporting::Json;

// An entry that never ran counts as not passed, so a stopped run can't satisfy allPassed(). With
// no entries, 0 equals 0 and allPassed() is true.
int FolderSummary::passedCount() const {
    int n = 0;
    for (const FolderEntry& e : scenarios) n += e.passed();
    return n;
}

// Every key written here that readSummaryFile also looks up must keep the same spelling there, or
// the value silently falls back to a default when read.
std::string summaryText(const FolderSummary& s) {
    Json list = Json::array();
    for (const FolderEntry& e : s.scenarios) {
        Json entry = {{"name", e.name}, {"scenario", e.scenario}, {"folder", e.folder}};
        entry["verdict"] = e.verdict;
        entry["passed"] = e.passed();
        // An entry that did not run gets only the five keys above. The reader recovers the rest as
        // defaults.
        if (e.ran) {
            entry["status"] = e.status;
            entry["exitCode"] = e.exitCode;
            entry["checks"] = {{"passed", e.checksPassed}, {"total", e.checksTotal}};
            entry["wallSeconds"] = e.wallSeconds;
            // The path is relative to the folder holding summary.json, and null when the child
            // left no report.
            entry["report"] = e.hasReport ? Json(e.folder + "/" + kReportName) : Json();
            // The text can be the first line of a child's stderr, so it may hold bytes that are
            // not UTF-8, which JSON text can't carry.
            entry["firstFailure"] = e.firstFailure.empty() ? Json() : Json(validUtf8(e.firstFailure));
            if (!e.passed()) entry["repeat"] = e.repeat;
        }
        list.push_back(std::move(entry));
    }
    Json summary = {{"schemaVersion", s.schemaVersion}, {"commandLine", s.commandLine}, {"jobs", s.jobs}};
    if (!s.shard.empty()) summary["shard"] = s.shard;
    if (!s.merged.empty()) summary["merged"] = s.merged;
    // The totals are derived from the entries and never read back; after reading, passedCount()
    // works them out again.
    summary["total"] = s.scenarios.size();
    summary["passed"] = s.passedCount();
    summary["allPassed"] = s.allPassed();
    summary["wallSeconds"] = s.wallSeconds;
    summary["scenarios"] = std::move(list);
    return reporting::dump(summary);
}

namespace {

// A missing key, a wrong type or a j that is no object all give the empty string. The key is
// checked before j[key], because indexing a const Json needs it to exist.
std::string str(const Json& j, const char* key) {
    return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}
double num(const Json& j, const char* key) {
    return j.is_object() && j.contains(key) && j[key].is_number() ? j[key].get<double>() : 0.0;
}
// Returns a reference into j, so j must outlive its use. The static empty array gives the fallback
// the same lasting storage.
const Json& list(const Json& j, const char* key) {
    static const Json empty = Json::array();
    return j.is_object() && j.contains(key) && j[key].is_array() ? j[key] : empty;
}

}  // namespace

std::optional<FolderSummary> readSummaryFile(const std::string& file, std::string* why) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        if (why) *why = file + ": no summary of a folder run there";
        return std::nullopt;
    }
    std::string text;
    if (!readWholeFile(file, text)) {
        if (why) *why = file + ": cannot be read";
        return std::nullopt;
    }
    const Json j = reporting::parse(text);
    // Only a "scenarios" array is required; other absent values take defaults.
    if (j.is_discarded() || !j.is_object() || !j.contains("scenarios") || !j["scenarios"].is_array()) {
        if (why) *why = file + ": not the summary of a folder run";
        return std::nullopt;
    }
    FolderSummary s;
    s.schemaVersion = static_cast<int>(num(j, "schemaVersion"));
    for (const Json& w : list(j, "commandLine"))
        if (w.is_string()) s.commandLine.push_back(w.get<std::string>());
    s.jobs = static_cast<int>(num(j, "jobs"));
    s.shard = str(j, "shard");
    for (const Json& m : list(j, "merged"))
        if (m.is_string()) s.merged.push_back(m.get<std::string>());
    s.wallSeconds = num(j, "wallSeconds");
    for (const Json& e : list(j, "scenarios")) {
        // An array element that is no object still becomes an entry, with verdict NOT RUN, so it
        // counts against allPassed().
        FolderEntry entry;
        entry.name = str(e, "name");
        entry.folder = str(e, "folder");
        entry.scenario = str(e, "scenario");
        entry.verdict = str(e, "verdict").empty() ? "NOT RUN" : str(e, "verdict");
        // The file has no "ran" key, so the verdict decides it.
        entry.ran = entry.verdict != "NOT RUN";
        entry.status = str(e, "status");
        // A missing exit code becomes 1, since num() would give 0, which reads as success.
        entry.exitCode = e.is_object() && e.contains("exitCode") && e["exitCode"].is_number_integer()
                             ? e["exitCode"].get<int>()
                             : 1;
        const Json checks = e.is_object() && e.contains("checks") ? e["checks"] : Json();
        entry.checksPassed = static_cast<int>(num(checks, "passed"));
        entry.checksTotal = static_cast<int>(num(checks, "total"));
        entry.wallSeconds = num(e, "wallSeconds");
        entry.hasReport = !str(e, "report").empty();
        entry.firstFailure = str(e, "firstFailure");
        entry.repeat = str(e, "repeat");
        s.scenarios.push_back(std::move(entry));
    }
    return s;
}

// The outputs are tried independently: a failed write adds its reason and the next one still goes
// ahead. An empty result means all were written.
std::vector<std::string> writeFolderOutputs(const FolderSummary& summary,
                                            const std::vector<std::optional<Report>>& reports,
                                            const std::string& outDir, const std::string& junitPath,
                                            const std::function<void(const std::string&)>& say) {
    namespace fs = std::filesystem;
    std::vector<std::string> failed;
    std::string why;
    const std::string file = (fs::path(outDir) / kSummaryName).string();
    // FolderRun::writeOutputs cuts the path out after " -> ", so each line told to say must
    // contain it: "arena: page -> out/index.html" yields "out/index.html".
    if (writeFileAtomically(file, summaryText(summary), &why)) say("arena: summary -> " + file);
    else failed.push_back(why);
    const std::string page = (fs::path(outDir) / kPageName).string();
    if (writeFileAtomically(page, folderPageHtml(summary), &why)) say("arena: page -> " + page);
    else failed.push_back(why);
    if (!junitPath.empty()) {
        std::vector<JunitSuite> suites;
        // Reports are matched by position in summary.scenarios, not in suites. If entry 1 did not
        // run, entry 2 becomes the second suite but still takes reports[2].
        for (std::size_t i = 0; i < summary.scenarios.size(); ++i) {
            const FolderEntry& e = summary.scenarios[i];
            if (!e.ran) continue;
            suites.push_back({e.name, (fs::path(outDir) / e.folder).string(),
                              i < reports.size() ? reports[i] : std::nullopt, e.wallSeconds});
        }
        if (writeFileAtomically(junitPath, junitXml(suites), &why)) say("arena: JUnit -> " + junitPath);
        else failed.push_back("--junit: " + why);
    }
    return failed;
}

}  // namespace arena

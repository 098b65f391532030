// Folder runs joined into one.
//
// Traps:
//  - A scenario's folder is copied file by file, never through a link: a link in a shard's folder
//    is not followed (it may name anything), and a link already at a destination is replaced.
//  - Names are the folder runs' own; one that comes again (two unrelated runs joined) gets the
//    first free suffix, as a folder run names its scenarios.
#include "arena/scenario/folder_merge.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <set>

#include "arena/base/files.h"
#include "arena/base/text.h"
#include "arena/scenario/folder_summary.h"
#include "arena/scenario/github_annotations.h"
#include "arena/session/output_files.h"

namespace arena {

namespace fs = std::filesystem;

namespace {

// The regular files of `from`, and its folders, copied into `to`. False with why.
bool copyFiles(const fs::path& from, const fs::path& to, std::string* why) {
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec) {
        *why = "cannot make " + to.string() + ": " + ec.message();
        return false;
    }
    for (const fs::directory_entry& e : fs::directory_iterator(from, ec)) {
        const fs::path target = to / e.path().filename();
        if (e.is_symlink(ec)) continue;
        if (e.is_directory(ec)) {
            if (!copyFiles(e.path(), target, why)) return false;
        } else if (e.is_regular_file(ec)) {
            if (fs::is_symlink(fs::symlink_status(target, ec))) fs::remove(target, ec);
            fs::copy_file(e.path(), target, fs::copy_options::overwrite_existing, ec);
            if (ec) {
                *why = "cannot copy " + e.path().string() + " to " + target.string() + ": " + ec.message();
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int mergeFolderRuns(const MergeOptions& options) {
    auto fail = [&](const std::string& why) {
        if (options.err) *options.err << "arena merge: " << forTerminal(why) << "\n";
        return 2;
    };
    auto say = [&](const std::string& line) {
        if (options.out) *options.out << forTerminal(line) << "\n";
    };
    if (options.folders.empty()) return fail("name the folders of the folder runs to merge");
    std::vector<FolderSummary> summaries;
    for (const std::string& folder : options.folders) {
        if (sameFile(folder, options.outDir)) return fail("--out " + options.outDir + " is also a folder to merge");
        std::string why;
        std::optional<FolderSummary> s = readSummaryFile((fs::path(folder) / kSummaryName).string(), &why);
        if (!s) return fail(why);
        summaries.push_back(std::move(*s));
    }
    std::error_code ec;
    fs::create_directories(options.outDir, ec);
    if (ec || !fs::is_directory(options.outDir, ec)) return fail("cannot make " + options.outDir);

    FolderSummary merged;
    merged.commandLine = options.commandLine;
    merged.merged = options.folders;
    merged.jobs = 0;
    std::vector<std::optional<Report>> reports;
    std::set<std::string> taken;
    for (std::size_t k = 0; k < summaries.size(); ++k) {
        const FolderSummary& s = summaries[k];
        merged.jobs += s.jobs;
        merged.wallSeconds += s.wallSeconds;
        for (FolderEntry e : s.scenarios) {
            const std::string from = e.folder.empty() ? e.name : e.folder;
            std::string name = e.name.empty() ? from : e.name;
            for (int n = 2; taken.count(name); ++n) name = (e.name.empty() ? from : e.name) + "-" + std::to_string(n);
            taken.insert(name);
            std::optional<Report> report;
            const fs::path source = fs::path(options.folders[k]) / from;
            // Only a plain name in the folder run's own folder: a summary must not make the merge
            // copy from elsewhere.
            const bool plain = !from.empty() && fs::path(from).filename() == fs::path(from) && from != "." &&
                               from != "..";
            if (plain && fs::is_directory(source, ec)) {
                std::string why;
                if (!copyFiles(source, fs::path(options.outDir) / name, &why)) return fail(why);
                report = readReportFile((fs::path(options.outDir) / name / kReportName).string());
            }
            e.name = e.folder = name;
            e.hasReport = report.has_value();
            merged.scenarios.push_back(std::move(e));
            reports.push_back(std::move(report));
        }
    }
    const std::vector<std::string> failed = writeFolderOutputs(merged, reports, options.outDir, options.junitPath, say);
    for (const std::string& why : failed) say("arena merge: FAILED: " + why);
    const int passed = merged.passedCount();
    say("arena merge: " + std::to_string(passed) + " of " + plural(merged.scenarios.size(), "scenario") +
        " passed, from " + plural(summaries.size(), "folder run"));
    for (const FolderEntry& e : merged.scenarios)
        if (!e.passed())
            say("arena merge: " + e.verdict + " " + e.name +
                (e.repeat.empty() ? "" : ": to run it again: " + e.repeat));
    if (!failed.empty()) {
        say("arena: FAILED");
        return 2;
    }
    const bool all = merged.allPassed() && !merged.scenarios.empty();
    if (options.githubAnnotations && options.out)
        *options.out << noticeAnnotation(std::string("arena merge: ") + (all ? "PASSED" : "FAILED"),
                                         std::to_string(passed) + " of " + plural(merged.scenarios.size(), "scenario") +
                                             " passed; the page: " + options.outDir + "/index.html")
                     << "\n";
    say(all ? "arena: PASSED" : "arena: FAILED");
    return all ? 0 : 1;
}

}  // namespace arena

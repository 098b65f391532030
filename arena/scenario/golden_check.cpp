// The golden check: a snapshot against its golden picture, the pictures a mismatch leaves beside the
// snapshot, and --update-goldens.
//
// Index
//  - goldensFolder
//  - ScriptDriver::checkGolden    which golden (this system's own where it has one), then compare
//                                    or update
//  - compare                         read, sizes, count; a mismatch writes NAME.expected.png and
//                                    NAME.diff.png and a thumbnail of the diff for the contact sheet
//  - update                          new, changed (N pixels) or unchanged; written whole (writePng)
#include "arena/scenario/golden_check.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "arena/base/files.h"
#include "arena/picture/png_reader.h"
#include "arena/picture/png_writer.h"
#include "arena/scenario/scenario_run.h"

namespace arena {

namespace fs = std::filesystem;

namespace {

std::string sizeText(const Image& image) { return std::to_string(image.width) + "x" + std::to_string(image.height); }

std::string describe(const PictureDifference& d) {
    return "largest channel difference " + std::to_string(d.largest) + ", within the box (" + std::to_string(d.box.x) +
           ", " + std::to_string(d.box.y) + ") " + std::to_string(d.box.width) + "x" + std::to_string(d.box.height);
}

std::string allowance(const Expectation& e) {
    return "tol " + std::to_string(e.tolerance) + ", max-pixels " + std::to_string(e.maxPixels) +
           (e.masks.empty() ? std::string() : ", " + plural(e.masks.size(), "mask"));
}

// Whether two files hold the same bytes. The PNG writer is deterministic, so a snapshot whose file
// equals its golden's has the same pixels, and the check is decided without decoding six megabytes.
bool sameBytes(const std::string& a, const std::string& b) {
    std::error_code ec1, ec2;
    const auto sizeA = fs::file_size(a, ec1), sizeB = fs::file_size(b, ec2);
    if (ec1 || ec2 || sizeA != sizeB) return false;
    std::string bytesA, bytesB;
    return readWholeFile(a, bytesA) && readWholeFile(b, bytesB) && bytesA == bytesB;
}

}  // namespace

std::string goldensFolder(const std::string& scenarioFile, const RunOptions& options) {
    if (!options.goldensDir.empty()) return options.goldensDir;
    std::string base = scenarioFile;
    if (base.size() > 4 && base.ends_with(".scn")) base.resize(base.size() - 4);
    return base + ".goldens";
}

bool ScriptDriver::checkGolden(const Expectation& e, std::string& detail, GoldenResult& g, bool& skipped) {
    const std::vector<SnapshotInfo>& snapshots = log->snapshots;
    const Image* image = !snapshots.empty() && snapshots.back().name == e.name ? &lastImage : nullptr;
    if (!image) {
        const auto kept = keptImages.find(e.name);
        if (kept == keptImages.end()) {
            detail = "the snapshot \"" + e.name + "\" was not taken";
            return false;
        }
        image = &kept->second;
    }
    for (const SnapshotInfo& s : snapshots)
        if (s.name == e.name) g.actual = s.file;

    // A window's picture is drawn by whatever OpenGL the display offers and at the window's size;
    // goldens are the offscreen renderer's. Judging one by the other would fail for reasons that
    // are not the plugin's.
    if (!session->sink().offscreen()) {
        skipped = true;
        detail = "skipped in a live session: goldens are checked by `arena run`, whose offscreen pictures they are";
        return true;
    }
    const fs::path folder(goldensFolder(scenario.file, options));
    fs::path file = folder / (e.name + ".png");
    // Pictures drawn on another system differ in their last bits; a system with goldens of its own
    // reads NAME.<system>.png, and without one the check is skipped rather than judged by Linux's.
    if (const std::string system = platform::goldenSystem(); !system.empty()) {
        const fs::path own = folder / (e.name + "." + system + ".png");
        std::error_code ec;
        if (!options.updateGoldens && !fs::exists(own, ec)) {
            skipped = true;
            g.golden = own.string();
            detail = "skipped on " + system + ": there is no " + own.string() + ", and " + file.string() +
                     " was drawn on Linux, by OSMesa's software rasteriser; " + system +
                     " draws through its own OpenGL driver, whose pixels differ (edges, rounding), so the "
                     "Linux golden cannot judge this picture (--update-goldens here writes " +
                     own.filename().string() + ")";
            return true;
        }
        file = own;
    }
    g.golden = file.string();
    return options.updateGoldens ? updateGolden(e, *image, file.string(), detail, g)
                                 : compareGolden(e, *image, file.string(), detail, g);
}

bool ScriptDriver::compareGolden(const Expectation& e, const Image& image, const std::string& file, std::string& detail,
                                 GoldenResult& g) {
    const std::string actual = g.actual.empty() ? "(not written: no --out)"
                                                : (fs::path(options.outDir) / g.actual).string();
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec))) {
        detail = "there is no golden picture " + file + " yet; this run's picture is " + actual +
                 "; to accept it as the golden: " + acceptCommand(options, scenario.file, result.seed);
        return false;
    }
    // Equal files are equal pictures; anything else (another encoder's file of the same pixels, a
    // tolerance, a mask) is decided on the decoded pixels.
    if (!g.actual.empty() && fs::is_regular_file(file, ec) && sameBytes(actual, file)) {
        detail = "the same as " + file;
        return true;
    }
    Image golden;
    std::string why;
    if (!readPng(file, golden, &why)) {
        detail = "the golden " + why + "; it is left as it is";
        return false;
    }
    if (golden.width != image.width || golden.height != image.height) {
        detail = "the golden " + file + " is " + sizeText(golden) + " pixels, the snapshot " + sizeText(image) +
                 "; a run at another --size needs goldens of its own (--goldens DIR)";
        return false;
    }
    g.difference = comparePictures(image, golden, e.tolerance, e.masks);
    const PictureDifference& d = g.difference;
    if (d.pixels <= static_cast<std::size_t>(e.maxPixels)) {
        detail = d.pixels == 0 ? "the same as " + file +
                                     (d.largest ? " (largest channel difference " + std::to_string(d.largest) + ")"
                                                : std::string())
                               : plural(d.pixels, "pixel") + " differ from " + file + ", allowed (" + allowance(e) +
                                     "); " + describe(d);
        return true;
    }
    detail = plural(d.pixels, "pixel") + " differ from " + file + " (" + allowance(e) + "); " + describe(d);
    if (options.outDir.empty()) return false;
    // Beside the snapshot: the golden as it was, and where the two differ.
    const fs::path out(options.outDir);
    const std::string expectedName = e.name + ".expected.png", diffName = e.name + ".diff.png";
    fs::copy_file(file, out / expectedName, fs::copy_options::overwrite_existing, ec);
    if (ec) detail += "; cannot write " + (out / expectedName).string() + ": " + ec.message();
    else g.expected = expectedName;
    const Image diff = differencePicture(image, golden, e.tolerance, e.masks);
    if (writePng((out / diffName).string(), diff, &why)) g.diff = diffName;
    else detail += "; " + why;
    if (options.contactSheet) result.diffThumbnails[e.name] = contactSheetThumbnail(diff, &kDifferenceColour);
    detail += "; see " + (g.diff.empty() ? file : (out / diffName).string());
    return false;
}

bool ScriptDriver::updateGolden(const Expectation& e, const Image& image, const std::string& file, std::string& detail,
                                GoldenResult& g) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(file, ec);
    if (fs::is_regular_file(status) && !g.actual.empty() &&
        sameBytes((fs::path(options.outDir) / g.actual).string(), file)) {
        g.update = "unchanged";
        detail = "golden " + file + ": unchanged";
        return true;
    }
    if (fs::exists(status)) {
        Image golden;
        std::string why;
        if (fs::is_directory(status) || !readPng(file, golden, &why)) {
            detail = "--update-goldens: " + (why.empty() ? file + ": a folder where the golden should be" : why) +
                     "; not replaced (remove it to write the golden)";
            return false;
        }
        if (golden.width == image.width && golden.height == image.height) {
            g.difference = comparePictures(image, golden, e.tolerance, e.masks);
            if (g.difference.pixels <= static_cast<std::size_t>(e.maxPixels)) {
                g.update = "unchanged";
                detail = "golden " + file + ": unchanged";
                return true;
            }
            g.update = "changed (" + plural(g.difference.pixels, "pixel") + ")";
        } else {
            g.update = "changed (" + sizeText(golden) + " to " + sizeText(image) + ")";
        }
    } else {
        g.update = "new";
    }
    const fs::path folder = fs::path(file).parent_path();
    if (!folder.empty()) fs::create_directories(folder, ec);
    if (ec) {
        detail = "--update-goldens: cannot make the folder " + folder.string() + ": " + ec.message();
        return false;
    }
    // Written whole (writeFileAtomically): a run that stops half-way leaves the old golden whole.
    std::string why;
    if (!writePng(file, image, &why)) {
        detail = "--update-goldens: " + why;
        return false;
    }
    detail = "golden " + file + ": " + g.update;
    return true;
}

}  // namespace arena

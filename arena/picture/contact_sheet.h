// A contact sheet: every snapshot of a run in one picture, headed by the run's verdict.
//
// Index
//  - ContactSheet            what the sheet shows: heading, verdict, the pictures and their checks
//  - checksMark              a picture's checks, counted as the heading counts them
//  - makeContactSheet        drawn through the renderer with the GUI's canvas font
//  - contactSheetThumbnail   a snapshot scaled to the sheet
#pragma once

#include <string>
#include <vector>

#include "arena/picture/renderer.h"

namespace arena {

class Gui;

struct ContactSheet {
    std::string title;    // heads the sheet: "Arena: TITLE"
    bool passed = false;  // PASSED in green, or FAILED in red
    std::string counts;   // after the verdict, e.g. "21 of 21 checks passed"
    struct Picture {
        const Image* thumbnail = nullptr;  // contactSheetThumbnail of the snapshot
        std::string name, caption;
        double time = 0.0;                  // game seconds
        int checks = 0, failed = 0;         // the checks that followed it, and how many failed
        const Image* goldenDiff = nullptr;  // a failed golden check: its difference picture's thumbnail,
                                            // shown in place of the snapshot and marked
    };
    std::vector<Picture> pictures;
};

// What a picture's corner says of the checks that followed it, in the heading's form: passes counted
// ("ok, 4 of 4 passed", "FAILED, 11 of 15 passed"). Empty when no check followed it.
std::string checksMark(const ContactSheet::Picture& picture);

// One picture of all the pictures in a grid, each with its time, name, caption and the outcome of
// the checks that followed it (a red frame when one failed). Empty when there is no picture.
Image makeContactSheet(Renderer& renderer, Gui& gui, const ContactSheet& sheet);

// A snapshot scaled down (box filter) to the width it has on the contact sheet. With `keep`, a
// thumbnail pixel whose box holds a pixel of that colour takes it, so that single marked pixels
// (a difference picture's) stay visible.
Image contactSheetThumbnail(const Image& image, const Rgba* keep = nullptr);

}  // namespace arena

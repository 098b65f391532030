// A run as a person wants to see it: one static HTML page beside report.json, made from its report.
//
// Index
//  - runPageHtml      a scenario's page: verdict, repeat command, failed checks first, the timeline
//                     with each snapshot where it was taken, golden pictures compared, the video,
//                     the plugin's log, the final variables
//  - folderPageHtml   a folder run's page: a table of its scenarios, each linking to its own page
//
// The page is made from the report alone (run_outputs.h writes both), so a report the supervising process wrote for a run that
// did not finish gets a page as well. It is static: no server, no request to the network, no file
// from elsewhere; its style and its little script are written inline. Every text in it that comes
// from a plugin or a scenario is escaped.
#pragma once

#include <string>

#include "arena/session/report.h"

namespace arena {
struct FolderSummary;
}

namespace arena {

// The page for `report`. Pictures, the video and other outputs are linked by the names the report
// gives them, relative to the page.
std::string runPageHtml(const Report& report);

// The page for a folder run (or a merge of several) from its summary; every scenario links to
// `<its folder>/index.html`.
std::string folderPageHtml(const FolderSummary& summary);

}  // namespace arena

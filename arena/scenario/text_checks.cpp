// `expect text` and `expect no text`: what the last frame drew, compared exactly, by part or by
// pattern (text_pattern.h).
//
// A text counts as shown only when it lies wholly on the canvas: a player sees nothing else. Every
// failure lists what the frame did draw and who drew it, so a script writer sees the near miss; an
// exact `no text` that passes while a drawn text holds its words says so, since the check is then
// weaker than it reads.
#include "arena/language/text_pattern.h"
#include "arena/scenario/scenario_run.h"
#include "arena/session/owner_names.h"

namespace arena {

namespace {

// "\"Speed: 0\" (Ball Trail)" for each string the frame drew; who drew it when several plugins draw.
std::string drawnTexts(const Arena& arena, const std::vector<CanvasCall>& calls) {
    std::set<PluginId> drawers;
    for (const CanvasCall& c : calls)
        if (c.kind == CanvasCall::Kind::DrawString) drawers.insert(c.by);
    std::string texts;
    for (const CanvasCall& c : calls) {
        if (c.kind != CanvasCall::Kind::DrawString) continue;
        texts += (texts.empty() ? "\"" : ", \"") + c.text + "\"";
        if (drawers.size() > 1) texts += " (" + ownerName(arena, c.by) + ")";
    }
    return texts.empty() ? "no text was drawn in the last frame" : "the last frame drew " + texts;
}

}  // namespace

bool ScriptDriver::checkText(const Expectation& e, std::string& detail, std::string& note) const {
    const TextComparison compare(e.match, e.value);
    const std::vector<CanvasCall>& calls = arena->canvasCalls();
    const CanvasCall* found = nullptr;  // the first that compares, shown if any is
    bool shown = false;
    std::string where;
    for (const CanvasCall& c : calls) {
        if (c.kind != CanvasCall::Kind::DrawString || shown || !compare(c.text)) continue;
        std::string at;
        const bool onCanvas = textOnCanvas(c, at);
        if (!found || onCanvas) {
            found = &c;
            where = at;
            shown = onCanvas;
        }
    }
    const bool wanted = e.what == Expectation::What::Text;
    const bool ok = wanted == shown;
    if (found) where += " by " + ownerName(*arena, found->by);
    if (ok && found) {
        detail = where;
    } else if (found) {
        detail = where + "; " + drawnTexts(*arena, calls);
    } else {
        detail = drawnTexts(*arena, calls);
    }
    if (ok && !wanted && e.match == Expectation::TextMatch::Exact && !e.value.empty()) {
        for (const CanvasCall& c : calls)
            if (c.kind == CanvasCall::Kind::DrawString && c.text.find(e.value) != std::string::npos) {
                note = "no text is exactly \"" + e.value + "\", but \"" + c.text + "\" (" + ownerName(*arena, c.by) +
                       ") contains it; `expect no text contains` checks parts";
                break;
            }
    }
    return ok;
}

}  // namespace arena

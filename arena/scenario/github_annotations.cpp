// GitHub Actions' workflow commands.
//
// Traps:
//  - A command is one line: in its message "%", CR and LF are written %25, %0D and %0A; in a
//    property also ":" and "," (%3A, %2C), which would end the property.
//  - Outside text stays text: control characters are shown, never sent (forTerminal).
#include "arena/scenario/github_annotations.h"

#include <cstdlib>
#include <filesystem>

#include "arena/base/text.h"

namespace arena {

namespace fs = std::filesystem;

namespace {

std::string escaped(const std::string& text, bool property) {
    std::string out;
    for (char c : forTerminal(validUtf8(text))) {
        switch (c) {
            case '%': out += "%25"; break;
            case '\r': out += "%0D"; break;
            case '\n': out += "%0A"; break;
            case ':': out += property ? "%3A" : ":"; break;
            case ',': out += property ? "%2C" : ","; break;
            default: out += c;
        }
    }
    return out;
}

// A path as GitHub finds it from the checkout: relative to the current folder when under it.
std::string shownPath(const std::string& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec).lexically_normal();
    const fs::path here = fs::current_path(ec);
    if (ec) return fs::path(path).generic_string();
    const fs::path relative = absolute.lexically_relative(here);
    if (!relative.empty() && *relative.begin() != "..") return relative.generic_string();
    return fs::path(path).generic_string();
}

std::string command(const char* kind, const std::string& file, int line, const std::string& title,
                    const std::string& message) {
    std::string c = std::string("::") + kind + " file=" + escaped(shownPath(file), true);
    if (line > 0) c += ",line=" + std::to_string(line);
    c += ",title=" + escaped(title, true) + "::" + escaped(message, false);
    return c;
}

}  // namespace

bool underGithubActions() {
    const char* value = std::getenv("GITHUB_ACTIONS");
    return value && std::string(value) == "true";
}

std::vector<std::string> errorAnnotations(const Report& report, const std::string& outDir) {
    std::vector<std::string> lines;
    const std::string& file = report.scenario;
    for (const ExpectResult& check : report.expectations) {
        if (check.passed) continue;
        std::string message = check.detail;
        if (check.golden && !check.golden->diff.empty())
            message += " (difference: " + shownPath((fs::path(outDir) / check.golden->diff).string()) + ")";
        lines.push_back(command("error", file, check.line, check.source, message));
    }
    // A refusal names the scenario's lines that are wrong: "FILE:LINE: what is wrong", one a line.
    if (report.status == ReportStatus::Refused) {
        std::size_t from = 0;
        while (from <= report.refused.size()) {
            const std::size_t end = std::min(report.refused.find('\n', from), report.refused.size());
            const std::string one = report.refused.substr(from, end - from);
            const std::size_t colon = one.find(": ");
            const std::size_t lineAt = one.rfind(':', colon == std::string::npos ? 0 : colon - 1);
            int line = 0;
            if (colon != std::string::npos && lineAt != std::string::npos && lineAt + 1 < colon &&
                one.find_first_not_of("0123456789", lineAt + 1) == colon)
                line = std::atoi(one.c_str() + lineAt + 1);
            if (line > 0)
                lines.push_back(command("error", one.substr(0, lineAt), line, "refused", one.substr(colon + 2)));
            else if (!one.empty()) lines.push_back(command("error", file, 0, "refused", one));
            from = end + 1;
        }
    }
    for (const std::string& p : report.problems) lines.push_back(command("error", file, 0, "the run", p));
    return lines;
}

std::string noticeAnnotation(const std::string& title, const std::string& message) {
    return "::notice title=" + escaped(title, true) + "::" + escaped(message, false);
}

}  // namespace arena

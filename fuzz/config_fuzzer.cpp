// Fuzzes the config file: load, save, load again. Nothing valid is lost on the way: every line the
// console does not own comes back byte for byte and in order, the variables read the same values
// after the round trip, and a second save writes exactly what the first did.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "arena/console/console.h"

namespace {

const char* const kNames[] = {"goal_reset_time", "shooting_enabled", "scoreboard_color", "caption"};
const char* const kDefaults[] = {"4000", "1", "#000000CC", "text"};

// One folder for the whole run, in memory when the system has one (saves sync the file).
// Never destroyed: the folder is removed at exit, after static objects may already be gone.
const std::string& configPath() {
    static const std::string* path = [] {
        std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm"
                                                               : std::filesystem::temp_directory_path().string();
        std::string pattern = base + "/trevanto-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        std::atexit([] { std::filesystem::remove_all(std::filesystem::path(*path).parent_path()); });
        return new std::string(pattern + "/config.cfg");
    }();
    return *path;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// A line the console may rewrite: one of its names (after blanks) followed by a blank or the end.
bool owned(const std::string& line) {
    std::size_t p = 0;
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t' || line[p] == '\r' || line[p] == '\n')) ++p;
    for (const char* name : kNames) {
        std::string n(name);
        if (line.compare(p, n.size(), n) != 0) continue;
        std::size_t q = p + n.size();
        if (q == line.size() || line[q] == ' ' || line[q] == '\t' || line[q] == '\r') return true;
    }
    return false;
}

std::vector<std::string> loadAndSave(const std::string& path) {
    arena::Console console(path);
    std::vector<std::string> values;
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        arena::CvarSpec s;
        s.name = kNames[i];
        s.defaultValue = kDefaults[i];
        s.saveToCfg = true;
        console.registerCvar(1, s);
        values.push_back(console.value(kNames[i]));
    }
    console.saveConfig();
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = configPath();
    const std::string input(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << input;
    }
    const std::vector<std::string> first = loadAndSave(path);
    const std::string saved = readFile(path);

    // A byte-order mark stays at the start; every line the console does not own is still there,
    // in order.
    const std::string_view bom = "\xEF\xBB\xBF";
    const bool inputBom = input.starts_with(bom), savedBom = saved.starts_with(bom);
    if (inputBom != savedBom) std::abort();
    const std::vector<std::string> after = lines(saved.substr(savedBom ? bom.size() : 0));
    std::size_t at = 0;
    for (const std::string& line : lines(input.substr(inputBom ? bom.size() : 0))) {
        if (owned(line)) continue;
        while (at < after.size() && after[at] != line) ++at;
        if (at == after.size()) std::abort();
        ++at;
    }
    // The round trip keeps every value, and the file is now a fixed point.
    const std::vector<std::string> second = loadAndSave(path);
    if (second != first) std::abort();
    if (readFile(path) != saved) std::abort();
    return 0;
}

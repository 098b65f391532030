// Fuzzes the scenario parser: any bytes are either a script or a list of refusals, never a crash,
// and a refusal stays short and readable whatever the script holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "arena/base/text.h"
#include "arena/language/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    arena::Scenario scenario;
    std::vector<std::string> errors;
    const bool ok = arena::parseScenario(text, "fuzz.scn", scenario, errors);
    if (ok != errors.empty()) std::abort();
    if (ok && scenario.steps.empty()) std::abort();
    if (errors.size() > static_cast<std::size_t>(arena::kRefusalsShown) + 1) std::abort();
    for (const std::string& e : errors) {
        // Valid UTF-8 with nothing a terminal would act on; words are cut, the usage text is not.
        if (arena::validUtf8(e) != e) std::abort();
        for (char c : e)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
        if (e.size() > 1200) std::abort();
    }
    for (const arena::Step& s : scenario.steps)
        if (s.line < 1 || s.source.empty()) std::abort();
    return 0;
}

// The record of host calls.
#include "arena/base/host_calls.h"

#include <cstring>
#include <sstream>

namespace arena {

namespace {

// Lists every enumerator and has no default, so the compiler can warn when a new Kind lacks a
// name; "?" is reached only by a value outside the enum.
const char* kindName(HostCall::Kind kind) {
    using K = HostCall::Kind;
    switch (kind) {
        case K::IsInFreeplay: return "IsInFreeplay";
        case K::IsInCustomTraining: return "IsInCustomTraining";
        case K::GetGameEventAsServer: return "GetGameEventAsServer";
        case K::GetCamera: return "GetCamera";
        case K::SetTimeout: return "SetTimeout";
        case K::RegisterDrawable: return "RegisterDrawable";
        case K::GetBall: return "GetBall";
        case K::GetLocation: return "GetLocation";
        case K::GetRadius: return "GetRadius";
        case K::GetRotation: return "GetRotation";
        case K::GetFOV: return "GetFOV";
        case K::GetSize: return "GetSize";
        case K::Project: return "Project";
        case K::ProjectF: return "ProjectF";
        case K::SetColor: return "SetColor";
        case K::SetPosition: return "SetPosition";
        case K::DrawString: return "DrawString";
        case K::DrawLine: return "DrawLine";
        case K::DrawLineWidth: return "DrawLine (with width)";
        case K::FillTriangle: return "FillTriangle";
        case K::GetCvar: return "getCvar";
        case K::RegisterCvar: return "registerCvar";
        case K::Log: return "log";
        case K::ExecuteCommand: return "executeCommand";
        case K::ReadCvar: return "read";
        case K::WriteCvar: return "setValue";
        case K::BindCvar: return "bindTo";
    }
    return "?";
}

}  // namespace

// Keeps the pointer `o` without copying its characters, so they must outlive the record, as a
// string literal does.
HostCall::HostCall(Kind k, std::initializer_list<double> values, std::string t, const char* o)
    : kind(k), object(o), text(std::move(t)) {
    // Values past the tenth are dropped and count stays at 10.
    for (double v : values)
        if (count < 10) numbers[count++] = v;
}

// Nine significant digits tell any two floats apart, but doubles that differ further on print
// alike though == separates them.
std::string HostCall::describe() const {
    std::ostringstream out;
    out.precision(9);
    if (*object) out << object << ".";
    out << kindName(kind) << "(";
    const char* separator = "";
    if (!text.empty()) {
        out << '"' << text << '"';
        separator = ", ";
    }
    // The separator stays empty until something is printed: text "a" with 1 and 2 gives ("a", 1,
    // 2), without text (1, 2).
    for (int i = 0; i < count; ++i, separator = ", ") out << separator << numbers[i];
    out << ")";
    return out.str();
}

// Comparing bits makes 0.0 and -0.0 differ and a NaN equal its copy. Slots past count are zero
// from their initializer, so the whole array can be compared.
bool operator==(const HostCall& a, const HostCall& b) {
    return a.kind == b.kind && std::strcmp(a.object, b.object) == 0 && a.text == b.text && a.count == b.count &&
           std::memcmp(a.numbers, b.numbers, sizeof a.numbers) == 0;
}

void HostCallLog::start() {
    calls_.clear();
    on_ = true;
}

// The calls stay readable through calls() or take() until the next start().
void HostCallLog::stop() { on_ = false; }

}  // namespace arena

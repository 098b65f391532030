// The host's Dear ImGui style kept apart from each plugin's.
//
// Traps:
//  - Slots nest (a window's title asked for while another slot runs): only the outermost swaps.
//  - Fields are compared one by one, never with memcmp: the struct has padding.
#include "arena/gui/style_keeper.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace arena {

namespace {

// Swaps the whole style and the global font scale of the current Dear ImGui context around a
// plugin's slot, and puts into words what the slot left different. Calls come in pairs, enter then
// leave, with the same id; a depth counter lets just the outermost pair touch the context. On the
// way out a comparison that builds no text runs first, and the text is made from the same field
// table when something differs.
enum class Kind { Float, Vec2, Dir, Bool };
struct Field {
    const char* name;
    std::size_t offset;
    Kind kind;
};

// Name and offset come from one token, so they cannot drift apart: STYLE_FIELD(Alpha, Float) gives
// "Alpha", the offset of ImGuiStyle::Alpha and Kind::Float.
#define STYLE_FIELD(name, kind) \
    { #name, offsetof(ImGuiStyle, name), Kind::kind }
// The kind must match the member's type, because the readers below cast the bytes by it. A member
// left out of the table is still swapped with the struct, but a change to it is not reported.
const Field kFields[] = {
    STYLE_FIELD(Alpha, Float),
    STYLE_FIELD(DisabledAlpha, Float),
    STYLE_FIELD(WindowPadding, Vec2),
    STYLE_FIELD(WindowRounding, Float),
    STYLE_FIELD(WindowBorderSize, Float),
    STYLE_FIELD(WindowMinSize, Vec2),
    STYLE_FIELD(WindowTitleAlign, Vec2),
    STYLE_FIELD(WindowMenuButtonPosition, Dir),
    STYLE_FIELD(ChildRounding, Float),
    STYLE_FIELD(ChildBorderSize, Float),
    STYLE_FIELD(PopupRounding, Float),
    STYLE_FIELD(PopupBorderSize, Float),
    STYLE_FIELD(FramePadding, Vec2),
    STYLE_FIELD(FrameRounding, Float),
    STYLE_FIELD(FrameBorderSize, Float),
    STYLE_FIELD(ItemSpacing, Vec2),
    STYLE_FIELD(ItemInnerSpacing, Vec2),
    STYLE_FIELD(CellPadding, Vec2),
    STYLE_FIELD(TouchExtraPadding, Vec2),
    STYLE_FIELD(IndentSpacing, Float),
    STYLE_FIELD(ColumnsMinSpacing, Float),
    STYLE_FIELD(ScrollbarSize, Float),
    STYLE_FIELD(ScrollbarRounding, Float),
    STYLE_FIELD(GrabMinSize, Float),
    STYLE_FIELD(GrabRounding, Float),
    STYLE_FIELD(LogSliderDeadzone, Float),
    STYLE_FIELD(TabRounding, Float),
    STYLE_FIELD(TabBorderSize, Float),
    STYLE_FIELD(TabMinWidthForCloseButton, Float),
    STYLE_FIELD(ColorButtonPosition, Dir),
    STYLE_FIELD(ButtonTextAlign, Vec2),
    STYLE_FIELD(SelectableTextAlign, Vec2),
    STYLE_FIELD(DisplayWindowPadding, Vec2),
    STYLE_FIELD(DisplaySafeAreaPadding, Vec2),
    STYLE_FIELD(MouseCursorScale, Float),
    STYLE_FIELD(AntiAliasedLines, Bool),
    STYLE_FIELD(AntiAliasedLinesUseTex, Bool),
    STYLE_FIELD(AntiAliasedFill, Bool),
    STYLE_FIELD(CurveTessellationTol, Float),
    STYLE_FIELD(CircleTessellationMaxError, Float),
};
#undef STYLE_FIELD

std::string number(float v) {
    char text[32];
    // %g keeps six significant digits, so 0.3f reads as 0.3 and not 0.300000012.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

// The field's value in words, and whether it is the same in both.
std::string valueText(const ImGuiStyle& s, const Field& f) {
    // The offset counts bytes, so it is added to a char pointer before the cast to the field's
    // type.
    const char* at = reinterpret_cast<const char*>(&s) + f.offset;
    switch (f.kind) {
        case Kind::Float: return number(*reinterpret_cast<const float*>(at));
        case Kind::Vec2: {
            const ImVec2& v = *reinterpret_cast<const ImVec2*>(at);
            return "(" + number(v.x) + ", " + number(v.y) + ")";
        }
        case Kind::Dir: return std::to_string(*reinterpret_cast<const ImGuiDir*>(at));
        case Kind::Bool: return *reinterpret_cast<const bool*>(at) ? "true" : "false";
    }
    return {};
}

bool sameColour(const ImVec4& a, const ImVec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

std::string colourText(const ImVec4& c) {
    return "(" + number(c.x) + ", " + number(c.y) + ", " + number(c.z) + ", " + number(c.w) + ")";
}

// The byte count must be that of the type valueText reads for the same kind, or sameStyle would
// compare too little or run into the next member.
std::size_t sizeOf(Kind kind) {
    switch (kind) {
        case Kind::Float: return sizeof(float);
        case Kind::Vec2: return sizeof(ImVec2);
        case Kind::Dir: return sizeof(ImGuiDir);
        case Kind::Bool: return sizeof(bool);
    }
    return 0;
}

// Field by field, allocating nothing: the usual answer is "the same".
bool sameStyle(const ImGuiStyle& a, const ImGuiStyle& b) {
    // Taking each field's own bytes leaves out the padding between members, whose content is not
    // part of the style.
    for (const Field& f : kFields)
        if (std::memcmp(reinterpret_cast<const char*>(&a) + f.offset, reinterpret_cast<const char*>(&b) + f.offset,
                        sizeOf(f.kind)) != 0)
            return false;
    for (int i = 0; i < ImGuiCol_COUNT; ++i)
        if (!sameColour(a.Colors[i], b.Colors[i])) return false;
    return true;
}

}  // namespace

std::string styleChanges(const ImGuiStyle& from, float fromScale, const ImGuiStyle& to, float toScale) {
    std::string changes;
    auto add = [&changes](const std::string& what, const std::string& a, const std::string& b) {
        changes += (changes.empty() ? "" : ", ") + what + " from " + a + " to " + b;
    };
    for (const Field& f : kFields) {
        const std::string a = valueText(from, f), b = valueText(to, f);
        // The texts are compared, not the bits, so two values that print alike are not listed as a
        // change from 1 to 1.
        if (a != b) add(f.name, a, b);
    }
    for (int i = 0; i < ImGuiCol_COUNT; ++i)
        if (!sameColour(from.Colors[i], to.Colors[i]))
            add(std::string("Colors[") + ImGui::GetStyleColorName(i) + "]", colourText(from.Colors[i]),
                colourText(to.Colors[i]));
    if (fromScale != toScale) add("FontGlobalScale", number(fromScale), number(toScale));
    return changes;
}

void StyleKeeper::enter(PluginId id) {
    // Depth 0 becomes 1 and goes on; a nested slot finds 1 or more and returns, so host_ is not
    // overwritten with a plugin's style.
    if (depth_++ > 0) return;
    host_.style = ImGui::GetStyle();
    host_.fontScale = ImGui::GetIO().FontGlobalScale;
    const auto own = plugins_.find(id);
    // A plugin without a kept style, as before its first slot ends, starts from the host's.
    if (own == plugins_.end()) return;
    ImGui::GetStyle() = own->second.style;
    ImGui::GetIO().FontGlobalScale = own->second.fontScale;
}

std::string StyleKeeper::leave(PluginId id) {
    // A nested leave returns nothing: what it changed is still in the context and is reported by
    // the outermost one.
    if (--depth_ > 0) return {};
    Kept& own = plugins_[id];
    own.style = ImGui::GetStyle();
    own.fontScale = ImGui::GetIO().FontGlobalScale;
    // The plugin's style is saved above before the host's overwrites it; in the other order it
    // would be lost.
    ImGui::GetStyle() = host_.style;
    ImGui::GetIO().FontGlobalScale = host_.fontScale;
    if (sameStyle(host_.style, own.style) && host_.fontScale == own.fontScale) return {};
    // The comparison is with the host's style, not with the plugin's previous one, so a plugin
    // that keeps a style of its own is reported after each outermost slot.
    return styleChanges(host_.style, host_.fontScale, own.style, own.fontScale);
}

}  // namespace arena

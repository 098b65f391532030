// The host's own Dear ImGui allocator.
#include "arena/gui/host_imgui_allocator.h"

#include <imgui.h>

#include <cstdlib>

#include "arena/base/module_allocator.h"

namespace arena {

namespace {

// Gives the host's copy of Dear ImGui malloc and a free that filters blocks by address, installed
// once by the initializer of a function-local static.
void* hostAlloc(std::size_t size, void*) { return std::malloc(size); }

void hostFree(void* block, void*) {
    // A null block skips the module lookup; free(nullptr) does nothing.
    if (block && insideModuleWithReplacedAllocator(block)) return;
    std::free(block);
}

}  // namespace

void useHostImGuiAllocator() {
    static const bool installed = [] {
        ImGui::SetAllocatorFunctions(hostAlloc, hostFree, nullptr);
        return true;
    }();
    (void)installed;
}

}  // namespace arena

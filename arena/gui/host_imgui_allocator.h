// The allocator of the host's own Dear ImGui: malloc and free, except that a block lying in the
// memory of a module whose plugin replaced its own copy's allocator (a pool in the module's image,
// module_allocator.h) is never handed to free(). Such a block reached the shared context in the one
// call the foreign allocator lasted; Dear ImGui frees it later in host code (a window's draw buffers
// given back after it was unused for a while, a vector that grows), and free() of it would abort.
// The module stays mapped to the end of the process, so the block stays valid; it is left there.
#pragma once

namespace arena {

// Installs it in the host's copy (once; every Gui asks). While no plugin replaced its allocator a
// free costs one relaxed load more than free().
void useHostImGuiAllocator();

}  // namespace arena

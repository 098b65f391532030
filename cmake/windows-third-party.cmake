# Third-party pieces for the Windows cross build (see cmake/mingw-w64-x86_64-posix.cmake).
#
# Debian ships these only for Linux, so they are built here from their sources:
#  - Dear ImGui 1.86 from Debian's source package (scripts/build-windows fetches and unpacks it into
#    TREVANTO_IMGUI_SOURCE_DIR). The module and the arena must use the same version; Linux uses 1.86.
#  - zlib and libpng from Debian's source packages `zlib` and `libpng1.6`, the same upstream versions
#    as the Linux build's (TREVANTO_ZLIB_SOURCE_DIR, TREVANTO_LIBPNG_SOURCE_DIR), for the pictures.
#  - GoogleTest from the sources that libgtest-dev installs in /usr/src/googletest.
#  - header-only libraries (nlohmann/json, CLI11, stb) from /usr/include, through a folder that holds
#    only them, so that no Linux system header can leak into the cross build.
enable_language(RC)  # the module's version resource

set(TREVANTO_IMGUI_SOURCE_DIR "" CACHE PATH "Dear ImGui 1.86 sources (unpacked `imgui` source package)")
if(NOT EXISTS "${TREVANTO_IMGUI_SOURCE_DIR}/imgui.cpp")
  message(FATAL_ERROR "TREVANTO_IMGUI_SOURCE_DIR must name the Dear ImGui 1.86 sources; "
                      "scripts/build-windows fetches them")
endif()
file(STRINGS "${TREVANTO_IMGUI_SOURCE_DIR}/imgui.h" IMGUI_VERSION_LINE REGEX "^#define IMGUI_VERSION ")
if(NOT IMGUI_VERSION_LINE MATCHES "\"1\\.86\"")
  message(FATAL_ERROR "Dear ImGui in ${TREVANTO_IMGUI_SOURCE_DIR} is not 1.86: ${IMGUI_VERSION_LINE}")
endif()

# <imgui.h> and <imgui/backends/...> both resolve, as with Debian's headers.
set(TREVANTO_HEADERS_DIR ${CMAKE_BINARY_DIR}/third-party-include)
file(MAKE_DIRECTORY ${TREVANTO_HEADERS_DIR})
foreach(pair "imgui=${TREVANTO_IMGUI_SOURCE_DIR}" "nlohmann=/usr/include/nlohmann"
             "CLI=/usr/include/CLI" "stb=/usr/include/stb")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 target)
  if(NOT EXISTS ${target})
    message(FATAL_ERROR "${target} is missing; run scripts/install-deps")
  endif()
  file(CREATE_LINK ${target} ${TREVANTO_HEADERS_DIR}/${name} SYMBOLIC)
endforeach()

add_library(imgui STATIC
  ${TREVANTO_IMGUI_SOURCE_DIR}/imgui.cpp
  ${TREVANTO_IMGUI_SOURCE_DIR}/imgui_draw.cpp
  ${TREVANTO_IMGUI_SOURCE_DIR}/imgui_tables.cpp
  ${TREVANTO_IMGUI_SOURCE_DIR}/imgui_widgets.cpp)
target_include_directories(imgui SYSTEM PUBLIC ${TREVANTO_IMGUI_SOURCE_DIR} ${TREVANTO_HEADERS_DIR})
target_compile_options(imgui PRIVATE -w)

# Dear ImGui's OpenGL2 backend draws the arena's pictures (through WGL; opengl32 is Windows' own).
add_library(imgui_opengl2 STATIC ${TREVANTO_IMGUI_SOURCE_DIR}/backends/imgui_impl_opengl2.cpp)
target_link_libraries(imgui_opengl2 PUBLIC imgui opengl32)
target_compile_options(imgui_opengl2 PRIVATE -w)

# zlib and libpng, static. Only the C sources of the libraries themselves; libpng's build options
# are its own defaults (the prebuilt pnglibconf.h), which are also Debian's.
set(TREVANTO_ZLIB_SOURCE_DIR "" CACHE PATH "zlib sources (unpacked `zlib` source package)")
set(TREVANTO_LIBPNG_SOURCE_DIR "" CACHE PATH "libpng sources (unpacked `libpng1.6` source package)")
foreach(library ZLIB LIBPNG)
  if(NOT EXISTS "${TREVANTO_${library}_SOURCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "TREVANTO_${library}_SOURCE_DIR must name the unpacked source package; "
                        "scripts/build-windows fetches it")
  endif()
endforeach()
add_library(zlib STATIC)
foreach(name adler32 compress crc32 deflate infback inffast inflate inftrees trees uncompr zutil)
  target_sources(zlib PRIVATE ${TREVANTO_ZLIB_SOURCE_DIR}/${name}.c)
endforeach()
target_include_directories(zlib SYSTEM PUBLIC ${TREVANTO_ZLIB_SOURCE_DIR})
target_compile_options(zlib PRIVATE -w)

set(TREVANTO_PNG_CONFIG_DIR ${CMAKE_BINARY_DIR}/libpng-config)
configure_file(${TREVANTO_LIBPNG_SOURCE_DIR}/scripts/pnglibconf.h.prebuilt
               ${TREVANTO_PNG_CONFIG_DIR}/pnglibconf.h COPYONLY)
add_library(png STATIC)
foreach(name png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans
             pngwio pngwrite pngwtran pngwutil)
  target_sources(png PRIVATE ${TREVANTO_LIBPNG_SOURCE_DIR}/${name}.c)
endforeach()
target_include_directories(png SYSTEM PUBLIC ${TREVANTO_LIBPNG_SOURCE_DIR} ${TREVANTO_PNG_CONFIG_DIR})
target_link_libraries(png PUBLIC zlib)
target_compile_options(png PRIVATE -w)
add_library(PNG::PNG ALIAS png)  # the name find_package(PNG) gives on Linux

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json CLI11::CLI11 PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${TREVANTO_HEADERS_DIR})

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM) # makes GTest::gtest, GTest::gtest_main

# Every program and module carries its own C and C++ runtime: nothing but system DLLs is needed
# next to them (KERNEL32, msvcrt, USER32, ...).
add_link_options(-static -static-libgcc -static-libstdc++)

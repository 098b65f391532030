// Reading a PE file: headers, sections (to turn addresses into file offsets), the export and import
// directories and the version resource. Every read is bounds-checked: a broken file gives an error,
// never a crash.
#include "support/pe_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace test_support {

namespace {

// Holds the whole file in memory plus its section table. The number readers return 0 outside the
// file, so callers can treat a short file like a wrong value; `offsetOf` and `text` find nothing
// until `sections` is filled.
struct Reader {
    std::vector<unsigned char> bytes;
    struct Section {
        uint32_t address, size, offset, rawSize;
    };
    std::vector<Section> sections;

    // The size is subtracted only after `offset` is known to fit, so neither side can wrap.
    // SIZE_MAX, the "not found" offset, fails the first test.
    bool has(std::size_t offset, std::size_t n) const { return offset <= bytes.size() && n <= bytes.size() - offset; }
    uint16_t u16(std::size_t at) const { return has(at, 2) ? uint16_t(bytes[at] | bytes[at + 1] << 8) : 0; }
    // Little-endian whatever the host: bytes 50 45 00 00 give 0x00004550.
    uint32_t u32(std::size_t at) const { return has(at, 4) ? uint32_t(u16(at) | uint32_t(u16(at + 2)) << 16) : 0; }

    // File offset of a relative virtual address, or SIZE_MAX when no section holds it.
    std::size_t offsetOf(uint32_t rva) const {
        // Only the part of a section stored in the file counts. With address 0x1000, offset 0x400
        // and rawSize 0x200, rva 0x1010 gives 0x410, while 0x1200 lies past the stored bytes and
        // is not found.
        for (const Section& s : sections)
            if (rva >= s.address && rva - s.address < std::max(s.size, s.rawSize) && rva - s.address < s.rawSize)
                return s.offset + (rva - s.address);
        return SIZE_MAX;
    }
    // Stops at the NUL, the end of the file or 4096 characters; an address in no section gives an
    // empty string.
    std::string text(uint32_t rva) const {
        std::size_t at = offsetOf(rva);
        std::string out;
        while (has(at, 1) && bytes[at] && out.size() < 4096) out += static_cast<char>(bytes[at++]);
        return out;
    }
};

// Reads a UTF-16 key at `at` (NUL-terminated); ASCII only, which is all the version resource uses.
std::string utf16(const Reader& r, std::size_t& at, std::size_t end) {
    std::string out;
    // `at` is the caller's own variable and ends up just past the terminator, where the padding
    // before the value starts.
    while (at + 2 <= end && r.has(at, 2)) {
        uint16_t c = r.u16(at);
        at += 2;
        if (!c) break;
        out += c < 128 ? static_cast<char>(c) : '?';
    }
    return out;
}

// Rounds up to a multiple of 4: 6 becomes 8, 8 stays 8. It is applied to file offsets, so it
// matches the resource's padding when the resource itself starts on such a multiple.
std::size_t align4(std::size_t v) { return (v + 3) & ~std::size_t(3); }

// One node of the version resource: wLength, wValueLength, wType, szKey, Value, Children.
void versionBlock(const Reader& r, std::size_t at, std::size_t end, PeFile& pe, int depth) {
    if (depth > 8) return;
    // Walks the sibling blocks between `at` and `end`, going down into each one's children.
    while (at + 6 <= end) {
        const std::size_t length = r.u16(at);
        const std::size_t valueLength = r.u16(at + 2);
        const uint16_t type = r.u16(at + 4);
        // A length below 6 cannot cover the block's own header, and 0 would keep the loop in place
        // for ever.
        if (length < 6 || at + length > end) return;
        const std::size_t blockEnd = at + length;
        std::size_t cursor = at + 6;
        const std::string key = utf16(r, cursor, blockEnd);
        cursor = align4(cursor);
        if (key == "VS_VERSION_INFO" && valueLength >= 52 && r.u32(cursor) == 0xFEEF04BD) {
            pe.hasVersionResource = true;
            // Each 32-bit word holds two parts, high half first: 0x00010002 and 0x00030004 give
            // 1,2,3,4.
            const uint32_t fileMs = r.u32(cursor + 8), fileLs = r.u32(cursor + 12);
            const uint32_t productMs = r.u32(cursor + 16), productLs = r.u32(cursor + 20);
            pe.fileVersion = {uint16_t(fileMs >> 16), uint16_t(fileMs), uint16_t(fileLs >> 16), uint16_t(fileLs)};
            pe.productVersion = {uint16_t(productMs >> 16), uint16_t(productMs), uint16_t(productLs >> 16),
                                 uint16_t(productLs)};
        }
        // The depth test matters because the enclosing StringFileInfo and string table blocks
        // (depths 1 and 2) can be marked as text too. A key found again in a later table replaces
        // the earlier value.
        if (type == 1 && depth >= 3) {  // a string value: wValueLength counts UTF-16 characters
            std::size_t v = cursor;
            pe.versionStrings[key] = utf16(r, v, std::min(blockEnd, cursor + valueLength * 2));
        } else {
            // Here the value length is in bytes; a container without a value has its children
            // right after the padded key.
            const std::size_t children = align4(cursor + valueLength);
            versionBlock(r, children, blockEnd, pe, depth + 1);
        }
        at = align4(blockEnd);
    }
}

// The first data entry under a resource directory entry, following the first subdirectory each time.
std::size_t firstResourceData(const Reader& r, std::size_t root, std::size_t directory, int depth) {
    // The depth limit ends a chain of directories that point back at each other.
    if (depth > 3 || !r.has(directory, 16)) return SIZE_MAX;
    // Named entries plus numbered ones; the 8-byte entries follow the 16-byte header.
    const std::size_t count = std::size_t(r.u16(directory + 12)) + r.u16(directory + 14);
    if (!count) return SIZE_MAX;
    const uint32_t target = r.u32(directory + 16 + 4);
    // The high bit marks a subdirectory. Offsets count from the root of the resource tree, not
    // from the current directory.
    if (target & 0x80000000u) return firstResourceData(r, root, root + (target & 0x7FFFFFFFu), depth + 1);
    return root + target;
}

}  // namespace

// The lists are appended to, so each read needs a fresh PeFile. Fields filled before a failure
// keep their values.
bool PeFile::read(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return false;
    };
    Reader r;
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot open");
    r.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (r.u16(0) != 0x5A4D) return fail("no MZ header");
    const std::size_t pe = r.u32(0x3C);
    if (r.u32(pe) != 0x00004550) return fail("no PE signature");
    const std::size_t coff = pe + 4;
    const uint16_t machine = r.u16(coff);
    const uint16_t sectionCount = r.u16(coff + 2);
    const uint16_t optionalSize = r.u16(coff + 16);
    const uint16_t characteristics = r.u16(coff + 18);
    const std::size_t optional = coff + 20;
    const bool pe32plus = r.u16(optional) == 0x20B;
    is64BitDll = pe32plus && machine == 0x8664 && (characteristics & 0x2000);
    if (!pe32plus) return fail("not PE32+");
    const std::size_t directories = optional + 112;  // PE32+: 16 data directories follow
    // The section table starts where the optional header ends, so its place depends on the size
    // the COFF header gives.
    for (std::size_t i = 0, at = optional + optionalSize; i < sectionCount; ++i, at += 40) {
        if (!r.has(at, 40)) return fail("truncated section table");
        // The file stores size, address, raw size, raw offset; the reads are reordered to match
        // `Section`.
        r.sections.push_back({r.u32(at + 12), r.u32(at + 8), r.u32(at + 20), r.u32(at + 16)});
    }
    auto directory = [&](int index) {
        return std::pair{r.u32(directories + 8 * index), r.u32(directories + 8 * index + 4)};
    };

    if (auto [rva, size] = directory(0); rva && size) {
        const std::size_t at = r.offsetOf(rva);
        if (!r.has(at, 40)) return fail("broken export directory");
        exportDirectoryName = r.text(r.u32(at + 12));
        const uint32_t names = r.u32(at + 24);
        const std::size_t table = r.offsetOf(r.u32(at + 32));
        // The bounds check also ends the loop when the file claims more names than it holds.
        // Exports without a name do not appear.
        for (uint32_t i = 0; i < names && r.has(table + 4 * i, 4); ++i)
            exportedNames.push_back(r.text(r.u32(table + 4 * i)));
    }
    if (auto [rva, size] = directory(1); rva && size) {
        // The list has no count: a descriptor whose name address is 0 ends it.
        for (std::size_t at = r.offsetOf(rva); r.has(at, 20) && r.u32(at + 12); at += 20)
            importedLibraries.push_back(r.text(r.u32(at + 12)));
    }
    if (auto [rva, size] = directory(2); rva && size) {
        const std::size_t root = r.offsetOf(rva);
        // The root lists resource types; RT_VERSION is 16.
        const std::size_t count = r.has(root, 16) ? std::size_t(r.u16(root + 12)) + r.u16(root + 14) : 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t entry = root + 16 + 8 * i;
            if (r.u32(entry) != 16 || !(r.u32(entry + 4) & 0x80000000u)) continue;
            const std::size_t data = firstResourceData(r, root, root + (r.u32(entry + 4) & 0x7FFFFFFFu), 0);
            if (!r.has(data, 16)) break;
            // Unlike the offsets inside the tree, the data entry holds a relative virtual address,
            // so it goes through the sections.
            const std::size_t at = r.offsetOf(r.u32(data));
            const std::size_t length = r.u32(data + 4);
            if (r.has(at, length)) versionBlock(r, at, at + length, *this, 0);
        }
    }
    // Missing exports, imports or version resource are no error; `hasVersionResource` tells
    // whether the versions were read.
    return true;
}

}  // namespace test_support

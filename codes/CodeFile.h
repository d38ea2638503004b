#pragma once
// The code file: the file form of a CodeLibrary, used for the PC database, exported, mailed,
// imported and dropped files. Two layouts: the current one (length-prefixed magic
// "QuarnibusCODES", length-prefixed strings) and the old one (magic "KXCF", zero-terminated
// strings, binary code words). Both are read; the old one is written only to names ending in
// "kxc".

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codes/CodeLibrary.h"

namespace kx {

enum class CodeFileLayout { Current, Old };

// The layout SaveCodeFile writes for this path: Old when it ends in "kxc" ignoring case.
CodeFileLayout LayoutForPath(std::string_view path);

enum class CodeFileStatus {
    Ok,
    NotValid,    // neither magic, or a corrupt or truncated file (message 262)
    Unsuitable,  // current layout with a version of 0x10000 or more (message 353)
};

// Reads the bytes of a code file into the library without showing anything. A current-layout
// file replaces the content and sets fileBytes to the byte count; an old-layout file is merged
// into what the library holds. Unless Ok, the library is left exactly as it was.
CodeFileStatus ReadCodeFileBytes(std::string_view bytes, CodeLibrary& library);
// The same for bytes the library may keep: a current-layout library refers into them.
CodeFileStatus ReadCodeFileBytes(const std::shared_ptr<const std::string>& bytes,
                                 CodeLibrary& library);

// The value the old layout stores for a code line: the text read as an unsigned base-16 number
// the way strtoul does it (stops at the first non-digit; no digits give 0).
uint32_t ParseCodeWord(std::string_view text);

// The bytes SaveCodeFile writes. For the old layout, the texts of the truncation messages (a game
// with more than 255 cheats, a cheat with more than 127 code lines) are appended to
// `truncations` in the order they arise.
std::string WriteCodeFileBytes(const CodeLibrary& library, CodeFileLayout layout,
                               std::vector<std::string>* truncations = nullptr);

// Reads a file of either layout into the library. Shows 261 when it cannot be opened, 262 when it
// is not a valid (or is a corrupt) code file, 353 for an unsupported version; then returns false
// with the library unchanged.
bool LoadCodeFile(CodeLibrary& library, const std::string& path);

// Writes the whole library, in the layout chosen by the path, to a temporary file beside it that
// is renamed over the target; shows 263 (the old file left whole) when that fails, and the
// truncation messages of the old layout. Sets fileBytes to the length written.
bool SaveCodeFile(CodeLibrary& library, const std::string& path);

}  // namespace kx

#pragma once
// The JSON and text forms of a code library, shared by `codes show` and the cartridge commands.

#include <string>

#include "cli/Json.h"
#include "codes/CodeLibrary.h"

namespace kx {

// Reads a code file named on the command line; when it cannot be opened or is refused, fails the
// command with a sentence naming the file (and the system's reason) and returns false.
bool ReadCodeFileArgument(CodeLibrary& library, const std::string& path);
// Writes the keys "games" (in library order) and "fileBytes" into the object being written.
void WriteCodeLibraryJson(JsonWriter& json, const CodeLibrary& library);
// Prints the games, their cheats, code lines and notes, one per line, as UTF-8.
void PrintCodeGames(const CodeLibrary& library);

}  // namespace kx

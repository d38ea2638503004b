#pragma once
// The JSON form of a code library, shared by `codes show` and the cartridge commands.

#include "cli/Json.h"
#include "codes/CodeLibrary.h"

namespace kx {

// Writes the keys "games" (in library order) and "fileBytes" into the object being written.
void WriteCodeLibraryJson(JsonWriter& json, const CodeLibrary& library);

}  // namespace kx

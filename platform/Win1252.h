#pragma once
// Names, notes and codes are kept as Windows-1252 bytes everywhere in the core, in files and on
// the wire; only the GUI and the JSON output of the CLI convert them to Unicode.

#include <optional>
#include <string>
#include <string_view>

namespace kx {

// Lower-case letter of the Windows-1252 code page (ASCII, Latin-1 letters and the
// 0x8A/0x9A, 0x8C/0x9C, 0x8E/0x9E, 0x9F/0xFF pairs); every other byte is returned unchanged.
unsigned char LowerChar1252(unsigned char c);
unsigned char UpperChar1252(unsigned char c);

std::string ToLower1252(std::string_view text);
// The same into a buffer the caller keeps, so that folding many names allocates nothing.
void ToLower1252(std::string_view text, std::string& out);

// <0, 0, >0 like strcmp after folding both sides to lower case.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool EndsWithNoCase(std::string_view text, std::string_view suffix);

std::string Utf8From1252(std::string_view bytes);
// Empty optional when a character has no Windows-1252 byte.
std::optional<std::string> Utf8To1252(std::string_view utf8);

}  // namespace kx

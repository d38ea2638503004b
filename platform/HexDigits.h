#pragma once
// Hexadecimal digits as the files, settings and cartridge replies write them: either case.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kx {

// The value of a hexadecimal digit; -1 for any other character.
int HexDigitValue(char c);
// A text of 1 to maxDigits (at most 8) hexadecimal digits and nothing else, as a number.
std::optional<uint32_t> ParseHexDigits(std::string_view text, size_t maxDigits);
// The eight lower-case digits of a word, leading zeros kept ("%8.8lx").
void WriteHexWord(uint32_t word, char (&digits)[8]);

}  // namespace kx

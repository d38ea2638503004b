/*
 * Converts between hexadecimal text and numbers: the value of one digit, whole fields of at most
 * eight digits, and a 32-bit word written as eight lower-case digits.
 */
#include "platform/HexDigits.h"

#include <charconv>

namespace kx {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::optional<uint32_t> ParseHexDigits(std::string_view text, size_t maxDigits) {
    // Nine or more digits could overflow uint32_t, so a maxDigits above 8 is refused outright.
    if (text.empty() || text.size() > maxDigits || maxDigits > 8) {
        return std::nullopt;
    }
    // from_chars takes no sign and no "0x" for an unsigned base-16 number; it must use every
    // character.
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value, 16);
    // A stop before the end rejects trailing characters; for example "1g" stops at 'g'.
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

void WriteHexWord(uint32_t word, char (&digits)[8]) {
    static const char kDigits[] = "0123456789abcdef";
    // The digits fill from the right, lowest nibble first, so 0x1A gives "0000001a"; no terminator
    // is written.
    for (int i = 7; i >= 0; --i) {
        digits[i] = kDigits[word & 0xF];
        word >>= 4;
    }
}

}  // namespace kx

#include "platform/HexDigits.h"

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
    if (text.empty() || text.size() > maxDigits || maxDigits > 8) {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (char c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return value;
}

void WriteHexWord(uint32_t word, char (&digits)[8]) {
    static const char kDigits[] = "0123456789abcdef";
    for (int i = 7; i >= 0; --i) {
        digits[i] = kDigits[word & 0xF];
        word >>= 4;
    }
}

}  // namespace kx

/*
 * Converts Windows-1252 text to and from UTF-8 and folds its case byte by byte. CodePointOf and
 * ByteOf map a byte to a code point and back through one table for 0x80..0x9F, so Utf8To1252 gives
 * back the bytes Utf8From1252 was given, the five undefined bytes included. Lower-casing is
 * computed once at compile time into kLowerTable; every lowering, comparison and suffix test reads
 * that table, while UpperChar1252 applies the inverse rule directly.
 */
#include "platform/Win1252.h"

#include <array>
#include <cstdint>

namespace kx {
namespace {

// Unicode code points of 0x80..0x9F; 0 marks the five bytes the code page leaves undefined.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t CodePointOf(unsigned char c) {
    if (c >= 0x80 && c <= 0x9F) {
        char32_t cp = kHighControls[c - 0x80];
        return cp ? cp : c;  // undefined bytes map to the C1 control of the same value
    }
    return c;
}

// Writes the shortest UTF-8 form, chosen by the code point's size; for example 0xE9 (below 0x800)
// gives 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// ASCII and 0xA0..0xFF are their own code points; anything else is searched in the table. A zero
// entry accepts the code point equal to its own byte, matching what CodePointOf returns for it.
std::optional<unsigned char> ByteOf(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        return static_cast<unsigned char>(cp);
    }
    for (unsigned i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == cp || (kHighControls[i] == 0 && cp == 0x80 + i)) {
            return static_cast<unsigned char>(0x80 + i);
        }
    }
    return std::nullopt;
}

// ASCII and Latin-1 capitals sit 32 below their small letters, e.g. 0xC9 becomes 0xE9; 0xD7 is
// skipped, as 0xF7 is in UpperChar1252, so neither maps onto the other.
constexpr unsigned char LowerByRule(unsigned char c) {
    if (c >= 'A' && c <= 'Z') {
        return static_cast<unsigned char>(c + 32);
    }
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) {
        return static_cast<unsigned char>(c + 32);
    }
    switch (c) {
        case 0x8A:
            return 0x9A;
        case 0x8C:
            return 0x9C;
        case 0x8E:
            return 0x9E;
        case 0x9F:
            return 0xFF;
        default:
            return c;
    }
}

// Looked up by every name comparison, sort and search of the program, so by table.
constexpr std::array<unsigned char, 256> kLowerTable = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[static_cast<size_t>(c)] = LowerByRule(static_cast<unsigned char>(c));
    }
    return table;
}();

}  // namespace

unsigned char LowerChar1252(unsigned char c) {
    return kLowerTable[c];
}

// Mirrors LowerByRule pair by pair, so lowering and then raising an upper-case letter gives it
// back; 0xDF lies outside both ranges and stays unchanged either way.
unsigned char UpperChar1252(unsigned char c) {
    if (c >= 'a' && c <= 'z') {
        return static_cast<unsigned char>(c - 32);
    }
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
        return static_cast<unsigned char>(c - 32);
    }
    switch (c) {
        case 0x9A:
            return 0x8A;
        case 0x9C:
            return 0x8C;
        case 0x9E:
            return 0x8E;
        case 0xFF:
            return 0x9F;
        default:
            return c;
    }
}

std::string ToLower1252(std::string_view text) {
    std::string out;
    ToLower1252(text, out);
    return out;
}

// Resizing and then overwriting every byte discards what out held and reuses its capacity.
void ToLower1252(std::string_view text, std::string& out) {
    out.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        out[i] = static_cast<char>(kLowerTable[static_cast<unsigned char>(text[i])]);
    }
}

// Folded bytes are compared as 0..255, so bytes above 0x7F sort after ASCII; when one string is a
// prefix of the other, the shorter is less, e.g. "ab" against "ABC" gives -1.
int CompareNoCase(std::string_view a, std::string_view b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        int ca = kLowerTable[static_cast<unsigned char>(a[i])];
        int cb = kLowerTable[static_cast<unsigned char>(b[i])];
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // Checking the lengths first skips the byte loop whenever they differ.
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    // Only the last suffix.size() bytes are compared; an empty suffix always matches.
    return text.size() >= suffix.size() &&
           EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

std::string Utf8From1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        AppendUtf8(out, CodePointOf(static_cast<unsigned char>(ch)));
    }
    return out;
}

// The lead byte gives the number of continuation bytes, and each must exist and start with the
// bits 10. An invalid lead, a cut-off sequence or a code point with no byte returns an empty
// optional and drops the partial output. For example, C3 A9 decodes to 0xE9 and yields the byte
// 0xE9.
std::optional<std::string> Utf8To1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        auto lead = static_cast<unsigned char>(utf8[i]);
        char32_t cp = 0;
        size_t extra = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            cp = lead & 0x1F;
            extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            cp = lead & 0x0F;
            extra = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            cp = lead & 0x07;
            extra = 3;
        } else {
            return std::nullopt;
        }
        for (size_t k = 1; k <= extra; ++k) {
            // A continuation byte at or past the end means the sequence is cut off.
            if (i + k >= utf8.size()) {
                return std::nullopt;
            }
            auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            cp = (cp << 6) | (next & 0x3F);
        }
        auto byte = ByteOf(cp);
        if (!byte) {
            return std::nullopt;
        }
        out += static_cast<char>(*byte);
        // Steps past the lead byte and its continuation bytes to the next character.
        i += extra + 1;
    }
    return out;
}

}  // namespace kx

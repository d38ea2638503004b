/*
 * Serializes the codes and saves databases that DatabaseFileReader reads back. Numbers and strings
 * go out in the reader's layout. The counts in the header are totalled before any record is
 * written, because the header comes first. Code lines are also turned to and from the stored form
 * that the reader's kept games use.
 */
#include "online/DatabaseFile.h"

#include <cstdlib>

#include "codes/CodeFile.h"
#include "codes/CodeLibrary.h"
#include "platform/HexDigits.h"

namespace kx {
namespace {

// Opaque to the reader; the writer marks the kind of file and its version.
constexpr char kCodesMagic[12] = {'K', 'X', 'C', 'O', 'D', 'E', 'S', 'D', 'B', 0, 0, 1};
constexpr char kSavesMagic[12] = {'K', 'X', 'S', 'A', 'V', 'E', 'S', 'D', 'B', 0, 0, 1};
constexpr char kTrailer[kDbTrailerBytes] = {'K', 'X', 'D', 'B', '-', 'E', 'N', 'D', 0, 0};

// Least significant byte first: 0x0141 becomes 41 01 00 00, the order ReadWord reassembles.
void PutWord(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

// No terminator follows, since the reader takes the length word as the whole size; it refuses a
// length above kDbMaxStringBytes.
void PutString(std::string& out, const std::string& text) {
    PutWord(out, static_cast<uint32_t>(text.size()));
    out += text;
}

// The 12 magic bytes and the version word make up the 16 bytes that DbHeader::opaque keeps; the
// game and entry counts follow.
void PutHeader(std::string& out, const char (&magic)[12], uint32_t version, uint32_t games,
               uint32_t entries) {
    out.append(magic, sizeof magic);
    PutWord(out, version);
    PutWord(out, games);
    PutWord(out, entries);
}

}  // namespace

// The stored form is a 32-bit length and then eight digits (kStoredLineBytes), which is why the
// reader slices each line at 4 + k * 12.
void AppendStoredCodeLine(std::string& out, uint32_t word) {
    char digits[8];
    WriteHexWord(word, digits);
    AppendEncodedCode(out, std::string_view(digits, sizeof digits));
}

std::string CodeLineFromWord(uint32_t word) {
    char digits[8];
    WriteHexWord(word, digits);
    return std::string(digits, sizeof digits);
}

std::string WriteCodesDatabase(const std::vector<DbCodesGame>& games, uint32_t version) {
    uint32_t entries = 0;
    for (const DbCodesGame& game : games) {
        entries += static_cast<uint32_t>(game.cheats.size());
    }
    std::string out;
    PutHeader(out, kCodesMagic, version, static_cast<uint32_t>(games.size()), entries);
    for (const DbCodesGame& game : games) {
        PutString(out, game.name);
        PutWord(out, static_cast<uint32_t>(game.cheats.size()));
        for (const DbCheat& cheat : game.cheats) {
            PutString(out, cheat.name);
            PutString(out, cheat.notes);
            // Lines are capped at 0x7FFF because the reader masks the count with 0x7FFF; a cheat
            // with 40000 lines keeps its first 32767.
            size_t lines = cheat.codes.size() < 0x7FFF ? cheat.codes.size() : 0x7FFF;
            // Bit 31 carries the on flag: three lines with flag 1 give 0x80000003.
            PutWord(out, static_cast<uint32_t>(lines) | ((cheat.flags & 1u) << 31));
            for (size_t k = 0; k < lines; ++k) {
                PutWord(out, ParseCodeWord(cheat.codes[k]));
            }
        }
    }
    // The reader reads these 10 bytes without comparing them.
    out.append(kTrailer, sizeof kTrailer);
    return out;
}

std::string WriteSavesDatabase(const std::vector<DbSavesGame>& games, uint32_t version) {
    uint32_t entries = 0;
    for (const DbSavesGame& game : games) {
        entries += static_cast<uint32_t>(game.saves.size());
    }
    std::string out;
    PutHeader(out, kSavesMagic, version, static_cast<uint32_t>(games.size()), entries);
    for (const DbSavesGame& game : games) {
        PutString(out, game.name);
        PutWord(out, static_cast<uint32_t>(game.saves.size()));
        for (const DbSave& save : game.saves) {
            PutString(out, save.name);
            PutString(out, save.notes);
            // A save has no flag word or code lines, only its three strings.
            PutString(out, save.url);
        }
    }
    out.append(kTrailer, sizeof kTrailer);
    return out;
}

}  // namespace kx

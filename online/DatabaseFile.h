#pragma once
// The downloadable codes and saves database files: a 16-byte header, the number of games and of
// entries, the game records, a 10-byte trailer. Numbers are 32-bit little-endian; a string is a
// 32-bit length and that many bytes. The reader pulls from any source with
// `bool ReadExact(void*, size_t)` and `bool Skip(size_t)` (an HttpStream while the file downloads,
// memory in tests) and checks every length against what arrives: a file that ends early or claims
// absurd lengths is refused, and memory stays bounded whatever it claims.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

inline constexpr size_t kDbHeaderBytes = 16;
inline constexpr size_t kDbTrailerBytes = 10;
// No name, note or URL comes near this; a longer one marks a broken file.
inline constexpr uint32_t kDbMaxStringBytes = 1 << 20;

struct DbCheat {
    std::string name;
    std::string notes;
    uint32_t flags = 0;              // bit 0: the cheat's on flag (bit 31 in the file)
    std::vector<std::string> codes;  // 8 lower-case hexadecimal digits each
};

struct DbCodesGame {
    std::string name;
    std::vector<DbCheat> cheats;
};

struct DbSave {
    std::string name;
    std::string notes;
    std::string url;
};

struct DbSavesGame {
    std::string name;
    std::vector<DbSave> saves;
};

struct DbHeader {
    std::string opaque;  // the 16 header bytes
    uint32_t games = 0;
    uint32_t entries = 0;
};

// "%8.8lx" of a code word.
std::string CodeLineFromWord(uint32_t word);
// The same line appended in a code library's stored form (EncodeCodes): its 32-bit length, then
// its eight digits.
void AppendStoredCodeLine(std::string& out, uint32_t word);
inline constexpr size_t kStoredLineBytes = 4 + 8;

// Most bytes one game record may take once read whole; a larger one marks a broken file.
inline constexpr size_t kDbMaxGameBytes = size_t{1} << 30;

// A codes game's entries as a search keeps them: names, notes and code lines one after another
// in `text` (code lines in a code library's stored form), so that reading a kept game allocates
// nothing once the buffers have grown.
struct DbCodesEntries {
    struct Entry {
        uint32_t nameAt = 0;
        uint32_t nameLength = 0;
        uint32_t notesAt = 0;
        uint32_t notesLength = 0;
        uint32_t codesAt = 0;
        uint32_t codesLength = 0;
        uint32_t codeCount = 0;
        uint32_t flags = 0;  // bit 0: the cheat's on flag
    };
    std::string text;
    std::vector<Entry> entries;

    std::string_view Text(uint32_t at, uint32_t length) const {
        return std::string_view(text).substr(at, length);
    }
};

// Whole files, as the maker publishes them.
std::string WriteCodesDatabase(const std::vector<DbCodesGame>& games, uint32_t version);
std::string WriteSavesDatabase(const std::vector<DbSavesGame>& games, uint32_t version);

template <class Source>
class DatabaseFileReader {
  public:
    explicit DatabaseFileReader(Source& source) : source_(source) {}

    bool ReadHeader(DbHeader& header) {
        char bytes[kDbHeaderBytes];
        if (!source_.ReadExact(bytes, sizeof bytes)) {
            return false;
        }
        header.opaque.assign(bytes, sizeof bytes);
        return ReadWord(header.games) && ReadWord(header.entries);
    }

    // One game record. With keep false the entries are read past without being stored.
    bool ReadCodesGame(DbCodesGame& game, bool keep) {
        return ReadString(game.name) && ReadCodesEntries(game, keep);
    }
    bool ReadSavesGame(DbSavesGame& game, bool keep) {
        return ReadString(game.name) && ReadSavesEntries(game, keep);
    }

    // The rest of a game record after its name. With keep, read flat and handed over as values;
    // without, read past with nothing kept.
    bool ReadCodesEntries(DbCodesGame& game, bool keep) {
        game.cheats.clear();
        if (keep) {
            if (!ReadCodesEntries(kept_)) {
                return false;
            }
            game.cheats.reserve(kept_.entries.size());
            for (const DbCodesEntries::Entry& entry : kept_.entries) {
                DbCheat& cheat = game.cheats.emplace_back();
                cheat.name = kept_.Text(entry.nameAt, entry.nameLength);
                cheat.notes = kept_.Text(entry.notesAt, entry.notesLength);
                cheat.flags = entry.flags;
                std::string_view lines = kept_.Text(entry.codesAt, entry.codesLength);
                for (uint32_t k = 0; k < entry.codeCount; ++k) {
                    cheat.codes.emplace_back(lines.substr(4 + k * kStoredLineBytes, 8));
                }
            }
            return true;
        }
        uint32_t count = 0;
        if (!ReadWord(count)) {
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t word = 0;
            if (!SkipString() || !SkipString() || !ReadWord(word) ||
                !source_.Skip(size_t{4} * (word & 0x7FFF))) {
                return false;
            }
        }
        return true;
    }

    // The rest of a kept game record after its name, read flat.
    bool ReadCodesEntries(DbCodesEntries& out) {
        uint32_t count = 0;
        if (!ReadWord(count)) {
            return false;
        }
        out.text.clear();
        out.entries.clear();
        for (uint32_t i = 0; i < count; ++i) {
            DbCodesEntries::Entry entry;
            uint32_t word = 0;
            if (!AppendString(out.text, entry.nameAt, entry.nameLength) ||
                !AppendString(out.text, entry.notesAt, entry.notesLength) || !ReadWord(word)) {
                return false;
            }
            entry.flags = word >> 31;
            entry.codeCount = word & 0x7FFF;
            entry.codesAt = static_cast<uint32_t>(out.text.size());
            for (uint32_t k = 0; k < entry.codeCount; ++k) {
                uint32_t code = 0;
                if (!ReadWord(code)) {
                    return false;
                }
                AppendStoredCodeLine(out.text, code);
            }
            if (out.text.size() > kDbMaxGameBytes) {
                return false;
            }
            entry.codesLength = static_cast<uint32_t>(out.text.size() - entry.codesAt);
            out.entries.push_back(entry);
        }
        return true;
    }

    bool ReadSavesEntries(DbSavesGame& game, bool keep) {
        uint32_t count = 0;
        if (!ReadWord(count)) {
            return false;
        }
        game.saves.clear();
        DbSave save;
        for (uint32_t i = 0; i < count; ++i) {
            if (!Field(save.name, keep) || !Field(save.notes, keep) || !Field(save.url, keep)) {
                return false;
            }
            if (keep) {
                game.saves.push_back(std::move(save));
                save = DbSave{};
            }
        }
        return true;
    }

    // A string grows only as its bytes arrive, never by what its length claims.
    bool ReadString(std::string& out) {
        out.clear();
        uint32_t at = 0;
        uint32_t length = 0;
        return AppendString(out, at, length);
    }

    bool ReadTrailer() {
        char bytes[kDbTrailerBytes];
        return source_.ReadExact(bytes, sizeof bytes);
    }

  private:
    bool ReadWord(uint32_t& value) {
        unsigned char b[4];
        if (!source_.ReadExact(b, 4)) {
            return false;
        }
        value = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
        return true;
    }

    // A string appended to text, where it lands noted; it grows only as its bytes arrive.
    bool AppendString(std::string& text, uint32_t& at, uint32_t& length) {
        if (!ReadWord(length) || length > kDbMaxStringBytes || text.size() > kDbMaxGameBytes) {
            return false;
        }
        at = static_cast<uint32_t>(text.size());
        uint32_t left = length;
        while (left > 0) {
            uint32_t piece = left < 65536 ? left : 65536;
            size_t old = text.size();
            text.resize(old + piece);
            if (!source_.ReadExact(text.data() + old, piece)) {
                return false;
            }
            left -= piece;
        }
        return true;
    }

    bool Field(std::string& out, bool keep) { return keep ? ReadString(out) : SkipString(); }

    bool SkipString() {
        uint32_t length = 0;
        if (!ReadWord(length) || length > kDbMaxStringBytes) {
            return false;
        }
        return source_.Skip(length);
    }

    Source& source_;
    DbCodesEntries kept_;  // a kept game's entries before they are handed over as values
};

// A source over bytes in memory.
class MemorySource {
  public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    bool ReadExact(void* out, size_t size) {
        if (size > bytes_.size() - pos_) {
            pos_ = bytes_.size();
            return false;
        }
        std::memcpy(out, bytes_.data() + pos_, size);
        pos_ += size;
        return true;
    }
    bool Skip(size_t size) {
        if (size > bytes_.size() - pos_) {
            pos_ = bytes_.size();
            return false;
        }
        pos_ += size;
        return true;
    }

  private:
    std::string_view bytes_;
    size_t pos_ = 0;
};

}  // namespace kx

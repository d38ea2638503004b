/*
 * Converts the virtual cartridge's state to and from a line-based text file, and supplies the
 * default state and the code-space figure. The writer emits the magic line, then one key and value
 * per line, then a game line followed by its cheat lines for each game. Byte fields are written as
 * lowercase hex and words as eight hex digits. The reader parses into a copy of the caller's state
 * and moves it over only when every line is valid, so a refused text changes nothing.
 * ReadCartState caps the file size before parsing.
 */
#include "link/CartState.h"

#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/HexDigits.h"

namespace kx {
namespace {

const char kMagic[] = "KobaltrixCartState 1";
// The code space and the save memory written as hex digits, with room to spare.
constexpr uint64_t kMaxCartStateBytes = uint64_t{16} << 20;

// Two lowercase digits per byte, high nibble first: {0xAB, 0x05} gives "ab05". No bytes give "-"
// rather than an empty string, because the reader takes each value as one whitespace-separated
// word, and an empty value would vanish from the line.
std::string ToHex(const uint8_t* bytes, size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    if (size == 0) {
        return "-";
    }
    std::string text(size * 2, '0');
    for (size_t i = 0; i < size; ++i) {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 0xF];
    }
    return text;
}

std::string ToHex(const std::string& bytes) {
    return ToHex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The length is checked against maxBytes before the resize, so an oversized value is refused
// without allocating for it. An empty value, like "-", reads as no bytes. On a bad digit, bytes is
// left partly filled, which is harmless only because the parser writes into a copy that it then
// discards.
bool FromHex(const std::string& text, std::string& bytes, size_t maxBytes) {
    bytes.clear();
    if (text == "-") {
        return true;
    }
    if (text.size() % 2 != 0 || text.size() / 2 > maxBytes) {
        return false;
    }
    bytes.resize(text.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        int high = HexDigitValue(text[2 * i]);
        int low = HexDigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        bytes[i] = static_cast<char>(high << 4 | low);
    }
    return true;
}

// value is written only when ParseHexDigits accepts the text, so a refused word leaves the old
// value in place.
bool WordFromHex(const std::string& text, uint32_t& value) {
    const std::optional<uint32_t> word = ParseHexDigits(text, 8);
    if (word) {
        value = *word;
    }
    return word.has_value();
}

std::string WordHex(uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

const char* SaveKindName(CartSaveKind kind) {
    switch (kind) {
        case CartSaveKind::None:
            return "none";
        case CartSaveKind::Unsupported:
            return "unsupported";
        default:
            return "normal";
    }
}

}  // namespace

CartState DefaultCartState() {
    CartState state;
    state.gameHeader = MakeGameHeader("KX DEMO GAME", 0x0000960141584B42ull);
    state.save.resize(8192);
    for (size_t i = 0; i < state.save.size(); ++i) {
        state.save[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    }
    return state;
}

// Adds 8 bytes for the list, 24 per game, and 24 plus 4 per code word for each cheat, in 64 bits,
// then clamps to 0xFFFFFFFF. One game with one two-word cheat gives 8 + 24 + 24 + 8 = 64.
uint32_t CodeSpaceUsage(const std::vector<CartGame>& games) {
    uint64_t bytes = 8;
    for (const CartGame& game : games) {
        bytes += 24;
        for (const CartCheat& cheat : game.cheats) {
            bytes += 24 + 4 * static_cast<uint64_t>(cheat.words.size());
        }
    }
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes);
}

std::string CartStateToText(const CartState& state) {
    std::string text = std::string(kMagic) + "\n";
    text += "firmware-version " + WordHex(state.firmwareVersion) + "\n";
    text += std::string("game-inserted ") + (state.gameInserted ? "1" : "0") + "\n";
    text += "game-header " + ToHex(state.gameHeader.data(), state.gameHeader.size()) + "\n";
    text += std::string("save-kind ") + SaveKindName(state.saveKind) + "\n";
    text += std::string("pretend-restore ") + (state.pretendRestore ? "1" : "0") + "\n";
    text += "save " + ToHex(state.save) + "\n";
    text += "firmware " + ToHex(state.firmware) + "\n";
    // A cheat line names no game; the reader attaches each cheat to the last game line read, so
    // this order is what keeps cheats with their game.
    for (const CartGame& game : state.games) {
        text += "game " + ToHex(game.name) + "\n";
        for (const CartCheat& cheat : game.cheats) {
            text += "cheat " + WordHex(cheat.header) + " " + ToHex(cheat.name);
            for (uint32_t word : cheat.words) {
                text += " " + WordHex(word);
            }
            text += "\n";
        }
    }
    return text;
}

bool CartStateFromText(const std::string& text, CartState& state, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) {
            *error = why;
        }
        return false;
    };
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kMagic) {
        return fail("not a cartridge state file");
    }
    // Keys the text leaves out keep the caller's values, except the games, which are always
    // replaced by those the text lists.
    CartState read = state;
    read.games.clear();
    int number = 1;
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream words(line);
        std::string key;
        // Blank lines and lines whose first word starts with '#' are skipped. Only one word is
        // taken as the value for most keys, so further words on such a line are ignored.
        if (!(words >> key) || key[0] == '#') {
            continue;
        }
        std::string value;
        words >> value;
        std::string bytes;
        bool good = true;
        if (key == "firmware-version") {
            good = WordFromHex(value, read.firmwareVersion);
        } else if (key == "game-inserted" || key == "pretend-restore") {
            good = value == "0" || value == "1";
            (key == "game-inserted" ? read.gameInserted : read.pretendRestore) = value == "1";
        } else if (key == "game-header") {
            // The header must be exactly 20 bytes, that is, 40 hex digits.
            good = FromHex(value, bytes, 20) && bytes.size() == 20;
            if (good) {
                std::copy(bytes.begin(), bytes.end(), read.gameHeader.begin());
            }
        } else if (key == "save-kind") {
            good = value == "normal" || value == "none" || value == "unsupported";
            read.saveKind = value == "none"          ? CartSaveKind::None
                            : value == "unsupported" ? CartSaveKind::Unsupported
                                                     : CartSaveKind::Normal;
        } else if (key == "save") {
            good = FromHex(value, read.save, kCartMaxSaveBytes);
        } else if (key == "firmware") {
            // The firmware is either empty, meaning the factory image, or a whole
            // kCartFirmwareBytes image; a partial image is refused.
            good = FromHex(value, read.firmware, kCartFirmwareBytes) &&
                   (read.firmware.empty() || read.firmware.size() == kCartFirmwareBytes);
        } else if (key == "game") {
            CartGame game;
            good = FromHex(value, game.name, 20);
            read.games.push_back(std::move(game));
        } else if (key == "cheat") {
            CartCheat cheat;
            std::string name;
            // A cheat needs an earlier game line, then a header word, then a hex name of up to 20
            // bytes; the remaining words are its code words.
            good = !read.games.empty() && WordFromHex(value, cheat.header) && (words >> name) &&
                   FromHex(name, cheat.name, 20);
            std::string word;
            while (good && (words >> word)) {
                uint32_t code = 0;
                // The size check runs before each push, so the 0xFFFF-th word is still accepted
                // and the next one is refused. This allows at most 0xFFFF words, which fits the
                // header's low 16 bits.
                good = WordFromHex(word, code) && cheat.words.size() < 0xFFFF;
                cheat.words.push_back(code);
            }
            if (good) {
                // The low 16 bits become the number of words read, whatever the text said:
                // "c0000003" followed by two words becomes 0xc0000002.
                cheat.header =
                    (cheat.header & ~0xFFFFu) | static_cast<uint32_t>(cheat.words.size());
                read.games.back().cheats.push_back(std::move(cheat));
            }
        } else {
            good = false;
        }
        if (!good) {
            return fail("line " + std::to_string(number) + " is not valid: " + key);
        }
    }
    state = std::move(read);
    return true;
}

bool ReadCartState(const std::string& path, CartState& state, std::string* error) {
    std::string text;
    ReadFileStatus read = ReadRegularFile(path, text, kMaxCartStateBytes);
    if (read != ReadFileStatus::kOk) {
        if (error) {
            *error = (read == ReadFileStatus::kNotRegular ? "not a regular file: "
                      : read == ReadFileStatus::kTooLarge ? "too large for a cartridge state: "
                                                          : "cannot read ") +
                     path;
        }
        return false;
    }
    return CartStateFromText(text, state, error);
}

bool WriteCartState(const std::string& path, const CartState& state) {
    return WriteFileAtomically(path, CartStateToText(state));
}

// Bytes 0-11 hold the title's first 12 bytes, zero-padded when the title is shorter. Bytes 12-19
// hold id least significant byte first, so id 0x0102 gives 0x02 then 0x01.
std::array<uint8_t, 20> MakeGameHeader(const std::string& title, uint64_t id) {
    std::array<uint8_t, 20> header{};
    for (size_t i = 0; i < 12 && i < title.size(); ++i) {
        header[i] = static_cast<uint8_t>(title[i]);
    }
    for (int i = 0; i < 8; ++i) {
        header[12 + i] = static_cast<uint8_t>(id >> (8 * i));
    }
    return header;
}

}  // namespace kx

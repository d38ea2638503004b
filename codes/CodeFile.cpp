#include "codes/CodeFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <utility>

#include "codes/CheatAdder.h"
#include "platform/AtomicFile.h"
#include "platform/HexDigits.h"
#include "platform/MessageBox.h"
#include "platform/Win1252.h"
#include "res/Strings.h"

namespace kx {
namespace {

constexpr std::string_view kCurrentMagic = "QuarnibusCODES";
constexpr std::string_view kOldMagic = "KXCF";
constexpr uint32_t kFirstUnsupportedVersion = 0x10000;
constexpr size_t kMaxOldCheats = 255;
constexpr size_t kMaxOldCodes = 127;
// Far beyond the largest library anyone keeps, far below what would exhaust the memory.
constexpr uint64_t kMaxCodeFileBytes = uint64_t{256} << 20;

// Every length and count of a file is checked against the bytes that remain, so a corrupt file
// can neither make the reader run past its end nor allocate more than the file holds.
class ByteReader {
  public:
    explicit ByteReader(std::string_view bytes) : data_(bytes) {}

    size_t Remaining() const { return data_.size() - pos_; }

    bool U32(uint32_t& value) {
        if (Remaining() < 4) {
            return false;
        }
        const auto* p = reinterpret_cast<const unsigned char*>(data_.data() + pos_);
        value = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
        pos_ += 4;
        return true;
    }

    bool U32BigEndian(uint32_t& value) {
        if (Remaining() < 4) {
            return false;
        }
        const auto* p = reinterpret_cast<const unsigned char*>(data_.data() + pos_);
        value = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
        pos_ += 4;
        return true;
    }

    bool Byte(unsigned char& value) {
        if (Remaining() < 1) {
            return false;
        }
        value = static_cast<unsigned char>(data_[pos_++]);
        return true;
    }

    // A signed 32-bit count or length that must not be negative.
    bool Count(size_t& value) {
        uint32_t raw = 0;
        if (!U32(raw) || raw > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
            return false;
        }
        value = raw;
        return true;
    }

    bool Skip(size_t length) {
        if (Remaining() < length) {
            return false;
        }
        pos_ += length;
        return true;
    }

    bool Bytes(size_t length, std::string_view& out) {
        if (Remaining() < length) {
            return false;
        }
        out = data_.substr(pos_, length);
        pos_ += length;
        return true;
    }

    // A string with a 32-bit length before it.
    bool Prefixed(std::string_view& out) {
        size_t length = 0;
        return Count(length) && Bytes(length, out);
    }

    bool Prefixed(std::string& out) {
        std::string_view view;
        if (!Prefixed(view)) {
            return false;
        }
        out.assign(view);
        return true;
    }

    // Bytes up to a zero byte, which is consumed.
    bool Terminated(std::string_view& out) {
        size_t end = data_.find('\0', pos_);
        if (end == std::string_view::npos) {
            return false;
        }
        out = data_.substr(pos_, end - pos_);
        pos_ = end + 1;
        return true;
    }

  private:
    std::string_view data_;
    size_t pos_ = 0;
};

// Smallest possible records, used to refuse counts the remaining bytes cannot hold.
constexpr size_t kMinCurrentGame = 8;    // name length + cheat count
constexpr size_t kMinCurrentCheat = 16;  // name length, notes length, flags, code count
constexpr size_t kMinOldGame = 2;        // terminator + cheat count
constexpr size_t kMinOldCheat = 2;       // terminator + count byte

void FormatWord(uint32_t word, std::string& out) {
    static const char kDigits[] = "0123456789abcdef";
    out.resize(8);
    for (int i = 7; i >= 0; --i) {
        out[static_cast<size_t>(i)] = kDigits[word & 0xF];
        word >>= 4;
    }
}

CodeFileStatus ReadOldLayout(ByteReader& in, CodeLibrary& library) {
    size_t gameCount = 0;
    if (!in.Count(gameCount) || gameCount > in.Remaining() / kMinOldGame) {
        return CodeFileStatus::NotValid;
    }
    // The file is read whole before anything is merged, so a damaged one changes nothing.
    std::vector<std::pair<std::string_view, Cheat>> cheats;
    for (size_t g = 0; g < gameCount; ++g) {
        std::string_view gameName;
        unsigned char cheatCount = 0;
        if (!in.Terminated(gameName) || !in.Byte(cheatCount) ||
            cheatCount > in.Remaining() / kMinOldCheat) {
            return CodeFileStatus::NotValid;
        }
        for (unsigned c = 0; c < cheatCount; ++c) {
            std::string_view name;
            unsigned char countByte = 0;
            if (!in.Terminated(name) || !in.Byte(countByte)) {
                return CodeFileStatus::NotValid;
            }
            size_t words = countByte & 0x7F;
            if (in.Remaining() < words * 4) {
                return CodeFileStatus::NotValid;
            }
            Cheat cheat;
            cheat.name.assign(name);
            cheat.flags = (countByte & 0x80) ? 1 : 0;
            cheat.codes.resize(words);
            for (std::string& code : cheat.codes) {
                uint32_t word = 0;
                in.U32BigEndian(word);
                FormatWord(word, code);
            }
            cheats.emplace_back(gameName, std::move(cheat));
        }
    }
    CheatAdder adder(library);
    for (auto& [gameName, cheat] : cheats) {
        adder.Add(gameName, std::move(cheat));
    }
    return CodeFileStatus::Ok;
}

CodeFileStatus ReadCurrentGames(ByteReader& in, CodeLibrary& into) {
    size_t gameCount = 0;
    if (!in.Count(gameCount) || gameCount > in.Remaining() / kMinCurrentGame) {
        return CodeFileStatus::NotValid;
    }
    CheatAdder adder(into);
    for (size_t g = 0; g < gameCount; ++g) {
        std::string_view gameName;
        size_t cheatCount = 0;
        if (!in.Prefixed(gameName) || !in.Count(cheatCount) ||
            cheatCount > in.Remaining() / kMinCurrentCheat) {
            return CodeFileStatus::NotValid;
        }
        // A game's cheats are read straight into the vector the library will keep; room for
        // them, but never more than the bytes left could hold.
        std::vector<Cheat> cheats;
        cheats.reserve(std::min(cheatCount, in.Remaining() / sizeof(Cheat) + 1));
        for (size_t c = 0; c < cheatCount; ++c) {
            std::string_view name;
            std::string_view notes;
            uint32_t flags = 0;
            size_t codeCount = 0;
            if (!in.Prefixed(name) || !in.Prefixed(notes) || !in.U32(flags) ||
                !in.Count(codeCount) || codeCount > in.Remaining() / 4) {
                return CodeFileStatus::NotValid;
            }
            Cheat& cheat = cheats.emplace_back();
            cheat.name.assign(name);
            cheat.notes.assign(notes);
            cheat.flags = flags & 1;
            cheat.codes.reserve(std::min(codeCount, in.Remaining() / sizeof(std::string)));
            for (size_t k = 0; k < codeCount; ++k) {
                std::string_view code;
                if (!in.Prefixed(code)) {
                    return CodeFileStatus::NotValid;
                }
                if (code.size() == 8) {
                    // The usual code line: a copy of known length needs no library call.
                    cheat.codes.emplace_back(code.data(), size_t{8});
                } else {
                    cheat.codes.emplace_back(code);
                }
            }
        }
        adder.AddGame(gameName, std::move(cheats));
    }
    return CodeFileStatus::Ok;
}

CodeFileStatus ReadCurrentLayout(ByteReader& in, uint32_t magicLength, size_t fileSize,
                                 CodeLibrary& library) {
    // A magic length of 16 or more (or a negative one) is never read: the magic is then empty.
    std::string_view magic;
    if (magicLength < 16) {
        if (!in.Bytes(magicLength, magic)) {
            return CodeFileStatus::NotValid;
        }
        magic = magic.substr(0, magic.find('\0'));
    }
    if (magic != kCurrentMagic) {
        return CodeFileStatus::NotValid;
    }
    uint32_t version = 0;
    if (!in.U32(version) || !in.Skip(8)) {
        return CodeFileStatus::NotValid;
    }
    if (version >= kFirstUnsupportedVersion) {
        return CodeFileStatus::Unsuitable;
    }
    // Filled beside the library and moved in only when the whole file has been read.
    CodeLibrary fresh;
    CodeFileStatus status = ReadCurrentGames(in, fresh);
    if (status != CodeFileStatus::Ok) {
        return status;
    }
    library.games = std::move(fresh.games);
    library.fileBytes = static_cast<uint32_t>(fileSize);
    return CodeFileStatus::Ok;
}

void AppendU32(std::string& out, uint32_t value) {
    char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                     static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
    out.append(bytes, 4);
}

void AppendU32BigEndian(std::string& out, uint32_t value) {
    char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                     static_cast<char>(value >> 8), static_cast<char>(value)};
    out.append(bytes, 4);
}

void AppendPrefixed(std::string& out, std::string_view text) {
    AppendU32(out, static_cast<uint32_t>(text.size()));
    out.append(text);
}

// The old layout ends a name at its first zero byte; anything after one would be read as the
// following fields, so it is not written.
void AppendTerminated(std::string& out, std::string_view text) {
    out.append(text.substr(0, text.find('\0')));
    out.push_back('\0');
}

void WriteCurrentLayout(const CodeLibrary& library, std::string& out) {
    AppendPrefixed(out, kCurrentMagic);
    AppendU32(out, 0);
    out.append(8, '\0');
    AppendU32(out, static_cast<uint32_t>(library.games.size()));
    for (const CodeGame& game : library.games) {
        AppendPrefixed(out, game.name);
        AppendU32(out, static_cast<uint32_t>(game.cheats.size()));
        for (const Cheat& cheat : game.cheats) {
            AppendPrefixed(out, cheat.name);
            AppendPrefixed(out, cheat.notes);
            AppendU32(out, cheat.flags & 1);
            AppendU32(out, static_cast<uint32_t>(cheat.codes.size()));
            for (const std::string& code : cheat.codes) {
                AppendPrefixed(out, code);
            }
        }
    }
}

void WriteOldLayout(const CodeLibrary& library, std::string& out,
                    std::vector<std::string>* truncations) {
    out.append(kOldMagic);
    AppendU32(out, static_cast<uint32_t>(library.games.size()));
    for (const CodeGame& game : library.games) {
        AppendTerminated(out, game.name);
        size_t cheatCount = game.cheats.size();
        if (cheatCount > kMaxOldCheats) {
            if (truncations) {
                truncations->push_back(
                    FormatText(NamedString("CheatsTruncated").c_str(), game.name.c_str()));
            }
            cheatCount = kMaxOldCheats;
        }
        out.push_back(static_cast<char>(cheatCount));
        for (size_t c = 0; c < cheatCount; ++c) {
            const Cheat& cheat = game.cheats[c];
            AppendTerminated(out, cheat.name);
            size_t codeCount = cheat.codes.size();
            if (codeCount > kMaxOldCodes) {
                if (truncations) {
                    truncations->push_back(FormatText(NamedString("CodesTruncated").c_str(),
                                                      game.name.c_str(), cheat.name.c_str()));
                }
                codeCount = kMaxOldCodes;
            }
            out.push_back(static_cast<char>(codeCount | (cheat.flags != 0 ? 0x80 : 0)));
            for (size_t i = 0; i < codeCount; ++i) {
                AppendU32BigEndian(out, ParseCodeWord(cheat.codes[i]));
            }
        }
    }
}

}  // namespace

uint32_t ParseCodeWord(std::string_view text) {
    // As the C library's strtoul with base 16 and a 32-bit unsigned long: leading white space, a
    // sign and a "0x" prefix are taken, digits up to the first other character, ULONG_MAX on
    // overflow, and a minus sign negates.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        HexDigitValue(text[i + 2]) >= 0) {
        i += 2;
    }
    uint64_t value = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        int digit = HexDigitValue(text[i]);
        if (digit < 0) {
            break;
        }
        value = value * 16 + static_cast<uint64_t>(digit);
        if (value > 0xFFFFFFFFull) {
            overflow = true;
            value &= 0xFFFFFFFFull;
        }
    }
    if (overflow) {
        return 0xFFFFFFFFu;
    }
    uint32_t word = static_cast<uint32_t>(value);
    return negative ? 0u - word : word;
}

CodeFileLayout LayoutForPath(std::string_view path) {
    return EndsWithNoCase(path, "kxc") ? CodeFileLayout::Old : CodeFileLayout::Current;
}

CodeFileStatus ReadCodeFileBytes(std::string_view bytes, CodeLibrary& library) {
    ByteReader in(bytes);
    if (bytes.substr(0, 4) == kOldMagic) {
        in.Skip(4);
        return ReadOldLayout(in, library);
    }
    uint32_t magicLength = 0;
    if (!in.U32(magicLength)) {
        return CodeFileStatus::NotValid;
    }
    return ReadCurrentLayout(in, magicLength, bytes.size(), library);
}

std::string WriteCodeFileBytes(const CodeLibrary& library, CodeFileLayout layout,
                               std::vector<std::string>* truncations) {
    std::string out;
    size_t estimate = 32;
    for (const CodeGame& game : library.games) {
        estimate += 8 + game.name.size();
        for (const Cheat& cheat : game.cheats) {
            estimate += 16 + cheat.name.size() + cheat.notes.size() + cheat.codes.size() * 12;
        }
    }
    out.reserve(estimate);
    if (layout == CodeFileLayout::Old) {
        WriteOldLayout(library, out, truncations);
    } else {
        WriteCurrentLayout(library, out);
    }
    return out;
}

bool LoadCodeFile(CodeLibrary& library, const std::string& path) {
    std::string bytes;
    switch (ReadRegularFile(path, bytes, kMaxCodeFileBytes)) {
        case ReadFileStatus::kOk:
            break;
        case ReadFileStatus::kTooLarge:
            ShowMessageId(Str::NotACodeFile);
            return false;
        case ReadFileStatus::kCannotOpen:
        case ReadFileStatus::kNotRegular:
            ShowMessage(FormatText(LoadString(Str::CantReadCodeFile).c_str(), path.c_str()));
            return false;
    }
    switch (ReadCodeFileBytes(bytes, library)) {
        case CodeFileStatus::Ok:
            return true;
        case CodeFileStatus::NotValid:
            ShowMessageId(Str::NotACodeFile);
            return false;
        case CodeFileStatus::Unsuitable:
            ShowMessageId(Str::NotForKobaltrix);
            return false;
    }
    return false;
}

bool SaveCodeFile(CodeLibrary& library, const std::string& path) {
    std::vector<std::string> truncations;
    std::string bytes = WriteCodeFileBytes(library, LayoutForPath(path), &truncations);
    if (!WriteFileAtomically(path, bytes)) {
        ShowMessage(FormatText(LoadString(Str::CantWriteCodeFile).c_str(), path.c_str()));
        return false;
    }
    for (const std::string& text : truncations) {
        ShowMessage(text);
    }
    library.fileBytes = static_cast<uint32_t>(bytes.size());
    return true;
}

bool CodeLibrary::LoadCodeFile(const std::string& path) {
    return kx::LoadCodeFile(*this, path);
}

bool CodeLibrary::SaveCodeFile(const std::string& path) {
    return kx::SaveCodeFile(*this, path);
}

}  // namespace kx

#include "codes/CodeFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "codes/CheatAdder.h"
#include "codes/FoldedNameTable.h"
#include "codes/RepeatedCheats.h"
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
    size_t Pos() const { return pos_; }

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

    // Past `count` strings with a 32-bit length before each: the code lines of a cheat, which the
    // reader only steps over, so this loop is the one every byte of a database passes.
    bool SkipCodeLines(size_t count) {
        const char* p = data_.data() + pos_;
        const char* end = data_.data() + data_.size();
        for (size_t k = 0; k < count; ++k) {
            if (end - p < 4) {
                return false;
            }
            const auto* b = reinterpret_cast<const unsigned char*>(p);
            uint32_t length =
                uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
            p += 4;
            if (length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
                static_cast<size_t>(end - p) < length) {
                return false;
            }
            p += length;
        }
        pos_ = static_cast<size_t>(p - data_.data());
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
    char digits[8];
    WriteHexWord(word, digits);
    out.assign(digits, sizeof digits);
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

// CutCodeName, here where every name of a file passes through it.
std::string_view CutName(std::string_view name) {
    if (name.size() > kMaxCodeNameLength) {
        name.remove_suffix(name.size() - kMaxCodeNameLength);
    }
    while (!name.empty() && name.back() == ' ') {
        name.remove_suffix(1);
    }
    return name;
}

}  // namespace

// Reads the games of a current-layout file in one pass over its bytes, which the library keeps:
// names, notes and code lines are referred to where they lie in the file. A game new to the
// library takes its cheats whole, less the duplicates among them; the cheats of a game whose
// name (ignoring case) came earlier in the file go through AddCheat's own test one by one.
class CodeFileReader {
  public:
    CodeFileReader(const std::shared_ptr<const std::string>& bytes, CodeLibrary& library)
        : data_(*bytes), library_(library) {
        library_.file_ = bytes;
    }

    CodeFileStatus ReadGames(ByteReader& in) {
        size_t gameCount = 0;
        if (!in.Count(gameCount) || gameCount > in.Remaining() / kMinCurrentGame) {
            return CodeFileStatus::NotValid;
        }
        library_.games_.reserve(gameCount);
        gameByFoldedName_.Reserve(gameCount);
        for (size_t g = 0; g < gameCount; ++g) {
            std::string_view gameName;
            size_t cheatCount = 0;
            if (!in.Prefixed(gameName) || !in.Count(cheatCount) ||
                cheatCount > in.Remaining() / kMinCurrentCheat) {
                return CodeFileStatus::NotValid;
            }
            std::vector<CheatRecord> cheats;
            cheats.reserve(cheatCount);
            repeats_.Clear();
            for (size_t c = 0; c < cheatCount; ++c) {
                std::string_view name;
                std::string_view notes;
                uint32_t flags = 0;
                size_t codeCount = 0;
                if (!in.Prefixed(name) || !in.Prefixed(notes) || !in.U32(flags) ||
                    !in.Count(codeCount) || codeCount > in.Remaining() / 4) {
                    return CodeFileStatus::NotValid;
                }
                size_t codesAt = in.Pos();
                if (!in.SkipCodeLines(codeCount)) {
                    return CodeFileStatus::NotValid;
                }
                name = CutName(name);
                if (name.empty()) {
                    continue;  // AddCheat rejects it
                }
                std::string_view codeBytes = data_.substr(codesAt, in.Pos() - codesAt);
                CheatRecord& cheat = cheats.emplace_back();
                cheat.name = RefOf(name);
                cheat.notes = RefOf(notes);
                cheat.codesAt = codeCount == 0 ? 0 : static_cast<uint32_t>(codesAt);
                cheat.codeCount = static_cast<uint32_t>(codeCount);
                cheat.flags = flags & 1;
                repeats_.Note(name.size(), cheat.codeCount, codeBytes);
            }
            AddGame(CutName(gameName), std::move(cheats));
        }
        return CodeFileStatus::Ok;
    }

  private:
    TextRef RefOf(std::string_view text) const {
        if (text.empty()) {
            return {};
        }
        return TextRef{static_cast<uint32_t>(text.data() - data_.data()),
                       static_cast<uint32_t>(text.size())};
    }

    void AddGame(std::string_view name, std::vector<CheatRecord>&& cheats) {
        if (name.empty() || cheats.empty()) {
            return;  // rejected, or a game without cheats, which never enters a library
        }
        FoldName(name, folded_);
        const auto index = static_cast<uint32_t>(library_.games_.size());
        uint32_t found = gameByFoldedName_.FindOrAdd(folded_, index);
        if (found != index) {
            for (const CheatRecord& cheat : cheats) {
                CheatView view(library_, cheat);
                library_.AddToGame(
                    found, name,
                    CodeLibrary::Incoming{view.Name(), view.Notes(), view.CodeBytes(),
                                          cheat.codeCount, cheat.flags});
            }
            return;
        }
        repeats_.Drop(library_, cheats);
        GameRecord& game = library_.games_.emplace_back();
        game.name = RefOf(name);
        game.cheats = std::move(cheats);
    }

    std::string_view data_;
    CodeLibrary& library_;
    FoldedNameTable gameByFoldedName_;
    std::string folded_;
    RepeatedCheats repeats_;  // of the game being read
};

namespace {

CodeFileStatus ReadCurrentLayout(ByteReader& in, uint32_t magicLength,
                                 const std::shared_ptr<const std::string>& bytes,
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
    CodeFileStatus status = CodeFileReader(bytes, fresh).ReadGames(in);
    if (status != CodeFileStatus::Ok) {
        return status;
    }
    fresh.fileBytes = static_cast<uint32_t>(bytes->size());
    library = std::move(fresh);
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

// A save's bytes on their way out: gathered in `bytes` and, when there is a writer, handed to it
// whenever a piece is full, so that a save never holds more than a piece of a large file.
struct CodeFileOut {
    static constexpr size_t kPieceBytes = size_t{1} << 20;

    std::string bytes;
    const PieceWriter* write = nullptr;
    uint64_t total = 0;
    bool failed = false;

    // Called between games, where a piece may end.
    void GameWritten() {
        if (write != nullptr && bytes.size() >= kPieceBytes) {
            Flush();
        }
    }

    void Flush() {
        total += bytes.size();
        if (write != nullptr && !failed && !bytes.empty()) {
            failed = !(*write)(bytes);
            bytes.clear();
        }
    }
};

void WriteCurrentLayout(const CodeLibrary& library, CodeFileOut& file) {
    std::string& out = file.bytes;
    AppendPrefixed(out, kCurrentMagic);
    AppendU32(out, 0);
    out.append(8, '\0');
    AppendU32(out, static_cast<uint32_t>(library.GameCount()));
    for (size_t g = 0; g < library.GameCount(); ++g) {
        GameView game = library.Game(g);
        AppendPrefixed(out, game.Name());
        AppendU32(out, static_cast<uint32_t>(game.CheatCount()));
        for (size_t c = 0; c < game.CheatCount(); ++c) {
            CheatView cheat = game.CheatAt(c);
            AppendPrefixed(out, cheat.Name());
            AppendPrefixed(out, cheat.Notes());
            AppendU32(out, cheat.Flags() & 1);
            AppendU32(out, static_cast<uint32_t>(cheat.CodeCount()));
            out.append(cheat.CodeBytes());  // already in this layout's encoding
        }
        file.GameWritten();
        if (file.failed) {
            return;
        }
    }
}

void WriteOldLayout(const CodeLibrary& library, CodeFileOut& file,
                    std::vector<std::string>* truncations) {
    std::string& out = file.bytes;
    out.append(kOldMagic);
    AppendU32(out, static_cast<uint32_t>(library.GameCount()));
    for (size_t g = 0; g < library.GameCount(); ++g) {
        GameView game = library.Game(g);
        const std::string gameName(game.Name());
        AppendTerminated(out, gameName);
        size_t cheatCount = game.CheatCount();
        if (cheatCount > kMaxOldCheats) {
            if (truncations) {
                truncations->push_back(
                    FormatText(NamedString("CheatsTruncated").c_str(), gameName.c_str()));
            }
            cheatCount = kMaxOldCheats;
        }
        out.push_back(static_cast<char>(cheatCount));
        for (size_t c = 0; c < cheatCount; ++c) {
            CheatView cheat = game.CheatAt(c);
            AppendTerminated(out, cheat.Name());
            size_t codeCount = cheat.CodeCount();
            if (codeCount > kMaxOldCodes) {
                if (truncations) {
                    truncations->push_back(FormatText(NamedString("CodesTruncated").c_str(),
                                                      gameName.c_str(),
                                                      std::string(cheat.Name()).c_str()));
                }
                codeCount = kMaxOldCodes;
            }
            out.push_back(static_cast<char>(codeCount | (cheat.Flags() != 0 ? 0x80 : 0)));
            size_t written = 0;
            for (std::string_view code : cheat.Codes()) {
                if (written++ == codeCount) {
                    break;
                }
                AppendU32BigEndian(out, ParseCodeWord(code));
            }
        }
        file.GameWritten();
        if (file.failed) {
            return;
        }
    }
}

void WriteLayout(const CodeLibrary& library, CodeFileLayout layout, CodeFileOut& file,
                 std::vector<std::string>* truncations) {
    if (layout == CodeFileLayout::Old) {
        WriteOldLayout(library, file, truncations);
    } else {
        WriteCurrentLayout(library, file);
    }
    file.Flush();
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
    if (bytes.substr(0, 4) == kOldMagic) {
        ByteReader in(bytes);
        in.Skip(4);
        return ReadOldLayout(in, library);
    }
    return ReadCodeFileBytes(std::make_shared<const std::string>(bytes), library);
}

CodeFileStatus ReadCodeFileBytes(const std::shared_ptr<const std::string>& bytes,
                                 CodeLibrary& library) {
    ByteReader in(*bytes);
    if (bytes->substr(0, 4) == kOldMagic) {
        in.Skip(4);
        return ReadOldLayout(in, library);
    }
    uint32_t magicLength = 0;
    if (!in.U32(magicLength)) {
        return CodeFileStatus::NotValid;
    }
    return ReadCurrentLayout(in, magicLength, bytes, library);
}

std::string WriteCodeFileBytes(const CodeLibrary& library, CodeFileLayout layout,
                               std::vector<std::string>* truncations) {
    size_t estimate = 32;
    for (size_t g = 0; g < library.GameCount(); ++g) {
        GameView game = library.Game(g);
        estimate += 8 + game.Name().size();
        for (size_t c = 0; c < game.CheatCount(); ++c) {
            CheatView cheat = game.CheatAt(c);
            estimate += 16 + cheat.Name().size() + cheat.Notes().size() + cheat.CodeCount() * 12;
        }
    }
    CodeFileOut file;
    file.bytes.reserve(estimate);
    WriteLayout(library, layout, file, truncations);
    return std::move(file.bytes);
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
    switch (ReadCodeFileBytes(std::make_shared<const std::string>(std::move(bytes)), library)) {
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
    CodeFileOut file;
    // Written a piece at a time: a fresh buffer the size of a large file would cost the save
    // far more in page faults than the file's own write.
    bool written = WriteFileAtomically(path, [&](const PieceWriter& write) {
        file.write = &write;
        file.bytes.reserve(CodeFileOut::kPieceBytes * 2);
        WriteLayout(library, LayoutForPath(path), file, &truncations);
        return !file.failed;
    });
    if (!written) {
        ShowMessage(FormatText(LoadString(Str::CantWriteCodeFile).c_str(), path.c_str()));
        return false;
    }
    for (const std::string& text : truncations) {
        ShowMessage(text);
    }
    library.fileBytes = static_cast<uint32_t>(file.total);
    return true;
}

bool CodeLibrary::LoadCodeFile(const std::string& path) {
    return kx::LoadCodeFile(*this, path);
}

bool CodeLibrary::SaveCodeFile(const std::string& path) {
    return kx::SaveCodeFile(*this, path);
}

}  // namespace kx

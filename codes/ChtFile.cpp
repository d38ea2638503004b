/*
 * Reads and writes the libretro .cht cheat list of one game. ReadEntries turns the text into a
 * key-to-value map. ReadChtText then reads cheatK_desc, code and enable for each K below the
 * declared count, makes code lines with NormalizeCode, and adds each cheat that passes through
 * AddCheat. Cheats that fail are reported as ChtLeftOut. LoadChtFile parses into a copy of the
 * library and moves it back only on success. WriteChtText produces the matching text with names
 * converted to UTF-8, and SaveChtFile writes it through a temporary file.
 */
#include "codes/ChtFile.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Win1252.h"
#include "res/Strings.h"

namespace kx {
namespace {

// Far more than any emulator's cheat list; a larger file is not a cheat text.
constexpr uint64_t kMaxChtFileBytes = uint64_t{16} << 20;

// Stripping carriage returns lets CRLF files read like LF ones. An all-blank line becomes empty.
std::string_view Trim(std::string_view text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// "key = value" and "key = "value"" lines; "#" begins a comment line.
std::unordered_map<std::string, std::string> ReadEntries(std::string_view text, size_t& lines) {
    std::unordered_map<std::string, std::string> entries;
    lines = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string_view line = Trim(
            text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        at = end == std::string_view::npos ? text.size() : end + 1;
        // Every line counts, blank and comment lines included, because ReadChtText checks the
        // declared count against this total.
        ++lines;
        size_t equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string_view::npos) {
            continue;
        }
        // Only the first '=' splits, so a value may itself contain '='.
        std::string_view key = Trim(line.substr(0, equals));
        std::string_view value = Trim(line.substr(equals + 1));
        // A quoted value ends at the next quote and anything after it is ignored. An unclosed
        // quote keeps the rest, so "abc becomes abc.
        if (!value.empty() && value[0] == '"') {
            size_t close = value.find('"', 1);
            value = value.substr(
                1, close == std::string_view::npos ? std::string_view::npos : close - 1);
        }
        // emplace keeps the first of duplicate keys, and a later line with the same key is
        // ignored.
        entries.emplace(std::string(key), std::string(value));
    }
    return entries;
}

std::string Entry(const std::unordered_map<std::string, std::string>& entries, size_t index,
                  const char* field) {
    // Index 3 with "code" looks up cheat3_code. A missing key yields an empty string.
    auto found = entries.find("cheat" + std::to_string(index) + "_" + field);
    return found == entries.end() ? std::string() : found->second;
}

// The words of a code text; false when one is not an 8-digit hexadecimal word.
bool CodeWords(std::string_view text, std::vector<std::string>& codes) {
    size_t at = 0;
    while (at < text.size()) {
        // Runs of separators such as "+ " give empty words, which are skipped.
        size_t end = text.find_first_of("+ \t", at);
        std::string word(
            text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        at = end == std::string_view::npos ? text.size() : end + 1;
        if (word.empty()) {
            continue;
        }
        // One bad word fails the whole cheat.
        if (!NormalizeCode(word)) {
            return false;
        }
        codes.push_back(std::move(word));
    }
    // An empty code text also fails, so a cheat without code lines is left out.
    return !codes.empty();
}

std::string From8(std::string_view utf8) {
    // When the conversion gives no result, the raw bytes are kept.
    return Utf8To1252(utf8).value_or(std::string(utf8));
}

}  // namespace

bool IsChtPath(std::string_view path) {
    // Only the last four characters are compared, so ".CHT" matches.
    return path.size() >= 4 && EqualsNoCase(path.substr(path.size() - 4), ".cht");
}

ChtStatus ReadChtText(std::string_view text, std::string_view gameName, CodeLibrary& library,
                      std::vector<ChtLeftOut>& leftOut) {
    size_t lines = 0;
    std::unordered_map<std::string, std::string> entries = ReadEntries(text, lines);
    auto count = entries.find("cheats");
    size_t cheats = 0;
    if (count == entries.end()) {
        return ChtStatus::NotValid;
    }
    const std::string& number = count->second;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), cheats);
    // Each cheat takes a line of its own at least.
    if (error != std::errc() || end != number.data() + number.size() || cheats > lines) {
        return ChtStatus::NotValid;
    }
    for (size_t k = 0; k < cheats; ++k) {
        // The description is converted before the code check, so left-out cheats are reported by a
        // readable name.
        std::string desc = From8(Entry(entries, k, "desc"));
        Cheat cheat;
        if (!CodeWords(Entry(entries, k, "code"), cheat.codes)) {
            leftOut.push_back(ChtLeftOut{k, desc});
            continue;
        }
        // Cheats are numbered from 0, as in the file's keys, so an unnamed first cheat becomes
        // "Cheat 0".
        cheat.name = desc.empty() ? "Cheat " + std::to_string(k) : desc;
        if (cheat.name.size() > kMaxCodeNameLength) {
            cheat.notes = cheat.name;  // the name is cut; the notes keep it whole
        }
        // Only the exact text true sets the flag; "True" or "1" leave it off.
        cheat.flags = Entry(entries, k, "enable") == "true" ? 1u : 0u;
        // AddCheat's own rules decide whether the cheat is taken, and its result is not checked
        // here.
        library.AddCheat(std::string(gameName), cheat);
    }
    return ChtStatus::Ok;
}

std::string WriteChtText(const CodeLibrary& library, size_t gameIndex) {
    GameView game = library.Game(gameIndex);
    // The count line carries the real count, so reading the text back passes ReadChtText's count
    // check.
    std::string text = "cheats = " + std::to_string(game.CheatCount()) + "\n";
    for (size_t k = 0; k < game.CheatCount(); ++k) {
        CheatView cheat = game.CheatAt(k);
        std::string desc = Utf8From1252(cheat.Name());
        std::replace(desc.begin(), desc.end(), '"', '\'');
        std::string codes;
        for (std::string_view code : cheat.Codes()) {
            // The '+' separators are what CodeWords splits on when the text is read back.
            codes += (codes.empty() ? "" : "+") + std::string(code);
        }
        std::string prefix = "cheat" + std::to_string(k) + "_";
        text += "\n" + prefix + "desc = \"" + desc + "\"\n";
        text += prefix + "code = \"" + codes + "\"\n";
        // Only bit 0 of the flags is written as enable.
        text += prefix + "enable = " + ((cheat.Flags() & 1) ? "true" : "false") + "\n";
    }
    return text;
}

std::string ChtGameNameOf(const std::string& path) {
    std::string base = FileNameOf(StripExtension(path));
    std::optional<std::string> name = Utf8To1252(base);
    if (name) {
        return *name;
    }
    std::string safe;
    for (unsigned char c : base) {
        // This branch is used when the conversion fails, and every non-ASCII byte becomes its own
        // underscore, so a multi-byte UTF-8 character yields several.
        safe += c < 0x80 ? static_cast<char>(c) : '_';
    }
    return safe;
}

bool LoadChtFile(CodeLibrary& library, const std::string& path, std::string_view gameName,
                 std::vector<ChtLeftOut>& leftOut) {
    std::string bytes;
    // A file over kMaxChtFileBytes is reported as not a code file, while one that cannot be opened
    // or is not regular is reported as unreadable.
    switch (ReadRegularFile(path, bytes, kMaxChtFileBytes)) {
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
    CodeLibrary read = library;
    std::vector<ChtLeftOut> left;
    if (ReadChtText(bytes, gameName, read, left) != ChtStatus::Ok) {
        ShowMessageId(Str::NotACodeFile);
        return false;
    }
    // Left-out cheats are appended, after leftOut's existing entries, only when the read
    // succeeded.
    library = std::move(read);
    leftOut.insert(leftOut.end(), left.begin(), left.end());
    return true;
}

bool SaveChtFile(const CodeLibrary& library, size_t gameIndex, const std::string& path) {
    if (!WriteFileAtomically(path, WriteChtText(library, gameIndex))) {
        ShowMessage(FormatText(LoadString(Str::CantWriteCodeFile).c_str(), path.c_str()));
        return false;
    }
    return true;
}

std::string ChtLeftOutText(const std::string& path, const std::vector<ChtLeftOut>& leftOut) {
    std::string list;
    for (const ChtLeftOut& cheat : leftOut) {
        list += FormatText(NamedString("ChtLeftOutLine").c_str(),
                           static_cast<unsigned>(cheat.index), cheat.desc.c_str());
    }
    // The file name is shown in Windows-1252, or as its raw bytes when it does not convert.
    return FormatText(NamedString("ChtCheatsLeftOut").c_str(),
                      Utf8To1252(FileNameOf(path)).value_or(FileNameOf(path)).c_str(),
                      list.c_str());
}

}  // namespace kx

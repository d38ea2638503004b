/*
 * Reads, edits and writes .reg text files. Load checks that the file exists and reads it under a
 * size cap; Parse then builds an ordered list of sections, each with its typed values. Serialize
 * writes them back in the same order under the version 5.00 header, and Save replaces the file
 * atomically. RegistryKey wraps one loaded file and one key path: Open fails unless that key
 * exists, Query and the setters find names ignoring case, and nothing reaches disk until Flush.
 */
#include "platform/RegistryFile.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/HexDigits.h"
#include "platform/UnreadableFile.h"
#include "platform/Win1252.h"

namespace kx {
namespace {

const char kHeader[] = "Windows Registry Editor Version 5.00";
const char kOldHeader[] = "REGEDIT4";
// Nothing legitimate comes near this; a larger file is not a settings file.
constexpr size_t kMaxFileBytes = 1 << 20;

// Strips trailing carriage returns, spaces and tabs, so CRLF and padded lines still match the
// headers and the section brackets.
std::string TrimLineEnd(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
        line.pop_back();
    }
    return line;
}

// Reads a quoted string starting at text[pos] == '"'; advances pos past the closing quote.
bool ReadQuoted(const std::string& text, size_t& pos, std::string& out) {
    if (pos >= text.size() || text[pos] != '"') {
        return false;
    }
    out.clear();
    for (size_t i = pos + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            if (i + 1 >= text.size()) {
                return false;
            }
            // A backslash takes the next byte literally, so the text a\"b reads as a"b. A
            // backslash as the very last byte fails the read.
            out += text[++i];
        } else if (c == '"') {
            pos = i + 1;
            return true;
        } else {
            out += c;
        }
    }
    // No closing quote was found before the end of the line.
    return false;
}

// Escapes only backslash and quote, the exact inverse of ReadQuoted. Any text without line breaks
// therefore reads back unchanged.
std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
    return out;
}

bool ParseDword(const std::string& digits, uint32_t& value) {
    std::optional<uint32_t> parsed = ParseHexDigits(digits, 8);
    // A rejected digit string leaves value untouched, and the line counts as malformed.
    if (!parsed) {
        return false;
    }
    value = *parsed;
    return true;
}

// "hex:01,02" or "hex(7):41,00": the binary and other typed values of a .reg file, kept as
// written but only when they are well formed.
bool IsHexData(const std::string& text) {
    size_t pos = 0;
    if (text.rfind("hex", 0) != 0) {
        return false;
    }
    pos = 3;
    if (pos < text.size() && text[pos] == '(') {
        size_t close = text.find(')', pos);
        // The type inside the parentheses must hold one to eight hex digits: "hex()" fails, and so
        // does "hex(123456789)".
        if (close == std::string::npos || close == pos + 1 || close > pos + 9) {
            return false;
        }
        for (size_t i = pos + 1; i < close; ++i) {
            if (!std::isxdigit(static_cast<unsigned char>(text[i]))) {
                return false;
            }
        }
        pos = close + 1;
    }
    if (pos >= text.size() || text[pos] != ':') {
        return false;
    }
    ++pos;
    // An empty payload such as "hex:" is accepted.
    if (pos == text.size()) {
        return true;
    }
    // Expects pairs of hex digits separated by single commas: "hex:01,02" passes, while "hex:1,02"
    // and a trailing comma fail.
    for (;;) {
        if (pos + 2 > text.size() || !std::isxdigit(static_cast<unsigned char>(text[pos])) ||
            !std::isxdigit(static_cast<unsigned char>(text[pos + 1]))) {
            return false;
        }
        pos += 2;
        if (pos == text.size()) {
            return true;
        }
        if (text[pos] != ',') {
            return false;
        }
        ++pos;
    }
}

bool ParseValueLine(const std::string& line, RegValue& value) {
    size_t pos = 0;
    // The line is never empty here, because Parse skips empty lines first. '@' stands for the
    // key's default value, stored with an empty name.
    if (line[0] == '@') {
        value.name.clear();
        pos = 1;
    } else if (!ReadQuoted(line, pos, value.name)) {
        return false;
    }
    if (pos >= line.size() || line[pos] != '=') {
        return false;
    }
    ++pos;
    if (pos < line.size() && line[pos] == '"') {
        value.type = RegType::String;
        // Nothing may follow the closing quote of a string value.
        if (!ReadQuoted(line, pos, value.text) || pos != line.size()) {
            return false;
        }
        return true;
    }
    std::string rest = line.substr(pos);
    const std::string dwordPrefix = "dword:";
    // The prefix matches ignoring case and must be followed by at least one character.
    if (rest.size() > dwordPrefix.size() &&
        EqualsNoCase(rest.substr(0, dwordPrefix.size()), dwordPrefix)) {
        value.type = RegType::Dword;
        return ParseDword(rest.substr(dwordPrefix.size()), value.dword);
    }
    if (IsHexData(rest)) {
        value.type = RegType::Other;
        value.raw = rest;
        return true;
    }
    return false;
}

}  // namespace

RegistryFile::LoadResult RegistryFile::Load(const std::string& filePath) {
    // Cleared first, so a failed load leaves no sections from an earlier one.
    sections_.clear();
    if (!FileExists(filePath)) {
        return LoadResult::Missing;
    }
    std::string text;
    // The size cap is passed to ReadRegularFile, and any status other than kOk counts as
    // unreadable.
    if (ReadRegularFile(filePath, text, kMaxFileBytes) != ReadFileStatus::kOk) {
        // Unreadable and malformed files are recorded with NoteUnreadableFile; a missing file is
        // not.
        NoteUnreadableFile(filePath);
        return LoadResult::Unreadable;
    }
    if (!Parse(text)) {
        NoteUnreadableFile(filePath);
        return LoadResult::Malformed;
    }
    return LoadResult::Ok;
}

bool RegistryFile::Parse(const std::string& text) {
    sections_.clear();
    std::istringstream in(text);
    std::string line;
    bool sawHeader = false;
    RegSection* current = nullptr;
    std::string pending;  // a value line continued with a trailing backslash (hex data)
    while (std::getline(in, line)) {
        line = TrimLineEnd(line);
        if (!pending.empty()) {
            size_t start = line.find_first_not_of(" \t");
            pending += start == std::string::npos ? std::string() : line.substr(start);
            if (!pending.empty() && pending.back() == '\\') {
                pending.pop_back();
                continue;
            }
            line = pending;
            pending.clear();
        }
        // Blank lines may stand before the header. Any other first line must be one of the two
        // headers, or the whole parse fails.
        if (!sawHeader) {
            if (line.empty()) {
                continue;
            }
            // A UTF-8 byte-order mark may stand before the header.
            if (line.rfind("\xEF\xBB\xBF", 0) == 0) {
                line = line.substr(3);
            }
            if (line != kHeader && line != kOldHeader) {
                return false;
            }
            sawHeader = true;
            continue;
        }
        if (line.empty() || line[0] == ';') {
            continue;
        }
        if (line[0] == '[') {
            // A key path needs at least one character, so "[]" and an unclosed "[" both fail.
            if (line.back() != ']' || line.size() < 3) {
                return false;
            }
            // Sections are never merged: a repeated key adds a second section, and FindKey only
            // ever returns the first.
            sections_.push_back(RegSection{line.substr(1, line.size() - 2), {}});
            current = &sections_.back();
            continue;
        }
        // A value line before any section header makes the file malformed.
        if (!current) {
            return false;
        }
        // Only lines containing "=hex" continue onto the next line; a string value ending in a
        // backslash is parsed as it stands.
        if (line.back() == '\\' && line.find("=hex") != std::string::npos) {
            pending = line.substr(0, line.size() - 1);
            continue;
        }
        RegValue value;
        if (!ParseValueLine(line, value)) {
            return false;
        }
        current->values.push_back(std::move(value));
    }
    // A file with no header, or one that ends in the middle of a continuation, is malformed.
    return sawHeader && pending.empty();
}

std::string RegistryFile::Serialize() const {
    // Always writes the version 5.00 header, so a REGEDIT4 file is rewritten with it.
    std::string out = std::string(kHeader) + "\n";
    for (const RegSection& section : sections_) {
        out += "\n[" + section.keyPath + "]\n";
        for (const RegValue& value : section.values) {
            // An empty name is written as '@', the inverse of ParseValueLine.
            out += value.name.empty() ? std::string("@") : Quote(value.name);
            out += '=';
            switch (value.type) {
                case RegType::String:
                    out += Quote(value.text);
                    break;
                case RegType::Dword: {
                    char digits[16];
                    // Writes eight lowercase hex digits, so 1 becomes dword:00000001. The 14
                    // characters and the terminator fit the buffer.
                    std::snprintf(digits, sizeof digits, "dword:%08x", value.dword);
                    out += digits;
                    break;
                }
                case RegType::Other:
                    // Other values are written back exactly as they were read, with continuation
                    // lines already joined into one.
                    out += value.raw;
                    break;
            }
            out += '\n';
        }
    }
    return out;
}

bool RegistryFile::Save(const std::string& filePath) const {
    return WriteFileAtomically(filePath, Serialize());
}

RegSection* RegistryFile::FindKey(const std::string& keyPath) {
    for (RegSection& section : sections_) {
        // Key paths compare ignoring case, and the first match wins.
        if (EqualsNoCase(section.keyPath, keyPath)) {
            return &section;
        }
    }
    return nullptr;
}

const RegSection* RegistryFile::FindKey(const std::string& keyPath) const {
    // Reuses the non-const search; nothing is modified through the cast.
    return const_cast<RegistryFile*>(this)->FindKey(keyPath);
}

// An existing key that matches ignoring case is returned with its stored spelling. A push_back may
// move sections in memory, so references from earlier calls must not be kept across it.
RegSection& RegistryFile::CreateKey(const std::string& keyPath) {
    if (RegSection* found = FindKey(keyPath)) {
        return *found;
    }
    sections_.push_back(RegSection{keyPath, {}});
    return sections_.back();
}

std::optional<RegistryKey> RegistryKey::Open(const std::string& filePath,
                                             const std::string& keyPath) {
    RegistryKey key;
    // The key must already exist in the file; Open never creates one.
    if (key.file_.Load(filePath) != RegistryFile::LoadResult::Ok || !key.file_.FindKey(keyPath)) {
        return std::nullopt;
    }
    key.filePath_ = filePath;
    key.keyPath_ = keyPath;
    return key;
}

const RegValue* RegistryKey::Query(const std::string& name) const {
    const RegSection* section = file_.FindKey(keyPath_);
    for (const RegValue& value : section->values) {
        if (EqualsNoCase(value.name, name)) {
            return &value;
        }
    }
    return nullptr;
}

RegValue& RegistryKey::ValueFor(const std::string& name) {
    RegSection* section = file_.FindKey(keyPath_);
    for (RegValue& value : section->values) {
        if (EqualsNoCase(value.name, name)) {
            return value;
        }
    }
    // A name that is not present is added at the end of the key with default fields, for the
    // setter to fill in.
    section->values.push_back(RegValue{name});
    return section->values.back();
}

void RegistryKey::SetDword(const std::string& name, uint32_t value) {
    RegValue& entry = ValueFor(name);
    entry.type = RegType::Dword;
    entry.dword = value;
    // The other fields are cleared so the entry carries no data from its earlier type.
    entry.text.clear();
    entry.raw.clear();
}

void RegistryKey::SetString(const std::string& name, const std::string& value) {
    RegValue& entry = ValueFor(name);
    entry.type = RegType::String;
    entry.text = value;
    entry.raw.clear();
}

bool RegistryKey::Flush() const {
    // Writes the whole loaded file back, every section included, not only this key.
    return file_.Save(filePath_);
}

}  // namespace kx

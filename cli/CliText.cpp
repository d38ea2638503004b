// Text at the companion's edges: arguments come in as UTF-8 and meet the core's Windows-1252
// bytes here, and the reason of a failure is kept for the JSON error object.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "cli/Cli.h"
#include "platform/MessageBox.h"
#include "platform/Win1252.h"
#include "res/Strings.h"

namespace kx {
namespace {

std::string g_failure;  // UTF-8

// Length of the well-formed UTF-8 sequence at text[at], 0 when it is not one.
size_t Utf8SequenceLength(std::string_view text, size_t at) {
    auto lead = static_cast<unsigned char>(text[at]);
    size_t length = lead < 0x80             ? 1
                    : (lead & 0xE0) == 0xC0 ? 2
                    : (lead & 0xF0) == 0xE0 ? 3
                    : (lead & 0xF8) == 0xF0 ? 4
                                            : 0;
    if (length == 0 || at + length > text.size()) {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

char32_t CodePointAt(std::string_view text, size_t at, size_t length) {
    static const unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t cp = static_cast<unsigned char>(text[at]) & kLeadMask[length];
    for (size_t k = 1; k < length; ++k) {
        cp = (cp << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
    }
    return cp;
}

// The distinct characters Windows-1252 cannot hold, named as the program names them ("U+65E5"),
// and bytes that are not UTF-8 at all by their value.
std::string UnstorableCharacters(std::string_view utf8) {
    std::string list;
    auto add = [&list](const std::string& name) {
        if (list.find(name) == std::string::npos) {
            list += (list.empty() ? "" : ", ") + name;
        }
    };
    for (size_t i = 0; i < utf8.size();) {
        size_t length = Utf8SequenceLength(utf8, i);
        if (length == 0 || !IsValidUtf8(utf8.substr(i, length))) {
            add(FormatText("byte 0x%02X",
                           static_cast<unsigned>(static_cast<unsigned char>(utf8[i]))));
            ++i;
            continue;
        }
        if (!Utf8To1252(utf8.substr(i, length))) {
            add(FormatText("U+%04X", static_cast<unsigned>(CodePointAt(utf8, i, length))));
        }
        i += length;
    }
    return list;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })) {
        return true;
    }
    // The JSON library's strict writer refuses what is not well-formed UTF-8 (overlong forms,
    // surrogates, code points past U+10FFFF, cut sequences), which is what a JSON reader demands.
    try {
        (void)nlohmann::json(std::string(text)).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

std::string Visible(std::string_view utf8, bool keepLineBreaks) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8[i]);
        // C1 controls (U+0080 to U+009F) are two bytes in UTF-8; a terminal obeys them too.
        bool c1 = c == 0xC2 && i + 1 < utf8.size() &&
                  static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                  static_cast<unsigned char>(utf8[i + 1]) <= 0x9F;
        if (keepLineBreaks && (c == '\n' || c == '\r')) {
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += FormatText("\\x%02x", static_cast<unsigned>(c));
        } else if (c1) {
            out += FormatText("\\u%04x", static_cast<unsigned>(utf8[++i]) & 0xFF);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string OsReason(int error) {
    return std::strerror(error);
}

bool ReadableFile(const std::string& path, const std::string& cantOpen) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    struct stat status {};
    if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        error = EISDIR;
    }
    if (fd >= 0) {
        ::close(fd);
    }
    if (error == 0) {
        return true;
    }
    CommandFailed(cantOpen + ": " + OsReason(error));
    return false;
}

int CommandFailed(const std::string& text) {
    std::fprintf(stderr, "kobaltrix-cli: %s\n", Visible(text).c_str());
    g_failure = text;
    return kExitFailed;
}

int FailedAfterMessage(const std::string& text) {
    if (g_failure.empty()) {
        return CommandFailed(text);
    }
    return kExitFailed;
}

int FileNotRead(const std::string& path) {
    return CommandFailed(path + ": " + (g_failure.empty() ? "not read" : g_failure));
}

void NoteShownMessage(const std::string& text1252) {
    g_failure = Utf8From1252(text1252);
}

void NoteFailure(const std::string& utf8) {
    g_failure = utf8;
}

std::string FailureReason() {
    return g_failure.empty() ? std::string("failed") : g_failure;
}

bool ArgumentTo1252(const std::string& utf8, const char* fieldKey, std::string* out) {
    std::optional<std::string> bytes = IsValidUtf8(utf8) ? Utf8To1252(utf8) : std::nullopt;
    if (bytes) {
        *out = std::move(*bytes);
        return true;
    }
    ShowMessage(FormatText(NamedString("TextNot1252").c_str(), NamedString(fieldKey).c_str(),
                           UnstorableCharacters(utf8).c_str()),
                MB_OK);
    return false;
}

}  // namespace kx

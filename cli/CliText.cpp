// Text at the companion's edges: arguments come in as UTF-8 and meet the core's Windows-1252
// bytes here, and the reason of a failure is kept for the JSON error object.

#include <cstdio>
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
        if (length == 0) {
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
    for (size_t i = 0; i < text.size();) {
        size_t length = Utf8SequenceLength(text, i);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

int CommandFailed(const std::string& text) {
    std::fprintf(stderr, "kobaltrix-cli: %s\n", text.c_str());
    return FailedAfterMessage(text);
}

int FailedAfterMessage(const std::string& text) {
    g_failure = text;
    return kExitFailed;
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

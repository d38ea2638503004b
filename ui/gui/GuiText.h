#pragma once
// The edge between the core's Windows-1252 bytes and Qt's Unicode strings. Every text that
// crosses into a widget or comes back out of one passes here; text that Windows-1252 cannot hold
// is refused with a message rather than changed behind the user's back.

#include <QString>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace kx {

QString FromCore(std::string_view bytes);
// Empty optional when a character has no Windows-1252 byte.
std::optional<std::string> ToCore(const QString& text);
// The distinct characters of the text that Windows-1252 cannot hold, in order of appearance.
QString UnstorableCharacters(const QString& text);

// Converts a typed field. On failure shows "TextNot1252" naming the field (a named string key such
// as "FieldGameName") and the offending characters, puts the focus on the widget when given, and
// returns false leaving *out unchanged.
bool TakeTypedText(const QString& text, const char* fieldKey, std::string* out,
                   QWidget* focus = nullptr);

// A file-system path for the core (local 8-bit bytes) and back.
std::string PathToCore(const QString& path);
QString PathFromCore(const std::string& path);

}  // namespace kx

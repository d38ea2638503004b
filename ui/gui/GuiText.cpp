/*
 * Converts text between the core's Windows-1252 bytes and Qt strings, going through UTF-8 both
 * ways. When a typed field cannot convert, it lists the characters that failed, reports them by
 * code point in a message and moves the focus. Paths skip the 1252 table and use Qt's local
 * file-name encoding.
 */
#include "ui/gui/GuiText.h"

#include <QFile>
#include <QWidget>

#include "platform/MessageBox.h"
#include "platform/Win1252.h"
#include "res/Strings.h"

namespace kx {

QString FromCore(std::string_view bytes) {
    const std::string utf8 = Utf8From1252(bytes);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::optional<std::string> ToCore(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // The table returns an empty optional when any character of the text has no Windows-1252 byte.
    return Utf8To1252(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

QString UnstorableCharacters(const QString& text) {
    QString bad;
    for (qsizetype i = 0; i < text.size();) {
        // Whole code points, so that a surrogate pair is judged (and quoted) as one character.
        qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        // A high surrogate that is the last unit of the text is taken alone, with length 1.
        QString one = text.mid(i, length);
        // Each character is tried on its own and kept once: in "aΩbΩ", Ω has no 1252 byte, so the
        // result is "Ω".
        if (!ToCore(one).has_value() && !bad.contains(one)) {
            bad += one;
        }
        i += length;
    }
    return bad;
}

bool TakeTypedText(const QString& text, const char* fieldKey, std::string* out, QWidget* focus) {
    std::optional<std::string> bytes = ToCore(text);
    if (bytes) {
        *out = std::move(*bytes);
        return true;
    }
    // The message goes through the 1252 table, so name the characters by their code points.
    std::string list;
    for (char32_t c : UnstorableCharacters(text).toUcs4()) {
        if (!list.empty()) {
            list += ", ";
        }
        // Ω is written as U+03A9. %04X pads to four hex digits, so a character above U+FFFF prints
        // with five or six.
        list += FormatText("U+%04X", static_cast<unsigned>(c));
    }
    ShowMessage(
        FormatText(NamedString("TextNot1252").c_str(), NamedString(fieldKey).c_str(), list.c_str()),
        MB_OK);
    if (focus != nullptr) {
        focus->setFocus();
    }
    return false;
}

std::string PathToCore(const QString& path) {
    // Paths use the local 8-bit file-name encoding, not the 1252 table, so they are never refused
    // here.
    return QFile::encodeName(path).toStdString();
}

QString PathFromCore(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace kx

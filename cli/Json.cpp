/*
 * JsonWriter builds a nlohmann ordered_json tree, which keeps object keys in the order they were
 * written. The open_ stack points at the containers still being filled, and Key stores the name
 * that the next value in an object will take. Every value-writing call goes through Place, which
 * makes the value the root, appends it to an array, or sets it under the key. Begin and End calls
 * must pair up, and Text turns the root into one line.
 */
#include "cli/Json.h"

#include "cli/Cli.h"
#include "platform/Win1252.h"

namespace kx {

// There are three cases. With nothing open, the value becomes the root. In an array it is
// appended. Otherwise it goes under key_. The returned reference lets Begin calls push the new
// container onto open_.
nlohmann::ordered_json& JsonWriter::Place(nlohmann::ordered_json value) {
    if (open_.empty()) {
        root_ = std::move(value);
        return root_;
    }
    nlohmann::ordered_json& container = *open_.back();
    if (container.is_array()) {
        container.push_back(std::move(value));
        return container.back();
    }
    // Key is not cleared after use, so two values written without a Key between them land in the
    // same slot, and the second one replaces the first.
    nlohmann::ordered_json& slot = container[key_];
    slot = std::move(value);
    return slot;
}

JsonWriter& JsonWriter::BeginObject() {
    open_.push_back(&Place(nlohmann::ordered_json::object()));
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    open_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    open_.push_back(&Place(nlohmann::ordered_json::array()));
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    open_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name) {
    key_ = name;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view bytes1252) {
    Place(Utf8From1252(bytes1252));
    return *this;
}

JsonWriter& JsonWriter::Utf8(std::string_view utf8) {
    // Kept as given; Text() writes stray bytes as U+FFFD.
    Place(std::string(utf8));
    return *this;
}

// The key is copied before the value is placed. With key "path" and the bytes 0xE9, the object
// gets "path" holding U+FFFD and "pathBytes": "e9". Inside an array, only the replaced text is
// kept.
JsonWriter& JsonWriter::Path(std::string_view bytes) {
    std::string key = key_;
    Place(std::string(bytes));
    if (!IsValidUtf8(bytes) && !open_.empty() && open_.back()->is_object()) {
        (*open_.back())[key + "Bytes"] = HexBytes(bytes);
    }
    return *this;
}

JsonWriter& JsonWriter::Number(int64_t value) {
    Place(value);
    return *this;
}

JsonWriter& JsonWriter::Unsigned(uint64_t value) {
    Place(value);
    return *this;
}

JsonWriter& JsonWriter::Double(double value) {
    Place(value);
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
    Place(value);
    return *this;
}

JsonWriter& JsonWriter::Null() {
    Place(nullptr);
    return *this;
}

// An indent of -1 writes no line breaks. Since ensure_ascii is false, valid non-ASCII UTF-8 is
// written as is and is not escaped.
std::string JsonWriter::Text() const {
    // Bytes that are not UTF-8 are written as U+FFFD, so the text always parses.
    return root_.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The high nibble comes first, so the byte 0xE9 gives "e9" and 0x0A gives "0a". An empty input
// gives an empty string.
std::string HexBytes(std::string_view bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    return hex;
}

}  // namespace kx

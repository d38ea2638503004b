#pragma once
// The companion's --json output, built with nlohmann-json. Strings given to it are the stored
// Windows-1252 bytes; they come out as UTF-8. The text is always valid UTF-8: bytes of a name
// that are not UTF-8 come out as U+FFFD, and Path keeps the raw bytes beside such a name.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

class JsonWriter {
  public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(std::string_view name);
    JsonWriter& String(std::string_view bytes1252);
    // Text that is UTF-8 already (messages of the companion itself); stray bytes become U+FFFD.
    JsonWriter& Utf8(std::string_view utf8);
    // A file-system path: bytes, printed as they are when they are UTF-8. A name in another
    // encoding cannot be shown faithfully in JSON: its stray bytes become U+FFFD rather than
    // being guessed at as Windows-1252, and inside an object the raw bytes are kept in
    // hexadecimal under the key's name plus "Bytes", for a script that must find the file.
    JsonWriter& Path(std::string_view bytes);
    JsonWriter& Number(int64_t value);
    JsonWriter& Unsigned(uint64_t value);
    JsonWriter& Double(double value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();

    // The object written so far, on one line.
    std::string Text() const;

  private:
    // Places a value where the writer stands and returns it.
    nlohmann::ordered_json& Place(nlohmann::ordered_json value);

    nlohmann::ordered_json root_;
    std::vector<nlohmann::ordered_json*> open_;  // the containers being written, innermost last
    std::string key_;                            // the key of the next value in an object
};

// The bytes in lower-case hexadecimal, two digits each.
std::string HexBytes(std::string_view bytes);

}  // namespace kx

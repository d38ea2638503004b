#pragma once
// A small streaming JSON writer for the companion's --json output. Strings given to it are the
// stored Windows-1252 bytes; they come out as UTF-8.

#include <cstdint>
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
    // Text that is UTF-8 already (messages of the companion itself).
    JsonWriter& Utf8(std::string_view utf8);
    // A file-system path: bytes, printed as they are when they are UTF-8. A name in another
    // encoding cannot be shown faithfully in JSON; its stray bytes become U+FFFD rather than
    // being guessed at as Windows-1252.
    JsonWriter& Path(std::string_view bytes);
    JsonWriter& Number(int64_t value);
    JsonWriter& Unsigned(uint64_t value);
    JsonWriter& Double(double value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();

    const std::string& Text() const { return out_; }

  private:
    void BeforeValue();

    std::string out_;
    std::vector<bool> first_;  // per open container: nothing written into it yet
    bool afterKey_ = false;
};

std::string JsonQuote(std::string_view utf8);

}  // namespace kx

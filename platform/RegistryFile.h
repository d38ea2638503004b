#pragma once
// A registry key kept in a text file of the .reg format:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_LOCAL_MACHINE\Software\Morvanta\Kobaltrix for GBA]
//   "Program Dir"="/home/me/.local/share/Morvanta/KobaltrixGBA"
//   "Start Page"=dword:00000001
//
// Values are typed as in the registry (REG_SZ, REG_DWORD, anything else kept as raw text),
// names compare ignoring case, and a write replaces the whole file atomically.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kx {

enum class RegType { String, Dword, Other };

struct RegValue {
    std::string name;
    RegType type = RegType::String;
    std::string text;    // REG_SZ contents (bytes, unescaped)
    uint32_t dword = 0;  // REG_DWORD contents
    std::string raw;     // what follows "=" for any other type, kept as written
};

struct RegSection {
    std::string keyPath;
    std::vector<RegValue> values;
};

class RegistryFile {
  public:
    enum class LoadResult { Ok, Missing, Unreadable, Malformed };

    LoadResult Load(const std::string& filePath);
    // Parses text; false when it is not a well-formed .reg file.
    bool Parse(const std::string& text);
    std::string Serialize() const;
    bool Save(const std::string& filePath) const;

    RegSection* FindKey(const std::string& keyPath);
    const RegSection* FindKey(const std::string& keyPath) const;
    RegSection& CreateKey(const std::string& keyPath);

    const std::vector<RegSection>& Sections() const { return sections_; }

  private:
    std::vector<RegSection> sections_;
};

// An opened key of a registry file, the stand-in for an HKEY opened with full access.
class RegistryKey {
  public:
    // Empty when the file is missing, unreadable, malformed or has no such key.
    static std::optional<RegistryKey> Open(const std::string& filePath, const std::string& keyPath);

    const RegValue* Query(const std::string& name) const;
    void SetDword(const std::string& name, uint32_t value);
    void SetString(const std::string& name, const std::string& value);
    // Writes the file back; false when it could not be replaced (the old file stays whole).
    bool Flush() const;

  private:
    RegValue& ValueFor(const std::string& name);

    std::string filePath_;
    std::string keyPath_;
    RegistryFile file_;
};

}  // namespace kx

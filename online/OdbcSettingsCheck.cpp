#include "online/OdbcSettingsCheck.h"

#include <algorithm>

#include "platform/Win1252.h"

namespace kx {
namespace {

constexpr size_t kMaxSqlNameBytes = 128;

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsWordChar(char c) {
    return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

bool HasAny(std::string_view text, std::string_view characters) {
    return text.find_first_of(characters) != std::string_view::npos;
}

bool IsRegistered(std::string_view driver, const std::vector<std::string>& registered) {
    return std::any_of(registered.begin(), registered.end(),
                       [&](const std::string& name) { return EqualsNoCase(name, driver); });
}

// Values of the harmless settings: words, version numbers, yes/no.
bool IsPlainSettingValue(std::string_view value) {
    return !value.empty() && value.size() <= kMaxSqlNameBytes &&
           std::all_of(value.begin(), value.end(),
                       [](char c) { return IsWordChar(c) || c == ' ' || c == '-' || c == '.'; });
}

// Settings a server's driver may need that neither load code nor touch a file.
bool IsHarmlessKey(const std::string& key) {
    return key == "tds_version" || key == "encrypt" || key == "trustservercertificate" ||
           key == "app" || key == "sslmode";
}

// Why one "key=value" pair is refused, or empty.
std::string RefusedPair(std::string_view pair, const std::vector<std::string>& registered) {
    size_t equals = pair.find('=');
    if (equals == std::string_view::npos) {
        return "the connect string from the version file holds a part that is no setting";
    }
    std::string key = ToLower1252(Trimmed(pair.substr(0, equals)));
    std::string_view value = Trimmed(pair.substr(equals + 1));
    // The password (or a piece of one) is never repeated in a report.
    const bool secret = key == "pwd" || key == "uid";
    const std::string refused = "the connect string from the version file may not use " + key +
                                "=" + (secret ? std::string("...") : std::string(value));
    if (key == "driver") {
        // Only a name the ODBC configuration registers: unixODBC loads any other as a library.
        if (value.size() >= 2 && value.front() == '{' && value.back() == '}') {
            value = value.substr(1, value.size() - 2);
        }
        return !HasAny(value, "{}/\\") && IsRegistered(value, registered) ? std::string() : refused;
    }
    if (HasAny(value, "{}")) {
        return refused;
    }
    if (key == "dsn") {
        return HasAny(value, "/\\[]") ? refused : std::string();
    }
    if (key == "server" || key == "uid" || key == "pwd") {
        return std::string();
    }
    if (key == "port") {
        return std::all_of(value.begin(), value.end(), IsAsciiDigit) ? std::string() : refused;
    }
    if (key == "database") {
        // A database by its name on the server; a path or a file URI would open a file of the
        // user's (and SQLite reads options from a URI). Whether the driver keeps it in a file
        // is decided for the whole string.
        return HasAny(value, "/\\:?") ? refused : std::string();
    }
    if (IsHarmlessKey(key)) {
        return IsPlainSettingValue(value) ? std::string() : refused;
    }
    return refused;
}

std::string KeyOf(std::string_view pair) {
    return ToLower1252(Trimmed(pair.substr(0, pair.find('='))));
}

std::string ValueOf(std::string_view pair) {
    size_t equals = pair.find('=');
    std::string_view value =
        equals == std::string_view::npos ? std::string_view() : Trimmed(pair.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '{' && value.back() == '}') {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

// The driver the string connects through: its DRIVER, else the driver of its DSN (unixODBC's
// "Default" when none is named); empty when no such data source exists, and then the connect
// fails before any driver is loaded.
std::string DriverOf(const std::vector<std::string_view>& pairs,
                     const std::vector<OdbcDataSource>& dataSources) {
    std::string dsn = "Default";
    for (std::string_view pair : pairs) {
        if (KeyOf(pair) == "driver") {
            return ValueOf(pair);
        }
        if (KeyOf(pair) == "dsn") {
            dsn = ValueOf(pair);
        }
    }
    for (const OdbcDataSource& source : dataSources) {
        if (EqualsNoCase(source.name, dsn)) {
            return source.driver;
        }
    }
    return std::string();
}

bool IsPlainNamePart(std::string_view part) {
    if (part.size() >= 2 && ((part.front() == '"' && part.back() == '"') ||
                             (part.front() == '[' && part.back() == ']'))) {
        std::string_view inside = part.substr(1, part.size() - 2);
        return !inside.empty() && std::all_of(inside.begin(), inside.end(),
                                              [](char c) { return IsWordChar(c) || c == ' '; });
    }
    return !part.empty() && !IsAsciiDigit(part.front()) &&
           std::all_of(part.begin(), part.end(), IsWordChar);
}

}  // namespace

bool IsFileBasedDriver(std::string_view driver) {
    const std::string name = ToLower1252(driver);
    for (const char* word :
         {"sqlite", "access", "text", "excel", "dbase", "paradox", "foxpro", "csv", "mdb"}) {
        if (name.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string RefusedConnectString(std::string_view connect,
                                 const std::vector<std::string>& registeredDrivers,
                                 const std::vector<OdbcDataSource>& dataSources) {
    std::vector<std::string_view> pairs;
    size_t start = 0;
    while (start <= connect.size()) {
        size_t end = connect.find(';', start);
        if (end == std::string_view::npos) {
            end = connect.size();
        }
        std::string_view pair = Trimmed(connect.substr(start, end - start));
        if (!pair.empty()) {
            std::string why = RefusedPair(pair, registeredDrivers);
            if (!why.empty()) {
                return why;
            }
            pairs.push_back(pair);
        }
        start = end + 1;
    }
    // A file-based driver makes the file a database names when it is missing (SQLite creates
    // "junkdb" in the current folder): such a driver takes no database from the network.
    std::string driver = DriverOf(pairs, dataSources);
    if (IsFileBasedDriver(driver)) {
        for (std::string_view pair : pairs) {
            if (KeyOf(pair) == "database") {
                return "the connect string from the version file may not use database=" +
                       ValueOf(pair) + " with the file-based driver " + driver;
            }
        }
    }
    return std::string();
}

bool IsPlainSqlName(std::string_view name) {
    if (name.empty() || name.size() > kMaxSqlNameBytes) {
        return false;
    }
    size_t start = 0;
    while (true) {
        // A dot inside quotes or brackets is not allowed anyway, so the parts split at each dot.
        size_t dot = name.find('.', start);
        if (!IsPlainNamePart(name.substr(
                start, dot == std::string_view::npos ? std::string_view::npos : dot - start))) {
            return false;
        }
        if (dot == std::string_view::npos) {
            return true;
        }
        start = dot + 1;
    }
}

bool IsPlainSqlValue(std::string_view value) {
    return value.size() <= kMaxSqlNameBytes && std::all_of(value.begin(), value.end(), [](char c) {
               return IsWordChar(c) || c == ' ' || c == '-' || c == '.';
           });
}

std::string RefusedSqlSettings(const VersionInfo& info) {
    struct Name {
        const char* key;
        const std::string& value;
        bool used;
    };
    const bool codesPlatform = !EqualsNoCase(info.codesPlatformValue, "Any");
    const bool savesPlatform = !EqualsNoCase(info.savesPlatformValue, "Any");
    const Name names[] = {
        {"[ODBC_CODES_TABLE]", info.codesTable, true},
        {"[ODBC_CODES_GAMENAME_FIELD]", info.codesGameNameColumn, true},
        {"[ODBC_CODES_CHEATNAME_FIELD]", info.codesCheatNameColumn, true},
        {"[ODBC_CODES_CODES_FIELD]", info.codesCodesColumn, true},
        {"[ODBC_CODES_NOTES_FIELD]", info.codesNotesColumn, true},
        {"[ODBC_CODES_PLATFORM_FIELD]", info.codesPlatformColumn, codesPlatform},
        {"[ODBC_SAVES_TABLE]", info.savesTable, true},
        {"[ODBC_SAVES_GAMENAME_FIELD]", info.savesGameNameColumn, true},
        {"[ODBC_SAVES_SAVENAME_FIELD]", info.savesSaveNameColumn, true},
        {"[ODBC_SAVES_SAVES_FIELD]", info.savesSavesColumn, true},
        {"[ODBC_SAVES_NOTES_FIELD]", info.savesNotesColumn, true},
        {"[ODBC_SAVES_PLATFORM_FIELD]", info.savesPlatformColumn, savesPlatform},
    };
    for (const Name& name : names) {
        if (name.used && !IsPlainSqlName(name.value)) {
            return std::string("the version file's ") + name.key +
                   " is not a plain name: " + name.value;
        }
    }
    if (codesPlatform && !IsPlainSqlValue(info.codesPlatformValue)) {
        return "the version file's [ODBC_CODES_PLATFORM] is not a plain value: " +
               info.codesPlatformValue;
    }
    if (savesPlatform && !IsPlainSqlValue(info.savesPlatformValue)) {
        return "the version file's [ODBC_SAVES_PLATFORM] is not a plain value: " +
               info.savesPlatformValue;
    }
    return std::string();
}

}  // namespace kx

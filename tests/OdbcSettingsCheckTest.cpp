/*
 * Checks the rules that decide which ODBC connect strings, SQL names and literal values the online
 * settings may carry before they reach a driver or a statement. RefusedConnectString returns an
 * empty string to accept and otherwise a reason, which the tests search for the refused key.
 * IsPlainSqlName and IsPlainSqlValue judge one identifier or one value. RefusedSqlSettings judges
 * every table, column and platform setting of a VersionInfo and tags each refusal with its
 * settings key in brackets.
 */
#include <gtest/gtest.h>

#include "online/OdbcSettingsCheck.h"

namespace kx {
namespace {

// Registered driver names a DRIVER value is compared against; "{sqlite3}" is accepted below, so
// braces and letter case do not matter.
const std::vector<std::string> kDrivers = {"SQLite3", "PostgreSQL Unicode"};

TEST(OdbcSettingsCheckTest, ConnectStringsThatNameOnlyWhereToConnect) {
    // Each string names only a data source, a registered driver, a server, port, database or
    // credentials; spaces around keys and values, empty values, a trailing semicolon and an empty
    // leading entry are all accepted when no data source list is passed.
    const char* allowed[] = {
        "DSN=KobaltrixDemo;UID=reader;PWD=secret",
        "DSN=Kobaltrix Online",
        "DRIVER=SQLite3;UID=;PWD=",
        "driver={PostgreSQL "
        "Unicode};Server=db.example.com;Port=5432;Database=kobaltrix;UID=u;PWD=p",
        "Driver={sqlite3}; DSN = x ;",
        ";UID=u;PWD=p",                            // no connect string at all
        "SERVER=/var/run/postgresql;DATABASE=kx",  // a socket folder is where to connect
    };
    for (const char* connect : allowed) {
        // The string is streamed after a failure so the failing case is named in the output.
        EXPECT_EQ(RefusedConnectString(connect, kDrivers), "") << connect;
    }
}

TEST(OdbcSettingsCheckTest, ConnectStringsThatLoadCodeOrNameFilesAreRefused) {
    // Refused: loading an extension, a driver named by path or by an unregistered library name, a
    // file-based driver given a file, URI or relative path, a file DSN read or written, a
    // non-numeric port, a DSN with a path, an entry with no equals sign, and a braced value that
    // hides a further setting.
    const char* refused[] = {
        "DSN=x;LoadExt=/tmp/planted.so",
        "DSN=x; loadext = /tmp/planted.so",
        "DRIVER=/tmp/planted.so",
        "DRIVER={/tmp/planted.so}",
        "DRIVER=libplanted.so",  // not registered: unixODBC would load it as a library
        "DRIVER={SQLite3};Database=/home/user/.local/share/x.db",
        "DRIVER=SQLite3;Database=file:x.db?vfs=unix",
        "DRIVER=SQLite3;Database=..\\\\x.db",
        "FILEDSN=/tmp/planted.dsn",
        "DSN=x;SAVEFILE=/tmp/out.dsn",
        "DSN=x;Port=54a",
        "DSN=x;PWD={p;LoadExt=/tmp/planted.so}",
        "DSN=../x",
        "DSN=x;junk",
        // The password is appended by the program: one that carries a setting is refused too.
        "DSN=x;UID=u;PWD=p;LoadExt=/tmp/planted.so",
    };
    for (const char* connect : refused) {
        EXPECT_NE(RefusedConnectString(connect, kDrivers), "") << connect;
    }
    // A password is never repeated in the report.
    EXPECT_EQ(RefusedConnectString("DSN=x;PWD={hunter2}", kDrivers).find("hunter2"),
              std::string::npos);
}

// A file-based driver makes the file a database names when it is missing: such a driver takes
// no database from the network (by DRIVER or through the data source named). The settings a
// server's driver needs are taken, and every refusal names the refused key.
TEST(OdbcSettingsCheckTest, FileDatabasesAreRefusedAndAServersSettingsAllowed) {
    // Data sources as name and driver pairs; a DSN is resolved through this list to learn whether
    // its driver is file-based, and the source named Default stands in when neither DSN nor DRIVER
    // is given.
    const std::vector<OdbcDataSource> sources = {
        {"KobaltrixDemo", "SQLite3"}, {"Server", "PostgreSQL Unicode"}, {"Default", "SQLite3"}};
    struct Case {
        const char* connect;
        // A substring the reason must contain: the lowercased key, followed by its value where the
        // case expects that value to be quoted back.
        const char* refusedKey;  // nullptr: allowed
    } cases[] = {
        {"Driver=SQLite3;Database=junkdb", "database=junkdb"},
        {"DRIVER={sqlite3};DATABASE=kx", "database=kx"},
        {"DSN=KobaltrixDemo;Database=junkdb", "database=junkdb"},
        {"Database=junkdb", "database=junkdb"},  // unixODBC's Default data source
        {"DSN=Server;Database=kobaltrix", nullptr},
        {"DSN=KobaltrixDemo", nullptr},
        {"Driver={PostgreSQL Unicode};Server=db;Database=kx;sslmode=verify-full", nullptr},
        {"Driver={PostgreSQL Unicode};Server=db;TDS_Version=7.4;Encrypt=yes;"
         "TrustServerCertificate=no;APP=Kobaltrix for GBA",
         nullptr},
        {"DSN=Server;sslmode=require", nullptr},
        {"DSN=Server;sslmode={require;LoadExt=/tmp/x.so}", "sslmode"},
        {"DSN=Server;APP=a/b", "app=a/b"},
        {"DSN=Server;Encrypt=", "encrypt="},
        {"DSN=Server;SSLRootCert=/tmp/planted.crt", "sslrootcert"},
    };
    for (const Case& c : cases) {
        // With the sources, DSN=Server resolves to the server driver and keeps its Database, while
        // the first source resolves to SQLite3 and its Database is refused.
        std::string why = RefusedConnectString(c.connect, kDrivers, sources);
        if (c.refusedKey == nullptr) {
            EXPECT_EQ(why, "") << c.connect;
        } else {
            // Only a substring is checked, since the reason wraps the key in further text.
            EXPECT_NE(why.find(c.refusedKey), std::string::npos) << c.connect << ": " << why;
        }
    }
}

TEST(OdbcSettingsCheckTest, NamesAndValuesThatGoIntoStatements) {
    // Accepted: plain identifiers, a dotted schema prefix, and a double-quoted or bracketed name
    // that holds a space.
    for (const char* name :
         {"Codes", "GameName", "_x1", "dbo.Codes", "\"KX Codes\"", "[KX Codes]", "NULL"}) {
        EXPECT_TRUE(IsPlainSqlName(name)) << name;
    }
    // Refused: empty, a leading digit, separators, parentheses, comment dashes, an empty dotted
    // part, a doubled quote or closing bracket, a quote inside a quoted name, an unquoted space
    // and a backslash.
    for (const char* name : {"", "1abc", "Codes;DROP TABLE x", "G) OR (1=1", "\"a\"\"b\"", "a.",
                             ".a", "x--", "[a]]", "\"KX'Codes\"", "a b", "G\\"}) {
        EXPECT_FALSE(IsPlainSqlName(name)) << name;
    }
    // A name of 129 letters is refused for its length alone.
    EXPECT_FALSE(IsPlainSqlName(std::string(129, 'a')));
    for (const char* value : {"GBA", "gba", "Game Boy Advance", "GBA-SP", "v1.2", ""}) {
        EXPECT_TRUE(IsPlainSqlValue(value)) << value;
    }
    // Quotes, backslashes, semicolons and bytes above 127 are refused in a value.
    for (const char* value : {"gba' OR '1'='1", "gba\\", "a;b", "\xE9t\xE9"}) {
        EXPECT_FALSE(IsPlainSqlValue(value)) << value;
    }
}

// Gives every name the searches use an accepted value and sets both platform values, so each case
// below changes one field and any refusal comes from that field alone.
void PlainSettings(VersionInfo& info) {
    for (std::string* name :
         {&info.codesTable, &info.codesGameNameColumn, &info.codesCheatNameColumn,
          &info.codesCodesColumn, &info.codesNotesColumn, &info.codesPlatformColumn,
          &info.savesTable, &info.savesGameNameColumn, &info.savesSaveNameColumn,
          &info.savesSavesColumn, &info.savesNotesColumn, &info.savesPlatformColumn}) {
        *name = "Plain";
    }
    info.codesPlatformValue = "GBA";
    info.savesPlatformValue = "Any";
}

TEST(OdbcSettingsCheckTest, EveryNameTheSearchUsesIsChecked) {
    VersionInfo info;
    PlainSettings(info);
    EXPECT_EQ(RefusedSqlSettings(info), "");
    struct Case {
        // Member pointer, so one loop can change any of the string fields.
        std::string VersionInfo::*field;
        const char* value;
        const char* key;
    } cases[] = {
        {&VersionInfo::codesTable, "T; DROP TABLE T", "[ODBC_CODES_TABLE]"},
        {&VersionInfo::codesCheatNameColumn, "C,(SELECT 1)", "[ODBC_CODES_CHEATNAME_FIELD]"},
        {&VersionInfo::savesNotesColumn, "N) --", "[ODBC_SAVES_NOTES_FIELD]"},
        {&VersionInfo::savesGameNameColumn, "", "[ODBC_SAVES_GAMENAME_FIELD]"},
        {&VersionInfo::codesPlatformColumn, "P'", "[ODBC_CODES_PLATFORM_FIELD]"},
        {&VersionInfo::codesPlatformValue, "gba') OR ('1'='1", "[ODBC_CODES_PLATFORM]"},
    };
    for (const Case& c : cases) {
        VersionInfo changed;
        PlainSettings(changed);
        // Assigns through the member pointer into the fresh copy, leaving the others plain.
        changed.*c.field = c.value;
        EXPECT_NE(RefusedSqlSettings(changed).find(c.key), std::string::npos) << c.value;
    }
    // With "Any" the platform column is not used, so it may stay empty.
    VersionInfo any;
    PlainSettings(any);
    // The platform value is compared case-insensitively, so "aNy" also drops the platform
    // condition and an empty platform column is accepted, unlike the empty game name column
    // refused above.
    any.codesPlatformValue = "aNy";
    any.codesPlatformColumn = "";
    EXPECT_EQ(RefusedSqlSettings(any), "");
}

}  // namespace
}  // namespace kx

#pragma once
// The maker's online database for the tests: a SQLite file (made with the sqlite3 program) read
// through unixODBC and the SQLite3 ODBC driver with the project's extension (kx_sqlext.so), and
// the version-file lines that name its tables and columns.

#include <string>
#include <vector>

namespace kx::test {

struct TestCodeRow {
    std::string game, cheat, codes, notes, platform;
};

struct TestSaveRow {
    std::string game, save, file, notes, platform;
};

// A SQL literal holding these exact bytes as text (Windows-1252 bytes stay bytes).
std::string SqlText(const std::string& bytes);

// Runs SQL through the sqlite3 program on a database file; false when it fails.
bool RunSqlite(const std::string& dbPath, const std::string& sql);

// Creates the tables "KX Codes" and "KX Saves" and fills them.
bool MakeMakerDatabase(const std::string& dbPath, const std::vector<TestCodeRow>& codes,
                       const std::vector<TestSaveRow>& saves);

// The connection string of the version file (without UID and PWD) for that file: "DSN=<name>"
// of a data source defined in this test process's own ODBC configuration (ODBCINI, set here), as
// a version file from the network may not name files or load libraries itself.
std::string SqliteConnectString(const std::string& dbPath, bool withExtension = true);

// The version file for an ODBC search of that database; platform values and the saves notes
// column may be changed.
std::string OdbcVersionFile(const std::string& connectString, const std::string& codesPlatform,
                            const std::string& savesPlatform,
                            const std::string& savesNotesColumn = "Notes");

}  // namespace kx::test

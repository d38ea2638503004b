/*
 * Builds a SQLite database shaped like the maker's online one, plus the configuration that reaches
 * it. MakeMakerDatabase writes SQL that creates and fills two tables and hands it to the sqlite3
 * program through RunSqlite; SqlText writes each value as a hex literal so any byte survives.
 * SqliteConnectString registers the file as a read-only ODBC data source in a per-process ini file
 * named by ODBCINI. OdbcVersionFile wraps the returned connection string in the version-file text
 * that names the tables and columns.
 */
#include "tests/support/OnlineTestDb.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "platform/AtomicFile.h"

extern char** environ;

namespace kx::test {

std::string SqlText(const std::string& bytes) {
    // Every byte becomes two uppercase hex digits, high half first, so quotes and non-UTF-8 bytes
    // need no escaping: "Hi" gives CAST(X'4869' AS TEXT).
    static const char kHex[] = "0123456789ABCDEF";
    if (bytes.empty()) {
        return "''";
    }
    std::string out = "CAST(X'";
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out + "' AS TEXT)";
}

bool RunSqlite(const std::string& dbPath, const std::string& sql) {
    std::string script = dbPath + ".sql";
    {
        // The block closes the stream, so the whole script is on disk before sqlite3 reads it as
        // its standard input.
        std::ofstream out(script, std::ios::binary | std::ios::trunc);
        out << sql;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, script.c_str(), O_RDONLY, 0);
    // -bail stops at the first failing statement, and that failure shows as a nonzero exit status.
    // posix_spawnp finds sqlite3 on PATH.
    const char* argv[] = {"sqlite3", "-batch", "-bail", dbPath.c_str(), nullptr};
    pid_t pid = -1;
    int rc = ::posix_spawnp(&pid, "sqlite3", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return false;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::remove(script.c_str());
    // True only for a normal exit with status 0.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool MakeMakerDatabase(const std::string& dbPath, const std::vector<TestCodeRow>& codes,
                       const std::vector<TestSaveRow>& saves) {
    std::string sql =
        "BEGIN;\n"
        "CREATE TABLE \"KX Codes\" (GameName TEXT, CheatName TEXT, Codes TEXT, Notes TEXT, "
        "Platform TEXT, CreditedTo TEXT, Added TEXT);\n"
        "CREATE TABLE \"KX Saves\" (GameName TEXT, SaveName TEXT, SaveFile TEXT, Notes TEXT, "
        "Platform TEXT, CreditedTo TEXT, Added TEXT);\n";
    // The text "<NULL>" in a row field becomes SQL NULL; every other value goes through SqlText.
    auto value = [](const std::string& text) {
        return text == "<NULL>" ? std::string("NULL") : SqlText(text);
    };
    // The last two columns get the same fixed values in every row.
    for (const TestCodeRow& row : codes) {
        sql += "INSERT INTO \"KX Codes\" VALUES(" + value(row.game) + "," + value(row.cheat) + "," +
               value(row.codes) + "," + value(row.notes) + "," + value(row.platform) +
               ",'tester','2004-01-01');\n";
    }
    for (const TestSaveRow& row : saves) {
        sql += "INSERT INTO \"KX Saves\" VALUES(" + value(row.game) + "," + value(row.save) + "," +
               value(row.file) + "," + value(row.notes) + "," + value(row.platform) +
               ",'tester','2004-01-01');\n";
    }
    sql += "COMMIT;\n";
    // An old file is deleted first, because CREATE TABLE on existing tables would fail and -bail
    // would stop the whole script. BEGIN and COMMIT make all the inserts one transaction.
    std::remove(dbPath.c_str());
    return RunSqlite(dbPath, sql);
}

namespace {

// The test process's own ODBC configuration (ODBCINI), removed when the process ends.
std::string& OdbcIniPath() {
    // A function-local static, so SqliteConnectString and the exit handler see the same path. It
    // stays empty until the first connection string is made.
    static std::string path;
    return path;
}

void RemoveOdbcIni() {
    std::remove(OdbcIniPath().c_str());
}

}  // namespace

std::string SqliteConnectString(const std::string& dbPath, bool withExtension) {
    static std::mutex lock;
    static int counter = 0;
    // The lock covers the counter, the one-time setup and the append. guard is destroyed after
    // ini, so each section is fully written before another thread appends.
    std::lock_guard<std::mutex> guard(lock);
    // The first call picks the file, named with the process id so parallel test processes keep
    // separate files. It deletes any leftover of that name and registers the file's removal at
    // exit.
    if (OdbcIniPath().empty()) {
        const std::string folder = std::string(KX_BINARY_DIR) + "/test-tmp/";
        MakeDirectories(folder);
        OdbcIniPath() = folder + "odbc-" + std::to_string(::getpid()) + ".ini";
        std::remove(OdbcIniPath().c_str());
        std::atexit(RemoveOdbcIni);
    }
    // Programs started by the test (the CLI, the export tool) read the same configuration.
    ::setenv("ODBCINI", OdbcIniPath().c_str(), 1);
    // Each call adds a new data source, even for the same database file: the first is KxTest1,
    // returned as "DSN=KxTest1", and the next is KxTest2.
    const std::string name = "KxTest" + std::to_string(++counter);
    std::ofstream ini(OdbcIniPath(), std::ios::binary | std::ios::app);
    // mode=ro in the file URI opens the database read-only.
    ini << "[" << name << "]\nDriver=SQLite3\nDatabase=file:" << dbPath << "?mode=ro\nNoCreat=1\n";
    if (withExtension) {
        ini << "LoadExt=" << std::string(KX_BINARY_DIR) << "/kx_sqlext.so\n";
    }
    return "DSN=" + name;
}

std::string OdbcVersionFile(const std::string& connectString, const std::string& codesPlatform,
                            const std::string& savesPlatform, const std::string& savesNotesColumn) {
    // Each setting is a bracketed key line followed by its value line. Only the connection string,
    // the two platform values and the saves notes column vary. The table names carry double quotes
    // because they contain a space.
    return "[USE_ODBC_SEARCH]\ntrue\n"
           "[ODBC_CONNECT_STRING]\n" +
           connectString +
           "\n"
           "[ODBC_DATABASE_UID]\nreader\n[ODBC_DATABASE_PWD]\nsecret\n"
           "[ODBC_CODES_TABLE]\n\"KX Codes\"\n"
           "[ODBC_CODES_PLATFORM]\n" +
           codesPlatform +
           "\n"
           "[ODBC_CODES_PLATFORM_FIELD]\nPlatform\n"
           "[ODBC_CODES_GAMENAME_FIELD]\nGameName\n"
           "[ODBC_CODES_CHEATNAME_FIELD]\nCheatName\n"
           "[ODBC_CODES_CODES_FIELD]\nCodes\n"
           "[ODBC_CODES_NOTES_FIELD]\nNotes\n"
           "[ODBC_CODES_CREDITEDTO_FIELD]\nCreditedTo\n"
           "[ODBC_CODES_DATE_FIELD]\nAdded\n"
           "[ODBC_SAVES_TABLE]\n\"KX Saves\"\n"
           "[ODBC_SAVES_PLATFORM]\n" +
           savesPlatform +
           "\n"
           "[ODBC_SAVES_PLATFORM_FIELD]\nPlatform\n"
           "[ODBC_SAVES_GAMENAME_FIELD]\nGameName\n"
           "[ODBC_SAVES_SAVENAME_FIELD]\nSaveName\n"
           "[ODBC_SAVES_SAVES_FIELD]\nSaveFile\n"
           "[ODBC_SAVES_NOTES_FIELD]\n" +
           savesNotesColumn +
           "\n"
           "[ODBC_SAVES_CREDITEDTO_FIELD]\nCreditedTo\n"
           "[ODBC_SAVES_DATE_FIELD]\nAdded\n"
           "[ODBC_SAVES_URL_LOCATION]\nhttp://127.0.0.1/saves/\n"
           "[CURRENT_APP_VERSION]\n0x101\n[REQUIRED_APP_VERSION]\n0x100\n";
}

}  // namespace kx::test

// kx-export-db: the maker's side of the database files. Reads the online database over ODBC, with
// the tables and columns the version file names and the online search's own statements (every
// game, on the version file's platform), and writes the codes and saves database files that a
// program without ODBC search downloads.
//
//   kx-export-db VERSIONFILE CODESFILE SAVESFILE [--connect "ODBC CONNECTION STRING"]
//
// Either way it stores the figures the statistics show (each table's exact rows and games per
// platform, with the export time) in the database's figures table, so that searches read one
// row instead of counting whole tables.
//
// It also moves the same tables, every row as it is, onto a PostgreSQL server: one script of
// COPY blocks (Windows-1252 text, as the rows are read) with the index the search's
// case-insensitive prefix match uses, loaded with psql, or only written with --script.
//
//   kx-export-db VERSIONFILE --postgres "CONNINFO" [--script FILE] [--connect STRING]

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "online/DatabaseFile.h"
#include "online/OdbcConnection.h"
#include "online/OdbcRecordset.h"
#include "online/OnlineSearch.h"
#include "online/VersionInfo.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/Win1252.h"
#include "res/Strings.h"

extern char** environ;

namespace kx {
namespace {

void ReplaceAllIn(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// Groups by game name ignoring letter case, in the order games first appear.
template <class Game>
Game& GameNamed(std::vector<Game>& games, std::map<std::string, size_t>& index,
                const std::string& name) {
    std::string key = ToLower1252(name);
    auto found = index.find(key);
    if (found != index.end()) {
        return games[found->second];
    }
    index.emplace(key, games.size());
    games.push_back(Game{name, {}});
    return games.back();
}

bool ReadAll(OdbcConnection& db, const std::string& sql, const std::vector<size_t>& columns,
             const std::function<void(OdbcRecordset&, size_t)>& row) {
    OdbcRecordset set(db, columns, 50);
    if (!set.Open(sql, {SearchPattern("")})) {
        return false;
    }
    while (!set.IsEOF()) {
        for (size_t r = 0; r < set.RowsFetched(); ++r) {
            row(set, r);
        }
        if (!set.FetchNext() && set.Failed()) {
            return false;
        }
    }
    return true;
}

// A value in COPY's text format: NULL as \N, the format's own characters escaped.
std::string CopyValue(const OdbcRecordset& set, size_t row, size_t column) {
    if (set.IsNull(row, column)) {
        return "\\N";
    }
    std::string out;
    for (char c : set.Value(row, column)) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Large enough for any value the maker keeps; a longer one would arrive cut.
constexpr size_t kCopyColumnBytes = 65536;

// One table as CREATE TABLE, a COPY block of every row, its index and statistics.
bool AppendTable(OdbcConnection& db, const std::string& table,
                 const std::vector<std::string>& columns, const std::string& gameColumn,
                 std::string& script, size_t& rows) {
    std::string list;
    for (const std::string& column : columns) {
        list += (list.empty() ? "" : ", ") + column;
    }
    OdbcRecordset set(db, std::vector<size_t>(columns.size(), kCopyColumnBytes), 50);
    if (!set.Open("SELECT " + list + " FROM " + table)) {
        return false;
    }
    script += "DROP TABLE IF EXISTS " + table + ";\n";
    script += "CREATE TABLE " + table + " (";
    for (size_t c = 0; c < columns.size(); ++c) {
        script += (c ? ", " : "") + columns[c] + " varchar";
    }
    script += ");\nCOPY " + table + " (" + list + ") FROM stdin;\n";
    rows = 0;
    while (!set.IsEOF()) {
        for (size_t r = 0; r < set.RowsFetched(); ++r) {
            for (size_t c = 0; c < columns.size(); ++c) {
                script += (c ? "\t" : "") + CopyValue(set, r, c);
            }
            script += "\n";
            ++rows;
        }
        if (!set.FetchNext() && set.Failed()) {
            return false;
        }
    }
    script += "\\.\n";
    // The search matches LOWER(name) LIKE 'prefix%'; text_pattern_ops lets that prefix use the
    // index whatever the database's collation.
    script += "CREATE INDEX ON " + table + " (lower(" + gameColumn + ") text_pattern_ops);\n";
    script += "ANALYZE " + table + ";\n";
    return true;
}

// The reader named by the version file may only read; it is given SELECT when it exists.
std::string GrantReader(const std::string& user, const std::vector<std::string>& tables) {
    if (user.empty()) {
        return {};
    }
    std::string grants;
    for (const std::string& table : tables) {
        grants += "GRANT SELECT ON " + table + " TO \"" + user + "\"; ";
    }
    std::string quoted = user;
    ReplaceAllIn(quoted, "'", "''");
    return "DO $kx$ BEGIN IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '" + quoted +
           "') THEN " + grants + "END IF; END $kx$;\n";
}

// The export time the figures carry, in UTC.
std::string ExportTime() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Stores the figures in the database read from; false (with its reason) when it cannot, such
// as when the maker reads through a read-only connection.
bool StoreFigures(OdbcConnection& db, const VersionInfo& info) {
    for (const std::string& statement : BuildFiguresStatements(info, ExportTime())) {
        if (!db.Execute(statement)) {
            return false;
        }
    }
    return true;
}

int RunPsql(const std::string& conninfo, const std::string& scriptPath) {
    const char* argv[] = {"psql",
                          "-X",
                          "-q",
                          "-v",
                          "ON_ERROR_STOP=1",
                          "-d",
                          conninfo.c_str(),
                          "-f",
                          scriptPath.c_str(),
                          nullptr};
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "psql", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        std::fprintf(stderr, "kx-export-db: cannot start psql\n");
        return 1;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "kx-export-db: psql could not load the tables\n");
        return 1;
    }
    return 0;
}

int ExportToPostgres(const VersionInfo& info, OdbcConnection& db, const std::string& conninfo,
                     const std::string& scriptPath) {
    std::vector<std::string> codesColumns = {info.codesGameNameColumn, info.codesCheatNameColumn,
                                             info.codesCodesColumn, info.codesNotesColumn,
                                             info.codesPlatformColumn};
    std::vector<std::string> savesColumns = {info.savesGameNameColumn, info.savesSaveNameColumn,
                                             info.savesSavesColumn};
    if (SavesQueryHasNotes(info)) {
        savesColumns.push_back(info.savesNotesColumn);
    }
    savesColumns.push_back(info.savesPlatformColumn);
    std::string script =
        "SET client_encoding TO 'WIN1252';\nSET client_min_messages TO warning;\nBEGIN;\n";
    size_t codesRows = 0;
    size_t savesRows = 0;
    if (!AppendTable(db, info.codesTable, codesColumns, info.codesGameNameColumn, script,
                     codesRows) ||
        !AppendTable(db, info.savesTable, savesColumns, info.savesGameNameColumn, script,
                     savesRows)) {
        std::fprintf(stderr, "kx-export-db: query failed: %s\n", db.Error().c_str());
        return 1;
    }
    // Counted by the server from the rows just loaded, as a search on it would count them.
    for (const std::string& statement : BuildFiguresStatements(info, ExportTime())) {
        script += statement + ";\n";
    }
    script += GrantReader(info.databaseUser, {info.codesTable, info.savesTable, kFiguresTable});
    script += "COMMIT;\n";
    std::string path = scriptPath.empty()
                           ? TempDirectory() + "kx-export-db-" + std::to_string(::getpid()) + ".sql"
                           : scriptPath;
    if (!WriteFileAtomically(path, script)) {
        std::fprintf(stderr, "kx-export-db: cannot write %s\n", path.c_str());
        return 1;
    }
    int result = conninfo.empty() ? 0 : RunPsql(conninfo, path);
    if (scriptPath.empty()) {
        std::remove(path.c_str());
    }
    if (result == 0) {
        std::printf("%zu codes rows, %zu saves rows\n", codesRows, savesRows);
    }
    return result;
}

struct ExportRequest {
    std::string versionPath;
    std::string codesPath;
    std::string savesPath;
    std::string connectOverride;
    bool postgres = false;
    std::string conninfo;    // --postgres
    std::string scriptPath;  // --script
};

int Export(const ExportRequest& request) {
    const std::string& versionPath = request.versionPath;
    const std::string& connectOverride = request.connectOverride;
    std::string text;
    if (!ReadWholeFile(versionPath, text)) {
        std::fprintf(stderr, "kx-export-db: cannot read %s\n", versionPath.c_str());
        return 1;
    }
    VersionInfo info;
    info.ApplyText(text);
    std::string connect = connectOverride.empty() ? info.connectString : connectOverride;
    OdbcConnection db;
    if (!db.Open(FormatText("%s;UID=%s;PWD=%s", connect.c_str(), info.databaseUser.c_str(),
                            info.databasePassword.c_str()),
                 30, 30)) {
        std::fprintf(stderr, "kx-export-db: cannot connect: %s\n", db.Error().c_str());
        return 1;
    }
    if (request.postgres) {
        return ExportToPostgres(info, db, request.conninfo, request.scriptPath);
    }
    const std::string& codesPath = request.codesPath;
    const std::string& savesPath = request.savesPath;
    CutForm form = PrepareSession(db);
    std::vector<DbCodesGame> codes;
    std::map<std::string, size_t> codesIndex;
    bool ok = ReadAll(
        db, BuildCodesQuery(info, form), {255, 255, 1023, 255}, [&](OdbcRecordset& set, size_t r) {
            Cheat cheat;
            std::string game(set.Value(r, 0));
            if (!MapCodesRow(set.Value(r, 1), set.Value(r, 2), set.Value(r, 3), cheat) ||
                game.empty()) {
                return;
            }
            GameNamed(codes, codesIndex, game)
                .cheats.push_back(DbCheat{std::move(cheat.name), std::move(cheat.notes),
                                          cheat.flags, std::move(cheat.codes)});
        });
    std::vector<DbSavesGame> saves;
    std::map<std::string, size_t> savesIndex;
    ok =
        ok && ReadAll(db, BuildSavesQuery(info, form), {255, 255, 255, 255},
                      [&](OdbcRecordset& set, size_t r) {
                          std::string game(set.Value(r, 0));
                          if (game.empty()) {
                              return;
                          }
                          SaveEntry save = MapSavesRow(set.Value(r, 1), set.Value(r, 2),
                                                       set.Value(r, 3), info.savesUrlLocation);
                          GameNamed(saves, savesIndex, game)
                              .saves.push_back(DbSave{std::move(save.saveName),
                                                      std::move(save.notes), std::move(save.path)});
                      });
    if (!ok) {
        std::fprintf(stderr, "kx-export-db: query failed: %s\n", db.Error().c_str());
        return 1;
    }
    if (!WriteFileAtomically(codesPath, WriteCodesDatabase(codes, info.codesDatabaseVersion)) ||
        !WriteFileAtomically(savesPath, WriteSavesDatabase(saves, info.savesDatabaseVersion))) {
        std::fprintf(stderr, "kx-export-db: cannot write the database files\n");
        return 1;
    }
    std::printf("%zu games with codes, %zu games with saves\n", codes.size(), saves.size());
    // The files are what this export makes; without the figures the searches count as before.
    if (!StoreFigures(db, info)) {
        std::fprintf(stderr,
                     "kx-export-db: the figures were not stored in the database (searches will "
                     "count its tables): %s\n",
                     db.Error().c_str());
    }
    return 0;
}

}  // namespace
}  // namespace kx

int main(int argc, char** argv) {
    CLI::App app(
        "Reads the online database over ODBC, as the version file describes it, and writes the "
        "codes and saves database files for programs without ODBC search; or copies its tables "
        "onto a PostgreSQL server.",
        "kx-export-db");
    app.set_version_flag("--version", std::string("kx-export-db ") + KX_PROGRAM_VERSION_STRING);
    std::vector<std::string> words;
    kx::ExportRequest request;
    app.add_option("VERSIONFILE CODESFILE SAVESFILE", words,
                   "the version file, then (without --postgres or --script) the two database "
                   "files to write")
        ->type_name("")
        ->required();
    app.add_option("--connect", request.connectOverride,
                   "the ODBC connection string (default: the version file's)")
        ->type_name("STRING");
    CLI::Option* postgres = app.add_option("--postgres", request.conninfo,
                                           "copy the tables onto this PostgreSQL server (libpq "
                                           "connection string) with psql")
                                ->type_name("CONNINFO");
    CLI::Option* script =
        app.add_option("--script", request.scriptPath,
                       "write the PostgreSQL script to FILE (without --postgres: only write it)")
            ->type_name("FILE");
    app.footer(
        "Forms:\n"
        "  kx-export-db VERSIONFILE CODESFILE SAVESFILE [--connect STRING]\n"
        "  kx-export-db VERSIONFILE --postgres CONNINFO [--script FILE] [--connect STRING]\n"
        "  kx-export-db VERSIONFILE --script FILE [--connect STRING]\n"
        "Exit status: 0 done, 1 failed, 2 usage error.");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version end well; any other parse error is a usage error.
        return app.exit(e) == 0 ? 0 : 2;
    }
    request.postgres = postgres->count() > 0 || script->count() > 0;
    if (request.postgres ? words.size() != 1 : words.size() != 3) {
        std::fprintf(stderr, "kx-export-db: %s\nRun with --help for more information.\n",
                     request.postgres ? "with --postgres or --script give the version file alone"
                                      : "give the version file, the codes file and the saves file");
        return 2;
    }
    request.versionPath = words[0];
    if (!request.postgres) {
        request.codesPath = words[1];
        request.savesPath = words[2];
    }
    return kx::Export(request);
}

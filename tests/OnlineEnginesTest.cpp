// The online search against two engines side by side: the SQLite ODBC stand-in and a real
// PostgreSQL server (psqlODBC) that the test starts, loaded from the same maker's database by
// kx-export-db with COPY. The statements' cut form is chosen from what each driver reports, and
// every search gives the same results on both.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/wait.h>

#include <algorithm>
#include <map>

#include "online/OdbcConnection.h"
#include "online/OnlineSearch.h"
#include "platform/AtomicFile.h"
#include "platform/Settings.h"
#include "tests/support/OnlineCliRunner.h"
#include "tests/support/OnlineTestDb.h"
#include "tests/support/OnlineTestEnv.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/ScriptedUpgrades.h"

extern char** environ;

namespace kx {
namespace {

using namespace std::chrono_literals;
using test::OnlineTestEnv;
using test::PostgresServer;
using test::TestCodeRow;
using test::TestSaveRow;

TEST(CutFormTest, ChosenFromWhatTheDriverReports) {
    struct Case {
        const char* dbms;
        uint32_t functions;
        CutForm form;
    } cases[] = {
        {"Microsoft SQL Server", SQL_FN_CVT_CAST | SQL_FN_CVT_CONVERT, CutForm::Convert},
        {"SQLite", 0, CutForm::Convert},
        {"PostgreSQL", SQL_FN_CVT_CONVERT, CutForm::Cast},
        {"postgresql", 0, CutForm::Cast},
        {"Some Engine", SQL_FN_CVT_CAST, CutForm::Cast},
        {"Some Engine", 0, CutForm::Convert},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseCutForm(c.dbms, c.functions), c.form) << c.dbms << " " << c.functions;
    }
    VersionInfo info;
    info.codesGameNameColumn = "G";
    info.codesCheatNameColumn = "C";
    info.codesCodesColumn = "K";
    info.codesNotesColumn = "N";
    info.codesTable = "T";
    info.codesPlatformValue = "Any";
    EXPECT_EQ(BuildCodesQuery(info, CutForm::Cast),
              "SELECT CAST(G AS varchar(254)) AS Gamename, CAST(C AS varchar(254)) AS Cheatname, "
              "CAST(K AS varchar(1022)) AS Codes, CAST(N AS varchar(254)) AS Notes FROM T WHERE "
              "((LOWER(G) LIKE ? ESCAPE '!'))");
}

std::vector<TestCodeRow> CodeRows() {
    std::vector<TestCodeRow> rows;
    for (int i = 0; i < 120; ++i) {
        rows.push_back(
            {"Alpha " + std::to_string(i), "Cheat", "0000000" + std::to_string(i % 10), "", "GBA"});
    }
    rows.push_back({"Golf Pro", "Hole in one", "11111111<br>22222222<br>.on", "tee", "GBA"});
    rows.push_back({"golf deluxe", "Par", "33333333", "<NULL>", "gba"});
    rows.push_back({"Golf Pro", "Other platform", "44444444", "", "N64"});
    rows.push_back({"Golf Pro", "Nothing valid", "xyz<br>.on", "", "GBA"});
    rows.push_back({"O'Brien Racing", "Fast", "55555555", "back\\slash\ttab", "GBA"});
    rows.push_back({"\xC9lite", "Accent", "66666666", "", "GBA"});
    rows.push_back({"\x8A\x8C\x8E\x9F Letters", "Pairs", "77777777", "\xE9t\xE9", "GBA"});
    // Values longer than the statements' varchar(n): both engines must cut them alike.
    std::string longCodes;
    for (int i = 0; i < 120; ++i) {
        longCodes += "8888888" + std::to_string(i % 10) + "<br>";
    }
    rows.push_back({"Long " + std::string(300, 'n'), std::string(260, 'c'), longCodes,
                    std::string(400, 'o'), "GBA"});
    return rows;
}

std::vector<TestSaveRow> SaveRows() {
    return {
        {"Golf Pro", "Hole<br>18", "golf1.qbs", "after hole 18", "GBA"},
        {"Golf Pro", "Start", "golf2.qbs", "<NULL>", "GBA"},
        {"Tennis", "Final", "tennis.qbs", "won", "GBA"},
        {"\xC9lite", "Fin", "elite.qbs", "", "GBA"},
    };
}

// The results in a form that does not depend on the order the engine returned the games in
// (cheats within a game keep their order): one line per cheat or save.
std::vector<std::string> Canonical(const SearchRequest& request) {
    std::vector<std::string> lines;
    for (const CodeGame& game : request.codesResults.Games()) {
        for (const Cheat& cheat : game.cheats) {
            std::string line = game.name + "|" + cheat.name + "|" + std::to_string(cheat.flags) +
                               "|" + cheat.notes + "|";
            for (const std::string& code : cheat.codes) {
                line += code + ",";
            }
            lines.push_back(line);
        }
    }
    for (const SaveGame& game : request.savesResults.games) {
        for (const SaveEntry& save : game.saves) {
            lines.push_back(game.gameName + "|" + save.saveName + "|" + save.path + "|" +
                            save.notes);
        }
    }
    std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return a.substr(0, a.find('|')) < b.substr(0, b.find('|'));
    });
    return lines;
}

class OnlineEngines : public ::testing::Test {
  protected:
    static constexpr const char* kDatabase = "kxmaker";

    void SetUp() override {
        ASSERT_TRUE(env_.Server().Started());
        ASSERT_TRUE(postgres_.Started()) << postgres_.Why();
        sqlitePath_ = env_.Dir() + "maker.db";
        ASSERT_TRUE(test::MakeMakerDatabase(sqlitePath_, CodeRows(), SaveRows()));
        sqliteConnect_ = test::SqliteConnectString(sqlitePath_);
        ASSERT_TRUE(postgres_.CreateDatabase(kDatabase));
        ASSERT_TRUE(postgres_.CreateReader("reader", "secret"));
        // The same rows, moved by the maker's tool from the SQLite database onto the server.
        std::string version = env_.Dir() + "version.txt";
        ASSERT_TRUE(WriteFileAtomically(version, VersionFile(Engine::Sqlite, "GBA")));
        ASSERT_EQ(RunExport({version, "--postgres", postgres_.Conninfo(kDatabase)}), 0);
        TheVersionInfo().loaded = 0;
    }
    void TearDown() override {
        WaitForOnlineWorker();
        SearchRunning = 0;
        TheVersionInfo().loaded = 0;
    }

    enum class Engine { Sqlite, Postgres };

    std::string VersionFile(Engine engine, const std::string& platform,
                            const std::string& savesNotes = "Notes") {
        std::string connect =
            engine == Engine::Sqlite ? sqliteConnect_ : postgres_.OdbcConnectString(kDatabase);
        return test::OdbcVersionFile(connect, platform, "Any", savesNotes);
    }

    int RunExport(const std::vector<std::string>& args) {
        std::string program = test::BuiltProgram("kx-export-db");
        std::vector<char*> argv = {program.data()};
        std::vector<std::string> copies(args);
        for (std::string& a : copies) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            return -1;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // One search to its end on the engine.
    SearchRequest& Search(Engine engine, const std::string& text, int32_t kind,
                          const std::string& platform = "GBA",
                          const std::string& savesNotes = "Notes") {
        env_.PutVersionFile(VersionFile(engine, platform, savesNotes));
        infos_.push_back(std::make_unique<VersionInfo>());
        requests_.push_back(std::make_unique<SearchRequest>());
        SearchRequest& request = *requests_.back();
        request.text = text;
        request.kind = kind;
        request.notifyWindow = &window_;
        request.stop = &stop_;
        request.info = infos_.back().get();
        request.statistics = &statistics_;
        SearchThreadProc(request);
        EXPECT_TRUE(window_.WaitFor(WM_ONLINE_SEARCH_DONE, 0ms).has_value());
        EXPECT_EQ(request.lastError, "") << text;
        return request;
    }

    OnlineTestEnv env_;
    test::ScriptedPrompt prompt_;
    test::ScriptedUpgrades upgrades_;
    PostgresServer postgres_;
    std::string sqlitePath_;
    std::string sqliteConnect_;  // one data source for the test, as a program run has
    std::vector<std::unique_ptr<VersionInfo>> infos_;
    OnlineStatistics statistics_;
    std::atomic<int32_t> stop_{0};
    MessageQueue window_;
    std::vector<std::unique_ptr<SearchRequest>> requests_;
};

TEST_F(OnlineEngines, EachDriverGetsTheCutFormItsEngineHas) {
    struct Case {
        std::string connect;
        std::string dbms;
        CutForm form;
    } cases[] = {
        {test::SqliteConnectString(sqlitePath_), "SQLite", CutForm::Convert},
        {postgres_.OdbcConnectString(kDatabase), "PostgreSQL", CutForm::Cast},
    };
    for (const Case& c : cases) {
        OdbcConnection db;
        ASSERT_TRUE(db.Open(c.connect + ";UID=reader;PWD=secret", 30, 30)) << db.Error();
        EXPECT_EQ(db.DbmsName(), c.dbms);
        EXPECT_EQ(PrepareSession(db), c.form) << c.dbms;
        // The reader may read the maker's tables and nothing more.
        std::string count;
        EXPECT_TRUE(db.QueryFirstText("SELECT count(*) FROM \"KX Codes\"", count)) << db.Error();
        EXPECT_EQ(count, std::to_string(CodeRows().size())) << c.dbms;
    }
    OdbcConnection db;
    ASSERT_TRUE(db.Open(postgres_.OdbcConnectString(kDatabase) + ";UID=reader;PWD=secret", 30, 30));
    EXPECT_FALSE(db.Execute("DELETE FROM \"KX Codes\""));
}

TEST_F(OnlineEngines, EverySearchGivesTheSameResultsOnBothEngines) {
    struct Case {
        std::string text;
        int32_t kind;
        std::string platform;
        std::string savesNotes;
        size_t expected;  // cheats or saves found
    };
    std::vector<Case> cases = {
        {"GOLF", kSearchCodes, "GBA", "Notes", 2},
        {"golf", kSearchCodes, "any", "Notes", 3},
        {"", kSearchCodes, "GBA", "Notes", 126},
        {"o'brien", kSearchCodes, "GBA", "Notes", 1},
        {"\xE9lite", kSearchCodes, "GBA", "Notes", 1},
        {"\xC9LI", kSearchCodes, "GBA", "Notes", 1},
        {"\x9A\x9C\x9E\xFF", kSearchCodes, "GBA", "Notes", 1},
        {"long", kSearchCodes, "GBA", "Notes", 1},
        {"zzz", kSearchCodes, "GBA", "Notes", 0},
        {"golf", kSearchSaves, "GBA", "Notes", 2},
        {"", kSearchSaves, "GBA", "NULL", 4},
        {"\xE9", kSearchSaves, "GBA", "Notes", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + (c.kind == kSearchCodes ? " codes" : " saves"));
        SearchRequest& sqlite = Search(Engine::Sqlite, c.text, c.kind, c.platform, c.savesNotes);
        uint32_t sqliteCodes = statistics_.codes.load();
        uint32_t sqliteGames = statistics_.gamesWithCodes.load();
        uint32_t sqliteSaves = statistics_.saves.load();
        SearchRequest& postgres =
            Search(Engine::Postgres, c.text, c.kind, c.platform, c.savesNotes);
        std::vector<std::string> lines = Canonical(sqlite);
        EXPECT_EQ(lines.size(), c.expected);
        EXPECT_EQ(Canonical(postgres), lines);
        EXPECT_EQ(statistics_.codes.load(), sqliteCodes);
        EXPECT_EQ(statistics_.gamesWithCodes.load(), sqliteGames);
        EXPECT_EQ(statistics_.saves.load(), sqliteSaves);
        if (c.text == "long") {
            const CodeGame game = postgres.codesResults.Games().at(0);
            EXPECT_EQ(game.name.size(), 20u);  // the results keep 20 bytes of a game's name
            EXPECT_EQ(game.cheats.at(0).notes.size(), 254u);
            // 1022 characters of codes text hold 85 whole "8888888d<br>" lines and a cut one.
            EXPECT_EQ(game.cheats.at(0).codes.size(), 85u);
        }
    }
}

TEST_F(OnlineEngines, TheCompanionPrintsTheSameSearchFromEitherEngine) {
    std::map<std::string, std::string> printed;
    for (Engine engine : {Engine::Sqlite, Engine::Postgres}) {
        env_.PutVersionFile(VersionFile(engine, "GBA"));
        test::CliRun run = test::RunOnlineCli({"--json", "online", "search", "golf", "--codes"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        printed[engine == Engine::Sqlite ? "sqlite" : "postgres"] = run.out;
    }
    EXPECT_EQ(printed["postgres"], printed["sqlite"]);
    EXPECT_NE(printed["sqlite"].find("\"Hole in one\""), std::string::npos) << printed["sqlite"];
}

// The statistics come from the figures the export stored, read once per run and database; a
// database exported without them is counted as before, on either engine.
TEST_F(OnlineEngines, TheStatisticsComeFromTheExportedFiguresOrAreCounted) {
    auto shown = [this] {
        return std::vector<uint32_t>{statistics_.codes.load(), statistics_.gamesWithCodes.load(),
                                     statistics_.saves.load(), statistics_.gamesWithSaves.load()};
    };
    // The SQLite database made by the fixture has no figures: its tables are counted.
    ForgetDatabaseFigures();
    Search(Engine::Sqlite, "golf", kSearchCodes);
    const std::vector<uint32_t> counted = shown();
    EXPECT_EQ(counted, (std::vector<uint32_t>{127, 126, 4, 3}));
    // The export to files stores them in the database it reads (here through a writable
    // connection; the search's own is read-only).
    const std::string version = env_.Dir() + "version.txt";
    const std::string writable =
        "DRIVER=SQLite3;Database=" + sqlitePath_ + ";LoadExt=" + test::BuiltProgram("kx_sqlext.so");
    ASSERT_EQ(RunExport({version, env_.Dir() + "codes.kxd", env_.Dir() + "saves.kxd", "--connect",
                         writable}),
              0);
    // Figures altered after the export show that a search reads them instead of counting.
    const std::string altered =
        "UPDATE kx_figures SET row_count = row_count + 1000 WHERE platform IN ('gba', 'any');";
    ASSERT_TRUE(test::RunSqlite(sqlitePath_, altered));
    ASSERT_TRUE(postgres_.Psql(kDatabase, altered));
    const std::vector<uint32_t> stored = {1127, 126, 1004, 3};
    for (Engine engine : {Engine::Sqlite, Engine::Postgres}) {
        SCOPED_TRACE(engine == Engine::Sqlite ? "sqlite" : "postgres");
        ForgetDatabaseFigures();
        Search(engine, "golf", kSearchCodes);
        EXPECT_EQ(shown(), stored);
        // Within a run the figures are not asked again: the maker's export alone changes them.
        ASSERT_TRUE(engine == Engine::Sqlite
                        ? test::RunSqlite(sqlitePath_, "DROP TABLE kx_figures;")
                        : postgres_.Psql(kDatabase, "DROP TABLE kx_figures;"));
        Search(engine, "golf", kSearchSaves);
        EXPECT_EQ(shown(), stored);
        // The next run finds no figures table and counts.
        ForgetDatabaseFigures();
        SearchRequest& request = Search(engine, "golf", kSearchCodes);
        EXPECT_EQ(shown(), counted);
        EXPECT_EQ(Canonical(request).size(), 2u);
    }
    // Counts of another platform than the search's are never shown for it.
    ASSERT_EQ(RunExport({version, "--postgres", postgres_.Conninfo(kDatabase)}), 0);
    ForgetDatabaseFigures();
    Search(Engine::Postgres, "golf", kSearchCodes, "any");
    EXPECT_EQ(shown(), (std::vector<uint32_t>{128, 126, 4, 3}));
}

// The statement with its parameter written in, for psql's EXPLAIN.
std::string WithPattern(std::string sql, const std::string& pattern) {
    return sql.replace(sql.find('?'), 1, "'" + pattern + "'");
}

TEST_F(OnlineEngines, ThePrefixMatchCanUseTheExportedIndex) {
    // Too few rows for the planner to prefer it on its own; forbidding the sequential scan shows
    // whether the index serves LOWER(name) LIKE 'prefix%' at all.
    VersionInfo info;
    info.ApplyText(VersionFile(Engine::Postgres, "GBA"));
    std::string plan;
    ASSERT_TRUE(postgres_.Psql(kDatabase,
                               "SET enable_seqscan = off;\nEXPLAIN " +
                                   WithPattern(BuildCodesQuery(info, CutForm::Cast), "golf%") +
                                   ";\n",
                               &plan));
    EXPECT_NE(plan.find("Index Cond: ((lower((gamename)::text) ~>=~ 'golf'::text)"),
              std::string::npos)
        << plan;
}

}  // namespace
}  // namespace kx

/*
 * Checks the online search from its query text to whole searches. First come the pieces:
 * statements built from VersionInfo names, the LIKE pattern made from typed text, and the mapping
 * of codes and saves rows. Then SearchThreadProc runs on the test thread, either against an SQLite
 * database reached through an ODBC connect string or against codes and saves database files served
 * by a local HTTP test server. GateWindow holds the search thread inside its first partial notice,
 * so a test can redirect, switch or stop a running search before releasing it. The fixture resets
 * the process-wide VersionInfo and SearchRunning around each test, because later searches read
 * them.
 */
#include <gtest/gtest.h>

#include <condition_variable>

#include "online/DatabaseFile.h"
#include "online/OnlineSearch.h"
#include "platform/AtomicFile.h"
#include "platform/Settings.h"
#include "res/Strings.h"
#include "tests/support/OnlineTestDb.h"
#include "tests/support/OnlineTestEnv.h"
#include "tests/support/ScriptedUpgrades.h"

namespace kx {
namespace {

using namespace std::chrono_literals;
using test::HttpTestServer;
using test::OnlineTestEnv;
using test::ScriptedPrompt;
using test::ScriptedUpgrades;
using test::TestCodeRow;
using test::TestSaveRow;

// Fills every table and column name with a short placeholder so the expected statements can be
// written out in full. Only codesPlatform and savesNotes change between calls. The saves platform
// is always "Any", so the saves query never gets a platform condition.
void NamedColumns(VersionInfo& info, const std::string& codesPlatform,
                  const std::string& savesNotes) {
    info.codesGameNameColumn = "G";
    info.codesCheatNameColumn = "C";
    info.codesCodesColumn = "K";
    info.codesNotesColumn = "N";
    info.codesTable = "T";
    info.codesPlatformColumn = "P";
    info.codesPlatformValue = codesPlatform;
    info.savesGameNameColumn = "G";
    info.savesSaveNameColumn = "S";
    info.savesSavesColumn = "F";
    info.savesNotesColumn = savesNotes;
    info.savesTable = "ST";
    info.savesPlatformColumn = "P";
    info.savesPlatformValue = "Any";
}

TEST(OnlineQueryTest, StatementsAreBuiltPieceByPiece) {
    VersionInfo info;
    NamedColumns(info, "GBA", "N");
    // Each column is converted to a fixed varchar width. The game name is lowered for a LIKE with
    // '!' as the escape character, and the platform value "GBA" is compared lowered, as 'gba'.
    EXPECT_EQ(BuildCodesQuery(info),
              "SELECT CONVERT(varchar(254),G) AS Gamename, CONVERT(varchar(254),C) AS Cheatname, "
              "CONVERT(varchar(1022),K) AS Codes, CONVERT(varchar(254),N) AS Notes FROM T WHERE "
              "((LOWER(G) LIKE ? ESCAPE '!') AND (LOWER(P) = 'gba'))");
    EXPECT_EQ(BuildSavesQuery(info),
              "SELECT CONVERT(varchar(254),G) AS Gamename, CONVERT(varchar(254),S) AS Savename, "
              "CONVERT(varchar(254),F) AS Saves, CONVERT(varchar(254),N) AS Notes FROM ST WHERE "
              "((LOWER(G) LIKE ? ESCAPE '!'))");
    // "aNy" in mixed case still counts as any platform and drops the platform condition. A notes
    // column of "null" drops the Notes select from the saves query.
    NamedColumns(info, "aNy", "null");
    std::string codes = BuildCodesQuery(info);
    EXPECT_EQ(codes.substr(codes.find(" FROM")), " FROM T WHERE ((LOWER(G) LIKE ? ESCAPE '!'))");
    EXPECT_EQ(BuildSavesQuery(info),
              "SELECT CONVERT(varchar(254),G) AS Gamename, CONVERT(varchar(254),S) AS Savename, "
              "CONVERT(varchar(254),F) AS Saves FROM ST WHERE ((LOWER(G) LIKE ? ESCAPE '!'))");
    // PlatformFilter lowers both the column and the value, and returns an empty filter for ANY.
    EXPECT_EQ(PlatformFilter("P", "GBA"), " WHERE lower(P)='gba'");
    EXPECT_EQ(PlatformFilter("P", "ANY"), "");
}

// The typed text is the statement's parameter: quotes stay as typed, "%" and "_" are LIKE's
// wildcards as the query intends, and the escape character and SQL Server's "[" are escaped so
// that they match themselves.
TEST(OnlineQueryTest, TheSearchPatternKeepsWildcardsAndEscapesTheRest) {
    struct Case {
        const char* text;
        const char* pattern;
    } cases[] = {
        {"golf", "golf%"},       {"", "%"},
        {"O'Brien", "o'brien%"}, {"100%", "100%%"},
        {"A_B", "a_b%"},         {"Hi!", "hi!!%"},
        {"%kart", "%kart%"},     {"[x]", "![x]%"},
        {"\\'--", "\\'--%"},     {"\xC9T\xC9 'a''", "\xE9t\xE9 'a''%"},
    };
    // Each text is lowered and ends with "%" for a prefix match. For example "100%" keeps its own
    // "%" and gains one, giving "100%%". "Hi!" doubles the escape character, giving "hi!!%". "[x]"
    // gets "!" before the bracket.
    for (const Case& c : cases) {
        EXPECT_EQ(SearchPattern(c.text), c.pattern) << c.text;
    }
}

TEST(OnlineRowTest, CodesTextBecomesCodeLinesAndOnFlag) {
    struct Case {
        const char* codes;
        bool added;
        uint32_t flags;
        std::vector<std::string> lines;
    } cases[] = {
        {"12345678<br>9ABCDEF0<br>.on", true, 1, {"12345678", "9abcdef0"}},
        {".ON\r\n 0000000a \t<BR>.off", true, 0, {"0000000a"}},
        {".off<br>.on<br>deadbeef", true, 1, {"deadbeef"}},
        {"1234567<br>123456789<br>ghijklmn<br>.on", false, 1, {}},
        {"", false, 0, {}},
        {"aaaaaaaa\nbbbbbbbb<br><br>", true, 0, {"aaaaaaaa", "bbbbbbbb"}},
    };
    // Case two shows that upper-case ".ON", carriage returns, and spaces or tabs around a code are
    // accepted, and that the later ".off" wins. Case four shows that lines of 7 or 9 digits or
    // non-hex letters are dropped, and with none left the row is refused even with ".on". The last
    // case shows that plain line feeds split lines too and that empty lines are ignored.
    for (const Case& c : cases) {
        Cheat cheat;
        // The result says whether the row yields at least one code line. The other fields are
        // checked only for kept rows.
        EXPECT_EQ(MapCodesRow("Infinite", c.codes, "n", cheat), c.added) << c.codes;
        if (c.added) {
            EXPECT_EQ(cheat.flags, c.flags) << c.codes;
            EXPECT_EQ(cheat.codes, c.lines) << c.codes;
            EXPECT_EQ(cheat.notes, "n");
            EXPECT_EQ(cheat.checked, 0);
            EXPECT_EQ(cheat.name, "Infinite");
        }
    }
}

TEST(OnlineRowTest, SaveNameLosesMarkupAndPathJoinsTheLocation) {
    SaveEntry save =
        MapSavesRow("Hole<br>18<p>done\nnow<BR>", "golf1.qbs", "notes", "http://127.0.0.1/saves/");
    // Lower-case "<br>", "<p>" and a line feed each become a space, while upper-case "<BR>" is
    // kept as is. The path is the location with the file name appended directly.
    EXPECT_EQ(save.saveName, "Hole 18 done now<BR>");
    EXPECT_EQ(save.path, "http://127.0.0.1/saves/golf1.qbs");
    EXPECT_EQ(save.checked, 0);
    EXPECT_EQ(save.flags, 0);
    EXPECT_EQ(save.notes, "notes");
}

// The main window of a test: keeps every message and can hold the search thread inside its
// first partial-results notice until the test lets it go on.
class GateWindow : public MessageTarget {
  public:
    // Each message is queued first. Only the first partial notice after Arm then blocks the
    // posting search thread until Release. held_ is set under the lock and signalled, so WaitHeld
    // can return.
    void Post(WindowMessage message) override {
        // exchange(false) makes the hold one-shot: every later partial notice passes straight
        // through.
        bool hold = message.id == WM_ONLINE_SEARCH_PARTIAL && armed_.exchange(false);
        queue.Post(std::move(message));
        // The message is already queued before the thread blocks, so the test can see it while the
        // thread waits.
        if (hold) {
            std::unique_lock<std::mutex> guard(lock_);
            held_ = true;
            changed_.notify_all();
            changed_.wait(guard, [&] { return released_; });
        }
    }
    void Arm() { armed_ = true; }
    // Returns false if no partial notice arrived within 60 seconds, so a search that never reaches
    // one fails the test instead of hanging.
    bool WaitHeld() {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, 60s, [&] { return held_; });
    }
    // released_ is never reset. A hold after Release, from a second Arm, therefore returns at
    // once.
    void Release() {
        std::lock_guard<std::mutex> guard(lock_);
        released_ = true;
        changed_.notify_all();
    }

    MessageQueue queue;

  private:
    // armed_ is atomic because Arm runs on the test thread while Post runs on the search thread.
    // held_ and released_ are read and written only under lock_.
    std::atomic<bool> armed_{false};
    std::mutex lock_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
};

// Every cheat of the results as "game/cheat", in library order.
std::vector<std::string> CheatNames(const CodeLibrary& library) {
    std::vector<std::string> names;
    for (const CodeGame& game : library.Games()) {
        for (const Cheat& cheat : game.cheats) {
            names.push_back(game.name + "/" + cheat.name);
        }
    }
    return names;
}

// Total number of cheats over all games of the results.
size_t CheatCount(const CodeLibrary& library) {
    size_t count = 0;
    for (const CodeGame& game : library.Games()) {
        count += game.cheats.size();
    }
    return count;
}

Cheat FirstCheatOf(const CodeLibrary& library, size_t game) {
    return library.Games().at(game).cheats.at(0);
}

const SaveEntry& SaveAt(const SaveStore& store, size_t game, size_t save) {
    return store.games.at(game).saves.at(save);
}

// 120 GBA rows "Alpha 0" to "Alpha 119", each with one valid eight-digit code. Six more rows
// follow: two golf games whose platform differs only in case, a "Golf Pro" row on N64, a row
// without any valid code line, a name with an apostrophe and a name starting with a non-ASCII
// byte. That makes 125 GBA rows in 124 games, and 126 rows over all platforms.
std::vector<TestCodeRow> ManyCodeRows() {
    std::vector<TestCodeRow> rows;
    for (int i = 0; i < 120; ++i) {
        rows.push_back(
            {"Alpha " + std::to_string(i), "Cheat", "0000000" + std::to_string(i % 10), "", "GBA"});
    }
    rows.push_back({"Golf Pro", "Hole in one", "11111111<br>22222222<br>.on", "tee", "GBA"});
    rows.push_back({"golf deluxe", "Par", "33333333", "<NULL>", "gba"});
    rows.push_back({"Golf Pro", "Other platform", "44444444", "", "N64"});
    rows.push_back({"Golf Pro", "Nothing valid", "xyz<br>.on", "", "GBA"});
    rows.push_back({"O'Brien Racing", "Fast", "55555555", "", "GBA"});
    rows.push_back({"\xC9lite", "Accent", "66666666", "", "GBA"});
    return rows;
}

// Three saves in two games. The "<NULL>" note is the one expected to read as empty.
std::vector<TestSaveRow> SaveRows() {
    return {
        {"Golf Pro", "Hole<br>18", "golf1.qbs", "after hole 18", "GBA"},
        {"Golf Pro", "Start", "golf2.qbs", "<NULL>", "GBA"},
        {"Tennis", "Final", "tennis.qbs", "won", "GBA"},
    };
}

class OnlineSearchTest : public ::testing::Test {
  protected:
    // loaded is cleared so that each test fetches and parses its own version file.
    void SetUp() override {
        ASSERT_TRUE(env_.Server().Started());
        dbPath_ = env_.Dir() + "maker.db";
        ASSERT_TRUE(test::MakeMakerDatabase(dbPath_, ManyCodeRows(), SaveRows()));
        TheVersionInfo().loaded = 0;
    }
    // The worker started by StartOrRedirectSearch is joined, and the global flags are cleared, so
    // the next test starts with no search running.
    void TearDown() override {
        WaitForOnlineWorker();
        SearchRunning = 0;
        TheVersionInfo().loaded = 0;
    }

    // With extension false the connect string leaves out the extension. A search through it then
    // fails with an error naming CONVERT.
    void UseOdbc(const std::string& codesPlatform = "GBA", const std::string& savesNotes = "Notes",
                 bool extension = true) {
        env_.PutVersionFile(test::OdbcVersionFile(test::SqliteConnectString(dbPath_, extension),
                                                  codesPlatform, "Any", savesNotes));
    }

    // Runs one search on its own request to its end.
    void RunSearch(SearchRequest& request, const std::string& text, int32_t kind) {
        request.text = text;
        request.kind = kind;
        request.notifyWindow = &window_;
        request.stop = &stop_;
        request.info = &info_;
        request.statistics = &statistics_;
        // SearchThreadProc runs on this thread, so the done notice must already be queued when it
        // returns; hence the zero wait.
        SearchThreadProc(request);
        auto done = window_.WaitFor(WM_ONLINE_SEARCH_DONE, 0ms);
        ASSERT_TRUE(done.has_value());
        // The done notice carries the search kind in lParam.
        EXPECT_EQ(done->lParam, kind);
    }

    OnlineTestEnv env_;
    ScriptedPrompt prompt_;
    ScriptedUpgrades upgrades_;
    std::string dbPath_;
    VersionInfo info_;
    // One statistics object serves every search of a test. A later case therefore sees figures
    // stored by earlier ones unless it resets them.
    OnlineStatistics statistics_;
    // One stop flag is shared by every request of the fixture.
    std::atomic<int32_t> stop_{0};
    MessageQueue window_;
};

TEST_F(OnlineSearchTest, OdbcCodesSearchMatchesPrefixesOnThePlatform) {
    UseOdbc();
    SearchRequest request;
    RunSearch(request, "GOLF", kSearchCodes);
    // "GOLF" is matched as a lowered prefix on the GBA platform. The N64 row is left out, and the
    // row without a valid code line is dropped. "golf deluxe" is kept because its platform "gba"
    // is compared lowered.
    EXPECT_EQ(CheatNames(request.codesResults),
              (std::vector<std::string>{"Golf Pro/Hole in one", "golf deluxe/Par"}));
    ASSERT_EQ(request.codesResults.Games().size(), 2u);
    const Cheat first = FirstCheatOf(request.codesResults, 0);
    // The ".on" line of "Hole in one" sets flags to 1.
    EXPECT_EQ(first.flags, 1u);
    EXPECT_EQ(first.checked, 0);
    EXPECT_EQ(first.codes, (std::vector<std::string>{"11111111", "22222222"}));
    EXPECT_EQ(first.notes, "tee");
    EXPECT_EQ(FirstCheatOf(request.codesResults, 1).notes, "");  // NULL reads as empty
    EXPECT_TRUE(request.textTaken);
    // Statistics of the platform: 125 GBA codes rows in 124 games, 3 saves in 2 games.
    EXPECT_EQ(statistics_.codes.load(), 125u);
    EXPECT_EQ(statistics_.gamesWithCodes.load(), 124u);
    EXPECT_EQ(statistics_.saves.load(), 3u);
    EXPECT_EQ(statistics_.gamesWithSaves.load(), 2u);
}

TEST_F(OnlineSearchTest, OdbcEmptyTextApostropheAndWindows1252Letters) {
    // The platform "any" drops the platform filter. The empty text then finds all 125 rows that
    // hold a valid code line.
    UseOdbc("any");
    struct Case {
        const char* text;
        size_t results;
    } cases[] = {{"", 125}, {"o'brien", 1}, {"\xE9lite", 1}, {"\xC9LI", 1}, {"zzz", 0}};
    for (const Case& c : cases) {
        SearchRequest request;
        RunSearch(request, c.text, kSearchCodes);
        EXPECT_EQ(CheatCount(request.codesResults), c.results) << c.text;
        EXPECT_EQ(request.lastError, "") << c.text;
    }
    // 126 rows (one without a valid code line) come in rowsets of 50: three partial notices.
    size_t partials = 0;
    for (const WindowMessage& m : window_.History()) {
        partials += m.id == WM_ONLINE_SEARCH_PARTIAL ? 1 : 0;
    }
    EXPECT_GE(partials, 3u);
}

TEST_F(OnlineSearchTest, OdbcSavesWithAndWithoutANotesColumn) {
    for (const char* notes : {"Notes", "NULL"}) {
        SCOPED_TRACE(notes);
        // Both the global VersionInfo and the fixture's own info_ are marked unloaded. The next
        // version file, with the other notes setting, is then read instead of the cached one.
        TheVersionInfo().loaded = 0;
        info_.loaded = 0;
        UseOdbc("GBA", notes);
        SearchRequest request;
        RunSearch(request, "golf", kSearchSaves);
        ASSERT_EQ(request.savesResults.SaveCount(), 2);
        ASSERT_EQ(request.savesResults.games.size(), 1u);
        EXPECT_EQ(request.savesResults.games[0].gameName, "Golf Pro");
        const SaveEntry& hole = SaveAt(request.savesResults, 0, 0);
        // The "<br>" in the stored save name becomes a space.
        EXPECT_EQ(hole.saveName, "Hole 18");
        EXPECT_EQ(hole.path, "http://127.0.0.1/saves/golf1.qbs");
        // Without the column every note reads as empty.
        EXPECT_EQ(hole.notes, std::string(notes) == "NULL" ? "" : "after hole 18");
        // The "<NULL>" note of the second save reads as empty in both runs.
        EXPECT_EQ(SaveAt(request.savesResults, 0, 1).notes, "");
    }
}

TEST_F(OnlineSearchTest, MissingExtensionIsReportedAndFindsNothing) {
    UseOdbc("GBA", "Notes", false);
    SearchRequest request;
    RunSearch(request, "", kSearchCodes);
    EXPECT_TRUE(request.codesResults.Games().empty());
    // The error text comes from the database and names the function it could not find.
    EXPECT_NE(request.lastError.find("CONVERT"), std::string::npos) << request.lastError;
    EXPECT_EQ(prompt_.Count(), 0u);  // the search itself ends silently
}

// "%" and "_" typed in the search are the database's wildcards, as the query intends; the text
// stays a bound parameter, so quotes, backslashes, "[" and the escape character match
// themselves.
TEST_F(OnlineSearchTest, TypedWildcardsActAsWildcardsQuotesAndBackslashesMatchThemselves) {
    const std::string db = env_.Dir() + "tricky.db";
    std::vector<TestCodeRow> rows;
    const std::vector<std::string> all = {
        "100% Golf", "100 Golf", "A_B Racer", "AxB Racer", "Bob's \"B\\S\" Quest",
        "Bob Quest", "Back\\",   "Backup",    "[x] Files", "x Files",
        "Hi! Ho",    "Hi Ho"};
    for (const std::string& game : all) {
        rows.push_back({game, "Cheat", "12345678", "", "GBA"});
    }
    ASSERT_TRUE(test::MakeMakerDatabase(db, rows, {}));
    env_.PutVersionFile(test::OdbcVersionFile(test::SqliteConnectString(db), "GBA", "Any"));
    struct Case {
        const char* text;
        std::vector<std::string> games;
    } cases[] = {
        {"100%", {"100% Golf", "100 Golf"}},
        {"a_b", {"A_B Racer", "AxB Racer"}},
        {"%", all},
        {"_", all},
        {"%golf", {"100% Golf", "100 Golf"}},
        {"bob's \"b\\s\"", {"Bob's \"B\\S\" Quest"}},
        {"back\\", {"Back\\"}},
        {"'", {}},
        {"\\", {}},
        {"' OR ''='", {}},
        {"[x]", {"[x] Files"}},
        {"hi!", {"Hi! Ho"}},
        {"bob", {"Bob's \"B\\S\" Quest", "Bob Quest"}},
    };
    // "100%" also finds "100 Golf", because "%" is a wildcard, and "a_b" finds "AxB Racer". A lone
    // "'" or "\" finds nothing, since no game name starts with either. "' OR ''='" is only text
    // for the parameter. Games come back in the order of the rows.
    for (const Case& c : cases) {
        SearchRequest request;
        RunSearch(request, c.text, kSearchCodes);
        std::vector<std::string> games;
        for (const CodeGame& game : request.codesResults.Games()) {
            games.push_back(game.name);
        }
        EXPECT_EQ(games, c.games) << c.text;
        EXPECT_EQ(request.lastError, "") << c.text;
    }
}

// The version file comes over the network: a connect string that would load a library, open or
// create a file of its choosing, or a name that would change the statement, ends the search
// before anything is connected, with one plain message that names what was refused.
TEST_F(OnlineSearchTest, UnsafeDatabaseSettingsAreRefusedBeforeConnecting) {
    // This data source lacks the extension, so only a honoured LoadExt= could find anything.
    const std::string bare = test::SqliteConnectString(dbPath_, false);
    // A real library path, so a LoadExt= setting would point at something that exists.
    const std::string extension = test::BuiltProgram("kx_sqlext.so");
    struct Case {
        const char* name;
        std::string versionFile;
        const char* error;
    } cases[] = {
        {"LoadExt", test::OdbcVersionFile(bare + ";LoadExt=" + extension, "GBA", "Any"), "loadext"},
        {"driver by path",
         test::OdbcVersionFile("DRIVER=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", "GBA",
                               "Any"),
         "driver"},
        {"database file", test::OdbcVersionFile("DRIVER=SQLite3;Database=" + dbPath_, "GBA", "Any"),
         "database"},
        {"database the driver would create",
         test::OdbcVersionFile("Driver=SQLite3;Database=junkdb", "GBA", "Any"), "database=junkdb"},
        {"platform value", test::OdbcVersionFile(bare, "gba' OR 'x'='x", "Any"),
         "[ODBC_CODES_PLATFORM]"},
    };
    // The cases are refused because of a LoadExt key, a driver given as a file path, a Database
    // key naming a file (even the existing one), and a platform value holding a quote. Each error
    // and each prompt must contain the expected fragment.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that each case's version file is read afresh.
        info_.loaded = 0;
        env_.PutVersionFile(c.versionFile);
        prompt_.Clear();
        SearchRequest request;
        RunSearch(request, "", kSearchCodes);
        EXPECT_TRUE(request.codesResults.Games().empty());
        EXPECT_NE(request.lastError.find(c.error), std::string::npos) << request.lastError;
        // The codes figure stays zero, which shows the search ended before anything was counted.
        EXPECT_EQ(statistics_.codes.load(), 0u);
        // The prompt is cleared before each case, so exactly one message per refused setting is
        // expected.
        ASSERT_EQ(prompt_.Count(), 1u);
        EXPECT_NE(prompt_.Texts().back().find(c.error), std::string::npos)
            << prompt_.Texts().back();
    }
    EXPECT_FALSE(PathTaken("junkdb"));
}

// A count that fails ends the search with the database's reason; the figures counted before
// the failing count are kept, the rest stay unknown.
TEST_F(OnlineSearchTest, ACountThatFailsKeepsTheFiguresCountedBeforeIt) {
    const std::string file =
        test::OdbcVersionFile(test::SqliteConnectString(dbPath_), "GBA", "Any");
    struct Case {
        const char* replace;
        const char* with;
        uint32_t codes, saves, gamesWithCodes;
    } cases[] = {
        {"[ODBC_SAVES_TABLE]\n\"KX Saves\"", "[ODBC_SAVES_TABLE]\n\"KX Gone\"", 125, 0, 0},
        {"[ODBC_CODES_GAMENAME_FIELD]\nGameName", "[ODBC_CODES_GAMENAME_FIELD]\nGone", 125, 3, 0},
        {"[ODBC_SAVES_GAMENAME_FIELD]\nGameName", "[ODBC_SAVES_GAMENAME_FIELD]\nGone", 125, 3, 124},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.with);
        std::string changed = file;
        changed.replace(changed.find(c.replace), std::string(c.replace).size(), c.with);
        info_.loaded = 0;
        env_.PutVersionFile(changed);
        // Every figure is zeroed so that the expected values come from this case alone.
        for (std::atomic<uint32_t>* figure :
             {&statistics_.codes, &statistics_.saves, &statistics_.gamesWithCodes,
              &statistics_.gamesWithSaves}) {
            figure->store(0);
        }
        SearchRequest request;
        RunSearch(request, "", kSearchCodes);
        EXPECT_TRUE(request.codesResults.Games().empty());
        // rfind with position 0 tests that the error starts with this text.
        EXPECT_EQ(request.lastError.rfind("cannot count the online database: ", 0), 0u)
            << request.lastError;
        EXPECT_NE(request.lastError.find("Gone"), std::string::npos) << request.lastError;
        EXPECT_EQ(statistics_.codes.load(), c.codes);
        EXPECT_EQ(statistics_.saves.load(), c.saves);
        EXPECT_EQ(statistics_.gamesWithCodes.load(), c.gamesWithCodes);
        EXPECT_EQ(statistics_.gamesWithSaves.load(), 0u);
        // A failed count leaves the codes figures unreported, even when some of them were stored.
        EXPECT_FALSE(statistics_.codesReported.load());
    }
}

TEST_F(OnlineSearchTest, ProgramTooOldSearchesNothingButStillEnds) {
    env_.PutVersionFile(
        "[REQUIRED_APP_VERSION]\n0x102\n[CURRENT_APP_VERSION]\n0x103\n"
        "[USE_ODBC_SEARCH]\ntrue\n");
    SearchRequest request;
    RunSearch(request, "", kSearchCodes);
    EXPECT_TRUE(request.codesResults.Games().empty());
    // The first message posted is WM_PROGRAM_TOO_OLD, with no results. RunSearch still requires
    // the done notice.
    EXPECT_EQ(window_.History().front().id, WM_PROGRAM_TOO_OLD);
}

TEST_F(OnlineSearchTest, RestartWhileFetchingEmptiesThePreviousResults) {
    UseOdbc("any");
    GateWindow window;
    window.Arm();
    StartOrRedirectSearch("", kSearchCodes, &window);
    // The thread is now held after posting the first rowset of 50 cheats.
    ASSERT_TRUE(window.WaitHeld());
    {
        // The search thread writes the results, so they are read under resultsLock.
        std::lock_guard<std::mutex> guard(TheSearchRequest().resultsLock);
        EXPECT_EQ(CheatCount(TheSearchRequest().codesResults), 50u);
    }
    StartOrRedirectSearch("golf", kSearchCodes, &window);  // the thread has taken its text
    window.Release();
    auto done = window.queue.WaitFor(WM_ONLINE_SEARCH_DONE, 60s);
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->lParam, kSearchCodes);
    // The worker is joined and SearchRunning cleared before the shared request is inspected.
    WaitForOnlineWorker();
    SearchRunning = 0;
    // The results are a code library: the two cheats of "Golf Pro" share their game.
    EXPECT_EQ(CheatNames(TheSearchRequest().codesResults),
              (std::vector<std::string>{"Golf Pro/Hole in one", "Golf Pro/Other platform",
                                        "golf deluxe/Par"}));
}

TEST_F(OnlineSearchTest, SavesSearchSwitchesARunningCodesSearchAtItsNextBatch) {
    UseOdbc("any");
    GateWindow window;
    window.Arm();
    StartOrRedirectSearch("", kSearchCodes, &window);
    ASSERT_TRUE(window.WaitHeld());
    StartOrRedirectSearch("golf", kSearchSaves, &window);
    window.Release();
    auto done = window.queue.WaitFor(WM_ONLINE_SEARCH_DONE, 60s);
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->lParam, kSearchSaves);
    WaitForOnlineWorker();
    SearchRunning = 0;
    // The two "Golf Pro" saves match "golf".
    EXPECT_EQ(TheSearchRequest().savesResults.SaveCount(), 2);
    // The codes results keep the one batch that came before the switch.
    EXPECT_EQ(CheatCount(TheSearchRequest().codesResults), 50u);
}

TEST_F(OnlineSearchTest, TextGivenBeforeTheThreadTookItSimplyReplacesIt) {
    UseOdbc("any");
    SearchRequest& request = TheSearchRequest();
    MessageQueue window;
    {
        // Start, then redirect before the thread can reach the text (it first fetches the
        // version file, which the server answers only after this block).
        env_.Server().SetFault("/KobaltrixGBA.txt", HttpTestServer::Fault::Slow, 300);
        StartOrRedirectSearch("alpha", kSearchCodes, &window);
        StartOrRedirectSearch("golf", kSearchCodes, &window);
        std::lock_guard<std::mutex> guard(SearchLock());
        // The thread has not taken the first text yet, so the second call only overwrites text and
        // sets no restart.
        EXPECT_FALSE(request.textTaken);
        EXPECT_EQ(request.text, "golf");
        EXPECT_FALSE(request.restart);
    }
    ASSERT_TRUE(window.WaitFor(WM_ONLINE_SEARCH_DONE, 60s).has_value());
    WaitForOnlineWorker();
    SearchRunning = 0;
    // Only "golf" is searched, and with platform "any" it yields three cheats.
    EXPECT_EQ(CheatCount(request.codesResults), 3u);
}

// File search.

std::string CodesFile(int games) {
    // Game g gets one cheat whose flags alternate with g % 2. "Mega Golf" is added last with two
    // code lines and flags 1, so CodesFile(20) holds 21 games and 21 cheats.
    std::vector<DbCodesGame> list;
    for (int g = 0; g < games; ++g) {
        DbCodesGame game{"Game " + std::to_string(g), {}};
        game.cheats.push_back(DbCheat{"Cheat", "note", static_cast<uint32_t>(g % 2), {"0000abcd"}});
        list.push_back(game);
    }
    list.push_back(DbCodesGame{"Mega Golf", {DbCheat{"Eagle", "", 1, {"12345678", "9abcdef0"}}}});
    return WriteCodesDatabase(list, 1);
}

class OnlineFileSearchTest : public OnlineSearchTest {
  protected:
    // Points both databases at files on the test server and turns the ODBC search off.
    void UseFiles() {
        env_.PutVersionFile("[FILE_CODES_DATABASE]\n" + env_.Server().Url("/db/codes.kxd") +
                            "\n[FILE_SAVES_DATABASE]\n" + env_.Server().Url("/db/saves.kxd") +
                            "\n[USE_ODBC_SEARCH]\nfalse\n");
    }
};

TEST_F(OnlineFileSearchTest, SubstringMatchStatisticsAndAPartialNoticePerGame) {
    UseFiles();
    env_.Server().Put("/db/codes.kxd", CodesFile(20));
    env_.Server().Put("/db/saves.kxd",
                      WriteSavesDatabase({{"Golf", {{"S1", "n1", "http://127.0.0.1/s1.qbs"}}},
                                          {"Tennis", {{"S2", "", "http://127.0.0.1/s2.qbs"}}}},
                                         1));
    SearchRequest request;
    RunSearch(request, "GOLF", kSearchCodes);
    ASSERT_EQ(CheatNames(request.codesResults), (std::vector<std::string>{"Mega Golf/Eagle"}));
    EXPECT_EQ(FirstCheatOf(request.codesResults, 0).flags, 1u);
    EXPECT_EQ(FirstCheatOf(request.codesResults, 0).codes,
              (std::vector<std::string>{"12345678", "9abcdef0"}));
    // Every game of the file is counted even though one matches. The search also posts one partial
    // notice per game read, 21 in all.
    EXPECT_EQ(statistics_.gamesWithCodes.load(), 21u);
    EXPECT_EQ(statistics_.codes.load(), 21u);
    EXPECT_EQ(request.gamesTotal.load(), 21u);
    size_t partials = 0;
    for (const WindowMessage& m : window_.History()) {
        partials += m.id == WM_ONLINE_SEARCH_PARTIAL ? 1 : 0;
    }
    EXPECT_EQ(partials, 21u);

    SearchRequest all;
    RunSearch(all, "", kSearchCodes);
    EXPECT_EQ(CheatCount(all.codesResults), 21u);
    EXPECT_EQ(all.codesResults.Games().size(), 21u);

    SearchRequest saves;
    // The file search matches a substring, so "en" finds "Tennis" but no save of "Golf".
    RunSearch(saves, "en", kSearchSaves);
    ASSERT_EQ(saves.savesResults.SaveCount(), 1);
    EXPECT_EQ(saves.savesResults.games[0].gameName, "Tennis");
    EXPECT_EQ(SaveAt(saves.savesResults, 0, 0).saveName, "S2");
    EXPECT_EQ(SaveAt(saves.savesResults, 0, 0).path, "http://127.0.0.1/s2.qbs");
    EXPECT_EQ(statistics_.gamesWithSaves.load(), 2u);
    EXPECT_EQ(statistics_.saves.load(), 2u);
    EXPECT_EQ(prompt_.Count(), 0u);
}

// The file search keeps its plain "contains" match of the typed text: "%", "_", quotes and
// backslashes only match themselves.
TEST_F(OnlineFileSearchTest, TypedWildcardsQuotesAndBackslashesMatchThemselves) {
    UseFiles();
    std::vector<DbCodesGame> games;
    for (const char* name :
         {"100% Golf", "100 Golf", "A_B Racer", "AxB Racer", "O'Brien", "Back\\slash"}) {
        games.push_back(DbCodesGame{name, {DbCheat{"Cheat", "", 0, {"12345678"}}}});
    }
    env_.Server().Put("/db/codes.kxd", WriteCodesDatabase(games, 1));
    struct Case {
        const char* text;
        size_t results;
    } cases[] = {{"0%", 1},   {"a_b", 1}, {"%", 1},   {"_", 1},   {"o'b", 1},
                 {"k\\s", 1}, {"'", 1},   {"\\'", 0}, {"golf", 2}};
    for (const Case& c : cases) {
        SearchRequest request;
        RunSearch(request, c.text, kSearchCodes);
        EXPECT_EQ(CheatCount(request.codesResults), c.results) << c.text;
    }
}

// The results are the program's own stores, so their rules hold: games merged ignoring letter
// case, names cut to 20 bytes, a repeated cheat or save name left out.
TEST_F(OnlineFileSearchTest, AnEmptyDatabaseReportsZeroOnlyForTheKindItCounted) {
    UseFiles();
    env_.Server().Put("/db/codes.kxd", WriteCodesDatabase({}, 1));
    // Before the first search the codes figures are not yet reported.
    EXPECT_FALSE(statistics_.codesReported.load());
    SearchRequest request;
    RunSearch(request, "a", kSearchCodes);
    EXPECT_TRUE(request.codesResults.Games().empty());
    EXPECT_TRUE(statistics_.codesReported.load());
    EXPECT_EQ(statistics_.codes.load(), 0u);
    EXPECT_EQ(statistics_.gamesWithCodes.load(), 0u);
    // The saves database was not read: its figures are still unknown.
    EXPECT_FALSE(statistics_.savesReported.load());
}

TEST_F(OnlineFileSearchTest, ResultsFollowTheRulesOfTheCodeLibraryAndTheSaveStore) {
    UseFiles();
    env_.Server().Put(
        "/db/codes.kxd",
        WriteCodesDatabase(
            {{"Mega Golf", {{"Eagle", "", 1, {"12345678"}}}},
             {"MEGA GOLF", {{"EAGLE", "", 0, {"12345678"}}, {"Birdie", "", 0, {"11111111"}}}},
             {"Golf Tournament Edition 2", {{"A cheat name that is long", "", 0, {"22222222"}}}}},
            1));
    env_.Server().Put(
        "/db/saves.kxd",
        WriteSavesDatabase(
            {{"Golf", {{"S1", "", "http://127.0.0.1/a.qbs"}, {"s1", "", "http://127.0.0.1/b.qbs"}}},
             {"golf", {{"S2", "n", "http://127.0.0.1/c.qbs"}}}},
            1));
    SearchRequest codes;
    RunSearch(codes, "golf", kSearchCodes);
    // "MEGA GOLF" merges into the earlier "Mega Golf" and its repeated "EAGLE" is left out. Names
    // are cut to 20 bytes: "Golf Tournament Edition 2" becomes "Golf Tournament Edit".
    EXPECT_EQ(CheatNames(codes.codesResults),
              (std::vector<std::string>{"Mega Golf/Eagle", "Mega Golf/Birdie",
                                        "Golf Tournament Edit/A cheat name that is"}));
    SearchRequest saves;
    RunSearch(saves, "golf", kSearchSaves);
    ASSERT_EQ(saves.savesResults.games.size(), 1u);
    ASSERT_EQ(saves.savesResults.SaveCount(), 2);
    // "s1" repeats "S1" ignoring case, so only a.qbs is kept. The "golf" game merges into "Golf".
    EXPECT_EQ(SaveAt(saves.savesResults, 0, 0).path, "http://127.0.0.1/a.qbs");
    EXPECT_EQ(SaveAt(saves.savesResults, 0, 1).saveName, "S2");
    EXPECT_EQ(SaveAt(saves.savesResults, 0, 1).notes, "n");
    EXPECT_EQ(SaveAt(saves.savesResults, 0, 1).version, 0u);
}

TEST_F(OnlineFileSearchTest, BrokenFilesAreRefusedAndKeepWhatWasFound) {
    UseFiles();
    std::string file = CodesFile(10);
    struct Case {
        const char* name;
        std::string bytes;
        HttpTestServer::Fault fault;
        long arg;
        size_t results;
        bool message;
    } cases[] = {
        {"cut in the 6th game", file, HttpTestServer::Fault::CutOff, 24 + 5 * 43 + 10, 5, true},
        {"no trailer", file.substr(0, file.size() - 10), HttpTestServer::Fault::NotFound, -1, 11,
         true},
        {"not found", file, HttpTestServer::Fault::NotFound, 0, 0, false},
        {"huge string length",
         file.substr(0, 24) + std::string("\xFF\xFF\xFF\x7F", 4) + file.substr(28),
         HttpTestServer::Fault::NotFound, -1, 0, true},
        {"absurd game count",
         file.substr(0, 16) + std::string("\xFF\xFF\xFF\xFF", 4) + file.substr(20),
         HttpTestServer::Fault::NotFound, -1, 11, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults are cleared so that one case's fault does not carry into the next.
        env_.Server().ClearFaults();
        env_.Server().Put("/db/codes.kxd", c.bytes);
        if (c.arg >= 0) {
            env_.Server().SetFault("/db/codes.kxd", c.fault, c.arg);
        }
        prompt_.Clear();
        SearchRequest request;
        RunSearch(request, "", kSearchCodes);
        EXPECT_EQ(CheatCount(request.codesResults), c.results);
        EXPECT_EQ(prompt_.Saw("Error opening database!"), c.message);
    }
}

TEST_F(OnlineFileSearchTest, RestartDuringTheFileStartsOverWithTheNewText) {
    UseFiles();
    env_.Server().Put("/db/codes.kxd", CodesFile(200));
    GateWindow window;
    window.Arm();
    StartOrRedirectSearch("game", kSearchCodes, &window);
    ASSERT_TRUE(window.WaitHeld());
    // The redirect arrives while the thread is held after its first game, so the new text must
    // restart the search.
    StartOrRedirectSearch("golf", kSearchCodes, &window);
    window.Release();
    ASSERT_TRUE(window.queue.WaitFor(WM_ONLINE_SEARCH_DONE, 60s).has_value());
    WaitForOnlineWorker();
    SearchRunning = 0;
    EXPECT_EQ(CheatNames(TheSearchRequest().codesResults),
              (std::vector<std::string>{"Mega Golf/Eagle"}));
    // Two requests show that the restart downloads the file again instead of going on with the old
    // download.
    EXPECT_EQ(env_.Server().RequestCount("/db/codes.kxd"), 2u);
}

TEST_F(OnlineFileSearchTest, StopEndsTheSearchAndIsCleared) {
    UseFiles();
    env_.Server().Put("/db/codes.kxd", CodesFile(200));
    GateWindow window;
    window.Arm();
    StartOrRedirectSearch("", kSearchCodes, &window);
    ASSERT_TRUE(window.WaitHeld());
    StopSearch();
    window.Release();
    ASSERT_TRUE(window.queue.WaitFor(WM_ONLINE_SEARCH_DONE, 60s).has_value());
    WaitForOnlineWorker();
    SearchRunning = 0;
    // Only the one game delivered before the stop is kept.
    EXPECT_EQ(CheatCount(TheSearchRequest().codesResults), 1u);
    // Stopping a search leaves AppClosing at 0.
    EXPECT_EQ(AppClosing.load(), 0);
}

}  // namespace
}  // namespace kx

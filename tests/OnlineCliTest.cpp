/*
 * Runs the command-line companion through RunOnlineCli against a local HTTP test server and checks
 * its exit codes and JSON output for the online version, search and download commands. Each test
 * places the version file the program fetches from that server; the file selects either an ODBC
 * connect string with table settings or database files also served over HTTP. Exit code 0 means
 * success, 1 a failure of the work itself such as a missing file or a cut-off database, and 2 an
 * unknown command or a missing option.
 */
#include <gtest/gtest.h>

#include "online/DatabaseFile.h"
#include "tests/support/OnlineCliRunner.h"
#include "tests/support/OnlineTestDb.h"
#include "tests/support/OnlineTestEnv.h"

namespace kx {
namespace {

using test::HttpTestServer;
using test::OnlineTestEnv;
using test::RunOnlineCli;

class OnlineCliTest : public ::testing::Test {
  protected:
    // Every test reads its version file or databases from this server, so a server that failed to
    // start stops the test here.
    void SetUp() override { ASSERT_TRUE(env_.Server().Started()); }
    OnlineTestEnv env_;
};

TEST_F(OnlineCliTest, VersionPrintsEveryFieldByItsKeyName) {
    // CURRENT_APP_VERSION is read as hexadecimal: 0x0102 prints as 1*256+2 = 258. Each single
    // non-ASCII byte of the table name comes out as a two-byte UTF-8 sequence, and a key the file
    // leaves out is still printed, empty.
    env_.PutVersionFile("[CURRENT_APP_VERSION]\n0x0102\n[ODBC_CODES_TABLE]\nCodes \xE9t\xE9\n");
    test::CliRun run = RunOnlineCli({"--json", "online", "version"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("\"CURRENT_APP_VERSION\":258"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"ODBC_CODES_TABLE\":\"Codes \xC3\xA9t\xC3\xA9\""), std::string::npos);
    EXPECT_NE(run.out.find("\"FILE_SAVES_DATABASE\":\"\""), std::string::npos);

    // With the version file not found the command fails with 1, while an unknown subcommand is a
    // usage error with 2.
    env_.Server().SetFault("/KobaltrixGBA.txt", HttpTestServer::Fault::NotFound);
    EXPECT_EQ(RunOnlineCli({"online", "version"}).exitCode, 1);
    EXPECT_EQ(RunOnlineCli({"online", "nonsense"}).exitCode, 2);
}

TEST_F(OnlineCliTest, SearchOverOdbcAndOverFiles) {
    std::string db = env_.Dir() + "maker.db";
    // Rows are game, cheat, codes, notes and platform; "<br>" separates code lines and the ".on"
    // line is removed from the codes and shows as flags 1.
    ASSERT_TRUE(test::MakeMakerDatabase(db,
                                        {{"Golf", "Eagle", "12345678<br>.on", "n", "GBA"},
                                         {"Tennis", "Ace", "87654321", "", "GBA"}},
                                        {{"Golf", "Hole 9", "g.qbs", "", "GBA"}}));
    env_.PutVersionFile(test::OdbcVersionFile(test::SqliteConnectString(db), "GBA", "Any"));
    test::CliRun run = RunOnlineCli({"--json", "online", "search", "go", "--codes"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // "go" matches Golf only, but the statistics count the whole database: two games with codes,
    // one with saves. fileBytes stays 0 because no database file is downloaded.
    EXPECT_EQ(run.out,
              "{\"games\":[{\"name\":\"Golf\",\"cheats\":[{\"name\":\"Eagle\",\"flags\":1,"
              "\"codes\":[\"12345678\"],\"notes\":\"n\"}]}],\"fileBytes\":0,\"statistics\":{"
              "\"gamesWithCodes\":2,\"codes\":2,\"gamesWithSaves\":1,\"saves\":1}}\n");

    // Replacing the version file switches the search to a saves database file; "OL" matching Golf
    // shows a case-insensitive match inside the name.
    env_.PutVersionFile("[FILE_SAVES_DATABASE]\n" + env_.Server().Url("/saves.kxd") + "\n");
    env_.Server().Put("/saves.kxd", WriteSavesDatabase(
                                        {{"Golf", {{"Hole 9", "", "http://127.0.0.1/g.qbs"}}}}, 1));
    run = RunOnlineCli({"--json", "online", "search", "OL", "--saves"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("\"saves\":[{\"name\":\"Hole 9\",\"path\":\"http://127.0.0.1/g.qbs\""),
              std::string::npos)
        << run.out;
    // A search given neither --codes nor --saves is a usage error.
    EXPECT_EQ(RunOnlineCli({"online", "search", "x"}).exitCode, 2);
}

TEST_F(OnlineCliTest, DownloadWritesTheFileOrFails) {
    env_.Server().Put("/f.bin", "payload");
    std::string target = env_.Dir() + "f.bin";
    EXPECT_EQ(RunOnlineCli({"online", "download", env_.Server().Url("/f.bin"), target}).exitCode,
              0);
    EXPECT_EQ(test::ReadFileOrEmpty(target), "payload");
    EXPECT_EQ(
        RunOnlineCli({"online", "download", env_.Server().Url("/none.bin"), target + "2"}).exitCode,
        1);
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST_F(OnlineCliTest, ExportedDatabaseFilesSearchLikeTheDatabase) {
    std::string db = env_.Dir() + "maker.db";
    // Golf and GOLF are kept as one game under the first spelling, and the N64 row is left out by
    // the GBA platform setting, giving 2 games and 3 entries in the header.
    ASSERT_TRUE(test::MakeMakerDatabase(db,
                                        {{"Golf", "Eagle", "12345678<br>.on", "n", "GBA"},
                                         {"GOLF", "Birdie", "11111111<br>22222222", "", "GBA"},
                                         {"Golf", "Elsewhere", "33333333", "", "N64"},
                                         {"Tennis", "Ace", "87654321", "<NULL>", "GBA"}},
                                        {{"Golf", "Hole<br>9", "g.qbs", "nine", "GBA"}}));
    std::string versionFile = env_.Dir() + "version.txt";
    test::WriteFileOrFail(versionFile,
                          test::OdbcVersionFile(test::SqliteConnectString(db), "GBA", "Any"));
    std::string codes = env_.ServerRoot() + "/codes.kxd", saves = env_.ServerRoot() + "/saves.kxd";
    std::string tool = test::BuiltProgram("kx-export-db");
    // The tool reads the version file and writes the codes and saves files into the server's root,
    // where the search below downloads them.
    ASSERT_EQ(
        std::system(
            (tool + " '" + versionFile + "' '" + codes + "' '" + saves + "' > /dev/null").c_str()),
        0);
    std::string bytes = test::ReadFileOrEmpty(codes);
    MemorySource source(bytes);
    DatabaseFileReader<MemorySource> reader(source);
    DbHeader header;
    ASSERT_TRUE(reader.ReadHeader(header));
    EXPECT_EQ(header.games, 2u);
    EXPECT_EQ(header.entries, 3u);
    DbCodesGame game;
    ASSERT_TRUE(reader.ReadCodesGame(game, true));
    EXPECT_EQ(game.name, "Golf");
    ASSERT_EQ(game.cheats.size(), 2u);
    EXPECT_EQ(game.cheats[0].flags, 1u);
    // Birdie's "<br>"-separated codes become two entries, and Eagle's ".on" line becomes flags 1.
    EXPECT_EQ(game.cheats[1].codes, (std::vector<std::string>{"11111111", "22222222"}));

    env_.PutVersionFile("[FILE_SAVES_DATABASE]\n" + env_.Server().Url("/saves.kxd") + "\n");
    test::CliRun run = RunOnlineCli({"--json", "online", "search", "golf", "--saves"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The save name's "<br>" prints as a space, and the stored relative file name prints as a full
    // URL.
    EXPECT_NE(run.out.find("{\"name\":\"Hole 9\",\"path\":\"http://127.0.0.1/saves/g.qbs\","
                           "\"notes\":\"nine\""),
              std::string::npos)
        << run.out;
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST_F(OnlineCliTest, SearchTextIsTakenAsUtf8) {
    // The database holds Windows-1252 bytes; the typed text arrives as UTF-8.
    env_.PutVersionFile("[FILE_CODES_DATABASE]\n" + env_.Server().Url("/codes.kxd") + "\n");
    env_.Server().Put(
        "/codes.kxd",
        WriteCodesDatabase({{"POK\xC9MON Ruby", {DbCheat{"Money", "", 0, {"0000abcd"}}}},
                            {"Golf", {DbCheat{"Eagle", "", 0, {"12345678"}}}}},
                           1));
    // The UTF-8 text is matched against the single-byte name without regard to case, and the name
    // is printed back in UTF-8; Golf does not match.
    test::CliRun run = RunOnlineCli({"--json", "online", "search", "pok\xC3\xA9mon", "--codes"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("\"name\":\"POK\xC3\x89MON Ruby\""), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Golf"), std::string::npos) << run.out;
}

TEST_F(OnlineCliTest, ABrokenOffSearchKeepsWhatItFoundBesideTheError) {
    std::string file = WriteCodesDatabase({{"Golf", {DbCheat{"Eagle", "", 0, {"12345678"}}}},
                                           {"Golf 2", {DbCheat{"Birdie", "", 0, {"87654321"}}}}},
                                          1);
    env_.PutVersionFile("[FILE_CODES_DATABASE]\n" + env_.Server().Url("/codes.kxd") + "\n");
    // Dropping the last 10 bytes cuts off the trailer, so reading fails after both games.
    env_.Server().Put("/codes.kxd", file.substr(0, file.size() - 10));  // no trailer
    test::CliRun run = RunOnlineCli({"--json", "online", "search", "golf", "--codes"});
    EXPECT_EQ(run.exitCode, 1);
    // What was found before the failure is printed beside the error in the same JSON object, and
    // the exit code is still 1.
    EXPECT_NE(run.out.find("{\"name\":\"Eagle\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"error\":\"Error opening database!\"}\n"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;  // one object

    // Without --json, a failed search prints nothing to standard output.
    run = RunOnlineCli({"online", "search", "golf", "--codes"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace kx

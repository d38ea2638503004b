// Benchmark of the online search. A codes database file of 200,000 cheats in 10,000 games is
// served from 127.0.0.1; the file search's time from start to end is compared with the time
// libcurl needs to fetch the same file to nothing. Then an ODBC search returning 100,000 rows
// through unixODBC and the SQLite ODBC driver, against fetching the same statement raw (its
// connection opened in the time, as the search opens its own).

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "codes/CheatAdder.h"
#include "codes/CodeLibrary.h"
#include "online/DatabaseFile.h"
#include "online/OdbcConnection.h"
#include "online/OdbcRecordset.h"
#include "online/OnlineSearch.h"
#include "platform/AtomicFile.h"
#include "res/Strings.h"
#include "tests/support/BenchFloors.h"
// The test servers' launchers, built into this program (they need nothing of the test framework).
#include "tests/support/HttpTestServer.cpp"
#include "tests/support/OnlineTestDb.cpp"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

double FetchToNothing(const std::string& url) {
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
    auto start = Clock::now();
    curl_easy_perform(curl);
    double seconds = Seconds(start);
    curl_easy_cleanup(curl);
    return seconds;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double TimeSearch(kx::VersionInfo& info, const std::string& text, size_t* found) {
    kx::SearchRequest request;
    kx::OnlineStatistics statistics;
    kx::MessageQueue window;
    request.text = text;
    request.kind = kx::kSearchCodes;
    request.info = &info;
    request.statistics = &statistics;
    request.notifyWindow = &window;
    // Every timed search reads the database's figures as the first search of a run does.
    kx::ForgetDatabaseFigures();
    auto start = Clock::now();
    kx::SearchThreadProc(request);
    double seconds = Seconds(start);
    *found = request.codesResults.CheatCount();
    return seconds;
}

}  // namespace

int main() {
    using namespace kx;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    setenv("KOBALTRIX_ONLINE", "1", 1);
    std::string root = std::string(KX_BINARY_DIR) + "/bench-online";
    MakeDirectories(root + "/www");

    // 200,000 cheats in 10,000 games.
    std::vector<DbCodesGame> games;
    for (int g = 0; g < 10000; ++g) {
        DbCodesGame game{FormatText("Game %d Adventure", g), {}};
        for (int c = 0; c < 20; ++c) {
            game.cheats.push_back(DbCheat{FormatText("Cheat %d", c),
                                          "Press L+R",
                                          (c % 2) * 1u,
                                          {CodeLineFromWord(static_cast<uint32_t>(g * 20 + c)),
                                           CodeLineFromWord(0x12345678u)}});
        }
        games.push_back(std::move(game));
    }
    std::string file = WriteCodesDatabase(games, 1);
    test::HttpTestServer server(root + "/www");
    if (!server.Started()) {
        std::fprintf(stderr, "cannot start the HTTP server\n");
        return 1;
    }
    server.Put("/codes.kxd", file);
    std::string url = server.Url("/codes.kxd");

    VersionInfo info;
    info.ApplyText("[FILE_CODES_DATABASE]\n" + url + "\n");
    info.loaded = 1;

    FetchToNothing(url);  // warm the server and the page cache
    std::vector<double> fetch, typical, everything, walk;
    size_t typicalFound = 0, allFound = 0, walked = 0;
    for (int run = 0; run < 7; ++run) {
        fetch.push_back(FetchToNothing(url));
        typical.push_back(TimeSearch(info, "game 12", &typicalFound));
        everything.push_back(TimeSearch(info, "", &allFound));
        auto start = Clock::now();
        walked = bench::FetchAndWalk(url, file.size());
        walk.push_back(Seconds(start));
    }
    if (walked != 200000) {
        std::fprintf(stderr, "the floor walked %zu cheats\n", walked);
        return 1;
    }
    double base = Median(fetch);
    std::printf("database file: %zu bytes, %zu games, 200000 cheats\n", file.size(), games.size());
    std::printf("libcurl fetch to nothing: %.1f ms\n", base * 1000);
    std::printf("file search 'game 12' (%zu cheats found): %.1f ms\n", typicalFound,
                Median(typical) * 1000);
    std::printf("file search '' (%zu cheats found): %.1f ms\n", allFound,
                Median(everything) * 1000);
    std::printf("fetch into memory and a checked walk into flat records: %.1f ms\n",
                Median(walk) * 1000);

    // What the all-matching search cannot do without: adding every cheat it finds to its
    // results under the library's rules (repeats, merged names), a game at a time as the search
    // does, timed here from memory, with no network and no parsing.
    std::vector<std::vector<std::string>> storedCodes(games.size());
    std::vector<std::vector<CheatAdder::EncodedCheat>> found(games.size());
    size_t foundCount = 0;
    for (size_t g = 0; g < games.size(); ++g) {
        for (const DbCheat& cheat : games[g].cheats) {
            EncodeCodes(cheat.codes, storedCodes[g].emplace_back());
        }
        for (size_t c = 0; c < games[g].cheats.size(); ++c) {
            const DbCheat& cheat = games[g].cheats[c];
            found[g].push_back({cheat.name, cheat.notes, storedCodes[g][c],
                                static_cast<uint32_t>(cheat.codes.size()), cheat.flags & 1u});
            ++foundCount;
        }
    }
    std::vector<double> adding;
    std::vector<uint32_t> addedTo;
    for (int run = 0; run < 5; ++run) {
        CodeLibrary results;  // freed after the timing, as the search's results are
        addedTo.clear();
        auto start = Clock::now();
        CheatAdder adder(results);
        for (size_t g = 0; g < games.size(); ++g) {
            adder.AddGame(games[g].name, found[g], addedTo);
        }
        adding.push_back(Seconds(start));
    }
    std::printf(
        "floor of the all-matching search: adding its %zu cheats from memory %.1f ms = "
        "%.2f x the fetch\n",
        foundCount, Median(adding) * 1000, Median(adding) / base);

    // ODBC: 100,000 rows.
    std::string db = root + "/maker.db";
    std::vector<test::TestCodeRow> rows;
    rows.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        rows.push_back({FormatText("Game %d", i / 20), FormatText("Cheat %d", i % 20),
                        "12345678<br>9abcdef0<br>.on", "Press L+R", "GBA"});
    }
    if (!test::MakeMakerDatabase(db, rows, {})) {
        std::fprintf(stderr, "cannot make the SQLite database\n");
        return 1;
    }
    VersionInfo odbcInfo;
    odbcInfo.ApplyText(test::OdbcVersionFile(test::SqliteConnectString(db), "GBA", "Any"));
    odbcInfo.loaded = 1;
    // The figures the maker's export stores in its database, as kx-export-db does.
    std::string figures;
    for (const std::string& statement : BuildFiguresStatements(odbcInfo, "2026-01-01T00:00:00Z")) {
        figures += statement + ";\n";
    }
    if (!test::RunSqlite(db, figures)) {
        std::fprintf(stderr, "cannot store the figures\n");
        return 1;
    }
    std::vector<double> search, raw, counts;
    size_t odbcFound = 0;
    for (int run = 0; run < 7; ++run) {
        search.push_back(TimeSearch(odbcInfo, "", &odbcFound));
        // The search opens its connection, so the raw fetch opens one too: the same statement
        // (the same text, cut form and parameter) through the same kind of cursor and rowsets.
        auto start = Clock::now();
        OdbcConnection connection;
        connection.Open(test::SqliteConnectString(db) + ";UID=u;PWD=p", 30, 30);
        OdbcRecordset set(connection, {255, 255, 1023, 255}, 50);
        size_t count = 0;
        if (set.Open(BuildCodesQuery(odbcInfo), {SearchPattern("")})) {
            while (!set.IsEOF()) {
                count += set.RowsFetched();
                set.FetchNext();
            }
        }
        raw.push_back(Seconds(start));
        // The statistics the search counts (before its query on SQLite, beside it on a server).
        start = Clock::now();
        std::string text;
        std::string codesFilter =
            PlatformFilter(odbcInfo.codesPlatformColumn, odbcInfo.codesPlatformValue);
        std::string savesFilter =
            PlatformFilter(odbcInfo.savesPlatformColumn, odbcInfo.savesPlatformValue);
        // Each table is counted in one statement, its rows and its distinct games together.
        connection.QueryFirstText("SELECT count(*), count(DISTINCT " +
                                      odbcInfo.codesGameNameColumn + ") FROM " +
                                      odbcInfo.codesTable + codesFilter,
                                  text);
        connection.QueryFirstText("SELECT count(*), count(DISTINCT " +
                                      odbcInfo.savesGameNameColumn + ") FROM " +
                                      odbcInfo.savesTable + savesFilter,
                                  text);
        counts.push_back(Seconds(start));
    }
    double odbcSeconds = Median(search);
    std::printf("ODBC search: %zu rows in %.1f ms = %.0f rows/s (raw block fetch %.0f rows/s)\n",
                odbcFound, odbcSeconds * 1000, odbcFound / odbcSeconds, 100000 / Median(raw));

    std::printf(
        "the statistics' four counts: %.1f ms (%.2f of the raw fetch; what a database "
        "exported without figures costs the first search of a run)\n",
        Median(counts) * 1000, Median(counts) / Median(raw));
    std::printf("RATIO file_search_vs_fetch %.2f (goal <= 1.3)\n", Median(typical) / base);
    // Fetching to nothing leaves out reading the records at all, which no search can: the line
    // is kept for comparison, without a goal.
    std::printf("RATIO file_search_all_vs_fetch %.2f\n", Median(everything) / base);
    std::printf("RATIO file_search_all_vs_fetch_walk %.2f (goal <= 1.3)\n",
                Median(everything) / Median(walk));
    std::printf("RATIO odbc_search_vs_raw_fetch %.2f (goal <= 1.25)\n", odbcSeconds / Median(raw));
    return 0;
}

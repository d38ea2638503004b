// Benchmark of the online search on two engines: the SQLite ODBC stand-in and PostgreSQL
// through psqlODBC, each holding the same maker's table of 100,000 and then 1,000,000 codes
// rows (PostgreSQL loaded from the SQLite table by kx-export-db with COPY). Each search is
// timed beside a raw block fetch of the same statement on the same engine; then eight clients
// search PostgreSQL at once, and one search's time among them is set beside its time alone.

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "online/OdbcConnection.h"
#include "online/OdbcRecordset.h"
#include "online/OnlineSearch.h"
#include "platform/AtomicFile.h"
#include "res/Strings.h"
// The test helpers that start the servers, built into this program.
#include "tests/support/OnlineTestDb.cpp"
#include "tests/support/PostgresServer.cpp"

// Handed to posix_spawnp so that kx-export-db runs with this process's environment,
// KOBALTRIX_ONLINE from main included.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using kx::test::PostgresServer;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes a copy so that sorting leaves the caller's list in its order. With an even count it
// returns the upper middle value, e.g. four times give index 2. The list must not be empty: the
// calls here pass 3 or 7 times, and ConcurrentSearches checks for empty first.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the search procedure synchronously on the calling thread and times only that call. The time
// is written even when the search fails; the error is printed, and the count of cheats it gathered
// is still returned.
size_t TimedSearch(kx::VersionInfo& info, const std::string& text, double* seconds) {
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
    *seconds = Seconds(start);
    if (!request.lastError.empty()) {
        std::fprintf(stderr, "search failed: %s\n", request.lastError.c_str());
    }
    return request.codesResults.CheatCount();
}

// Times the open and the block fetches only, on a connection the caller already holds. If the
// statement does not open, the loop is skipped, *rows stays 0 and the time is still returned.
double RawFetchOn(kx::OdbcConnection& connection, kx::CutForm form, kx::VersionInfo& info,
                  const std::string& text, size_t* rows) {
    auto start = Clock::now();
    kx::OdbcRecordset set(connection, {255, 255, 1023, 255}, 50);
    *rows = 0;
    if (set.Open(kx::BuildCodesQuery(info, form), {kx::SearchPattern(text)})) {
        // Each block's row count is added before FetchNext moves on, so the last block, short or
        // not, is counted.
        while (!set.IsEOF()) {
            *rows += set.RowsFetched();
            set.FetchNext();
        }
    }
    return Seconds(start);
}

// The same statement fetched in 50-row blocks into the same buffers, nothing done with the rows.
double RawFetch(const std::string& connect, kx::VersionInfo& info, const std::string& text,
                size_t* rows) {
    // The connection and session preparation happen outside the timing, unlike ConnectedRawFetch.
    // A failed connection returns 0 and leaves *rows as the caller set it.
    kx::OdbcConnection connection;
    if (!connection.Open(connect + ";UID=reader;PWD=secret", 30, 30)) {
        std::fprintf(stderr, "cannot connect: %s\n", connection.Error().c_str());
        return 0;
    }
    // The raw statement is built with the form PrepareSession reports for this engine, so it
    // matches what the search runs on the same connection type.
    kx::CutForm form = kx::PrepareSession(connection);
    return RawFetchOn(connection, form, info, text, rows);
}

// The raw fetch with its connection opened in the time, as the search opens its own.
double ConnectedRawFetch(const std::string& connect, kx::VersionInfo& info, const std::string& text,
                         size_t* rows) {
    auto start = Clock::now();
    kx::OdbcConnection connection;
    if (!connection.Open(connect + ";UID=reader;PWD=secret", 30, 30)) {
        std::fprintf(stderr, "cannot connect: %s\n", connection.Error().c_str());
        return 0;
    }
    kx::CutForm form = kx::PrepareSession(connection);
    // The time RawFetchOn measures is dropped; the result spans the connect, the preparation and
    // the fetch.
    RawFetchOn(connection, form, info, text, rows);
    return Seconds(start);
}

// Removes any earlier file first, so that a second run's CREATE TABLE does not fail. The recursive
// query makes rows 0 to rows-1 in one transaction, named 'Game ' || i/20, so each game holds 20
// cheats. At 1,000,000 rows the prefix 'game 1' covers Game 1, 10-19, 100-199, 1000-1999 and
// 10000-19999: 11,111 games times 20 gives 222,220.
bool MakeSqliteTable(const std::string& path, int rows) {
    std::remove(path.c_str());
    return kx::test::RunSqlite(
        path,
        "BEGIN;\n"
        "CREATE TABLE \"KX Codes\" (GameName TEXT, CheatName TEXT, Codes TEXT, Notes TEXT, "
        "Platform TEXT, CreditedTo TEXT, Added TEXT);\n"
        "CREATE TABLE \"KX Saves\" (GameName TEXT, SaveName TEXT, SaveFile TEXT, Notes TEXT, "
        "Platform TEXT, CreditedTo TEXT, Added TEXT);\n"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(rows - 1) +
            ") INSERT INTO \"KX Codes\" SELECT 'Game ' || (i / 20), 'Cheat ' || (i % 20), "
            "'12345678<br>9abcdef0<br>.on', 'Press L+R', 'GBA', 'tester', '2004-01-01' FROM n;\n"
            "COMMIT;\n");
}

// The arguments are taken by value because argv needs writable char pointers, which point into
// these copies. The result is the exit code, or -1 when the spawn fails or the child does not exit
// normally.
int RunProgram(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The statement with its parameter written in, for psql's EXPLAIN.
std::string WithPattern(std::string sql, const std::string& pattern) {
    // Replaces only the first '?' with the pattern in single quotes. The statement must contain
    // one, or find's npos makes replace throw.
    return sql.replace(sql.find('?'), 1, "'" + pattern + "'");
}

struct EngineRun {
    std::string name;
    std::string connect;
    kx::VersionInfo info;
};

// Eight clients search different prefixes for `seconds`; returns searches and results per
// second over all of them, and the median time of one search meanwhile.
void ConcurrentSearches(EngineRun& engine, int clients, double seconds, double* searchesPerSecond,
                        double* resultsPerSecond, double* medianSearch) {
    // The counters are atomic because every client adds to them. times holds one list per client,
    // so each thread appends only to its own vector and needs no lock.
    std::atomic<size_t> searches{0};
    std::atomic<size_t> results{0};
    std::vector<std::vector<double>> times(static_cast<size_t>(clients));
    std::vector<std::thread> threads;
    auto start = Clock::now();
    for (int c = 0; c < clients; ++c) {
        // Everything is captured by reference except c, which each thread copies so that it keeps
        // its own index.
        threads.emplace_back([&, c] {
            // Each client builds its own VersionInfo rather than sharing engine.info across
            // threads.
            kx::VersionInfo info;
            info.ApplyText(kx::test::OdbcVersionFile(engine.connect, "GBA", "Any"));
            info.loaded = 1;
            // Clients stop at a shared deadline. A search begun just before it runs past, which is
            // why elapsed is taken after the joins.
            for (int n = 0; Seconds(start) < seconds; ++n) {
                double taken = 0;
                // Spreads the clients over prefixes 100 to 999. Client 1 starts at 100 + 97 =
                // "game 197", then steps by 13 to "game 210"; client 0 starts at "game 100".
                std::string text = "game " + std::to_string(100 + (c * 97 + n * 13) % 900);
                results += TimedSearch(info, text, &taken);
                ++searches;
                times[static_cast<size_t>(c)].push_back(taken);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    double elapsed = Seconds(start);
    *searchesPerSecond = static_cast<double>(searches) / elapsed;
    *resultsPerSecond = static_cast<double>(results) / elapsed;
    std::vector<double> all;
    for (const auto& list : times) {
        all.insert(all.end(), list.begin(), list.end());
    }
    *medianSearch = all.empty() ? 0 : Median(all);
}

}  // namespace

int main() {
    using namespace kx;
    // Set on this process before any search, and inherited by kx-export-db.
    setenv("KOBALTRIX_ONLINE", "1", 1);
    std::string root = std::string(KX_BINARY_DIR) + "/bench-engines";
    MakeDirectories(root);
    // The constructor starts the server. Started and Why report the outcome before anything uses
    // it.
    PostgresServer postgres;
    if (!postgres.Started()) {
        std::fprintf(stderr, "PostgreSQL did not start: %s\n", postgres.Why().c_str());
        return 1;
    }
    if (!postgres.CreateReader("reader", "secret")) {
        std::fprintf(stderr, "cannot create the reader\n");
        return 1;
    }
    std::vector<std::string> ratios;
    // The tag names each size's SQLite file, version file and PostgreSQL database, so the two
    // sizes never share tables.
    for (int rows : {100000, 1000000}) {
        std::string tag = rows == 100000 ? "100k" : "1m";
        std::string sqlite = root + "/maker-" + tag + ".db";
        std::string database = "kx" + tag;
        // This time covers making the SQLite table and storing its figures, not the copy into
        // PostgreSQL.
        auto made = Clock::now();
        if (!MakeSqliteTable(sqlite, rows) || !postgres.CreateDatabase(database)) {
            std::fprintf(stderr, "cannot make the %d-row tables\n", rows);
            return 1;
        }
        // kx-export-db reads this version file to find the SQLite source, and takes the PostgreSQL
        // target from --postgres.
        std::string version = root + "/version-" + tag + ".txt";
        WriteFileAtomically(version,
                            test::OdbcVersionFile(test::SqliteConnectString(sqlite), "GBA", "Any"));
        // The figures the maker's export stores in its database, as kx-export-db does.
        {
            VersionInfo figuresInfo;
            figuresInfo.ApplyText(
                test::OdbcVersionFile(test::SqliteConnectString(sqlite), "GBA", "Any"));
            std::string figures;
            for (const std::string& statement :
                 BuildFiguresStatements(figuresInfo, "2026-01-01T00:00:00Z")) {
                figures += statement + ";\n";
            }
            if (!test::RunSqlite(sqlite, figures)) {
                std::fprintf(stderr, "cannot store the figures\n");
                return 1;
            }
        }
        double sqliteMade = Seconds(made);
        auto loaded = Clock::now();
        if (RunProgram({std::string(KX_BINARY_DIR) + "/kx-export-db", version, "--postgres",
                        postgres.Conninfo(database)}) != 0) {
            std::fprintf(stderr, "kx-export-db could not load PostgreSQL\n");
            return 1;
        }
        std::printf("%d rows: SQLite table made in %.1f s, copied into PostgreSQL in %.1f s\n",
                    rows, sqliteMade, Seconds(loaded));

        std::vector<EngineRun> engines(2);
        engines[0].name = "sqlite";
        engines[0].connect = test::SqliteConnectString(sqlite);
        engines[1].name = "postgres";
        engines[1].connect = postgres.OdbcConnectString(database);
        for (EngineRun& engine : engines) {
            // Both engines read the same version text, apart from their own connect strings, so
            // the searches differ only by engine.
            engine.info.ApplyText(test::OdbcVersionFile(engine.connect, "GBA", "Any"));
            engine.info.loaded = 1;
            // The whole table at 100,000 rows; at 1,000,000 a prefix that finds 222,220 rows.
            std::string text = rows == 100000 ? "" : "game 1";
            std::vector<double> search, raw;
            size_t found = 0, fetched = 0;
            // Searches and raw fetches alternate over three runs and the medians are compared.
            // found and fetched keep the last run's counts.
            for (int run = 0; run < 3; ++run) {
                double taken = 0;
                found = TimedSearch(engine.info, text, &taken);
                search.push_back(taken);
                raw.push_back(RawFetch(engine.connect, engine.info, text, &fetched));
            }
            // The narrow search runs once and is only printed. At 1,000,000 rows the ratio for it
            // comes from the seven rounds below.
            double selective = 0;
            size_t selectiveFound = TimedSearch(engine.info, "game 1234", &selective);
            std::printf(
                "%s, %d rows: search '%s' %zu results in %.0f ms (%.0f rows/s), raw block "
                "fetch %zu rows in %.0f ms; search 'game 1234' %zu results in %.1f ms\n",
                engine.name.c_str(), rows, text.c_str(), found, Median(search) * 1000,
                found / Median(search), fetched, Median(raw) * 1000, selectiveFound,
                selective * 1000);
            // The goal is looser at 100,000 rows (2.0) than at 1,000,000 (1.3).
            ratios.push_back(FormatText(
                "RATIO odbc_search_vs_raw_fetch_%s_%s %.2f (goal <= %s)", engine.name.c_str(),
                tag.c_str(), Median(search) / Median(raw), rows == 1000000 ? "1.3" : "2.0"));
        }
        // The plan and the timings below run only at 1,000,000 rows, on PostgreSQL alone
        // (engines[1]). The plan's statement is built with CutForm::Cast directly rather than with
        // a form from PrepareSession.
        if (rows == 1000000) {
            std::string plan;
            postgres.Psql(database,
                          "EXPLAIN (ANALYZE, COSTS OFF, TIMING OFF, SUMMARY OFF) " +
                              WithPattern(BuildCodesQuery(engines[1].info, CutForm::Cast),
                                          SearchPattern("game 1234")) +
                              ";\n",
                          &plan);
            std::printf("PostgreSQL plan of the search 'game 1234' over %d rows:\n%s", rows,
                        plan.c_str());
            // The narrow search, its statistics included, against the same statement's raw
            // block fetch with its connection: alternating rounds, medians of each.
            std::vector<double> narrow, narrowRaw;
            size_t narrowFound = 0, narrowFetched = 0;
            // Seven alternating rounds, so each median is the fourth of the sorted times.
            for (int round = 0; round < 7; ++round) {
                double taken = 0;
                narrowFound = TimedSearch(engines[1].info, "game 1234", &taken);
                narrow.push_back(taken);
                narrowRaw.push_back(ConnectedRawFetch(engines[1].connect, engines[1].info,
                                                      "game 1234", &narrowFetched));
            }
            std::printf(
                "PostgreSQL, search 'game 1234': %zu results in %.1f ms; raw block fetch with "
                "connection %zu rows in %.1f ms (medians of 7 rounds)\n",
                narrowFound, Median(narrow) * 1000, narrowFetched, Median(narrowRaw) * 1000);
            ratios.push_back(
                FormatText("RATIO postgres_narrow_search_vs_raw_fetch_1m %.2f (goal <= 1.5)",
                           Median(narrow) / Median(narrowRaw)));
            // One client for 8 seconds gives the lone search time. Eight clients for 15 seconds
            // follow, and the ratio sets the median among them against it.
            double alone = 0, perSecond = 0, resultsPerSecond = 0, one = 0;
            ConcurrentSearches(engines[1], 1, 8.0, &perSecond, &resultsPerSecond, &alone);
            std::printf("PostgreSQL, 1 client: %.1f searches/s, %.0f results/s, a search %.1f ms\n",
                        perSecond, resultsPerSecond, alone * 1000);
            ConcurrentSearches(engines[1], 8, 15.0, &perSecond, &resultsPerSecond, &one);
            std::printf(
                "PostgreSQL, 8 clients at once: %.1f searches/s, %.0f results/s, a search "
                "%.1f ms\n",
                perSecond, resultsPerSecond, one * 1000);
            // Eight clients on this machine's two cores: a search no longer counts whole
            // tables, so one among eight may take twice as long as alone, no more.
            ratios.push_back(FormatText(
                "RATIO postgres_search_among_8_clients_vs_alone %.2f (goal <= 2.0)", one / alone));
        }
    }
    // The ratio lines are gathered through both sizes and printed together after every figure
    // line.
    for (const std::string& line : ratios) {
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

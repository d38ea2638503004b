#pragma once
// The online search engine behind the online pages: one worker thread per search that runs the
// program check, then queries the maker's database over ODBC or filters its downloadable
// database file, collecting cheats and saves in two process-wide result stores under a lock and
// telling the main window by posted messages (0x8101 per batch, 0x8100 at the end).

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "codes/CodeLibrary.h"
#include "online/VersionInfo.h"
#include "platform/MessageTarget.h"
#include "saves/SaveStore.h"

namespace kx {
class OdbcConnection;
}

namespace kx {

inline constexpr int32_t kSearchCodes = 0;
inline constexpr int32_t kSearchSaves = 1;

// The database statistics the main window shows.
struct OnlineStatistics {
    std::atomic<uint32_t> gamesWithCodes{0};
    std::atomic<uint32_t> codes{0};
    std::atomic<uint32_t> gamesWithSaves{0};
    std::atomic<uint32_t> saves{0};
    // Set once a search has counted that kind, so a count of 0 is told apart from no count yet.
    std::atomic<bool> codesReported{false};
    std::atomic<bool> savesReported{false};
};
OnlineStatistics& TheOnlineStatistics();

struct SearchRequest {
    // SearchLock guards these five.
    std::mutex searchLock;
    std::string text;
    std::string pendingText;
    bool textTaken = false;
    bool restart = false;
    int32_t kind = kSearchCodes;

    MessageTarget* notifyWindow = nullptr;
    // Raised to make the thread end; whoever sees it set clears it. The program's is AppClosing.
    std::atomic<int32_t>* stop = nullptr;

    // The results lock guards the two stores and lastError.
    std::mutex resultsLock;
    // Saves are grouped by game with `path` the URL of the save file; cheats by game, added as
    // AddCheat adds them (names cut to 20 bytes, games merged ignoring case, duplicates skipped).
    CodeLibrary codesResults;
    SaveStore savesResults;
    // Raised whenever codesResults (savesResults) is emptied: within one generation the search
    // only adds to them, so a page that copied them before needs to copy only what is new.
    uint64_t codesGeneration = 1;
    uint64_t savesGeneration = 1;
    // Within one generation the stores only grow: these list, in the order they were added, the
    // game (its index in the store) of every cheat and every save the search added. A page that
    // took the first n entries takes only those after them, without looking at the rest.
    std::vector<uint32_t> codesAddedTo;
    std::vector<uint32_t> savesAddedTo;
    std::string lastError;  // why the last search ended early, for diagnostics

    std::atomic<uint32_t> gamesTotal{0};
    std::atomic<uint32_t> entriesTotal{0};
    std::atomic<int32_t> lastKind{kSearchCodes};

    VersionInfo* info = nullptr;             // null: the process-wide record
    OnlineStatistics* statistics = nullptr;  // null: the process-wide counters
};

// The process-wide request, its SearchLock and the search-running flag (1 while a search thread
// exists; the main window clears it when it handles 0x8100).
SearchRequest& TheSearchRequest();
std::mutex& SearchLock();
extern std::atomic<int32_t> SearchRunning;

// Called by an online page on the main thread: redirects the running search (new text, kind,
// restart) or starts a new search thread on the process-wide request, kept as the online worker.
void StartOrRedirectSearch(const std::string& text, int32_t kind, MessageTarget* mainWindow);
// Asks a running search to end (the stop flag).
void StopSearch();

// The search thread procedure: dial, program check, ODBC or file search, then 0x8100 with the
// last kind.
void SearchThreadProc(SearchRequest& request);

// How the statements cut a value to n characters: CONVERT(varchar(n), value), as SQL Server has
// it (and the SQLite stand-in through its extension), or the standard CAST(value AS varchar(n))
// for engines without that CONVERT.
enum class CutForm { Convert, Cast };
// Chosen from what the ODBC driver reports (SQLGetInfo): CAST when it names the engine
// PostgreSQL (its driver's SQL_FN_CVT_CONVERT is the {fn CONVERT()} escape, not the two-argument
// CONVERT) or reports CAST without CONVERT among its conversion functions; CONVERT otherwise.
CutForm ChooseCutForm(const std::string& dbmsName, uint32_t convertFunctions);
// Sets up a fresh connection for the search's statements (Windows-1252 text on engines that
// would otherwise speak another encoding) and returns the cut form the driver's report asks for.
CutForm PrepareSession(OdbcConnection& db);
// "CONVERT(varchar(n),column)" or "CAST(column AS varchar(n))".
std::string CutToVarchar(CutForm form, size_t n, const std::string& column);

// The pieces of the ODBC search, public for the database export tool and the tests.
// The escape character of the LIKE pattern: not a backslash, which some engines also read as an
// escape inside the statement's own literals.
inline constexpr char kLikeEscape = '!';
// The statement's parameter for the typed text: lower case, "%" and "_" kept as the wildcards
// they are, the escape character and SQL Server's "[" escaped so that they match themselves, and
// "%" after it (names beginning with it).
std::string SearchPattern(std::string_view text);
std::string PlatformFilter(const std::string& column, const std::string& value);
// The queries take the search pattern as their one parameter ("LIKE ? ESCAPE '!'"), and cut
// their columns in the form the engine has.
std::string BuildCodesQuery(const VersionInfo& info, CutForm form = CutForm::Convert);
std::string BuildSavesQuery(const VersionInfo& info, CutForm form = CutForm::Convert);
bool SavesQueryHasNotes(const VersionInfo& info);
// The figures the statistics show, stored by the maker's export tool in a table of the
// database: one row per counted table and platform (lower case as the engine lowers it, "any"
// for every row), with the export time. A search reads them instead of counting whole tables.
inline constexpr const char* kFiguresTable = "kx_figures";
// The platform value of a figures row that holds the counts a search on `platform` shows.
std::string FiguresPlatform(const std::string& platform);
// The statements, in order, that make the figures table anew and fill it with the exact counts
// of the version file's two tables, each platform and every row, stamped `exportTime`.
std::vector<std::string> BuildFiguresStatements(const VersionInfo& info,
                                                const std::string& exportTime);
// The figures are read (or counted) once per run and database; this forgets them all, so the
// next search reads them again.
void ForgetDatabaseFigures();

// A codes row as a cheat (unchecked, its on flag in `flags`); false when the code text holds no
// valid code line.
bool MapCodesRow(std::string_view cheatName, std::string_view codes, std::string_view notes,
                 Cheat& cheat);
// A saves row as a save entry whose path is urlLocation followed by the Saves value.
SaveEntry MapSavesRow(std::string_view saveName, std::string_view saves, std::string_view notes,
                      const std::string& urlLocation);

}  // namespace kx

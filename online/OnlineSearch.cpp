#include "online/OnlineSearch.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <thread>
#include <type_traits>

#include "codes/CheatAdder.h"
#include "online/DatabaseFile.h"
#include "online/HttpStream.h"
#include "online/Internet.h"
#include "online/OdbcConnection.h"
#include "online/OdbcRecordset.h"
#include "online/OdbcSettingsCheck.h"
#include "online/UpdateCheck.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "platform/Win1252.h"
#include "res/Strings.h"

namespace kx {

std::atomic<int32_t> SearchRunning{0};

namespace {

constexpr size_t kRowsetSize = 50;
constexpr uint32_t kOdbcTimeoutSeconds = 30;

void Post(SearchRequest& request, uint32_t id, int64_t kind) {
    if (request.notifyWindow != nullptr) {
        request.notifyWindow->Post(WindowMessage{id, 0, kind, {}});
    }
}

// Reads stop; when set, clears it and says so.
bool TakeStop(SearchRequest& request) {
    if (request.stop != nullptr && request.stop->load() != 0) {
        request.stop->store(0);
        return true;
    }
    return false;
}

int32_t ReadKind(SearchRequest& request) {
    std::lock_guard<std::mutex> guard(request.searchLock);
    return request.kind;
}

// Under SearchLock: when a restart was asked for, takes the pending text and clears it.
bool TakeRestart(SearchRequest& request, std::string& localText) {
    std::lock_guard<std::mutex> guard(request.searchLock);
    if (!request.restart) {
        return false;
    }
    localText = request.pendingText;
    request.restart = false;
    return true;
}

// Under the results lock: a store emptied starts a new generation of what was added to it.
void EmptyCodesResults(SearchRequest& request) {
    request.codesResults.Clear();
    request.codesAddedTo.clear();
    ++request.codesGeneration;
}

void EmptySavesResults(SearchRequest& request) {
    request.savesResults.Clear();
    request.savesAddedTo.clear();
    ++request.savesGeneration;
}

// Under the results lock: adds a result and notes where it went.
void AddSaveResult(SearchRequest& request, SaveAdder& adder, std::string_view gameName,
                   SaveEntry&& entry) {
    if (adder.Add(gameName, std::move(entry))) {
        request.savesAddedTo.push_back(static_cast<uint32_t>(adder.LastGame()));
    }
}

void ClearResults(SearchRequest& request, int32_t kind) {
    std::lock_guard<std::mutex> guard(request.resultsLock);
    if (kind == kSearchCodes) {
        EmptyCodesResults(request);
    } else {
        EmptySavesResults(request);
    }
}

void NoteError(SearchRequest& request, const std::string& error) {
    std::lock_guard<std::mutex> guard(request.resultsLock);
    request.lastError = error;
}

uint32_t DecimalCount(const std::string& text) {
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
}

// The statistics' four counts, one statement at a time; false on a database error.
bool CountDatabaseByParts(OdbcConnection& db, const VersionInfo& info,
                          OnlineStatistics& statistics) {
    std::string codesFilter = PlatformFilter(info.codesPlatformColumn, info.codesPlatformValue);
    std::string savesFilter = PlatformFilter(info.savesPlatformColumn, info.savesPlatformValue);
    std::string text;
    if (!db.QueryFirstText(
            FormatText("SELECT count(*) FROM %s", info.codesTable.c_str()) + codesFilter, text)) {
        return false;
    }
    statistics.codes = DecimalCount(text);
    if (!db.QueryFirstText(
            FormatText("SELECT count(*) FROM %s", info.savesTable.c_str()) + savesFilter, text)) {
        return false;
    }
    statistics.saves = DecimalCount(text);
    if (!db.QueryFirstText(FormatText("SELECT count(DISTINCT %s) FROM %s",
                                      info.codesGameNameColumn.c_str(), info.codesTable.c_str()) +
                               codesFilter,
                           text)) {
        return false;
    }
    statistics.gamesWithCodes = DecimalCount(text);
    if (!db.QueryFirstText(FormatText("SELECT count(DISTINCT %s) FROM %s",
                                      info.savesGameNameColumn.c_str(), info.savesTable.c_str()) +
                               savesFilter,
                           text)) {
        return false;
    }
    statistics.gamesWithSaves = DecimalCount(text);
    statistics.codesReported = true;
    statistics.savesReported = true;
    return true;
}

// One table's rows and distinct game names in one statement, which reads the table once for
// both; false on a database error.
bool CountTable(OdbcConnection& db, const std::string& table, const std::string& gameNameColumn,
                const std::string& filter, uint32_t& rows, uint32_t& games) {
    OdbcRecordset set(db, {32, 32}, 1);
    if (!set.Open(FormatText("SELECT count(*), count(DISTINCT %s) FROM %s", gameNameColumn.c_str(),
                             table.c_str()) +
                  filter) ||
        set.IsEOF()) {
        return false;
    }
    rows = DecimalCount(std::string(set.Value(0, 0)));
    games = DecimalCount(std::string(set.Value(0, 1)));
    return true;
}

// The statistics' four counts; false on a database error. Each table is counted in one
// statement; should that fail, the counts are taken one by one, so that the figures stored
// before the failure and the reason reported are those of the statement that fails.
bool CountDatabase(OdbcConnection& db, const VersionInfo& info, OnlineStatistics& statistics) {
    uint32_t codes = 0, gamesWithCodes = 0, saves = 0, gamesWithSaves = 0;
    if (!CountTable(db, info.codesTable, info.codesGameNameColumn,
                    PlatformFilter(info.codesPlatformColumn, info.codesPlatformValue), codes,
                    gamesWithCodes) ||
        !CountTable(db, info.savesTable, info.savesGameNameColumn,
                    PlatformFilter(info.savesPlatformColumn, info.savesPlatformValue), saves,
                    gamesWithSaves)) {
        return CountDatabaseByParts(db, info, statistics);
    }
    statistics.codes = codes;
    statistics.saves = saves;
    statistics.gamesWithCodes = gamesWithCodes;
    statistics.gamesWithSaves = gamesWithSaves;
    statistics.codesReported = true;
    statistics.savesReported = true;
    return true;
}

// The four figures of one database, as counted or as the export stored them.
struct DatabaseFigures {
    uint32_t codes = 0;
    uint32_t gamesWithCodes = 0;
    uint32_t saves = 0;
    uint32_t gamesWithSaves = 0;
};

void ShowFigures(const DatabaseFigures& figures, OnlineStatistics& statistics) {
    statistics.codes = figures.codes;
    statistics.gamesWithCodes = figures.gamesWithCodes;
    statistics.saves = figures.saves;
    statistics.gamesWithSaves = figures.gamesWithSaves;
    statistics.codesReported = true;
    statistics.savesReported = true;
}

// The figures describe the database, not a search: they change only when the maker exports.
// So each database (its connect string, tables, columns and platforms) is asked once per run.
std::mutex& FiguresLock() {
    static std::mutex lock;
    return lock;
}

std::map<std::string, DatabaseFigures>& KnownFigures() {
    static std::map<std::string, DatabaseFigures> known;
    return known;
}

std::string FiguresKey(const std::string& connect, const VersionInfo& info) {
    return connect + '\n' + info.codesTable + '\n' + info.codesGameNameColumn + '\n' +
           PlatformFilter(info.codesPlatformColumn, info.codesPlatformValue) + '\n' +
           info.savesTable + '\n' + info.savesGameNameColumn + '\n' +
           PlatformFilter(info.savesPlatformColumn, info.savesPlatformValue);
}

bool KnownFiguresOf(const std::string& key, DatabaseFigures& figures) {
    std::lock_guard<std::mutex> guard(FiguresLock());
    auto found = KnownFigures().find(key);
    if (found == KnownFigures().end()) {
        return false;
    }
    figures = found->second;
    return true;
}

void KeepFigures(const std::string& key, const DatabaseFigures& figures) {
    std::lock_guard<std::mutex> guard(FiguresLock());
    KnownFigures()[key] = figures;
}

DatabaseFigures FiguresShown(const OnlineStatistics& statistics) {
    return DatabaseFigures{statistics.codes.load(), statistics.gamesWithCodes.load(),
                           statistics.saves.load(), statistics.gamesWithSaves.load()};
}

// The figures the export stored for these tables and platforms: one short statement instead
// of counting both tables. False when the database has no figures table (exported before it
// existed) or no row for them, and the search counts as before.
bool ReadStoredFigures(OdbcConnection& db, const VersionInfo& info, DatabaseFigures& figures) {
    if (info.codesTable == info.savesTable) {
        return false;  // the export stores one table's figures once, for its codes columns
    }
    OdbcRecordset set(db, {256, 256, 32, 32}, 4);
    const std::string codesPlatform = FiguresPlatform(info.codesPlatformValue);
    const std::string savesPlatform = FiguresPlatform(info.savesPlatformValue);
    if (!set.Open(
            FormatText("SELECT table_name, platform, row_count, game_count FROM %s WHERE "
                       "(table_name = ? AND platform = ?) OR (table_name = ? AND platform = ?)",
                       kFiguresTable),
            {info.codesTable, codesPlatform, info.savesTable, savesPlatform})) {
        return false;
    }
    bool codesFound = false, savesFound = false;
    while (!set.IsEOF()) {
        for (size_t row = 0; row < set.RowsFetched(); ++row) {
            uint32_t rows = DecimalCount(std::string(set.Value(row, 2)));
            uint32_t games = DecimalCount(std::string(set.Value(row, 3)));
            if (set.Value(row, 0) == info.codesTable && set.Value(row, 1) == codesPlatform) {
                figures.codes = rows;
                figures.gamesWithCodes = games;
                codesFound = true;
            }
            if (set.Value(row, 0) == info.savesTable && set.Value(row, 1) == savesPlatform) {
                figures.saves = rows;
                figures.gamesWithSaves = games;
                savesFound = true;
            }
        }
        if (!set.FetchNext() && set.Failed()) {
            return false;
        }
    }
    return codesFound && savesFound;
}

// On a database server the statistics are counted on a connection of their own, on a thread
// beside the search's query: counting whole tables takes as long as a narrow search, and the
// figures are only needed once the search ends. The search waits for them before it reports its
// end, so the figures and any failure to count are those counting first would have given.
class BackgroundCount {
  public:
    BackgroundCount(const std::string& connect, const VersionInfo& info,
                    OnlineStatistics& statistics)
        : thread_([this, connect, &info, &statistics] {
              OdbcConnection db;
              if (!db.Open(connect, kOdbcTimeoutSeconds, kOdbcTimeoutSeconds)) {
                  error_ = db.Error();
                  return;
              }
              PrepareSession(db);
              if (!CountDatabase(db, info, statistics)) {
                  error_ = db.Error();
                  return;
              }
              counted_ = true;
          }) {}
    ~BackgroundCount() { Wait(); }
    BackgroundCount(const BackgroundCount&) = delete;
    BackgroundCount& operator=(const BackgroundCount&) = delete;

    // Waits for the counts; false (with the database's reason in Error()) when they failed.
    bool Wait() {
        if (thread_.joinable()) {
            thread_.join();
        }
        return counted_;
    }
    const std::string& Error() const { return error_; }

  private:
    std::string error_;
    bool counted_ = false;
    std::thread thread_;  // last: started once the members it writes exist
};

// Consecutive codes rows of one game, gathered flat so that the adder takes them through its
// whole-game path, which gives what adding them one by one gives.
class GameRows {
  public:
    bool Empty() const { return entries_.empty(); }
    const std::string& Game() const { return game_; }

    void Add(std::string_view game, const Cheat& cheat) {
        if (entries_.empty()) {
            game_.assign(game);
        }
        Entry& entry = entries_.emplace_back();
        entry.nameAt = text_.size();
        text_.append(cheat.name);
        entry.notesAt = text_.size();
        text_.append(cheat.notes);
        entry.codesAt = text_.size();
        for (const std::string& code : cheat.codes) {
            AppendEncodedCode(text_, code);
        }
        entry.end = text_.size();
        entry.codeCount = static_cast<uint32_t>(cheat.codes.size());
        entry.flags = cheat.flags;
    }

    // Under the results lock: hands the gathered rows to the adder and starts afresh.
    void AddTo(SearchRequest& request, CheatAdder& adder) {
        if (entries_.empty()) {
            return;
        }
        encoded_.clear();
        std::string_view text(text_);
        for (const Entry& entry : entries_) {
            encoded_.push_back(
                CheatAdder::EncodedCheat{text.substr(entry.nameAt, entry.notesAt - entry.nameAt),
                                         text.substr(entry.notesAt, entry.codesAt - entry.notesAt),
                                         text.substr(entry.codesAt, entry.end - entry.codesAt),
                                         entry.codeCount, entry.flags});
        }
        adder.AddGame(game_, encoded_, request.codesAddedTo);
        entries_.clear();
        text_.clear();
    }

  private:
    struct Entry {
        size_t nameAt = 0;
        size_t notesAt = 0;
        size_t codesAt = 0;
        size_t end = 0;
        uint32_t codeCount = 0;
        uint32_t flags = 0;
    };
    std::string game_;
    std::string text_;
    std::vector<Entry> entries_;
    std::vector<CheatAdder::EncodedCheat> encoded_;
};

// The adders fill the results and are made anew whenever they are emptied.
void AddRows(SearchRequest& request, const VersionInfo& info, OdbcRecordset& set, int32_t kind,
             CheatAdder& adder, SaveAdder& saves) {
    std::lock_guard<std::mutex> guard(request.resultsLock);
    if (kind == kSearchCodes) {
        static thread_local GameRows rows;
        static thread_local Cheat cheat;
        for (size_t row = 0; row < set.RowsFetched(); ++row) {
            std::string_view game = set.Value(row, 0);
            if (!rows.Empty() && game != rows.Game()) {
                rows.AddTo(request, adder);
            }
            if (MapCodesRow(set.Value(row, 1), set.Value(row, 2), set.Value(row, 3), cheat)) {
                rows.Add(game, cheat);
            }
        }
        // The rowset's results are shown before the next one is fetched.
        rows.AddTo(request, adder);
        return;
    }
    for (size_t row = 0; row < set.RowsFetched(); ++row) {
        AddSaveResult(request, saves, set.Value(row, 0),
                      MapSavesRow(set.Value(row, 1), set.Value(row, 2), set.Value(row, 3),
                                  info.savesUrlLocation));
    }
}

}  // namespace

CutForm PrepareSession(OdbcConnection& db) {
    std::string dbms = db.DbmsName();
    if (EqualsNoCase(dbms, "PostgreSQL")) {
        // Names and codes travel as Windows-1252 bytes, as with every other engine; the server
        // converts from and to its own encoding.
        db.Execute("SET client_encoding TO 'WIN1252'");
    }
    return ChooseCutForm(dbms, db.ConvertFunctions());
}

namespace {

void SearchQueries(SearchRequest& request, const VersionInfo& info, OdbcConnection& db,
                   CutForm form);

void OdbcSearch(SearchRequest& request, const VersionInfo& info, OnlineStatistics& statistics) {
    {
        std::lock_guard<std::mutex> guard(request.resultsLock);
        EmptyCodesResults(request);
        EmptySavesResults(request);
    }
    if (TakeStop(request)) {
        return;
    }
    OdbcConnection db;
    std::string connect = FormatText("%s;UID=%s;PWD=%s", info.connectString.c_str(),
                                     info.databaseUser.c_str(), info.databasePassword.c_str());
    // The version file comes over the network: nothing in it may load code, open a file of the
    // user's or become part of a statement.
    std::string refused = RefusedConnectString(connect, OdbcConnection::RegisteredDrivers(),
                                               OdbcConnection::DataSources());
    if (refused.empty()) {
        refused = RefusedSqlSettings(info);
    }
    if (!refused.empty()) {
        // The search ends here, and says why: a status line alone would leave it a mystery.
        NoteError(request, refused);
        ShowMessage(FormatText(NamedString("OnlineSettingsRefused").c_str(), refused.c_str()),
                    MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!db.Open(connect, kOdbcTimeoutSeconds, kOdbcTimeoutSeconds)) {
        NoteError(request, "cannot connect to the online database: " + db.Error());
        return;
    }
    CutForm form = PrepareSession(db);
    // The queries rely on the form chosen; a database that lacks it (such as SQLite without the
    // project's extension) is reported plainly instead of by a failing search.
    std::string probe;
    if (!db.QueryFirstText("SELECT " + CutToVarchar(form, 8, "'kx'"), probe) || probe != "kx") {
        NoteError(request, std::string("the online database does not provide ") +
                               (form == CutForm::Cast ? "CAST(value AS varchar(n))"
                                                      : "CONVERT(varchar(n), value)") +
                               ": " + db.Error());
        return;
    }
    const std::string figuresKey = FiguresKey(connect, info);
    DatabaseFigures figures;
    if (KnownFiguresOf(figuresKey, figures) || ReadStoredFigures(db, info, figures)) {
        KeepFigures(figuresKey, figures);
        ShowFigures(figures, statistics);
        SearchQueries(request, info, db, form);
        return;
    }
    // A database exported without figures is counted, once per run as well.
    // An engine inside this process (the SQLite stand-in) would count on the same cores and
    // under the same locks as the query, slowing it by more than the counts take (measured:
    // 2.8 times the raw fetch beside, 1.9 before); a server counts in processes of its own.
    if (EqualsNoCase(db.DbmsName(), "SQLite")) {
        if (!CountDatabase(db, info, statistics)) {
            NoteError(request, "cannot count the online database: " + db.Error());
            return;
        }
        KeepFigures(figuresKey, FiguresShown(statistics));
        SearchQueries(request, info, db, form);
        return;
    }
    BackgroundCount counts(connect, info, statistics);
    SearchQueries(request, info, db, form);
    if (!counts.Wait()) {
        // As when the counts come first: a database that cannot be counted shows no results.
        ClearResults(request, kSearchCodes);
        ClearResults(request, kSearchSaves);
        NoteError(request, "cannot count the online database: " + counts.Error());
        return;
    }
    KeepFigures(figuresKey, FiguresShown(statistics));
}

// The query loop of the ODBC search, on an open connection.
void SearchQueries(SearchRequest& request, const VersionInfo& info, OdbcConnection& db,
                   CutForm form) {
    std::string localText;
    {
        std::lock_guard<std::mutex> guard(request.searchLock);
        localText = request.text;
        request.textTaken = true;
    }
    OdbcRecordset codesSet(db, {255, 255, 1023, 255}, kRowsetSize);
    OdbcRecordset savesSet(db, {255, 255, 255, 255}, kRowsetSize);
    while (true) {
        int32_t kind = ReadKind(request);
        request.lastKind = kind;
        ClearResults(request, kind);
        CheatAdder adder(request.codesResults);
        SaveAdder saves(request.savesResults);
        std::string sql =
            kind == kSearchCodes ? BuildCodesQuery(info, form) : BuildSavesQuery(info, form);
        if (TakeStop(request)) {
            return;
        }
        OdbcRecordset& set = kind == kSearchCodes ? codesSet : savesSet;
        if (!set.Open(sql, {SearchPattern(localText)})) {
            NoteError(request, "the online query failed: " + db.Error());
            return;
        }
        bool restarted = false;
        while (!set.IsEOF()) {
            restarted = TakeRestart(request, localText);
            if (TakeStop(request)) {
                set.Close();
                return;
            }
            if (restarted) {
                break;
            }
            AddRows(request, info, set, kind, adder, saves);
            Post(request, WM_ONLINE_SEARCH_PARTIAL, kind);
            if (!set.FetchNext() && set.Failed()) {
                NoteError(request, "fetching from the online database failed: " + db.Error());
                set.Close();
                return;
            }
        }
        set.Close();
        // A new text handed over while the last rows came in is still searched, so the results
        // always match the text the page shows.
        if (!restarted && !TakeRestart(request, localText)) {
            return;
        }
    }
}

void DatabaseReadFailed(SearchRequest& request) {
    if (TransferShouldStop()) {
        // Cut short by a cancel or the program closing: nothing went wrong to tell about.
        NoteError(request, "stopped");
        return;
    }
    ShowMessage(NamedString("ErrorOpeningDatabase"));
    NoteError(request, NamedString("ErrorOpeningDatabase"));
}

// Reads one database file as it downloads. False when the search is to start again with the
// pending text (already in localText); true when it has ended.
template <class Game>
bool ReadDatabaseFile(SearchRequest& request, HttpStream& file, int32_t kind,
                      std::string& localText, OnlineStatistics& statistics) {
    DatabaseFileReader<HttpStream> reader(file);
    CheatAdder adder(request.codesResults);
    SaveAdder saves(request.savesResults);
    DbHeader header;
    if (!reader.ReadHeader(header)) {
        DatabaseReadFailed(request);
        return true;
    }
    request.gamesTotal = header.games;
    request.entriesTotal = header.entries;
    if (kind == kSearchCodes) {
        statistics.gamesWithCodes = header.games;
        statistics.codes = header.entries;
        statistics.codesReported = true;
    } else {
        statistics.gamesWithSaves = header.games;
        statistics.saves = header.entries;
        statistics.savesReported = true;
    }
    Game game;
    // A kept codes game, read flat, and its cheats as the adder takes them.
    DbCodesEntries kept;
    std::vector<CheatAdder::EncodedCheat> encoded;
    for (uint32_t g = 0; g < header.games; ++g) {
        if (TakeRestart(request, localText)) {
            localText = ToLower1252(localText);
            return false;
        }
        if (TakeStop(request)) {
            return true;
        }
        // The name decides whether the rest of the record is kept or only read past.
        if (!reader.ReadString(game.name)) {
            DatabaseReadFailed(request);
            return true;
        }
        bool match = ToLower1252(game.name).find(localText) != std::string::npos;
        bool complete;
        if constexpr (std::is_same_v<Game, DbCodesGame>) {
            complete = match ? reader.ReadCodesEntries(kept) : reader.ReadCodesEntries(game, false);
        } else {
            complete = reader.ReadSavesEntries(game, match);
        }
        if (!complete) {
            DatabaseReadFailed(request);
            return true;
        }
        if (match) {
            std::lock_guard<std::mutex> guard(request.resultsLock);
            if constexpr (std::is_same_v<Game, DbCodesGame>) {
                encoded.clear();
                for (const DbCodesEntries::Entry& entry : kept.entries) {
                    encoded.push_back(
                        CheatAdder::EncodedCheat{kept.Text(entry.nameAt, entry.nameLength),
                                                 kept.Text(entry.notesAt, entry.notesLength),
                                                 kept.Text(entry.codesAt, entry.codesLength),
                                                 entry.codeCount, entry.flags & 1u});
                }
                adder.AddGame(game.name, encoded, request.codesAddedTo);
            } else {
                SaveEntry entry;
                for (DbSave& save : game.saves) {
                    entry.saveName = std::move(save.name);
                    entry.path = std::move(save.url);
                    entry.notes = std::move(save.notes);
                    AddSaveResult(request, saves, game.name, std::move(entry));
                }
            }
        }
        Post(request, WM_ONLINE_SEARCH_PARTIAL, kind);
    }
    if (!reader.ReadTrailer()) {
        DatabaseReadFailed(request);
    }
    return true;
}

void FileSearch(SearchRequest& request, const VersionInfo& info, OnlineStatistics& statistics) {
    {
        std::lock_guard<std::mutex> guard(request.resultsLock);
        EmptyCodesResults(request);
        EmptySavesResults(request);
    }
    std::string localText;
    {
        std::lock_guard<std::mutex> guard(request.searchLock);
        localText = request.text;
        request.textTaken = true;
    }
    localText = ToLower1252(localText);
    bool first = true;
    while (true) {
        int32_t kind = ReadKind(request);
        request.lastKind = kind;
        if (!first) {
            // Results of the abandoned text would not match the new one.
            ClearResults(request, kind);
        }
        first = false;
        if (TakeRestart(request, localText)) {
            localText = ToLower1252(localText);
            continue;
        }
        if (TakeStop(request)) {
            return;
        }
        HttpStream file;
        const std::string& url =
            kind == kSearchCodes ? info.codesDatabaseFile : info.savesDatabaseFile;
        if (!file.Open(url, DefaultHttpTimeouts())) {
            NoteError(request, "cannot open the database file " + url);
            return;
        }
        bool ended =
            kind == kSearchCodes
                ? ReadDatabaseFile<DbCodesGame>(request, file, kind, localText, statistics)
                : ReadDatabaseFile<DbSavesGame>(request, file, kind, localText, statistics);
        if (ended) {
            return;
        }
    }
}

}  // namespace

OnlineStatistics& TheOnlineStatistics() {
    static OnlineStatistics statistics;
    return statistics;
}

SearchRequest& TheSearchRequest() {
    static SearchRequest request;
    return request;
}

std::mutex& SearchLock() {
    return TheSearchRequest().searchLock;
}

void StartOrRedirectSearch(const std::string& text, int32_t kind, MessageTarget* mainWindow) {
    SearchRequest& request = TheSearchRequest();
    { std::lock_guard<std::mutex> wait(request.searchLock); }
    if (SearchRunning.load() == 1) {
        std::lock_guard<std::mutex> guard(request.searchLock);
        if (request.textTaken) {
            request.restart = true;
            request.kind = kind;
            request.pendingText = text;
        } else {
            request.kind = kind;
            request.text = text;
        }
        return;
    }
    SearchRunning = 1;
    {
        std::lock_guard<std::mutex> guard(request.resultsLock);
        EmptyCodesResults(request);
        request.lastError.clear();
    }
    {
        std::lock_guard<std::mutex> guard(request.searchLock);
        request.textTaken = false;
        request.notifyWindow = mainWindow;
        request.text = text;
        request.pendingText.clear();
        request.restart = false;
        request.kind = kind == kSearchSaves ? kSearchSaves : kSearchCodes;
    }
    request.stop = &AppClosing;
    AppClosing = 0;
    SetOnlineWorkerHandle(std::thread(SearchThreadProc, std::ref(request)));
}

void StopSearch() {
    TheSearchRequest().stop->store(1);
}

void SearchThreadProc(SearchRequest& request) {
    // A stop (cancel or close) also ends the transfer the search is waiting on.
    SetThreadStopFlag(request.stop);
    VersionInfo& info = request.info != nullptr ? *request.info : TheVersionInfo();
    OnlineStatistics& statistics =
        request.statistics != nullptr ? *request.statistics : TheOnlineStatistics();
    // A search that ends before it reads the kind still reports the kind it was started for.
    request.lastKind = ReadKind(request);
    InternetAutodial();
    if (ProgramCheckBeforeSearch(info, request.notifyWindow)) {
        if (info.UsesOdbcSearch()) {
            OdbcSearch(request, info, statistics);
        } else {
            FileSearch(request, info, statistics);
        }
    } else {
        NoteError(request, "the version file could not be read or asks for a newer program");
    }
    SetThreadStopFlag(nullptr);
    Post(request, WM_ONLINE_SEARCH_DONE, request.lastKind.load());
}

std::string SearchPattern(std::string_view text) {
    std::string pattern;
    pattern.reserve(text.size() + 2);
    for (char c : ToLower1252(text)) {
        // "%" and "_" typed by the user are the database's wildcards, as the query intends (the
        // text is a bound parameter, so they can do nothing else). "[" is escaped: SQL Server
        // reads it as the start of a set of characters, which no other engine does.
        if (c == kLikeEscape || c == '[') {
            pattern += kLikeEscape;
        }
        pattern += c;
    }
    return pattern + "%";
}

std::string FiguresPlatform(const std::string& platform) {
    return EqualsNoCase(platform, "Any") ? std::string("any") : ToLower1252(platform);
}

namespace {

std::string SqlLiteral(const std::string& text) {
    std::string literal = "'";
    for (char c : text) {
        literal += c;
        if (c == '\'') {
            literal += '\'';
        }
    }
    return literal + "'";
}

// One table's figures: a row per platform, as the search's filter lowers it, and one for every
// row. A platform named "any" in the data cannot be filtered for (the version file's "Any" asks
// for every row), so it has no row of its own.
void AppendTableFigures(std::vector<std::string>& statements, const std::string& table,
                        const std::string& gameColumn, const std::string& platformColumn,
                        const std::string& stamp) {
    const std::string into =
        FormatText("INSERT INTO %s (table_name, platform, row_count, game_count, exported_at) ",
                   kFiguresTable);
    statements.push_back(
        into + FormatText("SELECT %s, lower(%s), count(*), count(DISTINCT %s), %s FROM "
                          "%s WHERE %s IS NOT NULL AND lower(%s) <> 'any' GROUP BY "
                          "lower(%s)",
                          SqlLiteral(table).c_str(), platformColumn.c_str(), gameColumn.c_str(),
                          stamp.c_str(), table.c_str(), platformColumn.c_str(),
                          platformColumn.c_str(), platformColumn.c_str()));
    statements.push_back(into + FormatText("SELECT %s, 'any', count(*), count(DISTINCT %s), %s "
                                           "FROM %s",
                                           SqlLiteral(table).c_str(), gameColumn.c_str(),
                                           stamp.c_str(), table.c_str()));
}

}  // namespace

std::vector<std::string> BuildFiguresStatements(const VersionInfo& info,
                                                const std::string& exportTime) {
    std::vector<std::string> statements = {
        FormatText("DROP TABLE IF EXISTS %s", kFiguresTable),
        FormatText("CREATE TABLE %s (table_name varchar(254), platform varchar(254), row_count "
                   "bigint, game_count bigint, exported_at varchar(32))",
                   kFiguresTable),
    };
    const std::string stamp = SqlLiteral(exportTime);
    AppendTableFigures(statements, info.codesTable, info.codesGameNameColumn,
                       info.codesPlatformColumn, stamp);
    if (info.savesTable != info.codesTable) {
        AppendTableFigures(statements, info.savesTable, info.savesGameNameColumn,
                           info.savesPlatformColumn, stamp);
    }
    return statements;
}

void ForgetDatabaseFigures() {
    std::lock_guard<std::mutex> guard(FiguresLock());
    KnownFigures().clear();
}

std::string PlatformFilter(const std::string& column, const std::string& value) {
    if (EqualsNoCase(value, "Any")) {
        return std::string();
    }
    return FormatText(" WHERE lower(%s)='%s'", column.c_str(), ToLower1252(value).c_str());
}

namespace {

std::string QueryTail(const std::string& nameColumn, const std::string& table,
                      const std::string& platformColumn, const std::string& platformValue) {
    std::string sql = FormatText(" FROM %s", table.c_str());
    sql += FormatText(" WHERE ((LOWER(%s) LIKE ", nameColumn.c_str());
    // The pattern is the statement's one parameter; a backslash escapes nothing here on any engine.
    sql += FormatText("? ESCAPE '%c')", kLikeEscape);
    if (!EqualsNoCase(platformValue, "Any")) {
        sql += FormatText(" AND (LOWER(%s) = '%s'))", platformColumn.c_str(),
                          ToLower1252(platformValue).c_str());
    } else {
        sql += ")";
    }
    return sql;
}

}  // namespace

CutForm ChooseCutForm(const std::string& dbmsName, uint32_t convertFunctions) {
    if (EqualsNoCase(dbmsName, "PostgreSQL")) {
        return CutForm::Cast;
    }
    bool cast = (convertFunctions & SQL_FN_CVT_CAST) != 0;
    bool convert = (convertFunctions & SQL_FN_CVT_CONVERT) != 0;
    return cast && !convert ? CutForm::Cast : CutForm::Convert;
}

std::string CutToVarchar(CutForm form, size_t n, const std::string& column) {
    if (form == CutForm::Cast) {
        return FormatText("CAST(%s AS varchar(%zu))", column.c_str(), n);
    }
    return FormatText("CONVERT(varchar(%zu),%s)", n, column.c_str());
}

std::string BuildCodesQuery(const VersionInfo& info, CutForm form) {
    std::string sql =
        "SELECT " + CutToVarchar(form, 254, info.codesGameNameColumn) + " AS Gamename";
    sql += ", " + CutToVarchar(form, 254, info.codesCheatNameColumn) + " AS Cheatname";
    sql += ", " + CutToVarchar(form, 1022, info.codesCodesColumn) + " AS Codes";
    sql += ", " + CutToVarchar(form, 254, info.codesNotesColumn) + " AS Notes";
    return sql + QueryTail(info.codesGameNameColumn, info.codesTable, info.codesPlatformColumn,
                           info.codesPlatformValue);
}

bool SavesQueryHasNotes(const VersionInfo& info) {
    return !EqualsNoCase(info.savesNotesColumn, "NULL");
}

std::string BuildSavesQuery(const VersionInfo& info, CutForm form) {
    std::string sql =
        "SELECT " + CutToVarchar(form, 254, info.savesGameNameColumn) + " AS Gamename";
    sql += ", " + CutToVarchar(form, 254, info.savesSaveNameColumn) + " AS Savename, ";
    sql += CutToVarchar(form, 254, info.savesSavesColumn) + " AS Saves";
    if (SavesQueryHasNotes(info)) {
        sql += ", " + CutToVarchar(form, 254, info.savesNotesColumn) + " AS Notes";
    }
    return sql + QueryTail(info.savesGameNameColumn, info.savesTable, info.savesPlatformColumn,
                           info.savesPlatformValue);
}

namespace {

// A finished line of the code text: a code line, an on or off switch, or nothing. Letter case
// is ignored here, so the line may be given as it stands in the text: every letter these
// compare with is ASCII, and Windows-1252 lowers no other character to one of them.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool EqualsAsciiNoCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (LowerAscii(text[i]) != lower[i]) {
            return false;
        }
    }
    return true;
}

void TakeCodeLine(std::string_view line, Cheat& cheat) {
    size_t begin = line.find_first_not_of(" \t");
    size_t end = line.find_last_not_of(" \t");
    std::string_view trimmed =
        begin == std::string_view::npos ? std::string_view() : line.substr(begin, end - begin + 1);
    if (trimmed.size() == 8 && std::all_of(trimmed.begin(), trimmed.end(), IsHexDigit)) {
        std::string& code = cheat.codes.emplace_back(trimmed);
        for (char& c : code) {
            c = LowerAscii(c);
        }
    } else if (EqualsAsciiNoCase(line, ".on")) {
        cheat.flags = 1;
    } else if (EqualsAsciiNoCase(line, ".off")) {
        cheat.flags = 0;
    }
}

// Text with a carriage return: lowered and stripped of them into one buffer that every row
// reuses, a "<br>" seen when it ends the line being read (it cannot overlap itself, so this
// finds the same ones as a search from the left).
void MapCodeTextWithReturns(std::string_view codes, Cheat& cheat) {
    static thread_local std::string line;
    line.clear();
    for (char c : codes) {
        if (c == '\r') {
            continue;
        }
        if (c == '\n') {
            TakeCodeLine(line, cheat);
            line.clear();
            continue;
        }
        line.push_back(static_cast<char>(LowerChar1252(static_cast<unsigned char>(c))));
        if (c == '>' && line.size() >= 4 && line.compare(line.size() - 4, 4, "<br>") == 0) {
            line.resize(line.size() - 4);
            TakeCodeLine(line, cheat);
            line.clear();
        }
    }
    TakeCodeLine(line, cheat);
}

}  // namespace

bool MapCodesRow(std::string_view cheatName, std::string_view codes, std::string_view notes,
                 Cheat& cheat) {
    // One pass over the code text, as if it were lower-cased, stripped of every carriage return,
    // had each "<br>" turned into a line feed and were then cut into lines. Without a carriage
    // return (the usual text) the lines are read where they stand, nothing copied.
    cheat.name.assign(cheatName);
    cheat.notes.assign(notes);
    cheat.checked = 0;
    cheat.flags = 0;
    cheat.codes.clear();
    if (codes.find('\r') != std::string_view::npos) {
        MapCodeTextWithReturns(codes, cheat);
        return !cheat.codes.empty();
    }
    size_t start = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == '\n') {
            TakeCodeLine(codes.substr(start, i - start), cheat);
            start = i + 1;
        } else if (codes[i] == '>' && i - start >= 3 &&
                   EqualsAsciiNoCase(codes.substr(i - 3, 4), "<br>")) {
            TakeCodeLine(codes.substr(start, i - 3 - start), cheat);
            start = i + 1;
        }
    }
    TakeCodeLine(codes.substr(start), cheat);
    return !cheat.codes.empty();
}

SaveEntry MapSavesRow(std::string_view saveName, std::string_view saves, std::string_view notes,
                      const std::string& urlLocation) {
    // Every "<br>", "<p>" and line feed becomes a space, in one pass straight into the entry:
    // none of the three can overlap another or be formed by a replacement, so this is the same
    // as replacing each in turn.
    SaveEntry save;
    save.saveName.reserve(saveName.size());
    for (size_t i = 0; i < saveName.size(); ++i) {
        if (saveName[i] == '<' && saveName.compare(i, 4, "<br>") == 0) {
            save.saveName.push_back(' ');
            i += 3;
        } else if (saveName[i] == '<' && saveName.compare(i, 3, "<p>") == 0) {
            save.saveName.push_back(' ');
            i += 2;
        } else {
            save.saveName.push_back(saveName[i] == '\n' ? ' ' : saveName[i]);
        }
    }
    save.path.reserve(urlLocation.size() + saves.size());
    save.path.append(urlLocation).append(saves);
    save.notes = notes;
    return save;
}

}  // namespace kx

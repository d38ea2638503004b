// kx-export-db: the maker's side of the database files. Reads the online database over ODBC, with
// the tables and columns the version file names and the online search's own statements (every
// game, on the version file's platform), and writes the codes and saves database files that a
// program without ODBC search downloads.
//
//   kx-export-db VERSIONFILE CODESFILE SAVESFILE [--connect "ODBC CONNECTION STRING"]

#include <cstdio>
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
#include "platform/Win1252.h"
#include "res/Strings.h"

namespace kx {
namespace {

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

int Export(const std::string& versionPath, const std::string& codesPath,
           const std::string& savesPath, const std::string& connectOverride) {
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
    std::vector<DbCodesGame> codes;
    std::map<std::string, size_t> codesIndex;
    bool ok = ReadAll(
        db, BuildCodesQuery(info), {255, 255, 1023, 255}, [&](OdbcRecordset& set, size_t r) {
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
        ok &&
        ReadAll(db, BuildSavesQuery(info), {255, 255, 255, 255}, [&](OdbcRecordset& set, size_t r) {
            std::string game(set.Value(r, 0));
            if (game.empty()) {
                return;
            }
            SaveEntry save = MapSavesRow(set.Value(r, 1), set.Value(r, 2), set.Value(r, 3),
                                         info.savesUrlLocation);
            GameNamed(saves, savesIndex, game)
                .saves.push_back(
                    DbSave{std::move(save.saveName), std::move(save.notes), std::move(save.path)});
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
    return 0;
}

}  // namespace
}  // namespace kx

int main(int argc, char** argv) {
    std::vector<std::string> words;
    std::string connect;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "--help") {
            std::fputs(
                "usage: kx-export-db VERSIONFILE CODESFILE SAVESFILE [--connect STRING]\n"
                "Reads the online database over ODBC, as the version file describes it, and\n"
                "writes the codes and saves database files for programs without ODBC.\n"
                "  --connect STRING  the ODBC connection string (default: the version file's)\n"
                "  --help            show this help and exit\n",
                stdout);
            return 0;
        }
        if (word == "--connect" && i + 1 < argc) {
            connect = argv[++i];
        } else {
            words.push_back(word);
        }
    }
    if (words.size() != 3) {
        std::fprintf(stderr,
                     "usage: kx-export-db VERSIONFILE CODESFILE SAVESFILE [--connect STRING]\n");
        return 2;
    }
    return kx::Export(words[0], words[1], words[2], connect);
}

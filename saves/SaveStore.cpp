#include "saves/SaveStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <random>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/AtomicFile.h"
#include "platform/FolderLock.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/Win1252.h"
#include "res/Strings.h"
#include "saves/SaveFile.h"
#include "saves/SaveFolderIndex.h"

namespace kx {
namespace {

// A folder scan waits mostly on system calls; a few threads overlap them. Small folders are
// not worth a thread.
constexpr size_t kMaxScanWorkers = 4;
constexpr size_t kFilesPerWorker = 64;
// A stamp is one system call: a thread is worth it for fewer files than reading needs.
constexpr size_t kStampsPerWorker = 256;
// Names tried for one new save file before giving up.
constexpr int kMaxNameAttempts = 1000;

// Folding of one byte by table: a folder scan folds every file name, game name and save name.
const std::array<unsigned char, 256>& LowerTable() {
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (int c = 0; c < 256; ++c) {
            t[c] = LowerChar1252(static_cast<unsigned char>(c));
        }
        return t;
    }();
    return table;
}

void FoldInto(std::string_view text, std::string& out) {
    const auto& lower = LowerTable();
    out.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        out[i] = static_cast<char>(lower[static_cast<unsigned char>(text[i])]);
    }
}

std::string Folded(std::string_view text) {
    std::string out;
    FoldInto(text, out);
    return out;
}

// "*" and "?" of a file-find pattern, letters compared as the original's file system did:
// ignoring case.
bool MatchesNoCase(std::string_view pattern, std::string_view name) {
    const auto& lower = LowerTable();
    size_t p = 0;
    size_t n = 0;
    size_t starAt = std::string_view::npos;
    size_t resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || lower[static_cast<unsigned char>(pattern[p])] ==
                                             lower[static_cast<unsigned char>(name[n])])) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Anything already at the path, even a file this user may not read, takes the name.
void AppendLettersAndDigits(std::string& out, const std::string& text) {
    int kept = 0;
    for (char c : text) {
        if (kept == 8) {
            break;
        }
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out.push_back(c);
            ++kept;
        }
    }
}

unsigned RandomBelow(unsigned limit) {
    static thread_local std::mt19937 random{std::random_device{}()};
    return static_cast<unsigned>(random() % limit);
}

std::string ForMessage(const std::string& path) {
    return Utf8To1252(path).value_or(path);
}

// A name in the folder for an imported file whose own name is held by a different save:
// "Name_1.qbs", "Name_2.qbs", ...
bool FreeNameBeside(const std::string& destination, std::string& freePath) {
    std::string stem = StripExtension(destination);
    std::string extension = destination.substr(stem.size());
    for (int n = 1; n < 1000; ++n) {
        std::string candidate = stem + "_" + std::to_string(n) + extension;
        if (!PathTaken(candidate)) {
            freePath = candidate;
            return true;
        }
    }
    return false;
}

}  // namespace

namespace {

uint64_t SaveKey(size_t game, std::string_view saveName) {
    const auto& lower = LowerTable();
    uint64_t hash = 1469598103934665603ull ^ (game * 0x9E3779B97F4A7C15ull);
    for (char c : saveName) {
        hash ^= lower[static_cast<unsigned char>(c)];
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

SaveAdder::SaveAdder(SaveStore& store) : store_(store) {
    games_.reserve(store.games.size());
    for (size_t g = 0; g < store.games.size(); ++g) {
        games_.emplace(Folded(store.games[g].gameName), g);  // keeps the first
        for (const SaveEntry& save : store.games[g].saves) {
            saveKeys_.insert(SaveKey(g, save.saveName));
        }
    }
}

size_t SaveAdder::FindGame(std::string_view gameName) {
    if (haveLast_ && gameName == lastGameName_) {
        return lastGame_;
    }
    FoldInto(gameName, folded_);
    auto game = games_.find(folded_);
    return game == games_.end() ? store_.games.size() : game->second;
}

bool SaveAdder::Taken(size_t game, std::string_view saveName, uint64_t key) const {
    if (game >= store_.games.size() || !saveKeys_.contains(key)) {
        return false;
    }
    for (const SaveEntry& save : store_.games[game].saves) {
        if (EqualsNoCase(save.saveName, saveName)) {
            return true;
        }
    }
    return false;
}

bool SaveAdder::Add(std::string_view gameName, SaveEntry&& entry) {
    if (gameName.empty()) {
        return false;
    }
    size_t game = FindGame(gameName);
    uint64_t key = SaveKey(game, entry.saveName);
    if (Taken(game, entry.saveName, key)) {
        return false;
    }
    if (game == store_.games.size()) {
        FoldInto(gameName, folded_);
        games_.emplace(folded_, game);
        store_.games.push_back(SaveGame{std::string(gameName), {}, 0});
    }
    saveKeys_.insert(key);
    store_.games[game].saves.push_back(std::move(entry));
    lastGameName_.assign(gameName);
    lastGame_ = game;
    haveLast_ = true;
    return true;
}

void SaveStore::Clear() {
    games.clear();
    totalBytes = 0;
}

namespace {

// Runs work(k) for every k below count, shared among a few threads when there are enough items
// to be worth one; work must not depend on which thread runs it.
template <class Work>
void ForEachOnWorkers(size_t count, size_t perWorker, const Work& work) {
    std::atomic<size_t> next{0};
    auto run = [&] {
        for (size_t k = next++; k < count; k = next++) {
            work(k);
        }
    };
    size_t workers = std::min({size_t{std::max(1u, std::thread::hardware_concurrency())},
                               kMaxScanWorkers, (count + perWorker - 1) / perWorker});
    std::vector<std::thread> helpers;
    for (size_t w = 1; w < workers; ++w) {
        try {
            helpers.emplace_back(run);
        } catch (const std::system_error&) {
            break;  // fewer helpers; this thread does the rest
        }
    }
    run();
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

}  // namespace

void SaveStore::LoadDirectory(const std::string& pattern, const std::string& indexPath) {
    this->pattern = pattern;
    filesReadByLastLoad = 0;
    size_t slash = pattern.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
    std::string namePattern = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) {
        return;
    }
    // The names are kept one after another in one buffer, each ended by a NUL for the system
    // calls, and their folded spellings at the same places in another: a folder of thousands
    // of saves costs two growing buffers, not two strings per file.
    struct Found {
        uint32_t at;
        uint32_t length;
    };
    std::vector<Found> found;
    std::string names;
    std::string folded;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == ".." || !MatchesNoCase(namePattern, name)) {
            continue;
        }
        if (entry->d_type == DT_REG || ((entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) &&
                                        IsRegularFile(folder + std::string(name)))) {
            found.push_back(
                Found{static_cast<uint32_t>(names.size()), static_cast<uint32_t>(name.size())});
            names.append(name).push_back('\0');
        }
    }
    FoldInto(names, folded);
    auto nameOf = [&names](const Found& f) {
        return std::string_view(names).substr(f.at, f.length);
    };
    auto foldedOf = [&folded](const Found& f) {
        return std::string_view(folded).substr(f.at, f.length);
    };
    // The original's file system listed names in an order that ignores letter case; sorting
    // the same way makes the first spelling of a game name the same on every start.
    std::sort(found.begin(), found.end(), [&](const Found& a, const Found& b) {
        std::string_view fa = foldedOf(a);
        std::string_view fb = foldedOf(b);
        return fa != fb ? fa < fb : nameOf(a) < nameOf(b);
    });
    // The files are indexed by a few threads at once (each file's result kept at its place in
    // the name order); messages and the merge then follow that order on this thread, so the
    // store comes out the same however the work was shared.
    // With an index file, a file whose stamp is the one it was indexed with is not opened.
    struct Indexed {
        SaveFileStatus status = SaveFileStatus::kOk;
        SaveRecord record;
        FileStamp stamp;
        const IndexedSaveView* known = nullptr;
        bool stamped = false;
    };
    const bool useIndex = !indexPath.empty();
    const int64_t scanStart = FileClockNowNs();
    SaveFolderIndex index;
    if (useIndex) {
        index.Load(indexPath, folder);
    }
    std::vector<Indexed> indexed(found.size());
    int dirFd = ::dirfd(dir);
    // Asking each file for its stamp waits on the system, so a few threads share it too; the
    // index is then consulted here, and only the files it does not know are opened and read.
    if (useIndex) {
        ForEachOnWorkers(found.size(), kStampsPerWorker, [&](size_t i) {
            indexed[i].stamped = StampOf(dirFd, names.data() + found[i].at, indexed[i].stamp);
        });
    }
    std::vector<size_t> toRead;
    toRead.reserve(useIndex && index.Loaded() ? 0 : found.size());
    for (size_t i = 0; i < found.size(); ++i) {
        Indexed& item = indexed[i];
        item.known = item.stamped ? index.Find(nameOf(found[i]), item.stamp, i) : nullptr;
        if (item.known == nullptr) {
            toRead.push_back(i);
        }
    }
    ForEachOnWorkers(toRead.size(), kFilesPerWorker, [&](size_t k) {
        size_t i = toRead[k];
        indexed[i].status =
            IndexSaveFileAt(dirFd, std::string(nameOf(found[i])), indexed[i].record);
    });
    ::closedir(dir);

    filesReadByLastLoad = toRead.size();
    if (useIndex && (!index.Loaded() || !toRead.empty() || found.size() != index.Size())) {
        SaveFolderIndex fresh;
        for (size_t i = 0; i < found.size(); ++i) {
            const Indexed& item = indexed[i];
            if (!item.stamped) {
                continue;
            }
            if (item.known != nullptr) {
                fresh.Keep(
                    nameOf(found[i]),
                    IndexedSave{item.stamp, item.known->status, std::string(item.known->gameName),
                                std::string(item.known->saveName), std::string(item.known->notes),
                                item.known->version, item.known->dataLength},
                    scanStart);
            } else {
                fresh.Keep(
                    nameOf(found[i]),
                    IndexedSave{item.stamp, item.status, item.record.gameName, item.record.saveName,
                                item.record.notes, item.record.version, item.record.dataLength},
                    scanStart);
            }
        }
        fresh.Write(indexPath, folder);
    }

    SaveAdder adder(*this);
    for (size_t i = 0; i < found.size(); ++i) {
        Indexed& item = indexed[i];
        std::string path;
        path.reserve(folder.size() + found[i].length);
        path.append(folder).append(nameOf(found[i]));
        SaveEntry entry;
        std::string_view gameName;
        if (item.known != nullptr) {
            ShowSaveFileRefusal(item.known->status, path);
            totalBytes += item.known->dataLength;
            gameName = item.known->gameName;
            entry.saveName.assign(item.known->saveName);
            entry.notes.assign(item.known->notes);
            entry.version = item.known->version;
            entry.flags = 1;
            entry.path = std::move(path);
        } else {
            ShowSaveFileRefusal(item.status, path);
            totalBytes += item.record.dataLength;
            gameName = item.record.gameName;
            entry = EntryOf(std::move(item.record), std::move(path));
        }
        adder.Add(gameName, std::move(entry));
    }
}

SaveEntry SaveStore::EntryOf(SaveRecord&& record, std::string&& path) {
    SaveEntry entry;
    entry.saveName = std::move(record.saveName);
    entry.notes = std::move(record.notes);
    entry.checked = 0;
    entry.flags = 1;
    entry.path = std::move(path);
    entry.version = record.version;
    return entry;
}

void SaveStore::AddSaveFile(const std::string& path) {
    SaveRecord record;
    ReadSaveFileInfo(path, record);
    totalBytes += record.dataLength;
    std::string gameName = record.gameName;
    AddEntry(gameName, EntryOf(std::move(record), std::string(path)));
}

void SaveStore::AddEntry(const std::string& gameName, const SaveEntry& entry) {
    if (gameName.empty()) {
        return;
    }
    for (SaveGame& game : games) {
        if (!EqualsNoCase(game.gameName, gameName)) {
            continue;
        }
        for (const SaveEntry& save : game.saves) {
            if (EqualsNoCase(save.saveName, entry.saveName)) {
                return;
            }
        }
        game.saves.push_back(entry);
        return;
    }
    SaveGame game;
    game.gameName = gameName;
    game.checkState = 0;
    game.saves.push_back(entry);
    games.push_back(std::move(game));
}

void SaveStore::RemoveSave(bool deleteFile, const std::string& gameName,
                           const std::string& saveName) {
    auto game = std::find_if(games.begin(), games.end(),
                             [&](const SaveGame& g) { return g.gameName == gameName; });
    if (game == games.end()) {
        return;
    }
    auto save = std::find_if(game->saves.begin(), game->saves.end(),
                             [&](const SaveEntry& s) { return s.saveName == saveName; });
    if (save == game->saves.end()) {
        return;
    }
    if (deleteFile) {
        ::unlink(save->path.c_str());
    }
    game->saves.erase(save);
    if (game->saves.empty()) {
        games.erase(game);
    }
}

void SaveStore::SortStore() {
    // Stable, as the adjacent swaps of a bubble sort are: names equal but for case keep their
    // order. The pages ask on every refill, mostly of a store already in order, which is then
    // only checked.
    auto gameLess = [](const SaveGame& a, const SaveGame& b) {
        return CompareNoCase(a.gameName, b.gameName) < 0;
    };
    auto saveLess = [](const SaveEntry& a, const SaveEntry& b) {
        return CompareNoCase(a.saveName, b.saveName) < 0;
    };
    if (!std::is_sorted(games.begin(), games.end(), gameLess)) {
        std::stable_sort(games.begin(), games.end(), gameLess);
    }
    for (SaveGame& game : games) {
        if (!std::is_sorted(game.saves.begin(), game.saves.end(), saveLess)) {
            std::stable_sort(game.saves.begin(), game.saves.end(), saveLess);
        }
    }
}

void SaveStore::ToggleAllSaveChecks() {
    int32_t value = SaveCount() != CheckedSaveCount() ? 1 : 0;
    for (SaveGame& game : games) {
        game.checkState = value;
        for (SaveEntry& save : game.saves) {
            save.checked = value;
        }
    }
}

void SaveStore::DeleteCheckedSaves() {
    // Each checked entry is removed itself rather than looked up again by name: a game renamed
    // to the name of another would otherwise send the lookup to the wrong game and leave the
    // checked file behind.
    for (SaveGame& game : games) {
        for (const SaveEntry& save : game.saves) {
            if (save.checked == 1) {
                ::unlink(save.path.c_str());
            }
        }
        std::erase_if(game.saves, [](const SaveEntry& s) { return s.checked == 1; });
    }
    std::erase_if(games, [](const SaveGame& g) { return g.saves.empty(); });
    for (SaveGame& game : games) {
        game.checkState = 0;
    }
}

bool SaveStore::MakeUniqueSaveFileName(const std::string& gameName, const std::string& saveName,
                                       std::string& outPath, const std::string& directory,
                                       const std::string& extension) {
    unsigned fourDigits = static_cast<unsigned>(::getpid() % 100) * 100 + RandomBelow(100);
    return MakeUniqueSaveFileName(gameName, saveName, outPath, directory, extension, fourDigits);
}

bool SaveStore::MakeUniqueSaveFileName(const std::string& gameName, const std::string& saveName,
                                       std::string& outPath, const std::string& directory,
                                       const std::string& extension, unsigned fourDigits) {
    std::string base = directory;
    AppendLettersAndDigits(base, gameName);
    AppendLettersAndDigits(base, saveName);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%2.2u%2.2u", (fourDigits / 100) % 100, fourDigits % 100);
    base += digits;
    for (int n = 0; n < 100; ++n) {
        std::snprintf(digits, sizeof digits, "%2.2d", n);
        std::string candidate = base + digits + extension;
        if (!PathTaken(candidate)) {
            outPath = candidate;
            return true;
        }
    }
    outPath = base;
    return false;
}

bool SaveStore::ImportSaveFile(const std::string& path, std::string* storedPath) {
    ReadFileStatus opened = ReadFileStatus::kOk;
    int fd = OpenRegularFileAt(AT_FDCWD, path, opened);
    if (fd < 0) {
        ShowMessage(FormatText(LoadString(Str::CantReadSaveFile).c_str(), ForMessage(path).c_str()),
                    MB_ICONEXCLAMATION);
        return false;
    }
    ::close(fd);
    std::string name = FileNameOf(path);
    // Only "*.qbs" is listed at the next start; a file named otherwise would vanish from the
    // store.
    if (!EndsWithNoCase(name, ".qbs")) {
        name += ".qbs";
    }
    std::string folder = SavedGamesDirectory();
    std::string destination = folder + name;

    SaveRecord record;
    if (!ReadSaveFile(path, record)) {
        return false;
    }
    if (record.data.size() < kGameHeaderIdSize) {
        // Stored, it could never be restored nor exported: the user hears so now, not then.
        ShowMessage(FormatText(NamedString("SaveTooShortToUse").c_str(),
                               ForMessage(FileNameOf(path)).c_str()),
                    MB_ICONEXCLAMATION);
        return false;
    }
    // Another process importing at the same moment picks its names after this one is done; no
    // name is chosen without that turn.
    FolderLock lock(MakeSavedGamesDirectory() ? folder : std::string());
    if (!lock.Held()) {
        ShowMessage(
            FormatText(LoadString(Str::CantWriteSaveFile).c_str(), ForMessage(folder).c_str()),
            MB_ICONEXCLAMATION);
        return false;
    }
    if (PathTaken(destination)) {
        std::string existing;
        SaveRecord written = record;
        written.magic = kSaveMagic;
        written.checksum = SaveChecksum(written.data.data(), written.data.size());
        if (SameFile(path, destination) ||
            (ReadWholeFile(destination, existing) && existing == SerializeSaveFile(written))) {
            AddSaveFile(destination);  // the save is already there
            if (storedPath) {
                *storedPath = destination;
            }
            return true;
        }
    }
    // A save with the game and save names of another would be hidden behind it.
    record.saveName = DistinctSaveName(record.gameName, record.saveName, folder, {});
    if (!WriteNewSaveFileBeside(destination, record, folder)) {
        return false;
    }
    AddSaveFile(destination);
    if (storedPath) {
        *storedPath = destination;
    }
    return true;
}

bool SaveStore::WriteNewSaveFileBeside(std::string& destination, SaveRecord& record,
                                       const std::string& folder) {
    std::string wanted = destination;
    for (int n = 0; n < kMaxNameAttempts; ++n) {
        if (n > 0 && !FreeNameBeside(wanted, destination) &&
            !MakeUniqueSaveFileName(record.gameName, record.saveName, destination, folder,
                                    ".qbs")) {
            break;
        }
        switch (WriteNewSaveFile(destination, record)) {
            case NewFileResult::kWritten:
                return true;
            case NewFileResult::kFailed:
                return false;  // 256 has been shown
            case NewFileResult::kTaken:
                break;  // taken since it was looked at: the next free name
        }
    }
    ShowMessage(FormatText(LoadString(Str::CantWriteSaveFile).c_str(), ForMessage(wanted).c_str()),
                MB_ICONEXCLAMATION);
    return false;
}

std::string SaveStore::DistinctSaveName(const std::string& gameName, const std::string& saveName,
                                        const std::string& folder,
                                        const std::string& exceptPath) const {
    std::string game = Folded(gameName);
    std::unordered_set<std::string> taken;
    for (const SaveGame& stored : games) {
        if (Folded(stored.gameName) != game) {
            continue;
        }
        for (const SaveEntry& save : stored.saves) {
            if (exceptPath.empty() || !SameFile(save.path, exceptPath)) {
                taken.insert(Folded(save.saveName));
            }
        }
    }
    // The folder may hold saves this store has not listed (another process wrote them).
    if (DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str())) {
        int dirFd = ::dirfd(dir);
        while (const dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (!MatchesNoCase("*.qbs", name) ||
                (!exceptPath.empty() && SameFile(folder + name, exceptPath))) {
                continue;
            }
            SaveRecord record;
            if (IndexSaveFileAt(dirFd, name, record) == SaveFileStatus::kOk &&
                Folded(record.gameName) == game) {
                taken.insert(Folded(record.saveName));
            }
        }
        ::closedir(dir);
    }
    std::string distinct = saveName;
    for (int n = 2; taken.count(Folded(distinct)) != 0; ++n) {
        distinct = saveName + " (" + std::to_string(n) + ")";
    }
    return distinct;
}

bool SaveStore::CopyWholeFile(const std::string& source, const std::string& destination) {
    std::string bytes;
    if (!ReadWholeFile(source, bytes) || bytes.empty()) {
        return false;
    }
    return WriteFileAtomically(destination, bytes);
}

int SaveStore::SaveCount() const {
    int count = 0;
    for (const SaveGame& game : games) {
        count += static_cast<int>(game.saves.size());
    }
    return count;
}

int SaveStore::CheckedSaveCount() const {
    int count = 0;
    for (const SaveGame& game : games) {
        for (const SaveEntry& save : game.saves) {
            count += save.checked == 1 ? 1 : 0;
        }
    }
    return count;
}

SaveStore& PcSaveStore() {
    static SaveStore store;
    return store;
}

std::string PcSaveStorePattern() {
    return SavedGamesDirectory() + "*.qbs";
}

std::string PcSaveStoreIndexPath() {
    std::string folder = SavedGamesDirectory();
    if (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    return folder + ".index";
}

}  // namespace kx

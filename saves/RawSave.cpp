/*
 * Converts between stored save files and raw save-memory images. Export reads a save file, drops
 * the GameHeaderId from the front of its data, optionally reverses 8-byte EEPROM blocks, and
 * writes the rest atomically; the batch export claims each path in a set shared across the run so
 * no two images get the same name. Import reads the raw file up to the largest legal image, strips
 * a clock footer, checks the size, optionally swaps, and asks the user when the size is new for
 * that game. It then puts the origin's header in front and writes a new backup-versioned save at a
 * free path, adding it to the store.
 */
#include "saves/RawSave.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <set>

#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/Win1252.h"
#include "res/Strings.h"
#include "saves/BackupName.h"
#include "saves/SaveStore.h"

namespace kx {
namespace {

// Counted in bytes, so a cut can land anywhere in the name; the extension is added after the cut.
constexpr size_t kMaxRawNameBytes = 120;
constexpr const char* kRawExtension = ".sav";

// Messages are built in Windows-1252; a path that cannot be converted is shown as its UTF-8 bytes.
std::string ForMessage(const std::string& path) {
    return Utf8To1252(path).value_or(path);
}

void ShowCannotWrite(const std::string& path) {
    ShowMessage(FormatText(LoadString(Str::CantWriteSaveFile).c_str(), ForMessage(path).c_str()),
                MB_ICONEXCLAMATION);
}

// ASCII only: every byte of a multi-byte UTF-8 character fails here and becomes '_'.
bool SafeNameByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
           c == '-' || c == '_' || c == '(' || c == ')';
}

// Reads a whole save with its header; 258 when the data cannot hold the header.
bool ReadSaveWithHeader(const std::string& path, SaveRecord& record) {
    if (!ReadSaveFile(path, record)) {
        return false;
    }
    // Without a full header there is no image to split off, so the record is refused even though
    // it parsed.
    if (record.data.size() < kGameHeaderIdSize) {
        ShowMessageId(Str::NotASaveFile, MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

// Tries fileName itself, then "stem (2).sav" up to "stem (9999).sav"; a path is taken only when it
// is absent on disk and not yet in used, and inserting it claims it for later calls. The stem cut
// assumes fileName ends in kRawExtension, as RawSaveFileName guarantees. Empty when all are taken.
std::string FreeNameIn(const std::string& folder, const std::string& fileName,
                       std::set<std::string>& used) {
    std::string stem = fileName.substr(0, fileName.size() - std::strlen(kRawExtension));
    for (int n = 1; n < 10000; ++n) {
        std::string candidate =
            n == 1 ? fileName : stem + " (" + std::to_string(n) + ")" + kRawExtension;
        std::string path = JoinPath(folder, candidate);
        if (!PathTaken(path) && used.insert(path).second) {
            return path;
        }
    }
    return {};
}

// A game renamed in the store ("STARFALL RCR" kept as "Starfall Racer") keeps its name for an
// image imported like one of its saves.
std::string ImportGameName(const RawSaveOrigin& origin) {
    // An import like a stored save keeps that save's game name; otherwise the name is the header's
    // title.
    if (!origin.fromCartridge && !origin.likeGameName.empty()) {
        return origin.likeGameName;
    }
    return GameNameOfHeader(origin.header);
}

std::string ImportNotes(const std::string& rawPath, const RawSaveOrigin& origin) {
    std::string file = ForMessage(FileNameOf(rawPath));
    // Both note forms name the raw file; the from-save form also names the save it was taken like.
    if (origin.fromCartridge) {
        return FormatText(NamedString("RawSaveNotesFromCart").c_str(), file.c_str());
    }
    return FormatText(NamedString("RawSaveNotesFromSave").c_str(), file.c_str(),
                      origin.likeSaveName.c_str());
}

// False when the user declined an image whose size none of the game's stored saves has.
bool SizeAccepted(const SaveStore& store, const RawSaveOrigin& origin, uint32_t size) {
    std::vector<uint32_t> known = KnownImageSizesOf(store, origin);
    // With no readable saves of the game there is nothing to compare against, so any size passes
    // silently.
    if (known.empty() || std::find(known.begin(), known.end(), size) != known.end()) {
        return true;
    }
    std::string game = ImportGameName(origin);
    // known.front() is the like-save's size when that save was readable, since KnownImageSizesOf
    // reads it first.
    return ShowMessage(
               FormatText(NamedString("RawSaveOtherSize").c_str(), game.c_str(),
                          static_cast<unsigned>(known.front()), static_cast<unsigned>(size)),
               MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void ShowSwapNotEeprom(const std::string& path, uint64_t size) {
    ShowMessage(
        FormatText(NamedString("RawSaveSwapNotEeprom").c_str(),
                   ForMessage(FileNameOf(path)).c_str(), static_cast<unsigned long long>(size)),
        MB_ICONEXCLAMATION);
}

enum class SwapWhen {
    Never,
    Asked,   // swap, and refuse an image that is not EEPROM-sized
    Eeprom,  // swap the EEPROM-sized images, write the others as they are
};

// Reads the whole save and copies everything after the header as the image; any failure has
// already shown its message.
bool WriteRawImage(const std::string& savePath, const std::string& rawPath, SwapWhen swap) {
    SaveRecord record;
    if (!ReadSaveWithHeader(savePath, record)) {
        return false;
    }
    std::string image(reinterpret_cast<const char*>(record.data.data()) + kGameHeaderIdSize,
                      record.data.size() - kGameHeaderIdSize);
    if (swap == SwapWhen::Asked && !IsEepromSize(image.size())) {
        ShowSwapNotEeprom(savePath, image.size());
        return false;
    }
    // In Eeprom mode an image of another size falls through and is written unswapped.
    if (swap != SwapWhen::Never && IsEepromSize(image.size())) {
        SwapEepromBlocks(image);
    }
    if (!WriteFileAtomically(rawPath, image)) {
        ShowCannotWrite(rawPath);
        return false;
    }
    return true;
}

}  // namespace

bool IsSaveMemorySize(uint64_t size) {
    return std::find(kSaveMemorySizes.begin(), kSaveMemorySizes.end(), size) !=
           kSaveMemorySizes.end();
}

bool IsEepromSize(uint64_t size) {
    return size == 512 || size == 8192;
}

bool IsEepromRawFileSize(uint64_t size) {
    // The size > kClockFooterSize test keeps the subtraction from wrapping; 528 (512 + 16) and
    // 8208 (8192 + 16) both pass.
    return IsEepromSize(size) || (size > kClockFooterSize && IsEepromSize(size - kClockFooterSize));
}

// Reads without ReadSaveFile so that no message is shown for a bad file.
std::optional<uint32_t> StoredImageSize(const std::string& savePath) {
    std::string bytes;
    SaveRecord record;
    if (!ReadWholeFile(savePath, bytes) || ParseSaveFile(bytes, record) != SaveFileStatus::kOk ||
        record.data.size() < kGameHeaderIdSize) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(record.data.size() - kGameHeaderIdSize);
}

void SwapEepromBlocks(std::string& bytes) {
    // The test at + 8 <= size leaves a partial tail block alone: for 10 bytes, bytes 0-7 are
    // reversed and bytes 8-9 stay.
    for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + 8));
    }
}

bool ExportRawSave(const std::string& savePath, const std::string& rawPath,
                   const RawSaveOptions& options) {
    return WriteRawImage(savePath, rawPath, options.eepromSwap ? SwapWhen::Asked : SwapWhen::Never);
}

// Example: "Starfall Racer" and "Lap 3: été" join to "Starfall Racer - Lap 3: été"; the colon and
// each two-byte "é" become "_", a repeat "_" is dropped, and the trailing "_" is trimmed, giving
// "Starfall Racer - Lap 3_ _t.sav".
std::string RawSaveFileName(const std::string& gameName, const std::string& saveName) {
    std::string joined = gameName + " - " + saveName;
    std::string name;
    for (unsigned char c : joined) {
        char safe = SafeNameByte(c) ? static_cast<char>(c) : '_';
        // A run of replaced bytes or spaces says no more than one of them.
        if ((safe == '_' || safe == ' ') && !name.empty() && name.back() == safe) {
            continue;
        }
        name += safe;
    }
    // Leading and trailing spaces, dashes and underscores make awkward names.
    size_t first = name.find_first_not_of(" -_");
    size_t last = name.find_last_not_of(" -_");
    // npos only when every byte is a space, dash or underscore, which yields an empty name.
    name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    if (name.size() > kMaxRawNameBytes) {
        name.resize(kMaxRawNameBytes);
    }
    if (name.empty()) {
        name = "save";
    }
    return name + kRawExtension;
}

std::vector<std::string> ExportCheckedRawSaves(const SaveStore& store, const std::string& folder,
                                               const RawSaveOptions& options) {
    std::vector<std::string> written;
    std::set<std::string> used;
    for (const SaveGame& game : store.games) {
        for (const SaveEntry& save : game.saves) {
            // Only check state 1 is exported; every other state is skipped.
            if (save.checked != 1) {
                continue;
            }
            std::string path =
                FreeNameIn(folder, RawSaveFileName(game.gameName, save.saveName), used);
            // All 9999 candidates are taken; the message names the unnumbered file name.
            if (path.empty()) {
                ShowCannotWrite(JoinPath(folder, RawSaveFileName(game.gameName, save.saveName)));
                continue;
            }
            // Eeprom mode, unlike the single export, writes a non-EEPROM save of a batch unswapped
            // instead of refusing it.
            if (WriteRawImage(save.path, path,
                              options.eepromSwap ? SwapWhen::Eeprom : SwapWhen::Never)) {
                written.push_back(path);
            }
        }
    }
    return written;
}

bool RawSaveOriginFromSave(const std::string& savePath, RawSaveOrigin& origin) {
    SaveRecord record;
    if (!ReadSaveWithHeader(savePath, record)) {
        return false;
    }
    // Resetting clears fromCartridge and any fields left over from an earlier origin.
    origin = RawSaveOrigin{};
    // ReadSaveWithHeader has ensured the data holds at least kGameHeaderIdSize bytes.
    std::memcpy(origin.header.data(), record.data.data(), kGameHeaderIdSize);
    origin.likeSavePath = savePath;
    origin.likeSaveName = record.saveName;
    origin.likeGameName = record.gameName;
    return true;
}

std::vector<uint32_t> KnownImageSizesOf(const SaveStore& store, const RawSaveOrigin& origin) {
    const std::string title = GameNameOfHeader(origin.header);
    const std::string filedUnder = ImportGameName(origin);
    // The like-save goes first, then every save filed under the header's title or the import's
    // game name, matched case-insensitively, without repeating the like-save.
    std::vector<std::string> paths;
    if (!origin.likeSavePath.empty()) {
        paths.push_back(origin.likeSavePath);
    }
    for (const SaveGame& game : store.games) {
        if (EqualsNoCase(game.gameName, title) || EqualsNoCase(game.gameName, filedUnder)) {
            for (const SaveEntry& save : game.saves) {
                if (save.path != origin.likeSavePath) {
                    paths.push_back(save.path);
                }
            }
        }
    }
    std::vector<uint32_t> sizes;
    for (const std::string& path : paths) {
        std::string bytes;
        SaveRecord record;
        // Quietly: a save that cannot be read says nothing about this game's sizes.
        if (!ReadWholeFile(path, bytes) || ParseSaveFile(bytes, record) != SaveFileStatus::kOk ||
            record.data.size() < kGameHeaderIdSize ||
            std::memcmp(record.data.data(), origin.header.data(), kGameHeaderIdSize) != 0) {
            continue;
        }
        uint32_t size = static_cast<uint32_t>(record.data.size() - kGameHeaderIdSize);
        // Sizes are kept once each, in the order first seen.
        if (std::find(sizes.begin(), sizes.end(), size) == sizes.end()) {
            sizes.push_back(size);
        }
    }
    return sizes;
}

bool ImportRawSave(SaveStore& store, const std::string& rawPath, const RawSaveOrigin& origin,
                   const std::string& saveName, std::string* storedPath,
                   const RawSaveOptions& options) {
    std::string image;
    // The size is checked before anything is read: a huge (or sparse) file is refused at once.
    ReadFileStatus read = ReadRegularFile(rawPath, image, kMaxRawImageBytes);
    if (read != ReadFileStatus::kOk && read != ReadFileStatus::kTooLarge) {
        ShowMessage(
            FormatText(LoadString(Str::CantReadSaveFile).c_str(), ForMessage(rawPath).c_str()),
            MB_ICONEXCLAMATION);
        return false;
    }
    // When the file is too large the image was not read, so the size for the message comes from
    // the file itself; a negative result is shown as 0.
    int64_t size = read == ReadFileStatus::kTooLarge ? FileSize(rawPath)
                                                     : static_cast<int64_t>(image.size());
    // A footer is assumed only when the raw size is not itself a save memory size: 8208 becomes
    // 8192, while 32768 stays whole.
    bool footer = read == ReadFileStatus::kOk && !IsSaveMemorySize(image.size()) &&
                  image.size() > kClockFooterSize &&
                  IsSaveMemorySize(image.size() - kClockFooterSize);
    if (footer) {
        image.resize(image.size() - kClockFooterSize);
    }
    if (read == ReadFileStatus::kTooLarge || !IsSaveMemorySize(image.size())) {
        ShowMessage(FormatText(NamedString("RawSaveWrongSize").c_str(),
                               ForMessage(FileNameOf(rawPath)).c_str(),
                               static_cast<unsigned long long>(size < 0 ? 0 : size)),
                    MB_ICONEXCLAMATION);
        return false;
    }
    // Swapping comes after the footer is stripped, so only the image is reordered.
    if (options.eepromSwap) {
        if (!IsEepromSize(image.size())) {
            ShowSwapNotEeprom(rawPath, image.size());
            return false;
        }
        SwapEepromBlocks(image);
    }
    // The image is at most 131072 bytes here, so the cast to uint32_t loses nothing.
    if (!SizeAccepted(store, origin, static_cast<uint32_t>(image.size()))) {
        return false;
    }
    SaveRecord record;
    record.version = kSaveVersionBackup;
    record.gameName = ImportGameName(origin);
    if (record.gameName.empty()) {
        // The store files a save under its game name and drops one without; a title of NULs
        // still needs a name to be listed under.
        record.gameName = "?";
    }
    // An empty name gets the backup form: local date and time plus a random number below 100.
    record.saveName =
        saveName.empty() ? BackupSaveName(std::time(nullptr), RandomBelow(100)) : saveName;
    record.notes = ImportNotes(rawPath, origin);
    // Header first, then the image: the layout export strips again.
    record.data.assign(origin.header.begin(), origin.header.end());
    record.data.insert(record.data.end(), image.begin(), image.end());
    std::string folder = SavedGamesDirectory();
    // The folder is made before FreeBackupPath searches it for a free name.
    MakeSavedGamesDirectory();
    std::string path;
    if (!FreeBackupPath(record.gameName, record.saveName, folder, path)) {
        ShowCannotWrite(path);
        return false;
    }
    if (!WriteSaveFile(path, record)) {
        return false;  // the writer has shown 256
    }
    // The store is told of the file only after it has been written.
    store.AddSaveFile(path);
    if (storedPath) {
        *storedPath = path;
    }
    // The footer notice comes only once the save is stored, so a failed import never shows it.
    if (footer) {
        ShowMessage(FormatText(NamedString("RawSaveClockDropped").c_str(),
                               ForMessage(FileNameOf(rawPath)).c_str(),
                               static_cast<unsigned>(kClockFooterSize),
                               static_cast<unsigned>(image.size())),
                    MB_ICONASTERISK);
    }
    return true;
}

}  // namespace kx

#pragma once
// The values of the maker's version file, fetched once per run from the version-information
// server: which program and firmware are current, which program is still allowed online, where
// upgrades are, and how to reach and query the online database.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "online/Internet.h"
#include "res/Constants.h"

namespace kx {

inline constexpr uint32_t ProgramVersion = kProgramVersion;

class VersionInfo {
  public:
    // The object is its own lock: hold it around Fetch (std::lock_guard<VersionInfo>).
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }

    // 1 when the fields hold a complete read, 0 otherwise. The caller holds the lock. After one
    // success every later call returns 1 at once, without network traffic. A network failure
    // returns 0 silently; a failure while reading the file shows 343.
    int Fetch();

    // Applies a whole version file held in memory, as a successful fetch would (the fields of
    // step 5 cleared first, the last line's key taking an empty value). Does not set loaded.
    void ApplyText(std::string_view text);

    bool UsesOdbcSearch() const;  // [USE_ODBC_SEARCH] contains "true" in any letter case

    std::string savesUrlLocation;
    std::string codesDatabaseFile;
    std::string savesDatabaseFile;
    std::string savesTable;
    std::string codesTable;
    std::string databasePassword;
    std::string databaseUser;
    std::string useOdbcSearch;
    std::string connectString;
    std::string setupFileName;
    // Optional: the SHA-256 of the setup program in hexadecimal; when given, a downloaded setup
    // is started only if it matches.
    std::string setupSha256;
    std::string codesPlatformValue;
    std::string codesPlatformColumn;
    std::string codesGameNameColumn;
    std::string codesCheatNameColumn;
    std::string codesCodesColumn;
    std::string codesNotesColumn;
    std::string codesCreditedToColumn;
    std::string codesDateColumn;
    std::string savesPlatformValue;
    std::string savesPlatformColumn;
    std::string savesGameNameColumn;
    std::string savesSaveNameColumn;
    std::string savesSavesColumn;
    std::string savesNotesColumn;
    std::string savesCreditedToColumn;
    std::string savesDateColumn;
    uint32_t currentFirmwareVersion = 0;
    std::string firmwareLocation;
    uint32_t programVersion = ProgramVersion;
    uint32_t savesDatabaseVersion = 0;
    uint32_t codesDatabaseVersion = 0;
    uint32_t requiredProgramVersion = 0;
    uint32_t currentProgramVersion = 0;
    std::string programLocation;
    std::atomic<int> loaded{0};

  private:
    std::mutex mutex_;
};

// The process-wide record, created before the main window and kept until exit.
VersionInfo& TheVersionInfo();

// One key of the version file and the field it fills (exactly one of text and number is set).
struct VersionKey {
    const char* key;  // with its brackets, e.g. "[CURRENT_APP_VERSION]"
    std::string VersionInfo::*text;
    uint32_t VersionInfo::*number;
};
const std::vector<VersionKey>& VersionKeys();

// A numeric value line: every "0x" deleted, then read in base 16 (blanks, a sign and "0X"
// accepted, stopping at the first non-digit, saturating at 0x7FFFFFFF; a minus gives the
// two's complement); empty or non-numeric gives 0.
uint32_t ParseVersionNumber(std::string_view value);

// Turns lines into field values: a line equal to a key (ignoring letter case) makes the next
// line its value; every other line is ignored.
class VersionFileReader {
  public:
    explicit VersionFileReader(VersionInfo& info) : info_(info) {}
    // Clears the fields a fetch clears before reading.
    void ClearFetchedFields();
    // One line as read, without its line feed; carriage returns are removed here.
    void Line(std::string_view line);
    // The end of the file: a key on the last line takes an empty value.
    void End();

  private:
    VersionInfo& info_;
    int pendingKey_ = -1;
};

}  // namespace kx

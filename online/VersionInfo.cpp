/*
 * Reads the maker's version file into VersionInfo, from the network in Fetch or from memory in
 * ApplyText. Both feed one line at a time to VersionFileReader. The reader matches a line against
 * the VersionKeys table and stores the following line into the member that the entry points at.
 * Text members take the line as it is; numeric ones go through ParseVersionNumber.
 */
#include "online/VersionInfo.h"

#include <cctype>

#include "online/HttpStream.h"
#include "platform/HexDigits.h"
#include "platform/MessageBox.h"
#include "platform/Win1252.h"
#include "res/StringIds.h"

namespace kx {
namespace {

// A version file is a page of text; anything far larger is not one.
constexpr size_t kMaxLineBytes = 64 * 1024;
// 1 << 20 is one mebibyte. Fetch stops reading once more than this has arrived and then reports
// the read as failed.
constexpr uint64_t kMaxFileBytes = 1 << 20;

// Each table entry sets exactly one of the two member pointers, so the text pointer being null
// selects the numeric field.
void Store(VersionInfo& info, const VersionKey& key, std::string value) {
    if (key.text != nullptr) {
        info.*key.text = std::move(value);
    } else {
        info.*key.number = ParseVersionNumber(value);
    }
}

// Removes every carriage return, not only a trailing one, so CRLF line ends and stray CRs inside a
// value both disappear.
std::string WithoutCarriageReturns(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (char c : line) {
        if (c != '\r') {
            out += c;
        }
    }
    return out;
}

}  // namespace

VersionInfo& TheVersionInfo() {
    static VersionInfo info;
    return info;
}

// pendingKey_ holds an index into this table, so the table must stay fixed; it is built once on
// first use and never changed.
const std::vector<VersionKey>& VersionKeys() {
    using V = VersionInfo;
    static const std::vector<VersionKey> keys = {
        {"[CURRENT_APP_VERSION]", nullptr, &V::currentProgramVersion},
        {"[REQUIRED_APP_VERSION]", nullptr, &V::requiredProgramVersion},
        {"[CURRENT_FIRMWARE_VERSION]", nullptr, &V::currentFirmwareVersion},
        {"[CODES_DATABASE_VERSION]", nullptr, &V::codesDatabaseVersion},
        {"[SAVES_DATABASE_VERSION]", nullptr, &V::savesDatabaseVersion},
        {"[CURRENT_APP_LOCATION]", &V::programLocation, nullptr},
        {"[CURRENT_FIRMWARE_LOCATION]", &V::firmwareLocation, nullptr},
        {"[CURRENT_APP_SETUP_NAME]", &V::setupFileName, nullptr},
        {"[CURRENT_APP_SETUP_SHA256]", &V::setupSha256, nullptr},
        {"[ODBC_CONNECT_STRING]", &V::connectString, nullptr},
        {"[USE_ODBC_SEARCH]", &V::useOdbcSearch, nullptr},
        {"[ODBC_DATABASE_UID]", &V::databaseUser, nullptr},
        {"[ODBC_DATABASE_PWD]", &V::databasePassword, nullptr},
        {"[ODBC_CODES_TABLE]", &V::codesTable, nullptr},
        {"[ODBC_CODES_PLATFORM]", &V::codesPlatformValue, nullptr},
        {"[ODBC_CODES_PLATFORM_FIELD]", &V::codesPlatformColumn, nullptr},
        {"[ODBC_CODES_GAMENAME_FIELD]", &V::codesGameNameColumn, nullptr},
        {"[ODBC_CODES_CHEATNAME_FIELD]", &V::codesCheatNameColumn, nullptr},
        {"[ODBC_CODES_CODES_FIELD]", &V::codesCodesColumn, nullptr},
        {"[ODBC_CODES_NOTES_FIELD]", &V::codesNotesColumn, nullptr},
        {"[ODBC_CODES_CREDITEDTO_FIELD]", &V::codesCreditedToColumn, nullptr},
        {"[ODBC_CODES_DATE_FIELD]", &V::codesDateColumn, nullptr},
        {"[ODBC_SAVES_TABLE]", &V::savesTable, nullptr},
        {"[ODBC_SAVES_PLATFORM]", &V::savesPlatformValue, nullptr},
        {"[ODBC_SAVES_PLATFORM_FIELD]", &V::savesPlatformColumn, nullptr},
        {"[ODBC_SAVES_GAMENAME_FIELD]", &V::savesGameNameColumn, nullptr},
        {"[ODBC_SAVES_SAVENAME_FIELD]", &V::savesSaveNameColumn, nullptr},
        {"[ODBC_SAVES_SAVES_FIELD]", &V::savesSavesColumn, nullptr},
        {"[ODBC_SAVES_NOTES_FIELD]", &V::savesNotesColumn, nullptr},
        {"[ODBC_SAVES_CREDITEDTO_FIELD]", &V::savesCreditedToColumn, nullptr},
        {"[ODBC_SAVES_DATE_FIELD]", &V::savesDateColumn, nullptr},
        {"[ODBC_SAVES_URL_LOCATION]", &V::savesUrlLocation, nullptr},
        {"[FILE_CODES_DATABASE]", &V::codesDatabaseFile, nullptr},
        {"[FILE_SAVES_DATABASE]", &V::savesDatabaseFile, nullptr},
    };
    return keys;
}

uint32_t ParseVersionNumber(std::string_view value) {
    // Every "0x" goes first, left to right in one pass (so "00xx" leaves "0x").
    std::string text;
    text.reserve(value.size());
    // "0x1A" becomes "1A", read as 26; "0x0x10" becomes "10", read as 16.
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '0' && i + 1 < value.size() && value[i + 1] == 'x') {
            ++i;
            continue;
        }
        text += value[i];
    }
    size_t i = 0;
    // Skips the same blanks as isspace: space, plus tab through carriage return.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // An uppercase "0X" survives the deletion above, so "0X1f" reads as 31. It is skipped only
    // when a hex digit follows, so "0X" alone reads its 0, stops at X and gives 0.
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'X' || text[i + 1] == 'x') &&
        HexDigitValue(text[i + 2]) >= 0) {
        i += 2;
    }
    // A 32-bit signed conversion: out of range saturates at the limit of its sign.
    const uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
    uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        int digit = HexDigitValue(text[i]);
        if (digit < 0) {
            break;
        }
        magnitude = magnitude * 16 + static_cast<uint64_t>(digit);
        // Clamping after each digit keeps magnitude far from uint64 overflow however many digits
        // follow; "FFFFFFFFFF" gives 0x7FFFFFFF.
        if (magnitude > limit) {
            magnitude = limit;
        }
    }
    uint32_t result = static_cast<uint32_t>(magnitude);
    // The negation is unsigned: "-1" gives 0xFFFFFFFF, and "-80000000" clamps to 0x80000000 and
    // stays 0x80000000.
    return negative ? 0u - result : result;
}

// Only these seven fields are reset. All other fields keep values from earlier reads unless the
// new file names their keys again.
void VersionFileReader::ClearFetchedFields() {
    info_.savesDatabaseVersion = 0;
    info_.codesDatabaseVersion = 0;
    info_.requiredProgramVersion = 0;
    info_.currentProgramVersion = 0;
    info_.programLocation.clear();
    info_.setupFileName.clear();
    info_.setupSha256.clear();
}

void VersionFileReader::Line(std::string_view rawLine) {
    std::string line = WithoutCarriageReturns(rawLine);
    const auto& keys = VersionKeys();
    // A key line arms pendingKey_, and the very next line is its value even if it is a key itself:
    // "[A]" followed by "[B]" stores "[B]" into A's field.
    if (pendingKey_ >= 0) {
        Store(info_, keys[static_cast<size_t>(pendingKey_)], std::move(line));
        pendingKey_ = -1;
        return;
    }
    for (size_t k = 0; k < keys.size(); ++k) {
        if (EqualsNoCase(line, keys[k].key)) {
            pendingKey_ = static_cast<int>(k);
            return;
        }
    }
}

// Called once after the last line. A file ending right after a key gives that field an empty
// string, or 0 for a numeric key.
void VersionFileReader::End() {
    if (pendingKey_ >= 0) {
        Store(info_, VersionKeys()[static_cast<size_t>(pendingKey_)], std::string());
        pendingKey_ = -1;
    }
}

void VersionInfo::ApplyText(std::string_view text) {
    VersionFileReader reader(*this);
    reader.ClearFetchedFields();
    size_t start = 0;
    while (start < text.size()) {
        // Text after the last line feed is a final line; a trailing line feed yields no extra
        // empty line.
        size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos) {
            reader.Line(text.substr(start));
            break;
        }
        reader.Line(text.substr(start, feed - start));
        start = feed + 1;
    }
    reader.End();
}

bool VersionInfo::UsesOdbcSearch() const {
    return ToLower1252(useOdbcSearch).find("true") != std::string::npos;
}

int VersionInfo::Fetch() {
    // Once loaded is set, this process never contacts the network for the file again.
    if (loaded.load()) {
        return 1;
    }
    if (!InternetConnected()) {
        return 0;
    }
    HttpStream file;
    if (!file.Open(VersionFileUrl(), DefaultHttpTimeouts())) {
        return 0;
    }
    VersionFileReader reader(*this);
    reader.ClearFetchedFields();
    std::string line;
    // A line is applied only once its line feed (or the clean end of the file) has arrived, so a
    // file that breaks off never hands a cut value to a field.
    while (file.ReadLine(line, kMaxLineBytes)) {
        // Checked after each line, so at most one line past the limit is read, and that line is
        // not applied.
        if (file.BytesRead() > kMaxFileBytes) {
            break;
        }
        reader.Line(line);
    }
    // A cancelled read returns without a message and without End; fields already stored from
    // earlier lines keep those values.
    if (file.Failed() && TransferShouldStop()) {
        return 0;  // cut short by a cancel or the program closing: nothing to tell about
    }
    if (file.Failed() || file.BytesRead() > kMaxFileBytes) {
        ShowMessageId(Str::CantOpenVersionRequirements);
        return 0;
    }
    // End runs only on a clean finish, and loaded is set last, after every field has been written.
    reader.End();
    file.Close();
    loaded = 1;
    return 1;
}

}  // namespace kx

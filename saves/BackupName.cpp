#include "saves/BackupName.h"

#include <locale.h>
#include <unistd.h>

#include <optional>
#include <random>

#include "platform/MessageBox.h"
#include "platform/Win1252.h"
#include "res/Strings.h"
#include "saves/SaveStore.h"

namespace kx {

unsigned RandomBelow(unsigned bound) {
    thread_local std::mt19937 random{std::random_device{}()};
    return static_cast<unsigned>(random() % bound);
}

namespace {

std::string StrftimeIn(locale_t locale, const char* format, const std::tm& when) {
    char text[128];
    size_t length = ::strftime_l(text, sizeof text, format, &when, locale);
    return std::string(text, length);
}

// The date and time as the user's locale writes them; the C locale's form when the user's
// cannot be had or does not fit Windows-1252.
std::string LocalTimeStamp(std::time_t when) {
    std::tm local{};
    ::localtime_r(&when, &local);
    for (const char* name : {"", "C"}) {
        locale_t locale = ::newlocale(LC_TIME_MASK | LC_CTYPE_MASK, name, locale_t(0));
        if (!locale) {
            continue;
        }
        std::string stamp = StrftimeIn(locale, "%x", local) + " " + StrftimeIn(locale, "%X", local);
        ::freelocale(locale);
        if (std::optional<std::string> converted = Utf8To1252(stamp)) {
            return *converted;
        }
    }
    return {};
}

}  // namespace

bool FreeBackupPath(const std::string& gameName, const std::string& saveName,
                    const std::string& folder, std::string& path) {
    if (SaveStore::MakeUniqueSaveFileName(gameName, saveName, path, folder, ".qbs")) {
        return true;
    }
    // When the hundred counters of one four-digit part are all taken, other four-digit parts
    // are tried instead of writing over a file.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        unsigned fourDigits = static_cast<unsigned>(::getpid() % 100) * 100 + RandomBelow(100);
        if (SaveStore::MakeUniqueSaveFileName(gameName, saveName, path, folder, ".qbs",
                                              fourDigits)) {
            return true;
        }
    }
    return false;
}

std::string BackupSaveName(std::time_t when, unsigned number) {
    return FormatText(LoadString(Str::BackupSaveName).c_str(), LocalTimeStamp(when).c_str(),
                      static_cast<int>(number % 100));
}

}  // namespace kx

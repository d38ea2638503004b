#include "app/FirstStart.h"

#include <sys/stat.h>
#include <cerrno>

#include "codes/CodeLibrary.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "res/Constants.h"

namespace kx {
namespace {

// Only a settings file that is plainly absent counts as a first start: a dangling link, a
// folder in its place or a file we may not look at are the user's to sort out.
bool SettingsFileAbsent() {
    struct stat info {};
    return ::lstat(RegistryFilePath().c_str(), &info) != 0 && errno == ENOENT;
}

}  // namespace

bool InstallProgram(const std::string& programDir, std::string* error) {
    if (!InstallSettings(programDir, error)) {
        return false;
    }
    std::string dir = InstallFolderOf(programDir);
    // The installer ships an empty code database, so the first start has nothing to complain
    // about; one already there is the user's and stays.
    std::string database = dir + "/" + kPcDatabaseFileName;
    if (!FileExists(database) && !CodeLibrary().SaveCodeFile(database)) {
        if (error) {
            *error = "cannot write " + database;
        }
        return false;
    }
    return true;
}

bool InstallOnFirstStart(std::string* error) {
    if (!SettingsFileAbsent()) {
        return true;
    }
    return InstallProgram(std::string(), error);
}

}  // namespace kx

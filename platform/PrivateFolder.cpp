/*
 * Creates a folder with a fresh name under TempDirectory through mkdtemp. On destruction it
 * deletes the files in the folder and then the folder itself, unless Keep was called. An empty
 * path marks a failed creation, and each method checks for that first.
 */
#include "platform/PrivateFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/Paths.h"

namespace kx {

PrivateFolder::PrivateFolder(const std::string& prefix) {
    std::string pattern = TempDirectory() + prefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern + "/";
    }
}

PrivateFolder::~PrivateFolder() {
    if (!Made() || kept_) {
        return;
    }
    // unlinkat with flags 0 removes no subfolders, so rmdir fails and the folder stays when any
    // subfolder remains.
    RemoveFiles();
    ::rmdir(path_.c_str());
}

void PrivateFolder::RemoveFiles() {
    if (!Made()) {
        return;
    }
    // O_NOFOLLOW refuses a symbolic link put in place of the folder.
    int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return;
    }
    // All names are gathered before anything is unlinked, so the listing is finished before the
    // folder changes.
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    // Relative to the folder itself, so nothing outside it is ever removed.
    for (const std::string& name : names) {
        ::unlinkat(::dirfd(dir), name.c_str(), 0);
    }
    ::closedir(dir);
}

}  // namespace kx

/*
 * Finds the per-user folders and the settings file from environment variables. When a variable is
 * absent it falls back to the password database and to fixed paths under home. Every folder result
 * passes through WithSlash, so callers can append a name directly. The Documents lookup reads the
 * xdg-user-dirs file under ConfigHome when its variable is unset, and the string helpers join and
 * split paths without touching the disk.
 */
#include "platform/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace kx {
namespace {

// Appends one slash only when it is missing, and an empty path becomes "/".
std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path;
}

std::string FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one both count as absent, so the caller falls back.
    return value && *value ? std::string(value) : std::string();
}

}  // namespace

std::string HomeDirectory() {
    std::string home = FromEnvironment("HOME");
    if (home.empty()) {
        // When the user has no password entry, home stays empty and the result becomes "/".
        if (const passwd* entry = ::getpwuid(::getuid())) {
            home = entry->pw_dir;
        }
    }
    return WithSlash(home.empty() ? "/" : home);
}

std::string ConfigHome() {
    std::string dir = FromEnvironment("XDG_CONFIG_HOME");
    return dir.empty() ? HomeDirectory() + ".config/" : WithSlash(dir);
}

std::string DataHome() {
    std::string dir = FromEnvironment("XDG_DATA_HOME");
    return dir.empty() ? HomeDirectory() + ".local/share/" : WithSlash(dir);
}

std::string TempDirectory() {
    std::string dir = FromEnvironment("TMPDIR");
    return WithSlash(dir.empty() ? "/tmp" : dir);
}

std::string DocumentsDirectory() {
    std::string dir = FromEnvironment("XDG_DOCUMENTS_DIR");
    if (!dir.empty()) {
        return WithSlash(dir);
    }
    // xdg-user-dirs keeps it as XDG_DOCUMENTS_DIR="$HOME/Documents" in user-dirs.dirs.
    std::ifstream dirs(ConfigHome() + "user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    while (std::getline(dirs, line)) {
        // The line must have something after the opening quote; a bare key line is skipped and the
        // search goes on.
        if (line.rfind(key, 0) == 0 && line.size() > key.size()) {
            std::string value = line.substr(key.size());
            if (!value.empty() && value.back() == '"') {
                value.pop_back();
            }
            if (value.rfind("$HOME", 0) == 0) {
                // "$HOME/Documents" skips six characters and gives home plus "Documents". "$HOME"
                // alone skips five and gives home itself.
                value = HomeDirectory() + value.substr(value.size() > 5 && value[5] == '/' ? 6 : 5);
            }
            return WithSlash(value);
        }
    }
    // No matching line, or no readable file, falls back to home.
    return HomeDirectory();
}

std::string DefaultProgramDirectory() {
    return DataHome() + "Morvanta/KobaltrixGBA/";
}

std::string RegistryFilePath() {
    std::string path = FromEnvironment("KOBALTRIX_REGISTRY");
    return path.empty() ? ConfigHome() + "Morvanta/Kobaltrix for GBA.reg" : path;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    if (folder.back() == '/') {
        return folder + name;
    }
    return folder + "/" + name;
}

std::string FileNameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string StripExtension(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder name: "a.b/c" stays whole, while "a/c.txt"
    // becomes "a/c".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return path;
    }
    return path.substr(0, dot);
}

}  // namespace kx

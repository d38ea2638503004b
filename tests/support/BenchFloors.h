#pragma once
// The floors the benchmarks set the program beside: the least any reader of these formats must
// do, measured with the same buffer advice the program gets, so that a ratio above them is the
// program's own work and not the machine's.

#include <curl/curl.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "codes/CheatAdder.h"
#include "codes/FoldedNameTable.h"
#include "online/DatabaseFile.h"
#include "platform/LargePages.h"

namespace kx::bench {

namespace floors {

// A bounds-checked cursor over a code file, as strict as the loader's.
struct Cursor {
    const char* p;
    const char* end;

    bool U32(uint32_t& value) {
        if (end - p < 4) {
            return false;
        }
        std::memcpy(&value, p, 4);  // little-endian machine, as the file
        p += 4;
        return true;
    }
    bool Count(size_t& value) {
        uint32_t raw = 0;
        if (!U32(raw) || raw > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
            return false;
        }
        value = raw;
        return true;
    }
    bool Prefixed(std::string_view& out) {
        size_t length = 0;
        if (!Count(length) || static_cast<size_t>(end - p) < length) {
            return false;
        }
        out = std::string_view(p, length);
        p += length;
        return true;
    }
    size_t Remaining() const { return static_cast<size_t>(end - p); }
};

}  // namespace floors

// The code file read by one read() into a fresh buffer that is not zeroed, with the loader's
// large-page advice; its current layout walked with every check the loader makes (each length
// and count against the bytes left, each code line's length); and its game names folded into a
// table. The layout is a chain of dependent lengths, so no reader of it can do less. Returns
// the cheats walked (0 when the file is not valid).
inline size_t CodeFileWalkFloor(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        return 0;
    }
    size_t size = static_cast<size_t>(info.st_size);
    std::unique_ptr<char[]> buffer(new char[size + 1]);
    AdviseLargePages(buffer.get(), size);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, buffer.get() + done, size - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    floors::Cursor in{buffer.get(), buffer.get() + done};
    uint32_t magicLength = 0, version = 0;
    size_t games = 0;
    if (!in.U32(magicLength) || magicLength >= 16 || in.Remaining() < magicLength + 12) {
        return 0;
    }
    in.p += magicLength;
    if (!in.U32(version)) {
        return 0;
    }
    in.p += 8;
    if (!in.Count(games) || games > in.Remaining() / 8) {
        return 0;
    }
    FoldedNameTable table;
    table.Reserve(games);
    std::string folded;
    size_t cheats = 0;
    for (size_t g = 0; g < games; ++g) {
        std::string_view name;
        size_t count = 0;
        if (!in.Prefixed(name) || !in.Count(count) || count > in.Remaining() / 16) {
            return 0;
        }
        for (size_t c = 0; c < count; ++c) {
            std::string_view cheatName, notes;
            uint32_t flags = 0;
            size_t lines = 0;
            if (!in.Prefixed(cheatName) || !in.Prefixed(notes) || !in.U32(flags) ||
                !in.Count(lines) || lines > in.Remaining() / 4) {
                return 0;
            }
            for (size_t k = 0; k < lines; ++k) {
                std::string_view line;
                if (!in.Prefixed(line)) {
                    return 0;
                }
            }
            ++cheats;
        }
        FoldName(name, folded);
        table.FindOrAdd(folded, static_cast<uint32_t>(g));
    }
    return cheats;
}

// The save folder listed with readdir and every file's size and times asked with one statx,
// which the save index must do at least to trust what it noted of each file.
inline size_t SaveFolderStatxFloor(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return 0;
    }
    size_t total = 0;
    while (struct dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        struct statx info {};
        if (::statx(::dirfd(dir), entry->d_name, AT_SYMLINK_NOFOLLOW,
                    STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_INO, &info) == 0) {
            total += static_cast<size_t>(info.stx_size);
        }
    }
    ::closedir(dir);
    return total;
}

namespace floors {

inline size_t Keep(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

}  // namespace floors

// A codes database file fetched into memory (libcurl, the buffer reserved from its length) and
// walked: every record checked and each game's cheats turned into flat records with their code
// lines in stored form, as the search keeps a game. Returns the cheats walked.
inline size_t FetchAndWalk(const std::string& url, size_t expectedBytes) {
    std::string bytes;
    bytes.reserve(expectedBytes);
    AdviseLargePages(bytes.data(), expectedBytes);
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &floors::Keep);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bytes);
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    MemorySource source(bytes);
    DatabaseFileReader<MemorySource> reader(source);
    DbHeader header;
    if (!reader.ReadHeader(header)) {
        return 0;
    }
    std::string name;
    DbCodesEntries kept;
    size_t cheats = 0;
    for (uint32_t g = 0; g < header.games; ++g) {
        if (!reader.ReadString(name) || !reader.ReadCodesEntries(kept)) {
            return 0;
        }
        cheats += kept.entries.size();
    }
    return reader.ReadTrailer() ? cheats : 0;
}

}  // namespace kx::bench

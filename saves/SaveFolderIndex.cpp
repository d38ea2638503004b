/*
 * Keeps a folder scan's results in an index file between runs. The file is a body followed by an
 * 8-byte FNV-1a checksum of that body. The body holds the magic text, the folder text, an entry
 * count and the entries. Load checks the checksum, magic, folder, count and every entry, and takes
 * the entries as views into the loaded bytes. Find returns an entry only while its stamp matches.
 * Keep collects settled results, and Write stores them through a temporary file that is renamed
 * over the index. StampOf and FileClockNowNs supply the stamps and the scan start time that Keep
 * compares.
 */
#include "saves/SaveFolderIndex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <random>
#include <utility>

#include "platform/AtomicFile.h"

namespace kx {
namespace {

// The magic is written as length-prefixed text like any other text, so a file of a different
// format fails the comparison and is ignored.
constexpr std::string_view kMagic = "KobaltrixSaveIndex1";
// File times come from a coarse clock, and a network share's from another machine: a file
// changed this recently may change again within the same tick without its stamp moving, so it
// is not remembered until it is older than this.
constexpr int64_t kSettleNs = 2'000'000'000;
// More entries than a file of this many bytes could hold means a damaged count.
constexpr size_t kMinEntryBytes = 4 + 8 * 4 + 4 * 3 + 4 * 3;

// 64-bit FNV-1a. Any torn or damaged body byte almost surely changes the value, and Load then
// refuses the whole file.
uint64_t Fnv1a(std::string_view bytes) {
    uint64_t hash = 1469598103934665603ull;
    for (char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Little-endian, low byte first: 0x01020304 is written as 04 03 02 01.
void PutU32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>(value >> (8 * i)));
    }
}

void PutU64(std::string& out, uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<char>(value >> (8 * i)));
    }
}

void PutText(std::string& out, std::string_view text) {
    PutU32(out, static_cast<uint32_t>(text.size()));
    out.append(text);
}

// Cursor over a byte view. Each read returns false when too few bytes remain, so a truncated file
// ends the parse instead of reading past its end. Text returns a view into the same bytes, not a
// copy.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    size_t Remaining() const { return bytes_.size() - pos_; }

    bool U32(uint32_t& value) {
        uint64_t wide = 0;
        if (!Unsigned(4, wide)) {
            return false;
        }
        value = static_cast<uint32_t>(wide);
        return true;
    }
    bool U64(uint64_t& value) { return Unsigned(8, value); }
    // Reinterprets the bit pattern, so a negative time written by Write's unsigned cast reads back
    // unchanged.
    bool I64(int64_t& value) {
        uint64_t raw = 0;
        if (!Unsigned(8, raw)) {
            return false;
        }
        value = static_cast<int64_t>(raw);
        return true;
    }
    bool Text(std::string_view& text) {
        uint32_t length = 0;
        if (!U32(length) || length > Remaining()) {
            return false;
        }
        text = bytes_.substr(pos_, length);
        pos_ += length;
        return true;
    }

  private:
    bool Unsigned(size_t width, uint64_t& value) {
        if (Remaining() < width) {
            return false;
        }
        value = 0;
        for (size_t i = 0; i < width; ++i) {
            value |= uint64_t{static_cast<unsigned char>(bytes_[pos_ + i])} << (8 * i);
        }
        pos_ += width;
        return true;
    }

    std::string_view bytes_;
    size_t pos_ = 0;
};

// Example: 1 s and 500'000'000 ns give 1'500'000'000.
int64_t Nanoseconds(const struct statx_timestamp& time) {
    return time.tv_sec * 1'000'000'000ll + time.tv_nsec;
}

// Fields are read in exactly Write's order. A status above kNotSuitable refuses the entry, and
// with it the whole load.
bool ReadEntry(Reader& in, IndexedSaveView& entry) {
    uint32_t status = 0;
    if (!in.Text(entry.name) || !in.U64(entry.stamp.inode) || !in.U64(entry.stamp.size) ||
        !in.I64(entry.stamp.modifiedNs) || !in.I64(entry.stamp.changedNs) || !in.U32(status) ||
        !in.U32(entry.version) || !in.U32(entry.dataLength) || !in.Text(entry.gameName) ||
        !in.Text(entry.saveName) || !in.Text(entry.notes)) {
        return false;
    }
    if (status > static_cast<uint32_t>(SaveFileStatus::kNotSuitable)) {
        return false;
    }
    entry.status = static_cast<SaveFileStatus>(status);
    return true;
}

}  // namespace

void SaveFolderIndex::Load(const std::string& indexPath, std::string_view folder) {
    // Cleared before bytes_ is overwritten: byName_ keys and entry texts point into the old bytes.
    // A failed load leaves Loaded() false and the index empty.
    entries_.clear();
    byName_.clear();
    loaded_ = false;
    if (indexPath.empty() || !ReadWholeFile(indexPath, bytes_) || bytes_.size() < 8) {
        return;
    }
    std::string_view body(bytes_.data(), bytes_.size() - 8);
    Reader trailer(std::string_view(bytes_).substr(body.size()));
    uint64_t checksum = 0;
    // The checksum covers every byte before it, including the magic.
    if (!trailer.U64(checksum) || checksum != Fnv1a(body)) {
        return;
    }
    Reader in(body);
    std::string_view magic;
    std::string_view indexedFolder;
    uint32_t count = 0;
    // An index made for another folder is ignored. The count is bounded before the vector is
    // sized, so a damaged count cannot allocate more entries than the bytes could hold.
    if (!in.Text(magic) || magic != kMagic || !in.Text(indexedFolder) || indexedFolder != folder ||
        !in.U32(count) || count > in.Remaining() / kMinEntryBytes) {
        return;
    }
    std::vector<IndexedSaveView> entries(count);
    for (IndexedSaveView& entry : entries) {
        if (!ReadEntry(in, entry)) {
            return;
        }
    }
    // Bytes left after the counted entries mean damage.
    if (in.Remaining() != 0) {
        return;
    }
    entries_ = std::move(entries);
    loaded_ = true;
}

// A hit at the hint skips the map. The map is built once, on the first miss, and maps each name to
// its last index. All four stamp fields must be equal, otherwise nullptr and the caller reads the
// file again.
const IndexedSaveView* SaveFolderIndex::Find(std::string_view name, const FileStamp& stamp,
                                             size_t hint) const {
    const IndexedSaveView* entry = nullptr;
    if (hint < entries_.size() && entries_[hint].name == name) {
        entry = &entries_[hint];
    } else {
        if (byName_.empty()) {
            byName_.reserve(entries_.size());
            for (size_t i = 0; i < entries_.size(); ++i) {
                byName_.insert_or_assign(entries_[i].name, i);  // the last of a name, as before
            }
        }
        auto found = byName_.find(name);
        entry = found == byName_.end() ? nullptr : &entries_[found->second];
    }
    return entry != nullptr && entry->stamp == stamp ? entry : nullptr;
}

// With scanStart at 10 s, a file modified at 8.5 s exceeds 8 s and is skipped, so it is read next
// time. One modified at 7.9 s is kept.
void SaveFolderIndex::Keep(std::string_view name, IndexedSave entry, int64_t scanStartNs) {
    if (entry.stamp.changedNs > scanStartNs - kSettleNs ||
        entry.stamp.modifiedNs > scanStartNs - kSettleNs) {
        return;
    }
    kept_.emplace_back(name, std::move(entry));
}

// The random suffix with O_EXCL means an existing temp name makes open fail, and nothing is
// written. On a short write, close failure or rename failure the temp file is removed and the old
// index stays.
void SaveFolderIndex::Write(const std::string& indexPath, std::string_view folder) const {
    if (indexPath.empty()) {
        return;
    }
    std::string out;
    PutText(out, kMagic);
    PutText(out, folder);
    PutU32(out, static_cast<uint32_t>(kept_.size()));
    for (const auto& [name, entry] : kept_) {
        PutText(out, name);
        PutU64(out, entry.stamp.inode);
        PutU64(out, entry.stamp.size);
        PutU64(out, static_cast<uint64_t>(entry.stamp.modifiedNs));
        PutU64(out, static_cast<uint64_t>(entry.stamp.changedNs));
        PutU32(out, static_cast<uint32_t>(entry.status));
        PutU32(out, entry.version);
        PutU32(out, entry.dataLength);
        PutText(out, entry.gameName);
        PutText(out, entry.saveName);
        PutText(out, entry.notes);
    }
    PutU64(out, Fnv1a(out));
    static thread_local std::mt19937 random{std::random_device{}()};
    std::string temp = indexPath + ".tmp" + std::to_string(random());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    size_t done = 0;
    // A write may be partial, so it loops. A zero or failing write stops it, and the incomplete
    // result is then discarded.
    while (done < out.size()) {
        ssize_t n = ::write(fd, out.data() + done, out.size() - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    bool whole = done == out.size();
    if (::close(fd) != 0 || !whole || ::rename(temp.c_str(), indexPath.c_str()) != 0) {
        ::unlink(temp.c_str());
    }
}

// No AT_SYMLINK_NOFOLLOW, so a link reports its target. A stamp missing any of the four fields is
// refused, and that file is then always read.
bool StampOf(int directoryFd, const char* name, FileStamp& stamp) {
    struct statx info {};
    if (::statx(directoryFd, name, AT_STATX_DONT_SYNC,
                STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME, &info) != 0) {
        return false;
    }
    constexpr unsigned kNeeded = STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME;
    if ((info.stx_mask & kNeeded) != kNeeded) {
        return false;  // a file system that cannot tell is read every time
    }
    stamp.inode = info.stx_ino;
    stamp.size = info.stx_size;
    stamp.modifiedNs = Nanoseconds(info.stx_mtime);
    stamp.changedNs = Nanoseconds(info.stx_ctime);
    return true;
}

int64_t FileClockNowNs() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec * 1'000'000'000ll + now.tv_nsec;
}

}  // namespace kx

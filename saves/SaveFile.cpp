#include "saves/SaveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "platform/UnreadableFile.h"
#include "platform/Win1252.h"
#include "res/Strings.h"

namespace kx {
namespace {

constexpr uint32_t kMagicLengthLimit = 16;
constexpr uint64_t kUnknownSize = std::numeric_limits<uint64_t>::max();
// What the index reader fetches first; the fields in front of the data block of nearly every
// save fit into it.
constexpr size_t kInfoPrefixSize = 256;

uint32_t WordAt(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

void AppendWord(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

void AppendString(std::string& out, const std::string& text) {
    AppendWord(out, static_cast<uint32_t>(text.size()));
    out += text;
}

// Walks the fields in front of the data block. It sees a prefix of the file; when a field runs
// past the prefix but the file may be longer, it asks for more instead of refusing. Every
// length is checked against the file's size before anything is taken.
class HeadParser {
  public:
    HeadParser(std::string_view prefix, uint64_t fileSize) : prefix_(prefix), size_(fileSize) {}

    SaveFileStatus status() const { return status_; }
    size_t needed() const { return needed_; }  // prefix length wanted; 0 when not short
    size_t position() const { return pos_; }

    bool Take(uint64_t count, std::string_view& out) {
        if (size_ - pos_ < count) {
            status_ = SaveFileStatus::kNotSaveFile;
            return false;
        }
        if (prefix_.size() - pos_ < count) {
            needed_ = static_cast<size_t>(pos_ + count);
            return false;
        }
        out = prefix_.substr(pos_, static_cast<size_t>(count));
        pos_ += static_cast<size_t>(count);
        return true;
    }

    bool Word(uint32_t& value) {
        std::string_view bytes;
        if (!Take(4, bytes)) {
            return false;
        }
        value = WordAt(bytes.data());
        return true;
    }

    bool Text(std::string& text) {
        uint32_t length = 0;
        std::string_view bytes;
        if (!Word(length) || !Take(length, bytes)) {
            return false;
        }
        text.assign(bytes);
        return true;
    }

    void Refuse(SaveFileStatus status) { status_ = status; }

  private:
    std::string_view prefix_;
    uint64_t size_;
    size_t pos_ = 0;
    size_t needed_ = 0;
    SaveFileStatus status_ = SaveFileStatus::kOk;
};

// Fills everything up to and including dataLength and checks that the data block and the
// checksum fit in the file. Returns false when refused or when the prefix is too short
// (parser.needed() then says how much to fetch).
bool ParseHead(HeadParser& parser, SaveRecord& record) {
    uint32_t magicLength = 0;
    if (!parser.Word(magicLength)) {
        return false;
    }
    if (magicLength >= kMagicLengthLimit) {
        parser.Refuse(SaveFileStatus::kNotSaveFile);
        return false;
    }
    std::string_view magic;
    if (!parser.Take(magicLength, magic)) {
        return false;
    }
    if (magic != kSaveMagic) {
        parser.Refuse(SaveFileStatus::kNotSaveFile);
        return false;
    }
    uint32_t version = 0;
    if (!parser.Word(version)) {
        return false;
    }
    if ((version & 0xFFFF0000u) != kSaveVersionFamily) {
        parser.Refuse(SaveFileStatus::kNotSuitable);
        return false;
    }
    if (!parser.Text(record.gameName) || !parser.Text(record.saveName) ||
        !parser.Text(record.notes) || !parser.Word(record.dataLength)) {
        return false;
    }
    record.magic.assign(magic);
    record.version = version;
    return true;
}

void ResetRecord(SaveRecord& record) {
    record = SaveRecord{};
}

void ShowRefusal(SaveFileStatus status, const std::string& path) {
    if (status != SaveFileStatus::kOk) {
        NoteUnreadableFile(path);
    }
    switch (status) {
        case SaveFileStatus::kCannotOpen: {
            std::string shown = Utf8To1252(path).value_or(path);
            ShowMessage(FormatText(LoadString(Str::CantReadSaveFile).c_str(), shown.c_str()),
                        MB_ICONEXCLAMATION);
            break;
        }
        case SaveFileStatus::kNotSaveFile:
            ShowMessageId(Str::NotASaveFile, MB_ICONEXCLAMATION);
            break;
        case SaveFileStatus::kNotSuitable:
            ShowMessageId(Str::NotForKobaltrix, MB_ICONEXCLAMATION);
            break;
        case SaveFileStatus::kOk:
            break;
    }
}

// pread until count bytes or the end of the file; -1 on an error.
ssize_t ReadAt(int fd, char* buffer, size_t count, uint64_t offset) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

enum class ReadPart {
    kHead,          // the fields in front of the data block; the size proves the rest present
    kHeadChecksum,  // and the stored checksum
    kWhole,         // and the data block
};

// Reads a save file from an open descriptor. Every length is checked against the file's size
// before anything is allocated or read. kHead spares a look-up of a far page of every file in
// a folder scan: the file's size alone proves the data block and checksum present.
SaveFileStatus ReadOpenFile(int fd, SaveRecord& record, ReadPart part) {
    uint64_t fileSize = kUnknownSize;
    if (part != ReadPart::kHeadChecksum) {
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            return SaveFileStatus::kCannotOpen;
        }
        fileSize = static_cast<uint64_t>(info.st_size);
    }
    // The first read goes to the stack; only a file whose names or notes run past it needs a
    // larger block, bounded by the file's size.
    char first[kInfoPrefixSize];
    ssize_t got = ReadAt(fd, first, sizeof first, 0);
    if (got < 0) {
        return SaveFileStatus::kCannotOpen;
    }
    if (static_cast<size_t>(got) < sizeof first) {
        fileSize = static_cast<uint64_t>(got);  // a short read tells the size
    }
    std::string more;
    std::string_view prefix(first, static_cast<size_t>(got));
    for (;;) {
        HeadParser parser(prefix, fileSize);
        if (ParseHead(parser, record)) {
            uint64_t checksumAt = parser.position() + static_cast<uint64_t>(record.dataLength);
            if (part != ReadPart::kHeadChecksum &&
                (checksumAt > fileSize || fileSize - checksumAt < 4)) {
                return SaveFileStatus::kNotSaveFile;
            }
            if (part == ReadPart::kHead) {
                return SaveFileStatus::kOk;
            }
            if (part == ReadPart::kWhole) {
                // Data and checksum in one read, straight into the record's block.
                size_t length = static_cast<size_t>(record.dataLength) + 4;
                record.data.resize(length);
                if (ReadAt(fd, reinterpret_cast<char*>(record.data.data()), length,
                           parser.position()) != static_cast<ssize_t>(length)) {
                    return SaveFileStatus::kNotSaveFile;  // the file shrank under us
                }
                record.checksum = WordAt(reinterpret_cast<const char*>(&record.data[length - 4]));
                record.data.resize(record.dataLength);
                return SaveFileStatus::kOk;
            }
            char word[4];
            if (ReadAt(fd, word, 4, checksumAt) != 4) {
                return SaveFileStatus::kNotSaveFile;
            }
            record.checksum = WordAt(word);
            return SaveFileStatus::kOk;
        }
        if (parser.status() != SaveFileStatus::kOk) {
            return parser.status();
        }
        if (fileSize == kUnknownSize) {
            // Learn the real size before fetching more, so a huge length never allocates
            // beyond the file.
            struct stat info {};
            if (::fstat(fd, &info) != 0) {
                return SaveFileStatus::kCannotOpen;
            }
            fileSize = static_cast<uint64_t>(info.st_size);
            continue;
        }
        size_t want = parser.needed();
        size_t had = prefix.size();
        if (more.empty()) {
            more.assign(prefix);
        }
        more.resize(want);
        got = ReadAt(fd, more.data() + had, want - had, had);
        if (got < 0) {
            return SaveFileStatus::kCannotOpen;
        }
        if (static_cast<size_t>(got) < want - had) {
            return SaveFileStatus::kNotSaveFile;  // the file shrank under us
        }
        prefix = more;
    }
}

SaveFileStatus ReadQuietlyAt(int directoryFd, const std::string& name, SaveRecord& record,
                             ReadPart part) {
    ResetRecord(record);
    SaveFileStatus status = SaveFileStatus::kCannotOpen;
    ReadFileStatus opened = ReadFileStatus::kOk;
    uint64_t size = 0;
    int fd = OpenRegularFileAt(directoryFd, name, opened, &size);
    if (fd >= 0 && size > kMaxSaveFileBytes) {
        ::close(fd);
        return SaveFileStatus::kNotSaveFile;
    }
    if (fd >= 0) {
        status = ReadOpenFile(fd, record, part);
        ::close(fd);
        if (status != SaveFileStatus::kOk) {
            ResetRecord(record);
        }
    }
    return status;
}

bool ReadAtFolder(int directoryFd, const std::string& name, const std::string& path,
                  SaveRecord& record, ReadPart part) {
    SaveFileStatus status = ReadQuietlyAt(directoryFd, name, record, part);
    ShowRefusal(status, path);
    return status == SaveFileStatus::kOk;
}

}  // namespace

std::string GameNameOfHeader(const GameHeaderId& header) {
    std::string name;
    for (size_t i = 0; i < 12 && header[i] != 0; ++i) {
        name.push_back(static_cast<char>(header[i]));
    }
    return name;
}

bool GameHeaderOfSave(const SaveRecord& record, GameHeaderId& header) {
    if (record.data.size() < kGameHeaderIdSize) {
        return false;
    }
    std::memcpy(header.data(), record.data.data(), kGameHeaderIdSize);
    return true;
}

uint32_t SaveChecksum(const uint8_t* data, size_t length) {
    uint32_t sum = 0;
    for (size_t i = 0; i < length; ++i) {
        sum += static_cast<uint32_t>(data[i]) << (sum % 24);
    }
    return sum;
}

uint32_t SaveChecksum(std::string_view bytes) {
    return SaveChecksum(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

SaveFileStatus ParseSaveFile(std::string_view bytes, SaveRecord& record) {
    ResetRecord(record);
    SaveRecord read;
    HeadParser parser(bytes, bytes.size());
    if (!ParseHead(parser, read)) {
        return parser.status() == SaveFileStatus::kOk ? SaveFileStatus::kNotSaveFile
                                                      : parser.status();
    }
    std::string_view data;
    uint32_t checksum = 0;
    if (!parser.Take(read.dataLength, data) || !parser.Word(checksum)) {
        return SaveFileStatus::kNotSaveFile;
    }
    read.data.assign(data.begin(), data.end());
    read.checksum = checksum;
    record = std::move(read);
    return SaveFileStatus::kOk;
}

std::string SerializeSaveFile(const SaveRecord& record) {
    std::string out;
    out.reserve(40 + record.gameName.size() + record.saveName.size() + record.notes.size() +
                record.data.size());
    AppendString(out, record.magic);
    AppendWord(out, record.version);
    AppendString(out, record.gameName);
    AppendString(out, record.saveName);
    AppendString(out, record.notes);
    AppendWord(out, static_cast<uint32_t>(record.data.size()));
    out.append(reinterpret_cast<const char*>(record.data.data()), record.data.size());
    AppendWord(out, record.checksum);
    return out;
}

bool ReadSaveFile(const std::string& path, SaveRecord& record) {
    return ReadAtFolder(AT_FDCWD, path, path, record, ReadPart::kWhole);
}

bool ReadSaveFileInfo(const std::string& path, SaveRecord& record) {
    return ReadAtFolder(AT_FDCWD, path, path, record, ReadPart::kHeadChecksum);
}

bool ReadSaveFileInfoAt(int directoryFd, const std::string& name, const std::string& path,
                        SaveRecord& record) {
    return ReadAtFolder(directoryFd, name, path, record, ReadPart::kHead);
}

SaveFileStatus IndexSaveFileAt(int directoryFd, const std::string& name, SaveRecord& record) {
    return ReadQuietlyAt(directoryFd, name, record, ReadPart::kHead);
}

void ShowSaveFileRefusal(SaveFileStatus status, const std::string& path) {
    ShowRefusal(status, path);
}

NewFileResult WriteNewSaveFile(const std::string& path, SaveRecord& record) {
    record.magic = kSaveMagic;
    record.dataLength = static_cast<uint32_t>(record.data.size());
    record.checksum = SaveChecksum(record.data.data(), record.data.size());
    NewFileResult result = WriteNewFileAtomically(path, SerializeSaveFile(record));
    if (result == NewFileResult::kFailed) {
        std::string shown = Utf8To1252(path).value_or(path);
        ShowMessage(FormatText(LoadString(Str::CantWriteSaveFile).c_str(), shown.c_str()),
                    MB_ICONEXCLAMATION);
    }
    return result;
}

bool WriteSaveFile(const std::string& path, SaveRecord& record) {
    record.magic = kSaveMagic;
    record.dataLength = static_cast<uint32_t>(record.data.size());
    record.checksum = SaveChecksum(record.data.data(), record.data.size());
    if (!WriteFileAtomically(path, SerializeSaveFile(record))) {
        std::string shown = Utf8To1252(path).value_or(path);
        ShowMessage(FormatText(LoadString(Str::CantWriteSaveFile).c_str(), shown.c_str()),
                    MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

}  // namespace kx

// Fuzz target for the save file readers: any file must be read or refused without a crash or
// an allocation beyond its size; what is read must survive a rewrite unchanged; and the file
// readers (whole, and the index reader that skips the data block) must accept and refuse
// exactly the files the in-memory parser does, with the same fields.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/MessageBox.h"
#include "saves/SaveFile.h"

namespace {

const std::string& ScratchFile() {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_savefile-XXXXXX";
        int fd = ::mkstemp(pattern.data());
        if (fd < 0) {
            std::abort();
        }
        ::close(fd);
        std::atexit([] { ::unlink(ScratchFile().c_str()); });
        return pattern;
    }();
    return path;
}

void WriteScratch(const uint8_t* data, size_t size) {
    int fd = ::open(ScratchFile().c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0 || (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size))) {
        std::abort();
    }
    ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        kx::SetMessageBoxHook([](const std::string&, unsigned) { return 1; });
        return true;
    }();
    (void)quiet;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    kx::SaveRecord record;
    kx::SaveFileStatus status = kx::ParseSaveFile(bytes, record);
    if (status == kx::SaveFileStatus::kOk) {
        if (record.data.size() != record.dataLength || record.data.size() > size) {
            std::abort();
        }
        std::string once = kx::SerializeSaveFile(record);
        kx::SaveRecord again;
        if (kx::ParseSaveFile(once, again) != kx::SaveFileStatus::kOk ||
            kx::SerializeSaveFile(again) != once || bytes.substr(0, once.size()) != once) {
            std::abort();
        }
    } else if (!record.gameName.empty() || !record.data.empty() || record.dataLength != 0) {
        std::abort();
    }

    WriteScratch(data, size);
    kx::SaveRecord whole;
    bool read = kx::ReadSaveFile(ScratchFile(), whole);
    if (read != (status == kx::SaveFileStatus::kOk) ||
        (read && kx::SerializeSaveFile(whole) != kx::SerializeSaveFile(record)) ||
        (!read && (!whole.gameName.empty() || !whole.data.empty()))) {
        std::abort();
    }
    kx::SaveRecord info;
    bool indexed = kx::ReadSaveFileInfo(ScratchFile(), info);
    if (indexed != (status == kx::SaveFileStatus::kOk)) {
        std::abort();
    }
    if (indexed && (info.gameName != record.gameName || info.saveName != record.saveName ||
                    info.notes != record.notes || info.version != record.version ||
                    info.dataLength != record.dataLength || info.checksum != record.checksum ||
                    !info.data.empty())) {
        std::abort();
    }
    return 0;
}

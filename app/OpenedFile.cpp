#include "app/OpenedFile.h"

#include <fcntl.h>
#include <unistd.h>

#include "codes/CodeLibrary.h"
#include "codes/PcCodeDatabase.h"
#include "platform/Win1252.h"

namespace kx {
namespace {

// The magic of the current layout (after its 4-byte length) or of the old one, at the start.
constexpr std::string_view kCurrentCodesMagic = "QuarnibusCODES";
constexpr std::string_view kOldCodesMagic = "KXCF";

bool BeginsAsCodeFile(std::string_view path) {
    int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    char head[4 + kCurrentCodesMagic.size()] = {};
    ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    std::string_view bytes(head, got > 0 ? static_cast<size_t>(got) : 0);
    return bytes.substr(0, kOldCodesMagic.size()) == kOldCodesMagic ||
           (bytes.size() == sizeof head && bytes.substr(4) == kCurrentCodesMagic);
}

}  // namespace

OpenedFileKind ClassifyOpenedFile(std::string_view path) {
    // The firmware test looks at three characters only, without the dot; the other two want it.
    if (EndsWithNoCase(path, "kxu")) {
        return OpenedFileKind::Firmware;
    }
    if (EndsWithNoCase(path, ".qbs")) {
        return OpenedFileKind::SaveFile;
    }
    // The old layout is read as well as the current one (the merge writes the database in the
    // current one), so a ".kxc" the desktop opens with the program is imported, not ignored.
    if (EndsWithNoCase(path, ".qbc") || EndsWithNoCase(path, ".kxc") || BeginsAsCodeFile(path)) {
        return OpenedFileKind::CodeFile;
    }
    return OpenedFileKind::Ignored;
}

bool MergeCodeFileIntoPcDatabase(const std::string& path) {
    CodeLibrary incoming;
    if (!incoming.LoadCodeFile(path)) {
        return false;
    }
    CopyAllCheats(incoming, PcCodeDatabase);
    SavePcCodeDatabase();
    return true;
}

}  // namespace kx

#include "app/OpenedFile.h"

#include "codes/CodeLibrary.h"
#include "codes/PcCodeDatabase.h"
#include "platform/Win1252.h"

namespace kx {

OpenedFileKind ClassifyOpenedFile(std::string_view path) {
    // The firmware test looks at three characters only, without the dot; the other two want it.
    if (EndsWithNoCase(path, "kxu")) {
        return OpenedFileKind::Firmware;
    }
    if (EndsWithNoCase(path, ".qbs")) {
        return OpenedFileKind::SaveFile;
    }
    if (EndsWithNoCase(path, ".qbc")) {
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

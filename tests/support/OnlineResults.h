#pragma once
// Online search results as the search thread leaves them, for tests of the pages that show them.

#include <string>
#include <vector>

#include "codes/CodeLibrary.h"
#include "saves/SaveStore.h"

namespace kx::test {

struct ResultCheat {
    std::string gameName;
    std::string name;
    int32_t checked = 0;
    uint32_t flags = 0;
    std::vector<std::string> codes;
    std::string notes;
};

struct ResultSave {
    std::string gameName;
    std::string saveName;
    std::string path;
};

CodeLibrary CodesResults(const std::vector<ResultCheat>& cheats);
SaveStore SavesResults(const std::vector<ResultSave>& saves);

}  // namespace kx::test

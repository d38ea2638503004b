// The code library against a plain model of its rules over value structs: random libraries
// (names in several letter cases, names over 20 bytes, trailing spaces, repeats, random code lines
// and notes, games large enough for the duplicate index) go through the same operations in both,
// and after every step the library must hold exactly what the model holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "codes/CheatAdder.h"
#include "codes/CodeFile.h"
#include "codes/CodeLibrary.h"
#include "platform/Win1252.h"

namespace kx {
namespace {

using Games = std::vector<CodeGame>;

// ---- The model: each rule written the plain way.

std::string Cut(std::string name) {
    name = name.substr(0, kMaxCodeNameLength);
    while (!name.empty() && name.back() == ' ') {
        name.pop_back();
    }
    return name;
}

void ModelAdd(Games& games, const std::string& gameName, Cheat cheat) {
    std::string game = Cut(gameName);
    cheat.name = Cut(cheat.name);
    if (game.empty() || cheat.name.empty()) {
        return;
    }
    auto found = std::find_if(games.begin(), games.end(),
                              [&](const CodeGame& g) { return EqualsNoCase(g.name, game); });
    if (found == games.end()) {
        games.push_back(CodeGame{game, {}, 0});
        found = games.end() - 1;
    }
    for (const Cheat& existing : found->cheats) {
        if (EqualsNoCase(existing.name, cheat.name) && existing.codes == cheat.codes) {
            return;
        }
    }
    cheat.checked = 0;
    found->cheats.push_back(std::move(cheat));
}

void ModelRemove(Games& games, const std::string& gameName, const std::string& cheatName) {
    auto game = std::find_if(games.begin(), games.end(),
                             [&](const CodeGame& g) { return EqualsNoCase(g.name, gameName); });
    if (game == games.end()) {
        return;
    }
    for (size_t i = game->cheats.size(); i-- > 0;) {
        if (EqualsNoCase(game->cheats[i].name, cheatName)) {
            if (game->cheats.size() == 1) {
                games.erase(game);
            } else {
                game->cheats.erase(game->cheats.begin() + static_cast<std::ptrdiff_t>(i));
            }
            return;
        }
    }
}

void ModelDeleteChecked(Games& games) {
    // The ticked cheats themselves go, whatever other cheats share their names.
    Games kept;
    for (CodeGame& game : games) {
        const size_t before = game.cheats.size();
        std::erase_if(game.cheats, [](const Cheat& cheat) { return cheat.checked == 1; });
        if (game.cheats.empty() && before != 0) {
            continue;
        }
        game.checkState = 0;
        kept.push_back(std::move(game));
    }
    games = std::move(kept);
}

void ModelCopy(const Games& from, Games& to, bool checkedOnly) {
    const Games source = from;  // the model may copy into itself
    for (const CodeGame& game : source) {
        for (const Cheat& cheat : game.cheats) {
            if (!checkedOnly || cheat.checked == 1) {
                ModelAdd(to, game.name, cheat);
            }
        }
    }
}

void ModelSort(Games& games) {
    std::stable_sort(games.begin(), games.end(), [](const CodeGame& a, const CodeGame& b) {
        return CompareNoCase(a.name, b.name) < 0;
    });
}

// Loading what was saved in the current layout: the library cleared, then every cheat added with
// its flag bit.
Games ModelCurrentRoundTrip(const Games& saved) {
    Games loaded;
    for (const CodeGame& game : saved) {
        for (Cheat cheat : game.cheats) {
            cheat.flags &= 1;
            ModelAdd(loaded, game.name, std::move(cheat));
        }
    }
    return loaded;
}

// Loading what was saved in the old layout into `into`: at most 255 cheats and 127 words each,
// every line as its word in 8 hex digits, no notes, the flag set when any flag was.
void ModelOldRoundTrip(const Games& saved, Games& into) {
    for (const CodeGame& game : saved) {
        for (size_t c = 0; c < std::min<size_t>(game.cheats.size(), 255); ++c) {
            const Cheat& stored = game.cheats[c];
            Cheat cheat;
            cheat.name = stored.name;
            cheat.flags = stored.flags != 0 ? 1 : 0;
            for (size_t k = 0; k < std::min<size_t>(stored.codes.size(), 127); ++k) {
                char text[9];
                std::snprintf(text, sizeof text, "%08x", ParseCodeWord(stored.codes[k]));
                cheat.codes.emplace_back(text);
            }
            ModelAdd(into, game.name, std::move(cheat));
        }
    }
}

// ---- Random content

std::string Spelled(std::mt19937& random, const std::string& stem) {
    std::string name = stem;
    for (char& c : name) {
        if (random() % 3 == 0) {
            c = static_cast<char>(UpperChar1252(static_cast<unsigned char>(c)));
        }
    }
    switch (random() % 8) {
        case 0:
            name += "   ";  // trailing spaces
            break;
        case 1:
            name += " and a tail past twenty bytes";
            break;
        default:
            break;
    }
    return name;
}

std::string CodeLine(std::mt19937& random) {
    char text[16];
    switch (random() % 10) {
        case 0:
            return "ZZ" + std::to_string(random() % 10);  // not a code word
        case 1:
            std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(random() % 8));
            return text;  // upper case: another line than its lower-case spelling
        case 2:
            return "";
        default:
            std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(random() % 8));
            return text;
    }
}

Cheat RandomCheat(std::mt19937& random) {
    static const std::vector<std::string> stems = {
        "inf hp", "max", "(m) master", "\xe9nergie", "   ", "walk thru walls now", "a"};
    Cheat cheat;
    cheat.name = Spelled(random, stems[random() % stems.size()]);
    for (size_t k = random() % 4; k > 0; --k) {
        cheat.codes.push_back(CodeLine(random));
    }
    if (random() % 3 == 0) {
        cheat.notes = "note " + std::to_string(random() % 5);
    }
    cheat.flags = static_cast<uint32_t>(random() % 4 == 0 ? 1 : 0);
    cheat.checked = static_cast<int32_t>(random() % 2);  // AddCheat must clear it
    return cheat;
}

std::string RandomGame(std::mt19937& random, bool few) {
    static const std::vector<std::string> stems = {
        "zelda", "mario kart", "\xe9lan", "  ", "golden sun the lost age", "metroid"};
    return Spelled(random, stems[random() % (few ? 2 : stems.size())]);
}

// AddCheat of count random cheats, to the library and the model alike.
void AddAtRandom(std::mt19937& random, bool few, size_t count, CodeLibrary& library, Games& model) {
    for (size_t i = count; i > 0; --i) {
        std::string game = RandomGame(random, few);
        Cheat cheat = RandomCheat(random);
        ModelAdd(model, game, cheat);
        library.AddCheat(game, cheat);
    }
}

// Every cheat ticked or not at random; the games' boxes as the pages leave them.
void CheckAtRandom(std::mt19937& random, CodeLibrary& library, Games& model) {
    for (size_t g = 0; g < model.size(); ++g) {
        for (size_t c = 0; c < model[g].cheats.size(); ++c) {
            int32_t checked = random() % 3 == 0 ? 1 : 0;
            model[g].cheats[c].checked = checked;
            library.SetCheatChecked(g, c, checked);
        }
        int32_t state = static_cast<int32_t>(random() % 3);
        model[g].checkState = state;
        library.SetCheckState(g, state);
    }
}

enum Step {
    kAdd,
    kAddThroughAdder,
    kCheck,
    kSaveLoadCurrent,
    kSaveLoadOld,
    kCopyChecked,
    kCopyIntoItself,
    kDeleteChecked,
    kRemove,
    kSort,
    kStepCount
};

TEST(CodeLibraryModelTest, EveryOperationKeepsTheLibraryEqualToTheModel) {
    std::mt19937 random(2024);
    for (int round = 0; round < 60; ++round) {
        // Every third round puts many cheats in two games, past the size where the duplicate
        // test uses its index.
        const bool few = round % 3 == 0;
        CodeLibrary library;
        Games model;
        AddAtRandom(random, few, few ? 300 : 40, library, model);
        ASSERT_EQ(library.Games(), model) << "round " << round;
        for (int step = 0; step < 25; ++step) {
            const int what = static_cast<int>(random() % kStepCount);
            switch (what) {
                case kAdd:
                case kAddThroughAdder: {
                    CheatAdder adder(library);
                    for (size_t i = random() % 20; i > 0; --i) {
                        std::string game = RandomGame(random, few);
                        Cheat cheat = RandomCheat(random);
                        ModelAdd(model, game, cheat);
                        if (what == kAdd) {
                            library.AddCheat(game, cheat);
                        } else {
                            adder.Add(game, cheat);
                        }
                    }
                    break;
                }
                case kCheck:
                    CheckAtRandom(random, library, model);
                    break;
                case kSaveLoadCurrent: {
                    std::string bytes = WriteCodeFileBytes(library, CodeFileLayout::Current);
                    CodeLibrary loaded;
                    loaded.AddCheat("Replaced", RandomCheat(random));
                    ASSERT_EQ(ReadCodeFileBytes(bytes, loaded), CodeFileStatus::Ok);
                    model = ModelCurrentRoundTrip(model);
                    EXPECT_EQ(loaded.fileBytes, bytes.size());
                    library = loaded;  // the loaded library must stand as a copy too
                    break;
                }
                case kSaveLoadOld: {
                    std::string bytes = WriteCodeFileBytes(library, CodeFileLayout::Old);
                    CodeLibrary into;
                    Games intoModel;
                    for (size_t i = random() % 10; i > 0; --i) {
                        std::string game = RandomGame(random, few);
                        Cheat cheat = RandomCheat(random);
                        ModelAdd(intoModel, game, cheat);
                        into.AddCheat(game, cheat);
                    }
                    ASSERT_EQ(ReadCodeFileBytes(bytes, into), CodeFileStatus::Ok);
                    ModelOldRoundTrip(model, intoModel);
                    ASSERT_EQ(into.Games(), intoModel) << "round " << round;
                    break;
                }
                case kCopyChecked: {
                    CodeLibrary to;
                    Games toModel;
                    for (size_t i = random() % 10; i > 0; --i) {
                        std::string game = RandomGame(random, few);
                        Cheat cheat = RandomCheat(random);
                        ModelAdd(toModel, game, cheat);
                        to.AddCheat(game, cheat);
                    }
                    CopyCheckedCheats(library, to);
                    ModelCopy(model, toModel, true);
                    ASSERT_EQ(to.Games(), toModel) << "round " << round;
                    break;
                }
                case kCopyIntoItself:
                    CopyAllCheats(library, library);
                    ModelCopy(model, model, false);
                    break;
                case kDeleteChecked:
                    DeleteCheckedCheats(library);
                    ModelDeleteChecked(model);
                    break;
                case kRemove: {
                    std::string game = RandomGame(random, few);
                    std::string cheat = Cut(RandomCheat(random).name);
                    library.RemoveCheat(game, cheat);
                    ModelRemove(model, game, cheat);
                    break;
                }
                case kSort:
                    library.SortGames();
                    ModelSort(model);
                    break;
                default:
                    break;
            }
            ASSERT_EQ(library.Games(), model)
                << "round " << round << " step " << step << " operation " << what;
            ASSERT_EQ(static_cast<size_t>(library.CountChecked()), [&] {
                size_t n = 0;
                for (const CodeGame& game : model) {
                    for (const Cheat& cheat : game.cheats) {
                        n += cheat.checked == 1 ? 1 : 0;
                    }
                }
                return n;
            }());
        }
    }
}

// Whole games handed to the adder at once (as the online search keeps them): a game new to the
// library takes its cheats less the repeats among them, a game it holds takes them one by one,
// and the game of every cheat added is reported in order.
TEST(CodeLibraryModelTest, WholeGamesThroughTheAdderEqualTheModel) {
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        CodeLibrary library;
        Games model;
        AddAtRandom(random, false, random() % 30, library, model);
        CheatAdder adder(library);
        std::vector<uint32_t> addedTo;
        std::vector<uint32_t> expectedTo;
        for (int batch = 0; batch < 12; ++batch) {
            std::string game = RandomGame(random, round % 2 == 0);
            // Past the number of cheats whose keys are compared pair by pair, now and then.
            size_t count = random() % 4 == 0 ? 40 + random() % 60 : random() % 12;
            std::vector<Cheat> cheats;
            std::vector<std::string> codeBytes(count);
            std::vector<CheatAdder::EncodedCheat> encoded;
            for (size_t i = 0; i < count; ++i) {
                cheats.push_back(RandomCheat(random));
                EncodeCodes(cheats[i].codes, codeBytes[i]);
            }
            for (size_t i = 0; i < count; ++i) {
                encoded.push_back({cheats[i].name, cheats[i].notes, codeBytes[i],
                                   static_cast<uint32_t>(cheats[i].codes.size()), cheats[i].flags});
                size_t before = 0;
                for (const CodeGame& g : model) {
                    before += g.cheats.size();
                }
                ModelAdd(model, game, cheats[i]);
                size_t after = 0;
                for (const CodeGame& g : model) {
                    after += g.cheats.size();
                }
                if (after > before) {
                    auto at = std::find_if(model.begin(), model.end(), [&](const CodeGame& g) {
                        return EqualsNoCase(g.name, Cut(game));
                    });
                    expectedTo.push_back(static_cast<uint32_t>(at - model.begin()));
                }
            }
            adder.AddGame(game, encoded, addedTo);
            ASSERT_EQ(library.Games(), model) << "round " << round << " batch " << batch;
            ASSERT_EQ(addedTo, expectedTo) << "round " << round << " batch " << batch;
        }
    }
}

}  // namespace
}  // namespace kx

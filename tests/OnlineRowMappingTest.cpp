// The one-pass mapping of an online codes row, checked on random code texts against the plain
// algorithm it replaces (lower-case, drop carriage returns, "<br>" to line feeds, then line by
// line), which stays here as the reference.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codes/CodeLibrary.h"
#include "online/OnlineSearch.h"
#include "platform/Win1252.h"

namespace kx {
namespace {

void ReplaceEvery(std::string& text, const std::string& from, const std::string& to) {
    std::string out;
    size_t start = 0;
    for (size_t found = text.find(from); found != std::string::npos;
         found = text.find(from, start)) {
        out.append(text, start, found - start);
        out += to;
        start = found + from.size();
    }
    out.append(text, start, std::string::npos);
    text = out;
}

bool MapCodesRowByPasses(std::string_view name, std::string_view codes, std::string_view notes,
                         Cheat& cheat) {
    std::string text;
    for (char c : ToLower1252(codes)) {
        if (c != '\r') {
            text += c;
        }
    }
    ReplaceEvery(text, "<br>", "\n");
    text += '\n';
    cheat = Cheat{};
    cheat.name = name;
    cheat.notes = notes;
    size_t start = 0;
    for (size_t feed = text.find('\n'); feed != std::string::npos;
         start = feed + 1, feed = text.find('\n', start)) {
        std::string line = text.substr(start, feed - start);
        if (NormalizeCode(line)) {
            cheat.codes.push_back(line);
        } else if (line == ".on") {
            cheat.flags = 1;
        } else if (line == ".off") {
            cheat.flags = 0;
        }
    }
    return !cheat.codes.empty();
}

TEST(OnlineRowMappingTest, OnePassMappingAgreesWithTheStepByStepOne) {
    const std::vector<std::string> pieces = {
        "<br>", "<BR>", "<Br>",     "<b",       "r>",      "<",   ">",         "br",
        "\r",   "\n",   "\r\n",     " ",        "\t",      ".on", ".ON",       ".off",
        ".Off", ".on ", "12345678", "ABCDEF01", "abcdef0", "9",   "123456789", "0000000g",
        "\xc9", "\xe9", "x",        "<<br>",    "<br>br>"};
    std::mt19937 random(31);
    Cheat reused;  // rows are mapped into one cheat in turn, as the search does
    for (int round = 0; round < 50000; ++round) {
        std::string codes;
        for (size_t n = random() % 14; n > 0; --n) {
            codes += pieces[random() % pieces.size()];
        }
        if (round % 7 == 0) {
            codes += static_cast<char>(random() % 256);
        }
        std::string notes = round % 3 == 0 ? "Press L" : "";
        Cheat expected;
        bool expectedKept = MapCodesRowByPasses("Name", codes, notes, expected);
        bool kept = MapCodesRow("Name", codes, notes, reused);
        ASSERT_EQ(kept, expectedKept) << codes;
        ASSERT_EQ(reused, expected) << codes;
        if (kept) {
            reused = Cheat{};  // moved into the results in the search
            reused.codes.reserve(4);
        }
    }
}

}  // namespace
}  // namespace kx

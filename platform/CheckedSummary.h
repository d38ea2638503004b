#pragma once
// What a "Delete Checked" is about to remove, told to the user before it happens: how many
// entries, in how many games, and the first few by name, so that ticks left in games that are
// not on screen do not go unseen.

#include <cstddef>
#include <string>
#include <vector>

namespace kx {

// The names a delete question lists before it says how many more there are.
inline constexpr size_t kNamedInDeleteQuestion = 3;

struct CheckedSummary {
    int entries = 0;
    int games = 0;                        // games holding at least one checked entry
    std::vector<std::string> firstNames;  // "Game: entry", at most kNamedInDeleteQuestion
};

// Counts the checked entries of one game; call it for every game in list order.
void AddCheckedGame(CheckedSummary& summary, const std::string& gameName,
                    const std::vector<std::string>& checkedEntryNames);

// The question as the string table gives it, followed by an empty line, the counts and the
// first names. `oneEntry` and `manyEntries` name the kind ("code", "codes").
std::string DeleteQuestionText(const std::string& question, const CheckedSummary& summary,
                               const std::string& oneEntry, const std::string& manyEntries);

}  // namespace kx

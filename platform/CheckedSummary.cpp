/*
 * Builds the text of a delete confirmation in two steps. AddCheckedGame is called once per game
 * and adds to a shared CheckedSummary: the entry count, the game count and up to
 * kNamedInDeleteQuestion "Game: entry" names. DeleteQuestionText then turns the finished summary
 * into the question, so it should only run after every game has been added.
 */
#include "platform/CheckedSummary.h"

#include "res/Strings.h"

namespace kx {

void AddCheckedGame(CheckedSummary& summary, const std::string& gameName,
                    const std::vector<std::string>& checkedEntryNames) {
    // A game with no checked entries changes nothing, so games counts only games that hold at
    // least one.
    if (checkedEntryNames.empty()) {
        return;
    }
    ++summary.games;
    for (const std::string& entry : checkedEntryNames) {
        ++summary.entries;
        // Entries are always counted but names stop at the limit; for example 5 entries keep 3
        // names.
        if (summary.firstNames.size() < kNamedInDeleteQuestion) {
            summary.firstNames.push_back(gameName + ": " + entry);
        }
    }
}

std::string DeleteQuestionText(const std::string& question, const CheckedSummary& summary,
                               const std::string& oneEntry, const std::string& manyEntries) {
    std::string text = question + "\n\n";
    text +=
        FormatText(NamedString("DeleteCount").c_str(), summary.entries,
                   (summary.entries == 1 ? oneEntry : manyEntries).c_str(), summary.games,
                   NamedString(summary.games == 1 ? "DeleteOneGame" : "DeleteManyGames").c_str());
    for (const std::string& name : summary.firstNames) {
        text += "\n    " + name;
    }
    // This is the count left unnamed; with 5 entries and 3 names the text adds a "more" line for
    // 2, and with 3 or fewer entries no line is added.
    const int rest = summary.entries - static_cast<int>(summary.firstNames.size());
    if (rest > 0) {
        text += "\n    " + FormatText(NamedString("DeleteMore").c_str(), rest);
    }
    return text;
}

}  // namespace kx

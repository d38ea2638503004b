// The words of the online pages' status line, the same for codes and saves.

#include <gtest/gtest.h>

#include "online/SearchStatus.h"

namespace kx {
namespace {

TEST(SearchStatusTest, RunningFailedNothingAndFoundAreToldApart) {
    // Covers each SearchState. Idle gives an empty line, and a finished search picks "game
    // matches" for 1 and "games match" otherwise. The search text is quoted as given, so "%" and
    // quotes inside it are not treated as formatting. A cancel is worded differently when nothing
    // was found.
    const struct {
        SearchState state;
        const char* text;
        int games;
        const char* said;
    } cases[] = {
        {SearchState::Idle, "a", 0, ""},
        {SearchState::Running, "zelda", 0, "Searching the online database for 'zelda'.."},
        {SearchState::Failed, "zelda", 0, "Could not reach the online database"},
        {SearchState::Finished, "a", 0, "No games match 'a'"},
        {SearchState::Finished, "golf", 1, "1 game matches 'golf'"},
        {SearchState::Finished, "golf", 12, "12 games match 'golf'"},
        {SearchState::Finished, "100% 'x'", 0, "No games match '100% 'x''"},
        {SearchState::Stopping, "golf", 3, "Stopping the search for 'golf'.."},
        {SearchState::Cancelled, "golf", 3,
         "Search for 'golf' cancelled: only the 3 games found so far are listed"},
        {SearchState::Cancelled, "golf", 0,
         "Search for 'golf' cancelled before any game was found"},
    };
    for (const auto& c : cases) {
        // Tracing by the expected text names the failing case.
        SCOPED_TRACE(c.said);
        EXPECT_EQ(SearchStatusText(c.state, c.text, c.games), c.said);
    }
}

}  // namespace
}  // namespace kx

#pragma once
// What the online pages say about their search, in the same words for codes and saves: still
// running, could not reach the database, found nothing, how many games it found, or that the user
// stopped it and how many it had found by then.

#include <string>

namespace kx {

enum class SearchState {
    Idle,       // no search from this page yet: nothing is said
    Running,    // started or handed a new text, no end reported yet
    Failed,     // ended early: no server, no database, a query that failed
    Finished,   // ended normally, with or without games
    Stopping,   // the user cancelled it; its end is awaited
    Cancelled,  // ended because the user cancelled it: what it found so far is listed
};

// The status line of an online page for a search of `text` that found `games` games.
std::string SearchStatusText(SearchState state, const std::string& text, int games);

}  // namespace kx

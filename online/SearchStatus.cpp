/*
 * Turns a page's search state, the typed text and the number of games found into its status line.
 * Each state picks one named string, formatted with the text and, where the count matters, the
 * game count; Idle gives an empty line.
 */
#include "online/SearchStatus.h"

#include "res/Strings.h"

namespace kx {

std::string SearchStatusText(SearchState state, const std::string& text, int games) {
    switch (state) {
        case SearchState::Running:
            return FormatText(NamedString("SearchRunning").c_str(), text.c_str());
        case SearchState::Failed:
            return NamedString("SearchFailed");
        case SearchState::Finished:
            // The count picks the wording: 0 gives SearchNoMatch, 1 gives SearchOneMatch with no
            // number, and 5 gives SearchMatches with 5.
            if (games == 0) {
                return FormatText(NamedString("SearchNoMatch").c_str(), text.c_str());
            }
            // The two strings take their arguments in different orders: SearchMatches takes the
            // count before the text, while SearchCancelled below takes the text first. Each call
            // must match its string's placeholders.
            return games == 1
                       ? FormatText(NamedString("SearchOneMatch").c_str(), text.c_str())
                       : FormatText(NamedString("SearchMatches").c_str(), games, text.c_str());
        case SearchState::Stopping:
            return FormatText(NamedString("SearchStopping").c_str(), text.c_str());
        case SearchState::Cancelled:
            // Said whatever was found, so that a short list is never taken for the whole answer.
            return games == 0
                       ? FormatText(NamedString("SearchCancelledNone").c_str(), text.c_str())
                       : FormatText(NamedString("SearchCancelled").c_str(), text.c_str(), games);
        case SearchState::Idle:
            break;
    }
    return std::string();
}

}  // namespace kx

#pragma once
// How an operation the user started ended, as the core knows it: done, refused (the cartridge,
// the file or the state of things said no before anything changed), failed (something broke on
// the way) or cancelled (the user said No or closed a window). The window and the command-line
// companion decide what to say from this alone, never from whether a message box was shown.
//
// Each operation's own outcome derives from Outcome and adds what the operation produced (the
// stored file, the counts written, the bytes restored), so that a later step can extend it
// without touching the words of the others.

#include <string>
#include <utility>

namespace kx {

enum class Ending { Done, Refused, Failed, Cancelled };

struct Outcome {
    Ending ending = Ending::Done;
    // A message box has already told the user about this ending; nothing more needs saying
    // beyond a success notice.
    bool told = false;
    // The words for the window once the operation has ended (Windows-1252): what was done for
    // Done, what happened for a refusal or failure no message box told; empty when there is
    // nothing more to say.
    std::string notice;

    bool Done() const { return ending == Ending::Done; }
    bool operator==(const Outcome&) const = default;
};

// The outcomes by ending; the notice text is the window's words (see above).
Outcome DoneOutcome(std::string notice = {});
Outcome RefusedOutcome(std::string notice);
Outcome FailedOutcome(std::string notice);
Outcome CancelledOutcome(std::string notice = {});
// An ending a message box has just told the user about.
Outcome ToldOutcome(Ending ending);

// Sets the base part of a derived outcome, keeping what it produced.
template <class Derived>
Derived& EndAs(Derived& outcome, Outcome ending) {
    static_cast<Outcome&>(outcome) = std::move(ending);
    return outcome;
}

}  // namespace kx

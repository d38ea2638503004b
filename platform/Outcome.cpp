/*
 * Builds each Outcome through one private helper that sets only the ending and the notice, so
 * every factory leaves told false. ToldOutcome is the exception: it sets told and leaves the
 * notice empty.
 */
#include "platform/Outcome.h"

#include <utility>

namespace kx {
namespace {

Outcome Make(Ending ending, std::string notice) {
    Outcome outcome;
    outcome.ending = ending;
    outcome.notice = std::move(notice);
    return outcome;
}

}  // namespace

Outcome DoneOutcome(std::string notice) {
    return Make(Ending::Done, std::move(notice));
}

Outcome RefusedOutcome(std::string notice) {
    return Make(Ending::Refused, std::move(notice));
}

Outcome FailedOutcome(std::string notice) {
    return Make(Ending::Failed, std::move(notice));
}

Outcome CancelledOutcome(std::string notice) {
    return Make(Ending::Cancelled, std::move(notice));
}

Outcome ToldOutcome(Ending ending) {
    Outcome outcome = Make(ending, {});
    outcome.told = true;
    return outcome;
}

}  // namespace kx

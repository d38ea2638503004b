#include "cli/Cli.h"

namespace kx {

int RunCodesCommand(const CliArgs& args) {
    (void)args;
    return UsageError("'codes' commands are not available yet");
}

}  // namespace kx

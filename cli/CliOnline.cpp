#include "cli/Cli.h"

namespace kx {

int RunOnlineCommand(const CliArgs& args) {
    (void)args;
    return UsageError("'online' commands are not available yet");
}

}  // namespace kx

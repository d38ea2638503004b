#include "cli/Cli.h"

namespace kx {

int RunCartCommand(const CliArgs& args) {
    (void)args;
    return UsageError("'cart' commands are not available yet");
}

}  // namespace kx

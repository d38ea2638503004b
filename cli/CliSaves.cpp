#include "cli/Cli.h"

namespace kx {

int RunSavesCommand(const CliArgs& args) {
    (void)args;
    return UsageError("'saves' commands are not available yet");
}

}  // namespace kx

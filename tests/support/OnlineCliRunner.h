#pragma once
// Runs the companion kobaltrix-cli with the test's environment and collects what it printed.

#include <string>
#include <vector>

namespace kx::test {

struct CliRun {
    int exitCode = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

CliRun RunOnlineCli(const std::vector<std::string>& args);

}  // namespace kx::test

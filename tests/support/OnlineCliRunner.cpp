/*
 * Starts the built kobaltrix-cli with the given arguments and this process's environment, then
 * waits for it to end. Its standard input comes from /dev/null, and its standard output and error
 * go to two files in a temporary folder. It returns the exit code and the text of both files.
 */
#include "tests/support/OnlineCliRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "tests/support/TestSupport.h"

extern char** environ;

namespace kx::test {

CliRun RunOnlineCli(const std::vector<std::string>& args) {
    TempDir dir;
    std::string outPath = dir.File("out"), errPath = dir.File("err");
    std::string program = BuiltProgram("kobaltrix-cli");
    std::vector<char*> argv = {program.data()};
    // posix_spawn wants non-const char pointers, so the arguments are copied into strings that
    // live until the spawn, and their data() pointers are collected. argv ends with the nullptr
    // the call requires.
    std::vector<std::string> copies(args);
    for (std::string& a : copies) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    CliRun run;
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // exitCode keeps its -1 when the spawn fails or when the CLI is ended by a signal.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = ReadFileOrEmpty(outPath);
    run.err = ReadFileOrEmpty(errPath);
    return run;
}

}  // namespace kx::test

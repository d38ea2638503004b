/*
 * Runs a private PostgreSQL cluster for one test. The constructor finds the newest installed
 * server programs and makes a folder under /tmp; as root, it hands the folder to an unprivileged
 * user. It then runs initdb and pg_ctl through RunAsServerUser, stopping at the first failure and
 * keeping the reason in why_. The server listens only on a Unix socket in that folder, and Psql,
 * CreateDatabase and CreateReader reach it as the superuser through psql. The destructor stops a
 * started server and deletes the folder whenever one was made.
 */
#include "tests/support/PostgresServer.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace kx::test {
namespace {

// Runs a program and waits; stdout and stderr go to logPath (appended), stdin from inputPath.
int Spawn(const std::vector<std::string>& argv, const std::string& logPath,
          const std::string& inputPath = "/dev/null") {
    std::vector<char*> args;
    for (const std::string& word : argv) {
        args.push_back(const_cast<char*>(word.c_str()));
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, inputPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    // The dup2 comes after the open, so standard error joins standard output in the same log file.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    // Returns -1 when the program cannot be started at all; posix_spawnp searches PATH for
    // argv[0].
    int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return -1;
    }
    int status = 0;
    // waitpid is retried when a signal interrupts it. A process ended by a signal gives -1.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadAll(const std::string& path) {
    // A file that cannot be opened yields an empty string, so the error texts built from logs may
    // be empty.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The unprivileged user the server runs as when we are root; created when missing.
std::string ServerUser() {
    // An existing "postgres" account is preferred over "kxpgtest". Only when neither exists is
    // kxpgtest created, with useradd's output discarded; an empty name means that failed too.
    for (const char* name : {"postgres", "kxpgtest"}) {
        if (::getpwnam(name) != nullptr) {
            return name;
        }
    }
    Spawn({"useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", "kxpgtest"},
          "/dev/null");
    return ::getpwnam("kxpgtest") != nullptr ? "kxpgtest" : "";
}

}  // namespace

std::string PostgresBinDir() {
    std::vector<std::string> found;
    std::error_code error;
    // The error_code form turns a missing /usr/lib/postgresql into an empty listing, and so an
    // empty result, instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error)) {
        if (std::filesystem::exists(entry.path() / "bin" / "initdb")) {
            found.push_back((entry.path() / "bin").string());
        }
    }
    // Sorts by the number of the version folder, highest first: folders 14 and 16 put .../16/bin
    // at the front. atoi reads only the leading digits.
    std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        return std::atoi(std::filesystem::path(a).parent_path().filename().c_str()) >
               std::atoi(std::filesystem::path(b).parent_path().filename().c_str());
    });
    return found.empty() ? std::string() : found.front();
}

PostgresServer::PostgresServer() {
    bin_ = PostgresBinDir();
    if (bin_.empty()) {
        why_ = "PostgreSQL's server programs are not installed (/usr/lib/postgresql/*/bin)";
        return;
    }
    // mkdtemp replaces the X's in place, so afterwards pattern holds the new folder's name.
    char pattern[] = "/tmp/kx-pg-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        why_ = "cannot make a folder under /tmp";
        return;
    }
    dir_ = pattern;
    // As root, the folder is given to the server user, who must create the data folder inside it.
    // Without such a user the constructor gives up here.
    if (::geteuid() == 0) {
        user_ = ServerUser();
        struct passwd* account = user_.empty() ? nullptr : ::getpwnam(user_.c_str());
        if (account == nullptr || ::chown(dir_.c_str(), account->pw_uid, account->pw_gid) != 0) {
            why_ = "no unprivileged user to run PostgreSQL as";
            return;
        }
    }
    std::string log = dir_ + "/setup.log";
    // initdb makes the data folder with kSuperuser as superuser, password-free trust login, UTF-8
    // and C collation. --no-sync skips flushing to disk.
    if (!RunAsServerUser({bin_ + "/initdb", "-D", dir_ + "/data", "-U", kSuperuser, "--auth=trust",
                          "-E", "UTF8", "--locale=C.UTF-8", "--lc-collate=C", "--no-sync"},
                         log)) {
        why_ = "initdb failed: " + ReadAll(log);
        return;
    }
    // An empty listen_addresses turns TCP off, so kPort only names the socket file inside dir_,
    // and clusters in different folders can all use it. The fsync and commit settings give up
    // durability for speed.
    std::string options = "-c listen_addresses='' -c unix_socket_directories='" + dir_ + "' -p " +
                          std::to_string(kPort) +
                          " -c fsync=off -c synchronous_commit=off -c full_page_writes=off";
    // -w with -t 180 makes pg_ctl wait up to 180 seconds for the server to accept connections, so
    // a zero exit means it is ready.
    if (!RunAsServerUser({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-l", dir_ + "/server.log", "-w",
                          "-t", "180", "-o", options, "start"},
                         log)) {
        why_ = "the server did not start: " + ReadAll(log) + ReadAll(dir_ + "/server.log");
        return;
    }
    started_ = true;
}

PostgresServer::~PostgresServer() {
    // Immediate mode skips a clean shutdown, which is enough because the folder is deleted next.
    // Errors from both steps are ignored.
    if (started_) {
        RunAsServerUser({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-m", "immediate", "-w", "stop"},
                        "/dev/null");
    }
    if (!dir_.empty()) {
        std::error_code error;
        std::filesystem::remove_all(dir_, error);
    }
}

bool PostgresServer::RunAsServerUser(const std::vector<std::string>& argv,
                                     const std::string& logPath) {
    std::vector<std::string> command;
    if (!user_.empty()) {
        // runuser switches to the server user for the command; with user_ empty, the command runs
        // as this process.
        command = {"runuser", "-u", user_, "--"};
    }
    command.insert(command.end(), argv.begin(), argv.end());
    // The log must be writable by the server's user: let it create the file itself.
    if (!user_.empty() && logPath != "/dev/null") {
        struct passwd* account = ::getpwnam(user_.c_str());
        int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            if (account != nullptr && ::fchown(fd, account->pw_uid, account->pw_gid) != 0) {
                // A log the server cannot take over shows up as the server's own start failure.
            }
            ::close(fd);
        }
    }
    // Run from the cluster's folder: the server user may not enter our working folder.
    std::string script = "cd '" + dir_ + "' && exec \"$@\"";
    // sh -c runs the script with "sh" as $0 and the command words as $1 onward. "$@" keeps each
    // word intact, and exec hands the command's exit status back to Spawn.
    std::vector<std::string> shell = {"sh", "-c", script, "sh"};
    shell.insert(shell.end(), command.begin(), command.end());
    return Spawn(shell, logPath) == 0;
}

std::string PostgresServer::Conninfo(const std::string& database) const {
    // host names a folder, so libpq connects through the Unix socket there. For example, dir_
    // /tmp/kx-pg-abc123 and database kx give "host=/tmp/kx-pg-abc123 port=5432 dbname=kx user=kx".
    return "host=" + dir_ + " port=" + std::to_string(kPort) + " dbname=" + database +
           " user=" + kSuperuser;
}

std::string PostgresServer::OdbcConnectString(const std::string& database) const {
    return "DRIVER=PostgreSQL ANSI;Server=" + dir_ + ";Port=" + std::to_string(kPort) +
           ";Database=" + database;
}

bool PostgresServer::Psql(const std::string& database, const std::string& sql, std::string* out) {
    // The script and output files have fixed names in dir_, so Psql calls on one server must not
    // overlap.
    std::string script = dir_ + "/psql-input.sql";
    std::string output = dir_ + "/psql-output.txt";
    {
        std::ofstream file(script, std::ios::binary | std::ios::trunc);
        file << sql;
    }
    // Spawn appends to its log, so the old output is deleted first; otherwise out would also hold
    // earlier runs.
    std::remove(output.c_str());
    // psql runs as this process. -X skips the startup file, -A and -t give unaligned rows without
    // headers, and ON_ERROR_STOP ends psql with a nonzero status at the first failing statement.
    int rc = Spawn({"psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-d",
                    Conninfo(database), "-f", script},
                   output);
    if (out) {
        *out = ReadAll(output);
    }
    return rc == 0;
}

bool PostgresServer::CreateDatabase(const std::string& name) {
    // template0 is named because a new database whose encoding or locale differs from the default
    // template must be copied from template0.
    return Psql("postgres", "CREATE DATABASE \"" + name +
                                "\" TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' "
                                "LC_CTYPE 'C.UTF-8';\n");
}

bool PostgresServer::CreateReader(const std::string& role, const std::string& password) {
    // The quoted role name keeps its exact spelling and case.
    return Psql("postgres", "CREATE ROLE \"" + role + "\" LOGIN PASSWORD '" + password + "';\n");
}

}  // namespace kx::test

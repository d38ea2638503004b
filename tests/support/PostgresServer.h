#pragma once
// A throwaway PostgreSQL server for a test: a fresh cluster (initdb) in its own folder under
// /tmp, reached only through a Unix socket in that folder, stopped and removed at the end. When
// the tests run as root the server runs as an unprivileged user ("postgres" when the package
// made it, else "kxpgtest", created on first use), since PostgreSQL refuses to run as root.

#include <string>
#include <vector>

namespace kx::test {

class PostgresServer {
  public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    bool Started() const { return started_; }
    const std::string& Why() const { return why_; }  // why it did not start

    const std::string& SocketDir() const { return dir_; }
    static constexpr int kPort = 5432;
    static constexpr const char* kSuperuser = "kx";

    // Creates a database (UTF-8, folding letters as Unicode does) and a login role that may only
    // read what it is granted.
    bool CreateDatabase(const std::string& name);
    bool CreateReader(const std::string& role, const std::string& password);
    // libpq's connection string for psql and kx-export-db.
    std::string Conninfo(const std::string& database) const;
    // The ODBC connection string (without UID and PWD) through psqlODBC's ANSI driver.
    std::string OdbcConnectString(const std::string& database) const;
    // Runs SQL through psql as the superuser; the output (unaligned, tuples only) in `out`.
    bool Psql(const std::string& database, const std::string& sql, std::string* out = nullptr);

  private:
    bool RunAsServerUser(const std::vector<std::string>& argv, const std::string& logPath);

    std::string dir_;
    std::string user_;  // empty: run as ourselves
    std::string bin_;
    bool started_ = false;
    std::string why_;
};

// The folder of PostgreSQL's server programs (initdb, pg_ctl), newest version first; empty
// when none is installed.
std::string PostgresBinDir();

}  // namespace kx::test

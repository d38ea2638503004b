#pragma once
// A read-only ODBC connection through unixODBC: opened by connection string without letting the
// driver prompt, with the login and query time-outs of the online search.

#include <cstdint>
#include <string>
#include <vector>

namespace kx {

// A data source of the ODBC configuration and the driver it uses.
struct OdbcDataSource {
    std::string name;
    std::string driver;
};

class OdbcConnection {
  public:
    OdbcConnection() = default;
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // False (with the driver's diagnostics in Error()) when it does not open.
    bool Open(const std::string& connectString, uint32_t loginTimeoutSeconds,
              uint32_t queryTimeoutSeconds);
    void Close();
    bool IsOpen() const { return dbc_ != nullptr; }

    // Runs a query through a read-only static cursor and reads column 0 of its first row as text.
    bool QueryFirstText(const std::string& sql, std::string& text);
    // Runs a statement that returns no rows (a session setting).
    bool Execute(const std::string& sql);

    // What the driver reports about the engine it reached (SQLGetInfo): the engine's name
    // (SQL_DBMS_NAME, empty when not reported) and the SQL_CONVERT_FUNCTIONS bits (0 when not
    // reported).
    std::string DbmsName() const;
    uint32_t ConvertFunctions() const;

    void* Handle() const { return dbc_; }  // SQLHDBC
    uint32_t QueryTimeoutSeconds() const { return queryTimeout_; }
    const std::string& Error() const { return error_; }
    void SetError(std::string error) { error_ = std::move(error); }

    // The driver names the ODBC configuration registers (odbcinst.ini).
    static std::vector<std::string> RegisteredDrivers();
    // The data sources of the ODBC configuration (user and system) with their drivers.
    static std::vector<OdbcDataSource> DataSources();

    // The diagnostics of a handle ("SQLSTATE: message"), for error reports.
    static std::string Diagnostics(short handleType, void* handle);

  private:
    void* env_ = nullptr;  // SQLHENV
    void* dbc_ = nullptr;  // SQLHDBC
    uint32_t queryTimeout_ = 30;
    std::string error_;
};

}  // namespace kx

/*
 * Wraps the unixODBC calls behind OdbcConnection. The static helpers each allocate a short-lived
 * environment handle to list the configured drivers and data sources. Open allocates an
 * environment and a connection handle that the object keeps until Close or destruction. Open makes
 * the connection read-only and sets the login time-out before connecting, and it stores the query
 * time-out that OdbcRecordset puts on each statement. Each failure leaves its reason in error_,
 * mostly as driver diagnostics from Diagnostics; Execute and QueryFirstText need an open
 * connection, and each frees its own statement before returning.
 */
#include "online/OdbcConnection.h"

#include <sql.h>
#include <sqlext.h>

#include "online/OdbcRecordset.h"

namespace kx {

// Joins up to the first four diagnostic records, such as "08001: message; 28000: message". The
// loop stops at the first record SQLGetDiagRec cannot return, so a handle with no diagnostics
// gives an empty string.
std::string OdbcConnection::Diagnostics(short handleType, void* handle) {
    std::string out;
    // Holds the five-character SQLSTATE and its terminator.
    SQLCHAR state[8];
    SQLCHAR message[512];
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    for (SQLSMALLINT record = 1; record <= 4; ++record) {
        if (!SQL_SUCCEEDED(SQLGetDiagRec(handleType, handle, record, state, &native, message,
                                         sizeof message, &length))) {
            break;
        }
        if (!out.empty()) {
            out += "; ";
        }
        out += reinterpret_cast<const char*>(state);
        out += ": ";
        out += reinterpret_cast<const char*>(message);
    }
    return out;
}

std::vector<OdbcDataSource> OdbcConnection::DataSources() {
    std::vector<OdbcDataSource> sources;
    SQLHENV env = SQL_NULL_HENV;
    // A failed allocation gives an empty list, the same as a configuration with no data sources.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
        return sources;
    }
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
    SQLCHAR driver[1024];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT driverLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // SQL_FETCH_FIRST starts the list and SQL_FETCH_NEXT continues it until SQLDataSources stops
    // succeeding, normally with SQL_NO_DATA. A name cut to fit its buffer still succeeds with info
    // and is kept in its cut form.
    while (SQL_SUCCEEDED(SQLDataSources(env, direction, name, sizeof name, &nameLength, driver,
                                        sizeof driver, &driverLength))) {
        sources.push_back(OdbcDataSource{reinterpret_cast<const char*>(name),
                                         reinterpret_cast<const char*>(driver)});
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return sources;
}

// Walks the drivers the same way DataSources walks the data sources; each driver's attribute pairs
// are read into a buffer and dropped.
std::vector<std::string> OdbcConnection::RegisteredDrivers() {
    std::vector<std::string> names;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
        return names;
    }
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLCHAR name[256];
    SQLCHAR attributes[1024];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDrivers(env, direction, name, sizeof name, &nameLength, attributes,
                                    sizeof attributes, &attributesLength))) {
        names.emplace_back(reinterpret_cast<const char*>(name));
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return names;
}

OdbcConnection::~OdbcConnection() {
    Close();
}

bool OdbcConnection::Open(const std::string& connectString, uint32_t loginTimeoutSeconds,
                          uint32_t queryTimeoutSeconds) {
    // Closing first frees the handles of an earlier Open, so the same object can be reopened with
    // another string.
    Close();
    queryTimeout_ = queryTimeoutSeconds;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
        error_ = "cannot allocate an ODBC environment";
        return false;
    }
    // Stored before the connection handle exists, so every later failure path can free the
    // environment through Close.
    env_ = env;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        error_ = "cannot allocate an ODBC connection";
        Close();
        return false;
    }
    // The login time-out only applies when it is set before SQLDriverConnect.
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeoutSeconds)), 0);
    SQLSetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY),
                      0);
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    // With no window handle and SQL_DRIVER_NOPROMPT, the driver never asks for missing details and
    // fails instead. The completed connection string it writes to out is not used.
    SQLRETURN rc = SQLDriverConnect(
        dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(connectString.c_str())), SQL_NTS,
        out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        error_ = Diagnostics(SQL_HANDLE_DBC, dbc);
        // The handle is not in dbc_ yet, so Close would not free it. It is freed here without
        // SQLDisconnect because it never connected.
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        Close();
        return false;
    }
    dbc_ = dbc;
    return true;
}

void OdbcConnection::Close() {
    if (dbc_ != nullptr) {
        SQLDisconnect(static_cast<SQLHDBC>(dbc_));
        SQLFreeHandle(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_));
        dbc_ = nullptr;
    }
    if (env_ != nullptr) {
        SQLFreeHandle(SQL_HANDLE_ENV, static_cast<SQLHENV>(env_));
        env_ = nullptr;
    }
}

bool OdbcConnection::Execute(const std::string& sql) {
    if (dbc_ == nullptr) {
        return false;
    }
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(dbc_), &stmt))) {
        error_ = Diagnostics(SQL_HANDLE_DBC, dbc_);
        return false;
    }
    SQLRETURN rc =
        SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
    // SQL_NO_DATA counts as success, since a statement that affects no rows can return it.
    bool done = SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
    if (!done) {
        error_ = Diagnostics(SQL_HANDLE_STMT, stmt);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return done;
}

std::string OdbcConnection::DbmsName() const {
    if (dbc_ == nullptr) {
        return {};
    }
    SQLCHAR name[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(
            SQLGetInfo(static_cast<SQLHDBC>(dbc_), SQL_DBMS_NAME, name, sizeof name, &length))) {
        return {};
    }
    return reinterpret_cast<const char*>(name);
}

// Returns 0 both when closed and when the driver gives no answer, so callers cannot tell those
// cases from an engine that reports no conversion functions.
uint32_t OdbcConnection::ConvertFunctions() const {
    if (dbc_ == nullptr) {
        return 0;
    }
    SQLUINTEGER bits = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(static_cast<SQLHDBC>(dbc_), SQL_CONVERT_FUNCTIONS, &bits,
                                  sizeof bits, nullptr))) {
        return 0;
    }
    return static_cast<uint32_t>(bits);
}

bool OdbcConnection::QueryFirstText(const std::string& sql, std::string& text) {
    text.clear();
    // No column buffers and a rowset of one row means nothing is bound. GetText then reads column
    // 0 with SQLGetData, so the text has no fixed length limit.
    OdbcRecordset set(*this, {}, 1);
    if (!set.Open(sql)) {
        return false;
    }
    // An empty result is a success with empty text. A database error reaches Error() through the
    // recordset.
    if (set.IsEOF()) {
        return true;
    }
    return set.GetText(0, text);
}

}  // namespace kx

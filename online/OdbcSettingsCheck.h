#pragma once
// What the version file may make the online search do. The connect string arrives from the
// network, so it may only name a data source, a registered driver, a server, port, database,
// user and password, and the few harmless settings a server's driver needs (TDS_Version,
// Encrypt, TrustServerCertificate, APP, sslmode): nothing that loads a library or opens or
// creates a file. A file-based driver (SQLite, Access, text files) takes no database from it at
// all: its database is a file, named only in a data source of the user's own. Names that go
// into the SQL text (tables, columns) and the platform values must be plain.

#include <string>
#include <string_view>
#include <vector>

#include "online/OdbcConnection.h"
#include "online/VersionInfo.h"

namespace kx {

// Whether a driver (by its registered name or library) keeps its databases in files.
bool IsFileBasedDriver(std::string_view driver);

// Empty when the whole connect string (user and password included) may be used; otherwise why
// it is refused, naming the refused key. registeredDrivers: the driver names of the ODBC
// configuration; dataSources: its data sources, to tell the driver a DSN uses.
std::string RefusedConnectString(std::string_view connect,
                                 const std::vector<std::string>& registeredDrivers,
                                 const std::vector<OdbcDataSource>& dataSources = {});

// A table or column name: plain words ("Codes", "dbo.Codes"), or words with blanks inside double
// quotes or square brackets ("\"KX Codes\"", "[KX Codes]").
bool IsPlainSqlName(std::string_view name);
// A value compared in the SQL text: letters, digits, blanks, "_", "-" and ".".
bool IsPlainSqlValue(std::string_view value);

// Empty when every name and platform value the search puts into SQL is plain; otherwise which
// one is not.
std::string RefusedSqlSettings(const VersionInfo& info);

}  // namespace kx

#pragma once
// What the version file may make the online search do. The connect string arrives from the
// network, so it may only name a data source, a registered driver, a server, port, database,
// user and password: nothing that loads a library or opens a file of the user's. Names that go
// into the SQL text (tables, columns) and the platform values must be plain.

#include <string>
#include <string_view>
#include <vector>

#include "online/VersionInfo.h"

namespace kx {

// Empty when the whole connect string (user and password included) may be used; otherwise why
// it is refused. registeredDrivers: the driver names of the ODBC configuration.
std::string RefusedConnectString(std::string_view connect,
                                 const std::vector<std::string>& registeredDrivers);

// A table or column name: plain words ("Codes", "dbo.Codes"), or words with blanks inside double
// quotes or square brackets ("\"KX Codes\"", "[KX Codes]").
bool IsPlainSqlName(std::string_view name);
// A value compared in the SQL text: letters, digits, blanks, "_", "-" and ".".
bool IsPlainSqlValue(std::string_view value);

// Empty when every name and platform value the search puts into SQL is plain; otherwise which
// one is not.
std::string RefusedSqlSettings(const VersionInfo& info);

}  // namespace kx

#pragma once
// Where the Windows paths of the original land on Linux. Every folder returned ends in "/".

#include <string>

namespace kx {

std::string HomeDirectory();
std::string ConfigHome();          // $XDG_CONFIG_HOME or ~/.config
std::string DataHome();            // $XDG_DATA_HOME or ~/.local/share
std::string TempDirectory();       // $TMPDIR or /tmp
std::string DocumentsDirectory();  // the user's Documents folder (xdg-user-dirs), else home

// The installation directory used when the settings cannot be read.
std::string DefaultProgramDirectory();

// The settings file standing in for the registry key: $KOBALTRIX_REGISTRY, else
// $XDG_CONFIG_HOME/Morvanta/Kobaltrix for GBA.reg.
std::string RegistryFilePath();

// Joins a folder and a name with exactly one "/" between them.
std::string JoinPath(const std::string& folder, const std::string& name);

// The part of a path after its last "/".
std::string FileNameOf(const std::string& path);

// The path without its extension: cuts at the last "." that follows the last "/" only.
std::string StripExtension(const std::string& path);

}  // namespace kx

# CPack: two Debian packages from the two install components. `scripts/package` builds them.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kobaltrix)
set(CPACK_PACKAGE_VENDOR Morvanta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
# The programs go unstripped to CPack, which splits their debug information into a -dbgsym
# package for each (as Debian's own builds do) and strips the programs it ships.
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_COMPONENTS_ALL program tools)
set(CPACK_DEB_COMPONENT_INSTALL ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.morvanta.com/kobaltrix/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME kobaltrix)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION utils)
# The program opens the mail program and web pages through xdg-open; the online search reaches
# the maker's database through an ODBC driver. The window runs on Wayland with Qt's plug-in for
# it (without, Qt falls back to X11 through XWayland).
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS "xdg-utils, qt6-wayland")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SUGGESTS "odbc-postgresql, libsqliteodbc, kobaltrix-tools")
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION
    "companion program of the Kobaltrix Game Boy Advance cheat cartridge
Kobaltrix for GBA keeps cheat codes and game saves in step between the
Kobaltrix cartridge, a database on this computer and the maker's online
database, and upgrades the cartridge's firmware. The package holds the
program, the command-line companion kobaltrix-cli, the help, the file types
and the udev rule that lets the logged-in user open the cartridge.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME kobaltrix-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION devel)
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
    "virtual Kobaltrix cartridge and the maker's tools, for trying and testing
kobaltrix-cartsim stands in for the Kobaltrix cartridge on a Unix socket, so
that Kobaltrix for GBA can be tried without the hardware. The package also
holds the maker's firmware packer (kxu-pack), the online database export
(kx-export-db) and kx-demo, a local stand-in for the maker's web site.")

include(CPack)

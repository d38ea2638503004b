# Installation and the Debian packages. Two components: "program" (package kobaltrix: the program,
# kobaltrix-cli, help, desktop data, udev rule, man pages) and "tools" (package kobaltrix-tools:
# the virtual cartridge and the maker's tools, for trying and testing).

set(KX_DIST ${CMAKE_CURRENT_SOURCE_DIR}/dist)
set(KX_DIST_OUT ${CMAKE_CURRENT_BINARY_DIR}/dist)
set(KX_PACKAGE_MAINTAINER "Kobaltrix for GBA developers <kobaltrix@morvanta.com>"
    CACHE STRING "Maintainer named in the Debian packages")
set(KX_UDEV_DIR "lib/udev/rules.d" CACHE STRING "Where the udev rule is installed")

# --- Programs ----------------------------------------------------------------------------------
install(TARGETS kobaltrix-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
if(TARGET kobaltrix)
    install(TARGETS kobaltrix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
endif()
foreach(tool kobaltrix-cartsim kxu-pack kx-export-db kx-demo)
    if(TARGET ${tool})
        install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
    endif()
endforeach()
# The SQLite extension kx-demo hands to the ODBC driver: a plug-in, not a library to link with.
install(TARGETS kx_sqlext LIBRARY DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/kobaltrix COMPONENT tools)

# --- Help, desktop launcher, AppStream data, file types, udev rule ----------------------------
install(DIRECTORY res/help/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kobaltrix/help COMPONENT program)
# The launcher is named after the AppStream id, so software centres tie the two together.
install(FILES ${KX_DIST}/com.morvanta.kobaltrix.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT program)
install(FILES ${KX_DIST}/com.morvanta.kobaltrix.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT program)
install(FILES ${KX_DIST}/kobaltrix-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME kobaltrix.xml COMPONENT program)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/udev/70-kobaltrix.rules DESTINATION ${KX_UDEV_DIR}
        COMPONENT program)

# --- Icons: the SVGs, and PNGs in the hicolor sizes rendered from them at build time ----------
set(KX_ICON_SIZES 16 22 24 32 48 64 128 256)
set(KX_ICONS ${KX_DIST_OUT}/icons/hicolor)
# The four file types: icon name, label and colour of the label.
set(KX_FILE_TYPES
    "application-x-kobaltrix-codes|QBC|#1f5fd1"
    "application-x-kobaltrix-codes-old|KXC|#5b6b8c"
    "application-x-kobaltrix-save|QBS|#1c8a4a"
    "application-x-kobaltrix-firmware|KXU|#b4441c")

set(KX_ICON_SOURCES "${KX_DIST}/kobaltrix.svg|apps|kobaltrix")
foreach(type ${KX_FILE_TYPES})
    string(REPLACE "|" ";" parts "${type}")
    list(GET parts 0 name)
    list(GET parts 1 KX_TYPE_LABEL)
    list(GET parts 2 KX_TYPE_COLOUR)
    configure_file(${KX_DIST}/mimetypes/file-type.svg.in ${KX_ICONS}/scalable/mimetypes/${name}.svg
                   @ONLY)
    list(APPEND KX_ICON_SOURCES "${KX_ICONS}/scalable/mimetypes/${name}.svg|mimetypes|${name}")
endforeach()

find_program(KX_RSVG_CONVERT rsvg-convert)
set(KX_ICON_PNGS)
foreach(icon ${KX_ICON_SOURCES})
    string(REPLACE "|" ";" parts "${icon}")
    list(GET parts 0 svg)
    list(GET parts 1 context)
    list(GET parts 2 name)
    install(FILES ${svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/${context}
            RENAME ${name}.svg COMPONENT program)
    if(KX_RSVG_CONVERT)
        foreach(size ${KX_ICON_SIZES})
            set(png ${KX_ICONS}/${size}x${size}/${context}/${name}.png)
            add_custom_command(OUTPUT ${png}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${KX_ICONS}/${size}x${size}/${context}
                COMMAND ${KX_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg}
                DEPENDS ${svg} VERBATIM)
            list(APPEND KX_ICON_PNGS ${png})
            install(FILES ${png}
                    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/${context}
                    COMPONENT program)
        endforeach()
    endif()
endforeach()
if(KX_RSVG_CONVERT)
    add_custom_target(kx_icons ALL DEPENDS ${KX_ICON_PNGS})
else()
    message(STATUS "rsvg-convert not found: no PNG icons (install librsvg2-bin)")
endif()

# --- Man pages, written by hand in dist/man/, compressed as Debian keeps them -----------------
find_program(KX_GZIP gzip)
set(KX_MAN_PAGES kobaltrix-cli|program kobaltrix-cartsim|tools kxu-pack|tools kx-export-db|tools
    kx-demo|tools)
if(TARGET kobaltrix)
    list(APPEND KX_MAN_PAGES kobaltrix|program)
endif()
if(KX_GZIP)
    set(KX_MAN_FILES)
    foreach(page ${KX_MAN_PAGES})
        string(REPLACE "|" ";" parts "${page}")
        list(GET parts 0 program)
        list(GET parts 1 component)
        set(man ${KX_DIST_OUT}/man/${program}.1.gz)
        add_custom_command(OUTPUT ${man}
            COMMAND ${CMAKE_COMMAND} -E copy ${KX_DIST}/man/${program}.1 ${KX_DIST_OUT}/man/${program}.1
            COMMAND ${KX_GZIP} -9nf ${KX_DIST_OUT}/man/${program}.1
            DEPENDS ${KX_DIST}/man/${program}.1 VERBATIM)
        list(APPEND KX_MAN_FILES ${man})
        install(FILES ${man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
    endforeach()
    add_custom_target(kx_man ALL DEPENDS ${KX_MAN_FILES})
else()
    message(STATUS "gzip not found: no man pages")
endif()

# --- Shell completion ---------------------------------------------------------------------------
install(FILES ${KX_DIST}/bash-completion/kobaltrix-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT program)

# --- Debian documentation: copyright and changelog for each package ---------------------------
# The date of the release the changelog names (as in the AppStream data), so packages of the same
# sources come out the same.
set(KX_CHANGELOG_DATE "Sat, 12 Dec 2026 00:00:00 +0000")
foreach(package kobaltrix kobaltrix-tools)
    if(package STREQUAL "kobaltrix")
        set(component program)
    else()
        set(component tools)
    endif()
    set(KX_DEB_PACKAGE ${package})
    configure_file(${KX_DIST}/debian/changelog.in ${KX_DIST_OUT}/doc/${package}/changelog @ONLY)
    if(KX_GZIP)
        add_custom_command(OUTPUT ${KX_DIST_OUT}/doc/${package}/changelog.gz
            COMMAND ${KX_GZIP} -9nkf ${KX_DIST_OUT}/doc/${package}/changelog
            DEPENDS ${KX_DIST_OUT}/doc/${package}/changelog VERBATIM)
        add_custom_target(kx_changelog_${package} ALL
            DEPENDS ${KX_DIST_OUT}/doc/${package}/changelog.gz)
        install(FILES ${KX_DIST_OUT}/doc/${package}/changelog.gz
                DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
    endif()
    install(FILES ${KX_DIST}/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
            COMPONENT ${component})
endforeach()

include(${KX_DIST}/package.cmake)

# Desktop integration: launcher, file types, icon and the udev rule that lets the logged-in user
# open the cartridge.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/dist/kobaltrix.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/dist/kobaltrix-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/dist/kobaltrix.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
file(GLOB KX_UDEV_RULES ${CMAKE_CURRENT_SOURCE_DIR}/udev/*.rules)
if(KX_UDEV_RULES)
    set(KX_UDEV_DIR "lib/udev/rules.d" CACHE STRING "Where the udev rule is installed")
    install(FILES ${KX_UDEV_RULES} DESTINATION ${KX_UDEV_DIR})
endif()

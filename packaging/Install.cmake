# Installation and the Debian package: the program, the virtual logger, a desktop entry, an
# icon and the README.
include(GNUInstallDirs)

set(kv_installed)
foreach(target keldervox keldervox-sim keldervox-cli)
  if(TARGET ${target})
    list(APPEND kv_installed ${target})
  endif()
endforeach()
install(TARGETS ${kv_installed} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/keldervox.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/keldervox.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME keldervox)
set(CPACK_PACKAGE_VENDOR "Keldervox Tool developers")
set(CPACK_PACKAGE_CONTACT "Keldervox Tool developers <keldervox@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Configures and calibrates a Keldervox field data logger over RS-232")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The shared libraries the programs link (Qt 6, the C++ runtime) are found by dpkg-shlibdeps;
# the Qt platform plugins are loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
include(CPack)

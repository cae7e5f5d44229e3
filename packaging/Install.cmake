# Installation and the Debian package: the program, the virtual logger, a desktop entry, an
# icon, the manual pages, and the README (the user guide), licence and change log in
# /usr/share/doc/keldervox.
include(GNUInstallDirs)
set(kv_docdir ${CMAKE_INSTALL_DATADIR}/doc/keldervox)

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
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION ${kv_docdir})

# Manual pages and the change log compressed as Debian keeps them (gzip -9n: no name, no time,
# so the package is the same from one build to the next).
find_program(KV_GZIP gzip)
if(KV_GZIP)
  set(kv_gzipped)
  foreach(page keldervox keldervox-cli keldervox-sim)
    set(out ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
    add_custom_command(OUTPUT ${out}
                       COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/man/${page}.1
                               ${CMAKE_BINARY_DIR}/man/${page}.1
                       COMMAND ${KV_GZIP} -9n -f ${CMAKE_BINARY_DIR}/man/${page}.1
                       DEPENDS ${CMAKE_SOURCE_DIR}/packaging/man/${page}.1 VERBATIM)
    list(APPEND kv_gzipped ${out})
    install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  set(changelog ${CMAKE_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${changelog}
                     COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/changelog
                             ${CMAKE_BINARY_DIR}/changelog
                     COMMAND ${KV_GZIP} -9n -f ${CMAKE_BINARY_DIR}/changelog
                     DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
  list(APPEND kv_gzipped ${changelog})
  install(FILES ${changelog} DESTINATION ${kv_docdir})
  add_custom_target(kv_compressed_docs ALL DEPENDS ${kv_gzipped})
endif()

set(CPACK_PACKAGE_NAME keldervox)
set(CPACK_PACKAGE_VENDOR "Keldervox Tool developers")
set(CPACK_PACKAGE_CONTACT "Keldervox Tool developers <keldervox@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Configures and calibrates a Keldervox field data logger over RS-232")
# The extended description under the summary (lintian refuses a package without one).
set(CPACK_PACKAGE_DESCRIPTION
    "Keldervox Tool reads and changes the setup options and the sixteen
measurement groups of a Keldervox field data logger, calibrates a group
(assisted least-squares fit or the four-step quick calibration), downloads
and deletes its records, saves and loads settings files and replaces the
logger's operating system. It comes as a window (keldervox), a command line
for scripts (keldervox-cli) and a virtual logger on a pseudo-terminal
(keldervox-sim).")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Debian installs programs stripped of their debugging symbols.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The shared libraries the programs link (Qt 6, the C++ runtime) are found by dpkg-shlibdeps;
# the Qt platform plugins are loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The history opens its databases through Qt SQL driver plugins, which the library scan misses.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6sql6-sqlite, libqt6sql6-psql")
include(CPack)

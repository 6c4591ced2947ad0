# The Debian package of the programs: zmk, zmkctl and zmk-sim, the passport
# templates, a desktop entry and its icon. `cpack -G DEB` in the build folder
# makes it (scripts/package does that); its dependencies are found from the
# programs' libraries by dpkg-shlibdeps.
include(GNUInstallDirs)
if(ZMK_WITH_UI)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/zmk.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/zmk.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zmk)
set(CPACK_PACKAGE_VENDOR "zmk")
set(CPACK_PACKAGE_CONTACT "zmk maintainers <zmk@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Service program for the ZMK-10 gas-quality controller")
set(CPACK_PACKAGE_DESCRIPTION
    "Connects to one ZMK-10 controller over a serial line, a telephone/GSM modem or Ethernet; checks and\n"
    "rewrites its configuration tables, reads its event and measurement archives, shows live analyser\n"
    "data and makes daily and monthly gas-quality passports as .xlsx workbooks. With zmkctl, its\n"
    "command-line companion, and zmk-sim, a simulated controller.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Qt platform plugins are loaded at run time, not linked: named here;
# without the translations the standard dialogs speak English.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
include(CPack)

# The Debian package of a clerk's PC: the programs and what they read beside them, installed
# read-only under lib/tallyvo, and a launcher in bin that gives each user a program folder of their
# own (see packaging/tallyvo). Only what running needs is declared; the shared libraries' packages
# are found by dpkg-shlibdeps.

# Every program and shared library under src/ ships beside tallyvo.
get_property(shipped GLOBAL PROPERTY TALLYVO_SHIPPED_TARGETS)
install(TARGETS ${shipped} RUNTIME DESTINATION ${TALLYVO_INSTALL_DIR} LIBRARY DESTINATION ${TALLYVO_INSTALL_DIR})
install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/tallyvo DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/src/shell/MainErp.ini ${PROJECT_SOURCE_DIR}/src/shell/dbdefaults.ini
        DESTINATION ${TALLYVO_INSTALL_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/dbconfig.txt.example ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION share/doc/tallyvo)
# What the build lays out beside the program (templates, the flow chart) ships as laid out; a user's
# own templates (rtm/modify), captions (lang/) and databases (data/) never do: the launcher's
# links would make them read-only for the user.
install(DIRECTORY ${TALLYVO_BIN_DIR}/rtm/ DESTINATION ${TALLYVO_INSTALL_DIR}/rtm PATTERN modify EXCLUDE)
install(DIRECTORY ${TALLYVO_BIN_DIR}/Corvilow DESTINATION ${TALLYVO_INSTALL_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallyvo)
set(CPACK_PACKAGE_VERSION ${TALLYVO_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tallyvo: business software for small trading, retail and service firms")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tallyvo developers <tallyvo@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Found at run time rather than linked: the embedded engine and gbak (one machine, backups), the
# window system's plug-in, Qt's own texts in Chinese and a font with the interface's characters.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "firebird3.0-server-core, firebird3.0-utils, qt6-qpa-plugins, qt6-translations-l10n, fonts-noto-cjk")
include(CPack)

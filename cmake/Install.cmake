# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts where a system looks for it, and the Debian
# package built from that (scripts/package.sh). The portable marker is never
# installed: an installed program keeps the user's files in the user's data
# folder.
set(OT_APP_ID "org.ostreltarvex.OstrelTarvex")
set(OT_MAINTAINER "Ostrel Tarvex developers <developers@ostreltarvex.org>")

install(TARGETS ostrel-tarvex ostrel-tarvex-cli RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(TARGETS ot_keychain ot_metrics LIBRARY DESTINATION "${OT_INSTALL_MODULEDIR}")
# A stripped install (the package's) also drops the sections Debian's own strip
# removes and no program reads: the compilers' version notes (.comment) and
# the plain .note.
if(CMAKE_OBJCOPY AND NOT WIN32 AND NOT APPLE)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(file \"${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:ostrel-tarvex>\"
          \"${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:ostrel-tarvex-cli>\"
          \"${OT_INSTALL_MODULEDIR}/$<TARGET_FILE_NAME:ot_keychain>\"
          \"${OT_INSTALL_MODULEDIR}/$<TARGET_FILE_NAME:ot_metrics>\")
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\" COMMAND_ERROR_IS_FATAL ANY)
      endforeach()
    endif()")
endif()
install(DIRECTORY "${CMAKE_SOURCE_DIR}/data/" DESTINATION "${OT_INSTALL_SHAREDIR}/data"
  FILES_MATCHING PATTERN "*.db")
install(FILES "${CMAKE_SOURCE_DIR}/resources/help/help.html" DESTINATION "${OT_INSTALL_SHAREDIR}")

if(NOT UNIX OR APPLE)
  return()
endif()

# Desktop entry, AppStream metadata and the icon in the hicolor theme.
set(icons "${CMAKE_SOURCE_DIR}/resources/icons")
install(FILES "${CMAKE_SOURCE_DIR}/resources/desktop/${OT_APP_ID}.desktop"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
configure_file("${CMAKE_SOURCE_DIR}/resources/desktop/${OT_APP_ID}.metainfo.xml"
  "${CMAKE_BINARY_DIR}/${OT_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/${OT_APP_ID}.metainfo.xml"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${icons}/ostrel-tarvex.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
  RENAME "${OT_APP_ID}.svg")
foreach(size 16 32 48 64 128 256)
  install(FILES "${icons}/ostrel-tarvex-${size}.png"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps" RENAME "${OT_APP_ID}.png")
endforeach()

# The manual pages (compressed, as manual pages are installed) and the
# command line's bash completion. Both pages carry the version and the release
# date given at the top of the project, as the changelog does, so a rebuild
# gives the same pages.
set(OT_MAN_DIR "${CMAKE_BINARY_DIR}/man")
configure_file("${CMAKE_SOURCE_DIR}/resources/packaging/ostrel-tarvex.1" "${OT_MAN_DIR}/ostrel-tarvex.1" @ONLY)
configure_file("${CMAKE_SOURCE_DIR}/cli/ostrel-tarvex-cli.1" "${OT_MAN_DIR}/ostrel-tarvex-cli.1" @ONLY)
install(FILES "${OT_MAN_DIR}/ostrel-tarvex.1" "${OT_MAN_DIR}/ostrel-tarvex-cli.1"
  DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(CODE "
  foreach(name ostrel-tarvex ostrel-tarvex-cli)
    set(page \"\$ENV{DESTDIR}${CMAKE_INSTALL_FULL_MANDIR}/man1/\${name}.1\")
    if(EXISTS \"\${page}\")
      execute_process(COMMAND gzip -9nf \"\${page}\" COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endforeach()")
install(FILES "${CMAKE_SOURCE_DIR}/cli/ostrel-tarvex-cli.bash"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" RENAME ostrel-tarvex-cli)

# The watcher as a systemd user service (systemctl --user enable --now
# ostrel-tarvex-watch), where user units live: /usr/lib/systemd/user.
if(NOT WIN32)
  configure_file("${CMAKE_SOURCE_DIR}/resources/packaging/ostrel-tarvex-watch.service.in"
    "${CMAKE_BINARY_DIR}/ostrel-tarvex-watch.service" @ONLY)
  install(FILES "${CMAKE_BINARY_DIR}/ostrel-tarvex-watch.service" DESTINATION "lib/systemd/user")
endif()

# The package's copyright file, changelog and README (compressed, as Debian
# compresses documentation).
execute_process(COMMAND date -R -u -d "${OT_RELEASE_DATE} 12:00:00"
  OUTPUT_VARIABLE OT_RELEASE_DATE_RFC OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file("${CMAKE_SOURCE_DIR}/resources/packaging/changelog.in" "${CMAKE_BINARY_DIR}/changelog" @ONLY)
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/changelog.gz"
  COMMAND gzip -9nc "${CMAKE_BINARY_DIR}/changelog" > "${CMAKE_BINARY_DIR}/changelog.gz"
  DEPENDS "${CMAKE_BINARY_DIR}/changelog")
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/README.md.gz"
  COMMAND gzip -9nc "${CMAKE_SOURCE_DIR}/README.md" > "${CMAKE_BINARY_DIR}/README.md.gz"
  DEPENDS "${CMAKE_SOURCE_DIR}/README.md")
add_custom_target(ot_package_docs ALL DEPENDS "${CMAKE_BINARY_DIR}/changelog.gz" "${CMAKE_BINARY_DIR}/README.md.gz")
# What the package holds, without the tools, tests and benchmarks.
add_custom_target(ot_package)
add_dependencies(ot_package ostrel-tarvex ostrel-tarvex-cli ot_keychain ot_metrics ot_package_docs)
set(docdir "${CMAKE_INSTALL_DATADIR}/doc/ostrel-tarvex")
install(FILES "${CMAKE_SOURCE_DIR}/resources/packaging/copyright" "${CMAKE_BINARY_DIR}/changelog.gz"
  "${CMAKE_BINARY_DIR}/README.md.gz" DESTINATION "${docdir}")

# The Debian package: ostrel-tarvex_<version>_<arch>.deb, its dependencies
# read from the shared libraries the installed files link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ostrel-tarvex)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${OT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "remote administration console for Urban Terror servers")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Ostrel Tarvex connects to an Urban Terror (Quake III engine) game server and
sends it remote console or moderator commands, shows the server's map and
live player list with a ping, and acts on players. A command-line companion,
ostrel-tarvex-cli, runs status queries and commands from scripts.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window system's platform plugins and Qt SQL's SQLite driver (the player
# history) are plugins, no linked library: the computed dependencies miss them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6sql6-sqlite")
# The window fonts, when the program reads them from Debian's files.
if(OT_SYSTEM_FONTS)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", fonts-wine")
endif()
# The help guide and the links open in the desktop's browser through
# xdg-open; without it the program says that it cannot open them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
include(CPack)

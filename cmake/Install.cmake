# SPDX-License-Identifier: GPL-3.0-or-later
# What a user installs: the program, its tuner libraries in a private folder,
# the simulated-card launcher, the desktop entry, icons and AppStream metadata,
# the manual pages and the copyright and changelog files; and the Debian
# package made from it (cpack -G DEB).
set(ORBELON_DESKTOP ${CMAKE_SOURCE_DIR}/resources/desktop)
set(ORBELON_DEBIAN ${CMAKE_SOURCE_DIR}/resources/debian)
# Folders are 0755 whatever the installer's umask (Debian's policy for the package).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

# The manual pages and the changelog, gzipped as Debian wants them: -9, and -n
# so that no name or time stamp goes in and every build gives the same bytes.
set(ORBELON_VERSION ${PROJECT_VERSION})
set(ORBELON_DOCS_OUT ${CMAKE_BINARY_DIR}/docs)
set(ORBELON_GZIPPED)
foreach(page orbelon.1 orbelon-sim.1)
  configure_file(${CMAKE_SOURCE_DIR}/docs/${page} ${ORBELON_DOCS_OUT}/${page} @ONLY)
endforeach()
configure_file(${ORBELON_DEBIAN}/changelog ${ORBELON_DOCS_OUT}/changelog COPYONLY)
foreach(file orbelon.1 orbelon-sim.1 changelog)
  add_custom_command(OUTPUT ${ORBELON_DOCS_OUT}/${file}.gz
    COMMAND gzip -9nkf ${ORBELON_DOCS_OUT}/${file}
    DEPENDS ${ORBELON_DOCS_OUT}/${file} VERBATIM)
  list(APPEND ORBELON_GZIPPED ${ORBELON_DOCS_OUT}/${file}.gz)
endforeach()
add_custom_target(orbelon_docs ALL DEPENDS ${ORBELON_GZIPPED})
# The changelog's newest entry is the package's version.
file(STRINGS ${ORBELON_DEBIAN}/changelog ORBELON_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT ORBELON_CHANGELOG_TOP MATCHES "^orbelon \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "resources/debian/changelog starts with '${ORBELON_CHANGELOG_TOP}', "
                      "not an entry for version ${PROJECT_VERSION}")
endif()

install(TARGETS orbelon_installable RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS skydll_dvb LIBRARY DESTINATION ${ORBELON_PRIVATE_LIBDIR} NAMELINK_SKIP)
install(TARGETS orbelon_remote LIBRARY DESTINATION ${ORBELON_PRIVATE_LIBDIR})
if(TARGET skydll_sim)
  install(TARGETS skydll_sim LIBRARY DESTINATION ${ORBELON_PRIVATE_LIBDIR}/sim NAMELINK_SKIP)
  set(ORBELON_SIM_FROM_BIN ${ORBELON_LIBDIR_FROM_BIN}/sim)
  configure_file(${ORBELON_DESKTOP}/orbelon-sim.in ${CMAKE_BINARY_DIR}/installable/orbelon-sim @ONLY)
  install(PROGRAMS ${CMAKE_BINARY_DIR}/installable/orbelon-sim DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${ORBELON_DOCS_OUT}/orbelon-sim.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${ORBELON_DOCS_OUT}/orbelon.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${ORBELON_DEBIAN}/copyright ${ORBELON_DOCS_OUT}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

install(FILES ${ORBELON_DESKTOP}/org.orbelon.Orbelon.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ORBELON_DESKTOP}/org.orbelon.Orbelon.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
set(ORBELON_ICONS ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/orbelon.png
        DESTINATION ${ORBELON_ICONS}/32x32/apps RENAME org.orbelon.Orbelon.png)
foreach(size 48 256)
  install(FILES ${ORBELON_DESKTOP}/org.orbelon.Orbelon-${size}.png
          DESTINATION ${ORBELON_ICONS}/${size}x${size}/apps RENAME org.orbelon.Orbelon.png)
endforeach()
install(FILES ${ORBELON_DESKTOP}/org.orbelon.Orbelon.svg DESTINATION ${ORBELON_ICONS}/scalable/apps)

# The Debian package. Its dependencies come from the installed binaries (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME orbelon)
set(CPACK_PACKAGE_VENDOR "The Orbelon developers")
set(CPACK_PACKAGE_CONTACT "The Orbelon developers <orbelon@orbelon.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "dish-pointing tool for DVB-S cards")
# Lines of at most 80 characters (Debian's policy; lintian checks it).
set(CPACK_PACKAGE_DESCRIPTION
  "Orbelon helps turn a satellite dish onto a satellite: it tunes a\n\
transponder on a DVB-S card and shows signal strength and quality on two\n\
gauges while speaking one of them aloud once a second. It also prints a\n\
dish's look angles.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://orbelon.org/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# The control files' modes as Debian's policy has them (md5sums 0644).
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The private tuner libraries and the readout's module are found through the
# program's RUNPATH, not the system's library search; dpkg-shlibdeps looks there too.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${ORBELON_PRIVATE_LIBDIR} ${ORBELON_PRIVATE_LIBDIR}/sim)
# Debian's scan tables are listed after the built-in satellites; the voice plays through ALSA;
# speech in other languages loads its library when asked for; the place from gpsd needs only gpsd.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dtv-scan-tables, libasound2-plugins, libespeak-ng1")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pulseaudio, gpsd")
set(CPACK_GENERATOR DEB)
include(CPack)

# What a user installs: the program, its tuner libraries in a private folder,
# the simulated-card launcher, the desktop entry, icons and AppStream metadata;
# and the Debian package made from it (cpack -G DEB).
set(ORBELON_DESKTOP ${CMAKE_SOURCE_DIR}/resources/desktop)

install(TARGETS orbelon_installable RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS skydll_dvb LIBRARY DESTINATION ${ORBELON_PRIVATE_LIBDIR} NAMELINK_SKIP)
install(TARGETS orbelon_remote LIBRARY DESTINATION ${ORBELON_PRIVATE_LIBDIR})
if(TARGET skydll_sim)
  install(TARGETS skydll_sim LIBRARY DESTINATION ${ORBELON_PRIVATE_LIBDIR}/sim NAMELINK_SKIP)
  set(ORBELON_SIM_FROM_BIN ${ORBELON_LIBDIR_FROM_BIN}/sim)
  configure_file(${ORBELON_DESKTOP}/orbelon-sim.in ${CMAKE_BINARY_DIR}/installable/orbelon-sim @ONLY)
  install(PROGRAMS ${CMAKE_BINARY_DIR}/installable/orbelon-sim DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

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
set(CPACK_PACKAGE_DESCRIPTION
  "Orbelon helps turn a satellite dish onto a satellite: it tunes a transponder on a\n\
DVB-S card and shows signal strength and quality on two gauges while speaking one\n\
of them aloud once a second. It also prints a dish's look angles.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://orbelon.org/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# The private tuner libraries and the readout's module are found through the
# program's RUNPATH, not the system's library search; dpkg-shlibdeps looks there too.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${ORBELON_PRIVATE_LIBDIR} ${ORBELON_PRIVATE_LIBDIR}/sim)
# Debian's scan tables are listed after the built-in satellites; the voice plays through ALSA.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dtv-scan-tables, libasound2-plugins")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pulseaudio")
set(CPACK_GENERATOR DEB)
include(CPack)

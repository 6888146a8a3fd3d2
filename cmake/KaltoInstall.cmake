# Install layout and the Debian package.
#
# The program and its Data folder stay together in PREFIX/lib/kalto (the program finds its data
# beside its own resolved path); PREFIX/games/kalto is a link to it, beside the tools. The file
# kalto.installed beside the installed program tells it that it is an installed copy: it then
# keeps its stored files and its log in the user's XDG folders instead of beside itself.
set(KALTO_INSTALL_PKGDIR "lib/kalto" CACHE STRING "Folder of the program and its data, under the prefix")
set(KALTO_INSTALL_BINDIR "games" CACHE STRING "Folder of the program's link and the tools, under the prefix")

install(TARGETS kalto DESTINATION ${KALTO_INSTALL_PKGDIR})
foreach(tool kaltotool kalto-sim)
  if(TARGET ${tool})
    install(TARGETS ${tool} DESTINATION ${KALTO_INSTALL_BINDIR})
  endif()
endforeach()

# Only what the build made for the game: stored files left in the build's Data folder by a run
# are not part of an installation.
get_property(_kalto_pack GLOBAL PROPERTY KALTO_PACK_PATH)
get_property(_kalto_sounds GLOBAL PROPERTY KALTO_SOUND_FILES)
get_property(_kalto_book GLOBAL PROPERTY KALTO_BOOK_FILE)
install(FILES ${_kalto_pack} ${_kalto_sounds} ${_kalto_book} ${KALTO_DATA_DIR}/kalto.png DESTINATION ${KALTO_INSTALL_PKGDIR}/Data)

file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/kalto.installed
  CONTENT "This copy of Kalto is installed: it keeps its stored files in $XDG_DATA_HOME/kalto/ and its log in $XDG_STATE_HOME/kalto/.\n")
install(FILES ${CMAKE_BINARY_DIR}/kalto.installed DESTINATION ${KALTO_INSTALL_PKGDIR})

# A relative link, so the installed tree can be moved or staged (DESTDIR, the package).
file(RELATIVE_PATH _kalto_link_target /${KALTO_INSTALL_BINDIR} /${KALTO_INSTALL_PKGDIR}/kalto)
install(CODE "
  set(_link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KALTO_INSTALL_BINDIR}/kalto\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KALTO_INSTALL_BINDIR}\")
  file(REMOVE \"\${_link}\")
  file(CREATE_LINK \"${_kalto_link_target}\" \"\${_link}\" SYMBOLIC)
  message(STATUS \"Installing: \${_link} -> ${_kalto_link_target}\")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_link}\")
")

# The desktop: entry, metainfo, icons in the hicolor theme, the manual page.
# The entry and the metainfo carry the translations of the catalogues (po/).
get_property(_kalto_catalog_dir GLOBAL PROPERTY KALTO_CATALOG_DIR)
install(FILES ${_kalto_catalog_dir}/kalto.desktop DESTINATION share/applications)
install(FILES ${_kalto_catalog_dir}/org.example.kalto.metainfo.xml DESTINATION share/metainfo)
get_property(_kalto_icon_dir GLOBAL PROPERTY KALTO_ICON_DIR)
get_property(_kalto_icon_sizes GLOBAL PROPERTY KALTO_ICON_SIZES)
foreach(n ${_kalto_icon_sizes})
  install(FILES ${_kalto_icon_dir}/kalto.${n}.png DESTINATION share/icons/hicolor/${n}x${n}/apps RENAME kalto.png)
endforeach()
# Debian keeps manual pages compressed; -n leaves the time out, so the build is reproducible.
find_program(KALTO_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/kalto.6.gz
  COMMAND ${KALTO_GZIP} -9n -c ${CMAKE_SOURCE_DIR}/desktop/kalto.6 > ${CMAKE_BINARY_DIR}/kalto.6.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/desktop/kalto.6
  COMMENT "Compressing the manual page")
add_custom_target(kalto_manpage ALL DEPENDS ${CMAKE_BINARY_DIR}/kalto.6.gz)
install(FILES ${CMAKE_BINARY_DIR}/kalto.6.gz DESTINATION share/man/man6)
# In each language the page's NAME line is translated (what whatis and apropos show).
foreach(lang ${KALTO_LANGUAGES})
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${lang}/kalto.6.gz
    COMMAND ${KALTO_GZIP} -9n -c ${_kalto_catalog_dir}/man/${lang}/kalto.6 > ${CMAKE_BINARY_DIR}/man/${lang}/kalto.6.gz
    DEPENDS ${_kalto_catalog_dir}/man/${lang}/kalto.6
    VERBATIM)
  add_custom_target(kalto_manpage_${lang} ALL DEPENDS ${CMAKE_BINARY_DIR}/man/${lang}/kalto.6.gz)
  add_dependencies(kalto_manpage_${lang} kalto_catalogs)
  install(FILES ${CMAKE_BINARY_DIR}/man/${lang}/kalto.6.gz DESTINATION share/man/${lang}/man6)
endforeach()

# cpack -G DEB: dependencies computed from the installed programs (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME kalto)
set(CPACK_PACKAGE_VENDOR "The Kalto developers")
set(CPACK_PACKAGE_CONTACT "The Kalto developers <kalto@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-player sowing board game")
# The summary is the first line of the package's description; cpack indents the rest.
set(CPACK_PACKAGE_DESCRIPTION "Kalto is the sowing game of the mancala family: twelve holes of four seeds,
sowing, captures of two and three, the feeding rule. Play against the
computer at three levels or share the screen with a friend; the game keeps
high scores and saves an unfinished game.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://kalto.example.org/")
# Mesa's EGL and its software renderer are loaded at run time, so shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libegl-mesa0, libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)

# Installation and the Debian package:
#   cmake --build --preset default --target package
# gives murel2_<version>_amd64.deb with both programs, their man pages, the
# sample configuration, the scheduling examples and the copyright file.
include(GNUInstallDirs)

# Man pages and the changelog go into the package compressed, as Debian
# wants them; `man` reads them either way.
set(MUREL_COMPRESSED_DOCS)
foreach(source man/murel2.1 man/murel2-view.1 doc/changelog)
  get_filename_component(name ${source} NAME)
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/packaging/${name}.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory
            ${CMAKE_CURRENT_BINARY_DIR}/packaging
    COMMAND gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/${source} > ${compressed}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND MUREL_COMPRESSED_DOCS ${compressed})
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${MUREL_COMPRESSED_DOCS})

install(TARGETS murel2 murel2-view)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/murel2.1.gz
              ${CMAKE_CURRENT_BINARY_DIR}/packaging/murel2-view.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES doc/Murel.Cfg.sample doc/copyright doc/murel2-stats.schema.json
              ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES doc/examples/murel2.service doc/examples/murel2.timer
              doc/examples/murel2.crontab
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(MUREL_DEB_MAINTAINER "The Murel/2 team <sysop@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME murel2)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Murel/2 team")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "nightly statistics bulletins for a bulletin-board system")
set(CPACK_PACKAGE_DESCRIPTION
    "Run once a night in the board's directory, murel2 reads the user file
USER.BBS and the node statistics files BBSTAT??.BBS and writes ready-made
bulletins: Murel.BBS in CP437 with AVATAR/0 colours and Murel.TXT in plain
CP437, with a 15-day history and daily bar graphs when graphing is on.
murel2-view shows the colour files in a terminal and converts them to ANSI
with a SAUCE record or to a web page.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MUREL_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

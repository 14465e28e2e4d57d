# What the Windows build adds to the common one: static programs, the
# GoogleTest sources built with our own compiler, the tests run under wine
# when cross-building, and the zip package. Included from the top-level
# CMakeLists.txt when building for Windows.

# Both programs run on a bare Windows 10 or later: the C++ runtime,
# libgcc and winpthread are linked in, so only system DLLs are needed.
add_link_options(-static)
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)

if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
  find_program(MUREL_WINE NAMES wine wine64 wine-stable PATHS /usr/lib/wine)
  find_program(MUREL_WINESERVER NAMES wineserver wineserver64
               PATHS /usr/lib/wine)
  if(NOT MUREL_WINE OR NOT MUREL_WINESERVER)
    # The programs and the package still build; only their tests need wine.
    message(STATUS "wine not found: the Windows tests are not built")
    set(BUILD_TESTING OFF)
  endif()
endif()
if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX AND MUREL_WINE
   AND MUREL_WINESERVER)
  set(MUREL_WINEPREFIX "${CMAKE_BINARY_DIR}/wine")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in
                 ${CMAKE_BINARY_DIR}/wine-run.sh @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                                  GROUP_READ GROUP_EXECUTE WORLD_READ
                                  WORLD_EXECUTE)
  # gtest_discover_tests and ctest start every test program through it.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
  # Under wine the Linux file system is drive Z:, so the paths that the
  # tests are built with get its letter.
  set(MUREL_TEST_PATH_PREFIX "Z:")
endif()

# The programs' manifest: their command line arrives in UTF-8, like every
# other name in the program, instead of the ANSI code page.
function(murel_windows_programs)
  enable_language(RC)
  foreach(program ${ARGN})
    target_sources(${program}
                   PRIVATE ${PROJECT_SOURCE_DIR}/src/platform/win32_program.rc)
  endforeach()
endfunction()

# GoogleTest from Debian's sources (package googletest), compiled by the
# cross compiler; no Windows build of it is packaged.
macro(murel_windows_googletest)
  set(MUREL_GOOGLETEST_SOURCE_DIR /usr/src/googletest
      CACHE PATH "GoogleTest sources to build for Windows")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${MUREL_GOOGLETEST_SOURCE_DIR}
                   ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Its own code is not held to our warning flags.
  foreach(target gtest gtest_main gmock gmock_main)
    set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS -w)
  endforeach()
endmacro()

# Keeps in `sources_var` the test sources that build on Windows: those
# that do not use POSIX headers or the POSIX child-process helpers. The
# end-to-end tests of the built program (fork, faketime, other users) are
# Linux-only; tests/windows/ holds the Windows ones.
function(murel_windows_test_sources sources_var)
  set(kept)
  foreach(source ${${sources_var}})
    file(STRINGS ${source} posix REGEX
         "#include [<\"](unistd|fcntl|dirent|pwd|grp|poll)\\.h|#include [<\"]sys/|#include \"(scratch_dir|child_process|graph_board)\\.h\"")
    if(NOT posix)
      list(APPEND kept ${source})
    endif()
  endforeach()
  set(${sources_var} ${kept} PARENT_SCOPE)
endfunction()

# cmake --build --preset windows --target package gives
# murel2-<version>-win64.zip: both programs, the sample configuration and a
# short README at the top of the zip, to unzip into the board's directory
# or anywhere.
function(murel_windows_package)
  set(crlf_files)
  foreach(pair "doc/README-Windows.txt;README.TXT"
               "doc/Murel.Cfg.sample;Murel.Cfg.sample")
    list(GET pair 0 source)
    list(GET pair 1 name)
    add_custom_command(
      OUTPUT ${CMAKE_BINARY_DIR}/package/${name}
      COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/${source}
              -DOUT=${CMAKE_BINARY_DIR}/package/${name}
              -P ${PROJECT_SOURCE_DIR}/cmake/to_crlf.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/${source}
              ${PROJECT_SOURCE_DIR}/cmake/to_crlf.cmake
      COMMENT "Writing ${name} with CR LF line ends")
    list(APPEND crlf_files ${CMAKE_BINARY_DIR}/package/${name})
  endforeach()
  add_custom_target(windows_texts ALL DEPENDS ${crlf_files})
  install(TARGETS murel2 murel2-view DESTINATION .)
  install(FILES ${crlf_files} DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME murel2)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_FILE_NAME murel2-${PROJECT_VERSION}-win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_STRIP_FILES ON)
  include(CPack)
endfunction()

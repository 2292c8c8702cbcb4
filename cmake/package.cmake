# Installing and packaging. On Linux: the program, its manual page and the
# Debian documentation files (copyright, changelog), compressed as Debian
# asks, and a .deb. On Windows: matice.exe with LICENSE.txt and README.txt
# (CR LF line ends), and a .zip.
#
# Packages are reproducible: every time stamp in them is SOURCE_DATE_EPOCH,
# which is the last commit's time unless the caller sets it.

include(GNUInstallDirs)

set(MATICE_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(MATICE_SOURCE_DATE_EPOCH STREQUAL "")
  execute_process(COMMAND git log -1 --format=%ct
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE MATICE_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()

if(WIN32)
  install(TARGETS matice RUNTIME DESTINATION .)
  configure_file(LICENSE LICENSE.txt NEWLINE_STYLE CRLF)
  configure_file(packaging/README.txt README.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt ${CMAKE_CURRENT_BINARY_DIR}/README.txt
          DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  install(TARGETS matice RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Compressed as Debian asks: gzip -9n, with no name and no time inside.
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/compressed)
  add_custom_command(
    OUTPUT ${compressed}/matice.1.gz ${compressed}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${compressed}
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/doc/matice.1 > ${compressed}/matice.1.gz
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${compressed}/changelog.gz
    DEPENDS doc/matice.1 packaging/changelog
    VERBATIM)
  add_custom_target(matice_compressed_docs ALL
    DEPENDS ${compressed}/matice.1.gz ${compressed}/changelog.gz)
  install(FILES ${compressed}/matice.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${compressed}/changelog.gz packaging/copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME matice)
  set(CPACK_GENERATOR DEB)
endif()

# What make install installs, and what make package ships.
add_custom_target(matice_installed)
add_dependencies(matice_installed matice)
if(NOT WIN32)
  add_dependencies(matice_installed matice_compressed_docs)
endif()
add_custom_target(matice_shipped)
add_dependencies(matice_shipped matice_installed)
foreach(arch IN LISTS MATICE_WINDOWS_ARCHS)
  add_dependencies(matice_shipped matice_windows_${arch})
endforeach()

set(CPACK_PACKAGE_NAME matice)
set(CPACK_PACKAGE_VENDOR "the matice developers")
set(CPACK_PACKAGE_CONTACT "the matice developers <maintainers@users.noreply.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "prints a chequered board of asterisks of a chosen size")
set(CPACK_PACKAGE_DESCRIPTION
    "matice asks for the size of a square board on standard input, takes an
odd whole number from 1 to 99, and prints a chequered board of asterisks of
that size under a title line, then waits for one more line before it ends.
Its texts are Czech without diacritics. A failure ends it with a short
report on standard error and exit code 1.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
# A cross build's package is labelled with the architecture it was built for;
# a native one's, by dpkg, with this machine's.
if(MATICE_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${MATICE_ARCH})
endif()
set(CPACK_STRIP_FILES ON)
# Read by cpack when it runs, so that the packages' times are the same
# whoever packages and whenever.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/CPackProjectConfig.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
  "if(\"\$ENV{SOURCE_DATE_EPOCH}\" STREQUAL \"\")\n"
  "  set(ENV{SOURCE_DATE_EPOCH} \"${MATICE_SOURCE_DATE_EPOCH}\")\n"
  "endif()\n")
include(CPack)

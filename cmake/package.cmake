# Installing and packaging. On Linux: installing puts the program and its
# manual page under the prefix, and with MATICE_INSTALL_LICENCE its licence
# (a static program's with the terms of the run-times linked in); the .deb,
# which make package builds from the static program, holds the program and
# the manual page with Debian's documentation files (copyright, changelog),
# compressed as Debian asks, and a Built-Using field. On Windows: matice.exe
# with LICENSE.txt and README.txt (CR LF line ends), and a .zip.
#
# Packages are reproducible: every time stamp in them is SOURCE_DATE_EPOCH,
# which is the date of the last entry of packaging/changelog unless the
# caller sets it. The changelog travels with the source, in a git checkout
# and in a tarball alike.

include(GNUInstallDirs)

# Each file an install rule of a component installs, as its path under the
# prefix, in the order of the rules: make install, its tests and the
# package's test read the lists, installed-files.txt (what make install
# writes: the components program, manual and licence) and
# packaged-files.txt (what the .deb holds: program and debian) in the build
# folder. make install stops where the build installs a file its list lacks.
function(matice_installs component path)
  set_property(GLOBAL APPEND PROPERTY matice_installs_${component} "${path}")
endfunction()

set(MATICE_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(MATICE_SOURCE_DATE_EPOCH STREQUAL "")
  file(STRINGS packaging/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
  string(REGEX REPLACE "^ -- .*>  " "" changelog_date "${trailer}")
  execute_process(COMMAND date -u -d "${changelog_date}" +%s
    OUTPUT_VARIABLE MATICE_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE date_result)
  if(NOT date_result EQUAL 0 OR MATICE_SOURCE_DATE_EPOCH STREQUAL "")
    message(FATAL_ERROR "packaging/changelog: no date in its last entry's trailer: ${trailer}")
  endif()
endif()

# The licence, and the terms of the run-time libraries that the program
# carries, linked in statically.
file(READ packaging/licences/gcc-runtime-library-exception.txt gcc_exception)
file(READ LICENSE licence)
if(WIN32)
  file(READ packaging/licences/windows.txt runtimes)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.lf "${licence}\n${runtimes}\n${gcc_exception}")
else()
  file(READ packaging/licences/linux.txt runtimes)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/runtime-licences.txt "${runtimes}\n${gcc_exception}")
  # The same exception as Debian's copyright file indents it.
  string(REGEX REPLACE "\n$" "" indented "${gcc_exception}")
  string(REGEX REPLACE "\n\n" "\n.\n" indented "${indented}")
  string(REGEX REPLACE "\n" "\n " GCC_EXCEPTION " ${indented}")
  configure_file(packaging/copyright.in copyright @ONLY)
endif()

if(WIN32)
  install(TARGETS matice RUNTIME DESTINATION .)
  configure_file(${CMAKE_CURRENT_BINARY_DIR}/LICENSE.lf LICENSE.txt NEWLINE_STYLE CRLF)
  configure_file(packaging/README.txt README.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt ${CMAKE_CURRENT_BINARY_DIR}/README.txt
          DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  # make install installs the program, its manual page and its licence; the
  # .deb holds the program and the manual page with Debian's own files in
  # place of the licence (component debian, which only the .deb asks for).
  install(TARGETS matice RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  matice_installs(program ${CMAKE_INSTALL_BINDIR}/matice)
  # The manual page names the files that hold the licence where it is
  # installed, and no other: make install's (component manual) those it
  # installs beside it, if any; the .deb's (component debian) Debian's
  # copyright file.
  set(licence_files "")
  if(MATICE_INSTALL_LICENCE AND MATICE_STATIC)
    set(licence_files "Its text, and the terms of the run-time libraries linked into the \
program, are in\n.I \\%${CMAKE_INSTALL_DOCDIR}/LICENSE\nand\n\
.I \\%${CMAKE_INSTALL_DOCDIR}/runtime-licences.txt\nunder the prefix it was installed in.\n")
  elseif(MATICE_INSTALL_LICENCE)
    set(licence_files "Its text is in\n.I \\%${CMAKE_INSTALL_DOCDIR}/LICENSE\n\
under the prefix it was installed in.\n")
  endif()
  file(READ doc/matice.1 page)
  set(marker ".\\\" The build puts here where the licence is installed beside this page.\n")
  string(FIND "${page}" "${marker}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "doc/matice.1 has lost the line where the licence's files go: ${marker}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS doc/matice.1)
  function(matice_manual name text)  # manual/NAME/matice.1, with TEXT at the marker
    string(REPLACE "${marker}" "${text}" text "${page}")
    file(CONFIGURE OUTPUT manual/${name}/matice.1 CONTENT "${text}")
  endfunction()
  matice_manual(install "${licence_files}")
  matice_manual(deb "Its text, with the terms of the run-time libraries that a static program \
carries, is in\n.IR \\%/usr/${CMAKE_INSTALL_DOCDIR}/copyright .\n")
  # Compressed as Debian asks: gzip -9n, with no name and no time inside.
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/compressed)
  set(manual ${CMAKE_CURRENT_BINARY_DIR}/manual)
  add_custom_command(
    OUTPUT ${compressed}/install/matice.1.gz ${compressed}/deb/matice.1.gz
           ${compressed}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${compressed}/install ${compressed}/deb
    COMMAND gzip -9n -c ${manual}/install/matice.1 > ${compressed}/install/matice.1.gz
    COMMAND gzip -9n -c ${manual}/deb/matice.1 > ${compressed}/deb/matice.1.gz
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${compressed}/changelog.gz
    DEPENDS ${manual}/install/matice.1 ${manual}/deb/matice.1 packaging/changelog
    VERBATIM)
  add_custom_target(matice_compressed_docs ALL
    DEPENDS ${compressed}/install/matice.1.gz ${compressed}/deb/matice.1.gz
            ${compressed}/changelog.gz)
  install(FILES ${compressed}/install/matice.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT manual)
  matice_installs(manual ${CMAKE_INSTALL_MANDIR}/man1/matice.1.gz)
  # A distribution's package gives the licence its own way, and a program
  # linked to the shared run-times carries none of their code.
  if(MATICE_INSTALL_LICENCE)
    install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)
    matice_installs(licence ${CMAKE_INSTALL_DOCDIR}/LICENSE)
    if(MATICE_STATIC)
      install(FILES ${CMAKE_CURRENT_BINARY_DIR}/runtime-licences.txt
              DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)
      matice_installs(licence ${CMAKE_INSTALL_DOCDIR}/runtime-licences.txt)
    endif()
  endif()
  install(FILES ${compressed}/deb/matice.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT debian EXCLUDE_FROM_ALL)
  matice_installs(debian ${CMAKE_INSTALL_MANDIR}/man1/matice.1.gz)
  install(FILES ${compressed}/changelog.gz ${CMAKE_CURRENT_BINARY_DIR}/copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
  matice_installs(debian ${CMAKE_INSTALL_DOCDIR}/changelog.gz)
  matice_installs(debian ${CMAKE_INSTALL_DOCDIR}/copyright)
  # What lintian says of a static program depends on whether it is a PIE.
  if(NOT MATICE_STATIC)
    # A program linked to the shared C library needs no word to lintian.
  elseif(MATICE_STATIC_PIE)
    set(MATICE_STATIC_OVERRIDE "# A static PIE is an ELF file of type DYN with no interpreter and no \
needed\n# libraries, which lintian takes for a shared library that lacks them.\n\
matice: shared-library-lacks-prerequisites [usr/bin/matice]")
  else()
    set(MATICE_STATIC_OVERRIDE "# This architecture's C library has no static PIE (no rcrt1.o): the \
program\n# is a static executable, not position-independent.\n\
matice: statically-linked-binary [usr/bin/matice]")
  endif()
  if(MATICE_STATIC)
    configure_file(packaging/lintian-overrides.in lintian-overrides @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
            RENAME matice COMPONENT debian EXCLUDE_FROM_ALL)
    matice_installs(debian ${CMAKE_INSTALL_DATADIR}/lintian/overrides/matice)
  endif()
  set(CPACK_GENERATOR DEB)
  set(CPACK_INSTALL_CMAKE_PROJECTS
      "${CMAKE_BINARY_DIR};matice;program;/" "${CMAKE_BINARY_DIR};matice;debian;/")
  if(MATICE_STATIC)
    # The program carries the C library and the C++ run-time, linked in
    # statically: Built-Using names the source packages they came from.
    include(cmake/built-using.cmake)
    matice_built_using(MATICE_BUILT_USING)
    set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb-built-using.cmake)
  else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
endif()

foreach(list installed:program:manual:licence packaged:program:debian)
  string(REPLACE ":" ";" components ${list})
  list(POP_FRONT components name)
  set(paths "")
  foreach(component IN LISTS components)
    get_property(installs GLOBAL PROPERTY matice_installs_${component})
    list(APPEND paths ${installs})
  endforeach()
  list(JOIN paths "\n" paths)
  file(WRITE ${CMAKE_BINARY_DIR}/${name}-files.txt "${paths}\n")
endforeach()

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
# The package's description: its first line, then the rest (the Debian
# build test writes its debian/control from the same file).
file(STRINGS packaging/description.txt description)
list(POP_FRONT description CPACK_PACKAGE_DESCRIPTION_SUMMARY)
list(JOIN description "\n" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(NOT DEFINED CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
endif()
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
  "endif()\n"
  "set(MATICE_BUILT_USING \"${MATICE_BUILT_USING}\")\n")
include(CPack)

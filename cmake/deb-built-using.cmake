# Run by cpack after it made the .deb (CPACK_POST_BUILD_SCRIPTS): adds the
# Built-Using field, which cpack cannot write itself, to the package's
# control file, and builds the package again from the same files. The time
# stamps stay SOURCE_DATE_EPOCH, so the package stays reproducible.
if(NOT MATICE_BUILT_USING)
  return()
endif()
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree ${deb}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb -R ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(READ ${tree}/DEBIAN/control control)
  string(REPLACE "\nDescription:" "\nBuilt-Using: ${MATICE_BUILT_USING}\nDescription:" control
         "${control}")
  file(WRITE ${tree}/DEBIAN/control "${control}")
  execute_process(COMMAND touch -h -d @$ENV{SOURCE_DATE_EPOCH} ${tree}/DEBIAN ${tree}/DEBIAN/control
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip -z9 --build ${tree} ${deb}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()

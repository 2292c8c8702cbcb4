# What the caller's flags (CFLAGS, CXXFLAGS, and the build type's own flags)
# already decide, so that the project's choices never undo the caller's.

# The optimisation level the compiler will use: the last -O option of the
# caller's flags and the build type's, as the compiler takes the last one;
# -O0 when they name none.
function(matice_optimisation_level variable)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" type)
  set(flags " ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${type}}")
  string(REGEX MATCHALL " -O[^ ]*" levels "${flags}")
  set(level -O0)
  if(levels)
    list(POP_BACK levels level)
    string(STRIP "${level}" level)
  endif()
  set(${variable} ${level} PARENT_SCOPE)
endfunction()

# Whether the caller's flags choose link-time optimisation themselves: -flto
# in any form, or LTO objects fat or not.
function(matice_caller_chooses_lto variable)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" type)
  set(flags " ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${type}}")
  if(flags MATCHES " -f(no-)?(lto|fat-lto-objects)")
    set(${variable} TRUE PARENT_SCOPE)
  else()
    set(${variable} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Hardening of the programs this project builds. Compile options, and the
# sections' link options, apply to every target of the build; the form of
# the link (static, static PIE, PIE), to each program through
# matice_link_program().
#
# MATICE_HARDENING (on by default) adds the project's flags to the caller's:
# Linux: position-independent, stack protector, checked string and memory
# functions (_FORTIFY_SOURCE=3 where the caller set no level and the build
# optimises), stack-clash protection, control-flow protection (x86) or
# branch protection (arm64), full RELRO with immediate binding and a
# non-executable stack. Each is used where the compiler and the target take
# it; configuring says which were left out and why. Off, the caller's flags
# are left as they are, and nothing is added.
# Windows: the stack protector (MinGW-w64 links its support statically); DEP
# and ASLR with relocations, which the MinGW-w64 linker gives by default.
#
# The Linux program is a PIE linked to the shared C library, as
# distributions build programs; with MATICE_STATIC, the static program the
# project ships: a static PIE where the C library supports one, a static
# program otherwise (see "Why a static program" in README.md). A Windows
# program always carries its C++ run-time.
#
# The sanitizer and fuzz builds, which are for finding faults, take none of it.

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

set(MATICE_HARDENED OFF)
if(MATICE_HARDENING AND NOT MATICE_SANITIZE AND NOT MATICE_FUZZ)
  set(MATICE_HARDENED ON)
endif()

# The hardening flags this build chose, and those it left out with the
# reason; the release check reads the first list.
set(MATICE_HARDENING_FLAGS "")
set(matice_left_out "")

# The probes below ask the compiler about one flag each. The caller's flags
# stay out of them, but for those that choose the target (-m..., --target):
# a word of the caller's that the compiler warns about (clang's "optimization
# flag '-ffat-lto-objects' is not supported") would fail every probe, and
# report flags the compiler takes as refused. A probe calls this first; the
# flags it sets are the calling function's own.
macro(matice_probe_without_caller_flags)
  string(REGEX MATCHALL "(^| )(-m[^ ]+|--target=[^ ]+)" target_words "${CMAKE_CXX_FLAGS}")
  list(JOIN target_words "" CMAKE_CXX_FLAGS)
  set(CMAKE_EXE_LINKER_FLAGS "")
  foreach(type DEBUG RELEASE RELWITHDEBINFO MINSIZEREL NONE)
    set(CMAKE_CXX_FLAGS_${type} "")
    set(CMAKE_EXE_LINKER_FLAGS_${type} "")
  endforeach()
  set(CMAKE_REQUIRED_QUIET ON)
endmacro()

# Adds a compile flag where the compiler takes it for this target, without
# a warning; otherwise notes why it was left out.
function(matice_hardening_flag flag why_needed)
  string(MAKE_C_IDENTIFIER "MATICE_HAS${flag}" variable)
  matice_probe_without_caller_flags()
  set(CMAKE_REQUIRED_FLAGS -Werror)
  check_cxx_compiler_flag(${flag} ${variable})
  if(${variable})
    add_compile_options(${flag})
    set(MATICE_HARDENING_FLAGS ${MATICE_HARDENING_FLAGS} ${flag} PARENT_SCOPE)
  else()
    set(matice_left_out ${matice_left_out}
        "${flag} (${why_needed}): the compiler does not take it for ${CMAKE_SYSTEM_PROCESSOR}"
        PARENT_SCOPE)
  endif()
endfunction()

# A static PIE needs the C library's rcrt1.o, which Debian ships for some
# architectures only.
function(matice_static_pie)
  matice_probe_without_caller_flags()
  set(CMAKE_REQUIRED_FLAGS -fPIE)
  check_linker_flag(CXX -static-pie MATICE_STATIC_PIE)
endfunction()

# Checked functions need the optimiser, and a level the caller set is the
# caller's: the level is added only where the build optimises and the
# caller's flags name none.
function(matice_fortify)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" type)
  set(flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${type}}")
  matice_optimisation_level(level)
  if(flags MATCHES "_FORTIFY_SOURCE")
    set(matice_left_out ${matice_left_out}
        "-D_FORTIFY_SOURCE=3 (checked functions): the caller's flags set a level" PARENT_SCOPE)
  elseif(level STREQUAL "-O0")
    set(matice_left_out ${matice_left_out}
        "-D_FORTIFY_SOURCE=3 (checked functions): the build does not optimise" PARENT_SCOPE)
  else()
    add_compile_definitions(_FORTIFY_SOURCE=3)
    set(MATICE_HARDENING_FLAGS ${MATICE_HARDENING_FLAGS} -D_FORTIFY_SOURCE=3 PARENT_SCOPE)
  endif()
endfunction()

if(MATICE_HARDENED)
  add_compile_options(-fstack-protector-strong)
  set(MATICE_HARDENING_FLAGS -fstack-protector-strong)
  if(NOT WIN32)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    matice_hardening_flag(-fstack-clash-protection "stack-clash protection")
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|i[3-6]86|AMD64)$")
      matice_hardening_flag(-fcf-protection=full "control-flow protection, x86 only")
    elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
      matice_hardening_flag(-mbranch-protection=standard "branch protection, arm64 only")
    endif()
    matice_fortify()
    if(MATICE_STATIC)
      matice_static_pie()
      if(NOT MATICE_STATIC_PIE)
        list(APPEND matice_left_out "-static-pie (a program loaded at a random address): the C \
library for ${CMAKE_SYSTEM_PROCESSOR} has no rcrt1.o, so the program is static, not PIE")
      endif()
    else()
      # A PIE linked with -pie, as CMake links position-independent programs.
      include(CheckPIESupported)
      check_pie_supported(LANGUAGES C CXX)
    endif()
  endif()
  if(NOT WIN32)
    # Full RELRO with immediate binding, and a stack that is not executable,
    # for every program this build links, its tests too; each an argument of
    # its own, as distributions' build log checks (blhc) read them.
    add_link_options(-Wl,-z,relro -Wl,-z,now -Wl,-z,noexecstack)
  endif()
  if(matice_left_out)
    list(JOIN matice_left_out "; " text)
    message(STATUS "Hardening left out: ${text}")
  endif()
  # For the release check of a build made elsewhere (tests/cross).
  list(JOIN MATICE_HARDENING_FLAGS " " text)
  file(WRITE ${CMAKE_BINARY_DIR}/hardening-flags.txt "${text}\n")
endif()

# Links a program: on Windows with its C++ run-time; on Linux statically
# with MATICE_STATIC, otherwise to the shared C library; hardened as above.
# The sanitizer and fuzz builds link the shared run-times their
# instrumentation needs.
function(matice_link_program target)
  if(WIN32)
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++
                        # The build time would make every build differ.
                        -Wl,--no-insert-timestamp)
    if(MATICE_HARDENED)
      # Links the stack protector's support (libssp).
      target_link_options(${target} PRIVATE -fstack-protector-strong)
    endif()
    return()
  endif()
  # (The hardened sections are every link's: see above.)
  if(MATICE_STATIC AND MATICE_HARDENED AND MATICE_STATIC_PIE)
    target_link_options(${target} PRIVATE -static-pie)
  elseif(MATICE_STATIC AND MATICE_HARDENED)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_link_options(${target} PRIVATE -static)
  elseif(MATICE_STATIC AND NOT MATICE_SANITIZE AND NOT MATICE_FUZZ)
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()

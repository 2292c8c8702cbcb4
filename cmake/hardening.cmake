# Hardening of the programs this project ships, as a distribution would ask
# for it. Compile options apply to every target of the build; the link
# options, to each program through matice_link_program().
#
# Linux: position-independent, stack protector, checked string and memory
# functions, stack-clash protection, control-flow protection (x86) or branch
# protection (arm64), full RELRO with immediate binding and a non-executable
# stack. Each is used where the compiler and the target take it; configuring
# says which were left out and why. The program is a static PIE where the C
# library supports one, and a static program otherwise: see "Why a static
# program" in README.md.
# Windows: the stack protector (MinGW-w64 links its support statically); DEP
# and ASLR with relocations, which the MinGW-w64 linker gives by default.
#
# The sanitizer and fuzz builds, which are for finding faults, take none of it.

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

set(MATICE_HARDENED OFF)
if(NOT MATICE_SANITIZE AND NOT MATICE_FUZZ)
  set(MATICE_HARDENED ON)
endif()

# The hardening flags this build chose, and those it left out with the
# reason; the release check reads the first list.
set(MATICE_HARDENING_FLAGS "")
set(matice_left_out "")

# Adds a compile flag where the compiler takes it for this target, without
# a warning; otherwise notes why it was left out.
function(matice_hardening_flag flag why_needed)
  string(MAKE_C_IDENTIFIER "MATICE_HAS${flag}" variable)
  set(CMAKE_REQUIRED_QUIET ON)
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
    # Checked functions need the optimiser; a build without it gets none.
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE$<SEMICOLON>-D_FORTIFY_SOURCE=3>)
    list(APPEND MATICE_HARDENING_FLAGS -D_FORTIFY_SOURCE=3)
    # A static PIE needs the C library's rcrt1.o, which Debian ships for
    # some architectures only.
    set(CMAKE_REQUIRED_QUIET ON)
    set(CMAKE_REQUIRED_FLAGS -fPIE)
    check_linker_flag(CXX -static-pie MATICE_STATIC_PIE)
    unset(CMAKE_REQUIRED_FLAGS)
    if(NOT MATICE_STATIC_PIE)
      list(APPEND matice_left_out "-static-pie (a program loaded at a random address): the C \
library for ${CMAKE_SYSTEM_PROCESSOR} has no rcrt1.o, so the program is static, not PIE")
    endif()
  endif()
  if(matice_left_out)
    list(JOIN matice_left_out "; " text)
    message(STATUS "Hardening left out: ${text}")
  endif()
  # For the release check of a build made elsewhere (tests/cross).
  list(JOIN MATICE_HARDENING_FLAGS " " text)
  file(WRITE ${CMAKE_BINARY_DIR}/hardening-flags.txt "${text}\n")
endif()

# Links a program as this project ships it: statically (no shared C or C++
# runtime to find), hardened as above. The sanitizer and fuzz builds link the
# shared run-times their instrumentation needs.
function(matice_link_program target)
  if(WIN32)
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++
                        # The build time would make every build differ.
                        -Wl,--no-insert-timestamp)
    if(MATICE_HARDENED)
      # Links the stack protector's support (libssp).
      target_link_options(${target} PRIVATE -fstack-protector-strong)
    endif()
  elseif(MATICE_HARDENED AND MATICE_STATIC_PIE)
    target_link_options(${target} PRIVATE -static-pie -Wl,-z,relro,-z,now,-z,noexecstack)
  elseif(MATICE_HARDENED)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_link_options(${target} PRIVATE -static -Wl,-z,relro,-z,now,-z,noexecstack)
  endif()
endfunction()

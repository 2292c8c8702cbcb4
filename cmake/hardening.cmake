# Hardening of the programs this project ships, as a distribution would ask
# for it. Compile options apply to every target of the build; the link
# options, to each program through matice_link_program().
#
# Linux: position-independent, stack protector, checked string and memory
# functions, stack-clash protection, control-flow protection, full RELRO with
# immediate binding and a non-executable stack. The program is a static PIE:
# see "Why a static program" in README.md.
# Windows: the stack protector (MinGW-w64 links its support statically); DEP
# and ASLR with relocations, which the MinGW-w64 linker gives by default.
#
# The sanitizer and fuzz builds, which are for finding faults, take none of it.

set(MATICE_HARDENED OFF)
if(NOT MATICE_SANITIZE AND NOT MATICE_FUZZ)
  set(MATICE_HARDENED ON)
endif()

if(MATICE_HARDENED)
  add_compile_options(-fstack-protector-strong)
  if(NOT WIN32)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    add_compile_options(-fstack-clash-protection -fcf-protection=full)
    # Checked functions need the optimiser; a build without it gets none.
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE$<SEMICOLON>-D_FORTIFY_SOURCE=3>)
  endif()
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
  elseif(MATICE_HARDENED)
    target_link_options(${target} PRIVATE -static-pie -Wl,-z,relro,-z,now,-z,noexecstack)
  endif()
endfunction()

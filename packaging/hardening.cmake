# Debian's hardening flags, as dpkg-buildflags gives them with every hardening feature on
# (DEB_BUILD_MAINT_OPTIONS=hardening=+all): stack protector, _FORTIFY_SOURCE, format checks and
# read-only relocations bound at start (and what a later Debian adds). For optimised native builds
# without the sanitizers; the build type keeps its own -O and -g.
# JQ_HARDENED says whether they are on: only such a build is a package as Debian ships one.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
set(optimised RelWithDebInfo Release MinSizeRel)
set(JQ_HARDENED OFF)
if(DPKG_BUILDFLAGS AND NOT JQ_SANITIZE AND CMAKE_BUILD_TYPE IN_LIST optimised)
  set(JQ_HARDENED ON)
  foreach(kind CPPFLAGS CXXFLAGS CFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    # Optimisation, debug information and the build path's mapping are the build type's.
    list(FILTER flags EXCLUDE REGEX "^-O|^-g$|^-ffile-prefix-map=")
    if(kind STREQUAL LDFLAGS)
      add_link_options(${flags})
    elseif(kind STREQUAL CFLAGS)
      add_compile_options("$<$<COMPILE_LANGUAGE:C>:${flags}>")
    elseif(kind STREQUAL CXXFLAGS)
      add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:${flags}>")
    else()
      add_compile_options(${flags})
    endif()
  endforeach()
endif()

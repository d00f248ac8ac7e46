# Debian's hardening for the Linux build, included from the top list: the flags that dpkg-buildflags
# gives for hardening=+all (the same set by hand where it is missing), for every target. The build
# type keeps choosing optimization and debugging information, and paths stay as they are for a
# debugger. Sets REVIDEVED_FORTIFY, whether fortify is in, for the test that reads the hardening
# from the binaries.
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

find_program(REVIDEVED_DPKG_BUILDFLAGS dpkg-buildflags)
mark_as_advanced(REVIDEVED_DPKG_BUILDFLAGS)
foreach(kind CFLAGS CXXFLAGS CPPFLAGS LDFLAGS)
  if(REVIDEVED_DPKG_BUILDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env --unset=DEB_BUILD_OPTIONS --unset=DEB_${kind}_SET
              --unset=DEB_${kind}_APPEND --unset=DEB_${kind}_PREPEND --unset=DEB_${kind}_STRIP
              DEB_BUILD_MAINT_OPTIONS=hardening=+all ${REVIDEVED_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^(-O.*|-g.*|-f(file|debug|macro)-prefix-map=.*)$")
  elseif(kind MATCHES "^C(XX)?FLAGS$")
    set(flags -fstack-protector-strong -Wformat -Werror=format-security)
  elseif(kind STREQUAL "CPPFLAGS")
    set(flags -Wdate-time -D_FORTIFY_SOURCE=2)
  else()
    set(flags -Wl,-z,relro -Wl,-z,now)
  endif()
  set(hardening_${kind} ${flags})
endforeach()

# Fortify needs optimization and warns without it; the sanitizers check the same calls themselves
# and more.
string(TOUPPER "${CMAKE_BUILD_TYPE}" type)
string(REGEX MATCHALL "(^| )-O[^ ]*" levels " ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${type}}")
set(level "")
if(levels)
  list(GET levels -1 level)
  string(STRIP "${level}" level)
endif()
if(REVIDEVED_SANITIZE OR "${level}" STREQUAL "" OR "${level}" STREQUAL "-O0")
  set(REVIDEVED_FORTIFY OFF)
  list(FILTER hardening_CPPFLAGS EXCLUDE REGEX "^-D_FORTIFY_SOURCE")
else()
  set(REVIDEVED_FORTIFY ON)
endif()

# What later versions of dpkg-buildflags add on amd64 (the stackclash and branch features), where
# the compiler has it.
include(CheckCXXCompilerFlag)
foreach(flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "REVIDEVED_HAS${flag}" var)
  check_cxx_compiler_flag(${flag} ${var})
  if(${var} AND NOT flag IN_LIST hardening_CXXFLAGS)
    list(APPEND hardening_CFLAGS ${flag})
    list(APPEND hardening_CXXFLAGS ${flag})
  endif()
endforeach()

add_compile_options("$<$<COMPILE_LANGUAGE:C>:${hardening_CFLAGS}>"
                    "$<$<COMPILE_LANGUAGE:CXX>:${hardening_CXXFLAGS}>" ${hardening_CPPFLAGS})
add_link_options(${hardening_LDFLAGS})

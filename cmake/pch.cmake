# The toolkit's headers are most of each compile: they are precompiled once for each set of targets
# that compile with the same flags (a precompiled header is refused where the flags differ), and the
# rest of a set reuses that one. Off, every file is compiled on its own includes, as a check that
# they are complete.
option(REVIDEVED_PCH "Precompile the toolkit's headers" ON)

# What the windows' files include most, and what the configuration library's include.
set(REVIDEVED_PCH_GUI <wx/propgrid/propgrid.h> <wx/intl.h> <wx/log.h> <wx/string.h> <string> <vector>
    <algorithm> <functional> <memory>)
set(REVIDEVED_PCH_BASE <wx/string.h> <wx/arrstr.h> <wx/intl.h> <wx/translation.h> <string> <vector>)
set(REVIDEVED_PCH_CLI <nlohmann/json.hpp> <CLI/CLI.hpp> <string> <vector>)

#   revideved_pch(target GUI|BASE|CLI [CLANG_ONLY] [headers...]) precompiles that set's headers, and
#   any named after it, for the target (CLANG_ONLY: not with GCC);
#   revideved_pch(target REUSE_FROM other) uses the other's, compiled with the same flags.
function(revideved_pch target how)
  cmake_parse_arguments(PARSE_ARGV 2 arg "CLANG_ONLY" "" "")
  if(NOT REVIDEVED_PCH)
    return()
  endif()
  # GCC's precompiled headers are far larger: loading those of the tool's JSON and command line, or
  # those of the window tests, takes longer than compiling those files without them.
  if((how STREQUAL "CLI" OR arg_CLANG_ONLY) AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  if(how STREQUAL "REUSE_FROM")
    target_precompile_headers(${target} REUSE_FROM ${arg_UNPARSED_ARGUMENTS})
  else()
    target_precompile_headers(${target} PRIVATE ${REVIDEVED_PCH_${how}} ${arg_UNPARSED_ARGUMENTS})
  endif()
endfunction()

# Embeds a version block in a target's ELF file, in the section ".verinfo":
#   tallyx_version_info(<target> LANGUAGE 0406 CODEPAGE 04E4 STRINGS FileVersion 1.0.3.4 ProductName Tallyx ...)
# The block is text: a header line, then one "<path>=<value>" line per value, paths as a version resource
# names them ("\VarFileInfo\Translation" holds "<language> <code page>" in hexadecimal).
function(tallyx_version_info target)
  cmake_parse_arguments(V "" "LANGUAGE;CODEPAGE" "STRINGS" ${ARGN})
  set(table "${V_LANGUAGE}${V_CODEPAGE}")
  set(block "TALLYX-VERSIONINFO 1\n\\VarFileInfo\\Translation=${V_LANGUAGE} ${V_CODEPAGE}\n")
  list(LENGTH V_STRINGS count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET V_STRINGS ${i} key)
    list(GET V_STRINGS ${j} value)
    string(APPEND block "\\StringFileInfo\\${table}\\${key}=${value}\n")
  endforeach()
  string(REPLACE "\\" "\\\\" block "${block}")
  string(REPLACE "\"" "\\\"" block "${block}")
  string(REPLACE "\n" "\\n" block "${block}")
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_verinfo.c)
  file(CONFIGURE OUTPUT ${source} CONTENT
    "__attribute__((section(\".verinfo\"), used)) static const char verinfo[] = \"${block}\";\n")
  target_sources(${target} PRIVATE ${source})
endfunction()

# Writes OUT, a C++ file that defines each function of FUNCTIONS (a list) to return the text of the
# file of the same place in FILES, so that the site's stylesheet and script are kept as the files
# they are and built into jqtool.
file(WRITE ${OUT} "// Made by embed.cmake from ${FILES}; do not edit.\n#include <string>\n\n")
list(LENGTH FILES count)
math(EXPR last "${count} - 1")
foreach(k RANGE ${last})
  list(GET FILES ${k} source)
  list(GET FUNCTIONS ${k} function)
  file(READ ${source} text)
  file(APPEND ${OUT} "const std::string& ${function}() {\n    static const std::string text = R\"JQEMBED(${text})JQEMBED\";\n    return text;\n}\n\n")
endforeach()

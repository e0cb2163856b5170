# cmake -DIN=FILE -DOUT=SOURCE.cpp -DNAME=IDENTIFIER -P embed_bytes.cmake
# Writes FILE's bytes into a C++ source as `const unsigned char NAME[]` and `NAME_size`.
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
get_filename_component(from ${IN} NAME)
file(WRITE ${OUT} "// Made by embed_bytes.cmake from ${from}.\n#include <cstddef>\n\n"
  "extern const unsigned char ${NAME}[] = {${bytes}};\n"
  "extern const size_t ${NAME}_size = sizeof ${NAME};\n")

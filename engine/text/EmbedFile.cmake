# cmake -DIN=font.ttf -DOUT=file.cpp -P EmbedFile.cmake
# Writes the bytes of IN as the array behind engine/text/EmbeddedFont.h.
file(READ ${IN} _hex HEX)
string(LENGTH "${_hex}" _len)
math(EXPR _size "${_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
# 24 bytes a line keeps the file readable for tools that dislike very long lines.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n" _bytes "${_bytes}")
get_filename_component(_name ${IN} NAME)
file(WRITE ${OUT}.tmp
  "// Generated at build time from ${_name}; do not edit.\n"
  "#include \"engine/text/EmbeddedFont.h\"\n\n"
  "alignas(16) const uint8_t g_abEmbeddedFont[${_size}] = {\n${_bytes}\n};\n"
  "const uint32_t g_dwEmbeddedFontSize = ${_size}u;\n")
file(RENAME ${OUT}.tmp ${OUT})

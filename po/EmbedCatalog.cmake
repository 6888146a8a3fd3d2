# cmake -DIN=en.mo -DOUT=file.cpp -P EmbedCatalog.cmake
# Writes the bytes of IN as the array behind game/EmbeddedCatalog.h.
file(READ ${IN} _hex HEX)
string(LENGTH "${_hex}" _len)
math(EXPR _size "${_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n" _bytes "${_bytes}")
file(WRITE ${OUT}.tmp
  "// Generated at build time from po/en.po; do not edit.\n"
  "#include \"game/EmbeddedCatalog.h\"\n\n"
  "alignas(16) const uint8_t g_abEnglishCatalog[${_size}] = {\n${_bytes}\n};\n"
  "const uint32_t g_dwEnglishCatalogSize = ${_size}u;\n")
file(RENAME ${OUT}.tmp ${OUT})

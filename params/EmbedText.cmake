# Turns one text file into a C++ source holding its exact bytes.
# Usage: cmake -DIN=<file> -DOUT=<file.cpp> -DSYMBOL=<name> -DSIZE_SYMBOL=<name> -P EmbedText.cmake
file(READ "${IN}" _hex HEX)
string(LENGTH "${_hex}" _hexlen)
math(EXPR _size "${_hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
# Break the initializer into lines of 16 bytes so the source stays readable.
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 _row)
string(REGEX REPLACE "(${_row})" "\\1\n    " _bytes "${_bytes}")
set(_src "// Generated from ${IN}; edit the text, not this file.\n")
string(APPEND _src "#include \"params/EmbeddedTexts.h\"\n\n")
# One extra zero after the text so it may also be read as a C string; not counted.
string(APPEND _src "extern const char ${SYMBOL}[] = {\n    ${_bytes}0x00};\n")
string(APPEND _src "extern const uint32_t ${SIZE_SYMBOL} = ${_size};\n")
file(WRITE "${OUT}.tmp" "${_src}")
file(RENAME "${OUT}.tmp" "${OUT}")

# The TrueType font held in the program: a system font turned into a generated source file at
# build time, so the program needs no font file at run time and no font is kept in the tree.
set(KALTO_FONT_FILE /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf CACHE FILEPATH
    "TrueType font compiled into the program")
if(NOT EXISTS ${KALTO_FONT_FILE})
  message(FATAL_ERROR "The font ${KALTO_FONT_FILE} is missing: install the Debian package "
                      "fonts-dejavu-core (or set KALTO_FONT_FILE to another TrueType font).")
endif()

set(_kalto_font_out ${CMAKE_CURRENT_BINARY_DIR}/generated/EmbeddedFontData.cpp)
add_custom_command(
  OUTPUT ${_kalto_font_out}
  COMMAND ${CMAKE_COMMAND} -DIN=${KALTO_FONT_FILE} -DOUT=${_kalto_font_out}
          -P ${CMAKE_CURRENT_LIST_DIR}/EmbedFile.cmake
  DEPENDS ${KALTO_FONT_FILE} ${CMAKE_CURRENT_LIST_DIR}/EmbedFile.cmake
  COMMENT "Embedding the font ${KALTO_FONT_FILE}"
  VERBATIM)
target_sources(kalto_engine PRIVATE ${_kalto_font_out})

# cmake -DIN=kalto.6 -DPO=xx.po -DOUT=man/xx/kalto.6 -P TranslateManName.cmake
# The manual page with its NAME line in the language of PO; the rest stays English.
set(_english "the two-player sowing board game")
file(READ ${PO} _po)
set(_name "${_english}")
if(_po MATCHES "\nmsgid \"${_english}\"\nmsgstr \"([^\"\n]+)\"")
  set(_name "${CMAKE_MATCH_1}")
endif()
file(READ ${IN} _page)
string(REPLACE "kalto \\- ${_english}" "kalto \\- ${_name}" _page "${_page}")
file(WRITE ${OUT} "${_page}")

# cmake -DIN=en.po -DOUT=kalto.pot -P MakeTemplate.cmake
# The translators' template: the English catalogue with its header made a template's (no
# language, no translator, the date still to fill).
file(READ ${IN} _text)
string(REGEX REPLACE "\"Language: en\\\\n\"" "\"Language: \\\\n\"" _text "${_text}")
string(REGEX REPLACE "\"PO-Revision-Date: [^\"]*\"" "\"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\\\\n\"" _text "${_text}")
string(REGEX REPLACE "\"Last-Translator: [^\"]*\"" "\"Last-Translator: FULL NAME <EMAIL@ADDRESS>\\\\n\"" _text "${_text}")
string(REGEX REPLACE "\"Language-Team: [^\"]*\"" "\"Language-Team: LANGUAGE <LL@li.org>\\\\n\"" _text "${_text}")
string(REGEX REPLACE "^# The English catalogue[^\n]*\n(#[^\n]*\n)*" "# The translators' template of Kalto, made from po/en.po by the build.\n" _text "${_text}")
file(WRITE ${OUT} "${_text}")

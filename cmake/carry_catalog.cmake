# Writes a source that carries a message catalog (a .mo file made by
# msgfmt) as bytes, for the Windows tool, which has no gettext of its own
# and no folder it is installed in (host/win32/translation.cpp).
#
#   cmake -DCATALOG=ja.mo -DLANGUAGE=ja -DOUTPUT=carried_catalog_ja.cpp -P carry_catalog.cmake
file(READ "${CATALOG}" hex HEX)
file(SIZE "${CATALOG}" size)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
"// Written by cmake/carry_catalog.cmake from the catalog msgfmt made of po/${LANGUAGE}.po.
#include <cstddef>

extern const unsigned char carried_catalog_${LANGUAGE}[] = {
    ${bytes}};
extern const size_t carried_catalog_${LANGUAGE}_size = ${size};
")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")

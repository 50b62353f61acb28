# Writes the source of pack/carried_stub.h from a built stub: its bytes and
# their SHA-256, computed here so that the program need not hash itself.
#
#   cmake -DSTUB=quorvex-stub.exe -DOUTPUT=carried_stub.cpp -DSIZE=<stub_size> -P carry_stub.cmake
if(NOT EXISTS "${STUB}")
  message(FATAL_ERROR "no stub to carry: ${STUB} is missing; build the win32 preset first (make win32)")
endif()
file(SIZE "${STUB}" size)
if(NOT size EQUAL SIZE)
  message(FATAL_ERROR "the stub ${STUB} has ${size} bytes, not ${SIZE}")
endif()
file(READ "${STUB}" hex HEX)
file(SHA256 "${STUB}" sha256)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
"// Written by cmake/carry_stub.cmake: the stub this program carries.
#include \"pack/carried_stub.h\"

namespace quorvex::pack {

const uint8_t carried_stub[] = {
    ${bytes}};
const char carried_stub_sha256[] = \"${sha256}\";

}  // namespace quorvex::pack
")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")

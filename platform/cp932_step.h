// The code page 932 character step, as CharNextA moves on a system whose ANSI
// code page is 932: one byte, two for a lead byte (0x81 to 0x9F, 0xE0 to
// 0xFC) followed by a nonzero byte, none at the terminating zero. It needs
// nothing of the system, so the POSIX layer, the maker and the tests take it
// from here.
#pragma once

const char* cp932_char_next(const char* position);

// Code page 932 for the maker's functions under test, as the tool hands it in
// on Linux: iconv through the POSIX layer, whose character step it installs.
#pragma once
#include "pack/code_page.h"

// Installs the POSIX file layer (keeping the installed front) and returns its
// conversion.
const quorvex::pack::code_page_932& posix_code_page();

// tr() over a message catalog the program carries inside itself (a .mo file
// msgfmt made, written into a source by cmake/carry_catalog.cmake), looked
// up as gettext would: for the builds whose system has no gettext, the
// Windows tool and the page. Each chooses the language its own way
// (host/win32/translation.cpp, host/web/translation.cpp).
#pragma once
#include <cstddef>

namespace host {

// From now on tr() takes its texts from this catalog; null, or a catalog
// that is no .mo file, leaves every text English.
void use_carried_catalog(const unsigned char* catalog, size_t size);

}  // namespace host

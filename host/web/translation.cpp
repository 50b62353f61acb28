// The page's texts in the browser's language: the catalog msgfmt made of
// po/ja.po is carried (host/carried_catalog.h), and the page says which
// language its reader wants (navigator.language).
#include <cstddef>

#include "host/carried_catalog.h"
#include "host/translation.h"

extern const unsigned char carried_catalog_ja[];
extern const size_t carried_catalog_ja_size;

extern "C" int page_wants_japanese();

void host::start_translation() {
  host::use_carried_catalog(page_wants_japanese() ? carried_catalog_ja : nullptr, carried_catalog_ja_size);
}

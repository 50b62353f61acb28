// The Windows tool's texts in the user's language. Windows has no gettext:
// the tool carries the catalog msgfmt made of po/ja.po (host/carried_catalog.h).
// The language is the first of LANGUAGE, LC_ALL, LC_MESSAGES and LANG that
// is set, as gettext takes it, else the user's UI language.
#include <windows.h>

#include <cstddef>

#include "host/carried_catalog.h"
#include "host/translation.h"

extern const unsigned char carried_catalog_ja[];
extern const size_t carried_catalog_ja_size;

namespace {

bool japanese_wanted() {
  for (const wchar_t* name : {L"LANGUAGE", L"LC_ALL", L"LC_MESSAGES", L"LANG"}) {
    wchar_t value[64];
    DWORD length = GetEnvironmentVariableW(name, value, 64);
    if (length > 0 && length < 64) return value[0] == L'j' && value[1] == L'a';
  }
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

}  // namespace

void host::start_translation() {
  host::use_carried_catalog(japanese_wanted() ? carried_catalog_ja : nullptr, carried_catalog_ja_size);
}

// The Windows tool's texts in the user's language. Windows has no gettext:
// the tool carries the catalog msgfmt made of po/ja.po (a .mo file, written
// into a source by cmake/carry_catalog.cmake) and looks texts up in it as
// gettext would. The language is the first of LANGUAGE, LC_ALL, LC_MESSAGES
// and LANG that is set, as gettext takes it, else the user's UI language.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "host/translation.h"

extern const unsigned char carried_catalog_ja[];
extern const size_t carried_catalog_ja_size;

namespace {

const unsigned char* catalog;  // null: English
size_t catalog_size;

uint32_t word_at(size_t offset) {
  if (offset + 4 > catalog_size) return 0;
  const unsigned char* p = catalog + offset;
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The string of entry `index` of the table at `table`, or null.
const char* string_at(uint32_t table, uint32_t index) {
  uint32_t length = word_at(table + 8 * size_t{index}), offset = word_at(table + 8 * size_t{index} + 4);
  if (size_t{offset} + length >= catalog_size) return nullptr;
  return reinterpret_cast<const char*>(catalog + offset);
}

// msgfmt sorts the originals by their bytes: a binary search finds one.
const char* look_up(const char* key) {
  if (!catalog) return nullptr;
  uint32_t count = word_at(8), originals = word_at(12), translations = word_at(16);
  uint32_t low = 0, high = count;
  while (low < high) {
    uint32_t middle = low + (high - low) / 2;
    const char* original = string_at(originals, middle);
    if (!original) return nullptr;
    int order = std::strcmp(key, original);
    if (order == 0) return string_at(translations, middle);
    if (order < 0) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return nullptr;
}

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
  const uint32_t magic = 0x950412de;
  catalog = nullptr;
  if (!japanese_wanted()) return;
  catalog = carried_catalog_ja;
  catalog_size = carried_catalog_ja_size;
  if (word_at(0) != magic) catalog = nullptr;
}

const char* tr(const char* english) {
  const char* found = look_up(english);
  return found && *found ? found : english;
}

const char* tr_context(const char* context, const char* english) {
  // gettext's form of a text with a context: the context, EOT, the text.
  const char* found = look_up((std::string(context) + '\004' + english).c_str());
  return found && *found ? found : english;
}

#include "host/carried_catalog.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "host/translation.h"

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

}  // namespace

void host::use_carried_catalog(const unsigned char* carried, size_t size) {
  const uint32_t magic = 0x950412de;
  catalog = carried;
  catalog_size = size;
  if (catalog && word_at(0) != magic) catalog = nullptr;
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

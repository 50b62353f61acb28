/*
 * Fills the numbered places of the translated text, so a translation can reorder them: "{0}"
 * through "{99}" become the value at that index, while a brace group holding anything else, or an
 * index past the last value, stays as written.
 */
#include "host/translation.h"

std::string tr(const char* english, std::initializer_list<std::string> values) {
  const std::string text = tr(english);
  std::string out;
  for (size_t at = 0; at < text.size(); ++at) {
    size_t end = text.find('}', at);
    // `end` is the first '}' after `at`; `end - at <= 3` allows one or two digits, as in "{0}" (2)
    // or "{12}" (3).
    if (text[at] == '{' && end != std::string::npos && end > at + 1 && end - at <= 3) {
      size_t index = 0;
      bool digits = true;
      for (size_t i = at + 1; i < end; ++i) {
        digits = digits && text[i] >= '0' && text[i] <= '9';
        index = index * 10 + static_cast<size_t>(text[i] - '0');
      }
      if (digits && index < values.size()) {
        out += values.begin()[index];
        at = end;
        continue;
      }
    }
    out += text[at];
  }
  return out;
}

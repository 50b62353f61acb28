#include "pack/archive_names.h"

#include <optional>

#include "extract/name_check.h"
#include "host/cp932_text.h"
#include "host/name_patterns.h"
#include "host/translation.h"
#include "pack/cp932_form.h"
#include "pack/maker_errors.h"
#include "platform/cp932_step.h"

namespace quorvex::pack {

namespace {

// A backslash character of its own, not the trail byte of a double-byte one.
bool has_separator(const std::string& cp932) {
  for (const char* p = cp932.c_str(); *p; p = cp932_char_next(p)) {
    if (*p == '\\') return true;
  }
  return false;
}

}  // namespace

std::string leave_out_advice(const std::string& shown) {
  return tr("leave it out with --exclude {0}", {quoted_pattern_for(shown)});
}

std::string archive_component(const std::string& utf8_component, const std::string& shown, bool excludable) {
  std::optional<std::string> converted = cp932_text(utf8_component);
  if (!converted) {
    std::string problem =
        tr("cannot store '{0}': {1} has no code page 932 form", {shown, unrepresentable_part(utf8_component)});
    if (excludable) {
      problem += "; " + tr("leave it out with --exclude {0} or rename it", {quoted_pattern_for(shown)});
    }
    throw refusal(problem);
  }
  // A backslash, or a character that code page 932 writes as one (the yen
  // sign), would split the name into folders on extraction.
  if (has_separator(*converted)) {
    throw refusal(tr("cannot store '{0}': the name holds a character that Windows reads as a folder separator (\\)",
                     {shown}));
  }
  return *converted;
}

std::string name_problem(const std::string& name) {
  if (!name_is_safe(name.c_str(), cp932_char_next)) {
    return tr("the extractor refuses it as unsafe (a '..' or dots-only component, a leading separator, "
              "a colon or control character, or a device name such as CON or LPT1)");
  }
  const char* component = name.c_str();
  for (const char* p = name.c_str();; p = cp932_char_next(p)) {
    if (*p != 0 && *p != '\\') {
      // Single-byte characters only: a trail byte may have any of these values.
      if (cp932_char_next(p) - p == 1 && std::string("<>\"|?*").find(*p) != std::string::npos) {
        return tr("Windows does not allow the character {0} in a name", {std::string(1, *p)});
      }
      continue;
    }
    char last = p > component ? p[-1] : 0;
    if (last == '.' || last == ' ') return tr("Windows drops a dot or space at the end of a name");
    if (*p == 0) return "";
    component = p + 1;
  }
}

bool comes_before(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // std::string compares its bytes as unsigned values, like memcmp.
  return a < b;
}

std::string windows_key(const std::string& name) {
  std::string out;
  for (const char* p = name.c_str(); *p;) {
    const char* next = cp932_char_next(p);
    if (next - p == 1 && *p >= 'a' && *p <= 'z') {
      out += static_cast<char>(*p - 'a' + 'A');
    } else {
      out.append(p, next);
    }
    p = next;
  }
  return out;
}

}  // namespace quorvex::pack

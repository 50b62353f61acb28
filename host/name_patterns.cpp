#include "host/name_patterns.h"

#include <vector>

namespace {

// The character of a UTF-8 text at `utf8[*at]`, moving `*at` past it. A
// byte that starts no valid sequence stands for itself, moved out of the way
// of every character (U+DC80 to U+DCFF, as Python's surrogate escapes), so
// that it only matches the same byte.
char32_t next_character(const std::string& utf8, size_t* at) {
  size_t i = *at;
  unsigned char lead = static_cast<unsigned char>(utf8[i]);
  size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
  bool valid = length > 0 && i + length <= utf8.size();
  for (size_t k = 1; valid && k < length; ++k) {
    unsigned char next = static_cast<unsigned char>(utf8[i + k]);
    valid = (next & 0xC0) == 0x80;
    c = (c << 6) | (next & 0x3F);
  }
  *at = valid ? i + length : i + 1;
  return valid ? c : static_cast<char32_t>(0xDC00 + lead);
}

bool stands_for_a_byte(char32_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

// The characters of a UTF-8 text.
std::u32string characters_of(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) out += next_character(utf8, &i);
  return out;
}

// The '/'-separated parts of a text, empty ones left out.
std::vector<std::u32string> parts_of(const std::u32string& text) {
  std::vector<std::u32string> parts;
  std::u32string part;
  for (char32_t c : text) {
    if (c != U'/') {
      part += c;
    } else if (!part.empty()) {
      parts.push_back(std::move(part));
      part.clear();
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

constexpr size_t no_set = std::u32string::npos;

// The bracket expression at `pattern[at]` ('['): whether it holds `c`, and
// where it ends (after its ']'); no_set when no ']' closes it, and the '['
// is then an ordinary character. A ']' right after "[", "[!" or "[^" is a
// member.
size_t set_end(const std::u32string& pattern, size_t at, char32_t c, bool* holds) {
  size_t i = at + 1;
  bool negated = i < pattern.size() && (pattern[i] == U'!' || pattern[i] == U'^');
  if (negated) ++i;
  bool found = false;
  do {
    if (i >= pattern.size()) return no_set;
    char32_t low = pattern[i];
    if (i + 2 < pattern.size() && pattern[i + 1] == U'-' && pattern[i + 2] != U']') {
      found = found || (low <= c && c <= pattern[i + 2]);
      i += 3;
    } else {
      found = found || low == c;
      ++i;
    }
  } while (i < pattern.size() && pattern[i] != U']');
  if (i >= pattern.size()) return no_set;
  *holds = found != negated;
  return i + 1;
}

// One part of a pattern against one part of a name (neither holds '/'). A
// mismatch goes back to the last '*' and lets it take one character more:
// an earlier '*' could take no more than the last one can.
bool part_matches(const std::u32string& pattern, const std::u32string& name) {
  size_t p = 0, n = 0;
  size_t star = no_set, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == U'*') {
      star = p++;
      star_n = n;
      continue;
    }
    size_t next = no_set;
    if (p < pattern.size()) {
      bool holds = false;
      size_t end = pattern[p] == U'[' ? set_end(pattern, p, name[n], &holds) : no_set;
      if (end != no_set) {
        if (holds) next = end;
      } else if (pattern[p] == U'?' || pattern[p] == name[n]) {
        next = p + 1;
      }
    }
    if (next != no_set) {
      p = next;
      ++n;
    } else if (star != no_set) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == U'*') ++p;
  return p == pattern.size();
}

std::string with_slashes(std::string text) {
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return text;
}

// The pattern's parts match the name's parts from `first` on, one by one;
// parts of the name left over lie below a folder the pattern matched.
bool takes_from(const std::vector<std::u32string>& wanted, const std::vector<std::u32string>& parts, size_t first) {
  if (wanted.empty() || wanted.size() > parts.size() - first) return false;
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (!part_matches(wanted[i], parts[first + i])) return false;
  }
  return true;
}

std::vector<std::u32string> pattern_parts(const std::string& pattern) {
  return parts_of(characters_of(with_slashes(pattern)));
}

}  // namespace

bool pattern_takes(const std::string& pattern, const std::string& name) {
  return takes_from(pattern_parts(pattern), parts_of(characters_of(name)), 0);
}

bool exclusion_takes(const std::string& pattern, const std::string& name) {
  std::vector<std::u32string> wanted = pattern_parts(pattern), parts = parts_of(characters_of(name));
  for (size_t first = 0; first < parts.size(); ++first) {
    if (takes_from(wanted, parts, first)) return true;
  }
  return false;
}

bool tail_matches(const std::string& pattern, const std::string& name) {
  std::vector<std::u32string> wanted = pattern_parts(pattern), parts = parts_of(characters_of(name));
  for (size_t first = 0; first < parts.size(); ++first) {
    if (parts.size() - first == wanted.size() && takes_from(wanted, parts, first)) return true;
  }
  return false;
}

std::string quoted_pattern_for(const std::string& name) {
  // What POSIX shells, cmd and PowerShell still read inside double quotes,
  // and the quotes PowerShell takes for its own.
  static const std::u32string read_by_shells = U"\"\\$`%!\u2018\u2019\u201A\u201B\u201C\u201D\u201E";
  std::string pattern = "\"";
  for (size_t at = 0; at < name.size();) {
    size_t start = at;
    char32_t c = next_character(name, &at);
    if (c == U'*' || c == U'?' || c == U'[') {
      pattern += '[';
      pattern += static_cast<char>(c);
      pattern += ']';
    } else if (stands_for_a_byte(c) || c < 0x20 || (c >= 0x7F && c < 0xA0) ||
               read_by_shells.find(c) != std::u32string::npos) {
      pattern += '?';
    } else {
      pattern.append(name, start, at - start);
    }
  }
  return pattern + '"';
}

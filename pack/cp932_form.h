// A UTF-8 text's code page 932 form, as the archive holds names, the comment
// and the password, and, where it has none, the character to blame in a
// message. Conversions go through host/cp932_text.h, whatever system the
// maker runs on.
#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace quorvex::pack {

// UTF-8 -> code page 932; nothing when some character has no code page 932
// form (or the text is not UTF-8, or holds a zero byte).
std::optional<std::string> cp932_text(const std::string& utf8);

// The first character of a UTF-8 text that code page 932 cannot hold: where
// it starts, and for a message "U+1F600 (😀)" or "the byte 0xFF (not UTF-8)".
struct unrepresentable {
  size_t offset;
  std::string description;
};
std::optional<unrepresentable> first_unrepresentable(const std::string& utf8);

// Its description alone; "" when there is none.
std::string unrepresentable_part(const std::string& utf8);

}  // namespace quorvex::pack

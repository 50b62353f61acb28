/*
 * Turns a UTF-8 comment into the code page 932 bytes the archive holds, with every line break made
 * CR LF, and refuses with a translated message when the text holds a zero byte or a character that
 * code page 932 cannot hold.
 */
#include "pack/comment_text.h"

#include <algorithm>
#include <optional>

#include "host/translation.h"
#include "pack/cp932_form.h"
#include "pack/maker_errors.h"

namespace quorvex::pack {

std::string comment_text(const std::string& utf8) {
  // Only a byte order mark at the very start is dropped; one further in stays and goes on to the
  // conversion check.
  std::string text = utf8.compare(0, 3, "\xEF\xBB\xBF") == 0 ? utf8.substr(3) : utf8;
  if (text.find('\0') != std::string::npos) throw refusal(tr("the comment holds a zero byte"));
  // CR LF, a lone CR and a lone LF each become CR LF, the break the setup
  // window's edit box shows.
  std::string lines;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      // A CR followed by LF takes both bytes as one break, while LF then CR makes two breaks.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines += "\r\n";
    } else {
      lines += text[i];
    }
  }
  std::optional<unrepresentable> bad = first_unrepresentable(lines);
  if (bad) {
    size_t line = 1 + static_cast<size_t>(std::count(lines.begin(), lines.begin() + bad->offset, '\n'));
    throw refusal(tr("the comment has a character without a code page 932 form: {0} on line {1}",
                     {bad->description, std::to_string(line)}));
  }
  std::optional<std::string> converted = cp932_text(lines);
  if (!converted) throw refusal(tr("the comment does not convert to code page 932"));
  return *converted;
}

}  // namespace quorvex::pack

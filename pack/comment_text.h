// The comment the setup window shows, as the archive holds it.
#pragma once
#include <string>

namespace quorvex::pack {

// UTF-8 in (a leading byte order mark is dropped), code page 932 out, every
// line break CR LF. Throws refusal for a zero byte or a character without a
// code page 932 form, naming its line.
std::string comment_text(const std::string& utf8);

}  // namespace quorvex::pack

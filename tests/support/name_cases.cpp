/*
 * Keeps both name lists as function-local statics, built on the first call and returned by
 * reference, so every test sees the same vectors. Entries are raw code page 932 bytes; the cp932
 * helper converts the Japanese ones from the source's UTF-8.
 */
#include "support/name_cases.h"

#include "support/cp932.h"

const std::vector<std::string>& unsafe_entry_names() {
  static const std::string hyo = cp932("表");  // its trail byte is 0x5C
  static const std::vector<std::string> names = {
      "..\\evil.txt", "a\\..\\..\\evil.txt", "a\\..", "..", "...\\x", ". .\\x", "a\\ \\b", "a\\.\\b", "..\\.",
      "\\evil.txt", "\\\\server\\share\\evil.txt", "/evil.txt", "a/../../evil.txt", "C:evil.txt", "C:\\evil.txt",
      "file.txt:stream", "tab\there", "new\nline", "x\x01y", "a\\\\b", "a\\", "", "CON", "con.txt", "Lpt9.log",
      "LPT1.log", "com9", "aux\\x", "a\\NUL", "nul.tar.gz", "COM1 .txt", "aux .txt", "prn ", " ", hyo + "\\..\\x",
  };
  return names;
}

const std::vector<std::string>& names_safe_everywhere() {
  static const std::vector<std::string> names = {
      "..x", ".x", ".hidden", "a.b.c", "a..b", "CONSOLE.txt", "COM10", "COM0", "LPT", "com", "ICON.png",
      "a\\b\\c.txt", "x\\y\\z", "a b\\c d", "a b.txt",
      // 表 and ソ end in 0x5C, ポ in 0x7C ('|'): trail bytes, not characters.
      cp932("表\\表"), cp932("表\\a.txt"), cp932("ポスター.txt"), cp932("表"), cp932("ソ.txt"),
  };
  return names;
}

// The C library's gettext, text domain "quorvex".
#include <libintl.h>
#include <locale.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <sys/stat.h>

#include "host/translation.h"

namespace {

constexpr const char* domain = "quorvex";

bool is_folder(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The catalogs lie in share/locale beside the folder of the program,
// wherever it was installed (/usr/bin/quorvex: /usr/share/locale); in the
// build tree they lie in locale/ beside it.
std::string catalog_folder() {
  char self[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "/usr/share/locale";
  std::string folder(self, static_cast<size_t>(length));
  folder.erase(folder.find_last_of('/') + 1);
  if (is_folder(folder + "../share/locale")) return folder + "../share/locale";
  return folder + "locale";
}

}  // namespace

void host::start_translation() {
  // Only the language and the character set: numbers and times keep the
  // forms the tool prints in every locale.
  setlocale(LC_MESSAGES, "");
  setlocale(LC_CTYPE, "");
  bindtextdomain(domain, catalog_folder().c_str());
  // The tool writes UTF-8 whatever the locale's character set.
  bind_textdomain_codeset(domain, "UTF-8");
}

const char* tr(const char* english) { return dgettext(domain, english); }

const char* tr_context(const char* context, const char* english) {
  // gettext's form of a text with a context: the context, EOT, the text.
  std::string key = std::string(context) + '\004' + english;
  const char* found = dgettext(domain, key.c_str());
  return found == key.c_str() ? english : found;
}

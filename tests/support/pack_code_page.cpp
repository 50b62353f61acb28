/*
 * Hands the POSIX layer's UTF-8 to code page 932 conversion to the maker; posix_code_page installs
 * that layer first, since the conversion runs through it.
 */
#include "support/pack_code_page.h"

#include "platform/posix/posix_files.h"

namespace {

bool from_utf8(const std::string& utf8, std::string* cp932) {
  byte_string converted = {};
  bool ok = cp932_from_utf8(utf8.c_str(), &converted);
  // Copies by the converted length, so zero bytes survive; the text is assigned even when
  // conversion fails.
  cp932->assign(text_c_str(&converted), static_cast<size_t>(converted.length));
  text_release(&converted);
  return ok;
}

const quorvex::pack::code_page_932 posix = {from_utf8};

}  // namespace

const quorvex::pack::code_page_932& posix_code_page() {
  install_platform(&posix_file_layer, platform_front);
  return posix;
}

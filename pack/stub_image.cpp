#include "pack/stub_image.h"

#include <unistd.h>

#include <cstring>

#include "pack/container.h"
#include "pack/input_file.h"
#include "pack/refusal.h"

#ifndef QUORVEX_BUILT_STUB
#define QUORVEX_BUILT_STUB ""
#endif
#ifndef QUORVEX_PLACEHOLDER_STUB
#define QUORVEX_PLACEHOLDER_STUB ""
#endif

namespace quorvex::pack {

namespace {

const char placeholder_mark[] = "QUORVEX PLACEHOLDER STUB";

bool exists(const std::string& path) { return !path.empty() && access(path.c_str(), F_OK) == 0; }

std::string own_folder() {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  std::string text(path, static_cast<size_t>(length));
  return text.substr(0, text.rfind('/'));
}

}  // namespace

stub_choice find_stub(const std::string& given) {
  if (!given.empty()) return {given, false};
  std::string here = own_folder();
  for (const std::string& path : {here + "/quorvex-stub.exe", here + "/../win32/quorvex-stub.exe",
                                  std::string(QUORVEX_BUILT_STUB)}) {
    if (exists(path)) return {path, false};
  }
  for (const std::string& path : {here + "/placeholder-stub.bin", std::string(QUORVEX_PLACEHOLDER_STUB)}) {
    if (exists(path)) return {path, true};
  }
  throw refusal("no stub found: build the win32 preset, or give one with --stub");
}

std::vector<uint8_t> read_stub(stub_choice& stub) {
  std::vector<uint8_t> image = read_input_file(stub.path);
  if (image.size() != stub_size) {
    throw refusal("the stub '" + stub.path + "' has " + std::to_string(image.size()) +
                  " bytes; a stub must have exactly 25600");
  }
  if (!stub.placeholder) {
    stub.placeholder = std::memcmp(image.data(), placeholder_mark, sizeof placeholder_mark - 1) == 0;
  }
  return image;
}

}  // namespace quorvex::pack

#include "pack/stub_image.h"

#include "pack/carried_stub.h"
#include "pack/container.h"
#include "pack/input_file.h"
#include "pack/refusal.h"

namespace quorvex::pack {

stub_choice find_stub(const std::string& given) { return {given}; }

std::vector<uint8_t> read_stub(const stub_choice& stub) {
  if (stub.path.empty()) return std::vector<uint8_t>(carried_stub, carried_stub + stub_size);
  std::vector<uint8_t> image = read_input_file(stub.path);
  if (image.size() != stub_size) {
    throw refusal("the stub '" + stub.path + "' has " + std::to_string(image.size()) +
                  " bytes; a stub must have exactly 25600");
  }
  return image;
}

}  // namespace quorvex::pack

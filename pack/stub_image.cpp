#include "pack/stub_image.h"

#include "pack/carried_stub.h"
#include "pack/container.h"
#include "pack/input_file.h"
#include "pack/refusal.h"
#include "host/translation.h"

namespace quorvex::pack {

stub_choice find_stub(const std::string& given) { return {given}; }

std::vector<uint8_t> read_stub(const stub_choice& stub) {
  if (stub.path.empty()) return std::vector<uint8_t>(carried_stub, carried_stub + stub_size);
  std::vector<uint8_t> image = read_input_file(stub.path);
  if (image.size() != stub_size) {
    throw refusal(tr("the stub '{0}' has {1} bytes; a stub must have exactly 25600",
                     {stub.path, std::to_string(image.size())}));
  }
  return image;
}

}  // namespace quorvex::pack

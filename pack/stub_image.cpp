#include "pack/stub_image.h"

#include "archive/format.h"
#include "host/translation.h"
#include "pack/carried_stub.h"
#include "pack/input_file.h"
#include "pack/maker_errors.h"

namespace quorvex::pack {

stub_choice find_stub(const std::string& given) { return {given}; }

std::vector<uint8_t> read_stub(const stub_choice& stub) {
  const size_t size = static_cast<size_t>(stub_size);
  if (stub.path.empty()) return std::vector<uint8_t>(carried_stub, carried_stub + size);
  input_file input(stub.path);
  // A byte more than a stub has tells a longer file: no more is read.
  std::vector<uint8_t> image = input.read_up_to(size + 1);
  if (image.size() != size) {
    uint64_t has = image.size();
    bool known = has <= size;  // read to its end
    // A longer one tells its whole size where it is a file (not a pipe).
    uint64_t whole = 0;
    std::string error;
    if (!known && input.file().size(&whole, &error) && whole > size) {
      has = whole;
      known = true;
    }
    std::string count = known ? std::to_string(has) : tr("more than {0}", {std::to_string(size)});
    throw refusal(tr("the stub '{0}' has {1} bytes; a stub must have exactly {2}", {stub.path, count, std::to_string(size)}));
  }
  return image;
}

}  // namespace quorvex::pack

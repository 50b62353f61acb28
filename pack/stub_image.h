// The stub that goes in front of the archive: which one, and its image.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace quorvex::pack {

struct stub_choice {
  std::string path;  // "": the stub this program carries
};

// The stub to use: the file `given` when not empty, else the one carried.
stub_choice find_stub(const std::string& given);

// The image of `stub`, which must have exactly 25600 bytes (throws refusal
// otherwise).
std::vector<uint8_t> read_stub(const stub_choice& stub);

}  // namespace quorvex::pack

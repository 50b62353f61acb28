// The stub that goes in front of the archive: which file, and its image.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace quorvex::pack {

struct stub_choice {
  std::string path;
  bool placeholder = false;  // the stand-in of the build, not a program
};

// The stub to use: `given` when not empty; else the built stub, looked for
// next to this program, in the win32 build folder beside its own, and where
// the build put it; else the placeholder that the build makes.
stub_choice find_stub(const std::string& given);

// The image of `stub`, which must have exactly 25600 bytes (throws refusal
// otherwise); marks `stub` a placeholder when the image is the build's
// stand-in, wherever it was found.
std::vector<uint8_t> read_stub(stub_choice& stub);

}  // namespace quorvex::pack

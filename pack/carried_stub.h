// The stub this program carries: a copy of the built quorvex-stub.exe (the
// 32-bit stub, or its 64-bit twin in the win64 build), written into a source
// by cmake/carry_stub.cmake when the build makes the program. The build fails
// where there is no stub to carry, so no program carries a stand-in.
#pragma once
#include <cstdint>

namespace quorvex::pack {

extern const uint8_t carried_stub[];       // stub_size bytes
extern const char carried_stub_sha256[];   // 64 lowercase hexadecimal digits

}  // namespace quorvex::pack

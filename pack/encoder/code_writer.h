// Writing a parse as coded data: the exact mirror of the extractor's decoder.
// The same two trees, rebuilt by the same builder at the same rebuild points
// from the same counts, and every code and extra bit in the order the decoder
// takes them.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "decoder/code_tree.h"
#include "pack/encoder/lz_token.h"
#include "pack/encoder/symbol_models.h"

namespace quorvex::pack {

// The path from the root to every node of a tree: the bits in the order they
// are read, the first in bit 0, and how many (at most longest_code).
struct code_paths {
  uint64_t bits[code_nodes];
  uint8_t length[code_nodes];
};

void trace_code_paths(const joined_pair children[code_symbols - 1], code_paths* paths);

// One entry's coded data, written as its parse comes, piece by piece.
class code_writer {
 public:
  code_writer();
  // A fresh entry: the models as every entry starts them, no bits.
  void restart();
  void write(const lz_token* tokens, size_t count);
  void write(const std::vector<lz_token>& tokens) { write(tokens.data(), tokens.size()); }
  // Pads the last byte with zero bits; call once, after the last token.
  void finish();
  // The whole bytes written and not yet cleared by the caller, who takes
  // them as they come.
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  // The codes of both trees in force.
  struct code_books {
    code_paths main;
    code_paths distance;
  };

  // `bits` holds `count` bits (at most 57), the first to be read in bit 0.
  void put(uint64_t bits, int count) {
    pending_ |= bits << filled_;
    filled_ += count;
    while (filled_ >= 8) {
      bytes_.push_back(static_cast<uint8_t>(pending_));
      pending_ >>= 8;
      filled_ -= 8;
    }
  }

  std::unique_ptr<symbol_models> models_;
  std::unique_ptr<code_books> codes_;
  std::vector<uint8_t> bytes_;
  uint64_t pending_ = 0;
  int filled_ = 0;
};

}  // namespace quorvex::pack

// The hot loop: symbols straight from the current block through the lookup
// tables. It looks ahead at bytes of the block that read_archive_byte would
// hand out without a platform call or the end-of-archive test, and counts as
// read only the bytes that hold bits it used, so the stream advances exactly
// as with read_bit.
#include <string.h>

#include "archive/archive.h"
#include "decoder/decoder_state.h"
#include "decoder/output_window.h"
#include "decoder/select.h"
#include "platform/failure_exits.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "bits are taken from little-endian words");

namespace {

// The bit window is one 64-bit word; a refill loads a word and keeps at most
// 63 bits, at least 56.
constexpr uint32_t window_bits = 64;
constexpr uint32_t most_kept_bits = window_bits - 1;
constexpr uint32_t refilled_bits = window_bits - 8;
static_assert((most_kept_bits & ~7u) == refilled_bits, "count | refilled_bits lies between the two");
// A refill leaves enough for the longest main code and the escape's extra
// bits, and after the next refill for the longest distance code and its
// extra bits.
static_assert(longest_code + long_match_bits <= refilled_bits, "a main code and its extra bits fit one refill");
static_assert(longest_code + distance_bits <= refilled_bits, "a distance code and its extra bits fit one refill");
// A table is read before the refill that runs alongside it: after a literal,
// or a match length without the escape, the window still holds table_bits.
static_assert(refilled_bits - longest_code >= table_bits, "a table lookup needs no refill first");
// A refill loads the word at the byte `count` bits after the cursor (count
// at most 63), while the cursor moves at most longest_symbol_bits within a
// symbol: no byte loaded lies more than this many bytes after the byte of the
// symbol's first bit.
constexpr int32_t refill_reach = (longest_symbol_bits + most_kept_bits) / 8 + (window_bits / 8 - 1);
static_assert(refill_reach == 27, "the reach the hot loop was measured with");
// Wide copies of a match write up to this many bytes past its end.
constexpr int32_t copy_overrun = 16;

inline uint64_t load_word(const uint8_t* bytes) {
  uint64_t word;
  memcpy(&word, bytes, sizeof word);
  return word;
}

// The bits of the stream from the cursor on, in the order they are read, the
// first in bit 0: `count` of them are valid, and `ahead` points at the byte
// whose first bit follows them. The bits above `count` are either zero or
// the stream's own, so a refill may OR the same bits in again.
struct bit_window {
  uint64_t bits;
  uint32_t count;
  const uint8_t* ahead;
};

inline void refill(bit_window* in) {
  in->bits |= load_word(in->ahead) << in->count;
  in->ahead += (most_kept_bits - in->count) >> 3;
  in->count |= refilled_bits;
}

inline void drop(bit_window* in, uint32_t n) {
  in->bits >>= n;
  in->count -= n;
}

// The symbol whose table entry `entry` is (looked up with the window's
// first bits), which the window then drops. A code longer than the table
// goes on through the tree from the node the entry names.
inline uint32_t finish_decode(uint32_t entry, const list_model& model, bit_window* in) {
  uint32_t length = entry_length(entry);
  if (__builtin_expect(length != 0, 1)) {
#if defined(__x86_64__)
    asm("shrq %%cl, %0" : "+r"(in->bits) : "c"(entry));
#else
    in->bits >>= length;
#endif
    in->count -= length;
    return entry_value(entry);
  }
  // Most longer codes end one or two bits beyond the table, about as often
  // each: both steps are taken without a branch that would guess which.
  // When the first step ends at a leaf, the second reads its node's
  // children again and is dropped.
  const joined_pair* children = model.joined_children;
  uint32_t node = entry_value(entry);
  uint32_t first = static_cast<uint16_t>(children[node - code_symbols][(in->bits >> table_bits) & 1]);
  int32_t two_steps = first >= code_symbols;
  uint32_t from = static_cast<uint32_t>(select_without_branch(two_steps, static_cast<int32_t>(first), static_cast<int32_t>(node)));
  uint32_t second = static_cast<uint16_t>(children[from - code_symbols][(in->bits >> (table_bits + 1)) & 1]);
  node = static_cast<uint32_t>(select_without_branch(two_steps, static_cast<int32_t>(second), static_cast<int32_t>(first)));
  length = table_bits + 1 + static_cast<uint32_t>(two_steps);
  while (__builtin_expect(node >= code_symbols, 0)) {
    node = static_cast<uint16_t>(children[node - code_symbols][(in->bits >> length) & 1]);
    ++length;
  }
  drop(in, length);
  return node;
}

inline uint32_t table_entry(const code_table& table, const bit_window& in) {
  return table.entry[in.bits & (table_size - 1)];
}

// Appends a match that ends at least copy_overrun bytes before the end of
// the window buffer. Wide steps never read a byte that the same step writes.
// Most matches lie 8 bytes or more back and are at most 16 bytes long: they
// take two word steps and no other branch.
inline void copy_match(uint8_t* out, int32_t distance, int32_t length) {
  const uint8_t* from = out - distance;
  if (__builtin_expect(distance >= 8, 1)) {
    memcpy(out, from, 8);
    memcpy(out + 8, from + 8, 8);
    if (__builtin_expect(length > 16, 0)) {
      if (distance >= 16) {
        for (int32_t k = 16; k < length; k += 16) memcpy(out + k, from + k, 16);
      } else {
        for (int32_t k = 16; k < length; k += 8) memcpy(out + k, from + k, 8);
      }
    }
  } else if (distance == 1) {
    memset(out, *from, static_cast<size_t>(length));
  } else {
    // The first 8 bytes one by one; from there on the bytes repeat with the
    // period `distance`, so each word comes from the nearest whole number of
    // periods at least 8 bytes back.
    for (int32_t k = 0; k < 8; ++k) out[k] = from[k];
    static const uint8_t periods_back[8] = {0, 0, 8, 9, 8, 10, 12, 14};
    const uint8_t* earlier = out - periods_back[distance];
    for (int32_t k = 8; k < length; k += 8) memcpy(out + k, earlier + k, 8);
  }
}

// The bit position in the block of the next bit, as read_bit would take it:
// the byte in use is the one before input.next. False when input.next is 0:
// the next bit needs a block read (or the current byte was the block's
// last), read_bit's business.
bool next_bit_at(const decoder_state& state, const archive_input& input, uint32_t* cursor) {
  if (input.next == 0) return false;
  uint32_t used = state.bit_count;
  *cursor = used ? static_cast<uint32_t>(input.next - 1) * 8 + used : static_cast<uint32_t>(input.next) * 8;
  return true;
}

// Leaves the block reader and the bit reader as read_bit would have: the
// bytes that hold used bits are taken, the last of them is the byte in use.
void settle_input(decoder_state* decoder, const uint8_t* block, uint32_t cursor) {
  archive_input_taken(decoder->input, static_cast<int32_t>((cursor + 7) >> 3));
  uint8_t used = static_cast<uint8_t>(cursor & 7);
  decoder->bit_count = used;
  decoder->bit_buffer = used ? static_cast<uint8_t>(block[cursor >> 3] >> used) : 0;
}

// The most bytes the hot loop leaves before a block's last data byte: it
// hands over once a symbol could start beyond its last start (the block's
// end less symbol_bytes, or the buffer's less refill_reach).
constexpr int32_t tail_bytes = refill_reach + 1;
// A copy of them, padded with zeros so that the reads of a symbol that runs
// past them stay inside: the symbol's reach after its first byte, and a word.
constexpr int32_t tail_buffer_bytes = tail_bytes + symbol_bytes + 8;

}  // namespace

bool decode_tail_symbols(decoder_state* decoder, int32_t expanded_size, int32_t stop_count) {
  decoder_state& state = *decoder;
  const archive_input input = archive_input_of(state.input);
  uint32_t cursor;
  if (!next_bit_at(state, input, &cursor)) return false;
  int32_t first_byte = static_cast<int32_t>(cursor >> 3);
  int32_t bytes_left = input.end - first_byte;
  if (bytes_left <= 0 || bytes_left > tail_bytes) return false;
  uint8_t tail[tail_buffer_bytes] = {};
  memcpy(tail, input.block + first_byte, static_cast<size_t>(bytes_left));
  const uint32_t tail_bits = static_cast<uint32_t>(bytes_left) * 8;
  auto bits_used = [&tail](const bit_window& w) { return static_cast<uint32_t>(w.ahead - tail) * 8 - w.count; };

  bit_window in = {0, 0, tail};
  refill(&in);
  drop(&in, cursor & 7);
  bool decoded = false;
  for (;;) {
    // The symbol is read whole before anything changes: it counts only when
    // its last bit lies in the block; else read_bit takes it over.
    bit_window at = in;
    decoded_symbol symbol = {};
    symbol.main = static_cast<int32_t>(finish_decode(table_entry(state.main_table, at), state.main_model, &at));
    refill(&at);
    if (symbol.main >= first_length_symbol) {
      symbol.match_length = symbol.main - length_bias;
      if (symbol.main == long_match_symbol) {
        symbol.match_length += static_cast<int32_t>(at.bits & ((1u << long_match_bits) - 1));
        drop(&at, long_match_bits);
        refill(&at);
      }
      symbol.distance = static_cast<int32_t>(finish_decode(table_entry(state.distance_table, at), state.distance_model, &at));
      refill(&at);
      symbol.match_distance = (symbol.distance << distance_bits) + static_cast<int32_t>(at.bits & ((1u << distance_bits) - 1)) + 1;
      drop(&at, distance_bits);
      refill(&at);
    }
    if (bits_used(at) > tail_bits) break;
    in = at;
    decoded = true;
    settle_input(decoder, input.block, static_cast<uint32_t>(first_byte) * 8 + bits_used(in));
    produce_symbol(decoder, symbol);
    if (state.symbol_count >= stop_count || state.output_position >= expanded_size || *state.cancel != 0) break;
  }
  return decoded;
}

// The hot loop starts on a cache line of its own wherever the linker puts
// the function: its speed then no longer changes from one program or build
// to the next with where its jumps fall, which moved decode_bench's corpus
// time by up to 7%. The stub keeps its bytes.
#if defined(__x86_64__)
__attribute__((aligned(64)))
#endif
bool decode_fast_symbols(decoder_state* decoder, int32_t expanded_size, int32_t stop_count) {
  decoder_state& state = *decoder;
  const archive_input input = archive_input_of(state.input);
  uint32_t cursor;
  if (!next_bit_at(state, input, &cursor)) return false;
  const uint8_t* bytes = input.block;
  // A symbol may start at most in byte `last_start`: then all its bits lie
  // before the block's last data byte, and every byte loaded in the buffer.
  int32_t last_start = input.end - 1 - symbol_bytes;
  if (last_start > block_read_size - 1 - refill_reach) last_start = block_read_size - 1 - refill_reach;
  if (static_cast<int32_t>(cursor >> 3) > last_start) return false;
  // The cursor lies at most `count` bits before the refill pointer, so a
  // refill pointer up to here keeps the next symbol's start within bounds.
  const uint8_t* const ahead_limit = bytes + last_start;

  bit_window in = {0, 0, bytes + (cursor >> 3)};
  refill(&in);
  drop(&in, cursor & 7);

  // The state the loop moves on, in locals; stored back once at its end.
  const code_table& main_table = state.main_table;
  const code_table& distance_table = state.distance_table;
  const list_model& main_model = state.main_model;
  const list_model& distance_model = state.distance_model;
  int32_t* main_counts = state.main_model.frequency_table;
  int32_t* distance_counts = state.distance_model.frequency_table;
  const volatile uint8_t* cancel = state.cancel;
  int32_t count = state.symbol_count;
  // Bytes produced are counted by the output pointer: the position of `out`
  // is (out - window_buffer) + base.
  int32_t base = state.window_base;
  uint8_t* const window_buffer = state.window_buffer;
  uint8_t* out = window_buffer + (state.output_position - base);
  uint8_t* const window_end = window_buffer + window_size;
  for (;;) {
    // A run of symbols with no exit test but Cancel and the entry's end: it
    // ends before the rebuild point, and before the symbol that could move
    // the refill pointer beyond ahead_limit (a symbol moves the cursor at most
    // symbol_bytes, and the refill pointer lies less than 8 bytes beyond the
    // cursor).
    int32_t run = stop_count - count;
    int32_t room = static_cast<int32_t>(ahead_limit - in.ahead) - 7;
    int32_t input_run = room < 0 ? 1 : room / symbol_bytes + 1;
    if (run > input_run) run = input_run;
    int32_t left = run;
    // The entry ends where `out` reaches this address.
    uintptr_t entry_end = reinterpret_cast<uintptr_t>(window_buffer) + static_cast<uint32_t>(expanded_size - base);
    // At the top of the loop the window holds at least table_bits valid bits,
    // so the main table is read before the refill, which then runs alongside:
    // a literal leaves at least refilled_bits - longest_code, a match ends
    // with a refill.
    do {
      uint32_t entry = table_entry(main_table, in);
      refill(&in);
      uint32_t s = finish_decode(entry, main_model, &in);
      ++main_counts[s];
      if (__builtin_expect(s < first_length_symbol, 1)) {
        if (__builtin_expect(out == window_end, 0)) {
          state.output_position = static_cast<int32_t>(out - window_buffer) + base;
          window_shift(decoder);
          base = state.window_base;
          out = window_buffer + (state.output_position - base);
          entry_end = reinterpret_cast<uintptr_t>(window_buffer) + static_cast<uint32_t>(expanded_size - base);
        }
        *out++ = static_cast<uint8_t>(s);
        continue;
      }
      int32_t match_length = static_cast<int32_t>(s) - length_bias;
      if (s == long_match_symbol) {
        match_length += static_cast<int32_t>(in.bits & ((1u << long_match_bits) - 1));
        drop(&in, long_match_bits);
        refill(&in);
      }
      // At least table_bits are left here too (as after a literal, or a fresh
      // refill), so the distance table is read before the refill as well.
      entry = table_entry(distance_table, in);
      refill(&in);
      uint32_t d = finish_decode(entry, distance_model, &in);
      ++distance_counts[d];
      int32_t match_distance = static_cast<int32_t>((d << distance_bits) + (in.bits & ((1u << distance_bits) - 1)) + 1);
      drop(&in, distance_bits);
      refill(&in);
      // Before the entry's first byte lies nothing a sound archive refers to.
      if (match_distance > static_cast<int32_t>(out - window_buffer) + base) {
        state.symbol_count = count + (run - left);
        state.output_position = static_cast<int32_t>(out - window_buffer) + base;
        settle_input(decoder, bytes, static_cast<uint32_t>(in.ahead - bytes) * 8 - in.count);
        report_damaged_archive();
      }
      if (window_end - out >= match_length + copy_overrun) {
        copy_match(out, match_distance, match_length);
        out += match_length;
      } else {
        state.output_position = static_cast<int32_t>(out - window_buffer) + base;
        window_copy(decoder, match_distance, match_length);
        base = state.window_base;
        out = window_buffer + (state.output_position - base);
        entry_end = reinterpret_cast<uintptr_t>(window_buffer) + static_cast<uint32_t>(expanded_size - base);
      }
    } while (--left != 0 && reinterpret_cast<uintptr_t>(out) < entry_end && *cancel == 0);
    count += run - left;
    if (count >= stop_count || static_cast<int32_t>(out - window_buffer) + base >= expanded_size || *cancel != 0 ||
        in.ahead > ahead_limit) {
      break;
    }
  }

  state.symbol_count = count;
  state.output_position = static_cast<int32_t>(out - window_buffer) + base;
  settle_input(decoder, bytes, static_cast<uint32_t>(in.ahead - bytes) * 8 - in.count);
  return true;
}

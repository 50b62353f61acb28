// The output window: pieces written to the file, the history kept for
// matches, skipped entries, write failures.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "decoder/output_window.h"
#include "support/coded_stream.h"
#include "support/cp932.h"
#include "support/faulty_files.h"

namespace {

// The position / 251 term keeps the sequence from repeating every 256 positions; for example,
// byte_at(300) = (2100 + 1) mod 256 = 53.
uint8_t byte_at(int32_t position) { return static_cast<uint8_t>(position * 7 + position / 251); }

std::vector<uint8_t> pattern(int32_t size) {
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  for (int32_t p = 0; p < size; ++p) bytes[static_cast<size_t>(p)] = byte_at(p);
  return bytes;
}

// A stand-in decoder that appends the pattern.
void put_pattern(decoder_state* d, int32_t size, entry_sink* sink) {
  // The sink has to be set before window_reset, so the reset and every later put use the entry's
  // own sink.
  d->sink = sink;
  window_reset(d);
  for (int32_t p = 0; p < size; ++p) window_put(d, byte_at(p));
}

struct piece_case {
  int32_t size;
  std::vector<int32_t> pieces;
};

TEST(OutputWindow, WritesPiecesOf32768AndTheRestAtTheFlush) {
  // A 40960-byte buffer holds 32768 bytes to write plus 8192 of history. Anything up to 40960 goes
  // out whole at the flush. For 73729 bytes, shifts at bytes 40961 and 73729 write 32768 each, and
  // the flush writes 73729 - 65536 = 8193.
  const std::vector<piece_case> cases = {
      {0, {}},
      {1, {1}},
      {40960, {40960}},
      {40961, {32768, 8193}},
      {73728, {32768, 40960}},
      {73729, {32768, 32768, 8193}},
      {200000, {32768, 32768, 32768, 32768, 32768, 36160}},
  };
  for (const piece_case& c : cases) {
    SCOPED_TRACE(c.size);
    coded_stream stream;
    entry_run run = stream.expand(put_pattern, c.size);
    // A run that ends without error reports -1; the write-failure test expects 1.
    EXPECT_EQ(run.exit_code, -1);
    EXPECT_EQ(run.pieces, c.pieces);
    EXPECT_EQ(run.output, pattern(c.size));
  }
}

// The number of bytes appended when the first piece went out.
int32_t first_shift_at;

void put_and_note_first_shift(decoder_state* d, int32_t size, entry_sink* sink) {
  d->sink = sink;
  window_reset(d);
  first_shift_at = 0;
  for (int32_t p = 0; p < size; ++p) {
    window_put(d, byte_at(p));
    // window_base stays 0 until the first shift, so this records the count of bytes appended, the
    // triggering byte included.
    if (d->window_base != 0 && first_shift_at == 0) first_shift_at = p + 1;
  }
}

TEST(OutputWindow, AFullBufferIsWrittenOnlyWhenTheNextByteArrives) {
  coded_stream stream;
  entry_run run = stream.expand(put_and_note_first_shift, 73729);
  EXPECT_EQ(first_shift_at, 40961);
  EXPECT_EQ(run.pieces, (std::vector<int32_t>{32768, 32768, 8193}));
}

// Appends, then reads back right after the shift.
uint8_t read_back[2];
void put_then_read_back(decoder_state* d, int32_t size, entry_sink* sink) {
  put_pattern(d, size, sink);
  // With 40961 bytes out, this reads position 32769. That is the oldest history byte, and it must
  // still be readable although base is now 32768.
  read_back[0] = window_byte(d, d->output_position - window_history);
  read_back[1] = window_byte(d, d->output_position - 1);
}

TEST(OutputWindow, KeepsTheLast8192BytesRightAfterAShift) {
  coded_stream stream;
  entry_run run = stream.expand(put_then_read_back, 40961);
  EXPECT_EQ(run.pieces.front(), 32768);
  EXPECT_EQ(read_back[0], byte_at(40961 - 8192));
  EXPECT_EQ(read_back[1], byte_at(40960));
}

// Random literals and matches, copied by window_copy, against a plain model:
// distances 1 to 8192, lengths 2 to 4352, many of them across shifts.
std::vector<uint8_t> model_bytes;

void put_random_matches(decoder_state* d, int32_t size, entry_sink* sink) {
  // Seeding with the size makes each run, and its model, repeatable.
  std::mt19937 random(static_cast<uint32_t>(size));
  d->sink = sink;
  window_reset(d);
  model_bytes.clear();
  while (static_cast<int32_t>(model_bytes.size()) < size) {
    int32_t held = static_cast<int32_t>(model_bytes.size());
    if (held == 0 || random() % 4 == 0) {
      uint8_t b = static_cast<uint8_t>(random());
      window_put(d, b);
      model_bytes.push_back(b);
      continue;
    }
    // A bound of 12 gives short distances, so many matches overlap their own output.
    int32_t distance = 1 + static_cast<int32_t>(random() % std::min<uint32_t>(held, random() % 2 ? 8192 : 12));
    int32_t length = 2 + static_cast<int32_t>(random() % (random() % 8 == 0 ? 4351 : 40));
    window_copy(d, distance, length);
    // Copying one byte at a time lets an overlapping match repeat itself; distance 1 with length 4
    // gives four copies of the last byte.
    for (int32_t k = 0; k < length; ++k) model_bytes.push_back(model_bytes[model_bytes.size() - distance]);
  }
}

TEST(OutputWindow, CopiesRepeatTheLastBytesAcrossShifts) {
  coded_stream stream;
  entry_run run = stream.expand(put_random_matches, 300000);
  ASSERT_EQ(run.exit_code, -1);
  EXPECT_EQ(run.output, model_bytes);
}

TEST(OutputWindow, ASkippedEntryShiftsAlikeAndWritesNothing) {
  coded_stream stream;
  // The third argument makes this a skipped entry.
  entry_run skipped = stream.expand(put_pattern, 73729, true);
  int32_t skipped_base = stream.decoder().window_base;
  entry_run written = stream.expand(put_pattern, 73729);
  EXPECT_EQ(skipped_base, stream.decoder().window_base);
  // 73729 bytes cause two shifts of 32768, whether or not anything is written.
  EXPECT_EQ(skipped_base, 65536);
  EXPECT_TRUE(skipped.pieces.empty());
  EXPECT_EQ(written.pieces.size(), 3u);
}

TEST(OutputWindow, AFailedWriteEndsTheRunAndDeletesTheFile) {
  for (int failing : {1, 2, 3}) {
    SCOPED_TRACE(failing);
    coded_stream stream;
    // fail_write = n makes the nth write fail.
    faults.fail_write = failing;
    entry_run run = stream.expand(put_pattern, 73729);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.output.empty());
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0].text, cp932("ファイルの書き込みに失敗しました。"));
    // The failing write is counted among the pieces, so the count equals failing, while the output
    // stays empty because the file is deleted.
    EXPECT_EQ(run.pieces.size(), static_cast<size_t>(failing));
  }
}

}  // namespace

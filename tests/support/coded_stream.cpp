/*
 * Runs one of the extractor's entry decoders over a test archive and records each run: exit code,
 * messages, output bytes, the size of every write, and the decoder and stream positions at each
 * pump. Writes go through a copy of the fault-injecting file layer whose write_exact also records
 * its count in a file-level list, which each expand clears first. open must come before expand: it
 * writes the archive, opens it with the extractor's start-up code and checks the password. Each
 * expand writes out.bin, reads it back and deletes it, so no run sees another's output.
 */
#include "support/coded_stream.h"

#include <gtest/gtest.h>

#include "archive/archive.h"
#include "decoder/decoder.h"
#include "extract/entry_reader.h"
#include "platform/failure_exits.h"
#include "support/archive_fixture.h"
#include "support/faulty_files.h"

namespace {

// File-level because recording_write is a plain function in the layer table and has no other place
// to record into.
std::vector<int32_t> pieces;

void recording_write(platform_file* file, const void* buffer, int32_t count) {
  pieces.push_back(count);
  faulty_file_layer.write_exact(file, buffer, count);
}

// The fault-injecting layer (faults stay available) with the writes recorded.
const file_layer* recording_layer() {
  // Built once: a copy of the faulty layer with only write_exact replaced.
  static file_layer layer = [] {
    file_layer l = faulty_file_layer;
    l.write_exact = recording_write;
    return l;
  }();
  return &layer;
}

}  // namespace

bool entry_run::operator==(const entry_run& other) const {
  if (messages.size() != other.messages.size()) return false;
  for (size_t i = 0; i < messages.size(); ++i) {
    if (messages[i].id != other.messages[i].id || messages[i].text != other.messages[i].text) return false;
  }
  return exit_code == other.exit_code && output == other.output && pieces == other.pieces && pumps == other.pumps &&
         stream_position == other.stream_position && produced == other.produced;
}

coded_stream::coded_stream() {
  // Faults are reset before the layer is installed, so settings from earlier tests do not carry
  // over.
  reset_faults();
  use_scripted_front(recording_layer());
  output_text_ = logic_path(dir_ / "out.bin");
}

coded_stream::~coded_stream() {
  platform_files->close(&reader_.archive_file);
  platform_files->close(&output_file_);
  platform_files->io_result();
  failure_exits_close(nullptr);
  failure_exits_delete(nullptr, nullptr);
  text_release(&output_path_);
  scripted.on_pump = nullptr;
}

void coded_stream::open(const std::vector<uint8_t>& payload, const std::string& password) {
  quorvex::pack::header_fields header;
  if (!password.empty()) {
    header.protection_byte = 1;
    header.password = password;
  }
  write_file(dir_ / "sfx.exe", archive_file_bytes(header, payload));
  archive_text_ = logic_path(dir_ / "sfx.exe");
  // -1 means the call returned without taking a failure exit, the same value expand_all reads as
  // success.
  ASSERT_EQ(run_until_exit([this] { open_archive(&reader_, archive_text_.c_str()); }), -1);
  // The password must be set as the scripted answer before check_password asks for it.
  scripted.typed_password = password;
  ASSERT_TRUE(check_password(&reader_));
  cancel_ = 0;
}

entry_run coded_stream::expand(entry_decoder decode, int32_t expanded_size, bool skip) {
  entry_run run;
  pieces.clear();
  scripted.messages.clear();
  // Each pump records the decoder's output position and the archive payload position, then runs
  // the test's own hook if one is set.
  scripted.on_pump = [this, &run] {
    run.pumps.push_back({decoder_->output_position, archive_payload_position(&reader_)});
    if (on_pump) on_pump();
  };
  decoder_attach(decoder_.get(), &reader_, &cancel_);
  failure_exits_delete(&output_file_, &output_path_);
  // When skipping, no file is created and the decoder gets a null sink.
  if (!skip) {
    text_assign_c_str(&output_path_, output_text_.c_str());
    platform_files->create_write(&output_file_, output_text_.c_str());
    EXPECT_EQ(platform_files->io_result(), 0);
  }
  file_sink sink = file_sink_of(&output_file_);
  run.exit_code = run_until_exit([&] {
    decode(decoder_.get(), expanded_size, skip ? nullptr : &sink.sink);
    if (!skip) window_flush(decoder_.get());
  });
  run.produced = decoder_->output_position;
  run.stream_position = archive_payload_position(&reader_);
  run.messages = scripted.messages;
  run.pieces = pieces;
  // The output file is closed here only if it is still open, and the I/O result is cleared so it
  // does not leak into later checks.
  if (!skip && output_file_.is_open) {
    platform_files->close(&output_file_);
    platform_files->io_result();
  }
  if (!skip && std::filesystem::exists(dir_ / "out.bin")) {
    run.output = read_file(dir_ / "out.bin");
    std::filesystem::remove(dir_ / "out.bin");
  }
  scripted.on_pump = nullptr;
  return run;
}

std::vector<entry_run> expand_all(entry_decoder decode, const std::vector<uint8_t>& payload,
                                  const std::vector<int32_t>& sizes, const std::string& password) {
  coded_stream stream;
  stream.open(payload, password);
  std::vector<entry_run> runs;
  for (int32_t size : sizes) {
    runs.push_back(stream.expand(decode, size));
    // Decoding stops at the first run that took an exit.
    if (runs.back().exit_code != -1) break;
  }
  return runs;
}

// Decode speed in MB/s of expanded bytes: every corpus file is packed once,
// then expanded again and again as a skipped entry (no output file), by the
// production decoder and by the bitwise reference. A rebuild point (both
// trees and their tables) is timed on its own.
//
//   build/host/bench/decode_bench [--benchmark_filter=...]
//   corpus folder: QUORVEX_CORPUS env var, else the QUORVEX_CORPUS_DIR option
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "decoder/code_table.h"
#include "decoder/code_tree.h"
#include "decoder/coded_data.h"
#include "decoder/decoder.h"
#include "decoder/decoder_state.h"
#include "decoder/output_window.h"
#include "pack/encoder/encoder.h"
#include "pack/encoder/symbol_models.h"
#include "platform/posix/posix_files.h"
#include "support/pack_fixtures.h"
#include "support/reference_decoder.h"

namespace fs = std::filesystem;

namespace {

int show_message(message_id id, const char*) {
  std::fprintf(stderr, "decode_bench: the decoder showed message %d\n", static_cast<int>(id));
  return reply_ok;
}
void show_status(status_id, const char*) {}
void pump() {}
void end(int code) { std::exit(code == 0 ? 0 : 3); }
void show_comment(const char*) {}
void mask_password() {}
void read_password(byte_string*) {}
void focus_password() {}
const user_front quiet_front = {show_message, show_status,   pump,          end,
                                show_comment, mask_password, read_password, focus_password};

struct packed_file {
  std::string name;
  fs::path archive;
  int32_t size;
};

std::vector<uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path corpus_folder() {
  const char* env = std::getenv("QUORVEX_CORPUS");
  return env ? fs::path(env) : fs::path(QUORVEX_CORPUS_DIR);
}

// Each corpus file as the only entry's coded data of an archive file.
std::vector<packed_file> pack_corpus(const fs::path& work) {
  std::vector<packed_file> packed;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(corpus_folder())) {
    if (e.is_regular_file() && e.path().extension() != ".md") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    std::vector<uint8_t> data = read_bytes(file);
    std::vector<uint8_t> coded = quorvex::pack::encode_entry(data.data(), data.size());
    std::vector<uint8_t> archive =
        quorvex::pack::make_archive_file(std::vector<uint8_t>(stub_size), {}, coded);
    fs::path target = work / (file.filename().string() + ".exe");
    std::ofstream(target, std::ios::binary).write(reinterpret_cast<const char*>(archive.data()),
                                                  static_cast<std::streamsize>(archive.size()));
    packed.push_back({file.filename().string(), target, static_cast<int32_t>(data.size())});
  }
  return packed;
}

using entry_decoder = void (*)(decoder_state*, int32_t, entry_sink*);

// The decoder and the archive it reads, as the stub keeps them.
decoder_state decoder;
archive_reader reader;
volatile uint8_t never_cancelled;

// Decoded and dropped, as a skipped entry is: the decoder alone is timed.
void expand_packed(const packed_file& file, entry_decoder decode) {
  open_archive(&reader, file.archive.c_str());
  decoder_attach(&decoder, &reader, &never_cancelled);
  decode(&decoder, file.size, nullptr);
  platform_files->close(&reader.archive_file);
  platform_files->io_result();
}

void decode_files(benchmark::State& state, const std::vector<packed_file>* files, entry_decoder decode) {
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const packed_file& f : *files) {
      expand_packed(f, decode);
      bytes += f.size;
    }
  }
  state.SetBytesProcessed(bytes);
}

// The two models as the decoder holds them at every rebuild point of the
// corpus files, before it rebuilds them: the counts so far and the leaf lists
// the previous rebuild left. The maker's stepping of the models over its
// parse gives them.
struct model_inputs {
  int32_t frequency_table[code_symbols];
  int16_t leaf_list[code_symbols];
};

std::vector<model_inputs> capture_rebuild_inputs() {
  std::vector<model_inputs> inputs;
  for (const auto& e : fs::directory_iterator(corpus_folder())) {
    if (!e.is_regular_file() || e.path().extension() == ".md") continue;
    std::vector<uint8_t> data = read_bytes(e.path());
    // A thorough search, and pairs only near: many rebuild points of many
    // kinds of symbol.
    quorvex::pack::lazy_limits limits;
    limits.chain = 128;
    limits.good_length = 16;
    limits.lazy_length = 64;
    limits.nice_length = 256;
    limits.pair_distance = 16;
    std::vector<quorvex::pack::lz_token> tokens = quorvex::pack::whole_lazy_parse(data.data(), data.size(), limits);
    std::unique_ptr<quorvex::pack::symbol_models> models = quorvex::pack::fresh_models();
    // The lists as they stood before the rebuild just made.
    list_model before[2] = {models->main, models->distance};
    auto rebuilt = [&] {
      const list_model* after[2] = {&models->main, &models->distance};
      for (int m = 0; m < 2; ++m) {
        model_inputs in;
        std::copy(std::begin(after[m]->frequency_table), std::end(after[m]->frequency_table), in.frequency_table);
        std::copy(std::begin(before[m].leaf_list), std::end(before[m].leaf_list), in.leaf_list);
        inputs.push_back(in);
        before[m] = *after[m];
      }
    };
    quorvex::pack::run_models(*models, tokens, rebuilt, [](const quorvex::pack::lz_token&, int32_t, int32_t) {});
  }
  return inputs;
}

// One rebuild point: both trees and both lookup tables, from the counts and
// orders the corpus gives, in the decoder's form of the models, rebuilt side
// by side as the decoder does.
void rebuild_points(benchmark::State& state, const std::vector<model_inputs>* inputs) {
  static list_model models[2];
  static code_table tables[2];
  static rebuild_work work;
  int64_t points = 0;
  for (auto _ : state) {
    for (size_t i = 0; i + 1 < inputs->size(); i += 2) {
      for (int m = 0; m < 2; ++m) {
        const model_inputs& in = (*inputs)[i + m];
        std::copy(std::begin(in.frequency_table), std::end(in.frequency_table), models[m].frequency_table);
        std::copy(std::begin(in.leaf_list), std::end(in.leaf_list), models[m].leaf_list);
      }
      rebuild_list_models(&work, &models[0], &models[1]);
      fill_code_table(&work, models[0].joined_children, &tables[0]);
      fill_code_table(&work, models[1].joined_children, &tables[1]);
    }
    points += static_cast<int64_t>(inputs->size() / 2);
  }
  state.SetItemsProcessed(points);
  state.counters["us_per_point"] =
      benchmark::Counter(static_cast<double>(points), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
  install_platform(&posix_file_layer, &quiet_front);
  fs::path work = fs::temp_directory_path() / "quorvex-decode-bench";
  fs::create_directories(work);
  static std::vector<packed_file> files = pack_corpus(work);
  if (files.empty()) {
    std::fprintf(stderr, "decode_bench: no files in %s\n", corpus_folder().c_str());
    return 2;
  }
  benchmark::RegisterBenchmark("decode/production/corpus", decode_files, &files, expand_entry)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("decode/reference/corpus", decode_files, &files, reference_expand_entry)
      ->Unit(benchmark::kMillisecond);
  static std::vector<std::vector<packed_file>> singles;
  singles.reserve(files.size());
  for (const packed_file& f : files) {
    singles.push_back({f});
    benchmark::RegisterBenchmark(("decode/production/" + f.name).c_str(), decode_files, &singles.back(), expand_entry)
        ->Unit(benchmark::kMillisecond);
  }
  static std::vector<model_inputs> inputs = capture_rebuild_inputs();
  benchmark::RegisterBenchmark("rebuild_point/corpus", rebuild_points, &inputs)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(work);
  return 0;
}

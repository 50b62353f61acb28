#include "pack/maker.h"

#include "pack/archive_size.h"
#include "pack/input_file.h"
#include "pack/maker_header.h"
#include "pack/encoder.h"
#include "pack/entry_window.h"
#include "pack/payload.h"
#include "pack/refusal.h"
#include "pack/staged_output.h"

namespace quorvex::pack {

maker_result make_self_extractor(const maker_options& options, maker_observer& observer) {
  if (options.inputs.empty()) throw refusal("nothing to pack: name at least one file or folder");
  stub_choice stub = find_stub(options.stub);
  std::vector<uint8_t> image = read_stub(stub);
  header_fields header = header_of(options);
  observer.stub_chosen(stub);
  if (stub.placeholder) {
    observer.warning("the stub '" + stub.path + "' is the build's placeholder: the output will not run");
  }

  staged_output output(options.output);
  walk_settings settings;
  settings.excludes = options.excludes;
  settings.fixed_time = options.fixed_time;
  settings.leave_out.push_back(output.identity());
  if (std::optional<file_identity> existing = identity_of(options.output)) settings.leave_out.push_back(*existing);
  settings.warn = [&observer](const std::string& text) { observer.warning(text); };
  std::vector<tree_entry> entries = walk_inputs(options.inputs, settings);
  if (entries.empty()) throw refusal("nothing to pack: the inputs hold no files or folders");
  header.launch_target = launch_target(options.launch, entries);

  maker_result result;
  for (const tree_entry& entry : entries) result.bytes_in += entry.size;
  observer.packing_starts(result.bytes_in);
  payload_writer payload(options.effort);
  entry_encoder encoder(options.effort);
  entry_window window(encoder.window_capacity());
  std::vector<uint8_t> coded;
  for (const tree_entry& entry : entries) {
    observer.entry_starts(entry);
    if (entry.is_folder) {
      payload.add_folder(entry.name);
      ++result.folders;
      continue;
    }
    input_file input(entry.source);
    window.open(input.descriptor(), entry.source, entry.size);
    coded.clear();
    encoder.encode(window, [&](std::vector<uint8_t>& bytes, uint64_t) { coded.insert(coded.end(), bytes.begin(), bytes.end()); });
    payload.add_coded_file(entry.name, entry.times, static_cast<uint32_t>(entry.size), coded);
    observer.file_packed(entry.size);
    ++result.files;
    check_archive_file_size(header, payload.bytes().size());
  }
  observer.entries_packed();

  std::vector<uint8_t> bytes = payload.take();
  check_archive_file_size(header, bytes.size());
  result.bytes_out = archive_file_size(header, bytes.size());
  output.write(image);
  std::vector<uint8_t> blocks = make_block_stream(bytes, header.password);
  bytes = {};
  output.write(make_header(header, blocks.size()));
  output.write(blocks);
  output.commit();
  return result;
}

}  // namespace quorvex::pack

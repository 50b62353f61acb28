/*
 * Makes the whole self-extracting file: checks the options, reads the chosen stub, builds the
 * header fields, and walks the inputs while a coding pool starts coding the files it finds. It
 * then writes the stub and a placeholder header and streams, entry by entry, each record followed
 * by its file's coded data. Finally it writes the real header over the placeholder with the
 * stream's size and commits the staged output.
 */
#include "pack/maker.h"

#include "host/translation.h"
#include "pack/archive_size.h"
#include "pack/coding_pool.h"
#include "pack/maker_errors.h"
#include "pack/maker_header.h"
#include "pack/payload.h"
#include "pack/staged_output.h"

namespace quorvex::pack {

maker_result make_self_extractor(const maker_options& options, maker_observer& observer) {
  if (options.inputs.empty()) throw refusal(tr("nothing to pack: name at least one file or folder"));
  stub_choice stub = find_stub(options.stub);
  std::vector<uint8_t> image = read_stub(stub);
  header_fields header = header_of(options);
  observer.stub_chosen(stub);

  staged_output output(options.output);
  walk_settings settings;
  settings.excludes = options.excludes;
  settings.fixed_time = options.fixed_time;
  // Leaving out the staged file and any file already at the output path keeps the walk from
  // packing the archive being made or the one it replaces.
  settings.leave_out.push_back(output.identity());
  if (std::optional<file_identity> existing = identity_of(options.output)) settings.leave_out.push_back(*existing);
  settings.warn = [&observer](const std::string& text) { observer.warning(text); };
  // Before the pool, which reads from it until it ends.
  entry_store store;
  store.beside = options.output;
  settings.store = &store;
  // The threads code what the walk finds while it goes on.
  coding_pool pool(options.effort, options.jobs, options.output);
  settings.found = [&pool](const tree_entry& file) { pool.found(file); };
  std::vector<tree_entry> entries = walk_inputs(options.inputs, settings);
  if (entries.empty()) throw refusal(tr("nothing to pack: the inputs hold no files or folders"));
  // Resolved only now, since it must name one of the walked entries.
  header.launch_target = launch_target(options.launch, entries);

  maker_result result;
  for (const tree_entry& entry : entries) result.bytes_in += entry.size;
  observer.packing_starts(result.bytes_in);

  // The stream goes out as it is made; the header, which counts it, goes in
  // its place at the end.
  output.write(image);
  // A header with stream size 0 holds the place that write_at rewrites at stub_size once the size
  // is known.
  output.write(make_header(header, 0));
  block_stream_writer stream(header.password, [&output](const std::vector<uint8_t>& bytes) { output.write(bytes); });
  auto add = [&](const std::vector<uint8_t>& bytes) {
    stream.add(bytes);
    // The size is checked after every addition, so an archive that grows too large is refused as
    // soon as it does.
    check_archive_file_size(header, stream.payload_size());
  };
  auto progress = [&observer](uint64_t parsed) { observer.bytes_coded(parsed); };
  payload_writer records(options.effort);
  pool.start(entries);
  for (size_t i = 0; i < entries.size(); ++i) {
    const tree_entry& entry = entries[i];
    observer.entry_starts(entry);
    if (entry.is_folder) {
      records.add_folder(entry.name);
      add(records.take());
      ++result.folders;
      continue;
    }
    records.add_file_record(entry.name, entry.times, static_cast<uint32_t>(entry.size));
    add(records.take());
    // The file's coded data follows its record; drain supplies entry i's data through the same
    // add, reporting progress as it goes.
    pool.drain(i, add, progress);
    progress(pool.parsed());
    ++result.files;
  }
  observer.entries_packed();

  stream.finish();
  uint64_t stream_size = static_cast<uint64_t>(block_stream_size(static_cast<int64_t>(stream.payload_size())));
  output.write_at(stub_size, make_header(header, stream_size));
  // bytes_out is the whole archive's size from the header and final payload size.
  result.bytes_out = archive_file_size(header, stream.payload_size());
  output.commit();
  return result;
}

}  // namespace quorvex::pack

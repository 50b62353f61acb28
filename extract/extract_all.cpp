// The extraction run: entry records, one after the other, from the first byte
// of the block stream to its last, each made on disk under the destination.
#include "decoder/decoder.h"
#include "extract/entry_reader.h"
#include "extract/extract.h"
#include "extract/run_state.h"
#include "platform/failure_exits.h"

namespace {

void make_folders(extraction_run* run, const char* folder_text) {
  make_folder_chain(folder_text, &run->failing_prefix);
  if (run->failing_prefix.length > 0) folder_failure(text_c_str(&run->failing_prefix));
}

void extract_folder(extraction_run* run) {
  // The full path less its final ".": a folder text.
  byte_string* full_path = &run->record.full_path;
  text_truncate(full_path, full_path->length - 1);
  make_folders(run, text_c_str(full_path));
}

// Skipped files are decoded all the same: the next record follows their data.
// A file the front did not choose takes the same way, without the question
// and without its folders.
void extract_file(extraction_run* run, bool chosen) {
  entry_record* record = &run->record;
  const char* path = text_c_str(&record->full_path);
  platform_front->show_status(status_processing, path);
  uint8_t skip = !chosen;
  if (chosen && platform_files->find_path(path) != path_absent) {
    int reply = platform_front->show_message(message_overwrite, path);
    if (reply == reply_no) {
      skip = 1;
    } else if (reply != reply_yes) {
      run->cancel_requested = 1;
      return;
    }
  }
  platform_front->show_status(skip ? status_skipping : status_extracting, path);

  if (chosen) {
    directory_part(path, &run->folder_part);
    make_folders(run, text_c_str(&run->folder_part));
  }
  if (skip) {
    read_entry_data(run->decoder, record, nullptr);
    return;
  }
  text_assign_c_str(&run->output_path, path);
  platform_files->create_write(&run->output_file, path);
  if (platform_files->io_result() != 0) report_write_failure();
  file_sink sink = file_sink_of(&run->output_file);
  read_entry_data(run->decoder, record, &sink.sink);
  if (!platform_files->set_times(&run->output_file, &record->creation_time, &record->last_access_time,
                                 &record->last_write_time)) {
    report_write_failure();
  }
  platform_files->close(&run->output_file);
  if (platform_files->io_result() != 0) report_write_failure();
  if (run->cancel_requested) {
    platform_files->remove(path);
    platform_files->io_result();
  }
}

}  // namespace

void extract_all(extraction_run* run, const char* destination_folder) {
  decoder_attach(run->decoder, run->reader, &run->cancel_requested);
  failure_exits_delete(&run->output_file, &run->output_path);
  run->cancel_requested = 0;
  text_clear(&run->record.previous_name);
  run->reader->end_of_archive = 0;
  while (!run->cancel_requested && read_next_record(run->reader, destination_folder, &run->record)) {
    bool chosen = !run->entry_chooser || run->entry_chooser(run);
    if (!run->record.is_folder) {
      extract_file(run, chosen);
    } else if (chosen) {
      extract_folder(run);
    }
  }
  close_archive(run->reader);
}

/*
 * Reads an entry of a file into a bounded buffer as it is needed: open checks that the file still
 * has the size seen earlier, open_part points an empty view at the entry, and reach slides the
 * window so it spans from farthest_match_distance behind a position to the bytes asked for ahead,
 * keeping what it already holds and reading only the rest. rewind drops the held bytes unless they
 * start at 0, so an entry that fits is not read again.
 */
#include "pack/entry_window.h"

#include <algorithm>
#include <cstring>

#include "host/translation.h"
#include "pack/input_file.h"
#include "pack/maker_errors.h"

namespace quorvex::pack {

namespace {

std::string changed(const std::string& path, uint64_t size) {
  return tr("'{0}' changed while it was packed (it had {1} bytes when the inputs were walked); pack it again",
            {path, std::to_string(size)});
}

}  // namespace

void entry_window::open(const host::input& file, const std::string& path, uint64_t size) {
  uint64_t now = 0;
  std::string error;
  if (!file.size(&now, &error)) throw refusal(cannot_read(path, error));
  if (now != size) throw refusal(changed(path, size));
  open_part(file, path, 0, size);
}

void entry_window::open_part(const host::input& file, const std::string& name, uint64_t offset, uint64_t size) {
  file_ = &file;
  offset_ = offset;
  path_ = name;
  view_ = {buffer_.data(), 0, 0, size};
}

void entry_window::read_into(uint8_t* out, uint64_t from, size_t count) {
  while (count > 0) {
    size_t got = 0;
    std::string error;
    if (!file_->read_at(offset_ + from, out, count, &got, &error)) throw refusal(cannot_read(path_, error));
    // A read that returns nothing before count is met means the file shrank after it was sized.
    if (got == 0) throw refusal(changed(path_, view_.size));
    out += got;
    from += static_cast<uint64_t>(got);
    count -= static_cast<size_t>(got);
  }
}

void entry_window::reach(uint64_t pos, size_t ahead) {
  // Clamped at 0: near the start there is less to reach back over.
  uint64_t from = pos - std::min<uint64_t>(pos, farthest_match_distance);
  uint64_t to = std::min<uint64_t>(view_.size, pos + ahead);
  if (from >= view_.first && to <= view_.end) return;
  if (to - from > capacity_) throw internal_fault("entry_window: a reach beyond its capacity");
  size_t room = static_cast<size_t>(std::min<uint64_t>(capacity_, view_.size));
  if (buffer_.size() < room) {
    buffer_.resize(room);
    view_.first = view_.end = 0;  // the bytes moved: read them again
  }
  // What the window holds from `from` on stays; the rest is read after it.
  size_t kept = 0;
  // The held tail is reused only when the new start lies inside the held bytes; memmove because
  // source and destination overlap.
  if (from >= view_.first && from < view_.end) {
    kept = static_cast<size_t>(view_.end - from);
    std::memmove(buffer_.data(), buffer_.data() + (from - view_.first), kept);
  }
  // Up to room bytes from `from`, or to the entry's end, less what was kept: room 100, from 950
  // and size 1000 read 50 minus kept.
  size_t count = static_cast<size_t>(std::min<uint64_t>(room, view_.size - from)) - kept;
  read_into(buffer_.data() + kept, from + kept, count);
  view_.bytes = buffer_.data();
  view_.first = from;
  view_.end = from + kept + count;
}

size_t entry_window::stride() const { return capacity_ - farthest_match_distance - parse_lookahead; }

void entry_window::rewind() {
  if (view_.first > 0) view_.first = view_.end = 0;
}

}  // namespace quorvex::pack

// A second reading of a compressed archive's bytes, to the end of the
// stream, for the checks libarchive leaves out.
//
// libarchive's gzip and lz4 readers never compare the checksums a stream
// carries (gzip's CRC-32 and length, an lz4 frame's content checksum) with
// the data they decoded, and its tar reader stops at the end-of-archive
// blocks, so a bzip2 block whose end lies past them is never checked
// either. Damage that still decodes (stored deflate data, or any code that
// happens to stay valid) would then be packed as sound. The archive reader
// hands every byte it gives libarchive to this check as well, reads what
// libarchive left after the last entry, and fails the archive unless every
// stream ended whole with its checks met.
//
// Which stream it is comes from the first bytes: gzip (1f 8b 08), bzip2
// ("BZh") and lz4 frames (04 22 4D); anything else is not checked here.
// Members, streams or frames that follow one another are checked one by
// one; bytes after the last that do not start another are ignored, as
// libarchive ignores them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace host {

class compressed_stream_check {
 public:
  // True when a stream starting with these bytes (at least 3, or the whole
  // input when shorter) is one this check reads.
  static bool knows(const uint8_t* first, size_t count);

  compressed_stream_check();
  ~compressed_stream_check();
  compressed_stream_check(const compressed_stream_check&) = delete;
  compressed_stream_check& operator=(const compressed_stream_check&) = delete;

  // The input's next bytes, in order: false with `error` set once the
  // stream is found damaged (and for every call after).
  bool take(const void* bytes, size_t count, std::string* error);
  // After the input's last byte: false with `error` set when a stream was
  // cut short or none began.
  bool finish(std::string* error);

 private:
  struct state;
  std::unique_ptr<state> state_;
};

}  // namespace host

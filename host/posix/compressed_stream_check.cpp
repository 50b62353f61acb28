#include "host/posix/compressed_stream_check.h"

#include <bzlib.h>
#include <zlib.h>

#include <cstring>

#include "host/posix/loaded_library.h"

// zlib and libbz2 are libarchive's own dependencies, so loading them for
// the check costs no more than finding them in the process.
#define QUORVEX_ZLIB_CALLS(X) X(inflateInit2_) X(inflate) X(inflateEnd)
#define QUORVEX_BZIP2_CALLS(X) X(BZ2_bzDecompressInit) X(BZ2_bzDecompress) X(BZ2_bzDecompressEnd)

namespace host {

namespace {

#define QUORVEX_CHECK_INDEX(name) name##_index,
#define QUORVEX_CHECK_NAME(name) #name,
enum zlib_index { QUORVEX_ZLIB_CALLS(QUORVEX_CHECK_INDEX) zlib_call_count };
enum bzip2_index { QUORVEX_BZIP2_CALLS(QUORVEX_CHECK_INDEX) bzip2_call_count };
const char* const zlib_names[] = {QUORVEX_ZLIB_CALLS(QUORVEX_CHECK_NAME)};
const char* const bzip2_names[] = {QUORVEX_BZIP2_CALLS(QUORVEX_CHECK_NAME)};
#undef QUORVEX_CHECK_INDEX
#undef QUORVEX_CHECK_NAME

void* zlib_calls[zlib_call_count];
void* bzip2_calls[bzip2_call_count];
loaded_library zlib_library = {"libz.so.1", zlib_names, zlib_calls, zlib_call_count, {}, {}};
loaded_library bzip2_library = {"libbz2.so.1.0", bzip2_names, bzip2_calls, bzip2_call_count, {}, {}};

#define zlib_call(name) (reinterpret_cast<decltype(&::name)>(zlib_calls[name##_index]))
#define bzip2_call(name) (reinterpret_cast<decltype(&::name)>(bzip2_calls[name##_index]))

enum class stream_kind { gzip, bzip2, other };

// What the bytes that start a stream say it is; a gzip member's third byte
// names deflate, a bzip2 stream's "BZh" is followed by its block size.
constexpr size_t magic_length = 3;
stream_kind kind_of(const uint8_t* first) {
  if (first[0] == 0x1F && first[1] == 0x8B && first[2] == 8) return stream_kind::gzip;
  if (std::memcmp(first, "BZh", 3) == 0) return stream_kind::bzip2;
  return stream_kind::other;
}

constexpr size_t scratch_size = size_t{64} << 10;

}  // namespace

bool compressed_stream_check::knows(const uint8_t* first, size_t count) {
  return count >= magic_length && kind_of(first) != stream_kind::other;
}

struct compressed_stream_check::state {
  // Between streams (and before the first) the check gathers the bytes that
  // say whether another one starts.
  enum class phase { awaiting_stream, in_stream, ignoring_the_rest, failed } at = phase::awaiting_stream;
  stream_kind kind = stream_kind::other;  // of the first stream; the ones after it must match
  bool started = false;
  uint8_t head[magic_length];
  size_t head_length = 0;
  z_stream gzip = {};
  bz_stream bzip2 = {};
  bool decoder_open = false;
  std::unique_ptr<uint8_t[]> scratch = std::make_unique<uint8_t[]>(scratch_size);  // what the stream holds: unused
  std::string failure;

  ~state() { end_decoder(); }

  const char* name() const { return kind == stream_kind::gzip ? "gzip" : "bzip2"; }

  bool fail(const std::string& why) {
    at = phase::failed;
    failure = why;
    end_decoder();
    return false;
  }

  void end_decoder() {
    if (!decoder_open) return;
    decoder_open = false;
    if (kind == stream_kind::gzip) zlib_call(inflateEnd)(&gzip);
    else bzip2_call(BZ2_bzDecompressEnd)(&bzip2);
  }

  bool begin_stream() {
    std::string error;
    if (kind == stream_kind::gzip) {
      if (!load_library(zlib_library, &error)) return fail("cannot check the gzip data: " + error);
      gzip = z_stream();
      // 16 + 15: a gzip member with its header and trailer, any window.
      if (zlib_call(inflateInit2_)(&gzip, 16 + 15, ZLIB_VERSION, static_cast<int>(sizeof gzip)) != Z_OK) {
        return fail("cannot check the gzip data: out of memory");
      }
    } else {
      if (!load_library(bzip2_library, &error)) return fail("cannot check the bzip2 data: " + error);
      bzip2 = bz_stream();
      if (bzip2_call(BZ2_bzDecompressInit)(&bzip2, 0, 0) != BZ_OK) {
        return fail("cannot check the bzip2 data: out of memory");
      }
    }
    decoder_open = true;
    at = phase::in_stream;
    return true;
  }

  // Decodes from `bytes` up to the end of the stream; sets `used` to what it
  // took. The stream's end leaves the decoder closed and the check awaiting
  // the next one.
  bool decode(const uint8_t* bytes, size_t count, size_t* used) {
    bool ended = false;
    size_t left = count;
    if (kind == stream_kind::gzip) {
      gzip.next_in = const_cast<Bytef*>(bytes);
      gzip.avail_in = static_cast<uInt>(count);
      do {
        gzip.next_out = scratch.get();
        gzip.avail_out = static_cast<uInt>(scratch_size);
        int result = zlib_call(inflate)(&gzip, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
          ended = true;
        } else if (result == Z_BUF_ERROR) {
          break;  // nothing more to do with these bytes
        } else if (result != Z_OK) {
          return fail(std::string("the gzip data is damaged: ") + (gzip.msg ? gzip.msg : "inflate failed"));
        }
      } while (!ended && (gzip.avail_in > 0 || gzip.avail_out == 0));
      left = gzip.avail_in;
    } else {
      bzip2.next_in = reinterpret_cast<char*>(const_cast<uint8_t*>(bytes));
      bzip2.avail_in = static_cast<unsigned>(count);
      do {
        bzip2.next_out = reinterpret_cast<char*>(scratch.get());
        bzip2.avail_out = static_cast<unsigned>(scratch_size);
        int result = bzip2_call(BZ2_bzDecompress)(&bzip2);
        if (result == BZ_STREAM_END) ended = true;
        else if (result == BZ_MEM_ERROR) return fail("cannot check the bzip2 data: out of memory");
        else if (result != BZ_OK) return fail("the bzip2 data is damaged");
      } while (!ended && (bzip2.avail_in > 0 || bzip2.avail_out == 0));
      left = bzip2.avail_in;
    }
    *used = count - left;
    if (ended) {
      end_decoder();
      at = phase::awaiting_stream;
      head_length = 0;
    }
    return true;
  }

  // The bytes in `head` decide whether a stream starts; they are then the
  // decoder's first.
  bool decide() {
    stream_kind next = kind_of(head);
    if (next == stream_kind::other || (started && next != kind)) {
      at = phase::ignoring_the_rest;
      return true;
    }
    kind = next;
    started = true;
    if (!begin_stream()) return false;
    size_t used = 0;
    return decode(head, head_length, &used);
  }
};

compressed_stream_check::compressed_stream_check() : state_(std::make_unique<state>()) {}
compressed_stream_check::~compressed_stream_check() = default;

bool compressed_stream_check::take(const void* bytes, size_t count, std::string* error) {
  state& s = *state_;
  const auto* next = static_cast<const uint8_t*>(bytes);
  while (count > 0 && s.at != state::phase::failed) {
    if (s.at == state::phase::ignoring_the_rest) return true;
    if (s.at == state::phase::awaiting_stream) {
      size_t more = std::min(count, magic_length - s.head_length);
      std::memcpy(s.head + s.head_length, next, more);
      s.head_length += more;
      next += more;
      count -= more;
      if (s.head_length == magic_length) s.decide();
      continue;
    }
    size_t used = 0;
    if (!s.decode(next, count, &used)) break;
    next += used;
    count -= used;
  }
  if (s.at != state::phase::failed) return true;
  *error = s.failure;
  return false;
}

bool compressed_stream_check::finish(std::string* error) {
  state& s = *state_;
  if (s.at == state::phase::in_stream) s.fail(std::string("the ") + s.name() + " data ends before its stream does");
  if (s.at != state::phase::failed) return true;
  *error = s.failure;
  return false;
}

}  // namespace host

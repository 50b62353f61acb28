#include "host/posix/compressed_stream_check.h"

#include <bzlib.h>
#include <lz4frame.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "host/posix/loaded_library.h"

// zlib, libbz2 and liblz4 are libarchive's own dependencies, so loading them
// for the check costs no more than finding them in the process.
#define QUORVEX_ZLIB_CALLS(X) X(inflateInit2_) X(inflate) X(inflateEnd)
#define QUORVEX_BZIP2_CALLS(X) X(BZ2_bzDecompressInit) X(BZ2_bzDecompress) X(BZ2_bzDecompressEnd)
#define QUORVEX_LZ4_CALLS(X)                                                                                 \
  X(LZ4F_createDecompressionContext) X(LZ4F_decompress) X(LZ4F_freeDecompressionContext) X(LZ4F_isError) \
  X(LZ4F_getErrorName)

namespace host {

namespace {

#define QUORVEX_CHECK_INDEX(name) name##_index,
#define QUORVEX_CHECK_NAME(name) #name,
enum zlib_index { QUORVEX_ZLIB_CALLS(QUORVEX_CHECK_INDEX) zlib_call_count };
enum bzip2_index { QUORVEX_BZIP2_CALLS(QUORVEX_CHECK_INDEX) bzip2_call_count };
enum lz4_index { QUORVEX_LZ4_CALLS(QUORVEX_CHECK_INDEX) lz4_call_count };
const char* const zlib_names[] = {QUORVEX_ZLIB_CALLS(QUORVEX_CHECK_NAME)};
const char* const bzip2_names[] = {QUORVEX_BZIP2_CALLS(QUORVEX_CHECK_NAME)};
const char* const lz4_names[] = {QUORVEX_LZ4_CALLS(QUORVEX_CHECK_NAME)};
#undef QUORVEX_CHECK_INDEX
#undef QUORVEX_CHECK_NAME

void* zlib_calls[zlib_call_count];
void* bzip2_calls[bzip2_call_count];
void* lz4_calls[lz4_call_count];
loaded_library zlib_library = {"libz.so.1", zlib_names, zlib_calls, zlib_call_count, {}, {}};
loaded_library bzip2_library = {"libbz2.so.1.0", bzip2_names, bzip2_calls, bzip2_call_count, {}, {}};
loaded_library lz4_library = {"liblz4.so.1", lz4_names, lz4_calls, lz4_call_count, {}, {}};

#define zlib_call(name) (reinterpret_cast<decltype(&::name)>(zlib_calls[name##_index]))
#define bzip2_call(name) (reinterpret_cast<decltype(&::name)>(bzip2_calls[name##_index]))
#define lz4_call(name) (reinterpret_cast<decltype(&::name)>(lz4_calls[name##_index]))

enum class stream_kind { gzip, bzip2, lz4, other };

// What the bytes that start a stream say it is: a gzip member's third byte
// names deflate, a bzip2 stream's "BZh" is followed by its block size, an
// lz4 frame starts with 04 22 4D 18 (the fourth its decoder checks).
constexpr size_t magic_length = 3;
stream_kind kind_of(const uint8_t* first) {
  if (first[0] == 0x1F && first[1] == 0x8B && first[2] == 8) return stream_kind::gzip;
  if (std::memcmp(first, "BZh", 3) == 0) return stream_kind::bzip2;
  if (first[0] == 0x04 && first[1] == 0x22 && first[2] == 0x4D) return stream_kind::lz4;
  return stream_kind::other;
}

const char* name_of(stream_kind kind) {
  switch (kind) {
    case stream_kind::gzip: return "gzip";
    case stream_kind::bzip2: return "bzip2";
    case stream_kind::lz4: return "lz4";
    case stream_kind::other: break;
  }
  return "compressed";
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
  // The decoder of the stream in hand, one of these by `kind`.
  z_stream gzip = {};
  bz_stream bzip2 = {};
  LZ4F_dctx* lz4 = nullptr;
  bool decoder_open = false;
  std::unique_ptr<uint8_t[]> scratch = std::make_unique<uint8_t[]>(scratch_size);  // what the stream holds: unused
  std::string failure;

  ~state() { end_decoder(); }

  bool fail(const std::string& why) {
    at = phase::failed;
    failure = why;
    end_decoder();
    return false;
  }

  bool damaged(const char* detail = nullptr) {
    return fail(std::string("the ") + name_of(kind) + " data is damaged" + (detail ? std::string(": ") + detail : ""));
  }

  void end_decoder() {
    if (!decoder_open) return;
    decoder_open = false;
    switch (kind) {
      case stream_kind::gzip: zlib_call(inflateEnd)(&gzip); break;
      case stream_kind::bzip2: bzip2_call(BZ2_bzDecompressEnd)(&bzip2); break;
      case stream_kind::lz4: lz4_call(LZ4F_freeDecompressionContext)(lz4); break;
      case stream_kind::other: break;
    }
  }

  bool begin_stream() {
    std::string error;
    loaded_library& library =
        kind == stream_kind::gzip ? zlib_library : kind == stream_kind::bzip2 ? bzip2_library : lz4_library;
    if (!load_library(library, &error)) {
      return fail(std::string("cannot check the ") + name_of(kind) + " data: " + error);
    }
    bool opened = false;
    switch (kind) {
      case stream_kind::gzip:
        gzip = z_stream();
        // 16 + 15: a gzip member with its header and trailer, any window.
        opened = zlib_call(inflateInit2_)(&gzip, 16 + 15, ZLIB_VERSION, static_cast<int>(sizeof gzip)) == Z_OK;
        break;
      case stream_kind::bzip2:
        bzip2 = bz_stream();
        opened = bzip2_call(BZ2_bzDecompressInit)(&bzip2, 0, 0) == BZ_OK;
        break;
      case stream_kind::lz4:
        opened = !lz4_call(LZ4F_isError)(lz4_call(LZ4F_createDecompressionContext)(&lz4, LZ4F_VERSION));
        break;
      case stream_kind::other: break;
    }
    if (!opened) return fail(std::string("cannot check the ") + name_of(kind) + " data: out of memory");
    decoder_open = true;
    at = phase::in_stream;
    return true;
  }

  // One step of the decoder over `bytes`: sets `used` to what it took and
  // `ended` at the stream's end. A step that fills the scratch may have more
  // to give from the same bytes.
  bool decode_step(const uint8_t* bytes, size_t count, size_t* used, bool* ended, bool* full) {
    switch (kind) {
      case stream_kind::gzip: {
        gzip.next_in = const_cast<Bytef*>(bytes);
        gzip.avail_in = static_cast<uInt>(count);
        gzip.next_out = scratch.get();
        gzip.avail_out = static_cast<uInt>(scratch_size);
        int result = zlib_call(inflate)(&gzip, Z_NO_FLUSH);
        // Z_BUF_ERROR: nothing more to do with these bytes.
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) return damaged(gzip.msg);
        *used = count - gzip.avail_in;
        *ended = result == Z_STREAM_END;
        *full = gzip.avail_out == 0;
        return true;
      }
      case stream_kind::bzip2: {
        bzip2.next_in = reinterpret_cast<char*>(const_cast<uint8_t*>(bytes));
        bzip2.avail_in = static_cast<unsigned>(count);
        bzip2.next_out = reinterpret_cast<char*>(scratch.get());
        bzip2.avail_out = static_cast<unsigned>(scratch_size);
        int result = bzip2_call(BZ2_bzDecompress)(&bzip2);
        if (result == BZ_MEM_ERROR) return fail("cannot check the bzip2 data: out of memory");
        if (result != BZ_OK && result != BZ_STREAM_END) return damaged();
        *used = count - bzip2.avail_in;
        *ended = result == BZ_STREAM_END;
        *full = bzip2.avail_out == 0;
        return true;
      }
      case stream_kind::lz4: {
        size_t out = scratch_size, in = count;
        size_t hint = lz4_call(LZ4F_decompress)(lz4, scratch.get(), &out, bytes, &in, nullptr);
        if (lz4_call(LZ4F_isError)(hint)) return damaged(lz4_call(LZ4F_getErrorName)(hint));
        *used = in;
        *ended = hint == 0;  // the frame decoded whole, its checksums met
        *full = out == scratch_size;
        return true;
      }
      case stream_kind::other: break;
    }
    return true;
  }

  // Decodes from `bytes` up to the end of the stream; sets `used` to what it
  // took. The stream's end leaves the decoder closed and the check awaiting
  // the next one.
  bool decode(const uint8_t* bytes, size_t count, size_t* used) {
    size_t taken = 0;
    bool ended = false, full = false;
    do {
      size_t step = 0;
      if (!decode_step(bytes + taken, count - taken, &step, &ended, &full)) return false;
      taken += step;
      if (step == 0 && !full) break;  // it needs more input
    } while (!ended && (taken < count || full));
    // A decoder that takes none of the bytes before it and gives nothing is
    // stuck on them: never waited on.
    if (!ended && taken < count) return damaged("the decoder goes no further");
    *used = taken;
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
  if (s.at == state::phase::in_stream) {
    s.fail(std::string("the ") + name_of(s.kind) + " data ends before its stream does");
  }
  if (s.at != state::phase::failed) return true;
  *error = s.failure;
  return false;
}

}  // namespace host

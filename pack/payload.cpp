/*
 * Builds the payload byte stream record by record: a name record, coded plain or as a prefix of
 * the previous name, then for a file its three times, its 32-bit expanded size and its coded
 * bytes. payload_writer keeps the bytes written so far and the previous name as the extractor
 * resolves it, so records must be added in the order they are to be read.
 */
#include "pack/payload.h"

#include <algorithm>

#include "archive/format.h"
#include "pack/little_endian.h"
#include "pack/maker_errors.h"

namespace quorvex::pack {

namespace {

// The name the extractor resolves from a prefix record.
std::string resolve_prefix(const std::string& previous, uint8_t count, const std::string& rest) {
  // A count byte of N takes N + prefix_count_bias bytes of the previous name, or all of it when it
  // is shorter, then appends the rest.
  return previous.substr(0, std::min<size_t>(size_t{count} + prefix_count_bias, previous.size())) + rest;
}

void check_no_zero(const std::string& name) {
  if (name.find('\0') != std::string::npos) throw internal_fault("an entry name holds a zero byte");
}

void check_file_name(const std::string& name) {
  if (names_folder(name)) throw internal_fault("a file name that reads as a folder: " + name);
}

}  // namespace

bool names_folder(const std::string& name) {
  // The length of folder_suffix without its terminating zero.
  const size_t suffix = sizeof folder_suffix - 1;
  return name == "." || (name.size() >= suffix && name.compare(name.size() - suffix, suffix, folder_suffix) == 0);
}

std::vector<uint8_t> name_record(const std::string& previous, const std::string& name) {
  check_no_zero(name);
  // The length of the common prefix; std::mismatch over both ranges stops at the end of the
  // shorter name.
  size_t common = std::mismatch(previous.begin(), previous.end(), name.begin(), name.end()).first - previous.begin();
  // A prefix record takes N+2 bytes, or the whole previous name when that is
  // shorter: it can take 2 to 257 bytes, or all of a previous name of 0 or 1.
  size_t take = std::min<size_t>(common, longest_prefix);
  // A count below the bias cannot be written, except when it covers a whole previous name shorter
  // than the bias: count 0 then resolves to all of it.
  bool prefix_possible = take >= prefix_count_bias || take == previous.size();
  // A plain name starting with the prefix mark would be read as a prefix record; an empty plain
  // name is just its zero terminator.
  bool plain_possible = name.empty() || static_cast<uint8_t>(name[0]) != prefix_mark;
  // The prefix form costs two bytes; it pays from three bytes taken on.
  bool use_prefix = prefix_possible && (!plain_possible || take > 2);
  if (!use_prefix && !plain_possible) {
    throw internal_fault("a name beginning with '*' cannot follow this previous name: " + name);
  }
  std::vector<uint8_t> out;
  if (use_prefix) {
    out.push_back(prefix_mark);
    out.push_back(static_cast<uint8_t>(take >= prefix_count_bias ? take - prefix_count_bias : 0));
    out.insert(out.end(), name.begin() + static_cast<std::ptrdiff_t>(take), name.end());
  } else {
    out.insert(out.end(), name.begin(), name.end());
  }
  // The zero terminator, which check_no_zero keeps from appearing earlier.
  out.push_back(0);
  return out;
}

void payload_writer::add_name(const std::string& name) {
  std::vector<uint8_t> record = name_record(previous_, name);
  bytes_.insert(bytes_.end(), record.begin(), record.end());
  // Either form resolves to `name` itself, so it becomes the previous name as it stands.
  previous_ = name;
}

void payload_writer::add_prefix_name(uint8_t count, const std::string& rest) {
  check_no_zero(rest);
  bytes_.push_back(prefix_mark);
  bytes_.push_back(count);
  bytes_.insert(bytes_.end(), rest.begin(), rest.end());
  bytes_.push_back(0);
  // The count is written as given, so the previous name is what the extractor will resolve from
  // it, not necessarily a prefix of it.
  previous_ = resolve_prefix(previous_, count, rest);
}

void payload_writer::add_file_fields(const file_times& times, uint32_t expanded_size) {
  put_u64(bytes_, times.creation);
  put_u64(bytes_, times.last_access);
  put_u64(bytes_, times.last_write);
  put_u32(bytes_, expanded_size);
}

void payload_writer::add_bytes(const std::vector<uint8_t>& bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }

void payload_writer::add_folder(const std::string& name) {
  if (name.empty()) {
    add_name(".");
  } else {
    // "a" becomes "a" + folder_suffix; a name already read as a folder is not suffixed twice.
    add_name(names_folder(name) ? name : name + folder_suffix);
  }
}

void payload_writer::add_file_record(const std::string& name, const file_times& times, uint32_t expanded_size) {
  check_file_name(name);
  add_name(name);
  add_file_fields(times, expanded_size);
}

void payload_writer::add_file(const std::string& name, const file_times& times, const uint8_t* data, size_t size) {
  // Sizes at or past size_limit are refused before the narrowing to 32 bits below.
  if (size >= static_cast<uint64_t>(size_limit)) throw internal_fault("a file past the size limit: " + name);
  add_coded_file(name, times, static_cast<uint32_t>(size), encode_entry(data, size, effort_));
}

void payload_writer::add_coded_file(const std::string& name, const file_times& times, uint32_t expanded_size,
                                    const std::vector<uint8_t>& coded) {
  add_file_record(name, times, expanded_size);
  add_bytes(coded);
}

}  // namespace quorvex::pack

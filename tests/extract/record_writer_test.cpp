// The entry record writer picks the shorter name form, and whatever it writes
// the extraction run reads back as the same names.
#include <gtest/gtest.h>

#include "pack/maker_errors.h"
#include "support/extraction_fixture.h"

namespace {

using quorvex::pack::internal_fault;
using quorvex::pack::name_record;
using quorvex::pack::payload_writer;
using bytes = std::vector<uint8_t>;

// The string's bytes, without a terminator.
bytes text(const std::string& s) { return bytes(s.begin(), s.end()); }
// a is taken by value, so the copy can be extended and returned.
bytes join(bytes a, const bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct form_case {
  const char* what;
  std::string previous, name;
  bytes record;
};

// The prefix form is 0x2A, a count byte N, then the rest and a zero. It takes N+2 bytes of the
// previous name, so it costs two bytes more and is chosen only when at least three bytes are
// shared. For "abc1" then "abc2", three shared bytes give N=1 and the record 0x2A 0x01 '2' 0; with
// two shared bytes the plain form is kept.
TEST(RecordWriter, TakesThePrefixFormOnlyWhereItIsShorter) {
  // N tops out at 0xFF, so at most 257 bytes are taken; of the 301-byte name, 43 p and the q are
  // written out. A name starting with '*' must take the prefix form, or it would read as one; N=0
  // then asks for 2 bytes, which is all of an empty or one-byte previous name.
  const form_case cases[] = {
      {"nothing in common", "abc", "xyz", join(text("xyz"), {0})},
      {"two bytes in common cost as much as they save", "ab1", "ab2", join(text("ab2"), {0})},
      {"three bytes in common", "abc1", "abc2", join({0x2A, 0x01}, join(text("2"), {0}))},
      {"the whole previous name", "dir\\.", "dir\\.x", join({0x2A, 0x03}, join(text("x"), {0}))},
      {"at most 257 bytes are taken", std::string(300, 'p'), std::string(300, 'p') + "q",
       join({0x2A, 0xFF}, join(text(std::string(43, 'p') + "q"), {0}))},
      {"the empty name", "abc", "", {0}},
      {"a name beginning with '*' after an empty previous name", "", "*x", join({0x2A, 0x00}, join(text("*x"), {0}))},
      {"a name beginning with '*' after a one-byte previous name that is its start", "*", "*x",
       join({0x2A, 0x00}, join(text("x"), {0}))},
      {"a name beginning with '*' that shares two bytes", "*a1", "*a2", join({0x2A, 0x00}, join(text("2"), {0}))},
  };
  for (const form_case& c : cases) EXPECT_EQ(name_record(c.previous, c.name), c.record) << c.what;
}

// After "abc" or "x", a prefix form with N=0 would take bytes that "*x" does not start with, and a
// plain "*x" would read as a prefix form, so no record fits. A zero byte would end the name early.
// A file named "." or ending in "\\." would read back as a folder.
TEST(RecordWriter, RefusesWhatItCannotWrite) {
  EXPECT_THROW(name_record("abc", "*x"), internal_fault) << "no plain form, nothing in common";
  EXPECT_THROW(name_record("x", "*x"), internal_fault) << "a one-byte previous name it does not begin with";
  EXPECT_THROW(name_record("", std::string("a\0b", 3)), internal_fault);
  payload_writer writer;
  EXPECT_THROW(writer.add_coded_file("a\\.", {}, 0, {}), internal_fault) << "a file would read as a folder";
  EXPECT_THROW(writer.add_coded_file(".", {}, 0, {}), internal_fault);
}

// Covers a '*' name after an empty previous name, a '*' name that shares more than its start,
// folders under a shared beginning, and a 150-byte name. The expected tree holds "shared/", made
// by the folder chain although no record names it alone.
TEST(RecordWriter, EverythingItWritesReadsBackAsTheSameNames) {
  extraction_fixture run;
  payload_writer writer;
  writer.add_coded_file("*first", {}, 1, coded_one_a().coded);
  writer.add_coded_file("*first too", {}, 0, {});
  writer.add_folder("shared\\beginning");
  writer.add_coded_file("shared\\beginning\\one", {}, 5, coded_five_a().coded);
  writer.add_coded_file("shared\\beginning\\two", {}, 0, {});
  writer.add_coded_file("shared\\other", {}, 0, {});
  writer.add_folder(std::string(150, 'L'));
  writer.add_coded_file(std::string(150, 'L') + "\\x", {}, 0, {});
  // -1 is what a run that gets through the whole payload returns throughout these tests.
  EXPECT_EQ(run.extract(writer.bytes()), -1);
  EXPECT_EQ(tree_of(run.out()), (std::map<std::string, std::string>{
                                    {"*first", "A"},
                                    {"*first too", ""},
                                    {"shared/", ""},
                                    {"shared/beginning/", ""},
                                    {"shared/beginning/one", "aaaaa"},
                                    {"shared/beginning/two", ""},
                                    {"shared/other", ""},
                                    {std::string(150, 'L') + "/", ""},
                                    {std::string(150, 'L') + "/x", ""},
                                }));
}

}  // namespace

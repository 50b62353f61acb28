// quorvex pack @ARCHIVE: the entries of tar, zip, 7z, cpio and ISO 9660 archives, from
// files and from a pipe, packed as the same tree from disk packs; what the
// format cannot hold, refused or left out as the walk does. The archives
// are made here with the system's own tools.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/environment.h"
#include "support/sample_tree.h"
#include "support/temp_dir.h"

#ifdef QUORVEX_CLI

namespace {

namespace fs = std::filesystem;

const char fixed_time[] = "--time-source=fixed=2024-05-01T12:00:00Z";

class ArchiveInputs : public ::testing::Test {
 protected:
  ArchiveInputs() {
    fs::create_directories(dir / "src");
    fs::create_directories(dir / "out");
  }

  // Runs `command` in the folder src/, with the tools in a UTF-8 locale
  // (7z and zip read names by it).
  void shell(const std::string& command) {
    shell_result r = run_shell("cd " + shell_quoted((dir / "src").string()) + " && LC_ALL=C.UTF-8 " + command + " 2>&1");
    ASSERT_EQ(r.status, 0) << command << "\n" << r.out;
  }

  cli_result pack(const std::string& output, std::vector<std::string> arguments, const std::string& input = "") {
    arguments.insert(arguments.begin(), {"pack", "-o", (dir / "out" / output).string()});
    return run_cli(arguments, dir.path(), input);
  }

  std::vector<uint8_t> made(const std::string& output) { return read_file(dir / "out" / output); }
  bool left_nothing() { return fs::is_empty(dir / "out"); }

  environment_variable unset{"SOURCE_DATE_EPOCH", nullptr};  // the caller's must not leak in
  temp_dir dir;
};

TEST_F(ArchiveInputs, EachFormatPacksAsTheTreeOnDisk) {
  make_tree(dir / "src/tree");
  ASSERT_EQ(pack("disk.exe", {fixed_time, "-C", (dir / "src").string(), "tree"}).exit_code, 0);
  const std::vector<uint8_t> from_disk = made("disk.exe");
  struct {
    const char* archive;
    const char* made_by;
  } const formats[] = {
      {"x.tar", "tar cf x.tar tree"},
      {"x.tar.gz", "tar czf x.tar.gz tree"},
      // Two members, as concatenated .gz files are, and zeros after them,
      // as a tape's last block leaves.
      {"x2.tar.gz",
       "tar cf x.tar tree && { head -c 5000 x.tar | gzip; tail -c +5001 x.tar | gzip; head -c 1000 /dev/zero; } > x2.tar.gz"},
      {"x.tar.bz2", "tar cjf x.tar.bz2 tree"},
      {"x.tar.xz", "tar cJf x.tar.xz tree"},
      {"x.tar.zst", "tar --zstd -cf x.tar.zst tree"},
      {"x.tar.lz4", "tar -I lz4 -cf x.tar.lz4 tree"},
      {"x.pax", "bsdtar --format pax -cf x.pax tree"},
      {"x.zip", "zip -qr x.zip tree"},
      {"x.7z", "7z a -bd -bso0 x.7z tree"},
      {"x.cpio", "find tree | cpio --quiet -o -H newc > x.cpio"},
      // Rock Ridge keeps the names as they are; the image's root holds tree/.
      {"x.iso", "xorriso -as mkisofs -quiet -R -graft-points -o x.iso tree=tree"},
  };
  for (const auto& format : formats) {
    shell(format.made_by);
    std::string output = std::string(format.archive) + ".exe";
    cli_result r = pack(output, {fixed_time, "@src/" + std::string(format.archive)});
    ASSERT_EQ(r.exit_code, 0) << format.archive << "\n" << r.err;
    EXPECT_EQ(r.err, "") << format.archive;
    EXPECT_TRUE(made(output) == from_disk) << format.archive << " packs otherwise than the tree";
  }
}

TEST_F(ArchiveInputs, AStreamOnStandardInputPacksAsTheFileDoes) {
  make_tree(dir / "src/tree");
  shell("tar czf x.tar.gz tree");
  ASSERT_EQ(pack("file.exe", {fixed_time, "-j", "2", "@src/x.tar.gz"}).exit_code, 0);
  std::string stream(reinterpret_cast<const char*>(read_file(dir / "src/x.tar.gz").data()),
                     fs::file_size(dir / "src/x.tar.gz"));
  cli_result r = pack("pipe.exe", {fixed_time, "-j", "2", "@-"}, stream);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(made("pipe.exe") == made("file.exe"));
  EXPECT_EQ(pack("twice.exe", {"@-", "@-"}, stream).exit_code, 1);
}

// A file larger than a segment is parsed a segment at a time on every
// thread: from an archive its bytes come from the scratch file they were
// stored in, and give the archive of the same file on disk at every level.
TEST_F(ArchiveInputs, AFileOfSeveralSegmentsPacksAsOnDiskAtEveryLevel) {
  std::string large;
  for (uint32_t i = 0; large.size() < (size_t{3} << 20); ++i) {
    large += "line " + std::to_string(i * 2654435761u % 100000) + " of a large file\n";
  }
  write_file(dir / "src/big/large.txt", large);
  shell("tar cf big.tar big");
  for (const char* level : {"fast", "normal", "max"}) {
    SCOPED_TRACE(level);
    ASSERT_EQ(pack("disk.exe", {fixed_time, "-j", "2", "--level", level, "-C", (dir / "src").string(), "big"}).exit_code, 0);
    cli_result r = pack("tar.exe", {fixed_time, "-j", "2", "--level", level, "@src/big.tar"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(made("tar.exe") == made("disk.exe"));
  }
}

TEST_F(ArchiveInputs, MixWithPathsAndTheFolderOfMinusC) {
  make_tree(dir / "src/tree");
  write_file(dir / "src/extra/readme.txt", "read me");
  shell("tar cf x.tar tree");
  ASSERT_EQ(pack("disk.exe", {fixed_time, "-C", (dir / "src").string(), "extra", "tree"}).exit_code, 0);
  cli_result r = pack("mixed.exe", {fixed_time, "-C", (dir / "src").string(), "@x.tar", "extra"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(made("mixed.exe") == made("disk.exe"));
}

TEST_F(ArchiveInputs, EntriesKeepTheirTimesAndTakeTheLastWriteForTimesTheyLack) {
  write_file(dir / "src/tree/a.txt", "a");
  set_last_write(dir / "src/tree/a.txt", 1600000000, 0);
  shell("tar --format=gnu -cf x.tar tree");
  ASSERT_EQ(pack("x.exe", {"@src/x.tar"}).exit_code, 0);
  cli_result listed = run_cli({"list", "--json", (dir / "out/x.exe").string()});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  // 2020-09-13T12:26:40Z as a FILETIME, for all three.
  const std::string when = "132444736000000000";
  EXPECT_NE(listed.out.find("\"name\":\"tree/a.txt\",\"type\":\"file\",\"size\":1,\"creation\":" + when +
                            ",\"access\":" + when + ",\"write\":" + when),
            std::string::npos)
      << listed.out;
}

TEST_F(ArchiveInputs, LinksAndSpecialEntriesHaveTheirDocumentedOutcome) {
  write_file(dir / "src/tree/file.txt", "bytes");
  // The device comes from an mtree description, which bsdtar makes entries
  // of any kind from without one on disk.
  write_file(dir / "src/entries.mtree", "#mtree\ntree/null type=char device=native,1,3 time=1600000000.0\n");
  shell("ln tree/file.txt tree/second.txt && ln -s file.txt tree/link && mkfifo tree/pipe && "
        "bsdtar -cf x.tar tree @entries.mtree");
  cli_result r = pack("x.exe", {"@src/x.tar"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("leaving out 'tree/link' from 'src/x.tar': it is a symbolic link"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("leaving out 'tree/null' from 'src/x.tar': it is neither a file nor a folder"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("leaving out 'tree/pipe' from 'src/x.tar'"), std::string::npos) << r.err;
  const fs::path restored = dir / "restored";
  ASSERT_EQ(run_cli({"extract", (dir / "out/x.exe").string(), "-d", restored.string()}).exit_code, 0);
  // The hard link is stored as a file of its target's bytes.
  auto contents = contents_of(restored);
  ASSERT_EQ(contents.size(), 3u);
  EXPECT_EQ(contents["tree/file.txt"]->bytes, read_file(dir / "src/tree/file.txt"));
  EXPECT_EQ(contents["tree/second.txt"]->bytes, read_file(dir / "src/tree/file.txt"));
}

TEST_F(ArchiveInputs, WhatCannotBeStoredIsRefusedNamedAndLeavesNoOutput) {
  write_file(dir / "src/file.txt", "bytes");
  struct {
    const char* what;
    std::string made_by;
    const char* says;
  } const cases[] = {
      {"an encrypted zip entry", "zip -q -P secret x.zip file.txt && mv x.zip x", "cannot store 'file.txt' from 'src/x': it is encrypted"},
      {"an encrypted 7z entry", "7z a -bd -bso0 -psecret x.7z file.txt && mv x.7z x", "cannot store 'file.txt' from 'src/x': it is encrypted"},
      {"a name code page 932 cannot hold", "cp file.txt '한국어.txt' && tar cf x 한국어.txt", "'한국어.txt'"},
      {"a file of 2 GiB", "truncate -s 2G big && tar -cSf x big && rm big", "'src/x: big'"},
      {"a cut archive", "tar czf whole.tgz file.txt && head -c 40 whole.tgz > x", "cannot read the archive 'src/x'"},
      // The first byte of the compressed data (after gzip's 10-byte header,
      // which holds no name when tar pipes to gzip) made 0xFF: a final block
      // of the reserved type, which inflate refuses whatever follows.
      {"a damaged archive",
       "head -c 10000 /dev/urandom > noise && tar czf whole.tgz noise && "
       "{ head -c 10 whole.tgz; printf '\\377'; tail -c +12 whole.tgz; } > x",
       "cannot read the archive 'src/x'"},
      {"no archive at all", "cp file.txt x", "cannot read the archive 'src/x'"},
  };
  for (const auto& c : cases) {
    shell(c.made_by);
    cli_result r = pack("x.exe", {"@src/x"});
    EXPECT_EQ(r.exit_code, 1) << c.what << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << "\n" << r.err;
    EXPECT_TRUE(left_nothing()) << c.what;
  }
}

// gzip's CRC-32, bit by bit, for the member made below.
uint32_t crc32_of(const std::vector<uint8_t>& bytes) {
  uint32_t crc = 0xFFFFFFFF;
  for (uint8_t b : bytes) {
    crc ^= b;
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}

// One gzip member holding `data` (under 64 KiB) as a single stored deflate
// block: its bytes stand in the file as they are, 15 bytes in.
std::vector<uint8_t> gzip_stored(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3};
  const uint16_t length = static_cast<uint16_t>(data.size());
  for (uint8_t b : {uint8_t{1}, uint8_t(length), uint8_t(length >> 8), uint8_t(~length), uint8_t(~length >> 8)}) {
    out.push_back(b);
  }
  out.insert(out.end(), data.begin(), data.end());
  for (uint32_t word : {crc32_of(data), static_cast<uint32_t>(data.size())}) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(word >> (8 * i)));
  }
  return out;
}

// Damage that still decompresses, which only a stream's own checks tell:
// libarchive's gzip and lz4 readers never compare the checksums, and its
// tar reader stops reading at the end-of-archive blocks, before a bzip2
// block's CRC is reached. Each is refused with what is wrong, from a file
// and from a pipe, where it was once packed with the damage in it.
TEST_F(ArchiveInputs, DamageOnlyTheStreamsOwnChecksSeeIsRefused) {
  write_file(dir / "src/file.txt", "bytes");
  shell("tar --format=ustar --mtime=@0 --owner=0 --group=0 --numeric-owner --mode=644 -cf file.tar file.txt");
  std::vector<uint8_t> member = gzip_stored(read_file(dir / "src/file.tar"));
  ASSERT_EQ(member[15 + 512], 'b');  // the first byte of file.txt
  write_file(dir / "src/sound.tgz", member);
  member[15 + 512] = 'c';
  write_file(dir / "src/stored.tgz", member);
  member[15 + 512] = 'b';
  member.resize(member.size() - 4);
  write_file(dir / "src/cut.tgz", member);
  // bzip2 makes the same stream of these bytes every time; this byte of its
  // last block, changed, gives other digits in the file that still decode,
  // and the tar that holds them reads to its end. Should the case fail with
  // a message of libarchive's own, another byte near the end will show it
  // again (a few in the last hundred do).
  shell("seq 1 300000 > numbers && tar --format=ustar --mtime=@0 --owner=0 --group=0 --numeric-owner --mode=644 "
        "-cf - numbers | bzip2 > block.tbz");
  std::vector<uint8_t> stream = read_file(dir / "src/block.tbz");
  stream[stream.size() - 54] ^= 0x55;
  write_file(dir / "src/block.tbz", stream);
  // An lz4 frame's blocks carry no checksum by default, only the frame's
  // content: a bit changed in a literal decodes to another digit.
  shell("tar --format=ustar --mtime=@0 --owner=0 --group=0 --numeric-owner --mode=644 -cf - numbers | "
        "lz4 -q > frame.tlz4");
  std::vector<uint8_t> frame = read_file(dir / "src/frame.tlz4");
  frame[frame.size() - 1000] ^= 0x10;
  write_file(dir / "src/frame.tlz4", frame);

  ASSERT_EQ(pack("sound.exe", {"@src/sound.tgz"}).exit_code, 0) << "the member made here is sound";
  struct {
    const char* archive;
    const char* says;
  } const cases[] = {
      {"stored.tgz", "the gzip data is damaged: incorrect data check"},
      {"cut.tgz", "the gzip data ends before its stream does"},
      {"block.tbz", "the bzip2 data is damaged"},
      {"frame.tlz4", "the lz4 data is damaged: ERROR_contentChecksum_invalid"},
  };
  for (const auto& c : cases) {
    for (bool piped : {false, true}) {
      std::vector<uint8_t> bytes = read_file(dir / "src" / c.archive);
      cli_result r = piped ? pack("x.exe", {"@-"}, std::string(bytes.begin(), bytes.end()))
                           : pack("x.exe", {"@src/" + std::string(c.archive)});
      EXPECT_EQ(r.exit_code, 1) << c.archive << (piped ? " piped" : "") << "\n" << r.err;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << c.archive << (piped ? " piped" : "") << "\n" << r.err;
      EXPECT_FALSE(fs::exists(dir / "out/x.exe")) << c.archive;
    }
  }
}

TEST_F(ArchiveInputs, HostileNamesAreRefusedAsTheWalkRefusesThem) {
  write_file(dir / "src/file.txt", "bytes");
  struct {
    std::string name;
    const char* says;
  } const cases[] = {
      {"../x", "cannot store '../x' from 'src/x.tar': '..' would lead out of the destination folder"},
      {"a/../../b", "cannot store 'a/../../b' from 'src/x.tar': '..' would lead out"},
      {"C:\\134x", "cannot store 'C:\\x': the name holds a character that Windows reads as a folder separator"},
      {"docs/CON", "'docs/CON'"},
      {"aux.txt", "'aux.txt'"},
      {"a\\001b", "cannot store 'a\001b': the extractor refuses it as unsafe"},
  };
  for (const auto& c : cases) {
    write_file(dir / "src/entries.mtree",
               "#mtree\n" + c.name + " type=file contents=file.txt time=1600000000.0\n");
    shell("bsdtar -cf x.tar @entries.mtree");
    cli_result r = pack("x.exe", {"@src/x.tar"});
    EXPECT_EQ(r.exit_code, 1) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << "\n" << r.err;
    EXPECT_TRUE(left_nothing()) << c.name;
  }
  // A name from the root loses it, with a warning, as a path from the root does.
  shell("tar -cPf x.tar \"$PWD/file.txt\"");
  cli_result r = pack("x.exe", {"@src/x.tar"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("removing the leading '/'"), std::string::npos) << r.err;
  cli_result listed = run_cli({"list", (dir / "out/x.exe").string()});
  std::string stored = fs::canonical(dir / "src/file.txt").string().substr(1);
  EXPECT_NE(listed.out.find("  " + stored + "\n"), std::string::npos) << listed.out;
}

TEST_F(ArchiveInputs, ExcludeLeavesEntriesOutBeforeTheyAreLookedAt) {
  make_tree(dir / "src/tree");
  write_file(dir / "src/entries.mtree", "#mtree\n../evil type=file contents=tree/empty time=1600000000.0\n");
  shell("bsdtar -cf x.tar tree @entries.mtree");
  ASSERT_EQ(pack("disk.exe", {fixed_time, "--exclude", "*.bin", "-C", (dir / "src").string(), "tree"}).exit_code, 0);
  cli_result r = pack("x.exe", {fixed_time, "--exclude", "*.bin", "--exclude", "../evil", "@src/x.tar"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(made("x.exe") == made("disk.exe"));
}

}  // namespace

#endif

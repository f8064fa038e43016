// --check and --print on a file with more after the stamp: they tell of it as before, and read
// no further than one byte past what the reader already holds, however much follows.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "config/field_reader.h"
#include "script/check_config.h"
#include "script/print_config.h"
#include "tests/config/config_test_support.h"
#include "tests/support/session.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::TempDirectory;
using Lines = std::vector<std::string>;

const std::string example = testing::ExampleConfig();

// The reader takes a file in blocks of this size.
constexpr std::uint64_t block = 4096;

// What a file has given.
struct ReadCount {
  std::uint64_t bytes = 0;
  int reads = 0;
};

// Passes every read on to another file and counts it.
class CountedFile final : public InputFile {
 public:
  CountedFile(std::unique_ptr<InputFile> inner, ReadCount& count)
      : inner_(std::move(inner)), count_(count) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t n = inner_->Read(buffer, size);
    count_.bytes += n;
    ++count_.reads;
    return n;
  }
  std::optional<std::uint64_t> BytesLeft() override { return inner_->BytesLeft(); }

 private:
  std::unique_ptr<InputFile> inner_;
  ReadCount& count_;
};

// A source that cannot tell its size, as a pipe or a device: first `head` in one read, then
// `perRead` bytes at each read for ever (none: the end).
class EndlessFile final : public InputFile {
 public:
  EndlessFile(std::string head, std::size_t perRead, ReadCount& tail)
      : head_(std::move(head)), perRead_(perRead), tail_(tail) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    if (given_ < head_.size()) {
      const std::size_t n = std::min(size, head_.size() - given_);
      std::copy_n(head_.data() + given_, n, buffer);
      given_ += n;
      return n;
    }
    const std::size_t n = std::min(size, perRead_);
    std::fill_n(buffer, n, 'x');
    tail_.bytes += n;
    ++tail_.reads;
    return n;
  }

 private:
  std::string head_;
  std::size_t given_ = 0;
  std::size_t perRead_;
  ReadCount& tail_;
};

std::string TailWarning(const std::string& count) {
  return "QKT.CNF:17:1: warning: " + count +
         " after the stamp's line, never read, which a save drops";
}

const std::string oneWarning =
    "QKT.CNF: loads, with 1 warning: a save would not write back what the file holds";

PrintReport PrintExample() {
  TempDirectory directory;
  directory.Write(configFileName, example);
  PosixFileSystem files(directory.path());
  return PrintConfig(files);
}

// 100 MiB of nothing after the stamp's line: the size tells how much, and only the block that
// holds the stamp is read.
TEST(AfterStampTest, ARegularFileTellsItsTailBySize) {
  TempDirectory directory;
  directory.Write(configFileName, example);
  const std::uint64_t tail = std::uint64_t{100} << 20;
  ASSERT_EQ(::truncate(directory.PathOf(configFileName).c_str(),
                       static_cast<off_t>(example.size() + tail)),
            0);
  PosixFileSystem posix(directory.path());
  ReadCount count;
  testing::OneFileSystem files([&] {
    return std::make_unique<CountedFile>(Required(posix.OpenForReading(configFileName)), count);
  });

  const CheckReport check = CheckConfig(files);
  EXPECT_EQ(check.status, ExitStatus::warnings);
  EXPECT_EQ(check.lines, (Lines{TailWarning("104857600 bytes"), oneWarning}));
  EXPECT_LE(count.bytes, block);

  count = {};
  const PrintReport print = PrintConfig(files);
  const PrintReport expected = PrintExample();
  EXPECT_EQ(print.status, expected.status);
  EXPECT_EQ(print.lines, expected.lines);
  EXPECT_LE(count.bytes, block);
}

// A source without a size is read one byte past what the reader holds; what follows that byte is
// never asked for.
TEST(AfterStampTest, ASourceWithoutASizeIsReadOneBytePast) {
  struct Case {
    const char* what;
    std::string head;
    std::size_t perRead;
  };
  const Case cases[] = {
      {"a byte at each read", example, 1},
      {"full reads", example, block},
      {"the stamp without a line end", example.substr(0, example.size() - 2), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReadCount tail;
    testing::OneFileSystem files(
        [&] { return std::make_unique<EndlessFile>(c.head, c.perRead, tail); });

    const CheckReport check = CheckConfig(files);
    EXPECT_EQ(check.status, ExitStatus::warnings);
    EXPECT_EQ(tail.reads, 1);
    EXPECT_EQ(tail.bytes, c.perRead);
    const std::string count =
        "at least " + std::to_string(tail.bytes) + (tail.bytes == 1 ? " byte" : " bytes");
    if (c.head == example) {
      EXPECT_EQ(check.lines, (Lines{TailWarning(count), oneWarning}));
    } else {
      ASSERT_EQ(check.lines.size(), 2u);
      EXPECT_EQ(check.lines[0], "QKT.CNF:16:35: warning: " + count +
                                    " after the stamp's line, never read, which a save drops");
    }

    tail = {};
    const PrintReport print = PrintConfig(files);
    const PrintReport expected = PrintExample();
    EXPECT_EQ(print.status, expected.status);
    EXPECT_EQ(print.lines, expected.lines);
    EXPECT_EQ(tail.reads, 1);
  }
}

// A source without a size that ends after the stamp's line: one read finds its end.
TEST(AfterStampTest, ASourceThatEndsAfterTheStampIsClean) {
  ReadCount tail;
  testing::OneFileSystem files([&] { return std::make_unique<EndlessFile>(example, 0, tail); });
  const CheckReport check = CheckConfig(files);
  EXPECT_EQ(check.status, ExitStatus::clean);
  EXPECT_EQ(check.lines, Lines{"QKT.CNF: loads cleanly; a save keeps every value as it is"});
  EXPECT_EQ(tail.reads, 1);
}

// A source that never ends and holds no field as the layout has it (as a device would, which
// the file system no longer opens): every field reads 255 bytes of it, the load completes, and
// the reading stops a byte past the stamp.
TEST(AfterStampTest, ASourceThatNeverEndsIsReadUpToTheStamp) {
  ReadCount count;
  ReadCount tail;
  testing::OneFileSystem files([&] {
    return std::make_unique<CountedFile>(std::make_unique<EndlessFile>("", block, tail), count);
  });

  const ObservedLoad load = ObserveLoad(files);
  ASSERT_FALSE(load.failure);
  ASSERT_TRUE(load.stop);
  EXPECT_TRUE(load.stop->atLeast);
  EXPECT_LE(count.bytes, load.stop->where.offset + block);

  const CheckReport check = CheckConfig(files);
  EXPECT_EQ(check.status, ExitStatus::warnings);
  ASSERT_GE(check.lines.size(), 2u);
  const std::string& tailLine = check.lines[check.lines.size() - 2];
  EXPECT_NE(tailLine.find(": warning: at least "), std::string::npos) << tailLine;
  EXPECT_NE(tailLine.find(" after the stamp's line"), std::string::npos) << tailLine;

  count = {};
  EXPECT_EQ(PrintConfig(files).status, 0);
  EXPECT_LE(count.bytes, load.stop->where.offset + block);
}

}  // namespace
}  // namespace vantorel

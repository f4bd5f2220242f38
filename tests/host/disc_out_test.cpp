// The sample disc's file writer: a file is written only when its bytes differ from what stands there.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "disc/disc_out.h"
#include "fileio/fileio.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

TEST(DiscOut, RewritesAFileOnlyWhenItsBytesDiffer) {
  const fs::path dir = ToolScratch();
  const fs::path file = dir / "DATA" / "A.BIN";
  // A day back, so a write made during the test cannot carry the same time.
  const fs::file_time_type old = fs::file_time_type::clock::now() - std::chrono::hours(24);
  struct Case {
    const char* what;
    std::string bytes;
    bool rewritten;
  };
  // The cases run in order on one file, each meeting the bytes the last one left: "abce" finds
  // "abcd", equal in length, so comparing sizes alone would fail here.
  const Case cases[] = {
      {"new file (its folder made)", "abcd", true},
      {"the same bytes", "abcd", false},
      {"as many bytes, one differs", "abce", true},
      {"one byte more", "abcef", true},
      {"no bytes", "", true},
      {"no bytes again", "", false},
  };
  for (const Case& c : cases) {
    // Backdating makes a rewrite show in the file's time without waiting; the first case has no
    // file yet, and creating it gives a time other than old.
    if (fs::exists(file)) fs::last_write_time(file, old);
    ASSERT_TRUE(disc_out::put(dir, "DATA/A.BIN", c.bytes.data(), c.bytes.size())) << c.what;
    std::string now;
    ASSERT_TRUE(fileio::read(file.string(), &now)) << c.what;
    EXPECT_EQ(now, c.bytes) << c.what;
    EXPECT_EQ(fs::last_write_time(file) != old, c.rewritten) << c.what;
  }
}

}  // namespace

/*
 * Checks how a source path is shortened for reports, and that the assert and abort macros record a
 * count, a message, and the file and line they stand on. The hook records are global, so they are
 * reset before they are counted.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/vost_assert.h"

namespace {

TEST(AssertHooks, SourceNamesStartAtTheProjectsSourceFolder) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"/work/vost/src/ui2d/s_fntras.cpp", "src/ui2d/s_fntras.cpp"},
      {"../src/core/vost.cpp", "src/core/vost.cpp"},
      {"src/core/vost.cpp", "src/core/vost.cpp"},
      {"/home/src/build/src/state/vost_dat.cpp", "src/state/vost_dat.cpp"},  // the last src/ counts
      {"/tmp/mysrc/x.cpp", "/tmp/mysrc/x.cpp"},                              // only a whole folder name
      {"x.cpp", "x.cpp"},
  };
  for (const Case& c : cases) EXPECT_STREQ(vostSourceName(c.path), c.name) << c.path;
}

TEST(AssertHooks, TheMacrosReportTheirOwnFileAndLine) {
  vost_hooks_reset();
  // The macro must stay on the line right after this one, or the expected number is wrong. The
  // same holds for abortLine.
  const s32 assertLine = __LINE__ + 1;
  VOST_ASSERT_FAIL();
  EXPECT_EQ(vost_assert_count(), 1u);
  EXPECT_EQ(vost_last_hook_line(), assertLine);
  EXPECT_NE(std::string(vost_last_hook_file()).find("vost_assert_test.cpp"), std::string::npos);
  const s32 abortLine = __LINE__ + 1;
  VOST_ABORT("Cannot go on");
  EXPECT_EQ(vost_abort_count(), 1u);
  EXPECT_STREQ(vost_last_abort_message(), "Cannot go on");
  EXPECT_EQ(vost_last_hook_line(), abortLine);
  vost_hooks_reset();
  EXPECT_STREQ(vost_last_hook_file(), "");
}

}  // namespace

// The mini-game's file writer (mkrf) on bad input and on files it cannot write: one line on stderr
// naming the problem, a non-zero exit, and no file cut short under its name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

TEST(MkrfTool, BadInputAndOutputEndWithOneLineAndNoFile) {
  std::string ttf;
  for (const char* dir : {"/usr/share/fonts/opentype/ipafont-gothic", "/usr/share/fonts/truetype/ipafont-gothic"})
    if (fs::exists(fs::path(dir) / "ipag.ttf")) ttf = (fs::path(dir) / "ipag.ttf").string();
  ASSERT_FALSE(ttf.empty()) << "ipag.ttf is where the build found it";
  struct Case {
    const char* what;
    const char* before;  // shell commands before the tool
    std::string args;
    int code;
    const char* out;
  } cases[] = {
      {"a missing font", "", "disc missing.ttf", 1, "mkrf: cannot open missing.ttf\n"},
      {"a file in the way of a folder", "mkdir -p disc/ADV/RF; : >disc/ADV/RF/SCENARIO;", "disc '" + ttf + "'", 1,
       "mkrf: cannot write disc/ADV/RF/SCENARIO/RF01.ENM\n"},
      {"a file larger than the size limit", "ulimit -f 1;", "disc '" + ttf + "'", 1,
       "mkrf: cannot write disc/ADV/RF/SCENARIO/RF01.ENM\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = ToolScratch();
    const ToolRun r = RunTool("minigame/mkrf", c.args, dir, c.before);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, c.out);
    for (const char* name : {"disc/ADV/RF/SCENARIO/RF01.ENM", "disc/ADV/RF/SCENARIO/RF01.ENM.tmp"})
      EXPECT_FALSE(fs::is_regular_file(dir / name)) << name;
  }
}

}  // namespace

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
  const std::vector<ToolCase> cases = {
      {"a missing font", "", "disc missing.ttf", 1, "mkrf: cannot open missing.ttf\n"},
      {"a file in the way of a folder", "mkdir -p disc/ADV/RF; : >disc/ADV/RF/SCENARIO;", "disc '" + ttf + "'", 1,
       "mkrf: cannot write disc/ADV/RF/SCENARIO/RF01.ENM\n"},
      {"a file larger than the size limit", "ulimit -f 1;", "disc '" + ttf + "'", 1,
       "mkrf: cannot write disc/ADV/RF/SCENARIO/RF01.ENM\n"},
  };
  RunToolCases("minigame/mkrf", cases, {"disc/ADV/RF/SCENARIO/RF01.ENM"}, [](const fs::path&) {});
}

}  // namespace

// The scene assembler's command (advasm) on bad input and on output that cannot be written: one line
// on stderr naming the problem, a non-zero exit, and no file left that looks like a good one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

TEST(AdvAsmTool, BadInputAndOutputEndWithOneLineAndNoFile) {
  const std::vector<ToolCase> cases = {
      {"a missing source", "", "missing.adv out", 1, "advasm: cannot read missing.adv\n"},
      {"a folder for the source", "mkdir dir;", "dir out", 1, "advasm: cannot read dir\n"},
      {"a folder to check", "mkdir dir;", "--check dir dir", 1, "advasm: cannot read dir or dir\n"},
      {"no source", "", "", 2, "usage: advasm SOURCE [OUT] | advasm --check FILE.MTX FILE.QZF\n"},
      // Ruby markup the game cannot pair, which it would show as text.
      {"a ruby without its end", "printf 'phase 0\\n> l漢字(かんじ\\nnext end\\n' >ruby.adv;", "ruby.adv out", 1,
       "advasm: ruby.adv: line 2: a ruby without its end: a ruby is written l BASE(READING)\n"},
      {"a reading without its ruby", "printf 'phase 0\\n> 漢字(かんじ)\\nnext end\\n' >ruby.adv;", "ruby.adv out", 1,
       "advasm: ruby.adv: line 2: '(' out of its place: a ruby is written l BASE(READING)\n"},
      {"a plate's ruby without its reading", "printf 'phase 0\\nspeaker l級友\\nnext end\\n' >ruby.adv;",
       "ruby.adv out", 1, "advasm: ruby.adv: line 2: a ruby without its end: a ruby is written l BASE(READING)\n"},
      {"a pair whose branch file is cut short",
       "'" + ToolPath("adv/advasm") + "' scene.adv pair && head -c 100 pair.QZF >cut.QZF;", "--check pair.MTX cut.QZF", 1,
       "advasm: pair.MTX, cut.QZF: a phase record runs past the branch file\n"},
      {"a full device for both files", "ln -s /dev/full out.MTX; ln -s /dev/full out.QZF;", "scene.adv out", 1,
       "advasm: cannot write out.MTX or out.QZF\n"},
      {"a folder in the way of the second file", "mkdir out.QZF;", "scene.adv out", 1,
       "advasm: cannot write out.MTX or out.QZF\n"},
      {"files larger than the size limit", "ulimit -f 1;", "scene.adv out", 1,
       "advasm: cannot write out.MTX or out.QZF\n"},
  };
  RunToolCases("adv/advasm", cases, {"out.MTX", "out.QZF"}, [&](const fs::path& dir) {
    fs::copy_file(fs::path(VOST_SOURCE_DIR) / "tools/disc/data/adv/ms02_00.adv", dir / "scene.adv");
  });
}

}  // namespace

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
      // The message window and the plates write in columns of 16 glyphs; a name code counts at the
      // most it becomes (pn: a given name of three), a ruby's reading not at all.
      {"a line past the window's column",
       "printf 'phase 0\\n> 短い行。\\nnext 1\\nphase 1\\n> あいうえおかきくけこさしすせそたち\\nnext end\\n' >long.adv;",
       "long.adv out", 1,
       "advasm: long.adv: line 5: phase 1: a line of 17 glyphs runs past the message window's column of 16\n"},
      {"a name code that would carry a line past it", "printf 'phase 0\\n> あいうえおかきくけこさしすせpn\\nnext end\\n' >long.adv;",
       "long.adv out", 1,
       "advasm: long.adv: line 2: phase 0: a line of 17 glyphs runs past the message window's column of 16\n"},
      {"a speaker past the plate's column", "printf 'phase 0\\nspeaker あいうえおかきくけこさしすせそ\\nnext end\\n' >long.adv;",
       "long.adv out", 1, "advasm: long.adv: line 2: phase 0: a speaker plate of 17 glyphs runs past its column of 16\n"},
      {"a place past the plate's column", "printf 'phase 0\\nplace あいうえおかきくけこさしすせそたち\\nnext end\\n' >long.adv;",
       "long.adv out", 1, "advasm: long.adv: line 2: phase 0: a place plate of 17 glyphs runs past its column of 16\n"},
      {"a fourth line on a page", "printf 'phase 0\\n> 一\\n> 二\\n> 三\\n> 四\\nnext end\\n' >long.adv;", "long.adv out", 1,
       "advasm: long.adv: line 5: phase 0: a page holds at most the message window's three lines; start a new page "
       "with a blank line\n"},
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

// The longest line, plates and pages that fit are taken: 16 glyphs with a ruby's reading beside them
// and name codes at their most, a speaker of 14 between its brackets, three lines.
TEST(AdvAsmTool, WhatFitsTheWindowIsTaken) {
  const std::vector<ToolCase> cases = {
      {"columns filled to the end",
       "printf 'phase 0\\nplace あいうえおかきくけこさしすせそた\\nspeaker あいうえおかきくけこさしすせ\\n"
       "> あいうえおかきくけこさしすpn\\n> l漢字(かんじかんじかんじ)いうえおかきくけこさしすせそ\\n> pmpnpx一二三\\nnext end\\n' "
       ">fits.adv;",
       "fits.adv out", 0, ""},
  };
  RunToolCases("adv/advasm", cases, {}, [](const fs::path&) {});
}

}  // namespace

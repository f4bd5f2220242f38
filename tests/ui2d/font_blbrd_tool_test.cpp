// The build's generators of the 2D layer's data, the billboard tables (mkblbrd) and the fonts
// (mkfont), on an output they cannot write: one line on stderr naming the file, a non-zero exit, and
// no file cut short under its name (the build would take it for done and compile half a table).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

// The free Japanese font the build draws the fonts from.
std::string JpFont() {
  for (const char* dir : {"/usr/share/fonts/opentype/ipafont-gothic", "/usr/share/fonts/truetype/ipafont-gothic"})
    if (fs::exists(fs::path(dir) / "ipag.ttf")) return (fs::path(dir) / "ipag.ttf").string();
  return "";
}

struct Case {
  const char* what;
  const char* before;  // shell commands before the tool
  const char* args;
  int code;
  const char* out;
  const char* absent;  // a file that must not stand whole or cut short
};

void RunCases(const char* tool, const std::string& prefix, const Case* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const fs::path dir = ToolScratch();
    fs::create_directories(dir / "out");
    const ToolRun r = RunTool(tool, prefix + c.args, dir, c.before);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_FALSE(fs::is_regular_file(dir / c.absent)) << c.absent;
    EXPECT_FALSE(fs::is_regular_file(dir / (std::string(c.absent) + ".tmp"))) << c.absent << ".tmp";
  }
}

TEST(BlbrdTool, AnOutputThatCannotBeWrittenEndsWithOneLineAndNoFile) {
  const Case cases[] = {
      {"a missing folder", "", "no", 1, "mkblbrd: cannot write no/blbrd_data.cpp\n", "no/blbrd_data.cpp"},
      {"a full device", "ln -s /dev/full out/blbrd_data.cpp;", "out", 1, "mkblbrd: cannot write out/blbrd_data.cpp\n",
       "out/blbrd_data.cpp"},
      {"a file larger than the size limit", "ulimit -f 8;", "out", 1, "mkblbrd: cannot write out/blbrd_data.cpp\n",
       "out/blbrd_data.cpp"},
  };
  RunCases("blbrd/mkblbrd", "", cases, std::size(cases));
}

TEST(FontTool, BadInputAndOutputEndWithOneLineAndNoFile) {
  const std::string ttf = JpFont();
  ASSERT_FALSE(ttf.empty()) << "ipag.ttf is where the build found it";
  const Case bad[] = {
      {"a missing font", "", "missing.ttf out", 1, "mkfont: cannot open missing.ttf\n", "out/SysFontAll.fnt"},
      {"a font cut short", "head -c 1000 '" __FILE__ "' >cut.ttf;", "cut.ttf out", 1, "mkfont: cannot open cut.ttf\n",
       "out/SysFontAll.fnt"},
  };
  RunCases("font/mkfont", "", bad, std::size(bad));
  // The two font files are over 700 KB and 1.5 MB, the compiled-in source over 2 MB (limits are in
  // blocks of 512 bytes).
  const Case out[] = {
      {"a missing folder", "", "no", 1, "mkfont: cannot write into no\n", "no/SysFontAll.fnt"},
      {"a font file larger than the size limit", "ulimit -f 2000;", "out", 1, "mkfont: cannot write into out\n",
       "out/AdvFontAll.fnt"},
      {"a full device for the source", "ln -s /dev/full out/font_data.cpp;", "out", 1,
       "mkfont: cannot write out/font_data.cpp\n", "out/font_data.cpp"},
      {"a source larger than the size limit", "ulimit -f 4000;", "out", 1, "mkfont: cannot write out/font_data.cpp\n",
       "out/font_data.cpp"},
  };
  RunCases("font/mkfont", "'" + ttf + "' ", out, std::size(out));
}

}  // namespace

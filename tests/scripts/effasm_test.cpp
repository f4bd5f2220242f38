// The effect-script assembler: what it writes for a readable source, and the linter's refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "adv/effasm.h"
#include "tool_run.h"

namespace {

TEST(EffAsm, WritesTheTextWithoutBlanksAndTheLabelIndex) {
  effasm::Result r = effasm::assemble(
      "# a comment\n"
      "KEY_SET# GO,3   # jump on CIRCLE\n"
      ":GO,\n"
      "MES 0 SET{ X 10 Y 20 WORD あい SETEND}\n"
      "JMP# END2,\n"
      ":END2,\n"
      "END\n");
  ASSERT_TRUE(r.ok()) << r.errors.front();
  // The '#' that ends KEY_SET# and JMP# stays, while the comments go. The two kana come out as
  // Shift-JIS, two bytes each.
  const std::string want = std::string("KEY_SET#GO,3:GO,MES0SET{X10Y20WORD") + "\x82\xa0\x82\xa2" + "SETEND}JMP#END2,:END2,END";
  // The size comes first because the next check cuts off the last byte, a closing zero that is
  // tested on its own.
  ASSERT_EQ(r.qze.size(), want.size() + 1);
  EXPECT_EQ(std::string(r.qze.begin(), r.qze.end() - 1), want);
  EXPECT_EQ(r.qze.back(), 0);
  // One count byte, then 31 bytes for each label: a statement number and the name, ended by a
  // zero.
  ASSERT_EQ(r.esf.size(), 1u + 2 * 31);
  EXPECT_EQ(r.esf[0], 2);
  // Statements count from 1 and labels are not counted: KEY_SET# is 1, MES 2, JMP# 3 and END 4. GO
  // therefore gives 2 and END2 gives 4, the statement after each label.
  EXPECT_EQ(r.esf[1], 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r.esf[2])), "GO");
  EXPECT_EQ(r.esf[32], 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r.esf[33])), "END2");
}

TEST(EffAsm, LinterRefusals) {
  struct Row {
    const char* src;
    // A piece of the expected message. The length rows stand one past the limit: the label A to O
    // and the row of kana both have 15 characters.
    const char* why;
  } rows[] = {
      {"FLAG_ON 1\n", "the script ends without END"},
      {"HELLO 1\nEND\n", "no statement keyword"},
      {"MOVE_IT\nEND\n", "no statement keyword"},
      {"FLASH 1 2,3,4,5,6\nEND\n", "two numbers with only blanks"},
      {":ABCDEFGHIJKLMNO,\nEND\n", "is not a name of 1 to 14"},
      {":A,\n:A,\nEND\n", "stands twice"},
      {"JMP# NOPE,\nEND\n", "no label \"NOPE\""},
      // Without its ',' the game reads the label name on into the next statements (here END).
      {"JMP# A\n:A,\nEND\n", "JMP# names its label closed by ','"},
      {":A,\nKEY_SET# A\nEND\n", "KEY_SET# names its label closed by ','"},
      {":A,\nCOMP_SET# A\nEND\n", "COMP_SET# names its label closed by ','"},
      {"R_JUMP# A,#A,#A,#A,#A,6\n:A,\nEND\n", "chooses among 1 to 5"},
      {"R_JUMP# A,#A,\n:A,\nEND\n", "five label names"},
      {"IF(F3,ON) FLAG_ON 2}\nEND\n", "an IF is written"},
      {"IF(F3,ON),FLAG_ON 2\nEND\n", "ends with '}'"},
      {"MES 0 WORD abcSETEND}\nEND\n", "not two bytes"},
      {"MES 0 WORD あいうえおかきくけこさしすせそ SETEND}\nEND\n", "more than 14"},
      {"MES 0 WORD あい X 1 SETEND}\nEND\n", "followed by a sub-keyword that begins with S"},
      {"ID_OBJ 0 SETEND\nEND\n", "SETEND}"},
  };
  for (const Row& row : rows) {
    effasm::Result r = effasm::assemble(row.src);
    // An accepted source stops the test here, because front() below needs at least one error.
    ASSERT_FALSE(r.ok()) << row.src;
    bool found = false;
    for (const std::string& e : r.errors) found = found || e.find(row.why) != std::string::npos;
    EXPECT_TRUE(found) << row.src << " gave " << r.errors.front();
  }
}

// The command (effasm) on bad input and on output that cannot be written: one line on stderr naming
// the problem, a non-zero exit, and no file left that looks like a good one.
TEST(EffAsm, ToolRefusesBadInputAndOutputWithOneLineAndNoFile) {
  namespace fs = std::filesystem;
  // In the last case 40 labels make an index of 1 + 40 * 31 = 1241 bytes, over the limit whether
  // ulimit counts blocks of 512 or 1024 bytes, while the text of 195 bytes fits. The failure then
  // comes from the second file alone.
  const std::vector<ToolCase> cases = {
      {"a folder for the source", "mkdir dir;", "dir out", 1, "effasm: cannot read dir\n"},
      {"a full device for both files", "ln -s /dev/full out.QZE; ln -s /dev/full out.ESF;", "script.eff out", 1,
       "effasm: cannot write out.QZE or out.ESF\n"},
      {"a folder in the way of the second file", "mkdir out.ESF;", "script.eff out", 1,
       "effasm: cannot write out.QZE or out.ESF\n"},
      {"files larger than the size limit",
       "for i in $(seq 40); do echo :L$i,; done >big.eff; echo END >>big.eff; ulimit -f 1;", "big.eff out", 1,
       "effasm: cannot write out.QZE or out.ESF\n"},
  };
  RunToolCases("adv/effasm", cases, {"out.QZE", "out.ESF"}, [&](const fs::path& dir) {
    fs::copy_file(fs::path(VOST_SOURCE_DIR) / "tools/disc/data/adv/eff/eff0001.eff", dir / "script.eff");
  });
}

}  // namespace

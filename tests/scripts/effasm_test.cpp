// The effect-script assembler: what it writes for a readable source, and the linter's refusals.
#include <gtest/gtest.h>

#include <string>

#include "adv/effasm.h"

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
  const std::string want = std::string("KEY_SET#GO,3:GO,MES0SET{X10Y20WORD") + "\x82\xa0\x82\xa2" + "SETEND}JMP#END2,:END2,END";
  ASSERT_EQ(r.qze.size(), want.size() + 1);
  EXPECT_EQ(std::string(r.qze.begin(), r.qze.end() - 1), want);
  EXPECT_EQ(r.qze.back(), 0);
  ASSERT_EQ(r.esf.size(), 1u + 2 * 31);
  EXPECT_EQ(r.esf[0], 2);
  EXPECT_EQ(r.esf[1], 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r.esf[2])), "GO");
  EXPECT_EQ(r.esf[32], 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r.esf[33])), "END2");
}

TEST(EffAsm, LinterRefusals) {
  struct Row {
    const char* src;
    const char* why;
  } rows[] = {
      {"FLAG_ON 1\n", "the script ends without END"},
      {"HELLO 1\nEND\n", "no statement keyword"},
      {"MOVE_IT\nEND\n", "no statement keyword"},
      {"FLASH 1 2,3,4,5,6\nEND\n", "two numbers with only blanks"},
      {":ABCDEFGHIJKLMNO,\nEND\n", "is not a name of 1 to 14"},
      {":A,\n:A,\nEND\n", "stands twice"},
      {"JMP# NOPE,\nEND\n", "no label \"NOPE\""},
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
    ASSERT_FALSE(r.ok()) << row.src;
    bool found = false;
    for (const std::string& e : r.errors) found = found || e.find(row.why) != std::string::npos;
    EXPECT_TRUE(found) << row.src << " gave " << r.errors.front();
  }
}

}  // namespace

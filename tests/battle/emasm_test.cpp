// The enemy script assembler's linter, and the quarter ahead of the hero that battle queries test
// dungeon objects in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/d_collis.h"
#include "battle/emasm.h"

namespace {

// Runs tables of small cases through the enemy script assembler and through the test for objects
// ahead of the hero. Script text goes into emasm::assemble, which gives back a byte stream and a
// list of errors; a script with a fault must yield errors and an empty stream. The packing test
// then reads the stream's bytes directly, and the last test calls D_COLLIS_IsAhead without any
// script.
struct LintCase {
  const char* name;
  const char* source;
  const char* error;  // a part of the first error; null: assembles
};

// Each faulty row is built so that its own fault is the first one reported, since only the first
// error is compared. The range rows sit just past the limit: 256 after a byte's 255, 65536 after
// 65535.
const LintCase kLint[] = {
    {"a whole script", "create:\n threads 1\n sprite 4\n selsprite 4\n return\n", nullptr},
    {"no create label", "init:\n return\n", "no \"create\" label"},
    {"an unknown command", "create:\n fly 3\n", "unknown command \"fly\""},
    {"a byte out of range", "create:\n threads 256\n", "\"256\" is not a byte"},
    {"a 16-bit value out of range", "create:\n wait 65536\n", "is not a 16-bit value"},
    {"a jump to nowhere", "create:\n jump away\n", "no label \"away\""},
    {"too few operands", "create:\n place 1.0 2.0\n", "place takes 3 operands"},
    {"not a number", "create:\n height tall\n", "\"tall\" is not a number"},
    {"a sprite id nobody gives", "create:\n sprite 1\n selsprite 2\n", "no sprite is given id 2"},
    {"a frame id nobody gives", "create:\n frame 1\n selframe 3\n", "no frame is given id 3"},
    {"an effect not in the list", "create:\n effects 1\n addeffect 20 1\n effect 0 44 0\n", "effect 44 is not in the effect list"},
    {"an effect slot past 16", "create:\n effects 1\n addeffect 20 1\n effect 17 20 0\n", "effect slot beyond 16"},
    {"a label defined twice", "create:\n nop 0\ncreate:\n nop 1\n", "defined twice"},
    {"a label with nothing after it", "create:\n nop 0\nend:\n", "ends the script without a command"},
};

TEST(EmAsm, TheLinterNamesTheLineAndTheFault) {
  for (const LintCase& c : kLint) {
    const emasm::Result r = emasm::assemble(c.source);
    if (!c.error) {
      EXPECT_TRUE(r.errors.empty()) << c.name << ": " << (r.errors.empty() ? "" : r.errors.front());
      EXPECT_FALSE(r.stream.empty()) << c.name;
      continue;
    }
    // This has to stop the test, because front() on an empty list is undefined.
    ASSERT_FALSE(r.errors.empty()) << c.name;
    EXPECT_NE(r.errors.front().find(c.error), std::string::npos) << c.name << ": " << r.errors.front();
    EXPECT_TRUE(r.stream.empty()) << c.name << ": nothing is written";
  }
  // The line is named.
  const emasm::Result r = emasm::assemble("create:\n nop 0\n\n jump gone\n");
  ASSERT_FALSE(r.errors.empty());
  EXPECT_EQ(r.errors.front().rfind("4: ", 0), 0u) << r.errors.front();
}

TEST(EmAsm, OperandsArePackedWithoutGaps) {
  const emasm::Result r = emasm::assemble("create:\n fade 7 513\n return\n");
  ASSERT_TRUE(r.errors.empty());
  // Header 12, one label record of 4 + 4 + 1 + 6, then op 10, u8 7, u16 513, op 1.
  const std::vector<uint8_t> code(r.stream.begin() + 27, r.stream.end());
  // 513 is 0x0201 and is stored low byte first, as 1 then 2. It begins at stream offset 29, an odd
  // address, so any alignment padding would shift the bytes after the 7.
  EXPECT_EQ(code, (std::vector<uint8_t>{10, 7, 1, 2, 1}));
}

// Facing 0 looks towards -y, 1 towards -x, 2 towards +y and 3 towards +x. An object is ahead when
// its forward distance is above zero and at least its sideways distance: facing 3 with 5,-5 is 5
// forward and 5 aside, so it counts, while the hero's own spot at 0,0 does not.
TEST(BattleCollis, ObjectsAheadOfTheHero) {
  struct Ahead {
    int facing, dx, dy;
    bool ahead;
  } cases[] = {
      {2, 1, 3, true},    // three ahead, one to the side
      {2, 3, 2, false},   // two ahead, three to the side
      {2, 2, 2, true},    // on the diagonal
      {2, 0, -1, false},  // behind
      {0, 0, -4, true},   {0, -1, 1, false}, {1, -2, 1, true}, {1, 2, 0, false}, {3, 5, -5, true}, {3, 0, 0, false},
  };
  for (const Ahead& c : cases)
    EXPECT_EQ(D_COLLIS_IsAhead(c.facing, c.dx, c.dy) != 0, c.ahead) << c.facing << " " << c.dx << "," << c.dy;
}

}  // namespace

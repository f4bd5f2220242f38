// The assembler's rules for dungeon words.
#include <gtest/gtest.h>

#include <string>

#include "adv/effasm.h"

namespace {

// Commas matter here: a label's name ends at its comma, so #L with none is refused as a bad label,
// not as an unknown one. ABCDEFGHIJKLMNO has 15 characters, one over the limit.
TEST(DngAsm, DungeonWordsAreCheckedForTheirWordArgumentsAndLabels) {
  struct Case {
    const char* line;
    // Part of the message expected in the first error, not its whole text.
    const char* refused;  // 0: accepted
  } cases[] = {
      {"D_SET_OBJ 10,1,0,3,3,2", nullptr},
      {"D_CK_OPEN_BOX#L,104,2", nullptr},
      {"D_CK_MADAME#L,", nullptr},
      {"D_CK_P_TARNEND -1,#L,", nullptr},
      {"D_PUT_BAG", nullptr},
      {"D_SET_OBJX 10,1,0,3,3,2", "takes 6 numbers"},
      {"D_NOT_THERE 1", "is no dungeon word"},
      {"D_SET_OBJ 10,1,0,3,3", "takes 6 numbers"},
      {"D_SET_OBJ 10,1,0,3,3,2,9", "takes 6 numbers"},
      {"D_SET_OBJ 10,1,,3,3,2", "takes 6 numbers"},
      {"D_SET_OBJ 10,1, 0,3,3,2", "a blank after a separator"},
      {"D_CK_OPEN_BOX#NOWHERE,104,2", "no label \"NOWHERE\""},
      {"D_CK_OPEN_BOX#ABCDEFGHIJKLMNO,104,2", "label of 1 to 14 characters"},
      {"D_CK_MADAME#L", "label of 1 to 14 characters"},
      {"D_CK_P_TARNEND#L,", "turn number first"},
      {"D_CK_P_TARNEND 2,L", "label of 1 to 14 characters"},
      {"D_PUT_BAG 3", "takes 0 numbers"},
  };
  for (const Case& c : cases) {
    // Each line is assembled inside a small script that defines the label L after the first END.
    // References to L therefore resolve, while NOWHERE has no target.
    const effasm::Result r = effasm::assemble(std::string(c.line) + "\nEND\n:L,\nEND\n");
    if (!c.refused) {
      EXPECT_TRUE(r.ok()) << c.line << ": " << (r.ok() ? "" : r.errors.front());
    } else {
      ASSERT_FALSE(r.ok()) << c.line;
      EXPECT_NE(r.errors.front().find(c.refused), std::string::npos) << c.line << ": " << r.errors.front();
    }
  }
}

}  // namespace

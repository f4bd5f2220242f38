// The memory-card test menu on a temporary card: its list, the directory browser, format, unformat,
// and the format question after a save onto an unformatted card.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/bare_game_fixture.h"
#include "core/h_memcrd.h"
#include "core/memcrd_fixture.h"
#include "core/h_memcrd_test.h"
#include "platform/mc/mc.h"
#include "ui2d/h_dbprt.h"

namespace {

namespace fs = std::filesystem;

class MemCrdMenuTest : public CardGameTest {
 protected:
  void SetUp() override {
    CardGameTest::SetUp();
    menu = startH_MrmCrdTest(owner);
    ASSERT_NE(menu, nullptr);
    for (int i = 0; i < 3; ++i) Idle();
  }
  MemCrdTestWork* W() { return static_cast<MemCrdTestWork*>(menu->data); }
  // A row of the text grid as the menu writes it (the frame clears the grid after drawing it, so the
  // menu's step is run here on a clear grid, with no button down).
  std::string row(s32 r) {
    H_DbgPrtCls();
    H_MemCrdTest(menu);
    std::string s = H_DbgGridRow(r);
    H_DbgPrtCls();
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  void choose(u16 command) {
    while (W()->cursor > command) press(PAD_UP);
    while (W()->cursor < command) press(PAD_DOWN);
    press(PAD_CIRCLE);
  }
  bool until_menu(int limit = 3000) {
    for (int i = 0; i < limit && W()->state != 1; ++i) Idle();
    return W()->state == 1;
  }
  ProcessRecord* menu = nullptr;
};

TEST_F(MemCrdMenuTest, ListsItsCommandsAndKeepsTheCursorInside) {
  hold(0);
  Idle();
  EXPECT_EQ(row(3), "    MEMORY CARD TEST");
  EXPECT_EQ(row(5), "    #SAVE");
  EXPECT_EQ(row(13), "     EXIT");
  press(PAD_UP);
  EXPECT_EQ(W()->cursor, 0);
  for (int i = 0; i < 12; ++i) press(PAD_DOWN);
  EXPECT_EQ(W()->cursor, 8);
  press(PAD_CIRCLE);  // EXIT
  EXPECT_TRUE(until_gone("H_MemCrdTest", 5));
}

TEST_F(MemCrdMenuTest, SaveListFormatAndUnformatTheCard) {
  choose(5);  // WRITE 7499: the test directory at 7,617,536 bytes
  ASSERT_TRUE(until_menu(5000));
  EXPECT_EQ(fs::file_size(card + "/DEZIDU-99999Save/99999-70382Save"), 7617536u);
  EXPECT_EQ(fs::file_size(card + "/DEZIDU-99999Save/icon.sys"), 964u);

  choose(4);  // GET DIR
  for (int i = 0; i < 20 && W()->state == 16 && mem_card_mode != 3; ++i) Idle();
  ASSERT_EQ(mem_card_mode, 3);
  EXPECT_EQ(mem_card_dir_count, 1);
  for (int i = 0; i < 5; ++i) press(PAD_DOWN);
  EXPECT_EQ(mem_card_dir_cursor, 0) << "the cursor stays on the listed entries";
  EXPECT_EQ(row(5), "    #DEZIDU-99999Save");
  press(PAD_CIRCLE);  // into the folder: listed again from there
  for (int i = 0; i < 20 && mem_card_mode != 3; ++i) Idle();
  EXPECT_EQ(mem_card_dir_count, 5);  // ".", "..", "99999-70382Save", "icon.sys", "test.ico"
  for (int i = 0; i < 40; ++i) press(PAD_DOWN);
  EXPECT_EQ(mem_card_dir_cursor, 4);
  hold(0);
  Idle();
  EXPECT_EQ(row(9), "    #test.ico");
  press(PAD_START);
  ASSERT_TRUE(until_menu());

  choose(3);  // UNFORMAT
  press(PAD_START);
  press(PAD_CIRCLE);
  ASSERT_TRUE(until_menu());
  EXPECT_TRUE(fs::exists(card + "/.unformatted"));
  EXPECT_FALSE(fs::exists(card + "/DEZIDU-99999Save"));

  // A save onto the unformatted card fails after its checks and asks whether to format.
  choose(0);
  for (int i = 0; i < 400 && W()->state != 5; ++i) Idle();
  ASSERT_EQ(W()->state, 5);
  press(PAD_DOWN);  // YES
  press(PAD_CIRCLE);
  ASSERT_TRUE(until_menu());
  EXPECT_FALSE(fs::exists(card + "/.unformatted"));

  // SAVE keeps the settings of the last write test; FORMAT then empties the card.
  choose(0);
  ASSERT_TRUE(until_menu(5000));
  EXPECT_TRUE(fs::exists(card + "/DEZIDU-99999Save/icon.sys"));
  choose(2);
  ASSERT_TRUE(until_menu());
  EXPECT_TRUE(fs::is_empty(card));
}

}  // namespace

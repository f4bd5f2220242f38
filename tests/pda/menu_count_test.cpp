// The PDA main menu's counters: unread and total per page, and the hunter points of a dungeon run.
#include <gtest/gtest.h>

#include <string>

#include "core/vost_assert.h"
#include "pda/m_pda.h"
#include "pda/m_pda_dat.h"
#include "state/vost_dat.h"

namespace {

std::string menu(s32 page) {
  char buf[32];
  M_PDA_MenuNumStr(page, buf, sizeof buf);
  return buf;
}

TEST(PdaMenu, CountersPerPage) {
  Init_StBuff();
  St_GetPDAWork()->announce = 0;
  for (s32 page = 0; page < 5; ++page) EXPECT_EQ(menu(page), "  0/  0") << page;
  SetPDAContWork_Get(0, 0, 4);
  EXPECT_EQ(menu(0), "  1/  1");
  SetPDAContWork_Get(0, 0, 5);
  AddrPDAContWork(0, 0, 5)->flags &= ~0x4u;  // read in the viewer
  --St_GetPDAWork()->mailRecv;
  M_PDA_Flag_DelMail(4);
  EXPECT_EQ(menu(0), "  0/  1");
  SetPDAContWork_Get(1, 2, 3);
  SetPDAContWork_Get(1, 0, 0);
  EXPECT_EQ(menu(1), "  2/  2");
  M_PDA_Flag_KillEnemy(12, 0, 0);
  EXPECT_EQ(menu(2), "  1/  1");
  SetPDAContWork_GetMemo(7, 1);
  SetPDAContWork_GetMemo(8, 1);
  M_PDA_Flag_ReadMemo(4);
  EXPECT_EQ(menu(3), "  0/  2");
  SetPDAContWork_Get(4, 1, 3);
  EXPECT_EQ(menu(4), "  1/  1");
  EXPECT_EQ(menu(5), "  0/  0");
  St_GetPDAWork()->mailNum = 0xFFFFFFFFu;  // a damaged count still prints within the buffer
  EXPECT_EQ(menu(0).size(), std::string("  0/2147483647").size());
}

TEST(PdaMenu, HunterPointsOnlyInTheDungeon) {
  Init_StBuff();
  vost_hooks_reset();
  GldWork* g = GetRankWork();
  g->runPoint = 1500;
  g->runCount = 3;
  char buf[32];
  St_SetGlobalMapId(0, 0);
  M_PDA_HunterPointStr(buf, sizeof buf);
  EXPECT_STREQ(buf, "HUNTER-POINT      0");
  St_SetGlobalMapId(0, 40);
  M_PDA_HunterPointStr(buf, sizeof buf);
  EXPECT_STREQ(buf, "HUNTER-POINT   9500");
  St_SetGlobalMapId(0, 136);
  EXPECT_EQ(M_PDA_HunterPoint(), 0);
  St_SetGlobalMapId(0, 135);
  g->runCount = 9;  // outside the bonuses: reported, the last one counts
  EXPECT_EQ(M_PDA_HunterPoint(), 1500 + 64000);
  EXPECT_EQ(vost_assert_count(), 1u);
}

}  // namespace

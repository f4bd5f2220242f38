// The configuration page's settings: each wraps within its own values, the ring melody walks the
// owned list, and a stored change is read back from the store at once.
#include <gtest/gtest.h>

#include "pda/m_pda_cfg.h"
#include "pda/m_pda_dat.h"
#include "state/vost_dat.h"

namespace {

TEST(PdaCfg, SettingsWrapWithinTheirValues) {
  Init_StBuff();
  struct Case {
    const char* name;
    s32 item;
    s16 from;
    s32 dir;
    s16 to;
  } cases[] = {
      {"music volume 7, RIGHT", 1, 7, 1, 0},     {"music volume 0, LEFT", 1, 0, -1, 7},
      {"effect volume 3, RIGHT", 0, 3, 1, 4},    {"speed 1, LEFT", 2, 1, -1, 7},
      {"speed 7, RIGHT", 2, 7, 1, 1},            {"camera on, RIGHT", 3, 1, 1, 0},
      {"vibration off, LEFT", 4, 0, -1, 1},      {"sound mono, RIGHT", 5, 1, 1, 0},
      {"message icon 2, RIGHT", 6, 2, 1, 0},     {"message icon 0, LEFT", 6, 0, -1, 2},
      {"voice navigation 0, RIGHT", 7, 0, 1, 1}, {"twelfth melody, RIGHT", 8, 11, 1, 0},
      {"first melody, LEFT", 8, 0, -1, 11},      {"melody not owned starts from its number", 8, 15, -1, 11},
      {"melody not owned, RIGHT, lands on the first", 8, 15, 1, 0},
  };
  for (const Case& c : cases) {
    PDAConfigWork w{};
    GetPDAConfigWork(&w);
    s16* v[9] = {&w.volumeEffect, &w.volumeBGM, &w.kanjyoSpeed, &w.cameraEffect2walk, &w.vibration,
                 &w.soundSystem,  &w.messageIcon, &w.voiceNavi, &w.arrivalMelody};
    *v[c.item] = c.from;
    EXPECT_EQ(M_PDA_Cfg_ChgValue(&w, c.item, c.dir), c.from != c.to ? 1 : 0) << c.name;
    EXPECT_EQ(*v[c.item], c.to) << c.name;
  }
  // An owned melody past the first twelve joins the walk in number order.
  M_PDA_Flag_GetMelody(14);
  PDAConfigWork w{};
  GetPDAConfigWork(&w);
  w.arrivalMelody = 11;
  M_PDA_Cfg_ChgValue(&w, 8, 1);
  EXPECT_EQ(w.arrivalMelody, 14);
  M_PDA_Cfg_ChgValue(&w, 8, 1);
  EXPECT_EQ(w.arrivalMelody, 0);
  // Stored, the store reads the new value.
  w.volumeBGM = 0;
  M_PDA_Cfg_SetConfig(&w);
  EXPECT_EQ(GetPDAConfig_volumeBGM(), 0);
  // No owned melody (never in play: a loaded save is mended): nothing to step to.
  AddrPDAConfigWork()->melodyNum = 0;
  EXPECT_EQ(M_PDA_Cfg_ChgValue(&w, 8, 1), 0);
  EXPECT_EQ(M_PDA_Cfg_ChgValue(&w, 9, 1), 0);
}

}  // namespace

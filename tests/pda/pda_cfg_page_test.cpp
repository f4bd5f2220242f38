// The configuration page in the PDA: its opening, the cursor's wrap, a change stored and applied at
// once (the music's mixer volume follows), SELECT's defaults, the melody preview and leaving.
#include <gtest/gtest.h>

#include "core/h_snd.h"
#include "golden.h"
#include "pda/m_pda_cfg.h"
#include "pda_fixture.h"
#include "platform/adx/adxt.h"

namespace {

class PdaCfgPage : public PdaGameTest {
 protected:
  static PDACfgPageWork* Page() { return Work<PDACfgPageWork>("M_PDA_ConfigProc"); }
  // Opens the PDA and the configuration page (the menu's last icon); true once it takes input.
  bool Open() {
    if (!startM_PDAProc(nullptr) || !MenuReady()) return false;
    Tap(PAD_LEFT);
    Tap(PAD_DOWN);
    Tap(PAD_CIRCLE);
    return Until([] { return Page() && Page()->state == 3; }, 200);
  }
};

TEST_F(PdaCfgPage, RightOnFullMusicVolumeGivesSilenceAtOnce) {
  ReqBgm(5);
  RunFrames(5);
  ASSERT_TRUE(Open());
  EXPECT_EQ(Page()->item, 0);
  Step(0);
  EXPECT_GOLDEN("pda", "config", 512, 448, Picture().rgba);
  Tap(PAD_DOWN);
  EXPECT_EQ(Page()->item, 1);
  ASSERT_EQ(AddrPDAConfigWork()->volumeBGM, 7);
  Tap(PAD_RIGHT);
  EXPECT_EQ(Page()->settings.volumeBGM, 0);
  EXPECT_EQ(AddrPDAConfigWork()->volumeBGM, 0);  // stored with the change
  ASSERT_TRUE(H_SeVoice[0].active);
  EXPECT_EQ(ADXT_GetOutVol(H_SeVoice[0].stream), H_BgmLevel(0));
  for (s32 j = 0; j < 7; ++j) EXPECT_EQ(Page()->pip[1][j]->colour[0].a, 0) << j;
  // UP from the first item wraps to the ring melody and starts its preview.
  Tap(PAD_UP);
  Tap(PAD_UP);
  EXPECT_EQ(Page()->item, PDA_CFG_MELODY);
  EXPECT_EQ(ChkSe(GetPDAMelodySe(0)), 1);
  Tap(PAD_RIGHT);
  EXPECT_EQ(AddrPDAConfigWork()->arrivalMelody, 1);
  // SELECT: the defaults, stored and applied; the owned melodies stay.
  const u16 owned = AddrPDAConfigWork()->melodyNum;
  Tap(PAD_SELECT);
  EXPECT_EQ(AddrPDAConfigWork()->volumeBGM, 7);
  EXPECT_EQ(AddrPDAConfigWork()->arrivalMelody, 0);
  EXPECT_EQ(AddrPDAConfigWork()->melodyNum, owned);
  // Leaving with CROSS keeps what is set; the menu comes back on the configuration icon.
  Tap(PAD_DOWN);  // from the ring melody round to the first item, then the music volume
  Tap(PAD_DOWN);
  Tap(PAD_LEFT);
  Tap(PAD_CROSS);
  ASSERT_TRUE(MenuReady());
  EXPECT_EQ(Menu()->select, 5);
  EXPECT_EQ(AddrPDAConfigWork()->volumeEffect, 7);
  EXPECT_EQ(AddrPDAConfigWork()->volumeBGM, 6);
}

TEST_F(PdaCfgPage, MessageIconShowsOneSpriteAndCircleLeaves) {
  ASSERT_TRUE(Open());
  for (s32 k = 0; k < 6; ++k) Tap(PAD_DOWN);
  ASSERT_EQ(Page()->item, 6);
  for (s32 v = 1; v <= 3; ++v) {
    Tap(PAD_RIGHT);
    const s32 want = v % 3;
    EXPECT_EQ(AddrPDAConfigWork()->messageIcon, want);
    for (s32 i = 0; i < 3; ++i) EXPECT_EQ(Page()->icon[i]->colour[0].a, i == want ? 255 : 0) << v << " " << i;
  }
  Tap(PAD_CIRCLE);
  EXPECT_TRUE(MenuReady());
}

}  // namespace

// The mail icon's swell when a mail arrives: the copy over the icon grows and fades out.
#include "adv_game_fixture.h"
#include "adventure/y_advicon.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"

namespace {

class MailIconTest : public AdvGameTest {};

// The swelling copy: the mail icon's picture grown past its size.
BlbrdSprite* swell_sprite() {
  for (BlbrdSprite* s = h_blbrd_ptr; s; s = s->next)
    if (s->group == 0 && s->anim == 17 && s->scaleX > 1.0f) return s;
  return nullptr;
}

TEST_F(MailIconTest, ArrivingMailSwellsAndFadesOut) {
  Y_MLIconDispCom();
  ASSERT_TRUE(Until([] { return Y_MLIconState() >= 3; }, 300));
  Y_MLIconDispCom();
  St_GetPDAWork()->mailRecv = 1;
  Y_MailIconAppearCom();
  for (int i = 0; i < 10; ++i) Step();
  BlbrdSprite* s = swell_sprite();
  ASSERT_NE(s, nullptr);
  // A fifth of the way: the colour bytes have fallen as far as the drawn alpha.
  EXPECT_GT(s->fade[0].a, 0);
  EXPECT_LT(s->fade[0].a, 255);
  for (const BlbrdRGBA& f : s->fade) EXPECT_EQ(f.a, s->colour[0].r);
  const u8 early = s->fade[0].a;
  for (int i = 0; i < 20; ++i) Step();
  EXPECT_LT(s->fade[0].a, early);
  for (int i = 0; i < 30; ++i) Step();
  EXPECT_EQ(s->fade[0].a, 0);  // the swell is over: the copy is hidden again
  St_GetPDAWork()->mailRecv = 0;
}

}  // namespace

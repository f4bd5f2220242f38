// The command icon ring: the half turn on R1 (18 frames, voices 4 and 5), the refusals, the keys by
// page, the label window's columns, the costs and the colour rebuild, and both pages as pictures.
#include <gtest/gtest.h>

#include "battle/d_cmdico.h"
#include "core/h_snd.h"
#include "dungeon/h_cmdicon.h"
#include "golden.h"
#include "pad_steps.h"
#include "state/screen_fixture.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"

namespace {

// The label window is 32 wide. A negative offset leaves its whole part as inset and cuts last by
// as much: -31.5 gives inset 31 and last 32 - 31 = 1, while -0.5 still counts as inset 0. From 0
// up, first is the offset itself, fraction kept, and last is offset + 32 but no more than the
// label's width: 20 gives 52, 40.5 stops at 64.
TEST(CmdIconRules, LabelWindowColumns) {
  struct Case {
    f32 o, w;
    CmdIconLabelSpan want;
  } cases[] = {
      {-32.0f, 64, {32, 0, 0}},  {-31.5f, 64, {31, 0, 1}}, {-10.0f, 64, {10, 0, 22}}, {-0.5f, 64, {0, 0, 32}},
      {0.0f, 64, {0, 0, 32}},    {20.0f, 64, {0, 20, 52}}, {32.0f, 64, {0, 32, 64}},  {40.5f, 64, {0, 40.5f, 64}},
      {63.5f, 64, {0, 63.5f, 64}}, {5.0f, 32, {0, 5, 32}},
  };
  for (const Case& c : cases) {
    const CmdIconLabelSpan s = H_CmdIconLabelSpan(c.o, c.w);
    EXPECT_FLOAT_EQ(s.inset, c.want.inset) << c.o << " of " << c.w;
    EXPECT_FLOAT_EQ(s.first, c.want.first) << c.o << " of " << c.w;
    EXPECT_FLOAT_EQ(s.last, c.want.last) << c.o << " of " << c.w;
  }
}

// Does no work of its own; it only stays alive so that the panel and the turn icons have a parent
// process.
ProcWord cmdicon_owner_proc(ProcessRecord*) { return PROC_CONTINUE; }

// Each test fills item slot 0 first if it needs a weapon, then calls Start, which keeps the
// panel's process in panel for the calls that follow.
class CmdIconTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so it has to be asked for
    // here before going on.
    if (HasFatalFailure()) return;
    PadSteps::HoldGameSequence();
    RunFrames(2);
    // The state is cleared before the owner and the panel exist, so item slots written by a test
    // after SetUp are what the icons read.
    Init_StBuff();
    owner = regProcess__(nullptr, 2113, "test owner", cmdicon_owner_proc, nullptr, nullptr);
  }
  // Returns once the panel is in state 3 and its last icon is in sync, or after 120 frames with a
  // failed expectation.
  CmdIconWork* Start() {
    panel = startH_CmdIconDraw(owner);
    EXPECT_NE(panel, nullptr);
    CmdIconWork* w = H_CmdIconWork(panel);
    EXPECT_TRUE(RunUntil([&] { return w->state == 3 && SyncHCmdIconDrawSub(w->icon[5]); }, 120));
    return w;
  }
  // Ids without a table row are passed over; 0xFFFF means that no id below 600 has this kind.
  static u16 FirstOfKind(u8 kind) {
    for (u16 id = 0; id < 600; ++id)
      if (const ItemTblRow* r = GetItemTblPtr(id); r && r->kind == kind) return id;
    return 0xFFFF;
  }
  // The voice last put in entry 3, counted from 2761: number 2765 reads as 4.
  static s32 Navi() { return H_SeVoice[3].number - 2761; }
  ProcessRecord* owner = nullptr;
  ProcessRecord* panel = nullptr;
};

TEST_F(CmdIconTest, R1TurnsTheRingHalfInEighteenFramesAndTheKeysFollowThePage) {
  CmdIconWork* w = Start();
  ASSERT_NE(w, nullptr);
  EXPECT_FLOAT_EQ(w->x, 420.0f);
  // Three angles on each half of the ring, 180 apart in pairs, so a half turn puts every icon on
  // another's place: 45 goes to 225, and 225 to 405 % 360 = 45.
  const f32 start[6] = {45, 90, 135, 225, 270, 315};
  for (s32 i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(H_CmdIconSubWork(w->icon[i])->block.angle, start[i]) << i;
  struct Key {
    s32 key;
    u16 page0, page1;
  } keys[] = {{0, 1, 4}, {1, 3, 6}, {2, 2, 5}, {3, 0, 0}, {-1, 0, 0}};
  for (const Key& k : keys) EXPECT_EQ(H_GetKeyCmdIconDraw(panel, k.key, nullptr), k.page0) << "key " << k.key;
  ASSERT_EQ(H_R1ChgCmdIconDraw(panel), 1);
  EXPECT_EQ(Navi(), 4);
  EXPECT_EQ(H_R1ChgCmdIconDraw(panel), 0) << "refused while the icons turn";
  EXPECT_EQ(H_GetKeyCmdIconDraw(panel, 0, nullptr), 0) << "no key while the ring moves";
  s32 frames = 0;
  // An icon counts as turned only when it is in sync and has left state 4. The cap ends a turn
  // that never finishes at 41 frames, so the count below fails instead of the test hanging.
  while (!SyncHCmdIconDrawSub(w->icon[0]) || H_CmdIconSubWork(w->icon[0])->state == 4) {
    RunFrames(1);
    if (++frames > 40) break;
  }
  EXPECT_EQ(frames, 1 + 18) << "the turn is asked in one frame and takes 18";
  for (s32 i = 0; i < 6; ++i) {
    const CmdIconSubWork* s = H_CmdIconSubWork(w->icon[i]);
    EXPECT_FLOAT_EQ(s->block.angle, f32(s32(start[i] + 180) % 360)) << i;
    EXPECT_EQ(s->state, 3);
  }
  RunFrames(1);
  // The old page stands behind with its back plates and no marks or label.
  const CmdIconSubWork* examine = H_CmdIconSubWork(w->icon[0]);
  // Plate 35 marks an icon standing behind; the front page uses 32, as the gun shows below.
  EXPECT_EQ(examine->front, 0);
  ASSERT_NE(examine->slot[0], nullptr);
  EXPECT_EQ(examine->slot[0]->anim, 35);
  EXPECT_EQ(examine->slot[1]->anim, 76);
  EXPECT_EQ(examine->button, nullptr);
  const CmdIconSubWork* gun = H_CmdIconSubWork(w->icon[5]);
  EXPECT_EQ(gun->front, 1);
  ASSERT_NE(gun->button, nullptr);
  EXPECT_EQ(gun->button->anim, 37);
  EXPECT_EQ(gun->slot[0]->anim, 32);
  for (const Key& k : keys) EXPECT_EQ(H_GetKeyCmdIconDraw(panel, k.key, nullptr), k.page1) << "key " << k.key;
  GsPicture pic = Picture();
  EXPECT_GOLDEN("dungeon", "cmdicon_page1", pic.width, pic.height, pic.rgba);
  ASSERT_EQ(H_R1ChgCmdIconDraw(panel), 1);
  EXPECT_EQ(Navi(), 5);
  // Covers the 19 frames counted above and the one after them.
  RunFrames(20);
  for (s32 i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(H_CmdIconSubWork(w->icon[i])->block.angle, start[i]) << "back at the start " << i;
  // Hidden or sliding: refused.
  SetVisibleH_CmdIconDraw(panel, 0);
  EXPECT_EQ(H_R1ChgCmdIconDraw(panel), 0);
  // Shown again first, so that the next refusal can come only from the slide.
  SetVisibleH_CmdIconDraw(panel, 1);
  ASSERT_EQ(H_SrideOutCmdIconDraw(panel), 1);
  RunFrames(1);
  EXPECT_EQ(H_R1ChgCmdIconDraw(panel), 0);
  RunFrames(40);
  EXPECT_FLOAT_EQ(w->x, 600.0f);
  ASSERT_EQ(H_SrideInCmdIconDraw(panel), 1);
  // Landing exactly on 420 does not end the slide: the 37th frame passes it, sets x back to 420
  // and goes to state 3.
  RunFrames(36);
  EXPECT_FLOAT_EQ(w->x, 420.0f);
  EXPECT_EQ(w->state, 2) << "idle only once x has gone below 420";
  RunFrames(1);
  EXPECT_FLOAT_EQ(w->x, 420.0f);
  EXPECT_EQ(w->state, 3);
}

TEST_F(CmdIconTest, AWeaponSlotShowsItsItemAndRebuildsWhenItChanges) {
  const u16 gun = FirstOfKind(ITEM_KIND_GUN);
  ASSERT_NE(gun, 0xFFFF);
  St_SetItemId(0, gun);
  St_SetItemNum(0, 1);
  St_CopyItemData(0, gun);
  CmdIconWork* w = Start();
  ASSERT_NE(w, nullptr);
  // Icon 5 shows the gun of item slot 0. The pointer stays good through the rebuilds below, which
  // reuse the same work.
  const CmdIconSubWork* s = H_CmdIconSubWork(w->icon[5]);
  EXPECT_EQ(s->item, gun);
  // Names take two bytes a character and 16 dots each, and the list runs one ahead of the ids: a
  // name of 10 bytes is 80 wide.
  EXPECT_EQ(s->labelW, 16 * u16(std::strlen(ItemNameList()[gun + 1]) / 2));
  ASSERT_NE(s->slot[10], nullptr);
  EXPECT_EQ(s->slot[10]->anim, 122 + GetItemTblPtr(gun)->sub[0]);
  const CmdIconSubWork* sword = H_CmdIconSubWork(w->icon[4]);
  EXPECT_EQ(sword->item, 0xFFFF);
  EXPECT_EQ(sword->slot[10], nullptr) << "an empty slot: no icon";
  EXPECT_EQ(sword->labelW, 0);
  EXPECT_EQ(H_CmdIconCost(3), 0) << "outside a battle every icon costs 0";
  EXPECT_EQ(H_CmdIconCost(0), 0);
  // Another gun: the icon rebuilds itself and is settled again three frames later.
  u16 other = 0xFFFF;
  for (u16 id = u16(gun + 1); id < 600 && other == 0xFFFF; ++id)
    if (const ItemTblRow* r = GetItemTblPtr(id); r && r->kind == ITEM_KIND_GUN) other = id;
  ASSERT_NE(other, 0xFFFF);
  // Copied as a value, since s points at the live work.
  const f32 scroll = s->scroll;
  St_SetItemId(0, other);
  St_CopyItemData(0, other);
  RunFrames(1);
  EXPECT_EQ(s->state, 0);
  RunFrames(3);
  EXPECT_EQ(s->state, 3);
  EXPECT_EQ(s->item, other);
  EXPECT_GE(s->scroll, scroll) << "a rebuild keeps the scroll";
  // A colour change rebuilds the plates in the next drawn frame.
  H_ChgColorCmdIconDraw(panel, 1, 1);
  // These calls count icons from 1 but the icon array counts from 0: number 1 is icon[0], and 2
  // and 3 below are icon[1] and icon[2].
  EXPECT_EQ(H_lastCmdIconColour(1), 1);
  RunFrames(1);
  EXPECT_EQ(H_CmdIconSubWork(w->icon[0])->slot[0]->anim, 33);
  EXPECT_EQ(H_CmdIconSubWork(w->icon[0])->slot[10]->colour[0].r, 212);
  H_DblCmdIconDraw(panel, 2, 1);
  H_ChgFlickerCmdIconDraw(panel, 3, 1);
  RunFrames(1);
  ASSERT_NE(H_CmdIconSubWork(w->icon[1])->dblMark, nullptr);
  EXPECT_EQ(H_CmdIconSubWork(w->icon[1])->dblMark->anim, 77);
  ASSERT_NE(H_CmdIconSubWork(w->icon[2])->flickerSprite, nullptr);
  EXPECT_EQ(H_CmdIconSubWork(w->icon[2])->flickerSprite->anim, 34);
  // The picture holds everything set above, the second gun, the red plates and both marks, so
  // changing a step changes it.
  GsPicture pic = Picture();
  EXPECT_GOLDEN("dungeon", "cmdicon_page0", pic.width, pic.height, pic.rgba);
}

// A colour asked while a weapon icon rebuilds itself for a new item is not lost: the plates it kept
// are made again in the new colour, at the icon's place on the ring.
TEST_F(CmdIconTest, AColourAskedDuringARebuildReachesThePlates) {
  const u16 gun = FirstOfKind(ITEM_KIND_GUN);
  ASSERT_NE(gun, 0xFFFF);
  u16 other = 0xFFFF;
  for (u16 id = u16(gun + 1); id < 600 && other == 0xFFFF; ++id)
    if (const ItemTblRow* r = GetItemTblPtr(id); r && r->kind == ITEM_KIND_GUN) other = id;
  ASSERT_NE(other, 0xFFFF);
  St_SetItemId(0, gun);
  St_SetItemNum(0, 1);
  St_CopyItemData(0, gun);
  CmdIconWork* w = Start();
  ASSERT_NE(w, nullptr);
  // Without the turn icon 5 would stand behind, with back plates instead of the front plate
  // checked here.
  ASSERT_EQ(H_R1ChgCmdIconDraw(panel), 1);  // the weapons to the front
  RunFrames(20);
  const CmdIconSubWork* s = H_CmdIconSubWork(w->icon[5]);
  ASSERT_EQ(s->state, 3);
  ASSERT_EQ(s->front, 1);
  ASSERT_NE(s->slot[0], nullptr);
  // Kept as numbers, because the sprites may be replaced when the plates are made again.
  const f32 x = s->slot[0]->x, y = s->slot[0]->y;
  EXPECT_EQ(s->slot[0]->anim, 32);
  St_SetItemId(0, other);
  St_CopyItemData(0, other);
  // One frame only: the colour must be asked while the icon is in state 0, before the rebuild
  // ends.
  RunFrames(1);
  ASSERT_EQ(s->state, 0);
  H_ChgColorCmdIconDraw(panel, 6, 1);
  RunFrames(3);
  ASSERT_EQ(s->state, 3);
  ASSERT_NE(s->slot[0], nullptr);
  ASSERT_NE(s->slot[1], nullptr);
  EXPECT_EQ(s->slot[0]->anim, 33) << "the red front plate";
  EXPECT_EQ(s->slot[1]->anim, 75);
  EXPECT_FLOAT_EQ(s->slot[0]->x, x);
  EXPECT_FLOAT_EQ(s->slot[0]->y, y);
  ASSERT_NE(s->slot[10], nullptr);
  EXPECT_EQ(s->slot[10]->colour[0].r, 212);
}

}  // namespace

namespace {

TEST_F(CmdIconTest, TheHeroTurnIconStaysAndABuddyFlashEndsItself) {
  // The group has to be loaded before the start, or the icon could not be in state 1 at once.
  ASSERT_TRUE(LoadGroup(2));
  ProcessRecord* hero = D_CMDICO_StartProc(owner, 0);
  ASSERT_NE(hero, nullptr);
  CmdIcoWork* h = D_CMDICO_Work(hero);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->state, 1) << "the group is in: shown at once";
  ASSERT_NE(h->sprite, nullptr);
  EXPECT_EQ(h->sprite->anim, 95);
  EXPECT_FLOAT_EQ(h->sprite->x, 457.0f);
  EXPECT_FLOAT_EQ(h->sprite->y, 33.0f);
  ProcessRecord* flash = D_CMDICO_StartProc(owner, 2);
  CmdIcoWork* f = D_CMDICO_Work(flash);
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->sprite, nullptr);
  EXPECT_EQ(f->sprite->anim, 92);
  EXPECT_FLOAT_EQ(f->sprite->x, 230.0f);
  // The work is gone once the process has ended, so a null here is the sign of the end; flash must
  // not be used after it.
  EXPECT_TRUE(RunUntil([&] { return !D_CMDICO_Work(flash); }, 300)) << "the flash ends once played";
  RunFrames(10);
  EXPECT_NE(D_CMDICO_Work(hero), nullptr) << "the hero-turn icon waits for its owner";
  killProcess(hero);
  RunFrames(2);
  // Searching by name covers both icons: neither the killed one nor the flash may be left.
  EXPECT_EQ(searchProcessName("D_CMDICO"), nullptr);
}

}  // namespace

// What the PDA learns of enemies: kinds mapped to PDA types, kills and analyses setting knowledge
// bits with the voices that announce them, and the enemy page's HP, weak-point and drop lines.
#include <gtest/gtest.h>

#include <string>

#include "battle/pending.h"
#include "core/h_snd.h"
#include "core/vost_assert.h"
#include "pda/m_pda_dat.h"
#include "pda/m_pda_str.h"
#include "platform/text/sjis.h"
#include "state/screen_fixture.h"
#include "state/vost_dat.h"

namespace {

class EnemyKnowledge : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    WithoutTheTitle();
    Init_StBuff();
    vost_hooks_reset();
  }
  // The navigation voice last asked for (0 none): kill rules say which one speaks.
  static s32 voice_after(void (*what)()) {
    const s32 r = SeTbl[2761 + 37].voice, r8 = SeTbl[2761 + 8].voice;
    AllSoundStop();
    H_SeVoice[r].number = H_SeVoice[r8].number = 0;
    what();
    s32 n = H_SeVoice[r].number ? H_SeVoice[r].number : H_SeVoice[r8].number;
    AllSoundStop();
    return n ? n - 2761 : 0;
  }
  static PDAContWork* entry(s32 type) {
    s32 c = -1, n = -1;
    GetPDAEnm_No(type, &c, &n);
    return AddrPDAContWork(2, c, n);
  }
};

TEST_F(EnemyKnowledge, KindsMapToTypesAndPagePositions) {
  struct Case {
    s32 kind, type, level, result;
  } cases[] = {{0, 0, 0, 1}, {11, 11, 0, 1}, {62, 12, 1, 1}, {103, 3, 2, -1}, {105, 5, 2, 1}, {99, 49, 1, 1},
               {53, -1, -1, 0}, {108, -1, -1, 0}, {-4, -1, -1, 0}};
  for (const Case& c : cases) {
    s32 t = 7, l = 7;
    s32 r = GetPDAEnmCnvId(c.kind, &t, &l);
    if (c.result < 0) {  // type 3 has only its base kind: kind 103 is no PDA enemy
      EXPECT_EQ(r, 0) << c.kind;
      continue;
    }
    EXPECT_EQ(r, c.result) << c.kind;
    EXPECT_EQ(t, c.type) << c.kind;
    EXPECT_EQ(l, c.level) << c.kind;
  }
  EXPECT_EQ(GetPDAEnmCnvId(5, nullptr, nullptr), 0);
  s32 c = -1, n = -1;
  GetPDAEnm_No(46, &c, &n);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(n, 0);
  GetPDAEnm_No(47, &c, &n);
  EXPECT_EQ(c, 2);
  EXPECT_EQ(n, 13);
  GetPDAEnm_No(60, &c, &n);  // no such type: reported, outputs left alone
  EXPECT_EQ(c, 2);
  EXPECT_EQ(vost_assert_count(), 1u);
  EXPECT_EQ(GetPDAEnm_TypeNo(1, 14), 32);
  EXPECT_EQ(GetPDAEnm_TypeNo(1, 15), -1);
  EXPECT_EQ(GetPDAEnm_TypeNo(3, 0), -1);
  for (s32 cat = 0; cat < 3; ++cat)
    for (s32 no = 0; GetPDAEnm_TypeNo(cat, no) >= 0; ++no)
      EXPECT_EQ(M_PDA_ContLines(AddrM_PDA_ContString(2, cat, no)), 20) << cat << " " << no;
}

TEST_F(EnemyKnowledge, KillsSetBitsAndTheRightVoiceSpeaks) {
  St_GetPDAWork()->announce = 1;
  // A new enemy: its registration speaks (37), nothing more.
  EXPECT_EQ(voice_after([] { M_PDA_Flag_KillEnemy(12, 0, 0); }), 37);
  EXPECT_EQ(entry(12)->flags & 0x10001u, 0x10001u);
  // Known, nothing new: 8.
  EXPECT_EQ(voice_after([] { M_PDA_Flag_KillEnemy(12, 0, 0); }), 8);
  // A weak-point kill of a known enemy: 37, also with new drops.
  EXPECT_EQ(voice_after([] { M_PDA_Flag_KillEnemy(12, 1, 0x3); }), 37);
  EXPECT_TRUE(entry(12)->flags & 0x100000u);
  EXPECT_EQ(entry(12)->flags & 0x3000000u, 0x3000000u);
  // The stronger kind of the same type learns its own level.
  EXPECT_EQ(voice_after([] { M_PDA_Flag_KillEnemy(62, 0, 0); }), 8);
  EXPECT_TRUE(entry(12)->flags & 0x20000u);
  // Drops past the enemy's list are not learnt.
  M_PDA_Flag_KillEnemy(12, 0, 0x10);
  EXPECT_FALSE(entry(12)->flags & 0x10000000u);
  // With the announce flag clear nothing speaks and the bits are still set.
  St_GetPDAWork()->announce = 0;
  EXPECT_EQ(voice_after([] { M_PDA_Flag_KillEnemy(20, 1, 0x1); }), 0);
  EXPECT_EQ(entry(20)->flags & 0x1110001u, 0x1110001u);
  // Not a PDA enemy: nothing.
  EXPECT_EQ(voice_after([] { M_PDA_Flag_KillEnemy(103, 1, 1); }), 0);
}

TEST_F(EnemyKnowledge, HpDisplayAndTheEnemyPageLines) {
  St_GetPDAWork()->announce = 0;
  EXPECT_EQ(GetPDAEnmHpDispId(103), -1);
  EXPECT_EQ(GetPDAEnmHpDispId(12), 0);
  entry(12)->flags |= 0x100000u;  // weak point without HP
  EXPECT_EQ(GetPDAEnmHpDispId(12), 0);
  EXPECT_EQ(std::string(StrPDAEnmHitPoint(12, 0)), std::string("　"_sj) + "\?\?\?/\?\?\?");
  M_PDA_Flag_KillEnemy(12, 0, 0);
  EXPECT_EQ(GetPDAEnmHpDispId(12), 2);
  EXPECT_EQ(GetPDAEnmHpDispId(62), 0);
  M_PDA_Flag_KillEnemy(62, 0, 0);
  EXPECT_EQ(GetPDAEnmHpDispId(62), 1);
  const EnemyTblRow& k12 = EnemyTbl[12];
  EXPECT_EQ(std::string(StrPDAEnmHitPoint(12, 0)),
            std::string("　"_sj) + std::to_string(k12.maxHp) + "/" + std::to_string(k12.whpMax));
  EXPECT_EQ(std::string(StrPDAEnmHitPoint(12, 1)), std::string("　"_sj) + std::to_string(EnemyTbl[62].maxHp) + "/\?\?\?");
  EXPECT_EQ(StrPDAEnmHitPoint(12, 2), nullptr);  // type 12 has two levels
  EXPECT_EQ(StrPDAEnmHitPoint(88, 0), nullptr);
  EXPECT_STREQ(StrPDAEnmWeakPoint(12), "　口"_sj);
  EXPECT_STREQ(StrPDAEnmWeakPoint(13), "　？？？"_sj);

  // Drops: learnt ones by name, the others unknown; an enemy without drops shows "none" once.
  ASSERT_GE(GetPDAEnmDropItemMax(12), 2);
  M_PDA_Flag_KillEnemy(12, 0, 0x1);
  EXPECT_EQ(std::string(StrPDAEnmDropItem(12, 0)), std::string("　"_sj) + GetItemName(k12.drop[0]));
  EXPECT_STREQ(StrPDAEnmDropItem(12, 1), "　？？？"_sj);
  EXPECT_EQ(GetPDAEnmDropItemMax(14), 0);  // kind 14 drops nothing
  M_PDA_Flag_KillEnemy(14, 0, 0);
  EXPECT_STREQ(StrPDAEnmDropItem(14, 0), "　なし"_sj);
  EXPECT_EQ(StrPDAEnmDropItem(14, 1), nullptr);
  EXPECT_EQ(GetPDAEnmDropItemMax(88), -1);
  EXPECT_STREQ(StrPDAEnm_Detail(0, 11, 0), "　遺跡の奥に棲む。"_sj);
}

}  // namespace

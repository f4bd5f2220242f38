// A battle played on the sample disc by the pad, the hero equipped as a new game equips him: a
// dungeon visit enters area 63, whose set-up script loads battle 0's resources (each file read once),
// places the kind-0 enemy and a trap and asks for the battle, and an accepted kill quest places its
// target beside them; the hero walks by the pad and kills the quest's target, which plays the quest
// effect with its yellow fade; SELECT ends his turn, the day's buddy's passive heals him when the
// enemies' phase begins, the enemy walks up to him and strikes (his armour taking its share) and the
// sled slides in the trap turn. A dungeon script plays an effect on a
// cell. In the next turn three more enemies come in; the hero readies the gun, reloads it from the
// bag, aims at the enemy with the stick and fires: the hit knocks the enemy back and kills it. He
// turns to the next enemy and strikes it with the sword at the swing's signal, then throws a bomb
// whose burst hits each enemy in its reach once and kills the rest; once they are gone the area's
// event script ends the battle and the visit, with every effect slot free and the memory back. The
// enemy stands on its shadow, and the shot's damage shows as a number over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "adv/effasm.h"
#include "adventure/h_fade.h"
#include "battle/d_armctl.h"
#include "battle/d_btlctl.h"
#include "battle/d_btllog.h"
#include "battle/d_btltrg.h"
#include "battle/d_btlwk.h"
#include "battle/d_bjctl.h"
#include "battle/d_effctl.h"
#include "battle/d_effdmg.h"
#include "battle/d_emref.h"
#include "battle/d_upstat.h"
#include "battle/m_dvldat.h"
#include "battle/pending.h"
#include "battle/d_shdctl.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vostharness.h"
#include "dungeon/h_gunsite.h"
#include "dungeon/k_area.h"
#include "dungeon/k_dngcmd.h"
#include "dungeon/k_dngmain.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/k_madame.h"
#include "dungeon/k_nego.h"
#include "dungeon/k_trap.h"
#include "dungeon/pending.h"
#include "dungeon/visit_fixture.h"
#include "engine/core/rpclump.h"
#include "engine/core/rpgeometry.h"
#include "engine/core/rpmaterial.h"
#include "engine/core/rwframe.h"
#include "golden.h"
#include "pad_steps.h"
#include "pda/m_qstset.h"
#include "platform/disc/adxf.h"
#include "platform/gs/gs.h"
#include "scripts/y_effscript.h"
#include "state/h_gmseq.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"

namespace {

// How many voice channels speak the navigator's voice n (the default navigator's bank).
int navi_voice(s32 n) {
  int k = 0;
  for (const SeVoice& v : H_SeVoice) k += v.active && v.number == 2761 + n;
  return k;
}

class BattleE2E : public VisitTest {
 protected:
  static BtlTarget* hero() { return D_BTLCTL_GetCtlWork()->hero; }
  static BtlWork* bw() { return D_BTLCTL_GetBtlWork(); }
  static s32 mode7() { return k_negoGetActiveCounter(wk()->nego, NEGO_BATTLE); }
  // A step as the player controller reports it: its start, then where it ends.
  static void walk(s32 kind) {
    D_UPSTAT_Start(kind, 0);
    D_UPSTAT_SetHeroPosition(hero()->lmap, hero()->x, hero()->y, hero()->dir);
  }
  // The battle's banners shown since the count was `from` (the room-name banner left out).
  static std::vector<std::pair<s32, s32>> battle_banners(s32 from) {
    std::vector<std::pair<s32, s32>> out;
    for (s32 i = from; i < vostPendingBannerCount(); ++i)
      if (const BtlBannerCall* b = vostPendingBanner(i); b && b->kind < 3) out.push_back({b->kind, b->index});
    return out;
  }
  static bool in_hero_turn() { return bw() && bw()->state == 7 && D_BTLWK_EnebleHeroMove() && (bw()->flags & 0x2); }
  bool hero_turn(int limit = 600) { return Until(in_hero_turn, limit); }
  // The same, noting the jobs seen on the acting enemy, the cells it stands on and the hero's
  // highest HP.
  bool hero_turn_watching(u8 enemy, std::vector<std::string>* jobs,
                          std::vector<std::pair<s32, s32>>* cells, s32* highest, int limit = 1200) {
    return Until(
        [&] {
          *highest = std::max(*highest, s32(hero()->hp));
          // (Looked up each frame: a target that is gone is never read.)
          const BtlTarget* e = D_BTLCTL_SearchTarget(enemy);
          if (BtlTarget* a = bw() ? bw()->actor : nullptr;
              e && a == e && a->job && (jobs->empty() || jobs->back() != a->job->name))
            jobs->push_back(a->job->name);
          const std::pair<s32, s32> c = e ? std::pair<s32, s32>{e->x, e->y} : std::pair<s32, s32>{-1, -1};
          if (cells->empty() || cells->back() != c) cells->push_back(c);
          return in_hero_turn();
        },
        limit);
  }
  // What the battle log window holds (the battle rules' lines go there while it is kept).
  static std::string log_text() {
    const auto* r = logctl && existProcess(logctl) ? static_cast<const LogRecord*>(logctl->data) : nullptr;
    return r && r->text ? std::string(r->text) : std::string();
  }
  // The disc files opened since the log was started, with how often each was.
  static std::map<std::string, int> opened(const std::string& log) {
    std::map<std::string, int> out;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) ++out[line.substr(0, line.find('\t'))];
    return out;
  }
  // A dungeon script run as the dungeon runs its events (in the one global script work, put back
  // after); the frames it took, -1 when it did not end within the limit.
  int RunScript(const std::string& source, int limit = 400) {
    const effasm::Result r = effasm::assemble(source);
    if (!r.ok()) return -1;
    auto* w = static_cast<EffectScriptWork*>(custom_calloc(1, sizeof(EffectScriptWork), 0x40000, "test", __LINE__));
    if (!w) return -1;
    w->number = 1256 + 63;
    EffectScriptWork* saved = EffType;
    int frames = -1;
    if (Y_EffCheckFiles(w, r.qze.data(), u32(r.qze.size()), r.esf.data(), u32(r.esf.size()))) {
      EffType = w;
      Y_AdvEffectScriptStartCom();
      for (int i = 1; i <= limit && frames < 0; ++i) {
        Y_AdvEffectScriptMainLoop();
        Step();
        if (w->runState != 4) frames = i;
      }
    }
    EffType = saved;
    custom_free(w);
    return frames;
  }
  // One frame with the left stick at x (the buttons released).
  static void Stick(u8 x) {
    pad_host_set_state(0, 0, x, 128, 128, 128);
    Idle();
  }
  static int count(const std::string& s, const std::string& what) {
    int n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(BattleE2E, AnAreaBattleFromRequestToEnd) {
  H_SetNewGameItems();
  // The day's buddy in the party, as a new game sets it: buddy 25, whose passive heals a hurt hero
  // when the enemies' phase begins.
  St_SetBuddy(0x8000, 0, 0x8019);
  St_SetBuddy(0x8000, 1, 0xFFFF);
  St_SetEtcCharKanjo(0x8019, 1, 0);
  const u32 visitAlloc = gnAllocSize;
  const s32 instances = D_EFFCTL_PendingInstances();
  ProcessRecord* main = k_createDungeonMain(nullptr, 62, 0, 3, 8, 0);
  ASSERT_NE(main, nullptr);
  // The event observer stays: it steps the area's event script that the arrival starts to its end,
  // which gives the negotiator's event mode back (while it is held the battle sleeps).
  ASSERT_TRUE(Until([&] { return k_dungeonMainState(main) >= 8; }, 1500));
  const std::string opens = std::string(VOST_BINARY_DIR) + "/battle_e2e_opens.log";
  std::remove(opens.c_str());
  adxf_log_opens(opens.c_str());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_EQ(k_reqAreaRead_(wk()->areaCtl, 63, 0, 2, 3, 1), 1);
  // The area's set-up script loads battle 0's resources, places the kind-0 enemy (id 1) and a trap
  // (id 2) and asks for the battle, all while the area read is still pending.
  const bool placed = Until([&] { return D_BTLCTL_SearchTarget(2) != nullptr; }, 600);
  std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(placed);
  EXPECT_EQ(count(out, "btlctl : load resources btl000\n"), 1) << out;
  EXPECT_EQ(count(out, "load resources"), 1) << "one group asked for";
  EXPECT_EQ(err.find("vost: battle:"), std::string::npos) << "every member of the group is read: " << err;
  testing::internal::CaptureStdout();
  u16 m = 0, l = 0, x = 0, y = 0;
  k_getAreaReadRequest(wk()->areaCtl, &m, &l, &x, &y);
  ASSERT_EQ(m, 63) << "still reading";
  const BtlTarget* enemy = D_BTLCTL_SearchTarget(1);
  ASSERT_NE(enemy, nullptr);
  EXPECT_EQ(enemy->type, BTLTRG_ENEMY);
  EXPECT_EQ(enemy->x, 5);
  EXPECT_EQ(enemy->y, 3);
  EXPECT_EQ(enemy->dir, 1);
  EXPECT_EQ(D_BTLCTL_SearchTarget(2)->type, BTLTRG_TRAP);
  EXPECT_EQ(D_BTLCTL_SystemSync(), 0) << "the script waited for its resources";
  // A kill quest accepted for this room: its target, a kind-0 enemy by the north wall, is placed
  // under the quest's target id as the room's SET_QUEST_ENEMY places it (facing south here: the
  // command's random facing would move the rolls of the enemy's turn). Killed by a hit from behind
  // (kill word 4), it fulfils the quest.
  QstWork qw{};
  qw.no = 10;
  qw.type = 0;
  qw.gmap = 63;
  qw.lmap = 0;
  qw.x = 2;
  qw.y = 1;
  qw.enemy = 0;
  qw.word[2] = 4;
  qw.item = 90;
  qw.target = QST_TARGET_BASE;
  SetQstWork(0, &qw);
  D_BTLCTL_SetQuestEnemy(s32(QST_TARGET_BASE), 0, 0, 2, 1, 2);
  BtlTarget* target = D_BTLCTL_SearchTarget(u8(QST_TARGET_BASE));
  ASSERT_NE(target, nullptr);
  EXPECT_NE(target->flags & BTLTRG_QUEST, 0u);
  const s32 banners = vostPendingBannerCount();
  ASSERT_TRUE(Until([] { return mode7() > 0; }, 60)) << "the script's request";
  D_BTLCTL_StartBattle();
  D_BTLCTL_StartBattle();  // more requests before the battle begins ask for the same battle
  Step();
  const s32 raised = mode7();
  const s32 early = D_BTLCTL_RunningBattle();
  const bool started = Until([] { return D_BTLCTL_RunningBattle() == 1; }, 600);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(early, 0) << "the area read is pending";
  ASSERT_TRUE(started) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
  EXPECT_EQ(raised, 1) << "raised once for the script's request and the two more";
  EXPECT_NE(out.find("start battle.\n"), std::string::npos);
  EXPECT_NE(out.find("initialize battle.\n"), std::string::npos);
  k_getAreaReadRequest(wk()->areaCtl, &m, &l, &x, &y);
  EXPECT_EQ(m, 0xFFFF);
  EXPECT_EQ(St_GetGlobalMapId(0), 63);
  EXPECT_EQ(ChkGameFlag(2000, "test", __LINE__), 1);
  EXPECT_EQ(mode7(), 1) << "raised once";
  EXPECT_EQ(k_negoGetActive(wk()->nego), NEGO_BATTLE);
  // Every file of the area, the battle's group and the effects was read once: battle 0's four
  // packs and no other battle's.
  adxf_log_opens("");
  const std::map<std::string, int> files = opened(opens);
  std::remove(opens.c_str());
  int groupFiles = 0;
  for (const auto& [file, n] : files) {
    EXPECT_EQ(n, 1) << file;
    if (file.find("BTL00") != std::string::npos || file.find("btl00") != std::string::npos) ++groupFiles;
  }
  for (const char* pack : {"3D/BATTLE/BTL0000.BIN", "3D/BATTLE/BTL0001.BIN", "3D/BATTLE/BTL0002.BIN", "3D/BATTLE/BTL0003.BIN"})
    EXPECT_EQ(files.count(pack), 1u) << pack;
  EXPECT_EQ(groupFiles, 4);
  // The quest's target makes the battle keep the quest effect ready.
  ProcessRecord* questEffect = bw()->questEffect;
  ASSERT_NE(questEffect, nullptr);
  ASSERT_TRUE(Until([&] { return k_questEffectSync(questEffect) == 1; }, 120)) << "effect 44 is loaded";
  // The enemy has its body: the model and the five collision parts of the group, its script's
  // create and init labels run, and it waits in its facing loop; the battle shows its icon and
  // keeps its gauge hidden until the enemy is in focus.
  const auto* ew = static_cast<const BtlEnemyWork*>(enemy->typeWork);
  ASSERT_NE(ew, nullptr);
  ASSERT_TRUE(Until([&] { return (enemy->flags & BTLTRG_READY) != 0; }, 120));
  ASSERT_NE(ew->actor, nullptr);
  ASSERT_GE(ew->actor->modelNum, 1);
  EXPECT_NE(ew->actor->models[0].clump, nullptr) << "the model is read";
  EXPECT_EQ(ew->actor->partNum, 5);
  EXPECT_NE(ew->flags & BTLEN_WAIT, 0u) << "waiting, facing the viewer";
  ASSERT_NE(ew->icon, nullptr);
  ASSERT_NE(ew->gauge, nullptr);
  EXPECT_TRUE(existProcess(ew->icon) && existProcess(ew->gauge));
  const DvlDatWork* gauge = M_DvlDatGetWork(ew->gauge);
  ASSERT_NE(gauge, nullptr);
  const DvlHpWork* ring = M_DvlHpGetWork(gauge->gauge);
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->hp, enemy->hp);
  EXPECT_EQ(ring->maxHp, EnemyTbl[0].maxHp);
  EXPECT_EQ(ring->visible, 0) << "out of focus";
  // It stands on its shadow: the control's shadow texture on a square laid on the floor under it,
  // as opaque as the body.
  {
    const ShdctlWork* sw = D_SHDCTL_Work(D_BTLCTL_GetCtlWork()->shadow);
    ASSERT_NE(sw, nullptr);
    ASSERT_TRUE(Until([&] { return (sw->flags & SHDCTL_READY) != 0; }, 60));
    const Shadow* shadow = ew->actor->shadow;
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(sw->head, shadow) << "the control's only shadow";
    ASSERT_NE(sw->texture, nullptr) << "syadou";
    EXPECT_EQ(shadow->material->texture, sw->texture);
    EXPECT_EQ(shadow->material->color.alpha, 255);
    RwV3d under{};
    k_hit2d2V3d(&under, 0, 5, 3);
    const RwV3d& at = RwFrameGetLTM(D_SHDCTL_GetShadowFrame(ew->actor->shadow))->pos;
    EXPECT_NEAR(at.x, under.x, 0.5f);
    EXPECT_NEAR(at.z, under.z, 0.5f);
    EXPECT_NEAR(at.y, under.y + 0.1f, 0.05f) << "just above the floor";
  }
  ASSERT_GE(battle_banners(banners).size(), 1u);
  EXPECT_EQ(battle_banners(banners)[0], std::make_pair(0, 0)) << "the battle-start banner with an enemy";
  const u32 alloc = gnAllocSize;

  ASSERT_TRUE(hero_turn());
  ASSERT_EQ(battle_banners(banners).size(), 2u);
  EXPECT_EQ(battle_banners(banners)[1], std::make_pair(1, 0)) << "the hero phase";
  EXPECT_EQ(hero()->x, 2);
  EXPECT_EQ(hero()->y, 3);
  const s32 max = St_GetPcNowMaxAp();
  EXPECT_EQ(hero()->ap, max);
  // The hero walks east towards the enemy: each step is priced by the field, each turn costs the
  // turn AP, and the steps beyond what is left are refused.
  ASSERT_TRUE(Act(PAD_RIGHT));
  EXPECT_EQ(hero()->dir, 3);
  EXPECT_EQ(hero()->ap, D_BTLTRG_GetApFromField(hero(), 0, 2, 3, 3) - bw()->apUsed);
  EXPECT_EQ(hero()->ap, max - hero()->turnAp);
  ASSERT_TRUE(Act(PAD_UP));
  EXPECT_EQ(hero()->x, 3);
  EXPECT_EQ(hero()->ap, D_BTLTRG_GetApFromField(hero(), 0, 3, 3, 3) - bw()->apUsed);
  EXPECT_EQ(hero()->ap, max - hero()->turnAp - hero()->moveAp);
  EXPECT_EQ(D_BTLTRG_PossibleAction(hero(), BTLACT_FORWARD), 1);
  // It turns north, so the enemy comes up on its right.
  ASSERT_TRUE(Act(PAD_LEFT));
  EXPECT_EQ(hero()->dir, 0);
  EXPECT_EQ(hero()->ap, max - 2 * hero()->turnAp - hero()->moveAp);
  bw()->apUsed = max;  // every AP spent on other things
  testing::internal::CaptureStdout();
  Step(PAD_LEFT);
  const int lackVoice = navi_voice(29);
  Step();
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("can't move\n"), std::string::npos) << "a turn beyond the AP";
  EXPECT_EQ(lackVoice, 1) << "the navigator says the AP is short";
  bw()->apUsed = 0;

  // The quest's target killed from behind by a gun: the quest is fulfilled, and the quest effect
  // plays at the hero's cell under a yellow fade out, then fades back in.
  target->hp = 1;
  // Its damage voices spent (their roll would move the rolls of the enemy's turn).
  static_cast<BtlEnemyWork*>(target->typeWork)->flags &= ~u32(BTLEN_VOICES);
  BtlDamageReq kill;
  D_BTLTRG_InitDamage(&kill);
  kill.kind = 0;
  kill.dir = target->dir;
  kill.attacker = BTLTRG_HERO_ID;
  kill.weaponClass = 0;
  kill.weaponRow = 0;
  D_BTLTRG_Damage(target, &kill);
  EXPECT_NE(target->flags & BTLTRG_QUEST_KILL, 0u);
  EXPECT_EQ(ChkGetItemQstWork(0), 1u) << "the quest's item is obtained";
  EXPECT_EQ(k_questEffectState(questEffect), 2) << "started";
  ASSERT_TRUE(Until([&] { return k_questEffectState(questEffect) == 3; }, 60));
  EXPECT_EQ(H_FADE_TYPE, 3) << "a colour fade";
  EXPECT_EQ(std::make_tuple(H_FADE_R, H_FADE_G, H_FADE_B), std::make_tuple(u8(255), u8(255), u8(0)));
  EXPECT_LE(H_FADE_MODE, H_FADE_OUTING) << "fading out";
  ASSERT_TRUE(Until([&] { return k_questEffectState(questEffect) == 4; }, 300)) << "the effect plays to its end";
  EXPECT_GE(H_FADE_MODE, H_FADE_IN_REQ) << "and the fade comes back in";
  ASSERT_TRUE(Until([&] { return k_questEffectSync(questEffect) == 1; }, 10));
  ASSERT_TRUE(Until([] { return D_BTLCTL_SearchTarget(u8(QST_TARGET_BASE)) == nullptr; }, 600)) << "the target dies and goes";
  ASSERT_TRUE(hero_turn());

  // SELECT ends the turn: enemy shift, enemy turn, next turn. The enemy decides on the job thread,
  // walks the one cell up to the hero, turns to it and strikes while its AP allow, deciding again
  // after each action.
  SetGameCounter(11, 0);
  // The hero's body parameter at its top gives it the HP to live through the strikes (the vital
  // gauge keeps the maximum at 10 x (HP parameter + level - 1)).
  St_SetParamHp(ST_PC_ID, 99);
  St_SetMaxHp(0, 990);
  St_SetHp(0, 900);  // hurt, for the buddy's passive
  Step();
  const s32 hp = hero()->hp;
  ASSERT_EQ(hp, 900);
  std::vector<std::string> jobs;
  std::vector<std::pair<s32, s32>> steps;
  // The armour of slot 3 takes its share of each strike while its points last.
  ASSERT_EQ(CheckEquipWare(), 1);
  const u16 armour = GetWareDefencePoint();
  const s32 trapFires = vostPendingTrapFires(1);
  // Quickness at its top gives the next turn the AP for a reload, a shot, a strike and a throw.
  St_SetParamQuick(ST_PC_ID, 99);
  const s32 max2 = St_GetPcNowMaxAp();
  ASSERT_GT(max2, max);
  testing::internal::CaptureStdout();
  Tap(PAD_SELECT);
  s32 highest = hp;
  const bool back = hero_turn_watching(1, &jobs, &steps, &highest);
  out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(back) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
  ASSERT_EQ(D_BTLCTL_SearchTarget(1), enemy) << out.substr(out.size() > 6000 ? out.size() - 6000 : 0);
  EXPECT_EQ(bw()->turnCount, 1);
  ASSERT_FALSE(jobs.empty());
  EXPECT_EQ(jobs[0], "ACTSET") << "the decision runs on the job thread";
  const std::vector<std::pair<s32, s32>> path{{5, 3}, {4, 3}};
  EXPECT_EQ(steps, path) << "one step west, next to the hero";
  EXPECT_EQ(enemy->dir, 1) << "facing the hero";
  // The second strike (attack 1 of the kind) knocks the hero a cell back, away from the enemy.
  EXPECT_NE((out + log_text()).find(" K:1 "), std::string::npos);
  EXPECT_EQ(std::make_tuple(s32(hero()->x), s32(hero()->y), s32(hero()->dir)), std::make_tuple(2, 3, 0));
  EXPECT_EQ(count(out, "btlact: regist head [type:0]"), 1) << out;
  const s32 strikes = count(out, "btlact: regist head [type:9]");
  EXPECT_GE(strikes, 1);
  EXPECT_EQ(count(out + log_text(), "H D:"), strikes) << "each strike's impact reaches the hero's damage";
  EXPECT_EQ(St_GetHp(0), hero()->hp);
  // Each strike's line gives the damage that reached the HP, after the armour's share.
  {
    const std::string lines = out + log_text();
    s32 taken = 0;
    for (size_t at = lines.find("H D:"); at != std::string::npos; at = lines.find("H D:", at + 1)) {
      int d = -1, k = -1, r = -1;
      ASSERT_EQ(std::sscanf(lines.c_str() + at, "H D:%d K:%d R:%d", &d, &k, &r), 3) << lines.substr(at, 24);
      taken += d;
    }
    // The buddy's passive healed him once, when the enemies' phase began.
    EXPECT_EQ(count(lines, "btlwk: passive skill [sara]\n"), 1) << lines;
    const size_t healed = lines.find("hero hp: ");
    ASSERT_NE(healed, std::string::npos);
    int before = -1, after = -1;
    ASSERT_EQ(std::sscanf(lines.c_str() + healed, "hero hp: %d -> %d", &before, &after), 2);
    EXPECT_EQ(before, hp);
    EXPECT_GT(after, before);
    EXPECT_EQ(after, hp + 50) << "level 0's heal";
    // The armour of slot 3 (its action 56) heals a hurt hero by 50 more at the enemies' shift, up
    // to the maximum; the strikes took their lines' sum from that.
    const s32 healedUp = std::min(St_GetMaxHp(0), after + 50);
    EXPECT_GT(taken, 0);
    EXPECT_EQ(highest, healedUp) << "both heals before the strikes";
    EXPECT_EQ(hero()->hp, healedUp - taken) << lines;
  }
  EXPECT_LT(GetWareDefencePoint(), armour) << "the armour's points are spent";
  EXPECT_EQ(vostPendingTrapFires(1), trapFires + 1) << "the sled moves in the trap turn";
  EXPECT_NE(out.find("start trap move.\n"), std::string::npos);
  EXPECT_EQ(enemy->ap, D_BTLTRG_GetMaxAp(enemy)) << "its AP full again for the next turn";
  EXPECT_EQ(hero()->ap, max2) << "a new turn starts with full AP";
  // Three more kind-0 enemies come in: one on (3, 2), north of the cell the hero is going to, and
  // two on (2, 1) and (4, 1) behind it.
  D_BTLCTL_SetEnemy(3, 0, 0, 3, 2, 2);
  D_BTLCTL_SetEnemy(4, 0, 0, 2, 1, 2);
  D_BTLCTL_SetEnemy(5, 0, 0, 4, 1, 2);
  ASSERT_TRUE(Until(
      [] {
        for (u8 id : {3, 4, 5})
          if (const BtlTarget* t = D_BTLCTL_SearchTarget(id); !t || !(t->flags & BTLTRG_READY)) return false;
        return true;
      },
      120));
  // Back up to the enemy, which stands in the way now.
  ASSERT_TRUE(Act(PAD_RIGHT));
  ASSERT_TRUE(Act(PAD_UP));
  ASSERT_EQ(std::make_tuple(s32(hero()->x), s32(hero()->y), s32(hero()->dir)), std::make_tuple(3, 3, 3));
  testing::internal::CaptureStdout();
  Step(PAD_UP);
  Step();
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("can't move\n"), std::string::npos) << "the enemy stands in the way";
  EXPECT_EQ(GetGameCounter(11), 1) << "the script's run at the end of the hero's turn";
  const std::vector<std::pair<s32, s32>> want{{0, 0}, {1, 0}, {2, 25}, {1, 1}, {1, 0}};
  EXPECT_EQ(battle_banners(banners), want) << "the buddy's skill named, the enemy phase, then the hero's again";

  // A dungeon script, run in the hero's turn, loads effect 44, makes an instance in its slot 3 and
  // plays it on cell (4, 4), half a unit up; a second one lets it go while it plays. The first also
  // leaves an instance in slot 4 and a reference on the effect, which the visit's end has to deal
  // with.
  const s32 scriptBefore = D_EFFCTL_PendingInstances();
  ASSERT_GT(RunScript("D_LOAD_EFFECT 44\nD_LOAD_EFFECT 44\nD_LSYNC_EFFECT 44\nD_CREATE_EFF 3,44,1\nD_CSYNC_EFF 3\n"
                      "D_REQ_EFF 3,0,0,4,4,0,50,0,0\nD_CREATE_EFF 4,44,1\nEND\n"),
            0);
  EXPECT_EQ(D_EFFCTL_PendingInstances(), scriptBefore + 2);
  auto* played = static_cast<EffInstance*>(k_dngEffSlot(3));
  ASSERT_NE(played, nullptr);
  ASSERT_EQ(D_EFFCTL_Sync(played, 0), 1) << "playing";
  RwV3d cell{};
  k_hit2d2V3d(&cell, 0, 4, 4);
  RwFrame* at = RpClumpGetFrame(played->subs[0].clump);
  ASSERT_NE(at, nullptr);
  EXPECT_NEAR(RwFrameGetLTM(at)->pos.x, cell.x, 1e-4f);
  EXPECT_NEAR(RwFrameGetLTM(at)->pos.y, cell.y + 0.5f, 1e-4f);
  EXPECT_NEAR(RwFrameGetLTM(at)->pos.z, cell.z, 1e-4f);
  ASSERT_GT(RunScript("D_DELETE_EFF 3\nD_RELEASE_EFFECT 44\nEND\n"), 0);
  EXPECT_EQ(k_dngEffSlot(3), nullptr);

  s32 exp0 = 0, gained = 0;
  // R1 turns the command ring to the weapon page; SQUARE readies the gun of slot 0, whose sight
  // opens in 24 frames after the press.
  {
    ProcessRecord* arms = wk()->arms;
    ArmCtlWork* aw = D_ARMCTL_GetWork(arms);
    ASSERT_NE(aw, nullptr);
    ASSERT_NE(H_CmdIconWork(wk()->cmdIcon), nullptr);
    EXPECT_EQ(H_CmdIconWork(wk()->cmdIcon)->page, 0);
    Tap(PAD_R1);
    ASSERT_TRUE(Until([&] { return H_CmdIconWork(wk()->cmdIcon)->page == 1; }, 40)) << "the weapon page";
    for (int i = 0; i < 40; ++i) Step();  // the ring settles
    EXPECT_EQ(aw->slots[0].kind, ARM_KIND_GUN);
    Step(PAD_SQUARE);
    int frames = 0;
    for (; frames < 60 && (!aw->gunSite || (aw->flags & ARMCTL_SITE_OPENING)); ++frames) Step();
    EXPECT_EQ(frames, 24) << "the sight opens";
    EXPECT_NE(aw->flags & ARMCTL_AIMING, 0u);
    EXPECT_NE(H_GunSiteWork(aw->gunSite), nullptr);
    const auto colour = [&] { return H_GunSiteWork(aw->gunSite)->colour; };
    const auto focused = [&] { return (enemy->flags & BTLTRG_FOCUS) != 0; };
    const gun_data_fmt* gun = GetItemGunTblPtr(aw->slots[0].record);
    ASSERT_NE(gun, nullptr);
    // An empty gun reloads from the bag: the first stack of its ammunition fills the magazine, the
    // reload AP is paid, and the sight closes and opens again, the gun silent until it has.
    D_ARMCTL_SubBulletNum(&aw->slots[0], D_ARMCTL_GetBulletNum(&aw->slots[0]));
    const s32 ap0 = hero()->ap, stack = St_GetItemNum(7);
    Step(PAD_SQUARE);
    const int reloadVoice = navi_voice(18);
    EXPECT_EQ(D_ARMCTL_GetBulletNum(&aw->slots[0]), gun->tamaMax);
    EXPECT_EQ(St_GetItemNum(7), stack - gun->tamaMax);
    EXPECT_EQ(hero()->ap, ap0 - gun->reloadAp);
    EXPECT_EQ(reloadVoice, 1);
    ASSERT_NE(aw->flags & ARMCTL_RELOADING, 0u);
    frames = 0;
    for (; frames < 60 && (aw->flags & ARMCTL_SITE_OPENING); ++frames) Step(PAD_SQUARE);
    EXPECT_EQ(frames, 24) << "the new sight opens";
    EXPECT_EQ(D_ARMCTL_GetBulletNum(&aw->slots[0]), gun->tamaMax) << "no shot while it opened";
    Step();
    EXPECT_EQ(aw->flags & ARMCTL_RELOADING, 0u);
    // The stick steers the sight: held left it leaves the enemy (colour 1, the focus lost), held
    // right as long it comes back onto it (colour 0, the enemy in focus and its gauge shown).
    for (int i = 0; i < 7; ++i) Stick(0);
    EXPECT_EQ(aw->siteX, 200.0f);
    EXPECT_EQ(colour(), 1);
    EXPECT_FALSE(focused());
    EXPECT_EQ(ring->visible, 0);
    for (int i = 0; i < 7; ++i) Stick(255);
    EXPECT_EQ(aw->siteX, 256.0f);
    EXPECT_EQ(colour(), 0);
    EXPECT_TRUE(focused());
    EXPECT_EQ(ring->visible, 1);
    GsPicture sight;
    gs_display_picture(&sight);
    EXPECT_GOLDEN("battle", "sight_on_the_enemy", sight.width, sight.height, sight.rgba);
    // Fire: the shot AP paid, a round less, the bullet flies to the enemy and hits it on the frame
    // of the shot; the hit knocks it a cell back and kills it (its HP was the kind's whole 40).
    const s32 ap1 = hero()->ap, hp0 = enemy->hp, kills = bw()->kills;
    exp0 = St_GetExp(ST_PC_ID);
    const u32 score0 = GetRankWork()->now.point;
    ProcessRecord* gaugeProc = ew->gauge;
    testing::internal::CaptureStdout();
    Step(PAD_SQUARE);
    EXPECT_EQ(hero()->ap, ap1 - gun->apCost);
    EXPECT_EQ(D_ARMCTL_GetBulletNum(&aw->slots[0]), gun->tamaMax - 1);
    const ArmProjectile& shot = aw->projectiles[0];
    EXPECT_EQ(shot.flags, 0) << "ended at its hit";
    const RwV3d& v = shot.velocity;
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), gun->muzzleSpeed / 60.0f, 0.05f) << "per frame";
    EXPECT_GT(v.x, 0.0f) << "east, at the enemy";
    EXPECT_EQ(enemy->hp, 0);
    EXPECT_NE(enemy->flags & BTLTRG_DYING, 0u);
    EXPECT_EQ(ew->dmgSum, hp0) << "the damage number gathers the hit";
    EXPECT_EQ(ew->gauge, nullptr) << "its gauge ends with it";
    // The knock-back: a cell east at once, then the body's flight for (int)(60 t) = 26 frames;
    // the damage number gathered from the hit is handed out for showing 24 frames after it.
    EXPECT_EQ(std::make_pair(s32(enemy->x), s32(enemy->y)), std::make_pair(5, 3));
    EXPECT_EQ(ew->dmgPending, 1);
    int landed = 0, number = 0;
    for (int f = 1; f <= 60 && !landed; ++f) {
      Step();
      if (!number && !ew->dmgPending) number = f;
      if (!(enemy->flags & BTLTRG_KNOCKBACK)) landed = f;
    }
    EXPECT_EQ(landed, 26);
    EXPECT_EQ(number, 24);
    // The number shows the 40 the hit took: one slot of the damage numbers, its first two quads
    // cut from the digits 0 and 4 of the font (lowest digit first), the other three empty; it grows
    // and fades out within 21 frames.
    {
      ProcessRecord* numbers = D_BTLCTL_GetCtlWork()->effDmg;
      const EffDmgWork* dw = D_EFFDMG_Work(numbers);
      ASSERT_NE(dw, nullptr);
      EXPECT_EQ(D_EFFDMG_Sync(numbers), 1);
      const EffDmgSlot* shown = nullptr;
      int active = 0;
      for (const EffDmgSlot& slot : dw->slot)
        if (slot.flags & 1) shown = &slot, ++active;
      ASSERT_EQ(active, 1);
      const RpGeometry* g = shown->atomic->geometry;
      const RwTexCoords* uv = g->texCoords[0];
      EXPECT_EQ(std::make_pair(uv[1].u, uv[1].v), std::make_pair(0.0f, 0.0f)) << "0";
      EXPECT_EQ(std::make_pair(uv[5].u, uv[5].v), std::make_pair(40.0f / 128.0f, 64.0f / 256.0f)) << "4";
      for (int v = 8; v < 20; ++v) {
        const RwV3d& p = g->morphTarget[0].verts[v];
        EXPECT_EQ(std::make_tuple(p.x, p.y, p.z), std::make_tuple(0.0f, 0.0f, 0.0f)) << v;
      }
      EXPECT_EQ(shown->colour, 1) << "the hit's size class";
      EXPECT_EQ(std::make_tuple(shown->material->color.red, shown->material->color.green, shown->material->color.blue),
                std::make_tuple(u8(18), u8(204), u8(58)))
          << "green";
    }
    EXPECT_FALSE(existProcess(gaugeProc)) << "its gauge has closed";
    // The kill: the kind's experience (kills this turn and Intelligence raise it) and kill score.
    const s32 exp = EnemyTbl[0].exp;
    gained = exp * (kills * 10 + St_GetParamInteli(ST_PC_ID) / 3 + 100) / 100;
    EXPECT_EQ(St_GetExp(ST_PC_ID), exp0 + gained);
    EXPECT_EQ(GetRankWork()->now.point, score0 + u32(exp * (kills * 10 + 100) / 100));
    EXPECT_EQ(bw()->kills, kills + 1);
    // The number, grown half way, over the enemy's fall.
    for (int f = 0; f < 4; ++f) Step();
    GsPicture pic;
    gs_display_picture(&pic);
    EXPECT_GOLDEN("battle", "damage_number_40", pic.width, pic.height, pic.rgba);
    // It goes once its death has played.
    ASSERT_TRUE(Until([] { return D_BTLCTL_SearchTarget(1) == nullptr; }, 120));
    EXPECT_EQ(navi_voice(9), 0) << "enemies are left";

    // CROSS puts the gun away, and LEFT turns the hero north, to the enemy on (3, 2).
    Tap(PAD_CROSS);
    ASSERT_TRUE(Until([&] { return !(aw->slots[0].flags & ARM_READIED) && D_ARMCTL_IsStable(); }, 120));
    ASSERT_TRUE(Act(PAD_LEFT));
    ASSERT_EQ(hero()->dir, 0);
    BtlTarget* near = D_BTLCTL_SearchTarget(3);
    BtlTarget* left = D_BTLCTL_SearchTarget(4);
    BtlTarget* right = D_BTLCTL_SearchTarget(5);
    ASSERT_TRUE(near && left && right);
    // TRIANGLE readies the sword of slot 1 and swings it: its AP are paid at once, and the cell in
    // front is struck when the swing's effect signals 0, some frames later; the enemies behind it
    // are outside the sword's area.
    const sword_data_fmt* sword = static_cast<const sword_data_fmt*>(GetItemTblPtr(55)->detail);
    Step(PAD_TRIANGLE);
    ASSERT_TRUE(Until([&] { return (aw->slots[1].flags & ARM_READIED) && (aw->slots[1].flags & ARM_RES_READY) && D_ARMCTL_IsStable(); }, 300));
    for (int i = 0; i < 10; ++i) Step();
    const s32 apSword = hero()->ap, hpNear = near->hp;
    Step(PAD_TRIANGLE);
    EXPECT_EQ(hero()->ap, apSword - sword->apCost);
    EXPECT_EQ(near->hp, hpNear) << "not before the signal";
    int struck = 0;
    for (int f = 1; f <= 60 && !struck; ++f) {
      Step();
      if (near->hp < hpNear) struck = f;
    }
    EXPECT_GT(struck, 1) << "at the swing's signal";
    EXPECT_EQ(left->hp, EnemyTbl[0].maxHp);
    EXPECT_EQ(right->hp, EnemyTbl[0].maxHp);
    // CROSS puts the sword away; CIRCLE readies the bomb of slot 2 and throws it where the sight
    // stands, at the enemy in front: the burst hits each enemy in its reach once, the two behind as
    // well, and kills them.
    ASSERT_TRUE(Until([] { return D_ARMCTL_IsStable() != 0; }, 120)) << "the swing ends";
    Tap(PAD_CROSS);
    ASSERT_TRUE(Until([&] { return !(aw->slots[1].flags & ARM_READIED) && D_ARMCTL_IsStable(); }, 120));
    const bomb_data_fmt* bomb = static_cast<const bomb_data_fmt*>(GetItemTblPtr(68)->detail);
    const u16 bombs = St_GetItemNum(2);
    ASSERT_TRUE(Until([] { return D_BTLCTL_IsStableTargets() != 0; }, 180)) << "the struck enemy's reaction is over";
    Step(PAD_CIRCLE);
    ASSERT_TRUE(Until([&] { return (aw->slots[2].flags & ARM_READIED) && (aw->slots[2].flags & ARM_RES_READY) && !(aw->flags & ARMCTL_SITE_OPENING); }, 300));
    for (int i = 0; i < 10; ++i) Step();
    const s32 apBomb = hero()->ap, killsBomb = bw()->kills;
    const s32 burst0 = aw->slots[2].burstCount;
    std::vector<BtlTarget*> reach;
    for (BtlTarget* t : {near, left, right})
      if (t->hp > 0) reach.push_back(t);
    ASSERT_GE(reach.size(), 2u) << "the two behind at least";
    Step(PAD_CIRCLE);
    EXPECT_EQ(hero()->ap, apBomb - bomb->apCost);
    // The slot's one bomb thrown, the slot takes the bag's first stack of the same bomb.
    ASSERT_EQ(bombs, 1);
    EXPECT_EQ(std::make_pair(St_GetItemId(2), St_GetItemNum(2)), std::make_pair(u16(68), u16(1)));
    EXPECT_EQ(St_GetItemId(10), ST_NONE);
    EXPECT_EQ(St_GetItemId(11), 68);
    EXPECT_NE(aw->slots[2].flags & ARM_BOMB_FLYING, 0u);
    ASSERT_TRUE(Until([&] { return !(aw->slots[2].flags & ARM_BOMB_FLYING); }, 300)) << "it lands";
    EXPECT_EQ(aw->slots[2].burstCount, burst0 + s32(reach.size())) << "each enemy in reach once";
    for (BtlTarget* t : reach) EXPECT_EQ(t->hp, 0);
    EXPECT_EQ(bw()->kills, killsBomb + s32(reach.size()));
    // They go once their deaths have played, and the navigator says that no enemy is left.
    ASSERT_TRUE(Until([] { return !D_BTLCTL_SearchTarget(3) && !D_BTLCTL_SearchTarget(4) && !D_BTLCTL_SearchTarget(5); }, 180));
    EXPECT_EQ(navi_voice(9), 1);
    gained = St_GetExp(ST_PC_ID) - exp0;
  }
  // The area's event script, run at the removal: ALLE_DES holds, so the battle ends and DNG_END 0
  // ends the visit, back to the school (mode 7); the battle and the visit give everything back.
  ASSERT_TRUE(Until([] { return D_BTLCTL_RunningBattle() == 0; }, 120));
  Step();
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("btltrg: drop item check [type:only one]\n"), std::string::npos) << "drops in mode 0";
  EXPECT_NE(out.find("battle end.\n"), std::string::npos);
  EXPECT_NE(out.find("terminate"), std::string::npos) << "the job thread ends";
  EXPECT_EQ(ChkGameFlag(2000, "test", __LINE__), 0);
  EXPECT_EQ(mode7(), 0) << "lowered once";
  EXPECT_EQ(D_BTLWK_LiveWork(), nullptr) << "the turn work and its log are gone";
  EXPECT_EQ(St_GetExist(0), 0);
  EXPECT_EQ(St_GetExp(ST_PC_ID), exp0 + gained) << "kept in the store";
  EXPECT_LE(gnAllocSize, alloc) << "the battle gave its memory back";
  EXPECT_EQ(g_eff_list[44].refs, 1) << "the quest effect went with the battle; the script's reference stays";
  EXPECT_EQ(k_dngeonGetStatus(), u32(DNG_LEAVE_SCHOOL)) << "DNG_END 0";
  ASSERT_TRUE(Until([&] { return !existProcess(main); }, 300));
  EXPECT_EQ(H_NEXT_GAME_MODE, 7);
  for (int i = 0; i < 4; ++i) Step();
  EXPECT_EQ(k_dngEffSlot(4), nullptr);
  EXPECT_EQ(D_EFFCTL_PendingInstances(), instances) << "the instance left in slot 4 goes with the visit";
  EXPECT_EQ(g_eff_list[44].refs, 1) << "the script's second reference";
  D_EFFCTL_Release(44);
  for (s32 id = 0; id < EFFCTL_SLOTS; ++id) {
    EXPECT_EQ(g_eff_list[id].refs, 0) << "effect " << id;
    EXPECT_EQ(g_eff_list[id].state, 0) << "effect " << id;
  }
  EXPECT_EQ(D_EFFCTL_PendingInstances(), instances);
  EXPECT_LE(gnAllocSize, visitAlloc) << "nothing of the visit is left";
}

}  // namespace

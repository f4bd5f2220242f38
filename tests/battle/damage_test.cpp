// Damage, statuses and knock-back on a board built in code: hits on an enemy by kind with their
// direction, status, attribute and weak-point rules; hits on the hero with armour and the buddies'
// passive skills under forced rolls; deaths with experience, kill score and drops; statuses with
// resistance, countdown and AP reactions; knock-back lanes, landings and flight frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "battle/board_fixture.h"
#include "battle/d_bdyctl.h"
#include "battle/d_btlact.h"
#include "battle/d_emref.h"
#include "dungeon/k_hit2d.h"
#include "engine/plugins/rprandom.h"
#include "state/st_tbl.h"

namespace {

// The common start of the damage tests is a 16 by 16 floor with two walls, the hero at (5, 5)
// facing 0 with full HP, and no buddies. The helpers place enemies, build requests and return the
// log of a single hit, so a test sets just what its rule depends on.
class Damage : public BattleBoardTest {
 protected:
  void SetUp() override {
    BattleBoardTest::SetUp();
    // The buddy controller, with an empty party unless a test sets one.
    g_btlctl_flags2 = 0;
    // The controller has to run before party() is called, because party() writes straight into its
    // work.
    bdy_ = D_BDYCTL_StartProc(nullptr);
    // A fatal failure here ends SetUp and skips the test body, but TearDown still runs, which is
    // why it checks bdy_ for null.
    ASSERT_NE(bdy_, nullptr);
    party(-1);
    // Two walls for the knock-backs.
    HitSrcLayer l = floor_layer(16, 16);
    // This wall stops an enemy knocked down from (3, 2) after one cell, at (3, 3). The one at (13,
    // 11) does the same to the right lane of a 3 by 3 body centred on (12, 8), which starts below
    // y 9.
    l.at(3, 4).type = kWall;
    l.at(13, 11).type = kWall;
    setMap({l});
    // GoogleTest allows one capture of stdout at a time, so each one is closed before another
    // helper opens its own. Here the output is dropped to keep setup lines away from the log
    // checks.
    testing::internal::CaptureStdout();
    run();
    place(hero(), 0, 5, 5, 0);
    D_BTLTRG_InitBattle(hero());
    testing::internal::GetCapturedStdout();
    // The hero's HP live in two places, the target and the saved state. They start equal because
    // the tests compare them after a hit.
    hero()->hp = St_GetMaxHp(0);
    St_SetHp(0, hero()->hp);
  }
  void TearDown() override {
    if (bdy_) killProcess(bdy_);
    bdy_ = nullptr;
    if (BtlCtlWork* w = D_BTLCTL_GetCtlWork()) {
      // Targets still marked as busy with a job are released from it before their queued actions
      // are cancelled and the base fixture takes the board down.
      for (BtlTargetNode* n = w->head->next; n != w->tail; n = n->next) n->target->flags &= ~BTLTRG_JOB;
      D_BTLACT_CanselAllAction(static_cast<BtlActExec*>(w->actQueue));
    }
    BattleBoardTest::TearDown();
  }
  // Creates an enemy on layer 0 and readies it for battle as SetUp does the hero. It returns null
  // if the enemy cannot be made, so callers that depend on it assert first.
  BtlTarget* foe(u8 id, s32 kind, s32 x, s32 y, s32 dir) {
    testing::internal::CaptureStdout();
    BtlTarget* e = enemy(id, kind, 0, x, y, dir);
    if (e) D_BTLTRG_InitBattle(e);
    testing::internal::GetCapturedStdout();
    return e;
  }
  // A party of one buddy at passive level 0 (-1: none).
  static void party(s32 buddy) {
    BdyCtlWork* w = D_BDYCTL_GetWork();
    // All slots are cleared before the new buddy goes in, so nobody from an earlier case stays
    // behind. A buddy of 0 leaves the party empty just as -1 does.
    for (BdyCtlSlot& b : w->buddy) D_BDYCTL_ClearBuddy(&b);
    w->count = 0;
    if (buddy > 0) w->buddy[0] = {buddy, 0, 0, 0}, w->count = 1;
  }
  // The buddies' rolls come from the shared generator: it is seeded so that its next draw is `roll`
  // (of 100).
  static bool force_roll(u32 roll) {
    // Tries seeds in turn until the first draw gives the wanted remainder. Just that one draw is
    // controlled: anything that draws between this call and the buddy's roll would use it up.
    for (u32 seed = 1; seed < 100000; ++seed) {
      RpRandomSeed(seed);
      if (RpRandom() % 100 == roll) {
        // The trial has already consumed the draw, so the same seed is set again to put the
        // generator back in front of it.
        RpRandomSeed(seed);
        return true;
      }
    }
    return false;
  }
  ProcessRecord* bdy_ = nullptr;
  // Valid for enemies alone: the hero's typeWork is a BtlHeroWork, and the static cast does not
  // check.
  static BtlEnemyWork* ew(BtlTarget* t) { return static_cast<BtlEnemyWork*>(t->typeWork); }
  // Starts from the empty request, so fields a test leaves alone keep their "none" values, such as
  // a knockBack of -1.
  static BtlDamageReq req(s32 kind, u32 dir) {
    BtlDamageReq r;
    D_BTLTRG_InitDamage(&r);
    r.kind = kind;
    r.dir = dir;
    return r;
  }
  // The request is taken by value, so a test can send the same one several times whatever the
  // damage code writes into it. The returned text holds the output of this hit alone.
  std::string hit(BtlTarget* t, BtlDamageReq r) {
    testing::internal::CaptureStdout();
    D_BTLTRG_Damage(t, &r);
    return testing::internal::GetCapturedStdout();
  }
};

TEST(DamageRequest, StartsEmpty) {
  BtlDamageReq r;
  // Fills the request with a byte pattern that matches none of the expected values, so a field the
  // call forgets to set is noticed.
  std::memset(&r, 0x5A, sizeof r);
  D_BTLTRG_InitDamage(&r);
  EXPECT_EQ(r.kind, -1);
  EXPECT_EQ(r.flags, 0u);
  EXPECT_EQ(r.dir, 0xFFFFFFFFu);
  EXPECT_EQ(r.attacker, 0xFFFFFFFFu);
  EXPECT_EQ(r.knockBack, -1);
  EXPECT_EQ(r.statusBits, 0xFFFFFFFFu);
  EXPECT_EQ(r.sound, -1);
  EXPECT_EQ(r.effect, nullptr);
  EXPECT_EQ(r.pos[0], 0.0f);
}

TEST(DamageConversion, OutsideTheTableConvertsAtOneHundred) {
  struct Case {
    s32 defClass, attr, want;
  };
  // Class 6 with attribute 9 is the last valid corner of the table; 7 and 10 are the first indexes
  // past it and -1 lies before it. A result of 100 leaves damage unchanged, since callers multiply
  // by it and divide by 100.
  const Case cases[] = {{1, 1, AtkDefConvTbl[1][1]}, {6, 9, AtkDefConvTbl[6][9]}, {1, -1, 100},
                        {1, 10, 100},                 {7, 0, 100},                 {-1, 2, 100}};
  for (const Case& c : cases) EXPECT_EQ(D_BTLTRG_GetConversion(c.defClass, c.attr), c.want) << c.defClass << "," << c.attr;
}

// Kind 8: defence class 1 (attribute 1 at 150 %, 2 at 50 %, 3 at 100 %), 176 HP, 42 weak-point HP.
constexpr s32 kKind = 8;

TEST_F(Damage, AnEnemyByKindDirectionStatusAndAttribute) {
  // The expected numbers below are worked out from this class and these HP, so a changed table
  // stops the test here instead of giving confusing results.
  ASSERT_EQ(EnemyTbl[kKind].defClass, 1);
  ASSERT_EQ(EnemyTbl[kKind].maxHp, 176);
  struct Case {
    const char* what;
    s32 kind;
    u32 dir;      // the hit's direction; the enemy faces 0
    s32 arg;      // collision damage (2) or status bits (9)
    u32 status;   // the enemy's
    s32 want;     // HP lost
    s32 size;     // the number's size class
  };
  // A collision first counts half, so 40 becomes 20. The side or back bonus and the statuses come
  // next and the attribute last, with the fraction cut at every step. From behind: 20 * 140 / 100
  // = 28, then 28 * 150 / 100 = 42. With status 0xD: 29, then 43. A collision of 1 would halve to
  // 0 but is kept at 1.
  const Case cases[] = {
      {"collision from behind", 2, 0, 40, 0, 20 * 140 / 100 * 150 / 100, 2},
      {"collision from the front", 2, 2, 40, 0, 20 * 150 / 100, 2},
      {"collision from the side", 2, 1, 40, 0, 20 * 120 / 100 * 150 / 100, 2},
      {"statuses 0x1, 0x4, 0x8 raise it", 2, 2, 40, 0xD, 20 * 145 / 100 * 150 / 100, 2},
      {"a 0x400 hit on 0x400", 9, 2, 0x400, 0x400, 50 * 150 / 100 * 50 / 100, 0},
      {"a 0x800 hit has no direction bonus", 9, 0, 0x800, 0, 50, 1},
      {"a collision of 1 still deals 1", 2, 2, 1, 0, 1 * 150 / 100, 2},
  };
  u8 id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Read before foe() raises id, so the enemies stand side by side from x 2 on row 1 and none is
    // hit twice.
    const s32 x = 1 + id;
    BtlTarget* e = foe(id++, kKind, x, 1, 0);
    ASSERT_NE(e, nullptr);
    // Written directly, so neither the kind's resistance nor the countdown plays a part.
    e->status = c.status;
    BtlDamageReq r = req(c.kind, c.dir);
    // The two kinds read their strength from different fields: a collision from collisionDamage, a
    // status hit from statusBits.
    if (c.kind == 2) r.collisionDamage = c.arg;
    else r.statusBits = u32(c.arg);
    hit(e, r);
    EXPECT_EQ(176 - e->hp, c.want);
    EXPECT_EQ(ew(e)->dmgPending, 1);
    // The number to be shown has to equal the HP lost, not the value before the bonuses.
    EXPECT_EQ(ew(e)->dmgSum, c.want);
    EXPECT_EQ(ew(e)->dmgSize, c.size);
    EXPECT_EQ(ew(e)->dmgAge, 0) << "a number gathers until its age is up";
    ASSERT_NE(ew(e)->reactions, nullptr);
    EXPECT_EQ(ew(e)->reactions->frames, 5);
    EXPECT_EQ(ew(e)->reactions->dir, c.dir);
    EXPECT_EQ(e->flags & BTLTRG_FULL_HP, BTLTRG_FULL_HP) << "it was unhurt when struck";
  }
}

TEST_F(Damage, StatusKillsUnknownBitsAndDeadTargets) {
  BtlTarget* e = foe(1, kKind, 3, 1, 0);
  testing::internal::CaptureStdout();
  D_BTLTRG_Damage(e, 9, 0x1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(e->hp, 176) << "status damage of no known kind deals nothing";
  EXPECT_EQ(ew(e)->reactions, nullptr);
  // The lambda is called on the spot, so the request is built inside the argument list.
  const std::string out = hit(e, [] {
    BtlDamageReq r = req(9, 0);
    r.statusBits = 0x100;
    return r;
  }());
  EXPECT_EQ(e->hp, 176) << "0x100 kills without HP damage";
  EXPECT_EQ(e->flags & BTLTRG_DYING, BTLTRG_DYING);
  EXPECT_EQ(ew(e)->reactions, nullptr);
  EXPECT_NE(out.find("btltrg: drop item check [type:only one]"), std::string::npos) << out;
  // The enemy still has 176 HP but is already dying. Without the check for that, this hit from
  // behind would take 25 * 140 / 100 = 35, then 35 * 150 / 100 = 52 HP.
  const std::string again = hit(e, [] {
    BtlDamageReq r = req(2, 0);
    r.collisionDamage = 50;
    return r;
  }());
  EXPECT_NE(again.find("btltrg: damage !! already dead target.\n"), std::string::npos);
  EXPECT_EQ(e->hp, 176);
}

TEST_F(Damage, WeakPointsAndExactKills) {
  BtlTarget* e = foe(1, kKind, 3, 1, 0);
  BtlDamageReq r = req(2, 2);
  r.collisionDamage = 40;  // 30 after the conversion
  r.flags = BTLDMG_WEAK_POINT;
  hit(e, r);
  EXPECT_EQ(e->whp, 42 - 30);
  // 30 * 176 / 42 cuts to 125, so the body keeps 51 HP while the weak point keeps 12.
  EXPECT_EQ(e->hp, 176 - 30 * 176 / 42) << "the body loses in the weak point's proportion";
  EXPECT_EQ(ew(e)->flags & BTLEN_WEAK_HIT, BTLEN_WEAK_HIT);
  // With its weak point empty an enemy dies of any hit that does HP damage.
  BtlTarget* g = foe(3, kKind, 9, 1, 0);
  g->whp = 0;
  BtlDamageReq small = req(2, 2);
  // Half of 4 is 2, and 150 % of that is 3. The enemy has 173 HP left and dies all the same,
  // because its weak point was already empty.
  small.collisionDamage = 4;
  hit(g, small);
  EXPECT_EQ(g->hp, 176 - 3);
  EXPECT_EQ(g->flags & BTLTRG_DYING, BTLTRG_DYING);
  // A hit of exactly the HP left marks the kill.
  BtlTarget* f = foe(2, kKind, 6, 1, 0);
  // The hit deals exactly 30, so the HP reach 0 with nothing left over, which is what sets
  // BTLTRG_EXACT_KILL.
  f->hp = 30;
  BtlDamageReq s = req(2, 2);
  s.collisionDamage = 40;
  hit(f, s);
  EXPECT_EQ(f->hp, 0);
  // All three flags are masked so that BTLTRG_FULL_HP is checked to be clear: the enemy was at 30
  // of 176 HP when struck.
  EXPECT_EQ(f->flags & (BTLTRG_EXACT_KILL | BTLTRG_FULL_HP | BTLTRG_DYING), BTLTRG_EXACT_KILL | BTLTRG_DYING);
}

TEST_F(Damage, WeaponAndSkillHits) {
  // The enemy faces 1 and the hit travels in direction 1, so it comes from behind. The relative
  // direction below is (facing - hit + 2) & 3, where 0 is the front, 1 and 3 are the sides and 2
  // is the back.
  BtlTarget* e = foe(1, kKind, 3, 1, 1);
  // A gun hit: the weapon's power, the combat rule's percentage and attribute, the conversion.
  BtlDamageReq r = req(0, 1);
  r.weaponClass = 0, r.weaponRow = 2;
  const gun_data_fmt* gun = GetItemGunTblPtr(2);
  ASSERT_NE(gun, nullptr);
  // Stays -1 if the rule sets no attribute, and the conversion then gives 100 %.
  s32 attr = -1;
  const s32 pct = GetDmgPCtoEnemy(s8((1 - 1 + 2) & 3), 0, 2, kKind, 0, St_GetBadStatus(0), &attr);
  // A percentage of 0 or less still deals 1, and the next line does the same for a product cut
  // down to 0. The conversion comes after both.
  s32 dmg = pct > 0 ? gun->attack * pct / 100 : 1;
  if (!dmg) dmg = 1;
  RpRandomSeed(7);
  hit(e, r);
  EXPECT_EQ(176 - e->hp, dmg * D_BTLTRG_GetConversion(1, attr) / 100);
  // The counter passive at level 0: its power with attribute 3, from the front.
  BtlTarget* f = foe(2, kKind, 8, 2, 0);
  // More than the kind's 176 HP, because the skill deals 200 and the loss would otherwise stop at
  // 0 HP.
  f->hp = 1000;
  BtlDamageReq s = req(3, 2);
  s.skillClass = 1, s.skillId = 17, s.skillLevel = 0;
  hit(f, s);
  EXPECT_EQ(1000 - f->hp, 200 * 100 / 100 * D_BTLTRG_GetConversion(1, 3) / 100);
}

TEST_F(Damage, NumbersOfOneSizeAddUpAndAnotherSizePrintsFirst) {
  BtlTarget* e = foe(1, kKind, 3, 1, 0);
  const f32 at[3] = {1.0f, 2.0f, 3.0f};
  // 7 and 5 share size 1, so they gather into a single pending number of 12.
  D_BTLTRG_EnemyDamageHeap(e, 7, 1, at);
  D_BTLTRG_EnemyDamageHeap(e, 5, 1, at);
  EXPECT_EQ(ew(e)->dmgPending, 1);
  EXPECT_EQ(ew(e)->dmgSum, 12);
  // Another size prints the 12 gathered so far and starts a number of its own.
  D_BTLTRG_EnemyDamageHeap(e, 30, 2, at);
  // Pending is 1 again because of the new number: the 12 has been printed and the sum holds 30,
  // not 42.
  EXPECT_EQ(ew(e)->dmgPending, 1);
  EXPECT_EQ(ew(e)->dmgSum, 30);
  EXPECT_EQ(ew(e)->dmgSize, 2);
  D_BTLTRG_EnemyDamagePrint(e);
  EXPECT_EQ(ew(e)->dmgPending, 0);
  // The size is the same as that of the number just printed, so this shows that printing closes a
  // number. Without that the sum would be 34.
  D_BTLTRG_EnemyDamageHeap(e, 4, 2, at);
  EXPECT_EQ(ew(e)->dmgSum, 4) << "a printed number starts again";
}

TEST_F(Damage, TheFramesOfAHitReactionsAgeAndTheNumberShowsAt24) {
  BtlTarget* e = foe(1, kKind, 3, 1, 0);
  BtlDamageReq r = req(2, 2);
  // Half of 10 is 5, and 150 % of that cuts to 7. Two such hits have the same size and make one
  // number of 14.
  r.collisionDamage = 10;  // 7 after the conversion
  hit(e, r);
  hit(e, r);
  EXPECT_EQ(ew(e)->flags & BTLEN_DMG_NUMBER, BTLEN_DMG_NUMBER);
  // Runs 23 updates, one short of the frame on which the number is shown.
  for (int f = 1; f < 24; ++f) D_BTLTRG_UpdateDamage(e);
  EXPECT_EQ(ew(e)->dmgPending, 1) << "still gathering";
  EXPECT_EQ(ew(e)->dmgSum, 14) << "one number with the sum";
  EXPECT_EQ(ew(e)->reactions, nullptr) << "five frames each";
  D_BTLTRG_UpdateDamage(e);
  EXPECT_EQ(ew(e)->dmgPending, 0) << "shown at the 24th frame";
  EXPECT_EQ(ew(e)->flags & BTLEN_DMG_NUMBER, 0u);
}

// ---- the hero ----

TEST_F(Damage, TheHeroByAnEnemyAttackWithArmour) {
  BtlTarget* e = foe(1, 0, 5, 4, 2);  // in front of the hero, facing it
  // Selects entry 0 of the kind's attack list, the same attack the expected damage is worked out
  // from.
  ew(e)->chosenAtk = 0;
  const s32 atk = EnemyTbl[0].atk[0];
  // The hero faces 0 and the hit travels in direction 2, which gives 0, the front.
  const s32 rel = (0 - 2 + 2) & 3;
  const s32 D = GetDmgEnemytoPC(s8(rel), u16(atk), 0, EnemyTbl[0].type, 0);
  // The rate is applied in float and then cut to an integer. The test repeats these steps exactly,
  // as integer division could differ by a point.
  s32 plain = s32(f32(D) * f32(EnemyAtkTbl[atk].dmgRate) / 100.0f);
  // The armour part needs more than 10: at rate 50 a hit of 11 gives a share of 5, just enough to
  // use up the 5 points.
  ASSERT_GT(plain, 10);
  const s32 hp = hero()->hp;
  BtlDamageReq r = req(1, 2);
  // The request names its attacker by id, which ties the hit to the attack chosen above.
  r.attacker = e->id;
  // The same seed is set before all three hits, so the armour is what makes the difference between
  // them.
  RpRandomSeed(99);
  const std::string out = hit(hero(), r);
  EXPECT_EQ(hp - hero()->hp, plain);
  EXPECT_EQ(St_GetHp(0), hero()->hp);
  char line[64];
  // The log gives the final damage, the attack's knock-back and D, the value before the attack's
  // rate.
  std::snprintf(line, sizeof line, "H D:%3d K:%d R:%3d\n", plain, EnemyAtkTbl[atk].knockBack, D);
  EXPECT_NE(out.find(line), std::string::npos) << out;
  // Armour of rate 50 with 5 points left: 5 taken off, the points used up.
  St_SetItemId(3, 300);
  const u16 rate = 50, points = 5;
  // The item data are raw bytes, so the 16-bit values are copied in with memcpy, which needs no
  // alignment.
  std::memcpy(St_GetItemData(3)->raw + WARE_OFS_RATE, &rate, 2);
  std::memcpy(St_GetItemData(3)->raw + WARE_OFS_POINT, &points, 2);
  // The armour has to be recognised as worn before its rate and points can count.
  ASSERT_EQ(CheckEquipWare(), 1);
  plain = s32(f32(GetDmgEnemytoPC(s8(rel), u16(atk), 0, EnemyTbl[0].type, 0)) * f32(EnemyAtkTbl[atk].dmgRate) / 100.0f);
  // A hit can leave a status behind, which is kept in the state as well as on the target. Both are
  // cleared so the next hit starts from the same conditions.
  St_SetBadStatus(0, 0);
  hero()->status = 0;
  hero()->hp = 500;
  RpRandomSeed(99);
  hit(hero(), r);
  // Half of the hit would be more than the armour can give, so it takes off its last 5 points and
  // no more.
  EXPECT_EQ(500 - hero()->hp, plain - 5);
  EXPECT_EQ(GetWareDefencePoint(), 0);
  // With points to spare the armour takes its share.
  const u16 many = 999;
  std::memcpy(St_GetItemData(3)->raw + WARE_OFS_POINT, &many, 2);
  St_SetBadStatus(0, 0);
  hero()->status = 0;
  hero()->hp = 500;
  RpRandomSeed(99);
  hit(hero(), r);
  EXPECT_EQ(500 - hero()->hp, plain - plain * 50 / 100);
  // The share is taken off the damage and off the points alike: a hit of 40 would cost the hero 20
  // HP and leave 979 points.
  EXPECT_EQ(GetWareDefencePoint(), 999 - plain * 50 / 100);
  // Empties the slot so that no armour is left on.
  St_SetItemId(3, 0xFFFF);
}

TEST_F(Damage, BuddiesEvadeSurviveAndTakeDamageOff) {
  BtlTarget* e = foe(1, 0, 5, 4, 2);
  const s32 atk = EnemyTbl[0].atk[0];
  auto base = [&](s32 rel) {
    const s32 D = GetDmgEnemytoPC(s8(rel), u16(atk), 0, EnemyTbl[0].type, 0);
    return D;
  };
  struct Case {
    const char* what;
    s32 buddy;
    u32 dir;          // of the hit; the hero faces 0
    u32 roll;         // the buddy's forced roll
    s32 hp;           // the hero's HP before
    s32 wantHp;       // -1: the plain hit by the rule
    const char* log;  // expected in the output
  };
  // The relative directions come to 0, 1 and 2: front, side and back. They are the unreduced
  // values from which a buddy's guard is subtracted.
  const s32 D_front = base((0 - 2 + 2) & 3), D_side = base((0 - 1 + 2) & 3), D_back = base((0 - 0 + 2) & 3);
  const s32 rate = EnemyAtkTbl[atk].dmgRate;
  // A guard can exceed the hit, so a negative value counts as 0 before the rate is applied.
  auto fin = [rate](s32 D) { return s32(f32(D < 0 ? 0 : D) * f32(rate) / 100.0f); };
  // The forced rolls sit on both sides of a rate: 2 passes and 3 fails for buddy 12, 64 and 65 for
  // buddy 4, 39 and 40 for buddy 21. A skill works while the roll is below its rate, not at it.
  // The plain hit is also more than the 1 HP the hero has in the last two cases.
  const Case cases[] = {
      {"toto evades any hit under its rate", 12, 2, 2, 300, 300, "btltrg: passive skill [toto]"},
      {"toto's roll at its rate fails", 12, 2, 3, 300, 300 - fin(D_front), "invalid"},
      {"amuro takes its value off a side hit", 19, 1, 0, 300, 300 - fin(D_side - 20), nullptr},
      {"amuro does nothing from the front", 19, 2, 0, 300, 300 - fin(D_front), nullptr},
      {"toride guards a hit along the hero's facing", 4, 0, 64, 300, 300 - fin(D_back - 30), nullptr},
      {"toride's roll at its rate fails", 4, 0, 65, 300, 300 - fin(D_back), nullptr},
      {"shiraki evades only attacks carrying 0x80", 1, 2, 0, 300, 300 - fin(D_front), "return"},
      {"kandori evades only enemies of class 5", 13, 2, 0, 300, 300 - fin(D_front), "return"},
      {"zoruzuvo evades a hit coming at the hero's face", 2, 2, 0, 300, 300, "valid"},
      {"amon leaves 1 HP under its rate", 21, 2, 39, 1, 1, "YES"},
      {"amon's roll at its rate fails", 21, 2, 40, 1, 0, "NO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    party(c.buddy);
    hero()->hp = c.hp;
    // A dying target takes no more damage, so the flag is cleared along with the HP being set.
    hero()->flags &= ~BTLTRG_DYING;
    St_SetBadStatus(0, 0);
    hero()->status = 0;
    BtlDamageReq r = req(1, c.dir);
    r.attacker = e->id;
    // Forced last, right before the hit, so that nothing in the preparation uses up the draw.
    ASSERT_TRUE(force_roll(c.roll));
    const std::string out = hit(hero(), r);
    EXPECT_EQ(hero()->hp, c.wantHp) << out;
    if (c.log) {
      EXPECT_NE(out.find(c.log), std::string::npos) << out;
    }
    // A hit can queue a reaction or a death for the hero. It is cancelled and the action flags are
    // cleared, so the next case meets an idle hero.
    D_BTLACT_CanselAllAction(static_cast<BtlActExec*>(D_BTLCTL_GetCtlWork()->actQueue));
    hero()->action = BTLACT_NONE;
    hero()->flags &= ~(BTLTRG_ACTION_REQ | BTLTRG_ACTING);
  }
}

TEST_F(Damage, TheEmergencyCureAtAQuarterOfTheHp) {
  const s32 max = St_GetMaxHp(0);
  // Without a cure item equipped nothing changes.
  hero()->hp = 1;
  D_BTLTRG_CheckItemWork_ChangeHp(hero());
  EXPECT_EQ(hero()->hp, 1);
  EXPECT_EQ(St_GetHp(0), 1) << "the targets are written back";
  // The value doubles as "not found yet" and ends the search at the first item that has 50 among
  // its three added parameters.
  u16 cure = 0xFFFF;
  for (u16 item = 0; item < ITEM_TBL_ROWS && cure == 0xFFFF; ++item)
    for (s32 k = 0; k < 3; ++k)
      if (GetItemAddParam(item, k) == 50) cure = item;
  if (cure == 0xFFFF) GTEST_SKIP() << "no cure item in the tables";
  St_SetItemId(4, cure);
  // One piece, so a cure uses up the item and the slot reads 0xFFFF afterwards.
  St_SetItemNum(4, 1);
  struct Case {
    s32 hp;
    bool cured;
  };
  // A quarter of the HP still cures, one point more does not, and 0 HP is past curing. The case
  // that cures comes last because it consumes the item the others need to find unused.
  for (const Case c : {Case{max * 25 / 100 + 1, false}, Case{0, false}, Case{max * 25 / 100, true}}) {
    hero()->hp = c.hp;
    D_BTLTRG_CheckItemWork_ChangeHp(hero());
    EXPECT_EQ(hero()->hp, c.cured ? max : c.hp) << c.hp;
    EXPECT_EQ(St_GetItemId(4), c.cured ? 0xFFFF : cure) << c.hp;
  }
}

TEST_F(Damage, ActiveSkillsByBehaviour) {
  s32 statusRow = -1, randomRow = -1, plainRow = -1;
  for (s32 i = 0; i < SKILL_ACTIVE_ROWS; ++i) {
    const SkillActiveRow& r = g_skill_active_tbl[i];
    if (r.type == 5 && statusRow < 0) statusRow = i;
    // The row needs a real range between minimum and maximum. Knock-back is ruled out because a
    // collision could add damage of its own.
    if (r.type == 7 && randomRow < 0 && r.damage[0] > r.minRate[0] && !r.knockBack[0]) randomRow = i;
    if (r.type == 0 && plainRow < 0 && !r.knockBack[0] && !r.badStatus) plainRow = i;
  }
  u8 id = 1;
  auto skill = [&](s32 row, u32 bits) {
    // Every skill gets a fresh enemy with its own id and cell, so no status or damage from an
    // earlier try mixes in.
    BtlTarget* e = foe(id, kKind, 1 + id, 1, 0);
    ++id;
    // High enough that the loss is not cut off at 0 HP and can be read straight from the
    // difference.
    e->hp = 5000;
    BtlDamageReq r = req(3, 2);
    r.skillClass = 0, r.skillId = u32(row), r.skillLevel = 0, r.statusBits = bits;
    r.attacker = BTLTRG_HERO_ID;
    hit(e, r);
    return e;
  };
  if (statusRow >= 0) {
    SCOPED_TRACE("a status skill deals no HP damage");
    BtlTarget* e = skill(statusRow, 0x4);
    EXPECT_EQ(e->hp, 5000);
    EXPECT_EQ(e->status & 0x4, 0x4u);
  }
  if (randomRow >= 0) {
    SCOPED_TRACE("a random skill deals between its minimum and maximum");
    const SkillActiveRow& r = g_skill_active_tbl[randomRow];
    const s32 conv = D_BTLTRG_GetConversion(EnemyTbl[kKind].defClass, r.attr);
    // A single roll could fall inside the range by chance, so the skill is tried eight times.
    for (int k = 0; k < 8; ++k) {
      BtlTarget* e = skill(randomRow, 0);
      const s32 lost = 5000 - e->hp;
      EXPECT_GE(lost, r.minRate[0] * conv / 100);
      // The maximum itself is not reached. The floor of 1 keeps the bound satisfiable when the
      // converted maximum is 0.
      EXPECT_LT(lost, std::max(1, r.damage[0] * conv / 100));
    }
  }
  if (plainRow >= 0) {
    SCOPED_TRACE("other skills deal their level's damage");
    const SkillActiveRow& r = g_skill_active_tbl[plainRow];
    BtlTarget* e = skill(plainRow, 0);
    EXPECT_EQ(5000 - e->hp, r.damage[0] * D_BTLTRG_GetConversion(EnemyTbl[kKind].defClass, r.attr) / 100);
  }
  // The blocks above are skipped when the table has no matching row, so this fails a run in which
  // nothing was tried.
  EXPECT_TRUE(statusRow >= 0 || randomRow >= 0 || plainRow >= 0) << "no active skill row to try";
}

TEST_F(Damage, TheHerosDeath) {
  hero()->hp = 10;
  BtlDamageReq r = req(9, 0);
  // A 0x400 hit deals 50 against 10 HP. The HP stop at 0, while the log line below shows the full
  // 50.
  r.statusBits = 0x400;
  const std::string out = hit(hero(), r);
  EXPECT_EQ(hero()->hp, 0);
  EXPECT_EQ(St_GetHp(0), 0);
  EXPECT_EQ(hero()->flags & BTLTRG_DYING, BTLTRG_DYING);
  EXPECT_EQ(hero()->action, BTLACT_EFFECT) << "its death plays";
  EXPECT_NE(out.find("H D: 50 K:0 R:100\n"), std::string::npos) << out;
  // The queued death is not played out; the action and its flags are cleared by hand so the hero
  // is idle again.
  hero()->action = BTLACT_NONE;
  hero()->flags &= ~(BTLTRG_ACTION_REQ | BTLTRG_DYING);
}

// ---- death ----

TEST_F(Damage, AKillGivesExperienceScoreAndOneDropInModeZero) {
  BtlTarget* e = foe(1, kKind, 3, 1, 0);
  auto* hw = static_cast<BtlHeroWork*>(hero()->typeWork);
  const s32 exp0 = hw->exp;
  const u32 score0 = GetRankWork()->now.point;
  const EnemyTblRow& row = EnemyTbl[kKind];
  ASSERT_NE(row.drop[1], 0xFFFF) << "two drop slots";
  // A seed whose first two rolls both fall below their slots' chances.
  const s32 bonus = St_GetParamFineArt(0x8000) * 2;
  u32 seed = 1;
  for (; seed < 5000; ++seed) {
    RpRandomSeed(seed);
    const s32 r0 = s32(RpRandom() % 100), r1 = s32(RpRandom() % 100);
    // Both rolls have to pass. If the second slot failed its roll anyway, a missing item[1] would
    // not show that mode 0 stops after the first item.
    if (r0 < (bonus + 100) * row.dropRate[0] / 100 && r1 < (bonus + 100) * row.dropRate[1] / 100) break;
  }
  ASSERT_LT(seed, 5000u);
  // The search used up the draws, so the seed that passed is set again just before the kill.
  RpRandomSeed(seed);
  BtlDamageReq r = req(9, 0);
  // 0x100 kills at once and without HP damage, so nothing but the kill affects the figures below.
  r.statusBits = 0x100;
  const std::string out = hit(e, r);
  // The first term is 10 for each kill made earlier in the turn, here none. The hero's parameter
  // adds a third of its value, and the sum raises the experience in percent.
  const s32 rate = 0 * 10 + St_GetParamInteli(0x8000) / 3;
  EXPECT_EQ(hw->exp - exp0, row.exp * (rate + 100) / 100);
  EXPECT_EQ(GetRankWork()->now.point - score0, u32(row.exp * 100 / 100));
  EXPECT_EQ(D_BTLCTL_GetBtlWork()->kills, 1);
  EXPECT_NE(out.find("[act:get]"), std::string::npos) << out;
  EXPECT_EQ(out.find("item[1]"), std::string::npos) << "mode 0 stops at the first item got\n" << out;
  EXPECT_EQ(e->flags & BTLTRG_ON_FIELD, 0u) << "taken off the field";
  // With game flag 1501 nothing drops, and the second kill of the turn counts 10 % more.
  SetGameFlag(1501, "test", __LINE__);
  // The same kind again, so the experience differs from the first kill's by the extra 10 % alone.
  BtlTarget* f = foe(2, kKind, 7, 1, 0);
  const s32 exp1 = hw->exp;
  const std::string none = hit(f, r);
  // Cleared straight after the hit, before the checks, so the flag does not outlast it.
  ClrGameFlag(1501, "test", __LINE__);
  EXPECT_NE(none.find("btltrg: drop item check [type:none]"), std::string::npos);
  EXPECT_EQ(none.find("item[0]"), std::string::npos);
  EXPECT_EQ(hw->exp - exp1, row.exp * (rate + 10 + 100) / 100);
}

// ---- statuses ----

TEST_F(Damage, StatusesResistanceColoursAndApCuts) {
  const s32 kind = 6;  // resists 0x1 and 0x2
  // The refusal of 0x1 below rests on this table entry.
  ASSERT_EQ(EnemyTbl[kind].resist, 0x3u);
  BtlTarget* e = foe(1, kind, 3, 1, 0);
  // Starts as a value no call gives, so a refused status has to write 0 instead of leaving the
  // variable alone.
  u32 changed = 0xDEAD;
  D_BTLTRG_AddStatus(e, 0x1, &changed);
  EXPECT_EQ(e->status, 0u);
  EXPECT_EQ(changed, 0u);
  D_BTLTRG_AddStatus(e, 0x4, &changed);
  EXPECT_EQ(e->status, 0x4u);
  EXPECT_EQ(changed, 0x4u);
  // The countdown runs the status out within its turns, without a reaction.
  s32 turns = 0;
  while (e->status && turns < 20) D_BTLTRG_UpdateTargetStatus(e), ++turns;
  EXPECT_EQ(e->status, 0u);
  EXPECT_GT(turns, 0);
  // Shows that the loop above ended because the status ran out and not at its limit of 20.
  EXPECT_LT(turns, 20);
  // Colours: the highest bit that has one shows; none is white.
  e->status = 0x1 | 0x400;
  // 0x400 is bit 10 and 0x1 is bit 0, so entry 10 of the colour table wins.
  D_BTLTRG_UpdateStatus(e);
  const u32 c10 = EnemyStatColor[10];
  // The table packs a colour into one word with its first component in the lowest byte, so it is
  // taken apart in that order to compare with the actor's bytes.
  const u8 want10[4] = {u8(c10), u8(c10 >> 8), u8(c10 >> 16), u8(c10 >> 24)};
  EXPECT_EQ(std::memcmp(ew(e)->actor->colour, want10, 4), 0);
  e->status = 0;
  D_BTLTRG_UpdateStatus(e);
  const u8 white[4] = {255, 255, 255, 255};
  EXPECT_EQ(std::memcmp(ew(e)->actor->colour, white, 4), 0);
  // An enemy's AP are cut to its new maximum at once.
  D_BTLTRG_SetAp(e, EnemyTbl[kind].baseAp);
  D_BTLTRG_AddStatus(e, 0x1000);
  EXPECT_EQ(e->status & 0x1000, 0x1000u);
  EXPECT_EQ(e->ap, EnemyTbl[kind].baseAp / 2);
}

TEST_F(Damage, TheHerosApFollowsAStatusThatHalvesIt) {
  const s32 max = D_BTLTRG_GetMaxAp(hero());
  D_BTLTRG_SetAp(hero(), max - 10);
  // Cleared first so that the check below sees the flag being set by the new status and not left
  // over from before.
  hero()->flags &= ~BTLTRG_RECALC;
  D_BTLTRG_AddStatus(hero(), 0x1000);
  ASSERT_EQ(St_GetBadStatus(0) & 0x1000, 0x1000u);
  const s32 half = D_BTLTRG_GetMaxAp(hero());
  EXPECT_LT(half, max);
  // The AP are lowered just as far as the new maximum and not halved themselves. If the maximum
  // falls from 100 to 50, 90 AP become 50 and 0 count as used.
  EXPECT_EQ(hero()->ap, std::min(max - 10, half));
  EXPECT_EQ(D_BTLCTL_GetBtlWork()->apUsed, half - hero()->ap);
  EXPECT_EQ(hero()->flags & BTLTRG_RECALC, BTLTRG_RECALC) << "its field is computed again";
  // Removing it gives the AP bookkeeping back, not the AP.
  const s32 ap = hero()->ap;
  D_BTLTRG_ExceptStatus(hero(), 0x1000);
  EXPECT_EQ(hero()->ap, ap);
  // In the same example the maximum is 100 again while the AP stay at 50, so 50 now count as used.
  EXPECT_EQ(D_BTLCTL_GetBtlWork()->apUsed, max - ap);
  // Any damage removes 0x40.
  St_SetBadStatus(0, 0x40);
  hero()->status = 0x40;
  BtlDamageReq r = req(9, 0);
  // 0x400 is a different status from 0x40, so it is the damage itself that removes 0x40.
  r.statusBits = 0x400;
  hit(hero(), r);
  EXPECT_EQ(St_GetBadStatus(0) & 0x40, 0u);
}

TEST_F(Damage, AMeleeImpactStrikesTheAttackTargetAtOnce) {
  BtlTarget* e = foe(1, 0, 6, 5, 1);  // right of the hero, facing it
  // The attack must not be a projectile, or the impact would not strike straight away.
  ASSERT_EQ(EnemyAtkTbl[EnemyTbl[0].atk[0]].projectile, 0);
  ew(e)->chosenAtk = 0;
  ew(e)->atkTarget = BTLTRG_HERO_ID;
  const s32 atk = EnemyTbl[0].atk[0];
  // The hit travels from the enemy to the hero's cell: direction 1, into the hero's side.
  ASSERT_EQ(D_BTLTRG_GetDamageDir(e, 0, 5, 5), 1);
  // The hero faces 0 and the hit travels in direction 1, so (0 - 1 + 2) & 3 gives 1, a side.
  const s32 D = GetDmgEnemytoPC(s8((0 - 1 + 2) & 3), u16(atk), 0, EnemyTbl[0].type, 0);
  const s32 want = s32(f32(D) * f32(EnemyAtkTbl[atk].dmgRate) / 100.0f);
  const s32 hp = hero()->hp;
  const f32 at[3] = {12.0f, 1.0f, 10.0f};
  RpRandomSeed(3);
  testing::internal::CaptureStdout();
  D_BTLTRG_ImpactCallback(nullptr, at, e);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(hp - hero()->hp, want);
  EXPECT_EQ(ew(e)->atkCountdown, 60);
}

TEST_F(Damage, AShotFliesItsLineAndStrikesWhenItsCountdownEnds) {
  // The first enemy kind whose first attack is a shot with a line.
  s32 kind = -1;
  for (s32 k = 0; k < ENEMY_ROW_TRAP && kind < 0; ++k) {
    const s32 atk = EnemyTbl[k].atk[0];
    // A kind can have no first attack, marked by a negative index, so that is tested before the
    // index is used on the attack table.
    if (EnemyTbl[k].size == 1 && atk >= 0 && EnemyAtkTbl[atk].projectile == 1 && EnemyAtkTbl[atk].shotEffect >= 0) kind = k;
  }
  ASSERT_GE(kind, 0);
  const EnemyAtkTblRow& a = EnemyAtkTbl[EnemyTbl[kind].atk[0]];
  // The line is reached through two tables: the attack names a shot effect, and the effect names
  // its line.
  const ShotLineRow& line = shot_line_data[shot_efc_tbl[a.shotEffect].line];
  BtlTarget* e = foe(1, kind, 8, 5, 1);  // three cells right of the hero, facing it
  ew(e)->chosenAtk = 0;
  ew(e)->atkTarget = BTLTRG_HERO_ID;
  const f32 from[3] = {16.0f, 1.5f, 10.0f};
  testing::internal::CaptureStdout();
  ASSERT_TRUE(D_BTLTRG_LaunchShot(e, from));
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(said, "{ 16.000000, 1.500000, 10.000000 },\n");
  // The launch fixes the length of the flight in advance, so the number of frames can be compared
  // afterwards.
  const s32 frames = ew(e)->atkCountdown;
  ASSERT_GT(frames, 0);
  EXPECT_EQ(ew(e)->prjFlying, 1);
  const s32 hp = hero()->hp;
  s32 flown = 0;
  f32 lowest = from[1];
  testing::internal::CaptureStdout();
  // The limit keeps a shot that never lands from hanging the test.
  while (ew(e)->prjFlying && flown < 10000) {
    // FlyShot leaves the countdown to its caller. It is lowered before each step, so the step that
    // finds 0 is number `frames` and makes the strike.
    --ew(e)->atkCountdown;
    D_BTLTRG_FlyShot(e);
    lowest = std::min(lowest, ew(e)->prjPos[1]);
    ++flown;
    if (ew(e)->prjFlying) {
      EXPECT_EQ(hero()->hp, hp) << "no strike in flight, frame " << flown;
    }
  }
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(flown, frames) << "the flight lasts its countdown";
  EXPECT_LT(hero()->hp, hp) << "the shot strikes at its end";
  // It arrives at the point a unit from the aim (1.6 over the hero's cell) towards the shot's start,
  // a unit back against the hero's facing (north: +z).
  RwV3d aim{};
  ASSERT_TRUE(k_hit2d2V3d(&aim, 0, 5, 5));
  // The tolerance allows for a last step that ends close to the aimed point without meeting it
  // exactly.
  EXPECT_NEAR(ew(e)->prjPos[0], aim.x + 1.0f, 0.6f);
  EXPECT_NEAR(ew(e)->prjPos[2], aim.z + 1.0f, 0.6f);
  EXPECT_GT(line.value[0], 0.0f);
  // A melee attack has no line to fly: the impact strikes at once instead.
  BtlTarget* m = foe(2, 0, 6, 5, 1);
  ASSERT_EQ(EnemyAtkTbl[EnemyTbl[0].atk[0]].projectile, 0);
  ew(m)->chosenAtk = 0;
  // The return value tells the caller whether a shot is on its way; for a melee attack nothing is
  // set flying.
  EXPECT_FALSE(D_BTLTRG_LaunchShot(m, from));
  EXPECT_EQ(ew(m)->prjFlying, 0);
}

// ---- knock-back ----

TEST(KnockBackFrames, AFreeFlightLastsTwentySixFrames) {
  struct Case {
    s32 requested, distance, frames;
  };
  // A flight that covers its full distance takes 26 frames whatever its length. One cut short ends
  // sooner, and sooner still the farther it was meant to go: one cell takes 7 frames of a two-cell
  // knock, 4 of three and 3 of four.
  const Case cases[] = {{1, 1, 26}, {2, 2, 26}, {3, 3, 26}, {4, 4, 26}, {3, 1, 4}, {3, 2, 10}, {2, 1, 7}, {4, 1, 3}, {3, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(D_BTLTRG_KnockBackFrames(c.requested, c.distance), c.frames) << c.requested << "/" << c.distance;
}

TEST(DamageDirection, TheLargerAxisOrTheAttackersFacing) {
  struct Case {
    s32 facing, tx, ty, want;
  };
  // From (5, 5) to (7, 6) x leads by 2 to 1, so the direction is 3. At (6, 4) the axes tie: facing
  // 0 points that way and is kept, while facing 2 points away and gives 3. The attacker's own cell
  // gives its facing.
  const Case cases[] = {{0, 5, 2, 0}, {0, 8, 5, 3}, {0, 2, 5, 1}, {0, 5, 8, 2}, {1, 7, 6, 3},
                        {0, 6, 4, 0}, {2, 6, 4, 3}, {1, 6, 4, 0}, {3, 5, 5, 3}, {2, 4, 6, 2}};
  for (const Case& c : cases) {
    // The rule needs just a position and a facing, so a zeroed target on the stack will do and no
    // board is set up.
    BtlTarget a{};
    a.lmap = 0, a.x = 5, a.y = 5, a.dir = u8(c.facing);
    EXPECT_EQ(D_BTLTRG_GetDamageDir(&a, 0, c.tx, c.ty), c.want) << c.facing << " to " << c.tx << "," << c.ty;
  }
}

TEST_F(Damage, KnockBackLanesAndCollisions) {
  struct Case {
    const char* what;
    s32 kind, x, y, cells;  // knocked towards +y (direction 2)
    s32 otherX, otherY;     // a second enemy, or -1
    s32 landY;
    bool selfHurt, otherHurt;
  };
  const s32 big = kind_of_size(3);
  // A body moves as far as its shortest lane allows. Falling short hurts it, and an enemy is
  // struck when it is what blocks that lane. At (12, 2) knocked by 3, the enemy at y 5 leaves two
  // free cells, so the body lands at y 4.
  const Case cases[] = {
      {"free", kKind, 8, 2, 3, -1, -1, 5, false, false},
      {"a wall after one cell", kKind, 3, 2, 3, -1, -1, 3, true, false},
      {"no free cell", kKind, 3, 3, 2, -1, -1, 3, true, false},
      {"into another enemy", kKind, 12, 2, 3, 12, 5, 4, true, true},
      // Lanes x = 9, 8, 7 below the body: the one at x = 9 meets the enemy after two cells.
      {"a 3 x 3 body stops at its shortest lane", big, 8, 8, 3, 9, 12, 10, true, true},
      // The lane at x = 13 meets a wall after one cell; the enemy two cells down x = 11 is not hit.
      {"a target on a longer lane is not struck", big, 12, 8, 3, 11, 12, 9, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BtlTarget* e = foe(1, c.kind, c.x, c.y, 0);
    BtlTarget* o = c.otherX >= 0 ? foe(2, kKind, c.otherX, c.otherY, 0) : nullptr;
    ASSERT_NE(e, nullptr);
    const s32 hp = e->hp, ohp = o ? o->hp : 0;
    BtlDamageReq r = req(2, 2);
    r.knockBack = c.cells;
    testing::internal::CaptureStdout();
    D_BTLTRG_KnockBack(e, &r, 40);
    EXPECT_EQ(e->flags & BTLTRG_KNOCKBACK, BTLTRG_KNOCKBACK);
    // The cell changes as soon as the knock-back starts, while the flight is still to be played.
    // The board has the landing cell taken from then on.
    EXPECT_EQ(e->y, c.landY);
    // The landing, once the flight is over.
    for (int f = 0; f < 120 && (e->flags & BTLTRG_KNOCKBACK); ++f) D_BTLTRG_Update(e);
    testing::internal::GetCapturedStdout();
    // The landing has to clear the short and struck marks together with the flight, or the next
    // knock-back would begin with old results.
    EXPECT_EQ(e->flags & (BTLTRG_KNOCKBACK | BTLTRG_KB_SHORT | BTLTRG_KB_STRUCK), 0u);
    EXPECT_EQ(e->hp < hp, c.selfHurt);
    if (o) {
      EXPECT_EQ(o->hp < ohp, c.otherHurt);
      // A reaction lasts a few frames and may have run out while the updates went on, so its
      // direction is checked if it is still there.
      if (c.otherHurt && ew(o)->reactions) {
        EXPECT_EQ(ew(o)->reactions->dir, 2) << "struck from the knock's direction";
      }
    }
    if (c.selfHurt && ew(e)->reactions) {
      // The knock went in direction 2, so what stopped the body pushes back in direction 0.
      EXPECT_EQ(ew(e)->reactions->dir, 0) << "hurt from the opposite direction";
    }
    for (BtlTarget* t : {e, o}) {
      if (!t) continue;
      // Taken off the list before being released, so the list does not keep a node to a target
      // that is gone. The next case can then use ids 1 and 2 again.
      D_BTLCTL_RemoveTarget(t);
      testing::internal::CaptureStdout();
      D_BTLTRG_FinishBattle(nullptr, t);
      testing::internal::GetCapturedStdout();
      D_BTLTRG_Release(t);
    }
  }
}

}  // namespace

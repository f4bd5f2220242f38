// Tables of the mini-game's rules: the font's reveal and pen advance per control code, the map's
// conversion and one-way walls, the battle formulas and phases, the save record's layout, the
// scenario queue's opcodes, and the install's refusal of damaged data.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/hh_pad.h"
#include "core/vost_assert.h"
#include "minigame/rf_blocks_fixture.h"
#include "platform/text/sjis.h"
#include "state/h_myroom.h"

namespace {

// ---- font ---------------------------------------------------------------------------------------------

TEST_F(RfBlocks, FontGlyphsAndPenAdvancePerControlCode) {
  struct Case {
    const char* text;
    std::vector<Quad> want;  // x, y relative to the pen start; source x, y; width, height
  };
  const Case cases[] = {
      {"ｶﾞ"_sj, {{0, 0, 0, 55, 10, 10}}},                          // voiced, hiragana block
      {"@kｶﾞｱ"_sj, {{0, 0, 0, 132, 10, 10}, {10, 0, 121, 77, 10, 10}}},  // katakana after "@k"
      {"ﾊﾟ"_sj, {{0, 0, 77, 66, 10, 10}}},                         // semi-voiced
      {"ﾅﾞ"_sj, {{0, 0, 77, 22, 10, 10}, {10, 0, 88, 44, 10, 10}}},  // no voiced form: kana, then the lone mark
      {"ｰ"_sj, {{0, 0, 110, 0, 10, 10}}},                          // a fixed mark in every mode
      {"A a", {{0, 0, 234, 66, 5, 11}, {10, 0, 144 + 6 * 11, 54 + 12 * 3, 5, 11}}},  // narrow, blank 5
      {"@zA@x1", {{0, 0, 0, 154, 10, 10}, {10, 0, 144 + 6 * 17, 54, 5, 11}}},       // wide, back to narrow
      {"_|$a", {{12, 0, 142, 199, 10, 10}}},                       // wide blank 10, thin blank 2, icon
      {"ｱ\nｲ"_sj, {{0, 0, 121, 0, 10, 10}, {0, 13, 0, 11, 10, 10}}},  // line feed
      {"ｱ\\nｲ"_sj, {{0, 0, 121, 0, 10, 10}, {0, 13, 0, 11, 10, 10}}},  // the two bytes "\" "n"
  };
  for (const Case& c : cases) {
    Clear();
    EXPECT_EQ(rf_FontDraw(100, 50, 0, 0, 255, 255, 255, 255, c.text), 1) << c.text;
    std::vector<Quad> got = Quads();
    ASSERT_EQ(got.size(), c.want.size()) << c.text;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].x - 100, c.want[i].x) << c.text << " glyph " << i;
      EXPECT_EQ(got[i].y - 50, c.want[i].y) << c.text << " glyph " << i;
      EXPECT_EQ(got[i].sx, c.want[i].sx) << c.text << " glyph " << i;
      EXPECT_EQ(got[i].sy, c.want[i].sy) << c.text << " glyph " << i;
      EXPECT_EQ(got[i].w, c.want[i].w) << c.text << " glyph " << i;
      EXPECT_EQ(got[i].h, c.want[i].h) << c.text << " glyph " << i;
    }
  }
}

TEST_F(RfBlocks, FontRevealCountsBytesExceptControlPairsAndMarks) {
  struct Case {
    const char* text;
    s32 count;
    size_t glyphs;
    s32 done;
  };
  const Case cases[] = {
      {"@kｱｲ"_sj, 1, 0, 0},  {"@kｱｲ"_sj, 2, 1, 0},  {"@kｱｲ"_sj, 3, 2, 1},  // "@k" costs one frame
      {"ｶﾞｱ"_sj, 1, 1, 0},   {"ｶﾞｱ"_sj, 2, 1, 0},   {"ｶﾞｱ"_sj, 3, 2, 1},   // a voiced kana costs two
      {"@w@wA", 2, 0, 0},    {"@w@wA", 4, 0, 0},    {"@w@wA", 5, 1, 1},    // each pause costs two
      {"AB", 0, 2, 1},       {"AB", 9, 2, 1},                              // 0 or past the end: whole
  };
  for (const Case& c : cases) {
    Clear();
    EXPECT_EQ(rf_FontDraw(0, 0, c.count, 0, 255, 255, 255, 255, c.text), c.done) << c.text << " / " << c.count;
    EXPECT_EQ(Quads().size(), c.glyphs) << c.text << " / " << c.count;
  }
  // A line that reaches 360 pixels wraps, but keeps a closing mark on it.
  std::string line(72, ' ');
  Clear();
  rf_FontDraw(0, 0, 0, 0, 255, 255, 255, 255, (line + std::string("｡ｱ"_sj)).c_str());
  std::vector<Quad> q = Quads();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].y, 0) << "the mark stays on the full line";
  EXPECT_EQ(q[1].x, 0);
  EXPECT_EQ(q[1].y, 13);
}

TEST_F(RfBlocks, HintBreaksLinesOfTenWithoutSplittingAVoicedKana) {
  Clear();
  rf_FontBlt_Hint(0, 0, 0, "%s", static_cast<const char*>("ｱｲｳｴｵｶｷｸｹｺﾞｻ"_sj));
  EXPECT_STREQ(rf->hint, "ｱｲｳｴｵｶｷｸｹｺﾞｻ\n"_sj) << "the break waits for the next counted letter";
  // The count 0 shows the first byte (half speed: 0 / 2 + 1).
  EXPECT_EQ(Quads().size(), 1u);
}

// ---- map ----------------------------------------------------------------------------------------------

void clear_floor() {
  for (s32 y = 0; y < 29; ++y)
    for (s32 x = 0; x < 29; ++x) rf_map_set(0, x, y, 0);
}

TEST_F(RfBlocks, MapConversionJoinsWallPiecesIntoLines) {
  clear_floor();
  for (s32 y = 5; y <= 7; ++y) rf_map_set(0, 10, y, 0x8000);  // a north-south line of three
  rf_map_set(0, 20, 20, 0x8000);                              // a lone piece
  for (s32 x = 14; x <= 16; ++x) rf_map_set(0, x, 12, 0x8000);  // a T: east-west line with a stem
  rf_map_set(0, 15, 13, 0x8000);
  rf_map_set(0, 5, 20, 0x8000);  // only a diagonal neighbour: keeps 0
  rf_map_set(0, 6, 21, 0x8000);
  rf_MapConvert(0);
  auto w = [](s32 x, s32 y) { return rf->wall[29 * y + x]; };
  EXPECT_EQ(w(10, 5), 4u);
  EXPECT_EQ(w(10, 6), 5u);
  EXPECT_EQ(w(10, 7), 1u);
  EXPECT_EQ(w(20, 20), 0x200u);
  EXPECT_EQ(w(15, 12), 14u) << "its own through line and the stem's rule";
  EXPECT_EQ(w(15, 13), 1u);
  EXPECT_EQ(w(5, 20), 0u);
  // Doors and one-way pieces hold their code and join the line's neighbours.
  clear_floor();
  rf_map_set(0, 11, 8, 0x8000), rf_map_set(0, 12, 8, 0x01A0), rf_map_set(0, 13, 8, 0x8000);
  rf_map_set(0, 20, 9, 0x8104);
  rf_MapConvert(0);
  EXPECT_EQ(w(12, 8), 0x01A0u);
  EXPECT_EQ(w(11, 8) & 2, 2u);
  EXPECT_EQ(w(13, 8) & 8, 8u);
  EXPECT_EQ(w(20, 9), 0x8104u);
  EXPECT_EQ(w(20, 8) & 4, 4u);
  EXPECT_EQ(w(20, 10) & 1, 1u);
}

TEST_F(RfBlocks, OneWayWallsAreDoorsFromOneSide) {
  struct Case {
    u32 piece;
    s32 dir;
    s32 col;  // where the piece stands in the view window (row 3, one cell ahead or beside)
    u32 want;
  };
  const Case cases[] = {
      {0x8102, 0, 4, 0x01A0}, {0x8102, 2, 4, 10},     {0x8101, 2, 4, 0x01A0}, {0x8101, 0, 4, 10},
      {0x8104, 1, 4, 5},      {0x8104, 3, 4, 0x01A1}, {0x8101, 1, 5, 0x01A0}, {0x8101, 1, 3, 10},
      {0x8108, 0, 5, 0x01A1}, {0x8108, 0, 3, 5},
  };
  for (const Case& c : cases) {
    clear_floor();
    rf_MoveMyPosition(0, 14, 14, s8(c.dir));
    // The cell of window place (col, row 3): one ahead, shifted right by col - 4.
    const s32 d = 1, s = c.col - 4;
    s32 x = 14, y = 14;
    switch (c.dir) {
      case 0: x += s, y -= d; break;
      case 1: x += d, y += s; break;
      case 2: x -= s, y += d; break;
      default: x -= d, y -= s; break;
    }
    rf_map_set(0, x, y, c.piece);
    rf_MapConvert(0);
    rf_ScreenPartsGet();
    EXPECT_EQ(rf->view[3 * 9 + c.col], c.want) << std::hex << c.piece << " facing " << c.dir << " col " << c.col;
  }
}

// The map's objects go into fixed lists (20 pits, 50 pots, 50 locks, 30 sphinxes); one past its list's end is
// reported and left out of play, and so drawn as what is left of it: the floor, or for a lock its door.
// Floor 0 holds one object too many of each kind; its map screen after a new game, and after a record
// is read back, must match that of the same floor without the extra objects.
TEST_F(RfBlocks, ObjectsPastTheirListsAreNeitherDrawnNorPlayed) {
  struct Kind {
    u32 code, left;  // the object's code, and what stands there without it
    s32 count;       // how many the list holds
  };
  const Kind kinds[] = {{0x0140, 0, 20}, {0x0400, 0, 50}, {0x0102, 0x0100, 50}, {0x0800, 0, 30}};
  // The floors emptied, then each kind's objects one after another along the rows of floor 0.
  auto layout = [&](bool extra) {
    std::vector<u8> map = rf_sample::map();
    for (s32 f = 0; f < RF_FLOORS; ++f)
      for (s32 y = 4; y <= 24; ++y)
        for (s32 x = 4; x <= 24; ++x) rf_sample::put32(map, rf_cell_off(f, x, y), 0);
    s32 cell = 0;
    for (const Kind& k : kinds)
      for (s32 i = 0; i <= k.count; ++i, ++cell)
        rf_sample::put32(map, rf_cell_off(0, 4 + cell % 21, 4 + cell / 21), i < k.count || extra ? k.code : k.left);
    return map;
  };
  // The map screen's tiles of floor 0: after a new game, and after its record is read back.
  auto screens = [&](bool extra) {
    std::vector<std::vector<s32>> out;
    const char* why = nullptr;
    EXPECT_TRUE(Install(rf_sample::enm(), rf_sample::itm(), layout(extra), rf_sample::eve(), rf_sample::wrd(), &why))
        << why;
    rf->pl->floor = 0;
    // Each cell's tile as its sheet position (-1 when none is drawn).
    auto tiles = [&] {
      Clear();
      rf_MapPutSub(0, 0, 0, 0, RF_W, RF_W);
      std::vector<s32> t(RF_W * RF_W, -1);
      for (const Quad& q : Quads()) t[size_t(q.y / 8 * RF_W + q.x / 8)] = q.sx * 1000 + q.sy;
      out.push_back(t);
    };
    const u32 reports = vost_abort_count();
    _Setting_NewGame();
    EXPECT_EQ(vost_abort_count() - reports, extra ? 4u : 0u);
    tiles();
    rf_toDataSaveStructSet();
    std::memcpy(rf->map, rf->map0, sizeof rf->map);  // the title restores the installed map first
    _Setting_Continue();
    tiles();
    return out;
  };
  const auto without = screens(false), with = screens(true);
  ASSERT_EQ(with.size(), 2u);
  for (size_t s = 0; s < 2; ++s)
    for (s32 c = 0; c < RF_W * RF_W; ++c)
      EXPECT_EQ(with[s][size_t(c)], without[s][size_t(c)])
          << "cell " << c % RF_W << "," << c / RF_W << (s == 0 ? " after a new game" : " after reading the record back");
}

TEST_F(RfBlocks, InstallRefusesDamagedData) {
  const char* why = nullptr;
  std::vector<u8> map = rf_sample::map();
  ASSERT_TRUE(Install(rf_sample::enm(), rf_sample::itm(), map, rf_sample::eve(), rf_sample::wrd(), &why)) << why;
  // A floor cell on the border band: the view would read outside the grid.
  std::vector<u8> bad = map;
  rf_sample::put32(bad, 88 + 4 * (29 * 2 + 14), 0);
  EXPECT_FALSE(Install(rf_sample::enm(), rf_sample::itm(), bad, rf_sample::eve(), rf_sample::wrd(), &why));
  EXPECT_NE(std::string(why).find("outside"), std::string::npos) << why;
  // An encounter kind beyond the 20 records.
  bad = map;
  bad[8 + 8 * 3 + 1] = 25;
  EXPECT_FALSE(Install(rf_sample::enm(), rf_sample::itm(), bad, rf_sample::eve(), rf_sample::wrd(), &why));
  // Short files.
  std::vector<u8> shortItm = rf_sample::itm();
  shortItm.resize(shortItm.size() - 1);
  EXPECT_FALSE(Install(rf_sample::enm(), shortItm, map, rf_sample::eve(), rf_sample::wrd(), &why));
  EXPECT_FALSE(Install(rf_sample::enm(), rf_sample::itm(), map, rf_sample::eve(), std::vector<u8>(8), &why));
  // Words: a file of three records makes words 3 and up unknown.
  std::vector<u8> words = rf_sample::wrd();
  words.resize(8 + 3 * 169);
  EXPECT_TRUE(Install(rf_sample::enm(), rf_sample::itm(), map, rf_sample::eve(), words, &why));
  EXPECT_EQ(rf->wrdCount, 3);
}

TEST_F(RfBlocks, LongNamesAreCutBeforeTheirMarkSoTheNextFieldStays) {
  std::vector<u8> items = rf_sample::itm();
  const size_t o = 8 + 106 * 40;
  std::memset(items.data() + o, 'N', 31);  // 31 bytes and its terminator
  items[o + 32] = 7;                       // the count held that follows the name
  Install(rf_sample::enm(), items, rf_sample::map(), rf_sample::eve(), rf_sample::wrd());
  EXPECT_EQ(std::string(rf_itm_name(40)), std::string(29, 'N') + "@h");
  EXPECT_EQ(rf_itm_count(40), 7);
}

// ---- battle -----------------------------------------------------------------------------------------

void one_enemy(s32 kind, s32 hp, s8 spd) {
  RfBattleBlock* bb = rf->bb;
  *bb = RfBattleBlock{};
  bb->count = bb->first = 1;
  bb->slot[0].kind = s8(kind);
  bb->slot[0].hp = s16(hp);
  bb->slot[0].spd = spd;
  _GetEnmChgIdx();
}

TEST_F(RfBlocks, AttacksPerTurnFromTheSpeeds) {
  struct Case {
    s8 player, enemy;
    bool flag73;
    s32 want;
  };
  const Case cases[] = {{3, 5, false, 1}, {50, 5, false, 9}, {50, 5, true, 10}, {7, 0, false, 7},
                        {12, 0, false, 9}, {10, 5, false, 2}, {0, 5, false, 1}};
  for (const Case& c : cases) {
    one_enemy(0, 10, c.enemy);
    rf->pl->spd = c.player;
    c.flag73 ? rf_SetEventFlag(73) : rf_ClrEventFlag(73);
    _CalcAttackCount();
    EXPECT_EQ(rfbtl->atkAllowed, c.want) << int(c.player) << " vs " << int(c.enemy);
  }
}

// A melee weapon of the test's own: item 60 rewritten (class 0, power, element), against kind 0 with a
// given resistance. Speed 50 makes a miss (1 in 50, then 1 in S + 100) rare; over the seeds every hit is
// exactly strength x (power / 50) x tolerance. The files' largest power against the lowest resistance
// takes the product past 32 bits before its division.
TEST_F(RfBlocks, PlayerDamageScalesByPowerAndTolerance) {
  struct Case {
    s32 power, element, resistance, want;
    s8 strength = 10;
  };
  const Case cases[] = {{100, 0, 0, 20},      {149, 0, 0, 20},    {150, 0, 0, 30},   {49, 0, 0, 1},
                        {100, 2, 100, 0},     {100, 2, -100, 40}, {100, 2, 50, 10},  {100, 2, 120, 0},
                        {65535, 2, -128, 379323, 127}};
  for (const Case& c : cases) {
    const u32 o = rf_itm_off(60);
    rf_put8(rf->itm, o + 33, 0), rf_put8(rf->itm, o + 35, 0), rf_put8(rf->itm, o + 38, u8(c.element));
    rf->itm[o + 36] = u8(c.power), rf->itm[o + 37] = u8(c.power >> 8);
    rf->itm[o + 100] = rf->itm[o + 101] = rf->itm[o + 102] = rf->itm[o + 103] = 0;  // least = largest = 0
    rf_put8(rf->enm, rf_enm_off(0) + 41, u8(s8(c.resistance)));                   // element 2
    one_enemy(0, 50, 1);
    rf->pl->weapon = 60;
    rf->pl->str = c.strength;
    rf->pl->spd = 50;
    std::vector<s32> hits;
    for (u32 seed = 1; seed <= 40; ++seed) {
      RpRandomSeed(seed);
      s32 crit = 0;
      s32 d = _CalcDamege_DarivereToEnemy(0, &crit);
      if (d != 0 || c.want == 0) hits.push_back(d);
    }
    ASSERT_FALSE(hits.empty());
    for (s32 d : hits) EXPECT_EQ(d, c.want) << "power " << c.power << " resistance " << c.resistance;
  }
}

// A weapon's damage range is two 16-bit words of the item file: a blow drawn below 0 does nothing (shown as
// a miss), as one on a group does, instead of healing its single target.
TEST_F(RfBlocks, NegativeDamageRangesNeverHeal) {
  struct Case {
    s8 cls, range;  // the weapon's class (0 melee, 2 magic) and reach (0 one enemy, 1 a group)
    s16 least, largest;
    s32 wantHp;
  };
  const Case cases[] = {{2, 0, 7, 7, 43}, {2, 0, -30, -30, 50}, {0, 0, -30, -30, 50},
                        {2, 0, -30, -5, 50}, {2, 1, -30, -30, 50}};
  for (const Case& c : cases) {
    const u32 o = rf_itm_off(60);
    rf_put8(rf->itm, o + 33, 0), rf_put8(rf->itm, o + 35, u8(c.cls)), rf_put8(rf->itm, o + 38, 0);
    rf_put8(rf->itm, o + 40, u8(c.range));
    rf->itm[o + 36] = 50, rf->itm[o + 37] = 0;  // power 50: the damage as drawn
    rf->itm[o + 100] = u8(c.least), rf->itm[o + 101] = u8(u16(c.least) >> 8);
    rf->itm[o + 102] = u8(c.largest), rf->itm[o + 103] = u8(u16(c.largest) >> 8);
    rf->pl->weapon = 60;
    rf->pl->str = 10;
    rf->pl->spd = 50;
    for (u32 seed = 1; seed <= 8; ++seed) {
      one_enemy(0, 50, 1);
      RfBattleBlock* bb = rf->bb;
      bb->target = 0;
      bb->spread = c.range;
      RpRandomSeed(seed);
      const s32 result = _CalcDamege(0);
      for (s32 s = 0; s < bb->count; ++s) bb->slotDamage[s] = c.range ? bb->damage : 0;
      rfbtl->atkAllowed = 3, rfbtl->atkMade = 1;
      _EmemyDeathCheck();
      EXPECT_EQ(bb->slot[0].hp, c.wantHp) << "class " << int(c.cls) << " " << c.least << "-" << c.largest;
      EXPECT_GE(bb->damage, 0);
      if (c.wantHp == 50) {
        EXPECT_EQ(result % 10, 2) << "shown as a miss";
      }
    }
  }
}

// A blow misses when the first roll modulo (|speed gap| + 2) x 2 is 0: checked against the roll itself,
// whatever the generator gives.
TEST_F(RfBlocks, EnemyBlowsMissByTheSpeedGap) {
  for (s8 gap : {0, 3, -8}) {
    one_enemy(0, 10, 20);
    rf->bb->slot[0].atk = 6;
    rf->bb->slot[0].ailChance = 0;
    rf->bb->actor = 0;
    rf->pl->spd = s8(20 + gap);
    const u32 m = u32((std::abs(gap) + 2) * 2);
    for (u32 seed = 1; seed <= 64; ++seed) {
      RpRandomSeed(seed);
      const bool miss = RpRandom() % m == 0;
      RpRandomSeed(seed);
      const s32 result = _CalcDamege(1);
      EXPECT_EQ(result == 2, miss) << "gap " << int(gap) << " seed " << seed;
      if (!miss) EXPECT_GE(rf->pl->damage, 6);
      else EXPECT_EQ(rf->pl->damage, 0);
    }
  }
}

// An enemy's attack is a signed byte of the enemy file: one below 0 does nothing (shown as a miss) instead of
// a blow that adds to the player's HP; an attack of 0 already did nothing.
TEST_F(RfBlocks, NegativeEnemyAttacksNeverHeal) {
  for (s8 atk : {s8(0), s8(-20), s8(-128)}) {
    one_enemy(0, 10, 20);
    rf->bb->slot[0].atk = atk;
    rf->bb->slot[0].ailChance = 0;
    rf->bb->actor = 0;
    rf->pl->spd = 20;
    for (u32 seed = 1; seed <= 16; ++seed) {
      RpRandomSeed(seed);
      EXPECT_EQ(_CalcDamege(1), 2) << "attack " << int(atk) << " seed " << seed;
      EXPECT_EQ(rf->pl->damage, 0) << "attack " << int(atk) << " seed " << seed;
    }
  }
}

// The damage is taken off the HP in 32 bits: the files' largest power against the lowest resistance
// (379323, the damage case above) fells the enemy instead of wrapping its 16-bit HP to a positive value.
TEST_F(RfBlocks, DeathCheckChoosesTheNextPhase) {
  struct Case {
    s32 enemies, damage, allowed, made;
    s32 wantPhase, wantMessage;
    s32 spread = 0;
  };
  const Case cases[] = {
      {2, 99, 3, 1, 10, 15012},         // one of two falls
      {1, 99, 3, 1, 15, 15011},         // the last one falls
      {2, 1, 3, 1, 2, 20050},           // nothing falls, attacks left
      {2, 1, 1, 1, 12, -2},             // nothing falls, the turn is over
      {1, 379323, 3, 1, 15, 15011},     // a blow far past the 16 bits
      {2, 379323, 3, 1, 15, 15010, 1},  // the same blow on a whole group
  };
  for (const Case& c : cases) {
    RfBattleBlock* bb = rf->bb;
    *bb = RfBattleBlock{};
    bb->count = bb->first = c.enemies;
    for (s32 s = 0; s < c.enemies; ++s) bb->slot[s].kind = 0, bb->slot[s].hp = 10;
    _GetEnmChgIdx();
    bb->target = 0;
    bb->spread = c.spread;
    bb->damage = c.damage;
    if (c.spread != 0)
      for (s32 s = 0; s < c.enemies; ++s) bb->slotDamage[s] = c.damage;
    rfbtl->atkAllowed = c.allowed;
    rfbtl->atkMade = c.made;
    rf->msgReq = -2;
    _EmemyDeathCheck();
    EXPECT_EQ(rfbtl->phase, c.wantPhase) << c.enemies << " enemies, damage " << c.damage;
    EXPECT_EQ(rf->msgReq, c.wantMessage);
  }
}

// Victory adds the battle's EXP to the player's: the flag-74 bonus (e + e x 120 / 100) is taken in 64
// bits, and the sums are held at the top of the 32 bits, as the enemy file's EXP can be any 32-bit word.
TEST_F(RfBlocks, VictoryExperienceAddsUpWithoutWrapping) {
  struct Case {
    u32 each;  // EXP of each of the two enemies
    bool flag74;
    u32 before, want;
  };
  const Case cases[] = {
      {12, false, 100, 124},
      {12, true, 100, 152},
      {50000000u, true, 0, 220000000u},
      {0x90000000u, false, 0, 0xFFFFFFFFu},
      {1000, false, 0xFFFFFF00u, 0xFFFFFFFFu},
      {0x80000000u, true, 0, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    rf_put32(rf->enm, rf_enm_off(0) + 76, c.each);
    c.flag74 ? rf_SetEventFlag(74) : rf_ClrEventFlag(74);
    _Battle_Encount(1, -1, 0, 2, -1, -1, -1, 0, 0, 0);
    RfBattleBlock* bb = rf->bb;
    ASSERT_EQ(bb->count, 2);
    bb->spread = 2;
    bb->slotDamage[0] = bb->slotDamage[1] = 9999;
    _EmemyDeathCheck();
    ASSERT_EQ(rfbtl->phase, 15);
    rf->pl->exp = c.before;
    rf->timer[9] = 61;
    rf_BattleMode();
    EXPECT_EQ(rfbtl->phase, 16);
    EXPECT_EQ(rf->pl->exp, c.want) << c.each << (c.flag74 ? " with the bonus" : "");
  }
}

// Two groups dropping the same item show one entry with the sum of their counts; each count is drawn
// up to the enemy file's largest (127 here), and the sum is held at the top of the 8-bit count instead of
// wrapping below 0 (which showed the item as gained without its count).
TEST_F(RfBlocks, SameRewardOfTwoGroupsAddsUpTheCounts) {
  for (s32 k = 0; k < 2; ++k) {
    const u32 o = rf_enm_off(k);
    std::memset(rf->enm + o + 54, 0, 20);
    rf->enm[o + 54] = 26, rf->enm[o + 56] = 100, rf->enm[o + 57] = 127;  // item 26, share 100, up to 127
    rf->enm[o + 80] = 100;                                                // always won
  }
  rf_ClrEventFlag(85);
  s32 held = 0;
  for (u32 seed = 1; seed <= 40; ++seed) {
    _Battle_Encount(1, -1, 0, 1, 1, 1, -1, 0, 0, 0);
    rfbtl->scripted = 0;
    ASSERT_EQ(rfbtl->grpKind[1], 1);
    RpRandomSeed(seed);
    ASSERT_EQ(_GetItemFromEnemy(), 2);
    const RfPlayerPara* p = rf->pl;
    EXPECT_EQ(p->gain[0][0], 26);
    EXPECT_EQ(p->gain[1][0], -1);
    EXPECT_GE(p->gain[0][1], 2) << "seed " << seed;
    held += p->gain[0][1] == 127;
  }
  EXPECT_GT(held, 0) << "no seed drew a sum past 127";
}

// A reward item is a 16-bit number in the enemy file: one the item file does not hold (100 and up) gives
// nothing, as a negative one does, instead of being cut to 8 bits (282 gave item 26).
TEST_F(RfBlocks, RewardItemsBeyondTheItemFileGiveNothing) {
  struct Case {
    s32 item, wantResult, wantGained;
  };
  const Case cases[] = {{26, 1, 1}, {282, 0, 0}, {100, 0, 0}, {-5, 0, 0}};
  rf_ClrEventFlag(85);
  for (const Case& c : cases) {
    const u32 o = rf_enm_off(0);
    std::memset(rf->enm + o + 54, 0, 20);
    rf->enm[o + 54] = u8(c.item), rf->enm[o + 55] = u8(c.item >> 8);
    rf->enm[o + 56] = 100, rf->enm[o + 57] = 1;  // share 100, one at most
    rf->enm[o + 80] = 100;                       // always won
    _Battle_Encount(1, -1, 0, 1, -1, -1, -1, 0, 0, 0);
    rfbtl->scripted = 0;
    rf_itm_set_count(26, 0);
    EXPECT_EQ(_GetItemFromEnemy(), c.wantResult) << "item " << c.item;
    EXPECT_EQ(rf_itm_count(26), c.wantGained) << "item " << c.item;
    EXPECT_EQ(rf->pl->gain[0][0], c.wantResult ? 26 : -1) << "item " << c.item;
  }
}

// The event file's item counts (a gift, a pot's contents, a fought event's reward) are drawn from a
// least and largest byte: a negative draw gives one item, as a negative trap damage does one point,
// instead of taking items away and showing the gain below 0.
TEST_F(RfBlocks, NegativeEventItemCountsGiveOne) {
  struct Case {
    s8 least, largest;
    s32 want;
  };
  const Case cases[] = {{3, 3, 3}, {0, 0, 0}, {2, 4, -1}, {-3, -3, 1}, {-128, -1, 1}};
  const s32 kItem = 26, kHeld = 5, kEvent = 99;
  RfPlayerPara* p = rf->pl;
  for (const Case& c : cases)
    for (u32 seed = 1; seed <= 8; ++seed) {
      // The count gained, and the one the gain entry shows (the gift has none).
      auto check = [&](const s8* shown, const char* what) {
        const s32 n = rf_itm_count(kItem) - kHeld;
        if (c.want >= 0) {
          EXPECT_EQ(n, c.want) << what << " " << int(c.least) << "-" << int(c.largest);
        } else {
          EXPECT_TRUE(n >= c.least && n <= c.largest) << what << " drew " << n;
        }
        if (shown) {
          EXPECT_EQ(*shown, n) << what << " shows the gain";
        }
        rf_itm_set_count(kItem, kHeld);
      };
      rf_itm_set_count(kItem, kHeld);
      RpRandomSeed(seed);
      rf_InitItemGetEvent(kItem, c.least, c.largest, kEvent);
      if (rf_itm_count(kItem) - kHeld == 1) {
        EXPECT_EQ(std::string(rf->text).find("@z"), std::string::npos) << "one item is shown without its count";
      }
      check(nullptr, "gift");
      // A pot on the player's cell whose event record holds the item and its count bytes.
      const u32 o = rf_eve_off(kEvent);
      rf_put8(rf->eve, o + 58, kItem), rf_put8(rf->eve, o + 59, u8(c.least)), rf_put8(rf->eve, o + 60, u8(c.largest));
      rf_MoveMyPosition(0, 12, 12, 0);
      rf->tre[0] = RfTreasure{0, 12, 12, 0, u16(kEvent)};
      RpRandomSeed(seed);
      rf_OpenTreasure();
      check(&p->gain[0][1], "pot");
      RpRandomSeed(seed);
      _Battle_Encount(1, kEvent, 0, 1, -1, -1, kItem, c.least, c.largest, 0);
      _GetItemFromEnemy();
      check(&p->gain[0][1], "fought event");
    }
}

TEST_F(RfBlocks, ScriptedBattleSetUpLettersAndGroups) {
  rf_ClrEventFlag(84);
  _Battle_Encount(1, -1, 0, 3, 1, 1, -1, 0, 0, 1);
  RfBattleBlock* bb = rf->bb;
  ASSERT_EQ(bb->count, 4);
  EXPECT_EQ(bb->slot[0].letter, 0);
  EXPECT_EQ(bb->slot[1].letter, 1);
  EXPECT_EQ(bb->slot[2].letter, 2);
  EXPECT_EQ(bb->slot[3].letter, -1);
  EXPECT_EQ(bb->groups, 2);
  EXPECT_EQ(bb->second, 3);
  EXPECT_EQ(bb->gsize[0], 3);
  EXPECT_EQ(bb->gsize[1], 1);
  EXPECT_EQ(rfbtl->phase, 1) << "the ambush argument";
  EXPECT_EQ(rf->msgReq, 11001);
  // Kinds the file does not hold fall back to a kind it does.
  _Battle_Encount(1, -1, 42, 2, -1, -1, -1, 0, 0, 0);
  EXPECT_EQ(bb->slot[0].kind, 0);
}

// An enemy's HP is drawn from the base HP, a signed 16-bit word of the enemy file: a base below 0 reads as
// 0 (one HP, as a base of 0 or -1 gave), instead of an enemy that started at 0 HP or less and fell to a
// miss.
TEST_F(RfBlocks, NegativeBaseHpStartsTheEnemyAlive) {
  struct Case {
    s16 base;
    s32 least, largest;  // of the HP drawn
  };
  const Case cases[] = {{9, 7, 9},  {3, 3, 3},       {1, 1, 1},       {0, 1, 1},
                        {-1, 1, 1}, {-2, 1, 1},      {-30, 1, 1},     {-32768, 1, 1}};
  rf_SetEventFlag(84);  // no ambush roll
  for (const Case& c : cases)
    for (u32 seed = 1; seed <= 4; ++seed) {
      rf_put8(rf->enm, rf_enm_off(0) + 36, u8(c.base)), rf_put8(rf->enm, rf_enm_off(0) + 37, u8(u16(c.base) >> 8));
      RpRandomSeed(seed);
      _Battle_Encount(1, -1, 0, 1, -1, -1, -1, 0, 0, 0);
      RfBattleBlock* bb = rf->bb;
      ASSERT_EQ(bb->count, 1);
      const s32 hp = bb->slot[0].hp;
      EXPECT_GE(hp, c.least) << "base " << c.base;
      EXPECT_LE(hp, c.largest) << "base " << c.base;
      // A miss leaves it standing.
      bb->target = 0, bb->spread = 0, bb->damage = 0;
      rfbtl->atkAllowed = 3, rfbtl->atkMade = 1;
      _EmemyDeathCheck();
      EXPECT_EQ(bb->slot[0].hp, hp) << "base " << c.base;
      EXPECT_NE(rfbtl->phase, 15) << "base " << c.base;
      EXPECT_NE(rfbtl->phase, 10) << "base " << c.base;
    }
}

TEST_F(RfBlocks, EnemyNamesAreCopiedUpToTheirEnd) {
  _Battle_Encount(1, -1, 1, 1, -1, -1, -1, 0, 0, 0);
  EXPECT_STREQ(rf->bb->slot[0].name, rf_enm_name(1));
  EXPECT_NE(rf->bb->slot[0].name[0], 0);
  // A name field that never ends (written over after the install) reads as an empty name.
  std::memset(rf->enm + rf_enm_off(1), 'N', 32);
  _Battle_Encount(1, -1, 1, 1, -1, -1, -1, 0, 0, 0);
  EXPECT_STREQ(rf->bb->slot[0].name, "");
}

TEST_F(RfBlocks, ToleranceNeverTurnsAHitIntoHealing) {
  rf_put8(rf->enm, rf_enm_off(3) + 40, u8(s8(120)));  // element 1
  EXPECT_EQ(rf_CalcEnmTolerance(3, 1), 0);
  rf_put8(rf->enm, rf_enm_off(3) + 40, u8(s8(-50)));
  EXPECT_EQ(rf_CalcEnmTolerance(3, 1), 150);
  EXPECT_EQ(rf_CalcEnmTolerance(3, 10), 100) << "outside 1-9";
}

// An event's flag hands a gain to the room (a parameter and an amount, 16-bit words of the event file),
// added to what earlier events handed over: the sum is held to the 16 bits of the hand-over value instead
// of wrapping round, which turned two large gains into none and two large losses into the room's
// largest gain.
TEST_F(RfBlocks, EventGainsForTheRoomAddUpWithoutWrapping) {
  struct Case {
    s16 amount;  // of each of two events
    s32 want, shown;
  };
  const Case cases[] = {{3, 6, 6}, {20000, 32767, 9}, {-20000, -32768, 0}};
  const s32 kParam = 4;
  for (const Case& c : cases) {
    ClrRF2VOSTpara();
    ClrGameFlag(2600, "test", __LINE__);
    for (s32 e = 0; e < 2; ++e) {
      const u32 o = rf_eve_off(e);
      rf_put8(rf->eve, o + 122, u8(100 + e)), rf_put8(rf->eve, o + 123, u8(s8(-1)));
      rf_put8(rf->eve, o + 124, u8(kParam)), rf_put8(rf->eve, o + 125, 0);
      rf_put8(rf->eve, o + 126, u8(c.amount)), rf_put8(rf->eve, o + 127, u8(u16(c.amount) >> 8));
      ClrGameFlag(u16(2800 + e), "test", __LINE__);
      rf_SetEventNo(e);
      rf_EventAfterSetFlag();
    }
    EXPECT_EQ(GetRF2VOSTpara(kParam), c.want) << "two of " << c.amount;
    char text[256];
    EXPECT_EQ(H_RoomGain(kParam, text, sizeof text), c.shown) << "two of " << c.amount;
  }
}

// ---- save record --------------------------------------------------------------------------------------

TEST_F(RfBlocks, SaveRecordLayoutRoundTrip) {
  RfPlayerPara* p = rf->pl;
  p->floor = 3, p->x = 11, p->y = 17, p->dir = 2;
  p->level = 7, p->str = 9, p->spd = 8;
  p->hp = 93, p->showHp = 90, p->maxHp = 115;
  p->exp = 1234, p->showExp = 1200, p->nextExp = 1560;
  p->status = 5, p->cnt[0] = 12, p->cnt[2] = 4;
  p->weapon = 4, p->equip[0] = 4, p->equip[1] = 2;
  rf->resumeScene = -1;
  rf->saveCount = 4;
  rf_SetEventFlag(10);
  rf_SetEventFlag(84);
  rf_itm_set_count(26, 7);
  rf->pit[0] = RfPitfall{0, 23, 17, 1};
  rf->tre[1] = RfTreasure{2, 5, 21, 2, 0x0009};
  rf->lock[2] = RfLockDoor{0, 22, 11, 2, 0x0102};
  rf->sph[3] = RfSphinx{2, 21, 6, 1, 0x0006};
  rf_toDataSaveStructSet();
  const u8* b = rf_sa.raw;
  auto u32at = [&](u32 o) { return u32(b[o]) | u32(b[o + 1]) << 8 | u32(b[o + 2]) << 16 | u32(b[o + 3]) << 24; };
  auto u16at = [&](u32 o) { return u32(b[o]) | u32(b[o + 1]) << 8; };
  struct Field {
    u32 offset, value, width;
  } fields[] = {
      {1, 0xFF, 1},          {2 + 26, 7, 1},          {104, 1u << 10, 4},     {112, 1u << 20, 4},
      {120, 5, 4},           {124, 0, 1},             {125, 23, 1},           {126, 17, 1},
      {127, 1, 1},           {204 + 6 + 3, 2, 1},     {204 + 6 + 4, 9, 2},    {504 + 16 + 4, 0x0102, 4},
      {904 + 18, 2, 1},      {904 + 18 + 4, 6, 2},    {1084 + 32, 3, 1},      {1084 + 33, 11, 1},
      {1084 + 34, 17, 1},    {1084 + 35, 2, 1},       {1084 + 39, 7, 1},      {1084 + 50, 93, 2},
      {1084 + 54, 115, 2},   {1084 + 64, 1234, 4},    {1084 + 72, 1560, 4},   {1084 + 88, 5, 4},
      {1084 + 92, 12, 1},    {1084 + 94, 4, 1},       {1084 + 98, 4, 2},      {1084 + 100, 2, 2},
      {1188, 0, 4},          {2044, 0, 4},
  };
  for (const Field& f : fields) {
    u32 got = f.width == 1 ? b[f.offset] : f.width == 2 ? u16at(f.offset) : u32at(f.offset);
    EXPECT_EQ(got, f.value) << "offset " << f.offset;
  }
  // Read back into a cleared state.
  std::memset(rf->eflag, 0, sizeof rf->eflag);
  *p = RfPlayerPara{};
  rf->pit[0] = RfPitfall{-1, 0, 0, 0};
  rf->tre[1] = RfTreasure{-1, 0, 0, 0, 0xFFFF};
  rf->saveCount = 0;
  rf_fromDataSaveStructSet();
  EXPECT_EQ(rf->saveCount, 5);
  EXPECT_EQ(rf->resumeScene, -1);
  EXPECT_TRUE(rf_ChkEventFlag(10));
  EXPECT_TRUE(rf_ChkEventFlag(84));
  EXPECT_EQ(p->floor, 3);
  EXPECT_EQ(p->x, 11);
  EXPECT_EQ(p->hp, 93);
  EXPECT_EQ(p->exp, 1234u);
  EXPECT_EQ(p->equip[1], 2);
  EXPECT_EQ(rf->pit[0].x, 23);
  EXPECT_EQ(rf->tre[1].event, 9);
  EXPECT_EQ(rf->lock[2].code, 0x0102u);
  // A record with a position off the map keeps the player on it.
  rf_sa.raw[1084 + 33] = 40;
  rf_sa.raw[124] = 12;  // pitfall floor 12
  rf_fromDataSaveStructSet();
  EXPECT_TRUE(rf_in_grid(p->x, p->y));
  EXPECT_EQ(rf->pit[0].floor, -1);
}

// A lock door's code is a 32-bit word of the save record that the continue writes back to the map as
// code - 2. A word that is no lock's code (a damaged record) is taken from the map the game starts
// from, so that the door stays a lock that its key opens; a record whose cell holds no lock there is
// treated as empty. A lock's code, even another lock's, is kept as it was.
u32 rf_map0_cell(s32 f, s32 x, s32 y) { return rf_u32(rf->map0, rf_cell_off(f, x, y)); }

TEST_F(RfBlocks, DamagedLockDoorCodesOfTheSaveRecord) {
  _Setting_NewGame();
  const RfLockDoor door = rf->lock[0];
  ASSERT_GE(door.floor, 0) << "the sample map has a lock door";
  ASSERT_EQ(rf_map_cell(door.floor, door.x, door.y), door.code - 2);
  struct Case {
    u32 saved;
    s8 state;
    bool onDoor;  // the record's cell holds the lock in the map
    u32 wantCode, wantCell;
    s8 wantFloor;
  };
  const u32 other = (door.code & 0x30) == 0x30 ? door.code - 0x10 : door.code + 0x10;
  const Case cases[] = {
      {door.code, 0, true, door.code, door.code - 2, door.floor},
      {other, 0, true, other, other - 2, door.floor},
      {0, 0, true, door.code, door.code - 2, door.floor},
      {1, 2, true, door.code, door.code - 2, door.floor},
      {0xFFFFFFFFu, 0, true, door.code, door.code - 2, door.floor},
      {0x8102, 0, true, door.code, door.code - 2, door.floor},
      {0x0104, 1, true, door.code, door.code, door.floor},
      {0, 0, false, 0, 0, -1},
  };
  for (const Case& c : cases) {
    std::memcpy(rf->map, rf->map0, sizeof rf->map);  // what the title does before either set-up
    _Setting_NewGame();
    RfLockDoor& e = rf->lock[0];
    e.state = c.state;
    s8 y = door.y;
    if (!c.onDoor) {
      y = 0;  // an empty cell of the door's column
      while (y < 29 && rf_map0_cell(door.floor, door.x, y) != 0) ++y;
      ASSERT_LT(y, 29);
    }
    e.y = y;
    const u32 before = rf_map_cell(door.floor, door.x, y);
    rf_toDataSaveStructSet();
    for (u32 i = 0; i < 4; ++i) rf_sa.raw[504 + 4 + i] = u8(c.saved >> (8 * i));
    std::memcpy(rf->map, rf->map0, sizeof rf->map);
    _Setting_Continue();
    EXPECT_EQ(rf->lock[0].floor, c.wantFloor) << std::hex << c.saved;
    if (c.onDoor) {
      EXPECT_EQ(rf->lock[0].code, c.wantCode) << std::hex << c.saved;
      EXPECT_EQ(rf_map_cell(door.floor, door.x, door.y), c.wantCell) << std::hex << c.saved;
    } else {
      EXPECT_EQ(rf_map_cell(door.floor, door.x, y), before) << "an empty cell stays empty";
    }
  }
}

// Saving counts the saves: a record's count at the top of the integers stays there.
TEST_F(RfBlocks, SaveCountGrowsUpToTheTopOfTheIntegers) {
  struct Case {
    u32 read, want;
  };
  const Case cases[] = {{4, 5}, {0x7FFFFFFEu, 0x7FFFFFFFu}, {0x7FFFFFFFu, 0x7FFFFFFFu}};
  for (const Case& c : cases) {
    rf_toDataSaveStructSet();
    for (u32 i = 0; i < 4; ++i) rf_sa.raw[120 + i] = u8(c.read >> (8 * i));
    rf_fromDataSaveStructSet();
    rf_toDataSaveStructSet();
    EXPECT_EQ(u32(rf->saveCount), c.want) << c.read;
    EXPECT_EQ(u32(rf_sa.raw[120]) | u32(rf_sa.raw[121]) << 8 | u32(rf_sa.raw[122]) << 16 | u32(rf_sa.raw[123]) << 24,
              c.want);
  }
}

// The status line's experience still to go, from a record's experience words taken as signed: the
// difference of two words at opposite ends is taken without overflow, shown as 0 below 0 and as 999999,
// the most its field shows, above that.
TEST_F(RfBlocks, StatusLineExperienceLeftFromTheSaveRecord) {
  struct Case {
    u32 shown, next;
    s32 want;
  };
  const Case cases[] = {{1200, 1560, 360}, {1560, 1200, 0}, {0x80000000u, 0x7FFFFFFFu, 999999},
                        {0x7FFFFFFFu, 0x80000000u, 0}};
  for (const Case& c : cases) {
    rf_toDataSaveStructSet();
    for (u32 i = 0; i < 4; ++i) {
      rf_sa.raw[1084 + 64 + i] = rf_sa.raw[1084 + 68 + i] = u8(c.shown >> (8 * i));  // exp, shown exp
      rf_sa.raw[1084 + 72 + i] = u8(c.next >> (8 * i));
    }
    rf_fromDataSaveStructSet();
    rf_StatusPut();
    char want[16];
    std::snprintf(want, sizeof want, "%6d", c.want);
    const std::string line = rf->plain, tail = std::string("ｱﾄ"_sj) + want;
    ASSERT_GE(line.size(), tail.size());
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << c.shown << " of " << c.next;
  }
}

// The player's HP words of the save record: a maximum HP outside 1-999 (the level table's range) is taken
// from the level table for the record's level, and an HP above the maximum is held to it. A potion then
// heals instead of setting the HP to a maximum at or below 0 or below the HP, and a wrong riddle answer
// (a share of the maximum) no longer heals. Values in range are kept.
TEST_F(RfBlocks, PlayerHpWordsOfTheSaveRecord) {
  struct Case {
    s16 maxHp, hp;
    s16 wantMax, wantHp;  // after the continue
  };
  const s16 row7 = s16(rf_nExpHP_Data[6][2]);
  const Case cases[] = {{115, 93, 115, 93}, {999, 999, 999, 999}, {1, 1, 1, 1},        {115, 0, 115, 0},
                        {0, 40, row7, 40},  {-200, 40, row7, 40}, {1200, 40, row7, 40}, {115, 900, 115, 115},
                        {-5, -5, row7, -5}};
  const s32 power = rf_itm_power(26);
  ASSERT_GT(power, 0);
  for (const Case& c : cases) {
    RfPlayerPara* p = rf->pl;
    p->level = 7;
    rf_toDataSaveStructSet();
    rf_sa.raw[1084 + 54] = u8(c.maxHp), rf_sa.raw[1084 + 55] = u8(u16(c.maxHp) >> 8);
    rf_sa.raw[1084 + 50] = u8(c.hp), rf_sa.raw[1084 + 51] = u8(u16(c.hp) >> 8);
    rf_fromDataSaveStructSet();
    EXPECT_EQ(p->maxHp, c.wantMax) << c.maxHp << " " << c.hp;
    EXPECT_EQ(p->hp, c.wantHp) << c.maxHp << " " << c.hp;
    rf_itm_set_count(26, 5);
    rf_UseItem(26, 0, 0);
    EXPECT_EQ(p->hp, std::min<s32>(c.wantHp + power, c.wantMax)) << "the potion, " << c.maxHp << " " << c.hp;
    const s16 before = p->hp;
    RpRandomSeed(3);
    rfDamageHPMAX(10, 20);
    EXPECT_LE(p->hp, before) << "the riddle's damage, " << c.maxHp << " " << c.hp;
  }
}

// The inner edge of the status and item windows' right frame.
s32 window_right_frame() { return rf->offX + 8 + 8 * 30 - 8; }

// The status line's level: a save record may hold level 100 (the level table's last row; play stops at
// 99), one digit more than the line has room for. It then takes the space after it, so that the line
// still ends inside its window's frame, where level 99's does; levels of two digits are drawn as before.
TEST_F(RfBlocks, StatusLineLevelOfThreeDigitsStaysInsideTheWindow) {
  struct Case {
    u8 level;
    const char* head;  // the line up to its experience
  };
  const Case cases[] = {{1, "@zLV@x 1 @zEXP@x999999"}, {99, "@zLV@x99 @zEXP@x999999"},
                        {100, "@zLV@x100@zEXP@x999999"}};
  const s32 frame = window_right_frame();
  for (const Case& c : cases) {
    rf_toDataSaveStructSet();
    rf_sa.raw[1084 + 39] = c.level;
    for (u32 i = 0; i < 4; ++i)
      for (u32 w : {64u, 68u, 72u}) rf_sa.raw[1084 + w + i] = u8(999999u >> (8 * i));  // exp, shown, next
    rf_fromDataSaveStructSet();
    ASSERT_EQ(rf->pl->level, c.level);
    Clear();
    rf_StatusPut();
    const std::string line = rf->plain, tail = std::string("ｱﾄ"_sj) + "     0";
    EXPECT_EQ(line, std::string(c.head) + " " + tail) << "level " << int(c.level);
    s32 right = 0;
    for (const Quad& q : Quads())
      if (q.y == rf->offY + 200) right = std::max(right, q.x + q.w);
    EXPECT_EQ(right, frame) << "level " << int(c.level);
  }
}

// The right edge of the glyphs drawn on a row since the last Clear, the window frames' pieces left out.
template <class Quad>
s32 right_of_text(const std::vector<Quad>& quads, s32 y) {
  s32 right = 0;
  for (const Quad& q : quads) {
    const bool frame = (q.sx == 117 || q.sx == 126 || q.sx == 135) && (q.sy == 209 || q.sy == 218 || q.sy == 227);
    if (q.y == y && !frame) right = std::max(right, q.x + q.w);
  }
  return right;
}

// The status line's numbers from a save record: a negative HP, strength or EXP (whose minus sign is a
// wide glyph), a strength of three digits or EXP words past six digits (play gives none of them) took
// more room than their fields and drew the line on over the window's right frame. They are shown held
// to what the fields hold; the numbers play gives are shown as before.
TEST_F(RfBlocks, StatusLineNumbersOfTheSaveRecordStayInTheirFields) {
  struct Case {
    s16 hp;
    s8 str, spd;
    u32 exp, next;
    const char* expLine;  // the level line from its experience on
  };
  const Case cases[] = {
      {93, 9, 10, 1200, 1560, "@zEXP@x  1200 ｱﾄ   360"_sj},
      {0, 99, 99, 999999, 999999, "@zEXP@x999999 ｱﾄ     0"_sj},
      {-5, 9, 10, 0, 999999, "@zEXP@x     0 ｱﾄ999999"_sj},
      {-150, -1, 100, 1234567, 2000000, "@zEXP@x999999 ｱﾄ765433"_sj},
      {-32768, -128, 127, 0, 0x7FFFFFFFu, "@zEXP@x     0 ｱﾄ999999"_sj},
      {93, 9, 10, 0xFFFFFFFFu, 5, "@zEXP@x     0 ｱﾄ     6"_sj},
      {93, 9, 10, 0x80000000u, 0, "@zEXP@x     0 ｱﾄ999999"_sj},
  };
  const s32 frame = window_right_frame();
  for (const Case& c : cases) {
    RfPlayerPara* p = rf->pl;
    p->level = 7, p->maxHp = 115;
    rf_toDataSaveStructSet();
    for (u32 w : {50u, 52u}) rf_sa.raw[1084 + w] = u8(c.hp), rf_sa.raw[1084 + w + 1] = u8(u16(c.hp) >> 8);  // HP, shown
    rf_sa.raw[1084 + 40] = u8(c.str), rf_sa.raw[1084 + 41] = u8(c.spd);
    for (u32 i = 0; i < 4; ++i) {
      rf_sa.raw[1084 + 64 + i] = rf_sa.raw[1084 + 68 + i] = u8(c.exp >> (8 * i));  // exp, shown exp
      rf_sa.raw[1084 + 72 + i] = u8(c.next >> (8 * i));
    }
    rf_fromDataSaveStructSet();
    ASSERT_EQ(p->hp, c.hp);
    ASSERT_EQ(p->str, c.str);
    Clear();
    rf_StatusPut();
    const std::string line = rf->plain, tail = std::string(c.expLine);
    EXPECT_EQ(line, "@zLV@x 7 " + tail) << c.exp << " of " << c.next;
    EXPECT_EQ(right_of_text(Quads(), rf->offY + 200), frame) << c.exp << " of " << c.next;
    EXPECT_EQ(right_of_text(Quads(), rf->offY + 190), frame) << "HP " << c.hp << " strength " << int(c.str);
  }
}

// A save record's item counts: play holds a count to 99, the two digits it is shown in; a count of
// 100-255 drew its third digit over the item window's right frame (an item of the right column). The
// continue now takes it as 99, and counts up to 99 as they are.
TEST_F(RfBlocks, ItemCountsOfTheSaveRecordAreHeldTo99) {
  s32 shown = 1;  // an item whose count the window shows
  while (shown < s32(RF_ITM_COUNT) && !(rf_itm_s8(shown, 35) == 2 && rf_itm_s8(shown, 34) == 0)) ++shown;
  ASSERT_LT(shown, s32(RF_ITM_COUNT));
  struct Case {
    u8 read, want;
  };
  const Case cases[] = {{1, 1}, {9, 9}, {10, 10}, {99, 99}, {100, 99}, {150, 99}, {255, 99}};
  const s32 frame = window_right_frame();
  for (const Case& c : cases) {
    rf_toDataSaveStructSet();
    std::memset(rf_sa.raw + 2, 0, 100);
    rf_sa.raw[2 + 0] = 1;  // item 0 first, so that the item stands in the right column
    rf_sa.raw[2 + shown] = c.read;
    rf_fromDataSaveStructSet();
    EXPECT_EQ(rf_itm_count(shown), c.want) << int(c.read);
    rf->timer[11] = 100;  // the window open
    rf->itemCursor = rf->itemScroll = 0;
    Clear();
    rf_ItemMenu(0);
    const s32 row = rf->offY + 16;
    EXPECT_LE(right_of_text(Quads(), row), frame) << int(c.read);
    EXPECT_GT(right_of_text(Quads(), row), rf->offX + 25 + 116) << "the right column is drawn, " << int(c.read);
  }
}

// ---- scenario queue -----------------------------------------------------------------------------------

s32 opnd(s32 i, s32 k) {
  s32 v;
  std::memcpy(&v, rf->queue[i].area + 4 * (k - 1), 4);
  return v;
}

TEST_F(RfBlocks, ScenarioQueueStoresEachOpcodesOperands) {
  _ClearScriptQueue();
  rf_ScriptStart();
  rfcommandLOADIMAGE(101, "");        // an empty name is not queued
  rfcommandLOADIMAGE(101, "rf_01a");  // 0
  rfcommandSETEVENTFLAG(22, 1);       // 1: stores flag + 1
  rfcommandJOGGLEPLANE(3, 8, 8, -1, 0);  // 2: endless, interval at least 1
  rfcommandTINTPLANE(1, 255, 0, 0, 30, 0);  // 3: interval at least 1
  rfcommandBGM(-1);                   // 4: BGMSTOP
  rfcommandSE(88, 0);                 // 5: SESTOP
  rfcommandSAVE();                    // 6, 7: SAVE then QUIT
  rfcommandWAIT(5);                   // 8
  ASSERT_EQ(rf->scn.count, 9);
  const s32 ops[9] = {1, 15, 23, 22, 26, 28, 19, 21, 14};
  for (s32 i = 0; i < 9; ++i) EXPECT_EQ(rf->queue[i].op, ops[i]) << i;
  EXPECT_EQ(opnd(0, 1), 101);
  EXPECT_STREQ(reinterpret_cast<const char*>(rf->queue[0].area + 4), "rf_01a");
  EXPECT_EQ(opnd(1, 1), 23);
  EXPECT_EQ(opnd(2, 4), 0x7FFFFFFF);
  EXPECT_EQ(opnd(2, 5), 1);
  EXPECT_EQ(opnd(5, 1), 88);
  EXPECT_EQ(opnd(8, 1), 5);
  ScriptSaveCommandRemove();
  ASSERT_EQ(rf->scn.count, 7);
  EXPECT_EQ(rf->queue[6].op, 14);
  // The queue holds 400 commands; further appends are dropped.
  for (s32 i = 0; i < 500; ++i) rfcommandWAIT(1);
  EXPECT_EQ(rf->scn.count, 400);
}

TEST_F(RfBlocks, ScenarioStepsRunOneHeadPerFrame) {
  _ClearScriptQueue();
  rf_ScriptStart();
  rf->mode = 0;
  rfcommandSETEVENTFLAG(22, 1);
  rfcommandTINTPLANE(0, 255, 0, 0, 10, 0);
  rfcommandSELECT2("A", "B");
  rcommandIF(1, 1, rf_s01_game_return);
  rf_ScriptProc();
  EXPECT_TRUE(rf_ChkEventFlag(23));
  EXPECT_TRUE(ChkGameFlag(2723, "test", 0));
  EXPECT_EQ(rf->scn.count, 3);
  rf_ScriptProc();  // the tint, with its interval of 0 made 1: no division by zero on the next frames
  EXPECT_EQ(rf->scn.plane[0].tInterval, 1);
  rf_ScriptProc();  // SELECT2 starts
  EXPECT_EQ(rf->scn.choice, -1);
  rf->scn.choice = 1;
  rf->queue[0].op = 29;  // a no-effect opcode ends the choice here
  rf_ScriptProc();
  rf_ScriptProc();  // IF (1, 1): jumps to the return scene
  EXPECT_EQ(rf->queue[0].op, 7) << "ALLRELEASEIMAGE of the return scene";
}

// A script's item gain adds to the held count without overflowing at the ends of the integers, the
// count held to 0-99.
TEST_F(RfBlocks, ScriptItemGainsHoldTheCountTo99) {
  struct Case {
    s32 item, held, count, want;
  };
  const Case cases[] = {{26, 7, 3, 10},           {26, 7, 0x7FFFFFFF, 99}, {49, 5, 0x7FFFFFFF, 99},
                        {26, 7, -0x7FFFFFFF - 1, 0}, {49, 5, 200, 99}};
  for (const Case& c : cases) {
    _ClearScriptQueue();
    rf_ScriptStart();
    rf->mode = 0;
    rf_itm_set_count(c.item, c.held);
    rfcommandITEMGET(c.item, c.count);
    rf_ScriptProc();
    EXPECT_EQ(rf->scn.count, 0);
    EXPECT_EQ(rf_itm_count(c.item), c.want) << "item " << c.item << " count " << c.count;
  }
}

// The queue stores a flag number plus one: the last integer, which names no flag, sets none.
TEST_F(RfBlocks, ScriptFlagNumberAtTheTopOfTheIntegersSetsNone) {
  _ClearScriptQueue();
  rf_ScriptStart();
  rf->mode = 0;
  std::memset(rf->eflag, 0, sizeof rf->eflag);
  rfcommandSETEVENTFLAG(0x7FFFFFFF, 1);
  rf_ScriptProc();
  EXPECT_EQ(rf->scn.count, 0);
  for (u32 w : rf->eflag) EXPECT_EQ(w, 0u);
}

// A scroll across the whole 16-bit range over more than 32768 frames: the step times the distance
// passes 32 bits, and the plane still moves in a straight line to its target, then the head ends.
TEST_F(RfBlocks, LongScrollsAcrossTheWholeRangeReachTheirTarget) {
  constexpr s32 kFrames = 40000;
  for (bool vertical : {false, true}) {
    _ClearScriptQueue();
    rf_ScriptStart();
    rf->mode = 0;
    rfcommandPUTIMAGE(0, 101, -32768, -32768);
    if (vertical) rfcommandSCROLLIMAGE_Y(0, 32767, kFrames, 1);
    else rfcommandSCROLLIMAGE_X(0, 32767, kFrames, 1);
    const RfPlane& pl = rf->scn.plane[0];
    auto at = [&] { return vertical ? pl.y : pl.x; };
    // The put, then the scroll's first frame: after frame f the step is f - 1.
    for (s32 f = 1; f <= 32770; ++f) rf_ScriptProc();
    EXPECT_EQ(at(), -32768 + s32(s64(32769) * 65535 / kFrames)) << "vertical " << vertical;
    for (s32 f = 32771; f <= kFrames + 1; ++f) rf_ScriptProc();
    EXPECT_EQ(at(), 32767) << "vertical " << vertical;
    EXPECT_EQ(rf->scn.count, 1);
    rf_ScriptProc();
    EXPECT_EQ(rf->scn.count, 0);
  }
}

TEST_F(RfBlocks, EmptySceneSlotsGoBackToWalking) {
  rf->mode = 1040;
  rf->sceneCall[0] = 0;
  rf->sceneCall[1] = 26;  // an empty slot of the scene table
  rf->timer[2] = 64;
  rf_MoveMyPosition(0, 23, 23, 0);
  rf_MapConvert(0);
  _game_loop(5);
  EXPECT_EQ(rf->mode, 1041);
}

// ---- riddles ------------------------------------------------------------------------------------------

TEST_F(RfBlocks, RiddleWordNumbersBeyondTheFileAreRefused) {
  std::vector<u8> words = rf_sample::wrd();
  words.resize(8 + 2 * 169);
  Install(rf_sample::enm(), rf_sample::itm(), rf_sample::map(), rf_sample::eve(), words);
  ASSERT_EQ(rf->wrdCount, 2);
  // Event 12 asks word 1; event 13 word 2, beyond the two records the file holds.
  const std::vector<u8> before(rf->wrd, rf->wrd + sizeof rf->wrd);
  rf_SetWordInput(1, 13);
  rf_ProcWordInput();
  EXPECT_EQ(rfmon->letters, 0);
  EXPECT_EQ(rfmon->pos, -1) << "nothing to enter";
  EXPECT_TRUE(std::equal(before.begin(), before.end(), rf->wrd)) << "no asked mark written";
  rf_SetWordInput(1, 12);
  rf_ProcWordInput();
  EXPECT_EQ(rf->wrd[8 + 169 + 115], 1) << "word 1 asked";
  EXPECT_EQ(rfmon->letters, 4);
}

}  // namespace

namespace {

void press(u16 b) {
  padinfo[0].pressed = b;
  padinfo[0].repeat = b;
}

// A riddle opened for answering that hides no letter can still be closed; a right answer without an
// item reward goes back to walking instead of staying in the riddle.
TEST_F(RfBlocks, RiddlesWithoutBlanksOrRewardEnd) {
  std::vector<u8> words = rf_sample::wrd();
  words[8 + 114] = 0;  // word 0: no hidden letter
  Install(rf_sample::enm(), rf_sample::itm(), rf_sample::map(), rf_sample::eve(), words);
  rf_SetWordInput(1, 6);
  press(0);
  EXPECT_EQ(rf_ProcWordInput(), 0);
  EXPECT_EQ(rfmon->pos, -1);
  press(PAD_CIRCLE);
  EXPECT_EQ(rf_ProcWordInput(), 1);

  // Event 12 asks word 1 ("ﾀｲﾖｳ", its second letter hidden) and gives no item.
  rf_MoveMyPosition(5, 9, 23, 3);
  rf_SetWordInput(1, 12);
  press(0);
  rf_ProcWordInput();
  ASSERT_EQ(rfmon->pos, 1);
  rf->kanaCol = 1, rf->kanaRow = 0;  // ｲ
  press(PAD_CIRCLE);
  rf_ProcWordInput();
  EXPECT_EQ(_wicode, 2) << "the right answer";
  rf->timer[8] = 20;  // the result window has opened
  press(0);
  EXPECT_EQ(rf_ProcWordInput(), 0);
  press(PAD_CIRCLE);
  EXPECT_EQ(rf_ProcWordInput(), 1);
  press(0);
}

// The event file names a gift's item in a signed byte: one the item file does not hold (100 and up, or
// below 0) gives nothing, as a pot with a negative item does, instead of a message of an item gained
// without its name (or a pot's "no room for it").
TEST_F(RfBlocks, EventGiftsOfItemsTheItemFileDoesNotHoldGiveNothing) {
  struct Case {
    s8 item;
    bool known;
  };
  const Case cases[] = {{26, true}, {100, false}, {127, false}, {-5, false}};
  const s32 kEvent = 99;
  for (const Case& c : cases) {
    rf_itm_set_count(26, 0);
    rf->mode = 1;
    rf_InitItemGetEvent(c.item, 1, 1, kEvent);
    EXPECT_EQ(rf->mode, c.known ? 1024 : 1) << "gift of item " << int(c.item);
    EXPECT_EQ(rf_itm_count(26), c.known ? 1 : 0) << "gift of item " << int(c.item);
    // A pot whose event record names the item.
    const u32 o = rf_eve_off(kEvent);
    rf_put8(rf->eve, o + 58, u8(c.item)), rf_put8(rf->eve, o + 59, 1), rf_put8(rf->eve, o + 60, 1);
    rf_MoveMyPosition(0, 12, 12, 0);
    rf->tre[0] = RfTreasure{0, 12, 12, 0, u16(kEvent)};
    rf_OpenTreasure();
    EXPECT_EQ(rf->msgReq, c.known ? 41003 : 41004) << "pot of item " << int(c.item);
    // The reward of a riddle answered right: event 12 asks word 1 ("ﾀｲﾖｳ", its second letter hidden).
    const u32 r = rf_eve_off(12);
    rf_put8(rf->eve, r + 63, u8(c.item)), rf_put8(rf->eve, r + 64, 1), rf_put8(rf->eve, r + 65, 1);
    rf_MoveMyPosition(5, 9, 23, 3);
    rf_SetWordInput(1, 12);
    press(0);
    rf_ProcWordInput();
    rf->kanaCol = 1, rf->kanaRow = 0;  // ｲ
    press(PAD_CIRCLE);
    rf_ProcWordInput();
    ASSERT_EQ(_wicode, 2);
    rf->timer[8] = 20;
    press(PAD_CIRCLE);
    EXPECT_EQ(rf_ProcWordInput(), c.known ? 0 : 1) << "riddle reward of item " << int(c.item);
    EXPECT_EQ(rf->mode, c.known ? 1024 : 768) << "riddle reward of item " << int(c.item);
    press(0);
  }
}

// Answers are compared whole: a shorter entry that matches the answer's start is wrong.
TEST_F(RfBlocks, RiddleAnswersCompareByLength) {
  rf_MoveMyPosition(5, 9, 21, 3);
  rf_SetWordInput(1, 13);  // word 2: "ﾂｷ", first letter hidden
  press(0);
  rf_ProcWordInput();
  ASSERT_EQ(rfmon->pos, 0);
  rf->kanaCol = 12, rf->kanaRow = 2;  // ﾂﾞ: two bytes where the answer has one
  press(PAD_CIRCLE);
  rf_ProcWordInput();
  EXPECT_EQ(_wicode, 3);
  press(0);
}

}  // namespace

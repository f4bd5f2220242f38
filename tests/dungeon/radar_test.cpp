// The radar: its cell rules as a table of A and B words, the colours and the eye window, the file's
// size check, and the radar of a visit to area 62 on the sample disc (the window around the player,
// the sample area's markers, revealing, the battle slots, the jump target selection and golden frames).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "adventure/h_fade.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/vostharness.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngmain.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_frame.h"
#include "dungeon/k_nego.h"
#include "dungeon/pending.h"
#include "golden.h"
#include "pad_steps.h"
#include "platform/gs/gs.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "visit_fixture.h"

namespace {

// ---- the rules ----

bool g_visited = true;
u32 g_flagOn = 0xFFFFFFFF;  // the one game flag that is set (none when out of range)
bool visited(u32) { return g_visited; }
bool flag(u32 n) { return n == g_flagOn; }

constexpr u32 A(u32 g, u32 l, u32 x, u32 y, u32 top = 0) { return top << 28 | H_RadarPosKey(g, l, x, y); }

TEST(RadarRules, TheMarkerRulesOfACell) {
  const RadarSeen plain{62, 0, false, false, false};
  const RadarSeen lens{62, 0, true, true, false};
  const RadarSeen mapFlag{62, 0, true, false, true};
  struct Case {
    const char* what;
    u32 a, b;
    RadarSeen seen;
    bool visited;
    u32 flagOn;
    u8 type, flag, marker;
  } cases[] = {
      {"a plain floor", A(62, 0, 3, 4), 0x70u << 24, plain, true, 99, 0x70, 0, 0},
      {"highlighted", A(62, 0, 3, 4, 0x8), 0x70u << 24, plain, true, 99, 0x70, 1, 0},
      {"object mark 1", A(62, 0, 3, 4, 0x1), 0x70u << 24, plain, true, 99, 0x70, 0, 1},
      {"mark 3 wins over mark 1", A(62, 0, 3, 4, 0x5), 0x70u << 24, plain, true, 99, 0x70, 0, 3},
      {"mark 5 without revealing", A(62, 0, 3, 4), 0x70u << 24 | 1u << 16, plain, true, 99, 0x70, 0, 5},
      {"mark 4 to reveal, not revealed", A(62, 0, 3, 4, 0x1), 0x70u << 24 | 1u << 17 | 1u << 23, plain, true, 99, 0x70, 0, 1},
      {"mark 4 revealed by the lens", A(62, 0, 3, 4), 0x70u << 24 | 1u << 17 | 1u << 23, lens, true, 99, 0x70, 0, 4},
      {"mark 6 revealed by the map's flag", A(62, 0, 3, 4), 0x70u << 24 | 1u << 18 | 1u << 23, mapFlag, true, 99, 0x70, 0, 6},
      {"marks 5, 4, 6: the last wins", A(62, 0, 3, 4), 0x70u << 24 | 7u << 16, plain, true, 99, 0x70, 0, 6},
      {"another layer", A(62, 2, 3, 4), 0x70u << 24 | 1u << 20, plain, true, 99, 0x70, 0, 8},
      {"another map", A(63, 0, 3, 4), 0x70u << 24 | 1u << 20, plain, true, 99, 0x70, 0, 8},
      {"the player's own map", A(62, 0, 3, 4), 0x70u << 24 | 1u << 20, plain, true, 99, 0x70, 0, 0},
      {"another map after a mark", A(62, 2, 3, 4, 0x1), 0x70u << 24 | 1u << 20, plain, true, 99, 0x70, 0, 1},
      {"mark 9 while the flag is set", A(62, 0, 3, 4, 0x2), 0x70u << 24 | 1u << 21 | 40, plain, true, 40, 0x70, 0, 9},
      {"no mark 9 while it is clear", A(62, 0, 3, 4, 0x2), 0x70u << 24 | 1u << 21 | 40, plain, true, 99, 0x70, 0, 0},
      {"mark 9 while the flag is clear", A(62, 0, 3, 4), 0x70u << 24 | 1u << 21 | 40, plain, true, 99, 0x70, 0, 9},
      {"no mark 9 while it is set", A(62, 0, 3, 4), 0x70u << 24 | 1u << 21 | 40, plain, true, 40, 0x70, 0, 0},
      {"square: flag set", A(62, 0, 3, 4), 0x70u << 24 | 1u << 22 | 40, plain, true, 40, 0x70, 0, 11},
      {"square: flag clear", A(62, 0, 3, 4), 0x70u << 24 | 1u << 22 | 40, plain, true, 99, 0x70, 0, 10},
      {"square without a flag number", A(62, 0, 3, 4), 0x70u << 24 | 1u << 22, plain, true, 99, 0x70, 0, 11},
      {"square over mark 9", A(62, 0, 3, 4), 0x70u << 24 | 3u << 21 | 40, plain, true, 99, 0x70, 0, 10},
      {"hidden", A(62, 0, 3, 4, 0x1), 0x70u << 24 | 1u << 19, plain, true, 99, 0x70, 0, 7},
      {"hidden, the lens on", A(62, 0, 3, 4), 0x70u << 24 | 1u << 19, lens, true, 99, 0x70, 0, 0},
      {"hidden, the map's flag set", A(62, 0, 3, 4), 0x70u << 24 | 1u << 19, mapFlag, true, 99, 0x70, 0, 0},
      {"unvisited: green, no marks", A(62, 0, 3, 4, 0xF), 0x70u << 24 | 0xFFu << 16, plain, false, 99, 252, 0, 0},
      {"no cell: still marked", A(62, 0, 3, 4, 0x1), 253u << 24, plain, false, 99, 253, 0, 1},
  };
  for (const Case& c : cases) {
    g_visited = c.visited;
    g_flagOn = c.flagOn;
    const RadarCell cell = H_RadarMakeCell(c.a, c.b, c.seen, visited, flag);
    EXPECT_EQ(cell.type, c.type) << c.what;
    EXPECT_EQ(cell.flag, c.flag) << c.what;
    EXPECT_EQ(cell.marker, c.marker) << c.what;
  }
}

TEST(RadarRules, ColoursEyeWindowAndWeaponAngles) {
  struct Case {
    u8 type, flag, marker;
    bool inEye;
    s32 colour;
  } cases[] = {{0, 0, 0, true, 0},    {31, 0, 0, true, 0},   {32, 0, 0, true, 1},   {0xF0, 0, 0, true, 7},
               {254, 0, 0, true, 7},  {253, 0, 0, true, 12}, {255, 0, 0, true, 12}, {252, 0, 0, true, 13},
               {0x70, 1, 0, true, 8}, {0x70, 0, 7, true, 8}, {253, 0, 7, true, 8},  {0x70, 1, 0, false, 12},
               {252, 0, 0, false, 12}};
  for (const Case& c : cases)
    EXPECT_EQ(H_RadarCellColour({c.type, c.flag, c.marker, 0, 0, 0, 0}, c.inEye), c.colour)
        << int(c.type) << "/" << int(c.flag) << "/" << int(c.marker) << "/" << c.inEye;
  EXPECT_EQ(H_RADER_COLOR[13][1], 255);
  EXPECT_EQ(H_RADER_COLOR[8][3], 208);
  EXPECT_EQ(H_RADER_COLOR[3][0], 27);
  struct Eye {
    s32 depth, lo, hi;
  } eyes[] = {{10, 0, 14}, {7, 0, 14}, {6, 1, 13}, {1, 6, 8}, {0, 7, 7}, {-3, 7, 7}};
  for (const Eye& e : eyes) {
    s32 lo = -1, hi = -1;
    H_RadarEyeWindow(e.depth, &lo, &hi);
    EXPECT_EQ(lo, e.lo) << e.depth;
    EXPECT_EQ(hi, e.hi) << e.depth;
  }
  EXPECT_EQ(H_RadarWeaponStartAngle(0), 225);
  EXPECT_EQ(H_RadarWeaponStartAngle(1), 135);
  EXPECT_EQ(H_RadarWeaponStartAngle(2), 45) << "facing down: between 45 and 135 degrees, below the player";
  EXPECT_EQ(H_RadarWeaponStartAngle(3), 315);
}

TEST(RadarRules, OnlyAWholeFileIsTaken) {
  std::vector<u8> bytes(RADAR_FILE_BYTES + 8, 0);
  EXPECT_EQ(RADAR_FILE_BYTES, 23328u);
  EXPECT_EQ(H_RadarFileCheck(bytes.data(), RADAR_FILE_BYTES), nullptr);
  EXPECT_NE(H_RadarFileCheck(bytes.data(), RADAR_FILE_BYTES - 1), nullptr);
  EXPECT_NE(H_RadarFileCheck(bytes.data(), RADAR_FILE_BYTES + 8), nullptr);
  EXPECT_NE(H_RadarFileCheck(bytes.data(), 0), nullptr);
  EXPECT_NE(H_RadarFileCheck(nullptr, RADAR_FILE_BYTES), nullptr);
  // Cell (r, c) at (r x 54 + c) x 8; a cell past the bytes given reads as nothing.
  const u32 at = (53 * 54 + 52) * 8;
  bytes[at] = 0x11, bytes[at + 3] = 0x80, bytes[at + 4] = 0x22, bytes[at + 7] = 0xFD;
  u32 a = 0, b = 0;
  ASSERT_TRUE(H_RadarFileCell({bytes.data(), RADAR_FILE_BYTES}, 53, 52, &a, &b));
  EXPECT_EQ(a, 0x80000011u);
  EXPECT_EQ(b, 0xFD000022u);
  EXPECT_FALSE(H_RadarFileCell({bytes.data(), RADAR_FILE_BYTES}, 54, 0, &a, &b));
  EXPECT_FALSE(H_RadarFileCell({bytes.data(), RADAR_FILE_BYTES}, 0, -1, &a, &b));
  EXPECT_FALSE(H_RadarFileCell({bytes.data(), at + 4}, 53, 52, &a, &b));
  EXPECT_EQ(a | b, 0u);
}

// ---- the radar of a visit ----

class RadarVisitTest : public VisitTest {
 protected:
  static RadarWork* radar() { return H_RadarWork(wk()->radar); }
  // A visit to area 62 standing at (x, y) of the hall, ready for the pad.
  void Enter(u16 x, u16 y, u16 dir) {
    // The sample area's radar flags as a new game has them, whatever an earlier test left.
    for (u16 flag : {u16(1062), u16(3900), u16(3901)}) ClrGameFlag(flag, "test", __LINE__);
    main = k_createDungeonMain(nullptr, 62, 0, 3, 8, 0);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(Until([&] { return existProcess(main) && k_dungeonMainState(main) >= 8; }, 3000));
    // The entry ride ends at (3, 8): the player is put where the test wants him.
    St_Set2D_X(0, x);
    St_Set2D_Y(0, y);
    St_SetDir(0, dir);
    k_frameSetLookat(wk()->frameCtl, dir);
    k_frameAdjustV3d(wk()->frameCtl);
    for (int i = 0; i < 10; ++i) Step();
    ASSERT_TRUE(Until([] { return radar() && radar()->valid && radar()->x == 20; }, 200));
  }
  // The window cell that shows cell (x, y) of the player's layer.
  static const RadarCell& At(s32 x, s32 y) {
    const RadarWork* r = radar();
    return r->grid[y + 7 - St_Get2D_Y(0)][x + 7 - St_Get2D_X(0)];
  }
  static bool SePlays(s32 n) {
    for (const SeVoice& v : H_SeVoice)
      if (v.active && v.number == n) return true;
    return false;
  }
  // The sample area's objects whose models are not on the disc print their names over the radar's
  // corner; they are quietened (left in a state that does nothing) before a picture is taken.
  static void EndFailedModels() {
    for (s32 slot = 0; slot < DNG_WORLD_SLOTS; ++slot)
      for (s32 i = 0; i < DNG_OBJECT_MAX; ++i)
        for (ProcessRecord* m : {wk()->object[slot][i].first, wk()->object[slot][i].second})
          if (m && existProcess(m) && k_dffGetCtl(m) && k_dffGetCtl(m)->state == 10) k_dffGetCtl(m)->state = 11;
  }
  static GsPicture Corner() {
    GsPicture full;
    gs_display_picture(&full);
    GsPicture p;
    p.width = p.height = 200;
    for (u32 y = 0; y < 200; ++y)
      for (u32 x = 0; x < 200; ++x) p.rgba.push_back(full.rgba[size_t(y) * full.width + x]);
    return p;
  }
  ProcessRecord* main = nullptr;
};

TEST_F(RadarVisitTest, TheWindowShowsTheHallAroundThePlayer) {
  Enter(8, 5, 3);
  RadarWork* r = radar();
  EXPECT_EQ(r->gmap, 62);
  EXPECT_EQ(r->lmap, 0);
  EXPECT_EQ(r->playerRow, 5);
  EXPECT_EQ(r->playerCol, 8);
  EXPECT_EQ(r->eyeDepth, 7) << "the stage's fog set it";
  // Shades from heights: 3 at height 0, 4 on the raised corner; walls and the space outside are no cells.
  EXPECT_EQ(At(8, 5).type, 3 * 32 + 16);
  EXPECT_EQ(At(8, 8).type, 4 * 32 + 16);
  EXPECT_EQ(At(7, 9).type, 3 * 32 + 16) << "the ledge stands at 0";
  EXPECT_EQ(At(1, 0).type, RADAR_TYPE_NONE) << "a wall";
  EXPECT_EQ(r->grid[0][7].type, RADAR_TYPE_NONE) << "row -2 lies outside the file";
  EXPECT_EQ(r->grid[0][7].marker, 0);
  struct Mark {
    const char* what;
    s32 x, y;
    u8 marker;
  } marks[] = {{"the door", 6, 0, 3},      {"the block", 3, 7, 1},       {"the ladder", 5, 3, 6},
               {"the rope post", 9, 11, 5}, {"the lever, not revealed", 7, 1, 0}, {"the hidden cell", 10, 10, 7},
               {"the red square", 2, 2, 10}, {"the flag mark, flag clear", 1, 10, 0},
               {"the east wing (layer 2) through the link", 13, 3, 8}};
  for (const Mark& m : marks) EXPECT_EQ(At(m.x, m.y).marker, m.marker) << m.what;
  // Revealing the map, switching the square and the mark.
  SetGameFlag(1062, "test", __LINE__);
  SetGameFlag(3900, "test", __LINE__);
  SetGameFlag(3901, "test", __LINE__);
  Step();
  EXPECT_EQ(At(7, 1).marker, 4);
  EXPECT_EQ(At(10, 10).marker, 0);
  EXPECT_EQ(At(2, 2).marker, 11);
  EXPECT_EQ(At(1, 10).marker, 9);
  ClrGameFlag(1062, "test", __LINE__);
  // A battle slot on the radar (slot 12, which the battle control leaves alone outside a battle): its
  // row, column and facing.
  St_SetExist(12, 1);
  St_SetGlobalMapId(12, 62);
  St_SetLocalMapId(12, 0);
  St_Set2D_X(12, 10);
  St_Set2D_Y(12, 3);
  St_SetDir(12, 2);
  Step();
  ASSERT_EQ(St_GetExist(12), 1);
  ASSERT_EQ(St_Get2D_X(12), 10);
  ASSERT_EQ(St_GetGlobalMapId(12), 62);
  EXPECT_EQ(r->slot[12].shown, 1);
  EXPECT_EQ(r->slot[12].row, 3 + 7 - 5);
  EXPECT_EQ(r->slot[12].col, 10 + 7 - 8);
  EXPECT_EQ(r->slot[12].dir, 2);
  EXPECT_EQ(r->slot[11].shown, 0);
  St_SetExist(12, 0);
  Step();
  EXPECT_EQ(r->slot[12].shown, 0);
  // The battle's colours, kept per window cell; outside the window nothing is written.
  H_SetColorRadar(wk()->radar, 3.5f, 2.0f, 0x600040C8u);
  H_SetColorRadar(wk()->radar, -1.0f, 2.0f, 0xFFFFFFFFu);
  H_SetColorRadar(wk()->radar, 15.0f, 2.0f, 0xFFFFFFFFu);
  EXPECT_EQ(vostPendingRadarColour(3, 2), 0x600040C8u);
  EXPECT_EQ(vostPendingRadarColour(14, 2), 0u);
  EXPECT_EQ(vostPendingRadarColour(0, 2), 0u);
  H_SetColorRadar(wk()->radar, 3.5f, 2.0f, 0);
  // The map's visited flag cleared: every cell of it is bright green and unmarked.
  ClrGameFlag(2146 + 62, "test", __LINE__);
  Step();
  EXPECT_EQ(At(6, 0).type, RADAR_TYPE_UNVISITED);
  EXPECT_EQ(At(6, 0).marker, 0);
  EXPECT_EQ(H_RadarCellColour(At(6, 0), true), 13);
  SetGameFlag(2146 + 62, "test", __LINE__);
}

TEST_F(RadarVisitTest, TheRadarFrameSlidesHidesAndRefusesABrokenFile) {
  Enter(8, 5, 3);
  RadarWork* r = radar();
  // Facing east with a weapon of range 3; the battle field's colours on three cells.
  H_SetWeaponRangeRadarDraw(wk()->radar, 3);
  for (s32 k = 0; k < 3; ++k) H_SetColorRadar(wk()->radar, f32(9 + k), 7.0f, 0x600040C8u);
  SetGameFlag(3900, "test", __LINE__);
  EndFailedModels();
  for (int i = 0; i < 4; ++i) Step();
  const GsPicture p = Corner();
  // The player's cell centre lies at (95, 95); the weapon's arc crosses (95 + 35, 95) to the right.
  EXPECT_GOLDEN("dungeon", "radar_hall_weapon", p.width, p.height, p.rgba);
  for (s32 k = 0; k < 3; ++k) H_SetColorRadar(wk()->radar, f32(9 + k), 7.0f, 0);
  // Out at 10 pixels a frame, down to -180 and no further.
  H_PopRadar(wk()->radar, 0);
  Step();
  EXPECT_EQ(r->x, 10);
  for (int i = 0; i < 30; ++i) Step();
  EXPECT_EQ(r->x, -180);
  H_PopRadar(wk()->radar, 1);
  for (int i = 0; i < 30; ++i) Step();
  EXPECT_EQ(r->x, 20);
  // Hidden: no sprites.
  H_SetVisibleRadarDraw(wk()->radar, 0);
  Step();
  EXPECT_EQ(r->spriteNum, 0);
  H_SetVisibleRadarDraw(wk()->radar, 1);
  Step();
  EXPECT_GT(r->spriteNum, 2);
  // A radar file of the wrong size is refused: the radar shows no data.
  r->gmap = 0xFFFF;  // forces a new request
  St_SetLocalMapId(0, 9);
  H_RadarRead(wk()->radar);
  ASSERT_TRUE(Until([&] { return r->state == 5 && r->reread == 0 && r->lmap == 9; }, 100));
  Step();
  EXPECT_EQ(r->valid, 0);
  EXPECT_EQ(r->spriteNum, 0);
  St_SetLocalMapId(0, 0);
  H_RadarRead(wk()->radar);
  ASSERT_TRUE(Until([&] { return r->valid == 1; }, 100));
}

// ---- the jump target selection ----

class JumpPickTest : public RadarVisitTest {
 protected:
  // Opens the selection and lets it set up; false when it did not stay open. The pad's own commands
  // rest meanwhile, as under the command panel.
  static bool Open() {
    if (!held) k_negoSetActive(wk()->nego, NEGO_JUMP);
    held = true;
    if (!H_RadarJumpSet(wk()->radar)) return false;
    Step();
    return radar()->state == 7;
  }
  static void Press(u16 b) {
    Step(b);
    Step(0);
  }
  static void Release() {
    if (held) k_negoSetDeactive(wk()->nego, NEGO_JUMP);
    held = false;
  }
  static inline bool held = false;
  static s32 MarkerAnim(s32 d) { return radar()->jumpMark[d] ? radar()->jumpMark[d]->anim : -1; }
};

TEST_F(JumpPickTest, UpAndDownStepTheTargetAndCircleJumps) {
  Enter(8, 5, 1);  // facing west along the hall's row 5
  ProcessRecord* frame = wk()->frameCtl;
  const s32 len = St_GetJumpLength();
  ASSERT_GE(len, 3);
  std::vector<s32> possible;
  for (s32 d = 1; d <= len && d < 10; ++d)
    if (k_frameCheckJump(frame, 1, d)) possible.push_back(d);
  ASSERT_GE(possible.size(), 2u) << "the hall leaves room for jumps";
  EXPECT_EQ(H_RadarSync(wk()->radar), 1);
  ASSERT_TRUE(Open());
  EXPECT_EQ(H_RadarSync(wk()->radar), 0);
  EXPECT_EQ(H_RadarJumpSet(wk()->radar), 0) << "only the idle radar takes it";
  RadarWork* r = radar();
  for (s32 d = 0; d <= len && d < 10; ++d) {
    EXPECT_EQ(r->jumpTbl[d], k_frameCheckJump(frame, 1, d) ? 1 : 0) << d;
    EXPECT_EQ(MarkerAnim(d), r->jumpTbl[d] ? 85 : 86) << d;
    ASSERT_NE(r->jumpMark[d], nullptr);
    EXPECT_EQ(r->jumpMark[d]->x, r->x + 75 - 10 * d) << "markers run to the left";
  }
  ASSERT_NE(r->arrow, nullptr);
  EXPECT_EQ(r->arrow->anim, 91);
  EXPECT_EQ(r->arrow->x, r->x + 35);
  EXPECT_EQ(r->selected, possible[0]);
  EXPECT_EQ(r->jumpCol, 7 - possible[0]) << "facing left: column 7 - d";
  EXPECT_EQ(r->jumpRow, 7);
  EXPECT_EQ(r->jumpSquare, 1);
  EXPECT_EQ(r->ropeTarget, nullptr);
  // UP goes farther (to the left), DOWN nearer; they stop at the ends.
  Press(PAD_UP);
  EXPECT_EQ(r->selected, possible[1]);
  EXPECT_EQ(r->jumpCol, 7 - possible[1]);
  for (int i = 0; i < 12; ++i) Press(PAD_UP);
  EXPECT_EQ(r->selected, possible.back());
  for (int i = 0; i < 12; ++i) Press(PAD_DOWN);
  EXPECT_EQ(r->selected, possible[0]);
  Press(PAD_UP);
  ASSERT_EQ(r->selected, possible[1]);
  const s32 d = possible[1];
  // The cursor in the 3D view stands d cells ahead; a plain jump slides no marker.
  const RadarCursorWork* cur = k_radarCursorWork(wk()->radarCursor);
  ASSERT_NE(cur, nullptr);
  EXPECT_EQ(cur->visible, 1);
  EXPECT_EQ(cur->distance, d);
  EXPECT_EQ(cur->jumpShown, 0);
  EXPECT_EQ(cur->squareShown, 1);
  // The frame of the picture: the square on the target, the markers and the arrow.
  EndFailedModels();
  for (int i = 0; i < 3; ++i) Step();
  const GsPicture p = Corner();
  EXPECT_GOLDEN("dungeon", "radar_jump_pick", p.width, p.height, p.rgba);
  // CIRCLE queues command 22 with (20 d) << 8 | d and the selection ends a frame later.
  Step(PAD_CIRCLE);
  const FrameCtrl* f = k_frameGetCtrl(frame);
  ASSERT_NE(f, nullptr);
  const u32 want = 22u << 16 | u32((20 * d) << 8 | d);
  EXPECT_TRUE(f->lastCommand == want || (f->commandNum > 0 && f->queue[0] == want)) << std::hex << f->lastCommand;
  Step(0);
  EXPECT_EQ(r->state, 5);
  EXPECT_EQ(r->jumpSquare, 0);
  for (s32 k = 0; k < 10; ++k) EXPECT_EQ(r->jumpMark[k], nullptr);
  EXPECT_EQ(r->arrow, nullptr);
  Release();
  ASSERT_TRUE(Until([&] { return f->state == 3 && f->commandNum == 0; }, 300));
  EXPECT_EQ(St_Get2D_X(0), 8 - d) << "the player lands d cells ahead";
  EXPECT_EQ(St_Get2D_Y(0), 5);
}

TEST_F(JumpPickTest, CrossCancelsAndNoTargetEndsAtOnce) {
  Enter(8, 5, 1);
  ASSERT_TRUE(Open());
  Press(PAD_CROSS);
  Release();
  RadarWork* r = radar();
  EXPECT_EQ(r->state, 5);
  EXPECT_EQ(r->jumpSquare, 0);
  for (s32 k = 0; k < 10; ++k) EXPECT_EQ(r->jumpMark[k], nullptr);
  EXPECT_EQ(St_Get2D_X(0), 8) << "no jump";
  // Facing the hall's west wall from its first cell: nothing in reach, the selection ends in its
  // first frame.
  St_Set2D_X(0, 1);
  k_frameAdjustV3d(wk()->frameCtl);
  for (int i = 0; i < 10; ++i) Step();
  ASSERT_EQ(H_RadarJumpSet(wk()->radar), 1);
  Step();
  EXPECT_EQ(r->state, 5);
  EXPECT_EQ(H_RadarSync(wk()->radar), 1);
  EXPECT_EQ(r->jumpSquare, 0);
  EXPECT_EQ(r->arrow, nullptr);
  // In a battle with too little AP the confirm is refused with voice 29 and the selection stays.
  St_Set2D_X(0, 8);
  k_frameAdjustV3d(wk()->frameCtl);
  for (int i = 0; i < 10; ++i) Step();
  ASSERT_TRUE(Open());
  St_SetExist(0, 1);
  StSetNowAP(0, 59);
  AllSoundStop();
  H_SeVoice[3].number = 0;
  Press(PAD_CIRCLE);
  EXPECT_EQ(r->state, 7);
  EXPECT_EQ(H_SeVoice[3].number - 2761, 29);
  St_SetExist(0, 0);
  Press(PAD_CROSS);
  EXPECT_EQ(r->state, 5);
  Release();
}

}  // namespace

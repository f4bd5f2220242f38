// The radar ("H_RadarDraw") and the jump target selection that runs on it.
#include "dungeon/h_radar.h"

#include <cmath>
#include <cstdio>

#include "battle/d_btlctl.h"
#include "battle/d_btltrg.h"
#include "core/h_cdvd.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "dungeon/k_bytes.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_frame.h"
#include "dungeon/pending.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/ui2d_draw.h"

// Entries 0 to 7 are floor shades picked by type / 32, 8 is for hidden or highlighted cells, 12
// for cells without data or outside the eye window, and 13 for unvisited maps. draw() also takes
// 11 and 9 for markers 10 and 11.
const u8 H_RADER_COLOR[14][4] = {
    {15, 14, 42, 160}, {19, 21, 48, 160}, {23, 28, 54, 160}, {27, 35, 60, 160}, {31, 42, 66, 160},
    {35, 49, 72, 160}, {39, 56, 78, 160}, {42, 63, 84, 160}, {12, 136, 38, 208}, {215, 193, 68, 208},
    {0, 0, 0, 0},      {186, 53, 53, 208}, {0, 0, 0, 128},   {0, 255, 0, 208},
};

namespace {

// The player's row and column in the window, with seven cells on either side.
constexpr s32 kCentre = 7;
constexpr s32 kUnitCode = 46;  // the additional-parameter code that shows hidden cells
constexpr u32 kCategory = 0x40000;
constexpr u8 kYellow[4] = {255, 255, 0, 255};
constexpr u8 kWeapon[4] = {224, 0, 64, 255};
// Kept outside RadarWork, so it outlives any one radar and is set even when no radar exists.
s32 g_lastDepth = -1;

// ---- the file ----

bool flag_set(u32 n) { return n <= 0xFFFF && ChkGameFlag(u16(n), "h_radar.c", __LINE__) != 0; }
// H_RadarMakeCell passes an 8-bit map id, so the flags read through it are 2146 to 2401.
bool map_visited(u32 gmap) { return flag_set(2146 + gmap); }

// The file cell of a window cell, or false outside the file.
bool window_file_cell(const RadarWork* w, s32 i, s32 j, u32* a, u32* b) {
  if (!w->file) return false;
  // With the player at file row 30, column 40, window cell (0, 14) is file row 23, column 47. Near
  // an edge the result can be negative or past 53, which H_RadarFileCell refuses.
  return H_RadarFileCell({w->file, RADAR_FILE_BYTES}, s32(w->playerRow) - kCentre + i, s32(w->playerCol) - kCentre + j, a, b);
}

// Taken once per build, so one frame's cells are all judged by the same map, item and flag.
RadarSeen seen_now() {
  RadarSeen s{};
  s.gmap = St_GetGlobalMapId(0);
  s.lmap = St_GetLocalMapId(0);
  s.lens = ChkEquipItemAddParam(kUnitCode) != 0;
  s.mapFlag = flag_set(1000 + s.gmap);
  s.revealed = s.lens || s.mapFlag;
  return s;
}

u32 slot_key(u16 id) {
  return H_RadarPosKey(St_GetGlobalMapId(id), St_GetLocalMapId(id), St_Get2D_X(id), St_Get2D_Y(id));
}

// The type test must come before the cast, because typeWork is read as enemy work. Without a
// matching enemy the kind is 0, which selects the first arrow set.
u16 enemy_kind(u16 slot) {
  const BtlTarget* t = D_BTLCTL_SearchTarget(u8(St_GetECharId(slot)));
  if (!t || t->type != BTLTRG_ENEMY || !t->typeWork) return 0;
  return static_cast<const BtlEnemyWork*>(t->typeWork)->kind;
}

// ---- sprites ----

void drop(BlbrdSprite*& s) {
  H_DestroyBlbrd(s);
  s = nullptr;
}
// Markers live for one frame: draw() drops the previous frame's sprites here and creates new ones.
void drop_markers(RadarWork* w) {
  for (s32 i = 0; i < w->spriteNum && i < RADAR_SPRITES; ++i) drop(w->sprite[i]);
  w->spriteNum = 0;
}
// A marker sprite of this frame; false once the table is full.
bool marker(RadarWork* w, s32 anim, f32 x, f32 y, f32 depth) {
  if (w->spriteNum >= RADAR_SPRITES) return false;
  w->sprite[w->spriteNum++] = H_CreateBlbrd(0, anim, x, y, BLBRD_PLAY_LOOP, depth);
  return true;
}

// ---- drawing ----

void vertex(RwIm2DVertex& v, f32 x, f32 y, f32 z, const u8* rgba) {
  v = RwIm2DVertex{};
  v.x = x, v.y = y, v.z = z, v.recipZ = Ui2dRecipZ();
  v.r = rgba[0], v.g = rgba[1], v.b = rgba[2], v.a = rgba[3];
}
// The layer is taken off the near screen z, so a smaller layer lies nearer: the range lines at 244
// go over cells at 249. The corners run in zigzag order, as a triangle strip needs.
void quad(f32 x0, f32 y0, f32 x1, f32 y1, f32 layer, const u8* rgba) {
  const f32 z = RwIm2DGetNearScreenZ() - layer;
  RwIm2DVertex v[4];
  vertex(v[0], x0, y0, z, rgba);
  vertex(v[1], x1, y0, z, rgba);
  vertex(v[2], x0, y1, z, rgba);
  vertex(v[3], x1, y1, z, rgba);
  RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, v, 4);
}
void line(f32 x0, f32 y0, f32 x1, f32 y1, f32 layer, const u8* rgba) {
  const f32 z = RwIm2DGetNearScreenZ() - layer;
  RwIm2DVertex v[2];
  vertex(v[0], x0, y0, z, rgba);
  vertex(v[1], x1, y1, z, rgba);
  RwIm2DRenderPrimitive(rwPRIMTYPEPOLYLINE, v, 2);
}
// Render states are global and other drawing may have changed them, so they are set again for each
// draw.
void states() {
  RwRenderStateSet(rwRENDERSTATEZTESTENABLE, RwRenderStateWord(TRUE));
  RwRenderStateSet(rwRENDERSTATESHADEMODE, RwRenderStateWord(rwSHADEMODEGOURAUD));
  RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, RwRenderStateWord(TRUE));
  RwRenderStateSet(rwRENDERSTATESRCBLEND, RwRenderStateWord(rwBLENDSRCALPHA));
  RwRenderStateSet(rwRENDERSTATEDESTBLEND, RwRenderStateWord(rwBLENDINVSRCALPHA));
  RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, RwRenderStateWord(rwFILTERNEAREST));
  RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, RwRenderStateWord(TRUE));
  // The quads and lines are plain coloured; a raster left bound would be mapped onto them.
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
}

bool in_eye(s32 lo, s32 hi, s32 i, s32 j) { return i >= lo && i <= hi && j >= lo && j <= hi; }

// These tables are indexed by facing, which step_of reads as 0 up, 1 left, 2 down and 3 right.
constexpr s32 kPlayerAnim[4] = {66, 68, 67, 69};
constexpr s32 kEnemyAnim[4] = {61, 63, 62, 64};
constexpr s32 kEnemyAnim2[4] = {95, 97, 96, 98};
// Returns -1 for markers without a sprite: 10 and 11 are drawn as quads and 7 shows through the
// cell colour.
s32 marker_anim(s32 m) {
  switch (m) {
    case 1: return 33;
    case 3: return 73;
    case 4: return 72;
    case 5: return 71;
    case 6: return 70;
    case 8: return 74;
    case 9: return 25;
    default: return -1;
  }
}
bool second_enemy_set(u16 kind) { return (kind >= 20 && kind <= 33) || kind == 47 || (kind >= 70 && kind <= 83); }

// The radar cursor in the 3D view follows the jump selection.
void cursor(RadarWork* w) {
  ProcessRecord* c = k_getDngWk()->radarCursor;
  // On a rope post the square is off but ropeTarget is set, so both must be clear before the
  // cursor counts as unused.
  if (!w->jumpSquare && !w->ropeTarget) {
    k_radarCursorVisible(c, 0);
    return;
  }
  // The target lies straight ahead of the player, so at most one axis differs from the centre.
  // Column 4, row 7 gives distance 3.
  const s32 s = w->jumpCol != kCentre ? std::abs(s32(w->jumpCol) - kCentre) : std::abs(s32(w->jumpRow) - kCentre);
  if (s != 0 && s < RADAR_JUMPS && (w->jumpTbl[s] || w->ropeTbl[s])) {
    k_radarCursorVisible(c, 1);
    k_radarCursorSetPos(c, s);
  } else {
    k_radarCursorVisible(c, 0);
  }
}

// Draws a quarter circle around the player, centred on the facing. The radius reaches the outer
// edge of the last cell in range: range 2 gives 25 pixels, half the player's cell plus two cells.
void weapon_range(const RadarWork* w) {
  if (w->weaponRange == 0) return;
  const f32 cx = w->x + 75, cy = w->y + 75, r = f32(10 * w->weaponRange + 5);
  const f32 start = f32(H_RadarWeaponStartAngle(St_GetDir(0)));
  auto at = [&](f32 deg, f32* px, f32* py) {
    const f32 a = deg * 3.14159265f / 180.0f;
    *px = cx + r * std::cos(a);
    *py = cy + r * std::sin(a);
  };
  f32 x0, y0, x1, y1;
  at(start, &x0, &y0);
  line(cx, cy, x0, y0, 244, kWeapon);
  at(start + 90, &x1, &y1);
  line(cx, cy, x1, y1, 244, kWeapon);
  // The arc is approximated by five chords of 18 degrees, together the 90 degrees between the two
  // radii.
  for (s32 k = 0; k < 5; ++k) {
    at(start + f32(18 * k), &x0, &y0);
    at(start + f32(18 * (k + 1)), &x1, &y1);
    line(x0, y0, x1, y1, 244, kWeapon);
  }
}

void draw(RadarWork* w) {
  states();
  // Old markers and the cursor are dealt with before the valid test, so neither stays behind when
  // the window has no data.
  drop_markers(w);
  cursor(w);
  if (!w->valid) return;
  s32 lo, hi;
  H_RadarEyeWindow(w->eyeDepth, &lo, &hi);
  for (s32 i = 0; i < RADAR_WINDOW; ++i)
    for (s32 j = 0; j < RADAR_WINDOW; ++j) {
      const f32 x = w->x + f32(10 * j), y = w->y + f32(10 * i);
      // Cells are 9 pixels wide on a pitch of 10, which leaves a one-pixel grid line between them.
      quad(x, y, x + 9, y + 9, 249, H_RADER_COLOR[H_RadarCellColour(w->grid[i][j], in_eye(lo, hi, i, j))]);
    }
  // The middle of the player's cell: 7 cells of 10 pixels plus half a cell is 75.
  marker(w, kPlayerAnim[St_GetDir(0) & 3], w->x + 75, w->y + 75, 245);
  marker(w, 27, w->x + 75, w->y + 5, 244);
  for (s32 n = 1; n <= 12; ++n) {
    const RadarSlot& s = w->slot[n];
    if (!s.shown || !in_eye(lo, hi, s.row, s.col)) continue;
    const f32 x = w->x + f32(10 * s.col + 5), y = w->y + f32(10 * s.row + 5);
    marker(w, (second_enemy_set(s.kind) ? kEnemyAnim2 : kEnemyAnim)[s.dir & 3], x, y, 246);
    if (s.active) marker(w, 93, x, y, 245);
  }
  for (s32 i = lo; i <= hi; ++i)
    for (s32 j = lo; j <= hi; ++j) {
      const s32 m = w->grid[i][j].marker;
      // Marker 7 needs no sprite, since H_RadarCellColour already gives such a cell colour 8.
      if (m == 0 || m == 7) continue;
      const f32 x = w->x + f32(10 * j), y = w->y + f32(10 * i);
      if (m == 10 || m == 11) quad(x + 2, y + 2, x + 7, y + 7, 248, H_RADER_COLOR[m == 10 ? 11 : 9]);
      else if (const s32 anim = marker_anim(m); anim >= 0) marker(w, anim, x + 5, y + 5, 247);
      // A full sprite table ends the frame's drawing here.
      if (w->spriteNum >= RADAR_SPRITES) return;
    }
  for (s32 i = 0; i < RADAR_WINDOW; ++i)
    for (s32 j = 0; j < RADAR_WINDOW; ++j) {
      const RadarCell& c = w->grid[i][j];
      // Alpha 0 means no battle colour was set. These quads are not limited to the eye window.
      if (c.a == 0) continue;
      const u8 rgba[4] = {c.r, c.g, c.b, c.a};
      const f32 x = w->x + f32(10 * j), y = w->y + f32(10 * i);
      quad(x, y, x + 9, y + 9, 247, rgba);
    }
  if (w->jumpSquare) {
    const f32 x = w->x + f32(10 * w->jumpCol), y = w->y + f32(10 * w->jumpRow);
    quad(x + 3, y + 3, x + 8, y + 8, 245, kYellow);
  }
  weapon_range(w);
}

// ---- the jump target selection ----

void step_of(s32 facing, s32* dc, s32* dr) {
  static constexpr s32 kc[4] = {0, -1, 0, 1}, kr[4] = {-1, 0, 1, 0};
  *dc = kc[facing & 3];
  *dr = kr[facing & 3];
}
// Turns a distance ahead of the player into a window cell: distance 3 with facing 1 gives column
// 4, row 7.
void target_to(RadarWork* w, s32 d) {
  s32 dc, dr;
  step_of(St_GetDir(0), &dc, &dr);
  w->jumpCol = u16(kCentre + dc * d);
  w->jumpRow = u16(kCentre + dr * d);
}
// The selection's sprites and square go; the jump icon stops flickering.
void end_selection(RadarWork* w) {
  H_ChgFlickerCmdIconDraw(k_getDngWk()->cmdIcon, 3, 0);
  for (BlbrdSprite*& s : w->jumpMark) drop(s);
  drop(w->arrow);
  w->jumpSquare = 0;
  drop(w->ropeTarget);
  // State 5 is the resting state, in which H_RadarSync reports ready and a new selection can be
  // started.
  w->state = 5;
}

// Runs for one step in state 6. It finds the reachable distances straight ahead, selects the
// nearest and hands over to jump_choose through state 7, or ends the selection when there is none.
void jump_setup(RadarWork* w) {
  H_ChgFlickerCmdIconDraw(k_getDngWk()->cmdIcon, 3, 1);
  for (s32 d = 0; d < RADAR_JUMPS; ++d) w->jumpTbl[d] = w->ropeTbl[d] = 0;
  w->jumpSquare = 1;
  w->jumpCol = w->jumpRow = kCentre;
  w->selected = 0;
  w->ropeRange = 5;
  // The tables hold distances 0-9: a longer jump is looked at no farther.
  s32 len = St_GetJumpLength();
  len = len < 0 ? 0 : len > RADAR_JUMPS - 1 ? RADAR_JUMPS - 1 : len;
  w->jumpLength = s16(len);
  // The search stops at the nearest post, so at most one entry of ropeTbl is set.
  for (s32 d = 0; d <= w->ropeRange; ++d)
    if (k_searchRopePost(d)) {
      w->ropeTbl[d] = 1;
      break;
    }
  ProcessRecord* frame = k_getDngWk()->frameCtl;
  const s32 facing = St_GetDir(0);
  for (s32 d = 0; d <= w->jumpLength; ++d)
    if (k_frameCheckJump(frame, facing, d)) w->jumpTbl[d] = 1;
  // Starts at 1, since distance 0 is the player's own cell and is no target.
  s32 first = 0;
  for (s32 d = 1; d < RADAR_JUMPS && !first; ++d)
    if (w->jumpTbl[d] || w->ropeTbl[d]) first = d;
  if (!first) {
    end_selection(w);
    return;
  }
  w->selected = s16(first);
  target_to(w, first);
  // The rope reaches 5 cells whatever the jump length, so a length of 3 still lets the selection
  // move out to 5.
  w->searchBound = s16(w->jumpLength > 5 ? w->jumpLength : 5);
  s32 dc, dr;
  step_of(facing, &dc, &dr);
  const f32 cx = w->x + 75, cy = w->y + 75;
  // Marks run from the player's own cell to the full jump length; animation 85 marks a possible
  // landing cell and 86 the others. The length was clamped to 9, so jumpMark's ten entries
  // suffice.
  for (s32 d = 0; d <= w->jumpLength; ++d)
    w->jumpMark[d] = H_CreateBlbrd(0, w->jumpTbl[d] ? 85 : 86, cx + f32(10 * d * dc), cy + f32(10 * d * dr),
                                   BLBRD_PLAY_LOOP, 246);
  w->arrow = H_CreateBlbrd(0, (facing & 1) ? 91 : 92, cx + f32(40 * dc), cy + f32(40 * dr), BLBRD_PLAY_LOOP, 245);
  w->state = 7;
}

void jump_choose(RadarWork* w) {
  // Confirm and cancel react to a fresh press only, while moving the target also accepts key
  // repeat.
  const u16 pressed = padinfo[0].pressed, keys = u16(padinfo[0].pressed | padinfo[0].repeat);
  if (pressed & PAD_CROSS) {
    end_selection(w);
    return;
  }
  const s32 d = w->selected;
  if (pressed & (PAD_CIRCLE | PAD_SQUARE)) {
    // With less than 60 AP the choice is refused by voice and the selection stays open.
    if (St_GetExist(0) && StGetNowAP(0) < 60) {
      ReqVoiceNaviSe(29);
    } else if (w->jumpCol == kCentre && w->jumpRow == kCentre) {
    } else if (w->ropeTbl[d]) {
      // The rope path waits in state 11 for its sound and in state 10 for the animation before the
      // selection ends.
      ReqVoiceNaviSe(1);
      w->jumpSquare = 0;
      w->state = 11;
      return;
    } else if (w->jumpTbl[d]) {
      // The command word holds 22 in its upper half, 20 times the distance in bits 8 to 15 and the
      // distance in the low byte. Distance 3 gives 0x163C03; distance 9 gives 180, which still
      // fits its byte.
      k_frameRegistCommand(k_getDngWk()->frameCtl, 22u << 16 | u32((20 * d) << 8 | d), 0);
      w->state = 12;
      return;
    } else {
      ReqVoiceNaviSe(2);
    }
  } else if (keys & PAD_UP) {
    // Skips distances that offer neither a jump nor a post, and leaves the selection alone when
    // nothing lies farther out.
    for (s32 n = d + 1; n <= w->searchBound && n < RADAR_JUMPS; ++n)
      if (w->jumpTbl[n] || w->ropeTbl[n]) {
        w->selected = s16(n);
        break;
      }
  } else if (keys & PAD_DOWN) {
    for (s32 n = d - 1; n >= 1; --n)
      if (w->jumpTbl[n] || w->ropeTbl[n]) {
        w->selected = s16(n);
        break;
      }
  }
  target_to(w, w->selected);
  // A post shows its own sprite in place of the yellow square. The sprite is created once and then
  // moved, and goes when a jump cell is selected.
  if (w->ropeTbl[w->selected]) {
    w->jumpSquare = 0;
    const f32 x = w->x + f32(10 * w->jumpCol + 5), y = w->y + f32(10 * w->jumpRow + 5);
    if (!w->ropeTarget) w->ropeTarget = H_CreateBlbrd(0, 84, x, y, BLBRD_PLAY_LOOP, 245);
    else w->ropeTarget->x = x, w->ropeTarget->y = y;
  } else {
    drop(w->ropeTarget);
    w->jumpSquare = 1;
  }
}

// ---- the process ----

void release_file(RadarWork* w) {
  // The file pointer points into the request's data, so it is cleared before the request is freed.
  w->file = nullptr;
  if (w->req) H_CDvdFree(w->req);
  w->req = nullptr;
}

// The file of the request, accepted only whole.
void take_file(RadarWork* w) {
  w->file = nullptr;
  const char* why = w->req->missing ? "cannot be read" : H_RadarFileCheck(w->req->data, w->req->fsize);
  if (why) {
    std::fprintf(stderr, "vost: dungeon: 3D/RADAR/NR%02d_%02d.BIN: %s; the radar shows no data\n", w->gmap, w->lmap, why);
    return;
  }
  w->file = w->req->data;
}

// Moves 10 pixels a step and clamps at the ends, so the 200 pixels between -180 and 20 take 20
// steps.
void slide(RadarWork* w) {
  if (w->slide == 1 && w->x != 20) w->x = w->x + 10 > 20 ? 20 : w->x + 10;
  else if (w->slide == 0 && w->x != -180) w->x = w->x - 10 < -180 ? -180 : w->x - 10;
}

// States 0 and 1 load the sprite groups, 2 and 3 the map file, 5 rests, 6 and 7 run the selection,
// 11 and 10 the rope and 12 the end of a jump. From state 5 on, each step rebuilds the window from
// the store and then draws it.
ProcWord H_RadarDraw(ProcessRecord* self) {
  auto* w = static_cast<RadarWork*>(self->data);
  if (!w) return PROC_END;
  switch (w->state) {
    case 0:
      w->slide = 1;
      _H_SetupBlbrdFile(0, "h_radar.c", __LINE__);
      _H_SetupBlbrdFile(21, "h_radar.c", __LINE__);
      w->x = w->y = 20;
      w->visible = 1;
      w->state = 1;
      break;
    case 1:
      // Goes to rest without a file; one is read once H_RadarRead has set reread.
      if (H_ChkSetupEndBlbrd(0) == 1 && H_ChkSetupEndBlbrd(21) == 1) w->state = 5;
      break;
    case 2: {
      const u16 g = St_GetGlobalMapId(0), l = St_GetLocalMapId(0);
      // A reread on the same map keeps the request already held, and with it the file or its
      // absence.
      if (w->req && g == w->gmap && l == w->lmap) {
        w->state = 5;
        break;
      }
      w->gmap = g, w->lmap = l;
      release_file(w);
      char path[40];
      std::snprintf(path, sizeof path, "3D/radar/nr%02d_%02d.bin", g, l);
      w->req = H_ReqCDvdRead(path, 0);
      // If no request could be made the radar rests without a file; req stays null, so the next
      // reread tries again.
      w->state = w->req ? 3 : 5;
      break;
    }
    case 3:
      if (H_ReqCdvdReadSync(w->req)) {
        take_file(w);
        w->state = 5;
      }
      break;
    case 5:
      slide(w);
      // Looked at in state 5 only, so a reread asked for during a selection waits until that has
      // ended and cannot swap the file under it.
      if (w->reread) {
        w->reread = 0;
        w->state = 2;
      }
      break;
    case 6: jump_setup(w); break;
    case 7: jump_choose(w); break;
    case 10:
      if (!k_checkRopeGunAnim()) end_selection(w);
      break;
    case 11:
      // The shot is held back until ChkSe(2761) answers non-zero.
      if (ChkSe(2761)) {
        k_shootRopeGun();
        w->state = 10;
      }
      break;
    case 12: end_selection(w); break;
    default: break;
  }
  // Tested after the switch, so a step that has just reached state 5 already draws.
  if (w->state < 5) {
    drop_markers(w);
    return PROC_CONTINUE;
  }
  H_RadarDataMake(w);
  if (w->visible) draw(w);
  else drop_markers(w);
  return PROC_CONTINUE;
}

void H_RadarDrawDell(ProcessRecord* self) {
  auto* w = static_cast<RadarWork*>(self->data);
  if (!w) return;
  drop_markers(w);
  for (BlbrdSprite*& s : w->jumpMark) drop(s);
  drop(w->arrow);
  drop(w->ropeTarget);
  // The groups are requested in state 0, so a radar killed before its first step has none to
  // release.
  if (w->state != 0) {
    _H_ReleaseBlbrdFile(0, "h_radar.c", __LINE__);
    _H_ReleaseBlbrdFile(21, "h_radar.c", __LINE__);
  }
  release_file(w);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

// ---- the rules ----

const char* H_RadarFileCheck(const u8* data, u32 size) {
  if (!data) return "no data";
  // The exact size keeps each cell read inside the data: the last cell starts at 2915 * 8 = 23,320
  // and ends at 23,328.
  if (size != RADAR_FILE_BYTES) return size < RADAR_FILE_BYTES ? "shorter than 23,328 bytes" : "longer than 23,328 bytes";
  return nullptr;
}

// Both words are zeroed first, so a caller that ignores the result still sees an empty cell. Cells
// are stored row by row, 8 bytes each: row 2, column 3 is at (2 * 54 + 3) * 8 = 888.
bool H_RadarFileCell(RadarFileView f, s32 row, s32 col, u32* a, u32* b) {
  *a = *b = 0;
  if (row < 0 || row >= RADAR_FILE_SIDE || col < 0 || col >= RADAR_FILE_SIDE || !f.data) return false;
  KByteReader r{f.data, f.size};
  u32 wa = 0, wb = 0;
  if (!r.seek(u32(row * RADAR_FILE_SIDE + col) * 8, "cell") || !r.u32le(&wa, "word A") || !r.u32le(&wb, "word B"))
    return false;
  *a = wa, *b = wb;
  return true;
}

// The marker tests run in rising priority, each later match replacing the earlier one, so their
// order decides what shows when several bits are set. The exception is marker 8, which is placed
// only on a cell still without a marker.
RadarCell H_RadarMakeCell(u32 a, u32 b, const RadarSeen& seen, bool (*visited)(u32), bool (*flag)(u32)) {
  RadarCell c{};
  c.type = u8(b >> 24);
  // Bits 20 to 27 of A are the cell's global map. On an unvisited map the cell returns early,
  // without highlight or marker.
  if (c.type != RADAR_TYPE_NONE && !visited(a >> 20 & 0xFF)) {
    c.type = RADAR_TYPE_UNVISITED;
    return c;
  }
  c.flag = u8(a >> 31);
  // Bit 23 hides markers 4, 5 and 6 until the map is revealed; without it they show at once.
  const bool revealed = !(b & 1u << 23) || seen.revealed;
  const u32 number = b & 0xFFFF;
  u8 m = 0;
  if (a & 1u << 28) m = 1;
  if (a & 1u << 30) m = 3;
  if ((b & 1u << 16) && revealed) m = 5;
  if ((b & 1u << 17) && revealed) m = 4;
  if ((b & 1u << 18) && revealed) m = 6;
  // Compares the cell's map with the player's as 8 bits of global and 4 bits of local id: map 5,
  // local 2 is 0x052. The marker stands for another map only.
  if ((b & 1u << 20) && (a >> 16 & 0xFFF) != ((seen.gmap & 0xFF) << 4 | (seen.lmap & 15)) && m == 0) m = 8;
  // Bit 29 holds the flag value wanted, so the marker can stand for a flag that is set or one that
  // is clear.
  if ((b & 1u << 21) && ((a & 1u << 29) != 0) == flag(number)) m = 9;
  // Number 0 names no flag and counts as set, giving 11.
  if (b & 1u << 22) m = number == 0 || flag(number) ? 11 : 10;
  // Comes last because a hidden cell must cover whatever marker was found before.
  if ((b & 1u << 19) && !seen.lens && !seen.mapFlag) m = 7;
  c.marker = m;
  return c;
}

// The order matters: the eye window masks everything, and hidden or highlighted cells come before
// the type. A plain type of 200 gives shade 6.
s32 H_RadarCellColour(const RadarCell& c, bool inEye) {
  if (!inEye) return 12;
  if (c.marker == 7 || c.flag) return 8;
  if (c.type == RADAR_TYPE_NONE || c.type == 255) return 12;
  if (c.type == RADAR_TYPE_UNVISITED) return 13;
  return c.type / 32;
}

// Depth 3 gives cells 4 to 10; depth 10 is cut to the whole window, 0 to 14.
void H_RadarEyeWindow(s32 depth, s32* lo, s32* hi) {
  *lo = kCentre - depth < 0 ? 0 : kCentre - depth;
  *hi = kCentre + depth > RADAR_WINDOW - 1 ? RADAR_WINDOW - 1 : kCentre + depth;
  if (*lo > kCentre) *lo = kCentre;  // a negative depth leaves the player's own cell
  if (*hi < kCentre) *hi = kCentre;
}

s32 H_RadarWeaponStartAngle(s32 facing) {
  // The quarter circle spans 90 degrees from here. Facing 0 runs from 225 to 315, centred on 270,
  // which is up with y pointing down.
  static constexpr s32 angles[4] = {225, 135, 45, 315};
  return angles[facing & 3];
}

void H_RadarDataMake(RadarWork* w) {
  if (!w->file) {
    w->valid = 0;
    return;
  }
  const RadarSeen seen = seen_now();
  const u32 key = H_RadarPosKey(seen.gmap, seen.lmap, St_Get2D_X(0), St_Get2D_Y(0));
  // Only markers are reset here; the battle colours are set from outside and must survive the
  // rebuild.
  for (auto& row : w->grid)
    for (RadarCell& c : row) c.marker = 0;
  for (s32 n = 1; n <= 12; ++n) w->slot[n].shown = 0;
  const RadarFileView f{w->file, RADAR_FILE_BYTES};
  s32 pr = -1, pc = -1;
  // The break leaves only the row loop, so with several matches the last matching column wins, and
  // the first row in it.
  for (s32 c = 0; c < RADAR_FILE_SIDE; ++c)
    for (s32 r = 0; r < RADAR_FILE_SIDE; ++r) {
      u32 a, b;
      if (H_RadarFileCell(f, r, c, &a, &b) && H_RadarCellKey(a) == key) {
        pr = r, pc = c;
        break;
      }
    }
  // When the player's position is not in the file, draw() shows no window rather than one around
  // an old position.
  if (pr < 0) {
    w->valid = 0;
    return;
  }
  w->valid = 1;
  w->playerRow = u16(pr), w->playerCol = u16(pc);
  for (s32 i = 0; i < RADAR_WINDOW; ++i)
    for (s32 j = 0; j < RADAR_WINDOW; ++j) {
      RadarCell& cell = w->grid[i][j];
      u32 a, b;
      RadarCell made{};
      if (window_file_cell(w, i, j, &a, &b)) made = H_RadarMakeCell(a, b, seen, map_visited, flag_set);
      else made.type = RADAR_TYPE_NONE;
      // Copied field by field, because assigning the whole cell would wipe the battle colour.
      cell.type = made.type, cell.flag = made.flag, cell.marker = made.marker;
    }
  // The battle's slots: the last window cell that shows the slot's place.
  for (s32 n = 1; n <= 12; ++n) {
    RadarSlot& s = w->slot[n];
    s.shown = s.active = 0;
    if (!St_GetExist(u16(n))) continue;
    const u32 k = slot_key(u16(n));
    for (s32 i = 0; i < RADAR_WINDOW; ++i)
      for (s32 j = 0; j < RADAR_WINDOW; ++j) {
        u32 a, b;
        if (window_file_cell(w, i, j, &a, &b) && H_RadarCellKey(a) == k) s.shown = 1, s.row = u16(i), s.col = u16(j);
      }
    if (!s.shown) continue;
    s.dir = St_GetDir(u16(n));
    s.kind = enemy_kind(u16(n));
    s.active = St_GetActive(u16(n)) ? 1 : 0;
  }
  // Things of the object buffer that show on the radar.
  for (u16 n = 13; n <= 76; ++n) {
    // Objects fill only cells without a marker, so the file's own markers keep precedence. Unlike
    // the battle slots, an object marks each matching cell.
    if (!St_GetExist(n) || !St_GetRadarVisible(n)) continue;
    const u32 k = slot_key(n);
    for (s32 i = 0; i < RADAR_WINDOW; ++i)
      for (s32 j = 0; j < RADAR_WINDOW; ++j) {
        u32 a, b;
        // An unvisited map's cells stay unmarked.
        const RadarCell& c = w->grid[i][j];
        if (c.marker == 0 && c.type != RADAR_TYPE_UNVISITED && window_file_cell(w, i, j, &a, &b) && H_RadarCellKey(a) == k)
          w->grid[i][j].marker = 8;
      }
  }
}

// ---- the interface ----

RadarWork* H_RadarWork(ProcessRecord* radar) {
  return radar && existProcess(radar) && radar->proc == H_RadarDraw ? static_cast<RadarWork*>(radar->data) : nullptr;
}

ProcessRecord* startH_RadarDraw(ProcessRecord* parent) {
  auto* w = static_cast<RadarWork*>(custom_calloc(1, sizeof(RadarWork), kCategory, "h_radar.c", __LINE__));
  if (!w) return nullptr;
  // Deep enough to show the whole window until a caller narrows it.
  w->eyeDepth = 10;
  ProcessRecord* p = regProcess__(parent, 2113, "H_RadarDraw", H_RadarDraw, H_RadarDrawDell, w);
  if (!p) custom_free(w);
  return p;
}
// Only leaves a request; the process picks it up in its resting state.
void H_RadarRead(ProcessRecord* radar) {
  if (RadarWork* w = H_RadarWork(radar)) w->reread = 1;
}
void H_PopRadar(ProcessRecord* radar, s32 in) {
  if (RadarWork* w = H_RadarWork(radar)) w->slide = in;
}
void H_SetVisibleRadarDraw(ProcessRecord* radar, s32 on) {
  if (RadarWork* w = H_RadarWork(radar)) w->visible = on;
}
void H_SetEyeDepthRadarDraw(ProcessRecord* radar, s32 depth) {
  g_lastDepth = depth;
  if (RadarWork* w = H_RadarWork(radar)) w->eyeDepth = s16(depth);
}
s32 H_lastEyeDepthRadarDraw() { return g_lastDepth; }
void H_SetWeaponRangeRadarDraw(ProcessRecord* radar, s32 range) {
  if (RadarWork* w = H_RadarWork(radar)) w->weaponRange = s16(range);
}
void H_SetColorRadar(ProcessRecord* radar, f32 x, f32 y, u32 rgba) {
  RadarWork* w = H_RadarWork(radar);
  // Written as a negated range test so that a NaN coordinate is refused too.
  if (!w || !(x >= 0.0f && x < 15.0f && y >= 0.0f && y < 15.0f)) return;
  RadarCell& c = w->grid[s32(y)][s32(x)];
  // Red is the lowest byte: 0x80FF0000 is blue 255 with alpha 128. The colour stays until it is
  // set again, and alpha 0 switches it off.
  c.r = u8(rgba), c.g = u8(rgba >> 8), c.b = u8(rgba >> 16), c.a = u8(rgba >> 24);
}
u32 vostPendingRadarColour(s32 x, s32 y) {
  const RadarWork* w = H_RadarWork(k_getDngWk()->radar);
  if (!w || x < 0 || x >= RADAR_WINDOW || y < 0 || y >= RADAR_WINDOW) return 0;
  const RadarCell& c = w->grid[y][x];
  return u32(c.r) | u32(c.g) << 8 | u32(c.b) << 16 | u32(c.a) << 24;
}
// Returns 1 only at rest or without a radar, so it can be polled for both loading and a running
// selection.
s32 H_RadarSync(ProcessRecord* radar) {
  // No radar has nothing to wait for.
  const RadarWork* w = H_RadarWork(radar);
  return !w || w->state == 5 ? 1 : 0;
}
// Accepted only at rest; a return of 0 means that no selection was started. The setup itself runs
// in the next step of the process.
s32 H_RadarJumpSet(ProcessRecord* radar) {
  RadarWork* w = H_RadarWork(radar);
  if (!w || w->state != 5) return 0;
  w->state = 6;
  return 1;
}

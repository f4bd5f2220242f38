// The full map screen ("H_AllMapDispDraw") and its tables.
#include "dungeon/h_allmap.h"

#include <array>
#include <cstdio>

#include "core/h_cdvd.h"
#include "core/h_rwwrap.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "dungeon/k_check.h"
#include "dungeon/k_dngmain.h"
#include "engine/core/rwtexture.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/s_numfont.h"
#include "ui2d/ui2d_draw.h"

// ---- the tables (SAMPLE CONTENT) ----
//
// The sample disc's maps stand on two floors: area 62 (its three layers) and area 63 on floor 1,
// area 1 and the end room 65 on floor 2; map 113 is floor 12's one room. The rooms' rectangles are
// where mkdng draws the areas on the floor images (tools/dungeon/floorwrite.h). Every other record
// keeps the count of its floor with a small placeholder room below the drawn areas.

namespace {

// Builds the room tables of each floor at compile time and runs the map screen as a process that
// steps through states. The screen waits for its sprites, loads the floor's picture from disc,
// turns it into a texture and then takes input; choosing another floor goes back to the loading
// step. Rooms whose game flag is unset are hidden under black rectangles, and the room the player
// is in blinks red. All of this hangs on one work record, which the delete function releases from
// whatever state was reached.
constexpr s32 kFloorRecords[ALLMAP_FLOORS + 1] = {0, 56, 68, 76, 65, 66, 69, 37, 33, 13, 10, 9, 1};

// Placeholder rooms must avoid these maps, or they would blink or be uncovered along with the real
// rooms.
constexpr bool sample_map(u16 m) { return m == 1 || m == 62 || m == 63 || m == 65 || m == 112 || m == 113; }

template <s32 N>
struct MaskTable {
  // One more than the count, for the end marker that stops every walk over a table.
  AllMapMask r[N + 1];
};

// Copies the given rooms up to their end marker, then pads to exactly N records. Floor 2 has 3
// rooms and 65 placeholders; kNone begins with the end marker, so floor 3 gets 76 placeholders.
template <s32 N, s32 S>
constexpr MaskTable<N> mask_table(s32 floor, const AllMapMask (&rooms)[S]) {
  MaskTable<N> t{};
  s32 n = 0;
  for (; n < S && n < N && rooms[n].map != ALLMAP_MASK_END; ++n) t.r[n] = rooms[n];
  for (s32 k = 0; n < N; ++n, ++k) {
    // Spreads numbers over 2 to 131 and steps past real maps. On floor 2, k = 37 gives 63, which
    // moves on to 64, the number k = 0 already has, so numbers may repeat.
    u16 m = u16(2 + (floor * 31 + k * 7) % 130);
    while (sample_map(m)) ++m;
    // Rows of 16, starting at y 260: k = 17 lands at x 30, y 275.
    t.r[n] = {m, u16(10 + (k % 16) * 20), u16(260 + (k / 16) * 15), 18, 12};
  }
  t.r[N] = {ALLMAP_MASK_END, 0, 0, 0, 0};
  return t;
}

constexpr AllMapMask kNone[1] = {{ALLMAP_MASK_END, 0, 0, 0, 0}};
// A map may own several rectangles; the drawing loops handle each matching record, so both of map
// 62's are hidden or blink together.
constexpr AllMapMask kFloor1[] = {{62, 20, 100, 96, 96}, {62, 108, 116, 56, 48}, {63, 260, 100, 64, 64}};
constexpr AllMapMask kFloor2[] = {{1, 20, 10, 48, 32}, {1, 20, 170, 160, 64}, {65, 220, 40, 48, 48}};
constexpr AllMapMask kFloor12[] = {{113, 145, 145, 60, 60}};

constexpr auto b1 = mask_table<kFloorRecords[1]>(1, kFloor1);
constexpr auto b2 = mask_table<kFloorRecords[2]>(2, kFloor2);
constexpr auto b3 = mask_table<kFloorRecords[3]>(3, kNone);
constexpr auto b4 = mask_table<kFloorRecords[4]>(4, kNone);
constexpr auto b5 = mask_table<kFloorRecords[5]>(5, kNone);
constexpr auto b6 = mask_table<kFloorRecords[6]>(6, kNone);
constexpr auto b7 = mask_table<kFloorRecords[7]>(7, kNone);
constexpr auto b8 = mask_table<kFloorRecords[8]>(8, kNone);
constexpr auto b9 = mask_table<kFloorRecords[9]>(9, kNone);
constexpr auto b10 = mask_table<kFloorRecords[10]>(10, kNone);
constexpr auto b11 = mask_table<kFloorRecords[11]>(11, kNone);
constexpr auto b12 = mask_table<kFloorRecords[12]>(12, kFloor12);

// Rows are map numbers and columns layers. Entries start at -1 for no floor, since 0 is itself a
// valid index into the floor tables.
constexpr std::array<std::array<s8, 16>, 141> deps_table() {
  std::array<std::array<s8, 16>, 141> t{};
  for (auto& row : t)
    for (s8& v : row) v = -1;
  for (s32 l = 0; l < 3; ++l) t[62][size_t(l)] = 1, t[1][size_t(l)] = 2, t[112][size_t(l)] = 2;
  t[63][0] = 1;
  t[65][0] = 2;
  t[113][0] = 12;
  return t;
}
constexpr auto kDeps = deps_table();

}  // namespace

const AllMapMask all_map_mask_b0[1] = {{ALLMAP_MASK_END, 0, 0, 0, 0}};
// Index 0 is an empty table, so floor numbers can be used as indices directly.
const AllMapMask* const _all_map_mask_ptr[ALLMAP_FLOORS + 1] = {all_map_mask_b0, b1.r, b2.r, b3.r, b4.r, b5.r, b6.r,
                                                                 b7.r,           b8.r, b9.r, b10.r, b11.r, b12.r};

// A plain array cannot be copied from a std::array, so the macros spell out each element: fourteen
// blocks of ten rows plus row 140 make 141.
const s8 k_map_deps[141][16] = {
#define ROW(n)                                                                                                         \
  {kDeps[n][0], kDeps[n][1], kDeps[n][2],  kDeps[n][3],  kDeps[n][4],  kDeps[n][5],  kDeps[n][6],  kDeps[n][7],       \
   kDeps[n][8], kDeps[n][9], kDeps[n][10], kDeps[n][11], kDeps[n][12], kDeps[n][13], kDeps[n][14], kDeps[n][15]},
#define ROW10(n) ROW(n) ROW(n + 1) ROW(n + 2) ROW(n + 3) ROW(n + 4) ROW(n + 5) ROW(n + 6) ROW(n + 7) ROW(n + 8) ROW(n + 9)
    ROW10(0) ROW10(10) ROW10(20) ROW10(30) ROW10(40) ROW10(50) ROW10(60) ROW10(70) ROW10(80) ROW10(90) ROW10(100)
        ROW10(110) ROW10(120) ROW10(130) ROW(140)
#undef ROW10
#undef ROW
};

// Leaves out the end marker; a floor outside the tables counts as 0.
s32 H_AllMapMaskCount(s32 floor) {
  if (floor < 0 || floor > ALLMAP_FLOORS) return 0;
  s32 n = 0;
  while (_all_map_mask_ptr[floor][n].map != ALLMAP_MASK_END) ++n;
  return n;
}

// Moves by 4 per call between 0 and 100, holding each end for one extra call when the overshoot is
// clamped, so a full cycle takes 52 calls. The clamps also keep the value fit for a byte of alpha.
void H_AllMapBlink(s16* dir, s16* alpha) {
  if (*dir == 0) {
    *alpha = s16(*alpha + 4);
    if (*alpha > 100) *alpha = 100, *dir = 1;
  } else {
    *alpha = s16(*alpha - 4);
    if (*alpha < 0) *alpha = 0, *dir = 0;
  }
}

namespace {

constexpr u32 kCategory = 0x40000;
constexpr u32 kTextColour = 0xFF13CC3Au;  // (58, 204, 19, 255), R in the low byte
constexpr u8 kBlack[4] = {0, 0, 0, 255};

struct FixedSprite {
  s32 group, anim;
  f32 depth, x, y, scale;
};
// h_all_map_blbrd: the frame, the floor scale, and three marks; ended by group -1.
constexpr FixedSprite h_all_map_blbrd[] = {{21, 0, 149, 0, 0, 1},    {21, 2, 146, 139, 422, 2}, {0, 65, 145, 259, 422, 2},
                                           {0, 33, 145, 339, 422, 2}, {0, 27, 145, 297, 44, 2},  {-1, 0, 0, 0, 0, 0}};

void vertex(RwIm2DVertex& v, f32 x, f32 y, f32 z, const u8* rgba, f32 u = 0, f32 t = 0) {
  v = RwIm2DVertex{};
  v.x = x, v.y = y, v.z = z, v.recipZ = Ui2dRecipZ(), v.u = u, v.v = t;
  v.r = rgba[0], v.g = rgba[1], v.b = rgba[2], v.a = rgba[3];
}
// A larger layer lies further back: backdrop 150, picture 149, covers 147, marker 146, text and
// cursor 145. The corners go in zigzag order, as a strip needs.
void quad(f32 x0, f32 y0, f32 x1, f32 y1, f32 layer, const u8* rgba) {
  const f32 z = RwIm2DGetNearScreenZ() - layer;
  RwIm2DVertex v[4];
  vertex(v[0], x0, y0, z, rgba);
  vertex(v[1], x1, y0, z, rgba);
  vertex(v[2], x0, y1, z, rgba);
  vertex(v[3], x1, y1, z, rgba);
  RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, v, 4);
}
// Sets every state this drawing depends on, as other drawing may have changed them. A null raster
// gives plain coloured quads.
void states(RwRaster* raster) {
  RwRenderStateSet(rwRENDERSTATEZTESTENABLE, RwRenderStateWord(TRUE));
  RwRenderStateSet(rwRENDERSTATESHADEMODE, RwRenderStateWord(rwSHADEMODEGOURAUD));
  RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, RwRenderStateWord(TRUE));
  RwRenderStateSet(rwRENDERSTATESRCBLEND, RwRenderStateWord(rwBLENDSRCALPHA));
  RwRenderStateSet(rwRENDERSTATEDESTBLEND, RwRenderStateWord(rwBLENDINVSRCALPHA));
  RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, RwRenderStateWord(rwFILTERNEAREST));
  RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, RwRenderStateWord(TRUE));
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, raster);
}

s32 player_floor() { return k_getMapDeps(St_GetGlobalMapId(0), St_GetLocalMapId(0)); }
// The disc request needs the extension, the texture read the bare name: floor 2 is
// 3D/radar/MAP_B02 with or without .tmx.
void floor_path(char* out, size_t n, s32 floor, bool ext) {
  std::snprintf(out, n, ext ? "3D/radar/MAP_B%02d.tmx" : "3D/radar/MAP_B%02d", floor);
}

void map_draw(AllMapWork* w) {
  if (w->texture) {
    states(w->texture->raster);
    // Only the first 175/256 of the texture on each axis is shown, stretched over 349 pixels. Room
    // rectangles are offsets in these screen pixels, not in texels.
    const f32 z = RwIm2DGetNearScreenZ() - 149, t = 175.0f / 256.0f;
    static constexpr u8 white[4] = {255, 255, 255, 255};
    RwIm2DVertex v[4];
    vertex(v[0], w->x, w->y, z, white, 0, 0);
    vertex(v[1], w->x + 349, w->y, z, white, t, 0);
    vertex(v[2], w->x, w->y + 349, z, white, 0, t);
    vertex(v[3], w->x + 349, w->y + 349, z, white, t, t);
    RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, v, 4);
  }
  states(nullptr);
  const AllMapMask* table = _all_map_mask_ptr[w->floor];
  // A room is covered until flag 2146 plus its map number is set, 2208 for map 62. The cover
  // reaches one pixel further right and down than the red marker.
  for (const AllMapMask* r = table; r->map != ALLMAP_MASK_END; ++r)
    if (!ChkGameFlag(u16(2146 + r->map), "h_allmap.c", __LINE__))
      quad(w->x + r->x, w->y + r->y, w->x + r->x + r->w + 1, w->y + r->y + r->h + 1, 147, kBlack);
  u32 here = St_GetGlobalMapId(0);
  // Map 112 has no records of its own, so the player is shown in map 1's rooms.
  if (here == 112) here = 1;
  const u8 red[4] = {255, 0, 0, u8(w->blinkAlpha)};
  // Lies in front of the covers, so the player's room blinks even while it is still hidden.
  for (const AllMapMask* r = table; r->map != ALLMAP_MASK_END; ++r)
    if (r->map == here) quad(w->x + r->x, w->y + r->y, w->x + r->x + r->w, w->y + r->y + r->h, 146, red);
  // Advances only on frames that draw the map, so the blink pauses while a floor loads.
  H_AllMapBlink(&w->blinkDir, &w->blinkAlpha);
}

void drop_texture(AllMapWork* w) {
  if (w->texture) RwTextureDestroy(w->texture);
  w->texture = nullptr;
}
void release_disc(AllMapWork* w) {
  if (w->disc) H_CDvdFree(w->disc);
  w->disc = nullptr;
}

// States 0 and 1 set up the sprites, 2 to 4 load the floor's picture, 5 lets one frame pass, and 6
// shows the map and reads the pad. Waiting states simply return and poll again next frame.
ProcWord H_AllMapDispDraw(ProcessRecord* self) {
  auto* w = static_cast<AllMapWork*>(self->data);
  if (!w) return PROC_END;
  switch (w->state) {
    case 0:
      w->x = 122, w->y = 29;
      _H_SetupBlbrdFile(0, "h_allmap.c", __LINE__);
      _H_SetupBlbrdFile(21, "h_allmap.c", __LINE__);
      w->state = 1;
      break;
    case 1: {
      // Both sprite files must be ready before anything is created from them.
      if (H_ChkSetupEndBlbrd(0) != 1 || H_ChkSetupEndBlbrd(21) != 1) break;
      // Starts at 1, so the first table entry gets no sprite and sprite[0] stays null.
      for (s32 i = 1; h_all_map_blbrd[i].group >= 0; ++i) {
        const FixedSprite& f = h_all_map_blbrd[i];
        w->sprite[i] = H_CreateBlbrd(f.group, f.anim, f.x, f.y, BLBRD_PLAY_LOOP, f.depth);
        if (w->sprite[i]) w->sprite[i]->scaleX = w->sprite[i]->scaleY = f.scale;
      }
      const s32 floor = player_floor();
      // A player on no known floor opens the map at floor 1, which keeps the index into the floor
      // tables valid.
      w->floor = w->openFloor = s16(floor >= 1 && floor <= ALLMAP_FLOORS ? floor : 1);
      w->cursor = H_CreateBlbrd(21, 1, 22, f32(120 + 4 * (w->floor - 1)), BLBRD_PLAY_LOOP, 145);
      w->state = 2;
      break;
    }
    case 2: {
      char path[40];
      floor_path(path, sizeof path, w->floor, true);
      w->disc = H_ReqCDvdRead(path, 0);
      w->state = 3;
      break;
    }
    case 3:
      if (w->disc && !H_ReqCdvdReadSync(w->disc)) break;
      // A request that could not be made is treated like a missing file: the screen goes on
      // without a picture.
      if (!w->disc || w->disc->missing) {
        // A floor without its image shows its rooms on the backdrop alone.
        std::fprintf(stderr, "vost: dungeon: 3D/RADAR/MAP_B%02d.TMX: not on the disc; the floor shows no picture\n", w->floor);
        release_disc(w);
        w->state = 5;
        break;
      }
      {
        char name[40];
        floor_path(name, sizeof name, w->floor, false);
        w->read = __H_ReqRwWrapRead(0, name);
      }
      w->state = 4;
      break;
    case 4: {
      s32 done = 0;
      // The result counts only once done is set; a null texture then means the picture was
      // rejected, and the rooms are drawn without it.
      w->texture = static_cast<RwTexture*>(__H_SyncRwWrap(w->read, &done, nullptr));
      if (!done) break;
      // Tells the delete function that no read is pending any more. The disc data is held until
      // this point, then released.
      w->read = nullptr;
      if (!w->texture)
        std::fprintf(stderr, "vost: dungeon: 3D/RADAR/MAP_B%02d.TMX: not a picture the texture reader accepts\n", w->floor);
      release_disc(w);
      w->state = 5;
      break;
    }
    case 5: w->state = 6; break;
    case 6: {
      // Holding a button steps through floors by key repeat, but closing needs a fresh press.
      const u16 pressed = padinfo[0].pressed, keys = u16(padinfo[0].pressed | padinfo[0].repeat);
      if (pressed & PAD_CROSS) return PROC_END;
      s32 to = w->floor;
      // Up wins when both directions are held, except on floor 1, where only down can apply.
      if ((keys & (PAD_L1 | PAD_UP)) && w->floor > 1) to = w->floor - 1;
      else if ((keys & (PAD_L2 | PAD_DOWN)) && w->floor < ALLMAP_FLOORS) to = w->floor + 1;
      // Floors change only in state 6, when no load is under way, so one picture at most is in
      // flight. The old texture goes before the next is requested.
      if (to != w->floor) {
        w->floor = s16(to);
        drop_texture(w);
        ReqSe(0);
        w->state = 2;
      }
      break;
    }
    default: break;
  }
  // Four pixels per floor: y 120 on floor 1, 164 on floor 12.
  if (w->cursor) w->cursor->y = f32(120 + 4 * (w->floor - 1));
  // The backdrop and labels are drawn during loading too, so a floor change blanks only the map
  // itself. The backdrop spans x 111 to 518 and y 18 to 425.
  if (w->state >= 2) {
    states(nullptr);
    quad(w->x - 11, w->y - 11, w->x + 396, w->y + 396, 150, kBlack);
    const s32 g = St_GetGlobalMapId(0);
    // The range test guards the table index; without a valid floor or map, dashes are printed.
    if (player_floor() >= 0 && g >= 0 && g < 136) S_NumFontPrint(2, kTextColour, "%2d", s32(Global_to_Area_Tbl[g]), 53, 47, 145, 0);
    else S_NumFontPrintText(2, kTextColour, "--", 53, 47, 145, 0);
    S_NumFontPrint(0, kTextColour, "B%dF", s32(w->floor), 30, 101, 145, 0);
    S_NumFontPrint(0, kTextColour, "%2d", s32(5 * w->floor), 39, 179, 145, 0);
  }
  if (w->state == 6) map_draw(w);
  return PROC_CONTINUE;
}

// Can run in any state, also when the screen is killed in the middle of a load, so each resource
// is checked on its own.
void H_AllMapDispDrawDell(ProcessRecord* self) {
  auto* w = static_cast<AllMapWork*>(self->data);
  if (!w) return;
  if (w->read) {
    // A texture that has come in by now is destroyed with the screen.
    s32 done = 0;
    if (RwTexture* t = static_cast<RwTexture*>(__H_SyncRwWrap(w->read, &done, nullptr)); done && t) RwTextureDestroy(t);
    w->read = nullptr;
  }
  release_disc(w);
  for (BlbrdSprite*& s : w->sprite) H_DestroyBlbrd(s), s = nullptr;
  H_DestroyBlbrd(w->cursor);
  w->cursor = nullptr;
  drop_texture(w);
  // The sprite files are requested in state 0, so a screen killed before its first run has none to
  // release.
  if (w->state != 0) {
    _H_ReleaseBlbrdFile(0, "h_allmap.c", __LINE__);
    _H_ReleaseBlbrdFile(21, "h_allmap.c", __LINE__);
  }
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

// The list check comes before the record is read. A screen that ended itself has PROC_END as its
// function and gives null, even before it is freed.
AllMapWork* H_AllMapWork(ProcessRecord* screen) {
  return screen && existProcess(screen) && screen->proc == H_AllMapDispDraw ? static_cast<AllMapWork*>(screen->data)
                                                                            : nullptr;
}

ProcessRecord* startH_AllMapDispDraw(ProcessRecord* parent) {
  // Zeroed memory is what the state machine and the delete function start from: state 0 and null
  // pointers.
  auto* w = static_cast<AllMapWork*>(custom_calloc(1, sizeof(AllMapWork), kCategory, "h_allmap.c", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "H_AllMapDispDraw", H_AllMapDispDraw, H_AllMapDispDrawDell, w);
  // Without a process the delete function never runs, so the work is freed here; otherwise the
  // process owns it.
  if (!p) custom_free(w);
  return p;
}

// The free movement screen, its preview pictures, its markers and the deferred texture release.
#include "state/h_freemv.h"

#include <cstdio>
#include <cstring>

#include "adventure/h_fade.h"
#include "adventure/y_advicon.h"
#include "core/h_cdvd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/pending.h"
#include "core/vosttask.h"
#include "dungeon/pending.h"
#include "engine/core/rwtexture.h"
#include "platform/text/sjis.h"
#include "state/h_cmdsum.h"
#include "state/h_gmseq.h"
#include "state/screen_proc.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_msgdlg.h"

namespace {

constexpr u32 FM_PRIORITY = 2113;

// A rectangle in screen coordinates with inclusive edges. Several rows may carry the same id, so
// the area of a place is the union of its rows, and a row with id -1 ends a table.
struct HitRow {
  s16 id;
  f32 x0, y0, x1, y1;
};
// The depth stands before x and y here, while H_CreateBlbrd takes it last; place() puts the fields
// in the right order. A negative group ends the help tables.
struct BlbrdPlace {
  s32 group, anim;
  f32 depth, x, y;
};
struct PosRow {
  s16 id;
  f32 x, y;
};

// The inside map, ids 0 to 18. The ids index the name, highlight and label arrays directly, so a
// new row needs an entry in each of them.
const HitRow room_hit_area[] = {
    {0, 29.0f, 16.0f, 161.0f, 90.0f},
    {0, 148.0f, 26.0f, 170.0f, 66.0f},
    {1, 6.0f, 152.0f, 28.0f, 229.0f},
    {1, 13.0f, 146.0f, 31.0f, 171.0f},
    {2, 17.0f, 106.0f, 57.0f, 128.0f},
    {2, 25.0f, 113.0f, 59.0f, 135.0f},
    {3, 80.0f, 106.0f, 137.0f, 128.0f},
    {3, 83.0f, 120.0f, 134.0f, 141.0f},
    {4, 409.0f, 156.0f, 466.0f, 178.0f},
    {4, 411.0f, 150.0f, 462.0f, 171.0f},
    {5, 80.0f, 160.0f, 137.0f, 181.0f},
    {5, 83.0f, 150.0f, 134.0f, 171.0f},
    {6, 245.0f, 369.0f, 302.0f, 391.0f},
    {6, 238.0f, 360.0f, 309.0f, 385.0f},
    {7, 246.0f, 106.0f, 303.0f, 127.0f},
    {7, 247.0f, 120.0f, 298.0f, 141.0f},
    {8, 261.0f, 155.0f, 283.0f, 212.0f},
    {8, 258.0f, 150.0f, 287.0f, 171.0f},
    {9, 171.0f, 106.0f, 228.0f, 128.0f},
    {9, 189.0f, 114.0f, 223.0f, 134.0f},
    {10, 94.0f, 369.0f, 185.0f, 391.0f},
    {10, 107.0f, 360.0f, 173.0f, 385.0f},
    {11, 41.0f, 264.0f, 148.0f, 315.0f},
    {12, 222.0f, 225.0f, 252.0f, 247.0f},
    {12, 224.0f, 216.0f, 250.0f, 241.0f},
    {13, 378.0f, 225.0f, 408.0f, 247.0f},
    {13, 388.0f, 216.0f, 414.0f, 241.0f},
    {14, 411.0f, 225.0f, 441.0f, 247.0f},
    {14, 416.0f, 216.0f, 442.0f, 241.0f},
    {15, 445.0f, 225.0f, 475.0f, 247.0f},
    {15, 444.0f, 216.0f, 470.0f, 241.0f},
    {16, 478.0f, 225.0f, 508.0f, 247.0f},
    {16, 472.0f, 216.0f, 498.0f, 241.0f},
    {17, 230.0f, 155.0f, 252.0f, 212.0f},
    {17, 247.0f, 150.0f, 256.0f, 171.0f},
    {18, 293.0f, 155.0f, 315.0f, 212.0f},
    {18, 289.0f, 150.0f, 298.0f, 171.0f},
    {-1, 0, 0, 0, 0},
};
// The outside map, ids 20 to 42. The first matching row wins, so the order settles overlaps: the
// point (215, 140) lies in the first row of place 21 and also in the first row of place 20, and
// gives 21. Sorting the rows by id would change that.
const HitRow out_hit_area[] = {
    {21, 201.0f, 130.0f, 241.0f, 152.0f},
    {20, 132.0f, 105.0f, 218.0f, 207.0f},
    {20, 127.0f, 202.0f, 221.0f, 246.0f},
    {21, 222.0f, 124.0f, 238.0f, 141.0f},
    {36, 289.0f, 248.0f, 326.0f, 271.0f},
    {22, 244.0f, 118.0f, 278.0f, 145.0f},
    {22, 227.0f, 145.0f, 278.0f, 250.0f},
    {23, 133.0f, 253.0f, 239.0f, 331.0f},
    {24, 280.0f, 119.0f, 320.0f, 141.0f},
    {24, 284.0f, 124.0f, 317.0f, 146.0f},
    {34, 356.0f, 48.0f, 388.0f, 80.0f},
    {34, 338.0f, 29.0f, 413.0f, 51.0f},
    {25, 393.0f, 24.0f, 474.0f, 82.0f},
    {25, 331.0f, 24.0f, 392.0f, 44.0f},
    {26, 309.0f, 55.0f, 347.0f, 76.0f},
    {26, 333.0f, 51.0f, 352.0f, 79.0f},
    {27, 227.0f, 76.0f, 278.0f, 110.0f},
    {28, 331.0f, 191.0f, 385.0f, 213.0f},
    {28, 335.0f, 186.0f, 379.0f, 222.0f},
    {29, 285.0f, 172.0f, 323.0f, 235.0f},
    {30, 331.0f, 295.0f, 385.0f, 317.0f},
    {30, 346.0f, 283.0f, 376.0f, 328.0f},
    {31, 378.0f, 108.0f, 409.0f, 163.0f},
    {32, 435.0f, 108.0f, 466.0f, 163.0f},
    {33, 138.0f, 62.0f, 214.0f, 84.0f},
    {33, 155.0f, 79.0f, 191.0f, 98.0f},
    {35, 278.0f, 352.0f, 353.0f, 374.0f},
    {35, 263.0f, 348.0f, 335.0f, 377.0f},
    {37, 35.0f, 47.0f, 104.0f, 72.0f},
    {37, 51.0f, 83.0f, 82.0f, 88.0f},
    {37, 35.0f, 67.0f, 91.0f, 88.0f},
    {38, 267.0f, 292.0f, 321.0f, 325.0f},
    {39, 37.0f, 107.0f, 84.0f, 207.0f},
    {39, 62.0f, 161.0f, 98.0f, 207.0f},
    {40, 416.0f, 135.0f, 429.0f, 165.0f},
    {41, 407.0f, 179.0f, 481.0f, 322.0f},
    {42, 331.0f, 233.0f, 385.0f, 255.0f},
    {42, 339.0f, 229.0f, 379.0f, 257.0f},
    {-1, 0, 0, 0, 0},
};
// Indexed by place id, so the position of a row is its meaning. No hit table uses id 19; its row
// keeps the rows from 20 on aligned.
const BlbrdPlace name_room_blbrd[43] = {
    {13, 46, 478.0f, 147.0f, 25.0f},
    {13, 47, 478.0f, 5.0f, 151.0f},
    {13, 48, 478.0f, 16.0f, 105.0f},
    {13, 49, 478.0f, 79.0f, 105.0f},
    {13, 50, 478.0f, 408.0f, 155.0f},
    {13, 51, 478.0f, 79.0f, 159.0f},
    {13, 52, 478.0f, 244.0f, 368.0f},
    {13, 53, 478.0f, 245.0f, 105.0f},
    {13, 54, 478.0f, 260.0f, 154.0f},
    {13, 55, 478.0f, 170.0f, 105.0f},
    {13, 56, 478.0f, 93.0f, 368.0f},
    {13, 57, 478.0f, 87.0f, 281.0f},
    {13, 58, 478.0f, 221.0f, 224.0f},
    {13, 59, 478.0f, 377.0f, 224.0f},
    {13, 60, 478.0f, 410.0f, 224.0f},
    {13, 61, 478.0f, 444.0f, 224.0f},
    {13, 62, 478.0f, 477.0f, 224.0f},
    {13, 63, 478.0f, 229.0f, 154.0f},
    {13, 64, 478.0f, 292.0f, 154.0f},
    {13, 62, 478.0f, 437.0f, 205.0f},
    {13, 66, 478.0f, 152.0f, 174.0f},
    {13, 67, 478.0f, 200.0f, 129.0f},
    {13, 68, 478.0f, 230.0f, 178.0f},
    {13, 69, 478.0f, 166.0f, 281.0f},
    {13, 70, 478.0f, 279.0f, 118.0f},
    {13, 71, 478.0f, 416.0f, 44.0f},
    {13, 72, 478.0f, 308.0f, 53.0f},
    {13, 73, 478.0f, 225.0f, 80.0f},
    {13, 74, 478.0f, 330.0f, 190.0f},
    {13, 75, 478.0f, 293.0f, 172.0f},
    {13, 76, 478.0f, 330.0f, 294.0f},
    {13, 77, 478.0f, 381.0f, 105.0f},
    {13, 78, 478.0f, 440.0f, 105.0f},
    {13, 79, 478.0f, 137.0f, 61.0f},
    {13, 80, 478.0f, 337.0f, 28.0f},
    {13, 81, 478.0f, 277.0f, 351.0f},
    {13, 82, 478.0f, 271.0f, 232.0f},
    {13, 83, 478.0f, 45.0f, 54.0f},
    {13, 84, 478.0f, 267.0f, 294.0f},
    {13, 85, 478.0f, 34.0f, 164.0f},
    {13, 86, 478.0f, 410.0f, 89.0f},
    {13, 87, 478.0f, 439.0f, 204.0f},
    {13, 88, 478.0f, 330.0f, 232.0f},
};
// The highlight of each place, indexed by id like the names. Ids 0 to 19 lie at depth 488, next to
// the 489 of layer[0]; the outside ones lie at 496, between the overlay at 495 and layer[2] at
// 497.
const BlbrdPlace move_room_blbrd[43] = {
    {13, 2, 488.0f, 26.0f, 13.0f},
    {13, 3, 488.0f, 10.0f, 143.0f},
    {13, 4, 488.0f, 22.0f, 111.0f},
    {13, 5, 488.0f, 81.0f, 117.0f},
    {13, 6, 488.0f, 409.0f, 148.0f},
    {13, 7, 488.0f, 81.0f, 148.0f},
    {13, 8, 488.0f, 236.0f, 358.0f},
    {13, 9, 488.0f, 245.0f, 117.0f},
    {13, 10, 488.0f, 256.0f, 148.0f},
    {13, 11, 488.0f, 186.0f, 111.0f},
    {13, 12, 488.0f, 105.0f, 354.0f},
    {13, 13, 488.0f, 25.0f, 255.0f},
    {13, 14, 488.0f, 222.0f, 214.0f},
    {13, 15, 488.0f, 386.0f, 214.0f},
    {13, 16, 488.0f, 414.0f, 214.0f},
    {13, 17, 488.0f, 442.0f, 214.0f},
    {13, 18, 488.0f, 470.0f, 210.0f},
    {13, 19, 488.0f, 245.0f, 148.0f},
    {13, 20, 488.0f, 287.0f, 148.0f},
    {13, 18, 488.0f, 436.0f, 199.0f},
    {13, 22, 496.0f, 121.0f, 104.0f},
    {13, 23, 496.0f, 220.0f, 122.0f},
    {13, 24, 496.0f, 225.0f, 117.0f},
    {13, 25, 496.0f, 133.0f, 252.0f},
    {13, 26, 496.0f, 280.0f, 114.0f},
    {13, 27, 496.0f, 330.0f, 23.0f},
    {13, 28, 496.0f, 332.0f, 49.0f},
    {13, 29, 496.0f, 226.0f, 75.0f},
    {13, 30, 496.0f, 334.0f, 178.0f},
    {13, 31, 496.0f, 284.0f, 166.0f},
    {13, 32, 496.0f, 334.0f, 282.0f},
    {13, 33, 496.0f, 377.0f, 107.0f},
    {13, 34, 496.0f, 434.0f, 107.0f},
    {13, 35, 496.0f, 154.0f, 78.0f},
    {13, 36, 496.0f, 355.0f, 47.0f},
    {13, 37, 496.0f, 262.0f, 348.0f},
    {13, 38, 496.0f, 288.0f, 247.0f},
    {13, 39, 496.0f, 34.0f, 46.0f},
    {13, 40, 496.0f, 266.0f, 283.0f},
    {13, 41, 496.0f, 27.0f, 101.0f},
    {13, 42, 496.0f, 415.0f, 134.0f},
    {13, 43, 496.0f, 406.0f, 177.0f},
    {13, 44, 496.0f, 338.0f, 228.0f},
};
// Marker positions with the id written out, because the table skips 19: row 19 holds place 20. The
// marker process stores its sprites by row and not by id.
const PosRow pos_tbl[] = {
    {0, 137.0f, 34.0f},
    {1, 13.0f, 130.0f},
    {2, 33.0f, 84.0f},
    {3, 104.0f, 84.0f},
    {4, 433.0f, 134.0f},
    {5, 104.0f, 138.0f},
    {6, 269.0f, 347.0f},
    {7, 270.0f, 84.0f},
    {8, 268.0f, 133.0f},
    {9, 195.0f, 84.0f},
    {10, 135.0f, 347.0f},
    {11, 104.0f, 260.0f},
    {12, 233.0f, 203.0f},
    {13, 389.0f, 203.0f},
    {14, 422.0f, 203.0f},
    {15, 456.0f, 203.0f},
    {16, 489.0f, 203.0f},
    {17, 237.0f, 133.0f},
    {18, 300.0f, 133.0f},
    {20, 169.0f, 153.0f},
    {21, 218.0f, 107.0f},
    {22, 248.0f, 157.0f},
    {23, 183.0f, 260.0f},
    {24, 296.0f, 97.0f},
    {25, 433.0f, 23.0f},
    {26, 325.0f, 32.0f},
    {27, 249.0f, 59.0f},
    {28, 355.0f, 169.0f},
    {29, 301.0f, 151.0f},
    {30, 354.0f, 273.0f},
    {31, 389.0f, 84.0f},
    {32, 448.0f, 84.0f},
    {33, 172.0f, 40.0f},
    {34, 370.0f, 50.0f},
    {35, 312.0f, 329.0f},
    {36, 295.0f, 211.0f},
    {37, 61.0f, 33.0f},
    {38, 291.0f, 273.0f},
    {39, 60.0f, 143.0f},
    {40, 418.0f, 66.0f},
    {41, 447.0f, 183.0f},
    {42, 356.0f, 211.0f},
    {-1, 0, 0},
};

const BlbrdPlace am_part_blbrd[] = {{13, 161, 479, 4, 405}, {13, 164, 478, 235, 407}, {0, 4, 478, 211, 411}, {-1, 0, 0, 0, 0}};
const BlbrdPlace pm_part_blbrd[] = {{13, 161, 479, 4, 405}, {13, 163, 478, 235, 407}, {0, 4, 478, 211, 411}, {-1, 0, 0, 0, 0}};
// The row shown on the outside map once flag 749 is set. It goes into help slots 5 and 6, apart
// from slots 0 to 2, so that switch_map can exchange it alone.
const BlbrdPlace pm_part_blbrd2[] = {{13, 165, 478, 371, 407}, {0, 7, 478, 352, 411}, {-1, 0, 0, 0, 0}};
const BlbrdPlace pm_part_blbrd3[] = {{13, 166, 478, 371, 407}, {0, 7, 478, 352, 411}, {-1, 0, 0, 0, 0}};

// Tells the player that the place is locked. fm_enter shows it when the place's flag, 700 + id, is
// clear.
const char* const ng_msg = "＠改行＠改行鍵が掛かっていて入れません。"_sj;
const char* const fm_msg[2] = {"", "＠改行＠改行昼休み自由移動を終了しますか？"_sj};

// The sprite groups this screen holds. fm_load asks for them, groups_ready polls them and
// H_FreeMoveDrawDell releases them, all from this list, so that each request is matched by one
// release.
const s32 kGroups[5] = {0, 4, 13, 25, 45};

// Gives null for a null process and also after the screen's cleanup, which clears data.
FreeMoveWork* fm_of(ProcessRecord* p) { return p ? static_cast<FreeMoveWork*>(p->data) : nullptr; }
// Any day part other than 0 counts as the afternoon. It is read anew on each call, so the answer
// changes as soon as fm_end_morning sets the day part.
bool afternoon() { return GetGeneralGameDataPtr()->daypart != 0; }
bool flag(u16 f) { return ChkGameFlag(f, "h_freemv", __LINE__) != 0; }

BlbrdSprite* place(const BlbrdPlace& r) { return H_CreateBlbrd(r.group, r.anim, r.x, r.y, BLBRD_PLAY_LOOP, r.depth); }

// Clears the slot along with the sprite. Other steps test slots for null to decide whether to
// create something, as fm_input does with the pointer and h_set_freemv_name with the labels.
void destroy(BlbrdSprite*& s) {
  H_DestroyBlbrd(s);
  s = nullptr;
}
// Kills a child unless it is already ending, and forgets it in either case, so it can be called on
// an empty slot or on a child that has finished by itself.
void end(ProcessRecord*& p) {
  if (p && getProcessStat(p) != PROC_STATE_ENDING) killProcess(p);
  p = nullptr;
}

// Fills consecutive slots from first on, up to slot 19, without freeing what they held, so the
// caller must have emptied them. With first = 5 and pm_part_blbrd2, slots 5 and 6 are written.
void help_rows(FreeMoveWork* w, s32 first, const BlbrdPlace* rows) {
  for (s32 i = 0; rows[i].group >= 0 && first + i < 20; ++i) w->help[first + i] = place(rows[i]);
}

// The help label (slot 10) and the button icon (slot 11).
void help_label(FreeMoveWork* w, s32 anim) {
  destroy(w->help[10]);
  destroy(w->help[11]);
  w->help[10] = H_CreateBlbrd(13, anim, 43.0f, 407.0f, BLBRD_PLAY_LOOP, 478.0f);
  w->help[11] = H_CreateBlbrd(0, 0, 93.0f, 411.0f, BLBRD_PLAY_LOOP, 477.0f);
}

// Gives every colour entry of the sprite the same grey value and leaves its alpha alone.
void set_rgb(BlbrdSprite* s, u8 v) {
  if (!s) return;
  for (BlbrdRGBA& c : s->colour) c.r = c.g = c.b = v;
}

// Form 1 is the pointer over a place and form 0 the one over empty ground. The two are different
// animations, so a change of form creates the sprite anew at the current position.
void pointer(FreeMoveWork* w, s16 form) {
  destroy(w->pointer);
  w->pointer = H_CreateBlbrd(13, form ? 168 : 167, w->x, w->y, BLBRD_PLAY_LOOP, 476.5f);
  w->form = form;
}

// Moves the pointer with a speed that grows while a direction is held and drops to 0 on release.
void move_pointer(FreeMoveWork* w) {
  const u16 held = padinfo[0].held | padinfo[0].foldHeld;
  // A press starts at 1 and adds 0.2 per frame: 1.2, 1.4 and so on, reaching the limit of 10 after
  // about 45 frames. Pressing the opposite way jumps straight to the other sign, so 6.0 becomes
  // -1.2 without braking. With both directions held, the plus side runs last and the speed stays
  // at 1.2.
  auto axis = [](f32& v, bool minus, bool plus) {
    if (minus) {
      if (v > -1.0f) v = -1.0f;
      v -= 0.2f;
      if (v < -10.0f) v = -10.0f;
    }
    if (plus) {
      if (v < 1.0f) v = 1.0f;
      v += 0.2f;
      if (v > 10.0f) v = 10.0f;
    }
    if (!minus && !plus) v = 0.0f;
  };
  axis(w->vy, held & PAD_UP, held & PAD_DOWN);
  axis(w->vx, held & PAD_LEFT, held & PAD_RIGHT);
  w->x += w->vx;
  w->y += w->vy;
  // Limits the position but not the speed. The lower bound of 380 keeps the pointer's position
  // above the help rows, which start at y 405.
  if (w->x < 10.0f) w->x = 10.0f;
  if (w->x > 500.0f) w->x = 500.0f;
  if (w->y < 10.0f) w->y = 10.0f;
  if (w->y > 380.0f) w->y = 380.0f;
  if (w->pointer) {
    w->pointer->x = w->x;
    w->pointer->y = w->y;
  }
}

// Sets the inside map to step t of the 50-step zoom. Step 0 is transparent at scale 0.21 and (121,
// 165), step 25 has alpha 127 and scale 0.605 at (60.5, 82.5), and step 50 is opaque at full size
// in the corner. t must stay within 0 to 50, or the alpha no longer fits its byte.
void layers_for(FreeMoveWork* w, s32 t) {
  const u8 a = u8(t * 255 / 50);
  M_SetAlphaBLBRD(0, w->layer[0], a);
  M_SetAlphaBLBRD(0, w->layer[2], a);
  if (BlbrdSprite* l = w->layer[0]) {
    l->scaleX = l->scaleY = 0.21f + 0.79f * f32(t) / 50.0f;
    l->x = 121.0f - 121.0f * f32(t) / 50.0f;
    l->y = 165.0f - 165.0f * f32(t) / 50.0f;
  }
}

// Needed before the other map's names are set, so that the old map's labels do not stay on the
// screen.
void destroy_labels(FreeMoveWork* w) {
  for (BlbrdSprite*& s : w->label) destroy(s);
}

}  // namespace

// Finds the place at a point of the inside map (0) or the outside map (any other value) and
// returns -1 if there is none. It scans as h_req_pic_freemv does, first match with inclusive
// edges, so both agree on overlaps.
s32 H_FreeMoveHit(s32 map, f32 x, f32 y) {
  const HitRow* t = map == 0 ? room_hit_area : out_hit_area;
  for (s32 i = 0; i < 99 && t[i].id >= 0; ++i)
    if (t[i].x0 <= x && x <= t[i].x1 && t[i].y0 <= y && y <= t[i].y1) return t[i].id;
  return -1;
}

ProcessRecord* startH_FreeMoveDraw(ProcessRecord* parent) {
  return startScreenProcess<FreeMoveWork>(parent, FM_PRIORITY, "H_FreeMoveDraw", H_FreeMoveDraw, H_FreeMoveDrawDell,
                                          "h_freemv", __LINE__);
}

// The place last found under the pointer, or -1 if there is none or the screen has no work data.
// The ids end at 42, so they fit the s8.
s8 GetPosH_FreeMoveDraw(ProcessRecord* freeMove) {
  FreeMoveWork* w = fm_of(freeMove);
  return w ? s8(w->dest) : s8(-1);
}

// Creates the name labels of the current map, so w->map must be set before the call. Places whose
// flag 700 + id is clear are dimmed to 128 but still shown.
void h_set_freemv_name(ProcessRecord* freeMove) {
  FreeMoveWork* w = fm_of(freeMove);
  const HitRow* t = w->map == 0 ? room_hit_area : out_hit_area;
  for (s32 i = 0; i < 99 && t[i].id >= 0; ++i) {
    const s16 id = t[i].id;
    // Most places have two or more hit rows; the label made for the first one serves them all. A
    // label that already exists is not dimmed or brightened again.
    if (w->label[id]) continue;
    w->label[id] = place(name_room_blbrd[id]);
    if (!flag(u16(700 + id))) set_rgb(w->label[id], 128);
  }
}

// Keeps the highlight, the preview and the pointer's form in step with the place under the
// pointer. fm_input calls it after the movement, so it works with this frame's position.
void h_req_pic_freemv(ProcessRecord* freeMove) {
  FreeMoveWork* w = fm_of(freeMove);
  // Without a preview process the place is forgotten, so the comparison below sees it as new and
  // tries to start the preview again.
  if (!w->preview) w->dest = -1;
  const HitRow* t = w->map == 0 ? room_hit_area : out_hit_area;
  s32 i = 0;
  for (; i < 99 && t[i].id >= 0; ++i) {
    const HitRow& r = t[i];
    if (!(r.x0 <= w->x && w->x <= r.x1 && r.y0 <= w->y && w->y <= r.y1)) continue;
    // While the pointer stays on the same place, even when it crosses into another of its
    // rectangles, the highlight and the preview are left as they are.
    if (r.id != w->dest) {
      w->dest = r.id;
      destroy(w->highlight);
      w->highlight = place(move_room_blbrd[r.id]);
      end(w->preview);
      // The preview goes to the half opposite the pointer: with the pointer at x 256 or less, side
      // is 1 and the picture settles at x 288, otherwise at x 37.
      w->side = w->x <= 256.0f ? 1 : 0;
      // The corner of the rectangle that matched is where the picture starts to grow.
      w->preview = startH_FreeMovePicDraw(freeMove, w->side, r.id, r.x0, r.y0);
    }
    break;
  }
  // The scan ended without a match, either at the end row or at the bound of 99. The highlight
  // tells whether there is still a place to leave.
  if (i >= 99 || t[i].id < 0) {
    if (w->highlight) {
      w->dest = -1;
      destroy(w->highlight);
      end(w->preview);
    }
  }
  // The form is compared first, so the pointer sprite is recreated only on entering or leaving a
  // place and not in each frame.
  if (w->dest == -1 && w->form == 1) pointer(w, 0);
  else if (w->dest != -1 && w->form == 0) pointer(w, 1);
}

namespace {

// The screen's steps by state; each returns true when the screen ends.
using FmStep = bool (*)(ProcessRecord* self, FreeMoveWork* w);

bool groups_ready() {
  for (s32 gr : kGroups)
    if (H_ChkSetupEndBlbrd(gr) != 1) return false;
  return true;
}

// 0: the loading picture and the groups asked for.
bool fm_load(ProcessRecord* self, FreeMoveWork* w) {
  w->loading = startH_NowLoad2(self, afternoon() ? 1 : 0);
  // The least number of frames the loading picture stays up, even if the groups arrive sooner.
  w->loadingMin = 360;
  Set_AdvRayout();
  for (s32 gr : kGroups) _H_SetupBlbrdFile(gr, "h_freemv", __LINE__);
  // The pointer's first position. On the outside map (464, 37) lies within place 25, so the
  // afternoon begins with that place selected; on the inside map the same point hits nothing.
  w->x = 464.0f;
  w->y = 37.0f;
  w->dest = -1;
  w->state = 2;
  return false;
}

// 2: once the groups are in and the loading picture has shown its time, the map zooms in.
bool fm_wait_groups(ProcessRecord* self, FreeMoveWork* w) {
  // The countdown runs alongside the loading, so the wait is the longer of the two and not their
  // sum.
  if (w->loadingMin > 0) --w->loadingMin;
  if (!groups_ready() || w->loadingMin > 0) return false;
  end(w->loading);
  H_ChgPosIcon(1);
  Y_MLIconDepth(470.0f);
  ReqBgm(46);
  H_ReqFadeIn();
  H_SetFadeType(1);
  H_SetFadeFrame(5);
  // Static, so the target scale stays valid after this step returns, while the zoom process is
  // still running.
  static const f32 one[2] = {1.0f, 1.0f};
  // The morning zooms two pictures and the afternoon one; -1 leaves the second layer empty.
  const s32 anims[2] = {afternoon() ? 10 : 9, afternoon() ? -1 : 8};
  for (s32 k = 0; k < 2; ++k) {
    if (anims[k] < 0) continue;
    w->layer[k] = H_CreateBlbrd(45, anims[k], 256.0f, 224.0f, BLBRD_PLAY_LOOP, 489.0f);
    if (w->layer[k]) w->layer[k]->scaleX = w->layer[k]->scaleY = 3.0f;
    startH_ZoomBlbrd(self, w->layer[k], 0, one, 50);
  }
  // Longer than the 50 given to the zoom, because fm_build destroys the sprites that the zoom is
  // scaling.
  w->hold = 60;
  w->state = 3;
  return false;
}

// 3: the zoom's time.
bool fm_zoom_hold(ProcessRecord*, FreeMoveWork* w) {
  if (--w->hold <= 0) w->state = 1;
  return false;
}

// 1: the map of the time of day, its help rows and place names.
bool fm_build(ProcessRecord* self, FreeMoveWork* w) {
  if (!groups_ready()) return false;
  // The zoom pictures used these same slots and must go before the map's own layers are stored in
  // them.
  destroy(w->layer[0]);
  destroy(w->layer[1]);
  // layer[0] and layer[2] are the ones layers_for fades when the maps change; layer[1] stays as it
  // is for the rest of the screen.
  w->layer[0] = H_CreateBlbrd(13, 0, 0.0f, 0.0f, BLBRD_PLAY_LOOP, 489.0f);
  w->layer[1] = H_CreateBlbrd(13, 1, 0.0f, 0.0f, BLBRD_PLAY_LOOP, 499.0f);
  w->layer[2] = H_CreateBlbrd(13, 172, 0.0f, 0.0f, BLBRD_PLAY_LOOP, 497.0f);
  if (!afternoon()) {
    help_rows(w, 0, am_part_blbrd);
    help_label(w, 90);
    w->map = 0;
  } else {
    help_rows(w, 0, pm_part_blbrd);
    // Flag 749 governs both this help row and the R1 switch in fm_input, so the row shows only
    // when the button works.
    if (flag(749)) help_rows(w, 5, pm_part_blbrd2);
    help_label(w, 91);
    w->overlay = H_CreateBlbrd(13, 171, 0.0f, 215.0f, BLBRD_PLAY_LOOP, 495.0f);
    w->map = 1;
    // The afternoon opens on the outside, so the inside layers start transparent. The line after
    // it moves layer[0] back to the corner; its scale stays at 0.21.
    layers_for(w, 0);
    if (w->layer[0]) w->layer[0]->x = w->layer[0]->y = 0.0f;
  }
  h_set_freemv_name(self);
  w->state = 4;
  return false;
}

// 4: the fade in.
bool fm_fade_in(ProcessRecord*, FreeMoveWork* w) {
  if (!H_ChkFadeActive()) w->state = 5;
  return false;
}

// R1 in the afternoon once the outside is open: the map turns to the other side.
void switch_map(FreeMoveWork* w) {
  ReqSe(36);
  // A marker process serves one map for its whole life. It is ended here and fm_input starts a new
  // one for the new map after the zoom; the pointer sprite is recreated there in the same way.
  end(w->markers);
  destroy(w->pointer);
  for (s32 i = 5; i < 10; ++i) destroy(w->help[i]);
  // w->map already names the destination while the zoom runs, so the labels set at its end are
  // those of the new map.
  if (w->map == 1) {
    w->state = 6;
    w->map = 0;
    help_rows(w, 5, pm_part_blbrd3);
  } else {
    w->state = 8;
    w->map = 1;
    help_rows(w, 5, pm_part_blbrd2);
  }
  // The place, highlight, preview and labels all belong to the map being left. If they stayed,
  // they would show over the zoom.
  w->dest = -1;
  destroy(w->highlight);
  end(w->preview);
  destroy_labels(w);
}

// 5: the pointer moves over the map; START leaves, SELECT opens the menu, CIRCLE goes to the place
// under the pointer. The place under it blinks.
bool fm_input(ProcessRecord* self, FreeMoveWork* w) {
  // The pointer and the markers are created on demand, both on the first entry and after each
  // change of map.
  if (!w->pointer) pointer(w, 0);
  if (!w->markers) w->markers = startH_fm_mini_chr(self, w->map);
  const u16 trg = padinfo[0].pressed;
  if (trg & PAD_START) {
    // In the afternoon START leaves for the room at once. In the morning it goes through the
    // question first, because leaving ends the lunch break.
    if (afternoon()) {
      w->exit = 0;
      w->state = 14;
    } else {
      w->state = 16;
    }
    return false;
  }
  if (trg & PAD_SELECT) {
    w->state = 12;
    return false;
  }
  // Only a place with a preview process can be chosen. Place 25 goes to the gate step, which does
  // not look at the 700 + id flag; the others go to fm_enter, which does. A press over empty
  // ground only costs this frame's movement.
  if (trg & PAD_CIRCLE) {
    if (w->preview) {
      ReqSe(1);
      w->state = w->dest == 25 ? 21 : 10;
      return false;
    }
  } else if ((trg & PAD_R1) && afternoon() && flag(749)) {
    switch_map(w);
    return false;
  } else {
    move_pointer(w);
  }
  if (w->state != 5) return false;
  h_req_pic_freemv(self);
  if (w->highlight) {
    // Red rises and falls in a cycle of 60 frames: 127 at 15, 255 at 30, 127 at 45 and 8 at 59.
    // Green and blue keep their values, so only the tint swings.
    w->blink = s16((w->blink + 1) % 60);
    const u8 red = u8(w->blink <= 30 ? w->blink * 255 / 30 : (60 - w->blink) * 255 / 30);
    for (BlbrdRGBA& c : w->highlight->colour) c.r = red;
  } else {
    w->blink = 0;
  }
  return false;
}

// 6 and 7: the inside zooms in over 50 frames.
bool fm_to_inside(ProcessRecord*, FreeMoveWork* w) {
  // The map change borrows blink as its step counter, since no highlight exists while it runs.
  w->dest = -1;
  M_SetAlphaBLBRD(0, w->layer[0], 0);
  M_SetAlphaBLBRD(0, w->layer[2], 0);
  w->blink = 0;
  w->state = 7;
  return false;
}

bool fm_zooming_in(ProcessRecord* self, FreeMoveWork* w) {
  // The counter is raised before use, so the steps drawn are 1 to 50.
  layers_for(w, ++w->blink);
  if (w->blink >= 50) {
    // Sets the end values exactly instead of keeping the results of the float arithmetic. Names
    // and help wait until now because they are placed for the full-size map.
    if (w->layer[0]) w->layer[0]->x = w->layer[0]->y = 0.0f, w->layer[0]->scaleX = w->layer[0]->scaleY = 1.0f;
    h_set_freemv_name(self);
    help_label(w, 90);
    w->state = 5;
  }
  return false;
}

// 8 and 9: the inside zooms back out.
bool fm_to_outside(ProcessRecord*, FreeMoveWork* w) {
  w->dest = -1;
  // Begins at the full-size end; fm_zooming_out counts down from here to 0.
  w->blink = 50;
  w->state = 9;
  return false;
}

bool fm_zooming_out(ProcessRecord* self, FreeMoveWork* w) {
  layers_for(w, --w->blink);
  if (w->blink <= 0) {
    // Leaves layer[0] as fm_build does in the afternoon: small, in the corner and transparent. The
    // next zoom in recalculates all three values from step 1.
    if (w->layer[0]) w->layer[0]->x = w->layer[0]->y = 0.0f, w->layer[0]->scaleX = w->layer[0]->scaleY = 0.21f;
    M_SetAlphaBLBRD(0, w->layer[0], 0);
    M_SetAlphaBLBRD(0, w->layer[2], 0);
    h_set_freemv_name(self);
    help_label(w, 91);
    w->state = 5;
  }
  return false;
}

// 10: a place not open yet says so (23); an open one shows its layout panel (11).
bool fm_enter(ProcessRecord* self, FreeMoveWork* w) {
  if (!flag(u16(700 + w->dest))) {
    w->dialog = startH_MsgDialogDraw(self, 0, 0, ng_msg, 449.0f);
    w->state = 23;
    return false;
  }
  // The panel has its own help, with a second button icon in slot 12. fm_panel removes that slot
  // and puts the usual label back.
  destroy(w->help[10]);
  destroy(w->help[11]);
  w->help[10] = H_CreateBlbrd(13, 92, 43.0f, 407.0f, BLBRD_PLAY_LOOP, 478.0f);
  w->help[11] = H_CreateBlbrd(0, 0, 75.0f, 411.0f, BLBRD_PLAY_LOOP, 477.0f);
  w->help[12] = H_CreateBlbrd(0, 0, 151.0f, 411.0f, BLBRD_PLAY_LOOP, 477.0f);
  w->panel = startH_LayoutPicDraw(self, w->dest, w->side);
  w->state = 11;
  return false;
}

bool fm_panel(ProcessRecord*, FreeMoveWork* w) {
  // A panel that could not be started counts as closed, so the screen returns to the map instead
  // of waiting.
  if (w->panel && getProcessStat(w->panel) != PROC_STATE_ENDING) return false;
  w->panel = nullptr;
  destroy(w->help[12]);
  help_label(w, afternoon() ? 91 : 90);
  w->state = 5;
  return false;
}

// 12 and 13: the command menu.
bool fm_menu(ProcessRecord* self, FreeMoveWork* w) {
  w->hub = start2H_CmdSumDraw(self, 5);
  w->state = 13;
  return false;
}

bool fm_menu_wait(ProcessRecord*, FreeMoveWork* w) {
  u16 c = 0;
  // A missing menu counts as finished, and the map takes over again once the menu reports its end.
  if (w->hub && !H_GetCmdSum(w->hub, &c)) return false;
  w->hub = nullptr;
  w->state = 5;
  return false;
}

// 14 and 15: the fade out (none after the buddy's zoom, which faded already) and the next mode.
bool fm_fade_out(ProcessRecord*, FreeMoveWork* w) {
  if (w->exit != 2) {
    H_ReqFadeOut();
    H_SetFadeType(1);
  }
  w->state = 15;
  return false;
}

bool fm_leave(ProcessRecord*, FreeMoveWork* w) {
  if (H_SyncFade() != 1) return false;
  // Indexed by exit: 0 is START in the afternoon, 1 the end of the lunch break, 2 the dungeon with
  // a buddy and 3 the gate on day 1. The mask keeps the index within the four entries.
  static const u16 kMode[4] = {GM_MY_ROOM, GM_AFTERNOON, GM_DUNGEON, GM_DUNGEON_BACK};
  H_SetNextGmSeq(kMode[w->exit & 3]);
  // Takes back the icon position and depth that fm_wait_groups set for this screen.
  H_ChgPosIcon(0);
  Y_MLIconDepth(210.0f);
  return true;
}

// 16 to 20: in the morning START asks whether the lunch break is over.
bool fm_ask_end(ProcessRecord* self, FreeMoveWork* w) {
  w->dialog = startH_MsgDialogDraw(self, 0, 1, fm_msg[1], 449.0f);
  w->state = 17;
  return false;
}

// Lets one frame pass between opening the dialog and asking it for an answer.
bool fm_ask_frame(ProcessRecord*, FreeMoveWork* w) {
  w->state = 18;
  return false;
}

bool fm_answer(ProcessRecord*, FreeMoveWork* w) {
  if (w->dialog && !H_SyncMsgDialog(w->dialog)) return false;
  // The answer must be read before the dialog is ended. Without a dialog it counts as 1, which
  // returns to the map, so a failed start cannot end the lunch break.
  const s16 answer = w->dialog ? H_GetCurMsgDialog(w->dialog) : 1;
  end(w->dialog);
  w->state = answer == 0 ? 19 : 20;
  return false;
}

bool fm_end_morning(ProcessRecord*, FreeMoveWork* w) {
  // From here on afternoon() is true. Exit 1 then makes fm_leave ask for the afternoon mode.
  GetGeneralGameDataPtr()->daypart = 1;
  w->exit = 1;
  w->state = 14;
  return false;
}

bool fm_back(ProcessRecord*, FreeMoveWork* w) {
  w->state = 5;
  return false;
}

// 21 and 22: the dungeon's gate: on day 1 straight to the graveyard, later with a buddy chosen.
bool fm_gate(ProcessRecord* self, FreeMoveWork* w) {
  if (GetGeneralGameDataPtr()->day == 1) {
    w->exit = 3;
    w->state = 14;
  } else {
    w->buddy = startH_BuddyChoiceDraw(self);
    // If the buddy choice cannot be started, the player is back on the map and can try again.
    w->state = w->buddy ? 22 : 5;
  }
  return false;
}

bool fm_buddy(ProcessRecord*, FreeMoveWork* w) {
  if (!syncH_BuddyChoiceDraw(w->buddy)) return false;
  // The answer is taken before the process is ended; 0 means that no buddy was chosen and leads
  // back to the map.
  const s32 ans = ansH_BuddyChoiceDraw(w->buddy);
  end(w->buddy);
  if (ans) {
    w->exit = 2;
    w->state = 24;
  } else {
    w->state = 5;
  }
  return false;
}

// 23: the "not open yet" dialog.
bool fm_not_open(ProcessRecord*, FreeMoveWork* w) {
  if (w->dialog && !H_SyncMsgDialog(w->dialog)) return false;
  end(w->dialog);
  w->state = 5;
  return false;
}

// 24 and 25: the preview zooms up, the screen fading out from frame 90 on.
bool fm_zoom_start(ProcessRecord*, FreeMoveWork* w) {
  // The preview still exists here: the gate is reached only from fm_input with a preview present,
  // and nothing on the way through the buddy choice ends it.
  H_ZoomFreeMovePicDraw(w->preview);
  w->zoom = 0;
  w->state = 25;
  return false;
}

bool fm_zooming(ProcessRecord*, FreeMoveWork* w) {
  ++w->zoom;
  // The fade starts 30 frames before the step is left, so it overlaps the growing picture.
  // fm_leave waits for whatever remains of it.
  if (w->zoom == 90) {
    H_ReqFadeOut();
    H_SetFadeType(1);
  }
  if (w->zoom >= 120) w->state = 14;
  return false;
}

// By state.
const FmStep kFmSteps[26] = {
    fm_load, fm_build, fm_wait_groups, fm_zoom_hold, fm_fade_in,  // 0-4
    fm_input, fm_to_inside, fm_zooming_in, fm_to_outside, fm_zooming_out,  // 5-9
    fm_enter, fm_panel, fm_menu, fm_menu_wait, fm_fade_out,  // 10-14
    fm_leave, fm_ask_end, fm_ask_frame, fm_answer, fm_end_morning,  // 15-19
    fm_back, fm_gate, fm_buddy, fm_not_open, fm_zoom_start,  // 20-24
    fm_zooming,  // 25
};

}  // namespace

intptr_t H_FreeMoveDraw(ProcessRecord* self) {
  FreeMoveWork* w = fm_of(self);
  // A state outside the table runs no step, and the process simply stays alive. fm_leave is the
  // one step that returns true.
  if (w->state >= 0 && w->state < 26 && kFmSteps[w->state](self, w)) return PROC_END;
  return PROC_CONTINUE;
}

void H_FreeMoveDrawDell(ProcessRecord* self) {
  FreeMoveWork* w = fm_of(self);
  if (!w) return;
  destroy(w->pointer);
  destroy(w->highlight);
  for (BlbrdSprite*& s : w->help) destroy(s);
  for (BlbrdSprite*& s : w->layer) destroy(s);
  destroy_labels(w);
  destroy(w->overlay);
  // In state 0 fm_load has not run yet, so there is no group to release. The sprites go first,
  // because their pictures come from these groups.
  if (w->state != 0)
    for (s32 gr : kGroups) _H_ReleaseBlbrdFile(gr, "h_freemv", __LINE__);
  StopBgm();
  H_ChgPosIcon(0);
  Y_MLIconDepth(210.0f);
  custom_free(w);
  // With data cleared, fm_of gives null for this process, and GetPosH_FreeMoveDraw then answers
  // -1.
  self->data = nullptr;
}

// ---- preview picture ----

namespace {

// Takes over the pending read and the disc request of a preview that ended too early, and owns
// them until the read is done.
struct FreeWrapWork {
  RwWrapReq* read;
  RwTexture* texture;
  CDvdReadReq* disc;
};

// Polls the read once per run and ends when it is done. A texture that arrives is destroyed at
// once, since nobody is left to show it, and the disc request is freed only after that point.
ProcWord free_wrap_proc(ProcessRecord* self) {
  auto* w = static_cast<FreeWrapWork*>(self->data);
  s32 done = 0;
  void* t = __H_SyncRwWrap(w->read, &done, nullptr);
  if (!done) return PROC_CONTINUE;
  if (t) RwTextureDestroy(static_cast<RwTexture*>(t));
  if (w->disc) H_CDvdFree(w->disc);
  w->read = nullptr;
  w->disc = nullptr;
  return PROC_END;
}

void free_work(ProcessRecord* self) {
  custom_free(self->data);
  self->data = nullptr;
}

// Loads the picture (states 0 to 2), creates its sprite (3), moves it into place (4) and enlarges
// it on request (6). States 5 and 7 have no case and just hold the picture. The process never ends
// by itself; the screen ends it.
ProcWord pic_proc(ProcessRecord* self) {
  auto* w = static_cast<FreeMovePicWork*>(self->data);
  char path[40];
  switch (w->state) {
    case 0:
      w->read = nullptr;
      if (afternoon()) std::snprintf(path, sizeof path, "BLBRD/FMOV_NIG/FM_NIG%02d.TMX", w->dest);
      else std::snprintf(path, sizeof path, "BLBRD/FMOV_DAY/FM_DAY%02d.TMX", w->dest);
      w->disc = H_ReqCDvdRead(path, 0);
      w->state = 1;
      break;
    case 1:
      if (!w->disc || !H_ReqCdvdReadSync(w->disc)) break;
      if (afternoon()) std::snprintf(path, sizeof path, "BLBRD/FMOV_NIG/FM_NIG%02d", w->dest);
      else std::snprintf(path, sizeof path, "BLBRD/FMOV_DAY/FM_DAY%02d", w->dest);
      // The texture is asked for under the same path without the extension, and only after the
      // disc read has finished. The disc request is kept until the texture is there.
      w->read = __H_ReqRwWrapRead(0, path);
      w->state = 2;
      break;
    case 2: {
      s32 done = 0;
      void* t = __H_SyncRwWrap(w->read, &done, nullptr);
      if (!done) break;
      // Cleared as soon as the read is done, because a read that is still set makes pic_dell hand
      // it to the release process.
      w->read = nullptr;
      w->texture = static_cast<RwTexture*>(t);
      if (w->disc) H_CDvdFree(w->disc);
      w->disc = nullptr;
      // A picture that did not come is read again from its file; a file that is not on the disc
      // leaves the place without a picture.
      if (!w->texture) {
        std::printf("h_freemv : the preview of place %d has no texture\n", w->dest);
        // State 7 does nothing, so no second read follows. The process stays alive without a
        // sprite, and since fm_input tests only for the process, the place can still be chosen.
        w->state = 7;
        break;
      }
      w->state = 3;
      break;
    }
    case 3:
      w->sprite = H_CreateBlbrdTex(w->texture, w->x0, w->y0, 256, 256, 0, 459.0f);
      M_SetAlphaBLBRD(0, w->sprite, 0);
      if (w->sprite) w->sprite->scaleX = w->sprite->scaleY = 0.1f;
      ReqSe(0);
      w->timer = 0;
      w->state = 4;
      break;
    case 4: {
      // The state changes on frame 15, but the rest of the case still runs, so the last step lands
      // exactly on the target. For place 1, starting at (6, 152) with side 1, frame 5 gives t =
      // 1/3: alpha 85, scale 0.4 and x 100 on the way to 288.
      if (++w->timer >= 15) w->state = 5;
      const f32 t = f32(w->timer) / 15.0f;
      const f32 tx = w->side == 1 ? 288.0f : 37.0f, ty = 27.0f;
      M_SetAlphaBLBRD(0, w->sprite, u8(w->timer * 255 / 15));
      if (BlbrdSprite* s = w->sprite) {
        s->x = w->x0 + t * (tx - w->x0);
        s->y = w->y0 + t * (ty - w->y0);
        s->scaleX = s->scaleY = 0.1f + 0.9f * t;
      }
      break;
    }
    case 6:
      ++w->timer;
      if (BlbrdSprite* s = w->sprite) {
        // The scale follows the timer alone: 1 at frame 30, 3 at 90, when the screen starts to
        // fade, and 4 at 120, when the screen moves on. Growth stops at 5 on frame 150.
        s->scaleX = s->scaleY = f32(w->timer) / 30.0f;
        s->x -= 0.5f;
        s->y -= 0.5f;
      }
      if (w->timer >= 150) w->state = 7;
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

// Frees the preview at whatever stage it is ended. What has to be done depends on whether a
// texture read is still pending.
void pic_dell(ProcessRecord* self) {
  auto* w = static_cast<FreeMovePicWork*>(self->data);
  if (!w) return;
  if (w->read) {
    // The reader still works on the picture: a top-level process waits for it and lets it go.
    auto* f = static_cast<FreeWrapWork*>(custom_calloc(1, sizeof(FreeWrapWork), MEM_CATEGORY_GAME, "h_freemv", __LINE__));
    // Registered without a parent, so that it does not depend on the preview or the screen, both
    // of which may be ending now.
    ProcessRecord* p = f ? regProcess__(nullptr, FM_PRIORITY, "H_FreeWrapRwTexture", free_wrap_proc, free_work, f) : nullptr;
    if (p) {
      f->read = w->read;
      f->texture = nullptr;
      f->disc = w->disc;
    } else {
      custom_free(f);
      s32 done = 0;
      // Without the process the request is finished here, so nothing is left to the reader.
      while (!done) __H_SyncRwWrap(w->read, &done, nullptr);
      if (w->disc) H_CDvdFree(w->disc);
    }
  } else if (w->disc) {
    // No texture read is pending, so the disc request still belongs to this preview alone and can
    // be freed directly.
    H_CDvdFree(w->disc);
  }
  // The sprite draws with the texture, so it is destroyed before the texture is.
  H_DestroyBlbrd(w->sprite);
  // The texture is there only once the reader has delivered it.
  if (w->texture) RwTextureDestroy(w->texture);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

ProcessRecord* startH_FreeMovePicDraw(ProcessRecord* parent, s32 side, s32 dest, f32 x, f32 y) {
  FreeMovePicWork* w = nullptr;
  ProcessRecord* p =
      startScreenProcess(parent, FM_PRIORITY, "FreeMovePicDraw", pic_proc, pic_dell, "h_freemv", __LINE__, &w);
  if (!p) return nullptr;
  // Filled in right after the start because the first step already builds the file name from dest,
  // and later ones need the side and the starting corner.
  w->side = s16(side);
  w->dest = s16(dest);
  w->x0 = x;
  w->y0 = y;
  return p;
}

// Switches the preview to its enlarging state from whatever state it is in. If the picture was
// still loading, the load is not followed up; its read and disc request stay held until pic_dell
// deals with them.
void H_ZoomFreeMovePicDraw(ProcessRecord* preview) {
  auto* w = preview ? static_cast<FreeMovePicWork*>(preview->data) : nullptr;
  if (!w) return;
  ReqSe(542);
  w->state = 6;
  w->timer = 0;
}

// ---- markers ----

namespace {

// Shows a marker at each place of its map where characters stand. After loading it goes through
// all places on every run, so a change in the layout or the flags appears without a restart.
ProcWord mini_proc(ProcessRecord* self) {
  auto* w = static_cast<FreeMoveMiniWork*>(self->data);
  if (w->state == 0) {
    // The marker process requests group 13 for itself and releases it in mini_dell, independently
    // of the screen's own request.
    _H_SetupBlbrdFile(13, "h_freemv", __LINE__);
    w->state = 1;
  }
  if (w->state == 1) {
    if (H_ChkSetupEndBlbrd(13) != 1) return PROC_CONTINUE;
    w->state = 2;
  }
  for (s32 i = 0; i < 100 && pos_tbl[i].id >= 0; ++i) {
    const PosRow& r = pos_tbl[i];
    // Ids below 20 are inside and the rest outside. Place 25 with map 0 compares true with false
    // and is skipped.
    if ((w->map == 0) != (r.id < 20)) continue;
    u8 c[3];
    St_GetAdvPosChar(r.id, c);
    // 0 means nobody is there, 174 that the flag 800 + character is set for everyone present, and
    // 173 that it is clear for at least one. With one set and one clear the result is 173 in
    // either order, because 174 is given only while marker is still 0.
    s32 marker = 0;
    for (u8 ch : c) {
      // Only the layout's characters stand at a place (a loaded layout can hold other numbers).
      if (ch >= FM_LAYOUT_CHARACTERS) continue;
      if (!marker) marker = 174;
      if (!ChkGameFlag(u16(800 + ch), "h_freemv", __LINE__)) marker = 173;
    }
    BlbrdSprite*& s = w->marker[i];
    if (marker == 0) {
      destroy(s);
    } else if (!s || s->anim != marker) {
      destroy(s);
      s = H_CreateBlbrd(13, marker, r.x, r.y, BLBRD_PLAY_LOOP, 477.0f);
    }
  }
  return PROC_CONTINUE;
}

void mini_dell(ProcessRecord* self) {
  auto* w = static_cast<FreeMoveMiniWork*>(self->data);
  if (!w) return;
  for (BlbrdSprite*& s : w->marker) destroy(s);
  // State 0 means that the group was never requested, so there is nothing to release.
  if (w->state != 0) _H_ReleaseBlbrdFile(13, "h_freemv", __LINE__);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

// Starts the markers for one map, 0 for the inside and any other value for the outside. The map is
// fixed from then on.
ProcessRecord* startH_fm_mini_chr(ProcessRecord* parent, s32 map) {
  FreeMoveMiniWork* w = nullptr;
  ProcessRecord* p =
      startScreenProcess(parent, FM_PRIORITY, "H_FreeMoveMini", mini_proc, mini_dell, "h_freemv", __LINE__, &w);
  if (!p) return nullptr;
  w->map = u16(map);
  return p;
}

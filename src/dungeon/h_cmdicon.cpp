// The command icon panel. The ring is drawn as six plates going round an ellipse (54 wide, 30 deep):
// a plate below the centre is on the front and shows its label, marks and ammunition; one above is on
// the back and shows only its plate, symbol and cost. The middle front icon is lifted so that the
// three front icons stand in a shallow arc.
#include "dungeon/h_cmdicon.h"

#include <cmath>
#include <cstring>

#include "core/h_snd.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "engine/core/rwtexture.h"
#include "platform/text/sjis.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/s_chrfnt.h"
#include "ui2d/s_numfont.h"
#include "ui2d/ui2d_draw.h"

namespace {

// Runs a panel process and six icon processes, each with its own small state machine. The panel
// requests billboard group 2, starts the icons once it is ready and from then on writes the ring's
// centre into them every frame. An icon builds its label and plates, settles in state 3 and draws
// itself from its own angle. Slides, page changes and key reads wait until all six icons report
// state 3, so a turn or a rebuild blocks them. Setters such as those for colour and flicker only
// write to the work data, and the processes act on it when they next run.
struct IconRow {
  u16 kind;
  // Degrees, with 0 at the right and 90 at the bottom because screen y grows downwards; 45, 90 and
  // 135 are therefore the right, middle and left front places.
  f32 angle;
};
// Icons 1-6: examine, item, jump on page 0; the bomb, sword and gun slots on page 1.
constexpr IconRow kIcons[CMDICON_ICONS] = {{0, 45}, {1, 90}, {2, 135}, {5, 225}, {4, 270}, {3, 315}};
// Indexed by kind 0-2. build passes a fixed length of 4 characters, which is why the first label
// is padded with a full-width space.
const char* const kLabels[3] = {"調べる　"_sj, "アイテム"_sj, "ジャンプ"_sj};

constexpr u8 kNormal[3] = {18, 204, 40}, kRed[3] = {212, 12, 38};
// Red is in the low byte: 0xFF260CD4 reads D4, 0C, 26, which is 212, 12, 38 as in kRed.
constexpr u32 kNumNormal = 0xFF3ACC12u, kNumRed = 0xFF260CD4u;

// First indices of the rows of ten in CmdIconSubWork::slot.
enum : s32 { SLOT_BASE = 0, SLOT_RIM = 1, SLOT_SYMBOL = 10, SLOT_AMMO = 20 };
// Offsets from SLOT_AMMO; ammunition clears the whole row of ten, so a new entry has to stay below
// 10.
enum : s32 { AM_SEP, AM_NOW10, AM_NOW1, AM_MAX10, AM_MAX1, AM_MARK, AM_ALL100, AM_ALL10, AM_ALL1 };

const u8* rgb_of(s16 colour) { return colour ? kRed : kNormal; }
bool weapon(u16 kind) { return kind >= 3 && kind <= 5; }
// Gives equipment slot 0-2 for kinds 3-5 only; check weapon() first, since other kinds come out
// negative.
s32 equip_slot(u16 kind) { return kind - 3; }

// Takes the pointer by reference and clears it, because plate_step and draw test for null to
// decide whether a sprite must be made again.
void drop(BlbrdSprite*& s) {
  H_DestroyBlbrd(s);
  s = nullptr;
}
void set_alpha(BlbrdSprite* s, u8 a) {
  if (s)
    for (BlbrdRGBA& f : s->fade) f.a = a;
}
void set_rgb(BlbrdSprite* s, const u8* c) {
  if (s)
    for (BlbrdRGBA& k : s->colour) k.r = c[0], k.g = c[1], k.b = c[2];
}
void place(BlbrdSprite* s, f32 x, f32 y, f32 depth) {
  if (s) s->x = x, s->y = y, s->depth = depth;
}

// Hiding keeps the sprites and only sets their alpha to 0. The label and the cost are not sprites
// held here; they vanish because draw is skipped while the icon is hidden.
void apply_visibility(CmdIconSubWork* w) {
  const u8 a = w->visible ? 255 : 0;
  set_alpha(w->button, a);
  set_alpha(w->dblMark, a);
  set_alpha(w->flickerSprite, a);
  for (BlbrdSprite* s : w->slot) set_alpha(s, a);
}

// Kinds 0, 1 and 2 give animations 44, 43 and 42. A weapon slot without an item or table row gives
// -1, and plate_step then makes no symbol.
s32 symbol_anim(const CmdIconSubWork* w) {
  if (!weapon(w->block.kind)) return 44 - w->block.kind;
  if (w->item == 0xFFFF) return -1;
  const ItemTblRow* r = GetItemTblPtr(w->item);
  return r ? 122 + r->sub[0] : -1;
}

// Colour and side are separate animations rather than tints, so a change of either means new
// sprites. The positions and depths given here are provisional: draw places both sprites right
// afterwards.
void plates(CmdIconSubWork* w, bool front) {
  drop(w->slot[SLOT_BASE]);
  drop(w->slot[SLOT_RIM]);
  const s32 base = front ? (w->colour ? 33 : 32) : (w->colour ? 36 : 35);
  w->slot[SLOT_BASE] = H_CreateBlbrd(2, base, w->block.cx, w->block.cy, BLBRD_PLAY_LOOP, 299.0f);
  w->slot[SLOT_RIM] = H_CreateBlbrd(2, front ? 75 : 76, w->block.cx, w->block.cy, BLBRD_PLAY_LOOP, 302.0f);
}

// Leaves the icon in state 1 when a weapon name was written, which delays the plates by one frame,
// and in state 2 otherwise, so that plate_step follows in the same frame.
void build(CmdIconSubWork* w) {
  for (s16& n : w->lastShown) n = -1;
  const u16 kind = w->block.kind;
  if (weapon(kind)) {
    const u16 id = St_GetItemId(equip_slot(kind));
    w->item = id;
    if (id != 0xFFFF) {
      const char* const* names = ItemNameList();
      // The name list is one entry ahead of the item ids: id 0 reads names[1].
      const char* name = names[id + 1] ? names[id + 1] : "";
      s32 lw = 0, lh = 0;
      // The length is passed in characters, at two bytes for each, hence the halved strlen.
      w->label = Y_FontWriteAppointRasterType(kind, 0, name, s32(std::strlen(name) / 2), &lw, &lh);
      w->labelW = u16(lw), w->labelH = u16(lh);
      w->state = 1;
      return;
    }
  } else {
    s32 lw = 0, lh = 0;
    w->label = Y_FontWriteAppointRasterType(kind, 0, kLabels[kind], 4, &lw, &lh);
    w->labelW = u16(lw), w->labelH = u16(lh);
  }
  w->state = 2;
}

void plate_step(ProcessRecord* self, CmdIconSubWork* w) {
  // Plates kept through a rebuild whose colour was changed meanwhile are made again in the new one.
  if (w->built != w->colour) drop(w->slot[SLOT_BASE]), drop(w->slot[SLOT_RIM]);
  // Made only when missing, so a rebuild after an item change keeps the plates already on screen.
  if (!w->slot[SLOT_BASE]) w->slot[SLOT_BASE] = H_CreateBlbrd(2, w->colour ? 33 : 32, w->block.cx, w->block.cy, BLBRD_PLAY_LOOP, 299.0f);
  if (!w->slot[SLOT_RIM]) w->slot[SLOT_RIM] = H_CreateBlbrd(2, 75, w->block.cx, w->block.cy, BLBRD_PLAY_LOOP, 302.0f);
  w->built = w->colour;
  // The plates made above are front ones. Marking the icon as front makes draw replace them in the
  // same frame if its angle puts it on the back.
  w->front = 1;
  const s32 sym = symbol_anim(w);
  if (sym >= 0 && !w->slot[SLOT_SYMBOL]) w->slot[SLOT_SYMBOL] = H_CreateBlbrd(2, sym, w->block.cx, w->block.cy, BLBRD_PLAY_LOOP, 1.0f);
  // apply_visibility already ran at the start of this frame, before these sprites existed; without
  // this call a hidden icon would show them for a frame.
  SetVisibleH_CmdIconDrawSub2(self, w->visible);
  w->state = 3;
}

// Draws a window 32 pixels wide and 18 high onto the label raster, whose coordinates are scaled by
// 256. It is drawn directly each frame, so nothing remains to be destroyed.
void draw_label(CmdIconSubWork* w, f32 px, f32 py, f32 depth, const u8* c) {
  if (!w->label || w->labelW == 0) return;
  const CmdIconLabelSpan s = H_CmdIconLabelSpan(w->scroll, f32(w->labelW));
  const f32 wx = px + 8.0f, wy = py + 32.0f;
  const f32 x0 = wx + s.inset, x1 = wx + s.inset + (s.last - s.first);
  const f32 u0 = s.first / 256.0f, u1 = s.last / 256.0f, v1 = 18.0f / 256.0f;
  const f32 z = RwIm2DGetNearScreenZ() - (depth - 4.0f), rz = Ui2dRecipZ();
  const f32 xs[4] = {x0, x1, x0, x1}, ys[4] = {wy, wy, wy + 18.0f, wy + 18.0f};
  const f32 us[4] = {u0, u1, u0, u1}, vs[4] = {0, 0, v1, v1};
  for (s32 k = 0; k < 4; ++k) {
    RwIm2DVertex& v = w->labelVtx[k];
    v = RwIm2DVertex{};
    v.x = xs[k], v.y = ys[k], v.z = z, v.recipZ = rz, v.u = us[k], v.v = vs[k];
    v.r = c[0], v.g = c[1], v.b = c[2], v.a = 255.0f;
  }
  RwRenderStateSet(rwRENDERSTATESRCBLEND, RwRenderStateWord(rwBLENDSRCALPHA));
  RwRenderStateSet(rwRENDERSTATEDESTBLEND, RwRenderStateWord(rwBLENDINVSRCALPHA));
  RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, RwRenderStateWord(TRUE));
  RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, RwRenderStateWord(rwFILTERNEAREST));
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, w->label);
  RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, w->labelVtx, 4);
  // Half a pixel per frame. At the label's end the offset restarts at -32, so the text enters
  // again from the right edge; a 64-pixel label repeats after (64 + 32) / 0.5 = 192 frames.
  w->scroll += 0.5f;
  if (w->scroll >= f32(w->labelW)) w->scroll = -32.0f;
}

// Rebuilds the digits on every drawn frame. Dropping them before the early returns is what clears
// them when the slot is empty or the icon goes to the back.
void ammunition(CmdIconSubWork* w, f32 px, f32 py, f32 depth, const u8* c) {
  for (s32 i = 0; i < 10; ++i) drop(w->slot[SLOT_AMMO + i]);
  if (w->item == 0xFFFF) return;
  const s32 slot = equip_slot(w->block.kind);
  w->tamaMax = s16(St_GetMaxTamaNumBag(slot));
  w->tamaNow = s16(St_GetNowTamaNumBag(slot));
  w->tamaAll = s16(St_GetAllTamaNumBag(slot));
  if (!w->front) return;
  const f32 d = depth - 1.0f;
  auto make = [&](s32 i, s32 anim, f32 dx, f32 dy) {
    BlbrdSprite*& s = w->slot[SLOT_AMMO + i];
    s = H_CreateBlbrd(2, anim, px + dx, py + dy, BLBRD_PLAY_LOOP, d);
    set_rgb(s, c);
  };
  // Negative counts show as 0 and larger ones keep only their last digits: 105 rounds with a
  // two-digit field shows 5.
  const s32 now = w->tamaNow < 0 ? 0 : w->tamaNow % 100, max = w->tamaMax < 0 ? 0 : w->tamaMax % 100;
  const s32 all = w->tamaAll < 0 ? 0 : w->tamaAll % 1000;
  make(AM_SEP, 70, 22, 69);
  if (now / 10) make(AM_NOW10, 60 + now / 10, 9, 64);
  make(AM_NOW1, 60 + now % 10, 16, 64);
  if (max / 10) make(AM_MAX10, 60 + max / 10, 26, 76);
  make(AM_MAX1, 60 + max % 10, 33, 76);
  make(AM_MARK, 46, 8, 88);
  if (all / 100) make(AM_ALL100, 60 + all / 100, 17, 90);
  // The tens digit is also needed when it is 0 behind a hundreds digit: 205 gives 2, 0, 5, while 7
  // gives a single digit.
  if (all / 100 || (all / 10) % 10) make(AM_ALL10, 60 + (all / 10) % 10, 24, 90);
  make(AM_ALL1, 60 + all % 10, 31, 90);
}

void draw(CmdIconSubWork* w) {
  const f32 rad = 3.14159265f * w->block.angle / 180.0f;
  const f32 x = w->block.cx + 54.0f * std::cos(rad);
  f32 s = 30.0f * std::sin(rad);
  const bool front = s > 0.0f;
  const bool recolour = w->colour != w->built;
  // Plates are replaced only when the icon crosses to the other side or its colour differs from
  // the one they were built in.
  if (front && (!w->front || recolour)) {
    plates(w, true);
  } else if (!front && (w->front || recolour)) {
    plates(w, false);
    for (s16& n : w->lastShown) n = -1;
  }
  w->front = front ? 1 : 0;
  // Mirrors the height about its value at 45 degrees, 21.2. The outer places stay at 21.2 and the
  // middle one rises from 30 to 12.4 below the centre; as both formulas agree at 45 and 135, a
  // turning icon does not jump there.
  if (front && w->block.angle >= 45.0f && w->block.angle <= 135.0f) s = 2.0f * 30.0f * std::sin(3.14159265f / 4.0f) - s;
  const f32 y = w->block.cy + s;
  const bool middle = w->block.kind == 1 || w->block.kind == 4;
  // Front and back are ten apart so that their layers do not mix: front sprites lie between 299
  // and 303.1, back ones between 309 and 313.1. The 0.1 separates the middle icon from its
  // neighbours.
  const f32 depth = front ? (middle ? 302.0f : 302.1f) : (middle ? 312.0f : 312.1f);
  place(w->slot[SLOT_BASE], x, y, depth);
  place(w->slot[SLOT_RIM], x, y, depth - 3.0f);
  const u8* c = rgb_of(w->colour);
  // Flicker overlay.
  if (w->flicker) {
    if (!w->flickerSprite) w->flickerSprite = H_CreateBlbrd(2, 34, x, y, BLBRD_PLAY_LOOP, 299.0f);
    if (w->flickerSprite) w->flickerSprite->x = x, w->flickerSprite->y = y;
  } else {
    drop(w->flickerSprite);
  }
  // Symbol.
  if (BlbrdSprite* sym = w->slot[SLOT_SYMBOL]) {
    place(sym, x + 24.0f, y + (front ? 62.0f : 34.0f), depth + 1.0f);
    set_rgb(sym, c);
  }
  // Cost.
  S_NumFontPrint(2, w->colour ? kNumRed : kNumNormal, "%2d", H_CmdIconCost(w->block.kind), x + 14.0f, y + 10.0f,
                 depth - 1.0f, 0.0f);
  // Button mark and double-weapon mark: on the front only.
  drop(w->button);
  drop(w->dblMark);
  if (front) {
    const u16 k = w->block.kind;
    // The mark belongs to the place, not the command: kinds 2 and 3 (left) give 37, 1 and 4
    // (middle) 38, 0 and 5 (right) 39.
    w->button = H_CreateBlbrd(2, weapon(k) ? 37 + k % 3 : 39 - k, x + 16.0f, y + 33.0f, BLBRD_PLAY_LOOP, depth - 1.0f);
    if (w->dbl) w->dblMark = H_CreateBlbrd(2, 77, x + 29.0f, y + 51.0f, BLBRD_PLAY_LOOP, depth - 2.0f);
    draw_label(w, x, y, depth, c);
  }
  if (weapon(w->block.kind)) ammunition(w, x, y, depth, c);
  // Set last, since the plate test above compares against the colour of the previous draw.
  w->built = w->colour;
}

ProcWord H_CmdIconDrawSub(ProcessRecord* self) {
  auto* w = static_cast<CmdIconSubWork*>(self->data);
  apply_visibility(w);
  switch (w->state) {
    case 0: build(w); break;
    case 1: w->state = 2; break;
    default: break;
  }
  // Outside the switch so that state 2, whether reached from build or from state 1, is finished in
  // the same frame.
  if (w->state == 2) plate_step(self, w);
  switch (w->state) {
    case 3:
      // Checked only while settled, so an item changed during a turn is picked up after it.
      // Dropping the symbol lets plate_step make the new one, and the zero width hides the old
      // name if the slot is now empty.
      if (weapon(w->block.kind) && St_GetItemId(equip_slot(w->block.kind)) != w->item) {
        w->item = 0xFFFF;
        drop(w->slot[SLOT_SYMBOL]);
        if (w->labelW) w->labelW = w->labelH = 0;
        w->state = 0;
      }
      break;
    case 4:
      w->angleStart = w->block.angle;
      w->target = w->block.angle + 180.0f;
      // Kept within 0-360 like the angle itself: 225 + 180 = 405 becomes 45.
      if (w->target >= 360.0f) w->target -= 360.0f;
      w->state = 5;
      break;
    case 5: {
      const f32 before = w->block.angle;
      f32 a = before + 10.0f;
      if (a >= 360.0f) a -= 360.0f;
      w->block.angle = a;
      // The turn takes 18 frames of 10 degrees. The test needs the target between the old and new
      // angle with no wrap in that step, which holds for the targets from kIcons, all at least 45
      // degrees away from 0.
      if (before <= w->target && a >= w->target) {
        w->block.angle = w->target;
        w->state = 3;
      }
      break;
    }
    default: break;
  }
  // State 0 or 1 is not drawn, so the label and cost pause during a rebuild. A turn still advances
  // while hidden.
  if (w->state >= 3 && w->state <= 5 && w->visible) draw(w);
  return PROC_CONTINUE;
}

void H_CmdIconDrawSubDell(ProcessRecord* self) {
  auto* w = static_cast<CmdIconSubWork*>(self->data);
  if (!w) return;
  drop(w->button);
  drop(w->dblMark);
  drop(w->flickerSprite);
  for (BlbrdSprite*& s : w->slot) drop(s);
  Y_FontWriteAppointRasterFree(w->label);
  custom_free(w);
  self->data = nullptr;
}

// A null or ended icon counts as unsettled, so the panel cannot become idle if one failed to
// start.
bool all_settled(const CmdIconWork* w) {
  for (ProcessRecord* p : w->icon)
    if (!SyncHCmdIconDrawSub(p)) return false;
  return true;
}

// The panel started last, kept for H_lastCmdIconColour, which takes no panel argument.
ProcessRecord* g_panel;

ProcWord H_CmdIconDraw(ProcessRecord* self) {
  auto* w = static_cast<CmdIconWork*>(self->data);
  set_alpha(w->base, w->visible ? 255 : 0);
  switch (w->state) {
    case 0:
      w->x = 420.0f, w->y = 300.0f;
      _H_SetupBlbrdFile(2, "h_cmdicon.c", __LINE__);
      w->visible = 1;
      w->state = 1;
      break;
    case 1:
      if (H_ChkSetupEndBlbrd(2) != 1) break;
      w->base = H_CreateBlbrd(2, 80, w->x - 55.0f, w->y, BLBRD_PLAY_LOOP, 299.0f);
      for (s32 i = 0; i < CMDICON_ICONS; ++i) {
        const CmdIconBlock b{w->x, w->y, kIcons[i].kind, 0, kIcons[i].angle};
        w->icon[i] = startH_CmdIconDrawSub(self, &b);
        // Colours and double marks asked for before the icons existed were kept in the panel's
        // work and are handed over here.
        H_ChgColorCmdIconDrawSub(w->icon[i], w->colour[i]);
        H_SetDblCmdIconDrawSub(w->icon[i], w->dbl[i]);
      }
      w->page = 0;
      w->state = 2;
      break;
    case 2:
      if (!all_settled(w)) break;
      w->x -= 5.0f;
      // The panel is created at 420, so its first pass ends at once. After a slide out it returns
      // from 600 in steps of 5.
      if (w->x < 420.0f) w->x = 420.0f, w->state = 3;
      break;
    case 5:
      if (!all_settled(w)) break;
      w->x += 5.0f;
      if (w->x > 600.0f) w->x = 600.0f;
      break;
    default: break;
  }
  if (w->base) w->base->x = w->x - 55.0f, w->base->y = w->y;
  for (ProcessRecord* p : w->icon)
    if (f32* c = GetIconPanelPtr(p)) c[0] = w->x, c[1] = w->y;
  return PROC_CONTINUE;
}

void H_CmdIconDrawDell(ProcessRecord* self) {
  auto* w = static_cast<CmdIconWork*>(self->data);
  if (!w) return;
  drop(w->base);
  // The group is requested in state 0, so a panel ended before its first run has nothing to
  // release.
  if (w->state != 0) _H_ReleaseBlbrdFile(2, "h_cmdicon.c", __LINE__);
  if (g_panel == self) g_panel = nullptr;
  custom_free(w);
  self->data = nullptr;
}

ProcessRecord* icon_of(ProcessRecord* panel, s32 icon) {
  CmdIconWork* w = H_CmdIconWork(panel);
  return w && icon >= 1 && icon <= CMDICON_ICONS ? w->icon[icon - 1] : nullptr;
}

}  // namespace

// ---- rules ----

CmdIconLabelSpan H_CmdIconLabelSpan(f32 o, f32 w) {
  // The label is still entering: at o = -20 the first 20 pixels are empty and columns 0-12 follow.
  // At -32 the span has no width.
  if (o < 0.0f) {
    const f32 n = std::floor(-o);
    return {n, 0.0f, 32.0f - n};
  }
  // The full 32 columns fit; beyond this the span ends at w and shrinks, so w = 64 and o = 50
  // leave columns 50-64.
  if (o <= w - 32.0f) return {0.0f, o, o + 32.0f};
  return {0.0f, o, w};
}

s32 H_CmdIconCost(u16 kind) {
  if (!St_GetExist(0)) return 0;
  switch (kind) {
    case 0: return 10;
    case 1: return 0;
    case 2: return 60;
    default: break;
  }
  const s32 slot = kind - 3;
  const u16 id = St_GetItemId(slot);
  if (id == 0xFFFF) return 0;
  const ItemTblRow* r = GetItemTblPtr(id);
  const ItemData* d = St_GetItemData(slot);
  if (!r || !d) return 0;
  // Stays 99 for an item that is neither gun, sword nor bomb.
  s16 cost = 99;
  // Copied out of the raw bytes because the record's layout depends on the item kind; swords and
  // bombs share one.
  if (r->kind == ITEM_KIND_GUN) std::memcpy(&cost, d->raw + offsetof(gun_data_fmt, apCost), 2);
  else if (r->kind == ITEM_KIND_SWORD || r->kind == ITEM_KIND_BOMB) std::memcpy(&cost, d->raw + offsetof(sword_data_fmt, apCost), 2);
  return cost;
}

// ---- the panel ----

CmdIconWork* H_CmdIconWork(ProcessRecord* panel) {
  // The process must exist before its proc is read, and the proc must match before data is cast.
  return panel && existProcess(panel) && panel->proc == H_CmdIconDraw ? static_cast<CmdIconWork*>(panel->data) : nullptr;
}

ProcessRecord* startH_CmdIconDraw(ProcessRecord* parent) {
  auto* w = static_cast<CmdIconWork*>(custom_calloc(1, sizeof(CmdIconWork), MEM_CATEGORY_GAME, "h_cmdicon.c", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "H_CmdIconDraw", H_CmdIconDraw, H_CmdIconDrawDell, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  g_panel = p;
  return p;
}
void SetVisibleH_CmdIconDraw(ProcessRecord* panel, s32 on) {
  CmdIconWork* w = H_CmdIconWork(panel);
  if (!w) return;
  w->visible = on;
  for (ProcessRecord* p : w->icon) SetVisibleH_CmdIconDrawSub(p, on);
}
s32 H_R1ChgCmdIconDraw(ProcessRecord* panel) {
  CmdIconWork* w = H_CmdIconWork(panel);
  // The panel itself stays in state 3 during a turn, so all_settled is what refuses a second
  // change.
  if (!w || w->state != 3 || !w->visible || !all_settled(w)) return 0;
  ReqVoiceNaviSe(w->page == 0 ? 4 : 5);
  // Switched at once, before the icons have turned; H_GetKeyCmdIconDraw gives no command until
  // they settle.
  w->page = u16(w->page ^ 1);
  for (ProcessRecord* p : w->icon) RotHCmdIconDrawSub(p);
  ReqSe(132);
  return 1;
}
u16 H_GetKeyCmdIconDraw(ProcessRecord* panel, s32 key, CmdIconKey* result) {
  CmdIconKey r{};
  CmdIconWork* w = H_CmdIconWork(panel);
  if (w && w->state == 3 && w->visible && all_settled(w)) {
    static constexpr u16 kCommand[2][3] = {{1, 3, 2}, {4, 6, 5}};
    if (key >= 0 && key <= 2) r.command = kCommand[w->page ? 1 : 0][key];
    if (r.command >= 4) {
      r.item = St_GetItemId(r.command - 4);
      if (r.item != 0xFFFF) {
        r.row = GetItemTblPtr(r.item);
        r.data = St_GetItemData(r.command - 4);
      }
    }
  }
  // Written even when refused, so the caller gets zeros and null pointers instead of old values.
  // For commands 1-3 the item is 0, not 0xFFFF.
  if (result) *result = r;
  return r.command;
}
void H_ChgColorCmdIconDraw(ProcessRecord* panel, s32 icon, s32 colour) {
  CmdIconWork* w = H_CmdIconWork(panel);
  if (!w || icon < 1 || icon > CMDICON_ICONS) return;
  w->colour[icon - 1] = s16(colour);
  H_ChgColorCmdIconDrawSub(w->icon[icon - 1], colour);
}
// Not stored in the panel, unlike colour and double mark, so it has no effect before the icons
// exist.
void H_ChgFlickerCmdIconDraw(ProcessRecord* panel, s32 icon, s32 on) { H_ChgFlikerCmdIconDrawSub(icon_of(panel, icon), on); }
void H_DblCmdIconDraw(ProcessRecord* panel, s32 icon, s32 on) {
  CmdIconWork* w = H_CmdIconWork(panel);
  if (!w || icon < 1 || icon > CMDICON_ICONS) return;
  w->dbl[icon - 1] = on;
  H_SetDblCmdIconDrawSub(w->icon[icon - 1], on);
}
s32 H_SrideInCmdIconDraw(ProcessRecord* panel) {
  CmdIconWork* w = H_CmdIconWork(panel);
  // Below state 2 the icons have not been made, and forcing a slide would skip that step.
  if (!w || w->state < 2) return 0;
  w->state = 2;
  return 1;
}
s32 H_SrideOutCmdIconDraw(ProcessRecord* panel) {
  CmdIconWork* w = H_CmdIconWork(panel);
  if (!w || w->state < 2) return 0;
  w->state = 5;
  return 1;
}
s32 H_lastCmdIconColour(s32 icon) {
  CmdIconWork* w = H_CmdIconWork(g_panel);
  return w && icon >= 1 && icon <= CMDICON_ICONS ? w->colour[icon - 1] : -1;
}

// ---- the icons ----

CmdIconSubWork* H_CmdIconSubWork(ProcessRecord* icon) {
  return icon && existProcess(icon) && icon->proc == H_CmdIconDrawSub ? static_cast<CmdIconSubWork*>(icon->data)
                                                                      : nullptr;
}
ProcessRecord* startH_CmdIconDrawSub(ProcessRecord* parent, const CmdIconBlock* block) {
  if (!block) return nullptr;
  auto* w = static_cast<CmdIconSubWork*>(custom_calloc(1, sizeof(CmdIconSubWork), MEM_CATEGORY_GAME, "h_cmdicon.c", __LINE__));
  if (!w) return nullptr;
  // Copied, since the panel passes a block that is local to its loop.
  w->block = *block;
  w->item = 0xFFFF;
  w->visible = 1;
  ProcessRecord* p = regProcess__(parent, 2113, "H_CmdIconDrawSub", H_CmdIconDrawSub, H_CmdIconDrawSubDell, w);
  if (!p) custom_free(w);
  return p;
}
f32* GetIconPanelPtr(ProcessRecord* icon) {
  CmdIconSubWork* w = H_CmdIconSubWork(icon);
  return w ? &w->block.cx : nullptr;
}
s32 SyncHCmdIconDrawSub(ProcessRecord* icon) {
  CmdIconSubWork* w = H_CmdIconSubWork(icon);
  return w && w->state == 3 ? 1 : 0;
}
void RotHCmdIconDrawSub(ProcessRecord* icon) {
  // Overwrites whatever state the icon is in; call it only on a settled icon, or its build steps
  // are skipped.
  if (CmdIconSubWork* w = H_CmdIconSubWork(icon)) w->state = 4;
}
void H_ChgColorCmdIconDrawSub(ProcessRecord* icon, s32 colour) {
  if (CmdIconSubWork* w = H_CmdIconSubWork(icon)) w->colour = s16(colour);
}
void H_ChgFlikerCmdIconDrawSub(ProcessRecord* icon, s32 on) {
  if (CmdIconSubWork* w = H_CmdIconSubWork(icon)) w->flicker = on;
}
void H_SetDblCmdIconDrawSub(ProcessRecord* icon, s32 on) {
  if (CmdIconSubWork* w = H_CmdIconSubWork(icon)) w->dbl = on;
}
void SetVisibleH_CmdIconDrawSub(ProcessRecord* icon, s32 on) {
  if (CmdIconSubWork* w = H_CmdIconSubWork(icon)) w->visible = on;
}
// Applies the alpha immediately, whereas SetVisibleH_CmdIconDrawSub leaves it to the icon's next
// run.
void SetVisibleH_CmdIconDrawSub2(ProcessRecord* icon, s32 on) {
  if (CmdIconSubWork* w = H_CmdIconSubWork(icon)) {
    w->visible = on;
    apply_visibility(w);
  }
}

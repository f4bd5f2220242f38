// Enemy status icons: the shared textures of the icon pack and one process per enemy.
#include "ui2d/h_dvlicon.h"

#include "core/h_cdvd.h"
#include "core/memory.h"
#include "core/pending.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "engine/core/rwtexture.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/ui2d_draw.h"

const char* const H_DvlIconTexName[DVLICON_TEXTURES] = {
    "BLBRD/CR_01_L", "BLBRD/CR_01_F", "BLBRD/CR_01_T", "BLBRD/CR_02_L", "BLBRD/CR_02_F", "BLBRD/CR_02_T",
    "BLBRD/CR_03_L", "BLBRD/CR_03_F", "BLBRD/CR_03_T", "BLBRD/CR_04_L", "BLBRD/CR_04_F", "BLBRD/CR_04_T",
    "BLBRD/CR_05_L", "BLBRD/CR_05_F", "BLBRD/CR_05_T", "BLBRD/CR_06_L", "BLBRD/CR_06_F", "BLBRD/CR_06_T",
    "BLBRD/CR_07_L", "BLBRD/CR_07_F", "BLBRD/CR_07_T",
};
// Indexed by kind * 3 + role, with role 0 the base picture, 1 the fill and 2 the frame. All icons
// share these.
RwTexture* H_DvlIconTexture[DVLICON_TEXTURES];
RwWrapReq* H_DvlIconCb[DVLICON_TEXTURES];
CDvdReadReq* H_DvlIconPack;
u8 H_DvlIconMode;
s32 H_DvlIconNum;

namespace {

constexpr s32 kMaxAp = 999;  // three digits

DvlIconWork* icon_work(ProcessRecord* p) { return p ? static_cast<DvlIconWork*>(p->data) : nullptr; }

// Kind 2 with role 1 reads entry 7, BLBRD/CR_03_F. A kind out of range or a texture not loaded
// gives null, and draw then sets a null raster.
RwRaster* icon_raster(s32 kind, s32 role) {
  if (kind < 0 || kind >= DVLICON_KINDS) return nullptr;
  RwTexture* t = H_DvlIconTexture[kind * 3 + role];
  return t ? t->raster : nullptr;
}

void destroy(BlbrdSprite*& s) {
  H_DestroyBlbrd(s);
  s = nullptr;
}

void make_digits(DvlIconWork* w) {
  if (!w->apFlag) return;
  // The value is held to 0..999 and shown with leading zeros: 47 gives the digits 0, 4, 7 and so
  // billboards 60, 64, 67.
  const s32 ap = w->ap < 0 ? 0 : w->ap > kMaxAp ? kMaxAp : w->ap;
  const s32 digit[3] = {ap / 100, ap / 10 % 10, ap % 10};
  for (int i = 0; i < 3; ++i)
    w->sprite[1 + i] = H_CreateBlbrd(2, 60 + digit[i], w->x + 5.0f + 7.0f * f32(i), w->y + 32.0f, 0, 298.0f);
}

void set_colour(RwIm2DVertex* q, u8 r, u8 g, u8 b, u8 a) {
  for (int k = 0; k < 4; ++k) {
    q[k].r = r;
    q[k].g = g;
    q[k].b = b;
    q[k].a = a;
  }
}

// A quad from (x0, y0) to (x1, y1) in strip order, texture v from v0 to v1 over u 0 to 1.
void set_rect(RwIm2DVertex* q, f32 x0, f32 y0, f32 x1, f32 y1, f32 v0, f32 v1) {
  const f32 px[4] = {x0, x1, x0, x1}, py[4] = {y0, y0, y1, y1};
  const f32 pu[4] = {0, 1, 0, 1}, pv[4] = {v0, v0, v1, v1};
  for (int k = 0; k < 4; ++k) {
    q[k].x = px[k];
    q[k].y = py[k];
    q[k].u = pu[k];
    q[k].v = pv[k];
  }
}

void draw(RwIm2DVertex* q, RwRaster* raster) {
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, raster);
  RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, q, 4);
}

// One frame of a running HP change; dir is -1 for a decrease, +1 for an increase.
void step_change(DvlIconWork* w, s32 dir, s32& counter, s32 total, s32& applied, s32& pending) {
  // Each frame aims at total * counter / 10 and applies only the difference from the previous
  // target, so rounding does not build up. A total of 25 moves HP by 2, 3, 2, 3, 2, 3, 2, 3, 2,
  // and the tenth frame applies the 3 left in pending.
  ++counter;
  if (counter < DVLICON_STEPS) {
    const s32 target = s16(total * counter / DVLICON_STEPS);
    const s32 step = target - applied;
    applied = target;
    pending -= step;
    w->hp += dir * step;
  } else {
    counter = 0;
    w->hp += dir * pending;
    pending = 0;
    w->state = DVLICON_IDLE;
  }
  // Passing either end stops the change early: HP 10 losing 50 goes to 5, 0, then -5, which
  // becomes 0 with nothing left pending.
  if ((dir < 0 && w->hp < 0) || (dir > 0 && w->hp > w->maxHp)) {
    w->hp = dir < 0 ? 0 : w->maxHp;
    pending = 0;
    w->state = DVLICON_IDLE;
  }
}

// Applies the rest of a running change at once, so that a new one can start without losing it. In
// the other states both pending amounts are already 0.
void finish_change(DvlIconWork* w) {
  if (w->state != DVLICON_DEC && w->state != DVLICON_INC) return;
  w->hp = w->hp - w->decPending + w->incPending;
  w->decPending = w->incPending = 0;
  if (w->hp < 0) w->hp = 0;
  if (w->hp > w->maxHp) w->hp = w->maxHp;
}

// Runs one frame of an icon: the HP step comes first so that the gauge geometry further down uses
// the new HP, and drawing comes last.
ProcWord H_DevilIconDraw(ProcessRecord* self) {
  DvlIconWork* w = icon_work(self);
  if (w->state == DVLICON_DEC) step_change(w, -1, w->decCounter, w->decTotal, w->decApplied, w->decPending);
  if (w->state == DVLICON_INC) step_change(w, 1, w->incCounter, w->incTotal, w->incApplied, w->incPending);

  // The first frame's sprites. A change requested before it has moved the state on already, so the
  // sprites are keyed to whether they were made, not to the state.
  if (!w->made) {
    w->sprite[0] = H_CreateBlbrd(2, w->anim, w->x, w->y, 0, 297.0f);
    make_digits(w);
    set_colour(w->quad[DVLICON_QUAD_BASE], 255, 255, 255, 255);
    set_colour(w->quad[DVLICON_QUAD_LEFT], 255, 255, 0, 255);
    set_colour(w->quad[DVLICON_QUAD_LOST], 128, 128, 0, 255);
    set_colour(w->quad[DVLICON_QUAD_RED], 255, 0, 0, 255);
    set_colour(w->quad[DVLICON_QUAD_FRAME], 255, 255, 255, 255);
    w->gaugeW = w->gaugeH = DVLICON_GAUGE;
    w->made = 1;
    if (w->state == DVLICON_NEW) w->state = DVLICON_IDLE;
  }
  if (w->apChanged) {
    w->apChanged = 0;
    for (int i = 1; i <= 3; ++i) destroy(w->sprite[i]);
    make_digits(w);
  }
  // visible starts at 0 in the zeroed work, so an icon stays hidden until the caller writes
  // through H_VisibleDevilIcon. Sprites are kept and hidden, while the marker is destroyed and
  // made again when next needed.
  if (!w->visible) {
    for (BlbrdSprite* s : w->sprite)
      if (s) s->playMode = BLBRD_PLAY_HIDDEN;
    destroy(w->marker);
  } else {
    for (BlbrdSprite* s : w->sprite)
      if (s) s->playMode = BLBRD_PLAY_LOOP;
    if (!w->active)
      destroy(w->marker);
    else if (!w->marker)
      w->marker = H_CreateBlbrd(0, 94, w->x, w->y, 0, 296.0f);
  }

  const f32 zn = RwIm2DGetNearScreenZ(), rz = Ui2dRecipZ();
  for (auto& q : w->quad)
    for (RwIm2DVertex& v : q) {
      v.z = zn - 299.0f;
      v.recipZ = rz;
    }
  if (w->sprite[0]) {
    w->sprite[0]->x = w->x;
    w->sprite[0]->y = w->y;
  }
  for (int i = 0; i < 3; ++i)
    if (BlbrdSprite* s = w->sprite[1 + i]) {
      s->x = w->x + 5.0f + 7.0f * f32(i);
      s->y = w->y + 32.0f;
    }

  // The gauge's bands from the top: lost HP, the red amount, what remains. A maximum of 0 would divide
  // by zero: it counts as 1.
  const s32 H = w->gaugeH, W = w->gaugeW, M = w->maxHp > 0 ? w->maxHp : 1;
  // With maxHp 100, hp 60 and red 20, the 31 pixels split into 12 lost, 6 red and 13 left. The
  // test for equal HP also covers 0 of 0, which M = 1 would otherwise turn into a fully lost
  // gauge.
  const s32 lost = w->hp == w->maxHp ? 0 : H * (M - w->hp) / M;
  s32 red = w->red == 0 ? 0 : H * w->red / M;
  // Red is cut to what the lost band leaves over; left then takes the remainder, rounding
  // included, so the three bands add up to H.
  if (lost + red > H) red = H - lost;
  const s32 left = H - lost - red;
  const f32 x = w->x, y = w->y, fH = f32(H);
  const f32 e0 = 0.0f, e1 = f32(lost), e2 = f32(lost + red);
  // Texture v runs with the height, so each band shows its own slice of the fill picture instead
  // of a squeezed copy.
  set_rect(w->quad[DVLICON_QUAD_LOST], x, y + e0, x + f32(W), y + e1, e0 / fH, e1 / fH);
  set_rect(w->quad[DVLICON_QUAD_RED], x, y + e1, x + f32(W), y + e2, e1 / fH, e2 / fH);
  set_rect(w->quad[DVLICON_QUAD_LEFT], x, y + e2, x + f32(W), y + fH, e2 / fH, 1.0f);
  set_rect(w->quad[DVLICON_QUAD_BASE], x, y, x + f32(W), y + fH, 0.0f, 1.0f);
  set_rect(w->quad[DVLICON_QUAD_FRAME], x, y - 4.0f, x + 32.0f, y + 36.0f, 0.0f, 1.0f);
  // This has to follow the loop above, which gave the frame the same z as the other quads.
  for (RwIm2DVertex& v : w->quad[DVLICON_QUAD_FRAME]) v.z = zn - 298.0f;

  if (w->visible) {
    RwRaster* fill = icon_raster(w->kind, 1);
    if (lost > 0) draw(w->quad[DVLICON_QUAD_LOST], fill);
    if (red > 0) draw(w->quad[DVLICON_QUAD_RED], fill);
    if (left > 0) draw(w->quad[DVLICON_QUAD_LEFT], fill);
    draw(w->quad[DVLICON_QUAD_BASE], icon_raster(w->kind, 0));
    draw(w->quad[DVLICON_QUAD_FRAME], icon_raster(w->kind, 2));
  }
  return PROC_CONTINUE;
}

}  // namespace

// Starts only the reads of the icon pack and billboard group 2. The textures come later through
// H_ChkSetupEndDvlIcon, which has to be called repeatedly until it returns 1.
void H_SetupDvlIcon() {
  if (H_DvlIconMode != DVLICON_NOT_LOADED) {
    // Set up again while loaded: let go of the old set first, then start over.
    VOST_ASSERT_FAIL();
    H_FreeDvlIcon();
  }
  H_DvlIconPack = H_ReqCDvdRead("BLBRD/dvlicon.BIN", 1);
  _H_SetupBlbrdFile(2, "h_dvlicon", 125);
  H_DvlIconMode = DVLICON_NOT_LOADED;
  H_DvlIconNum = 0;
}

s32 H_ChkSetupEndDvlIcon() {
  switch (H_DvlIconMode) {
    case DVLICON_READY: return 1;
    case DVLICON_NOT_LOADED:
      if (H_ChkSetupEndBlbrd(2) != 1 || !H_DvlIconPack || !H_ReqCdvdReadSync(H_DvlIconPack)) return 0;
      for (s32 i = 0; i < DVLICON_TEXTURES; ++i) H_DvlIconCb[i] = __H_ReqRwWrapRead(0, H_DvlIconTexName[i]);
      H_DvlIconMode = DVLICON_LOADING;
      H_DvlIconNum = 0;
      return 0;
    default: {
      // At most one texture is collected per call, in index order. With 21 textures and one call
      // spent on the requests, the 22nd call is the earliest to return 1.
      s32 done = 0;
      void* t = __H_SyncRwWrap(H_DvlIconCb[H_DvlIconNum], &done, nullptr);
      if (!done) return 0;
      H_DvlIconTexture[H_DvlIconNum] = static_cast<RwTexture*>(t);
      H_DvlIconCb[H_DvlIconNum] = nullptr;
      if (++H_DvlIconNum < DVLICON_TEXTURES) return 0;
      H_DvlIconMode = DVLICON_READY;
      return 1;
    }
  }
}

void H_FreeDvlIcon() {
  for (RwTexture*& t : H_DvlIconTexture) {
    if (t) RwTextureDestroy(t);
    t = nullptr;
  }
  if (H_DvlIconPack) H_CDvdFree(H_DvlIconPack);
  H_DvlIconPack = nullptr;
  _H_ReleaseBlbrdFile(2, "h_dvlicon", 170);
  H_DvlIconMode = DVLICON_NOT_LOADED;
  H_DvlIconNum = 0;
}

ProcessRecord* startH_DvlIconProc(ProcessRecord* parent, f32 x, f32 y, s32 kind, s32 maxHp, s32 hp, s32 red, s32 anim,
                                  s32 apFlag, s32 ap) {
  // The zeroed work starts in DVLICON_NEW, hidden and inactive; the sprites wait for the first
  // H_DevilIconDraw.
  auto* w = static_cast<DvlIconWork*>(custom_calloc(1, sizeof(DvlIconWork), MEM_CATEGORY_GAME, "h_dvlicon", 200));
  if (!w) return nullptr;
  if (kind < 0 || kind >= DVLICON_KINDS) VOST_ASSERT_FAIL();
  w->kind = kind;
  w->x = x;
  w->y = y;
  w->maxHp = maxHp;
  w->hp = hp;
  w->red = red;
  w->anim = anim;
  w->apFlag = apFlag;
  w->ap = ap;
  ProcessRecord* p = regProcess__(parent, 2113, "dvl_icon_test_proc", H_DevilIconDraw, H_DevilIconDell, w);
  // A registered process owns w and H_DevilIconDell frees it; without a process it has to be freed
  // here.
  if (!p) custom_free(w);
  return p;
}

namespace {
void start_change(ProcessRecord* icon, s32 amount, u32 state) {
  DvlIconWork* w = icon_work(icon);
  if (!w) return;
  // The running change is settled before its counters are overwritten. HP 80 losing 30 stands at
  // 65 after five frames; adding 10 then sets HP to 50 at once and climbs to 60.
  finish_change(w);
  if (state == DVLICON_DEC) {
    w->decPending = w->decTotal = amount;
    w->decCounter = w->decApplied = 0;
  } else {
    w->incPending = w->incTotal = amount;
    w->incCounter = w->incApplied = 0;
  }
  w->state = state;
}
}  // namespace

void H_DecDevilIcon(ProcessRecord* icon, s32 amount) { start_change(icon, amount, DVLICON_DEC); }
void H_AddDevilIcon(ProcessRecord* icon, s32 amount) { start_change(icon, amount, DVLICON_INC); }

void H_SetPosDevilIcon(ProcessRecord* icon, f32 x, f32 y) {
  if (DvlIconWork* w = icon_work(icon)) {
    w->x = x;
    w->y = y;
  }
}

void H_ChgApDevilIcon(ProcessRecord* icon, s32 ap) {
  if (DvlIconWork* w = icon_work(icon)) {
    w->ap = ap;
    // Makes the next H_DevilIconDraw rebuild the digits, which would otherwise go on showing the
    // old value.
    w->apChanged = 1;
  }
}

// The pointer leads into the icon's work, so it must not be used once H_DevilIconDell has freed
// that.
s32* H_VisibleDevilIcon(ProcessRecord* icon) {
  DvlIconWork* w = icon_work(icon);
  return w ? &w->visible : nullptr;
}

void H_SetActiveDevilIcon(ProcessRecord* icon, s32 flag) {
  if (DvlIconWork* w = icon_work(icon)) w->active = flag;
}

void H_DevilIconDell(ProcessRecord* icon) {
  DvlIconWork* w = icon_work(icon);
  if (!w) return;
  for (BlbrdSprite*& s : w->sprite) destroy(s);
  destroy(w->marker);
  custom_free(w);
}

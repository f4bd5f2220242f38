// "BG TEST": a staff viewer that turns and zooms one panorama by the pad, shows the view values, can
// blur the panorama and overlays a sub-image and a test sprite.
#include <cstdio>

#include "adventure/adv_draw.h"
#include "adventure/i_bg.h"
#include "adventure/y_bgtest.h"
#include "core/d_sysm.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/pending.h"
#include "core/vost.h"
#include "core/vosttask.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_dbprt.h"

// Runs the viewer as two processes that share gWork: orbin reads the pad and the menu, and
// orbinDraw places the sprite and prints the values. i_InitTestATVR makes the view handle, resets
// gWork and starts both, along with a short-lived process that loads the sprite. With the menu
// closed the pad drives i_ContHandle; with it open, menu results pick the panorama through
// i_ContTex or show and hide the sprite. orbin ends once gWork.exit is set, and orbinDel then lets
// go of the sprite and the handle.
BgTestGWork gWork;

namespace {

constexpr const char* kSrc = "i_bgtest.c";
constexpr f32 kCell = 12.0f;
// The debug menu's colour; the box behind the values takes it with red, green and blue halved.
constexpr u32 gDbgMenuCol = 0xC0F0A060u;

// Turning speed in degrees per tick. It lasts between ticks, so the view keeps turning until the
// opposite button cancels it or an edge stops it.
f32 yaw_inc;
// Counts the accepted loads of entry 1 and makes the sub-image blink: on for counts 1-59, off for
// 60-119, and so on.
s32 no;

// The loader's state: step 0 requests the group's file, 1 waits for it, and 2 creates the sprite
// into *slot and ends. The slot must outlive the process.
struct SpriteWork {
  s32 step;
  BlbrdSprite** slot;
  s32 group;
  f32 x, y;
};

ProcWord i_SpriteProc(ProcessRecord* self) {
  auto* s = static_cast<SpriteWork*>(self->data);
  switch (s->step) {
    case 0:
      _H_SetupBlbrdFile(s->group, kSrc, __LINE__);
      s->step = 1;
      break;
    case 1:
      if (H_ChkSetupEndBlbrd(s->group)) s->step = 2;
      break;
    default:
      if (s->slot) *s->slot = H_CreateBlbrd(s->group, 0, s->x, s->y, 0, 1.0f);
      return PROC_END;
  }
  return PROC_CONTINUE;
}

void i_SpriteDestroyProc(ProcessRecord* self) { custom_free(self->data); }

// The "BG MENU" description: "NO     " (0-256, result 0x5000) and "SPRITE " (off or on, 0x5001).
const SysmWord i_bg_debug_menu[] = {
    D_SYSM_TAG_TITLE, sysm_word("BG MENU"),
    D_SYSM_TAG_ITEM, D_SYSMITM_NUM, 0x5000, D_SYSMITM_RESULT, sysm_word("NO     "), 0, 0, 256, 0,
    D_SYSM_TAG_ITEM, D_SYSMITM_NUM, 0x5001, D_SYSMITM_RESULT, sysm_word("SPRITE "), 0, 0, 1, 0,
    D_SYSM_TAG_END};

// Sets the alpha of every fade entry and leaves the colours alone; without a sprite it does
// nothing.
void sprite_alpha(u8 a) {
  if (BlbrdSprite* s = gWork.sprite)
    for (auto& f : s->fade) f.a = a;
}

ProcWord orbin(ProcessRecord* self) {
  if (gWork.exit) return PROC_END;
  setVostCameraABg(0, 0, 0, 255);
  const PadInfo& pad = padinfo[0];
  if (pad.pressed & PAD_SELECT) {
    if (gWork.menu && existProcess(gWork.menu)) {
      killProcess(gWork.menu);
      gWork.menu = nullptr;
    } else {
      gWork.menu = D_SYSM_Create(self, i_bg_debug_menu);
    }
  }
  // A menu that closed by itself leaves a stale pointer; clearing it gives the pad back to the
  // view in the same tick.
  if (gWork.menu && !existProcess(gWork.menu)) gWork.menu = nullptr;
  if (!gWork.menu) {
    i_ContHandle(gWork.handle);
  } else {
    s32 value = 0;
    // The result and its data are read between lock and unlock, so any new way out of this block
    // must still unlock.
    if (D_SYSM_GetResultLock(gWork.menu, &value)) {
      gWork.entry = s32(D_SYSM_GetData(gWork.menu));
      // The two tests together match just 0x5000, the "NO" item; 0x5001 is the sprite switch
      // below.
      if ((value & 0xF000) == 0x5000 && (value & 0x0FFF) == 0) i_ContTex(gWork.entry);
      if (value == 0x5001) sprite_alpha(gWork.entry ? 255 : 0);
      D_SYSM_GetResultUnlock(gWork.menu);
    }
  }
  constexpr u16 kAll = PAD_L1 | PAD_L2 | PAD_R1 | PAD_R2;
  // Leaving waits until no image read is in flight, because the reads write to texture slots and a
  // counter inside the handle.
  if ((pad.held & kAll) == kAll && (!gWork.handle || gWork.handle->pending == 0)) gWork.exit = 1;
  return PROC_CONTINUE;
}

void orbinDel(ProcessRecord*) {
  if (gWork.sprite) {
    // The sprite uses the group's file, so it goes before the file is released.
    H_DestroyBlbrd(gWork.sprite);
    gWork.sprite = nullptr;
    _H_ReleaseBlbrdFile(s32(gWork.group), kSrc, __LINE__);
  }
  if (gWork.handle) i_DestroyProcessBG(gWork.handle);
  gWork.handle = nullptr;
  gWork.entry = 0;
  gWork.exit = 0;
}

ProcWord orbinDraw(ProcessRecord*) {
  if (gWork.exit) return PROC_END;
  if (gWork.sprite && gWork.handle) {
    f32 at[2];
    // Pins the sprite to the direction yaw 0, pitch 0: when the view faces it, it stands at 256,
    // 224. gWork.depth is the factor that sets how fast it slides away.
    i_CalcScreenFromAngle(at, 0.0f, 0.0f, 0.0f, 0.0f, gWork.handle, gWork.depth);
    gWork.sprite->x = at[0];
    gWork.sprite->y = at[1];
  }
  if (gWork.menu && gWork.handle && gWork.handle->texture) i_DbgDraw(gWork.handle);
  return PROC_CONTINUE;
}

void orbinDrDel(ProcessRecord*) {}

void colour_of(u32 c, f32* out) {
  // Takes the lowest byte first, so 0xC0F0A060 gives 96, 160, 240 and alpha 192.
  for (s32 k = 0; k < 4; ++k) out[k] = f32((c >> (8 * k)) & 0xFF);
}

void flat_states() {
  adv_state(rwRENDERSTATEZTESTENABLE, adv_rs(0));
  adv_state(rwRENDERSTATESHADEMODE, adv_rs(rwSHADEMODEFLAT));
  adv_state(rwRENDERSTATEVERTEXALPHAENABLE, adv_rs(1));
  adv_set_raster(nullptr);
}

}  // namespace

ProcessRecord* i_Sprite(ProcessRecord* parent, BlbrdSprite** slot, s32 group, f32 x, f32 y) {
  auto* s = static_cast<SpriteWork*>(custom_calloc(1, sizeof(SpriteWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!s) return nullptr;
  *s = SpriteWork{0, slot, group, x, y};
  ProcessRecord* p = regProcess__(parent, 10, "orbin sprite proc", i_SpriteProc, i_SpriteDestroyProc, s);
  // Without a process there is no delete function to free the work, so it is freed here.
  if (!p) custom_free(s);
  return p;
}

ProcessRecord* i_InitTestATVR(ProcessRecord* parent) {
  BGHandle* h = i_InitBG(parent);
  // The reset comes before the handle and depth are stored and before i_Sprite is given the slot
  // and the group, or it would wipe them.
  gWork = BgTestGWork{};
  gWork.handle = h;
  gWork.depth = 300.0f;
  yaw_inc = 0.0f;
  i_Sprite(parent, &gWork.sprite, s32(gWork.group), 256.0f, 224.0f);
  ProcessRecord* p = regProcess__(parent, 10, "orbin proc", orbin, orbinDel, nullptr);
  if (!p) {
    if (h) i_DestroyProcessBG(h);
    gWork.handle = nullptr;
    return nullptr;
  }
  if (!regProcess__(p, 2113, "orbin draw", orbinDraw, orbinDrDel, nullptr)) {
    // Killing orbin runs orbinDel, which also takes down the view handle.
    killProcess(p);
    return nullptr;
  }
  return p;
}

void i_ContHandle(BGHandle* h) {
  if (!h) return;
  const PadInfo& pad = padinfo[0];
  if (pad.held & PAD_UP) h->pitch += 1.0f;
  if (pad.held & PAD_DOWN) h->pitch -= 1.0f;
  i_LimitPitch(h);
  if (pad.pressed & PAD_RIGHT) yaw_inc += 0.1f;
  if (pad.pressed & PAD_LEFT) yaw_inc -= 0.1f;
  h->yaw += yaw_inc;
  // Reaching an edge of a partial panorama stops the turn; otherwise the speed would go on pushing
  // against the limit.
  if (!i_LimitYaw(h)) yaw_inc = 0.0f;
  // L2 changes what the face buttons do: alpha, sprite depth and blur while it is held, the two
  // view angles otherwise. Alpha is tested before each step so that the byte doesn't wrap.
  if (pad.held & PAD_L2) {
    if ((pad.held & PAD_CIRCLE) && h->alpha < 255) ++h->alpha;
    if ((pad.held & PAD_CROSS) && h->alpha > 0) --h->alpha;
    if (pad.pressed & PAD_TRIANGLE) gWork.depth = gWork.depth == 300.0f ? 302.0f : 300.0f;
    if (pad.held & PAD_SQUARE) {
      h->flags = s16(h->flags | BG_FLAG_BLUR);
      if (h->blur < 16) ++h->blur;
    }
  } else {
    // Letting go of L2 ends the blur at once; while L2 stays down, the level SQUARE has reached is
    // kept.
    h->flags = s16(h->flags & ~BG_FLAG_BLUR);
    h->blur = 0;
    if (pad.held & PAD_CIRCLE) h->dstFovy += 1.0f;
    if (pad.held & PAD_CROSS) h->dstFovy -= 1.0f;
    if (pad.held & PAD_TRIANGLE) h->srcFovy += 1.0f;
    if (pad.held & PAD_SQUARE) h->srcFovy -= 1.0f;
    i_LimitDstHFovy(h);
  }
}

void i_ContTex(s32 entry) {
  BGHandle* h = gWork.handle;
  // Entry 0 means no image and entry n loads table row n - 1. A choice made while a read is
  // pending is ignored.
  if (!h || entry < 0 || entry - 1 >= i_GetTableNumsBG() || h->pending != 0) return;
  i_TexDestroyBG(h);
  i_SubTexDestroyBG(h);
  if (entry != 0) i_LoadBG(entry - 1, h);
  if (entry == 1) {
    static const f32 kRect[4][2] = {{0.4375f, 0.0f}, {0.4375f, 1.0f}, {0.5625f, 0.0f}, {0.5625f, 1.0f}};
    i_SubTexLoadBG("test/orbin/subtex.bmp", kRect, 0, h);
    ++no;
    // Must follow i_SubTexLoadBG, which clears the flag. The picture may still be on its way;
    // drawing skips a sub-image with no texture.
    h->sub[0].enabled = (no / 60) % 2 == 0 ? 1 : 0;
  }
}

void i_DbgDraw(BGHandle* h) {
  i_DrawLine(0xFF000000u, 0.0f, 224.0f, 512.0f, 224.0f);
  i_DrawLine(0xFF000000u, 256.0f, 0.0f, 256.0f, 448.0f);
  const u32 c = gDbgMenuCol;
  // Halves each channel on its own so that no bit slips into its neighbour: 0xC0F0A060 becomes
  // 0xC0785030, with alpha kept.
  const u32 half = ((c & 0xFF) >> 1) | (((c >> 8 & 0xFF) >> 1) << 8) | (((c >> 16 & 0xFF) >> 1) << 16) | (c & 0xFF000000u);
  // Measured in 12-pixel character cells: columns 2-18 and rows 8-12 give 24, 96 to 216, 144,
  // enough for the four lines of text.
  i_DrawBox(half, 2.0f * kCell, 8.0f * kCell, 18.0f * kCell, 12.0f * kCell);
  H_DbgPrint(2.0f, 8.0f, "SRC FOVY %.3f", f64(h->srcFovy));
  H_DbgPrint(2.0f, 9.0f, "DST FOVY %.3f", f64(h->dstFovy));
  H_DbgPrint(2.0f, 10.0f, "YAW      %.3f", f64(h->yaw));
  H_DbgPrint(2.0f, 11.0f, "PITCH    %.3f", f64(h->pitch));
}

void i_DrawLine(u32 colour, f32 x0, f32 y0, f32 x1, f32 y1) {
  f32 c[4];
  colour_of(colour, c);
  flat_states();
  RwIm2DVertex v[2];
  const f32 z = adv_near_z();
  adv_vtx(v[0], x0, y0, z, 0.0f, 0.0f, c[0], c[1], c[2], c[3]);
  adv_vtx(v[1], x1, y1, z, 0.0f, 0.0f, c[0], c[1], c[2], c[3]);
  adv_prim(rwPRIMTYPELINELIST, v, 2);
}

void i_DrawBox(u32 colour, f32 x0, f32 y0, f32 x1, f32 y1) {
  f32 c[4];
  colour_of(colour, c);
  flat_states();
  adv_quad(x0, y0, x1, y1, adv_near_z(), c[0], c[1], c[2], c[3]);
}

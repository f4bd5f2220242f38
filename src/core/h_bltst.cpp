// The billboard sprite viewer of the debug menu.
#include "core/h_bltst.h"

#include "core/d_sysm.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_dbprt.h"

namespace {

constexpr const char* kSrc = "h_bltst";

const f32 menuPos[2] = {300.0f, 64.0f};
const u8 menuColor[4] = {0, 0, 0, 0x40};

// The result values 0x5000 and 0x5001 tell H_BlbrdTestProc which number was chosen. Without
// CLOSEALL the menu stays open for the next choice.
const SysmWord h_blbrd_test_data[] = {
    D_SYSM_TAG_FLAGS, D_SYSM_FIXED | D_SYSM_OWNPOS,
    D_SYSM_TAG_TITLE, sysm_word("BLBRD MENU"),
    D_SYSM_TAG_POS, sysm_word(menuPos),
    D_SYSM_TAG_COLOR, sysm_word(menuColor),
    D_SYSM_TAG_ITEM, D_SYSMITM_NUM, 0x5000, D_SYSMITM_RESULT, sysm_word("GRP"), 0, 0, 255, 0,
    D_SYSM_TAG_ITEM, D_SYSMITM_NUM, 0x5001, D_SYSMITM_RESULT, sysm_word("NUM"), 0, 0, 255, 0,
    D_SYSM_TAG_END};

// Clearing the pointer makes repeated calls harmless: a group change drops the sprite here and
// state 3 calls this again.
void drop_sprite(BlbrdTestWork* w) {
  if (w->sprite) H_DestroyBlbrd(w->sprite);
  w->sprite = nullptr;
}

void move_sprite(BlbrdSprite* s) {
  const PadInfo& pad = padinfo[0];
  const u16 held = pad.foldHeld;
  if (held & PAD_UP) s->y -= 1.0f;
  if (held & PAD_DOWN) s->y += 1.0f;
  if (held & PAD_LEFT) s->x -= 1.0f;
  if (held & PAD_RIGHT) s->x += 1.0f;
  if (held & PAD_TRIANGLE) s->rotation += 1.0f;
  if (held & PAD_SQUARE) s->rotation -= 1.0f;
  // Scaling follows the pad's repeat bits, not the held bits used above, so it steps by 0.01 per
  // repeat.
  if (pad.repeat & PAD_R2) {
    s->scaleX -= 0.01f;
    s->scaleY -= 0.01f;
  }
  if (pad.repeat & PAD_L2) {
    s->scaleX += 0.01f;
    s->scaleY += 0.01f;
  }
  H_DbgPrint(3, 2, "BLBRD X = %f Y = %f", double(s->x), double(s->y));
  H_DbgPrint(3, 3, "BLBRD W = %f H = %f", double(s->scaleX), double(s->scaleY));
}

// A new group goes through states 1, 2, 3 and back to 1; a new animation skips the loading state
// 2.
ProcWord H_BlbrdTestProc(ProcessRecord* self) {
  auto* w = static_cast<BlbrdTestWork*>(self->data);
  switch (w->state) {
    case 0:
      w->menu = D_SYSM_Create(self, h_blbrd_test_data);
      w->group = -1;
      w->anim = 0;
      w->state = 1;
      break;
    case 1: {
      s32 value = 0;
      if (D_SYSM_GetResultLock(w->menu, &value)) {
        if (value == 0x5000) {
          // The sprite goes before the group it was created from is released.
          drop_sprite(w);
          if (w->group >= 0) _H_ReleaseBlbrdFile(w->group, kSrc, __LINE__);
          w->group = s32(D_SYSM_GetData(w->menu));
          _H_SetupBlbrdFile(w->group, kSrc, __LINE__);
          w->frames = 0;
          w->state = 2;
        } else {
          // The number outlives a group change: choosing NUM 3 and then GRP 12 shows animation 3
          // of group 12.
          w->anim = s32(D_SYSM_GetData(w->menu));
          w->state = 3;
        }
        D_SYSM_GetResultUnlock(w->menu);
      } else if (w->sprite) {
        move_sprite(w->sprite);
      }
      break;
    }
    case 2:
      ++w->frames;
      // The menu is not polled while loading, so the group cannot change before its setup has
      // ended.
      if (H_ChkSetupEndBlbrd(w->group) == 1) w->state = 3;
      break;
    default:
      drop_sprite(w);
      // With no group loaded nothing is created, but the chosen animation is kept for later. A new
      // sprite starts from these fixed values, losing earlier moves.
      if (w->group >= 0) w->sprite = H_CreateBlbrd(w->group, w->anim, 200.0f, 200.0f, 0, 1.0f);
      w->state = 1;
      break;
  }
  return PROC_CONTINUE;
}

void H_BlbrdTestProcDell(ProcessRecord* self) {
  auto* w = static_cast<BlbrdTestWork*>(self->data);
  drop_sprite(w);
  if (w->group >= 0) _H_ReleaseBlbrdFile(w->group, kSrc, __LINE__);
  custom_free(w);
}

}  // namespace

ProcessRecord* startH_BlbrdTestProc(ProcessRecord* parent) {
  auto* w = static_cast<BlbrdTestWork*>(custom_calloc(1, sizeof(BlbrdTestWork), MEM_CATEGORY_GAME, kSrc, 191));
  if (!w) return nullptr;
  // The zeroed block would name group 0, a valid one. Ending before the first step would then
  // release a group that was never set up.
  w->group = -1;
  ProcessRecord* p = regProcess__(parent, 2113, "blbrd_test_proc", H_BlbrdTestProc, H_BlbrdTestProcDell, w);
  if (!p) custom_free(w);
  return p;
}

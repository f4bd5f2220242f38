/*
 * Keeps the last-damage line with two processes over one BtlHdWork: a logic process counts the
 * line's frames down, and a draw process registered under it prints while BTLHD_SHOWN is set.
 * D_BTLHD_SetDamage only fills that work.
 */
#include "battle/d_btlhd.h"

#include "core/memory.h"
#include "core/vosttask.h"
#include "ui2d/s_numfont.h"

namespace {

ProcWord hd_proc(ProcessRecord* self) {
  auto* w = static_cast<BtlHdWork*>(self->data);
  if (w && (w->flags & BTLHD_SHOWN) && --w->timer <= 0) {
    w->timer = 0;
    w->flags &= ~BTLHD_SHOWN;
  }
  return PROC_CONTINUE;
}

ProcWord hd_draw(ProcessRecord* self) {
  // The draw process holds the logic process, whose work may already have gone with it.
  auto* logic = static_cast<ProcessRecord*>(self->data);
  auto* w = logic && existProcess(logic) ? static_cast<BtlHdWork*>(logic->data) : nullptr;
  if (w && (w->flags & BTLHD_SHOWN))
    S_NumFontPrint(0, 0xFF3ACC12u, "% 4d DAMAGE!! (% 3d%%)", w->damage, w->percent, 5.0f, 320.0f, 0.0f, 0.0f);
  return PROC_CONTINUE;
}

void hd_destroy(ProcessRecord* self) {
  custom_free(self->data);
  self->data = nullptr;
}

}  // namespace

ProcessRecord* D_BTLHD_StartProc(ProcessRecord* parent) {
  auto* w = static_cast<BtlHdWork*>(custom_calloc(1, sizeof(BtlHdWork), MEM_CATEGORY_GAME, "d_btlhd", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 10, "D_BTLHD", hd_proc, hd_destroy, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  // The draw process gets no destructor, so the work has a single owner. On failure killing the
  // logic process is enough, hd_destroy being its destructor.
  if (!regProcess__(p, 2113, "D_BTLHD_Draw", hd_draw, nullptr, p)) {
    killProcess(p);
    return nullptr;
  }
  return p;
}

void D_BTLHD_SetDamage(ProcessRecord* hud, s32 damage, s32 percent) {
  auto* w = hud ? static_cast<BtlHdWork*>(hud->data) : nullptr;
  if (!w) return;
  w->damage = damage;
  w->percent = percent;
  w->flags |= BTLHD_SHOWN;
  // A new hit while the line is up replaces the numbers and starts the count again from 90.
  w->timer = 90;
}

void D_BTLDBG_AssertNoLoading() {}

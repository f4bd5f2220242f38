// The command icon. Billboard group 2 is already held by the HUD in a visit, so the icon shows in the
// frame it is asked for.
#include "battle/d_cmdico.h"

#include "core/memory.h"
#include "core/vosttask.h"
#include "ui2d/h_blbrd.h"

namespace {

// Runs once per icon: state 1 keeps D_CMDICO_Proc from making a second sprite, whether StartProc
// or a later frame got here first.
void show(CmdIcoWork* w) {
  if (w->kind == 0) {
    w->sprite = H_CreateBlbrd(2, 95, 457.0f, 33.0f, BLBRD_PLAY_LOOP, 299.0f);
  } else {
    w->sprite = H_CreateBlbrd(2, 92, w->kind == 1 ? 172.0f : 230.0f, 407.0f, BLBRD_PLAY_END, 0.0f);
  }
  w->state = 1;
}

ProcWord D_CMDICO_Proc(ProcessRecord* self) {
  auto* w = static_cast<CmdIcoWork*>(self->data);
  if (w->state == 0 && H_ChkSetupEndBlbrd(2) == 1) show(w);
  // Kinds 1 and 2 end when their animation is over, or at once if no sprite could be made; kind 0
  // loops and never ends here.
  if (w->state == 1 && w->kind != 0 && (!w->sprite || H_ClrChkBlbrd(w->sprite))) return PROC_END;
  return PROC_CONTINUE;
}

void D_CMDICO_ProcDestroy(ProcessRecord* self) {
  auto* w = static_cast<CmdIcoWork*>(self->data);
  if (!w) return;
  H_DestroyBlbrd(w->sprite);
  // Pairs with the setup call in D_CMDICO_StartProc, which runs only once the process is
  // registered.
  _H_ReleaseBlbrdFile(2, "d_cmdico.c", __LINE__);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

// Comparing the proc pointer keeps another process's data from being cast to CmdIcoWork.
CmdIcoWork* D_CMDICO_Work(ProcessRecord* icon) {
  return icon && existProcess(icon) && icon->proc == D_CMDICO_Proc ? static_cast<CmdIcoWork*>(icon->data) : nullptr;
}

ProcessRecord* D_CMDICO_StartProc(ProcessRecord* parent, s32 kind) {
  auto* w = static_cast<CmdIcoWork*>(custom_calloc(1, sizeof(CmdIcoWork), MEM_CATEGORY_GAME, "d_cmdico.c", __LINE__));
  if (!w) return nullptr;
  // An out-of-range kind becomes 0, so 3 gives the looping icon.
  w->kind = kind < 0 || kind > 2 ? 0 : kind;
  ProcessRecord* p = regProcess__(parent, 10, "D_CMDICO", D_CMDICO_Proc, D_CMDICO_ProcDestroy, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  _H_SetupBlbrdFile(2, "d_cmdico.c", __LINE__);
  if (H_ChkSetupEndBlbrd(2) == 1) show(w);
  return p;
}

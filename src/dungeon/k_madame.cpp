/*
 * Runs short scripted effects on one dungeon model, and a battle effect that can be played again
 * and again on a map cell. The model effects go through start(), which looks the model up and
 * gives the new process a zeroed work block; their process functions then poll the model on each
 * run and end once it is gone. The quest effect process stays alive instead: it loads its data,
 * then waits for the k_questEffect functions to write a start into its work block. Two test
 * processes follow the same pattern. Destroy callbacks free the work blocks.
 */
#include "dungeon/k_madame.h"

#include <cstdio>

#include "adventure/h_fade.h"
#include "battle/pending.h"
#include "core/h_snd.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngcmd.h"
#include "dungeon/k_dngmain.h"
#include "dungeon/k_dngobj.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/k_movepos.h"
#include "engine/core/rwraster.h"
#include "engine/core/rwtexture.h"
#include "state/vost_dat.h"

namespace {

const char kSrc[] = "k_madame.c";

struct MadameWork {
  u32 runState;
  DngObjEntry* entry;
  // Null unless k_createEnterMadame started a quarter turn, in which case emadame also waits for
  // that process to end.
  ProcessRecord* turn;
};

ProcessRecord* madame_model(DngObjEntry** entry) {
  DngObjEntry* e = k_searchDngObject(0, 0, 0);
  if (entry) *entry = e;
  return e ? e->first : nullptr;
}

// Goes through the entry on every call instead of keeping the model pointer, so an entry whose
// model has been cleared gives null and the effects end.
ProcessRecord* model_of(ProcessRecord* self) {
  auto* w = static_cast<MadameWork*>(self->data);
  return w && w->entry ? w->entry->first : nullptr;
}

void madame_dell(ProcessRecord* self) {
  custom_free(self->data);
  self->data = nullptr;
}

// With no model present nothing is registered and the caller gets null. After registration the
// block belongs to the process and madame_dell frees it; if registration fails, it is still owned
// here and must be freed here.
ProcessRecord* start(ProcessRecord* parent, const char* name, ProcFunc f) {
  DngObjEntry* e = nullptr;
  if (!madame_model(&e)) return nullptr;
  auto* w = static_cast<MadameWork*>(custom_calloc(1, sizeof(MadameWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!w) return nullptr;
  w->entry = e;
  ProcessRecord* p = regProcess__(parent, 10, name, f, madame_dell, w);
  if (!p) custom_free(w);
  return p;
}

ProcWord emadame(ProcessRecord* self) {
  auto* w = static_cast<MadameWork*>(self->data);
  ProcessRecord* m = model_of(self);
  if (!w || !m || !existProcess(m)) return PROC_END;
  // State 0 plays animation 1 once the current one has ended; state 1 waits for it and the turn.
  if (self->userCount == 0) {
    if (!(k_dffGetStatus(m) & 0x800)) {
      k_dffSetCurrentAnim(m, 1);
      // 0x8800 includes the 0x800 bit that state 1 polls until it clears.
      k_dffSetStatus(m, 0x8800);
      self->userCount = 1;
    }
    return PROC_CONTINUE;
  }
  if (k_dffGetStatus(m) & 0x800) return PROC_CONTINUE;
  // The turn runs on its own frame count and may outlast the animation, so the music stops only
  // when both are over.
  if (w->turn && existProcess(w->turn)) return PROC_CONTINUE;
  StopBgm();
  return PROC_END;
}

// Second half of the return: k_createReturnMadame has already begun animation 2, and once its
// 0x800 bit clears the model goes over to animation 0. The 0x8040 status carries the 0x40 bit that
// k_createEnterMadame cleared.
ProcWord rmadame(ProcessRecord* self) {
  ProcessRecord* m = model_of(self);
  if (!m || !existProcess(m)) return PROC_END;
  if (k_dffGetStatus(m) & 0x800) return PROC_CONTINUE;
  k_dffSetCurrentAnim(m, 0);
  k_dffSetStatus(m, 0x8040);
  return PROC_END;
}

// Does no fading itself. The process lives as long as the model reports a fade in progress, which
// gives the caller something to wait on.
ProcWord fomadame(ProcessRecord* self) {
  ProcessRecord* m = model_of(self);
  if (!m || !existProcess(m) || k_dffCheckFadeMaterialAlpha(m) != 1) return PROC_END;
  return PROC_CONTINUE;
}

ProcessRecord* fade(ProcessRecord* parent, s32 frames, f32 target) {
  ProcessRecord* p = start(parent, "effect fadeout madame", fomadame);
  if (p) k_dffFadeMaterialAlpha(model_of(p), frames, target);
  return p;
}

// ---- the quest effect ----
struct QuestEffWork {
  // 0 loading effect 44, 1 loaded and idle, 2 waiting for the new instance, 3 playing, 4 closing
  // voice.
  u32 runState;
  u16 lmap, x, y;
  // Held from k_questEffectStart until state 3 releases it. It is nulled there so that effectDell
  // does not release it a second time.
  void* instance;
};

// A request puts the fade back to 30 frames of black, so the colour and length come after it.
void flash(bool out) {
  if (out)
    H_ReqFadeOut();
  else
    H_ReqFadeIn();
  H_SetFadeType(3);
  H_SetFadeRGB(255, 255, 0);
  H_SetFadeFrame(60);
}

// Moves on by at most one state per run. State 1 has no case of its own: the process idles there
// until k_questEffectStart sets state 2.
ProcWord effect(ProcessRecord* self) {
  auto* w = static_cast<QuestEffWork*>(self->data);
  if (!w) return PROC_END;
  switch (w->runState) {
    case 0:
      if (D_EFFCTL_SyncLoad(44) == 0) w->runState = 1;
      break;
    case 2:
      if (!w->instance || D_EFFCTL_SyncInstance(w->instance) != 0) break;
      {
        RwV3d pos{};
        // The cell becomes a world position only now that the instance is ready, so the cell
        // stored last is the one used.
        k_hit2d2V3d(&pos, w->lmap, w->x, w->y);
        if (RwMatrix* m = RwMatrixCreate()) {
          k_dngEffMatrix(m, 0, &pos);
          ReqSe(233);
          D_EFFCTL_Request(w->instance, 0, nullptr, m);
          flash(true);
          RwMatrixDestroy(m);
        }
      }
      w->runState = 3;
      break;
    case 3:
      if (D_EFFCTL_Sync(w->instance, 0) != 0) break;
      D_EFFCTL_ReleaseInstance(w->instance);
      w->instance = nullptr;
      flash(false);
      w->runState = 4;
      break;
    case 4:
      ReqVoiceNaviSe(15);
      // Back to 1 and not 0, because the effect data stays loaded and the next start needs only a
      // new instance.
      w->runState = 1;
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

// Also covers a process destroyed in the middle of a play: the instance goes first, then the
// effect data it was made from.
void effectDell(ProcessRecord* self) {
  auto* w = static_cast<QuestEffWork*>(self->data);
  if (!w) return;
  if (w->instance) D_EFFCTL_ReleaseInstance(w->instance);
  D_EFFCTL_Release(44);
  custom_free(w);
  self->data = nullptr;
}

// Checks the process function before casting the data, so a handle to another kind of process
// gives null instead of a misread work block.
QuestEffWork* quest(ProcessRecord* p) {
  return p && p->proc == effect ? static_cast<QuestEffWork*>(p->data) : nullptr;
}

// ---- test processes ----
RwTexture* print_texture(RwTexture* t, void*) {
  std::printf("%s :%d  -- rasW %d rasH %d\n", t->name, t->refCount, t->raster ? t->raster->width : 0,
              t->raster ? t->raster->height : 0);
  // RenderWare stops the walk when the callback returns null, so returning the texture carries it
  // on to the next one.
  return t;
}

ProcWord test_proc(ProcessRecord*) {
  std::printf("\n-------> texture dictionary\n");
  if (const RwTexDictionary* d = RwTexDictionaryGetCurrent()) RwTexDictionaryForAllTextures(d, print_texture, nullptr);
  std::printf("<------- texture dictionary\n\n");
  return PROC_END;
}

struct EffectTestWork {
  s32 state;
  void* a;
  void* b;
};

// Loads both effects once, then loops through states 1, 2 and 3: create the instances, wait for
// them, release them. State 3 is the default case and returns to 1, so the load is not repeated.
ProcWord effect_test(ProcessRecord* self) {
  auto* w = static_cast<EffectTestWork*>(self->data);
  if (!w) return PROC_END;
  switch (w->state) {
    case 0:
      D_EFFCTL_Load(146);
      D_EFFCTL_Load(134);
      w->state = 1;
      break;
    case 1:
      if (D_EFFCTL_SyncLoad(146) || D_EFFCTL_SyncLoad(134)) break;
      w->a = D_EFFCTL_CreateInstance(146, 1);
      w->b = D_EFFCTL_CreateInstance(134, 20);
      w->state = 2;
      break;
    case 2:
      if ((w->a && D_EFFCTL_SyncInstance(w->a)) || (w->b && D_EFFCTL_SyncInstance(w->b))) break;
      ReqSe(233);
      w->state = 3;
      break;
    default:
      if (w->a) D_EFFCTL_ReleaseInstance(w->a);
      if (w->b) D_EFFCTL_ReleaseInstance(w->b);
      w->a = w->b = nullptr;
      w->state = 1;
      break;
  }
  return PROC_CONTINUE;
}

void effect_test_dell(ProcessRecord* self) {
  auto* w = static_cast<EffectTestWork*>(self->data);
  if (w) {
    if (w->a) D_EFFCTL_ReleaseInstance(w->a);
    if (w->b) D_EFFCTL_ReleaseInstance(w->b);
  }
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

ProcessRecord* k_createEnterMadame(ProcessRecord* parent) {
  ProcessRecord* p = start(parent, "effect enter madame", emadame);
  if (!p) return nullptr;
  auto* w = static_cast<MadameWork*>(p->data);
  ProcessRecord* m = model_of(p);
  k_dffResetStatus(m, 0x40);
  const s32 e = k_dffGetCBuffId(m);
  const s32 d = e >= 0 && e <= DNG_CBUFF_LAST ? St_GetDir(u16(e)) : 0, pd = St_GetDir(0);
  // Turns her only if she stands at right angles to entity 0, so that both end up facing opposite
  // ways. With d = 0 and pd = 1, sense 1 takes her to direction 3, the opposite of 1; with pd = 3,
  // sense 0 takes her to 1. If the directions are equal or already opposite, no turn is started.
  if ((d + 1) % 4 == pd) w->turn = k_startTurnPosition(p, m, 1, 50);
  else if ((d + 3) % 4 == pd) w->turn = k_startTurnPosition(p, m, 0, 50);
  return p;
}

// Animation and music are both requested at once; the process only handles what follows the
// animation.
ProcessRecord* k_createReturnMadame(ProcessRecord* parent) {
  ProcessRecord* p = start(parent, "effect return madame", rmadame);
  if (!p) return nullptr;
  ProcessRecord* m = model_of(p);
  k_dffSetCurrentAnim(m, 2);
  k_dffSetStatus(m, 0x8800);
  k_requestBGM_dungeon();
  return p;
}

ProcessRecord* k_createFadeoutMadame(ProcessRecord* parent, s32 frames) { return fade(parent, frames, 0.0f); }
ProcessRecord* k_createFadeinMadame(ProcessRecord* parent, s32 frames) { return fade(parent, frames, 1.0f); }

ProcessRecord* k_createQuestEffect(ProcessRecord* parent, u16 lmap, u16 x, u16 y) {
  auto* w = static_cast<QuestEffWork*>(custom_calloc(1, sizeof(QuestEffWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!w) return nullptr;
  w->lmap = lmap;
  w->x = x;
  w->y = y;
  ProcessRecord* p = regProcess__(parent, 10, "quest effect", effect, effectDell, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  // Loaded only after registration succeeded, so that each load is matched by the release in
  // effectDell.
  D_EFFCTL_Load(44);
  return p;
}

s32 k_questEffectSync(ProcessRecord* e) {
  QuestEffWork* w = quest(e);
  return w && w->runState == 1 ? 1 : 0;
}

// Accepted only in run state 1, so a play in progress cannot be restarted. The returned instance
// still belongs to the process, which releases it; the caller must not.
void* k_questEffectStart(ProcessRecord* e) {
  QuestEffWork* w = quest(e);
  if (!w || w->runState != 1) return nullptr;
  w->instance = D_EFFCTL_CreateInstance(44, 1);
  w->runState = 2;
  return w->instance;
}

// The cell is stored before the run state is checked, so it stays in place for a later start even
// when this call returns null.
void* k_questEffectStart2(ProcessRecord* e, u16 lmap, u16 x, u16 y) {
  QuestEffWork* w = quest(e);
  if (!w) return nullptr;
  w->lmap = lmap;
  w->x = x;
  w->y = y;
  return k_questEffectStart(e);
}

s32 k_questEffectState(ProcessRecord* e) {
  QuestEffWork* w = quest(e);
  return w ? s32(w->runState) : -1;
}

ProcessRecord* k_initTestProc(ProcessRecord* parent) {
  return regProcess__(parent, 10, "talven test proc", test_proc, nullptr, nullptr);
}

ProcessRecord* k_createEffectTest(ProcessRecord* parent) {
  auto* w = static_cast<EffectTestWork*>(custom_calloc(1, sizeof(EffectTestWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 10, "test effect", effect_test, effect_test_dell, w);
  if (!p) custom_free(w);
  return p;
}

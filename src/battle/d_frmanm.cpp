#include "battle/d_frmanm.h"

#include "core/memory.h"
#include "core/vosttask.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwmatrix.h"

void D_ANMELEM_Init(D_ANMELEM* e) {
  e->count = 0;
  e->current = 0;
  e->keys = nullptr;
}

void D_ANMELEM_Set(D_ANMELEM* e, const D_ANMKEY* keys, u16 count) {
  e->keys = count ? keys : nullptr;
  e->count = keys ? count : 0;
  e->current = 0;
}

void D_ANMELEM_SetTime(D_ANMELEM* e, f32 t) {
  if (!e->keys) return;
  u16 cur = 0;
  for (u16 i = 0; i < e->count; ++i)
    if (e->keys[i].time <= t) cur = i;
  e->current = cur;
}

// One key per call at most: a step longer than a key interval catches up over the next calls.
void D_ANMELEM_AddTime(D_ANMELEM* e, f32 t) {
  if (!e->keys) return;
  if (e->current + 1 < e->count && t > e->keys[e->current + 1].time) ++e->current;
}

f32 D_ANMELEM_GetData(const D_ANMELEM* e, f32 t) {
  if (!e->keys || e->count == 0) return 0.0f;
  const u16 cur = e->current < e->count ? e->current : u16(e->count - 1);
  const D_ANMKEY& a = e->keys[cur];
  // At the last key there is no next one: the curve holds the last value.
  if (cur + 1 >= e->count) return a.value;
  const D_ANMKEY& b = e->keys[cur + 1];
  const f32 span = b.time - a.time;
  if (!(span > 0.0f)) return b.value;
  return a.value + (b.value - a.value) * (t - a.time) / span;
}

f32 D_ANMELEM_GetEndTime(const D_ANMELEM* e) {
  if (!e->keys || e->count == 0) return 0.0f;
  return e->keys[e->count - 1].time;
}

void D_ANIM_Init(D_ANIM* a) {
  a->time = 0.0f;
  for (D_ANMELEM& e : a->elem) D_ANMELEM_Init(&e);
}

void D_ANIM_SetTime(D_ANIM* a, f32 t) {
  a->time = t;
  for (D_ANMELEM& e : a->elem) D_ANMELEM_SetTime(&e, t);
}

void D_ANIM_AddTime(D_ANIM* a, f32 dt) {
  a->time += dt;
  for (D_ANMELEM& e : a->elem) D_ANMELEM_AddTime(&e, a->time);
}

f32 D_ANIM_GetEndTime(const D_ANIM* a) {
  f32 end = 0.0f;
  for (const D_ANMELEM& e : a->elem) {
    const f32 t = D_ANMELEM_GetEndTime(&e);
    if (t > end) end = t;
  }
  return end;
}

void D_ANIM_SetMatrix(const D_ANIM* a, RwMatrix* m) {
  static const RwV3d kAxis[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  RwMatrixSetIdentity(m);
  for (s32 i = 0; i < 3; ++i)
    RwMatrixRotate(m, &kAxis[i], D_ANMELEM_GetData(&a->elem[3 + i], a->time), rwCOMBINEPOSTCONCAT);
  const RwV3d t = {D_ANMELEM_GetData(&a->elem[0], a->time), D_ANMELEM_GetData(&a->elem[1], a->time),
                   D_ANMELEM_GetData(&a->elem[2], a->time)};
  RwMatrixTranslate(m, &t, rwCOMBINEPOSTCONCAT);
}

namespace {

D_FRMANM_WORK* work(ProcessRecord* p) { return p ? static_cast<D_FRMANM_WORK*>(p->data) : nullptr; }

ProcWord D_FRMANM_Proc(ProcessRecord* p) {
  D_FRMANM_WORK* w = work(p);
  ++w->frames;
  // A sixtieth of a second a frame, taken from the frame count: ninety additions of 1/60 in single
  // precision fall just short of 1.5 s and would run the animation a frame too long.
  D_ANIM_AddTime(&w->anim, f32(w->frames) / 60.0f - w->anim.time);
  if (w->anim.time >= D_ANIM_GetEndTime(&w->anim)) return PROC_END;
  if (w->frame) {
    RwMatrix* m = RwFrameGetMatrix(w->frame);
    D_ANIM_SetMatrix(&w->anim, m);
    RwMatrixTolerance tol;
    RwEngineGetMatrixTolerances(&tol);
    RwMatrixOptimize(m, &tol);
    RwFrameUpdateObjects(w->frame);
  }
  return PROC_CONTINUE;
}

void D_FRMANM_ProcDestroy(ProcessRecord* p) {
  if (p->data) custom_free(p->data);
  p->data = nullptr;
}

}  // namespace

ProcessRecord* D_FRMANM_StartProc(ProcessRecord* parent) {
  auto* w = static_cast<D_FRMANM_WORK*>(custom_calloc(1, sizeof(D_FRMANM_WORK), MEM_CATEGORY_GAME, "d_frmanm", __LINE__));
  if (!w) return nullptr;
  w->flags = 1;
  D_ANIM_Init(&w->anim);
  ProcessRecord* p = regProcess__(parent, 10, "D_FRMANM", D_FRMANM_Proc, D_FRMANM_ProcDestroy, w);
  if (!p) custom_free(w);
  return p;
}

void D_FRMANM_SetFrame(ProcessRecord* p, RwFrame* frame) {
  if (D_FRMANM_WORK* w = work(p)) w->frame = frame;
}

D_ANIM* D_FRMANM_GetAnim(ProcessRecord* p) {
  D_FRMANM_WORK* w = work(p);
  return w ? &w->anim : nullptr;
}

void D_FRMANM_StartAnim(ProcessRecord* p) {
  if (D_FRMANM_WORK* w = work(p)) D_ANIM_SetTime(&w->anim, 0.0f);
}

/*
 * Slides one line of text leftwards over a fixed band and then ends. k_createWarning stores the
 * position and the text in a work block, the first step builds the band without drawing, and later
 * steps print the text, move it and render the band. The destructor frees whatever was built, and
 * the latest text is also kept in a static buffer that outlives the process.
 */
#include "dungeon/k_warning.h"

#include <cstring>

#include "core/d_sysm.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "engine/core/rpclump.h"
#include "engine/core/rpgeometry.h"
#include "engine/core/rpmaterial.h"
#include "engine/core/rwengine.h"
#include "ui2d/h_dbprt.h"

namespace {

struct WarningWork {
  s32 state;  // 0 set up, 1 scrolling, 2 end
  char text[DNG_WARNING_TEXT];
  RpAtomic* band;
  RpMaterial* material;
  s32 x, y;
  s32 scroll;
};

char g_last[DNG_WARNING_TEXT];

// The buffer is cleared first and at most 255 bytes are copied, so its last byte stays zero. A
// null text leaves an empty string.
void copy_text(char* to, const char* from) {
  std::memset(to, 0, DNG_WARNING_TEXT);
  if (from) std::strncpy(to, from, DNG_WARNING_TEXT - 1);
}

void* word(u32 v) { return RwRenderStateWord(v); }

ProcWord warning(ProcessRecord* self) {
  auto* w = static_cast<WarningWork*>(self->data);
  if (!w || w->state == 2) return PROC_END;
  if (w->state == 0) {
    w->band = dSprCreate(1, 0x48);
    w->material = RpMaterialCreate();
    if (!w->band || !w->material) return PROC_END;
    w->material->color = RwRGBA{255, 255, 255, 254};
    dSprSetMat(w->band, 0, w->material);
    RpGeometry* g = w->band->geometry;
    RwV3d* v = g->morphTarget[0].verts;
    const f32 x = f32(w->x), y = f32(w->y);
    v[0] = {x, y, 0.0f};
    v[1] = {x + 512.0f, y, 0.0f};
    v[2] = {x, y + 16.0f, 0.0f};
    v[3] = {x + 512.0f, y + 16.0f, 0.0f};
    dSprFixPrj(v, dZBufToZDis(0xFFF0));
    if (RwRGBA* c = g->preLitLum)
      for (s32 i = 0; i < 4; ++i) c[i] = RwRGBA{32, 32, 32, 168};
    RpGeometryLock(g, 0x1A);
    RpGeometryUnlock(g);
    w->state = 1;
    return PROC_CONTINUE;
  }
  H_PxlDbgPrint(f32(w->x + w->scroll), f32(w->y + 1), "%s", w->text);
  w->scroll -= 2;
  RwRenderStateSet(rwRENDERSTATESRCBLEND, word(rwBLENDSRCALPHA));
  RwRenderStateSet(rwRENDERSTATEDESTBLEND, word(rwBLENDINVSRCALPHA));
  RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, word(1));
  RpAtomicRender(w->band);
  // The offset falls by 2 a step from 512. The text is last drawn at -200, then -202 sets the end
  // state, which makes 357 drawn steps.
  if (w->scroll < -200) w->state = 2;
  return PROC_CONTINUE;
}

void warning_dell(ProcessRecord* self) {
  auto* w = static_cast<WarningWork*>(self->data);
  if (!w) return;
  if (w->band) dSprRelease(w->band);
  if (w->material) RpMaterialDestroy(w->material);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

ProcessRecord* k_createWarning(ProcessRecord* parent, s32 x, s32 y, const char* text) {
  // Recorded before the allocation, so the text is kept even when no process can be made.
  copy_text(g_last, text);
  auto* w = static_cast<WarningWork*>(custom_calloc(1, sizeof(WarningWork), MEM_CATEGORY_GAME, "k_warning", __LINE__));
  if (!w) return nullptr;
  w->x = x;
  w->y = y;
  w->scroll = 512;
  copy_text(w->text, text);
  ProcessRecord* p = regProcess__(parent, 2113, "warning draw", warning, warning_dell, w);
  if (!p) custom_free(w);
  return p;
}

const char* k_lastWarningText() { return g_last; }

s32 k_warningScroll(ProcessRecord* p) {
  // -1000 cannot be mistaken for a real offset, since the lowest one reached is -202.
  if (!p || p->proc != warning) return -1000;
  const auto* w = static_cast<const WarningWork*>(p->data);
  return w ? w->scroll : -1000;
}

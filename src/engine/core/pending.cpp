// Placeholders of the engine core: plain records that carry what the callers read back, so the
// frame loop runs before the engine does.
#include "engine/core/pending.h"

#include <cstring>

#include "core/memory.h"

struct RwFrame {
  RwFrame* parent;
  RwFrame* root;
};
struct RwCamera {
  RwFrame* frame;
  RwRaster* raster;
  RwRaster* zRaster;
  f32 farClip, nearClip, fogDistance;
  RwV2d viewWindow;
};
struct RwRaster {
  s32 width, height, depth, flags;
  u8* pixels;
};
struct RwImage {
  s32 width, height, depth;
  u8* pixels;
};
struct RpWorld {
  RwBBox box;
  RpWorldSectorCallBackRender render;
};
struct RpLight {
  s32 type;
  RwRGBAReal colour;
  RwFrame* frame;
};

namespace {
template <typename T>
T* make() {
  return static_cast<T*>(custom_calloc(1, sizeof(T), 0x40000, "pending", __LINE__));
}
s32 g_video_mode;
const RwVideoMode kMode81 = {512, 448, 32, 0x203, 60, 0x500};
}  // namespace

s32 RwEngineInit(void*, u32, u32) { return 1; }
s32 RwEngineOpen(RwEngineOpenParams*) { return 1; }
s32 RwEngineStart() { return 1; }
s32 RwEngineSetVideoMode(s32 mode) {
  g_video_mode = mode;
  return 1;
}
s32 RwEngineGetCurrentVideoMode() { return g_video_mode; }
RwVideoMode* RwEngineGetVideoModeInfo(RwVideoMode* mode, s32) {
  *mode = kMode81;
  return mode;
}
s32 RwResourcesSetArenaSize(u32) { return 1; }
s32 RwRenderStateSet(s32, void*) { return 1; }
s32 RwRenderStateGet(s32, void* value) {
  if (value) std::memset(value, 0, sizeof(u32));
  return 1;
}

RwFrame* RwFrameCreate() {
  RwFrame* f = make<RwFrame>();
  if (f) f->root = f;
  return f;
}
s32 RwFrameDestroy(RwFrame* frame) {
  custom_free(frame);
  return 1;
}
RwFrame* RwFrameRotate(RwFrame* frame, const RwV3d*, f32, s32) { return frame; }
RwFrame* RwFrameGetParent(const RwFrame* frame) { return frame ? frame->parent : nullptr; }
RwFrame* RwFrameGetRoot(const RwFrame* frame) { return frame ? frame->root : nullptr; }
RwFrame* RwFrameRemoveChild(RwFrame* child) {
  if (child) {
    child->parent = nullptr;
    child->root = child;
  }
  return child;
}
s32 RwFrameListSetAutoUpdate(s32) { return 1; }

RwCamera* RwCameraCreate() { return make<RwCamera>(); }
s32 RwCameraDestroy(RwCamera* camera) {
  custom_free(camera);
  return 1;
}
RwCamera* RwCameraSetFrame(RwCamera* c, RwFrame* f) {
  c->frame = f;
  return c;
}
RwFrame* RwCameraGetFrame(const RwCamera* c) { return c->frame; }
RwCamera* RwCameraSetRaster(RwCamera* c, RwRaster* r) {
  c->raster = r;
  return c;
}
RwRaster* RwCameraGetRaster(const RwCamera* c) { return c->raster; }
RwCamera* RwCameraSetZRaster(RwCamera* c, RwRaster* r) {
  c->zRaster = r;
  return c;
}
RwRaster* RwCameraGetZRaster(const RwCamera* c) { return c->zRaster; }
RwCamera* RwCameraSetFarClipPlane(RwCamera* c, f32 v) {
  c->farClip = v;
  return c;
}
RwCamera* RwCameraSetNearClipPlane(RwCamera* c, f32 v) {
  c->nearClip = v;
  return c;
}
RwCamera* RwCameraSetViewWindow(RwCamera* c, const RwV2d* w) {
  c->viewWindow = *w;
  return c;
}
RwCamera* RwCameraSetFogDistance(RwCamera* c, f32 v) {
  c->fogDistance = v;
  return c;
}
RwCamera* RwCameraClear(RwCamera* c, RwRGBA*, s32) { return c; }
RwCamera* RwCameraBeginUpdate(RwCamera* c) { return c; }
RwCamera* RwCameraEndUpdate(RwCamera* c) { return c; }
RwCamera* RwCameraShowRaster(RwCamera* c, void*, u32) { return c; }

RwRaster* RwRasterCreate(s32 width, s32 height, s32 depth, s32 flags) {
  RwRaster* r = make<RwRaster>();
  if (r) {
    r->width = width;
    r->height = height;
    r->depth = depth ? depth : 32;
    r->flags = flags;
  }
  return r;
}
s32 RwRasterDestroy(RwRaster* r) {
  custom_free(r);
  return 1;
}
s32 RwRasterGetWidth(const RwRaster* r) { return r->width; }
s32 RwRasterGetHeight(const RwRaster* r) { return r->height; }
s32 RwRasterGetDepth(const RwRaster* r) { return r->depth; }
u8* RwRasterGetPixels(const RwRaster* r) { return r->pixels; }
void RwRasterSetPixels(RwRaster* r, u8* pixels) { r->pixels = pixels; }
// Nothing is drawn yet: a locked camera raster reads as black.
u8* RwRasterLock(RwRaster* r, u8, s32) {
  if (r->pixels) std::memset(r->pixels, 0, size_t(r->width) * size_t(r->height) * size_t(r->depth / 8));
  return r->pixels;
}
RwRaster* RwRasterUnlock(RwRaster* r) { return r; }

RwImage* RwImageCreate(s32 width, s32 height, s32 depth) {
  RwImage* i = make<RwImage>();
  if (i) {
    i->width = width;
    i->height = height;
    i->depth = depth;
  }
  return i;
}
s32 RwImageDestroy(RwImage* i) {
  if (!i) return 0;
  custom_free(i->pixels);
  custom_free(i);
  return 1;
}
RwImage* RwImageAllocatePixels(RwImage* i) {
  i->pixels = static_cast<u8*>(
      custom_calloc(u32(i->width) * u32(i->height), u32(i->depth / 8), 0x40000, "pending", __LINE__));
  return i->pixels ? i : nullptr;
}
RwImage* RwImageSetFromRaster(RwImage* i, RwRaster* r) {
  if (i->pixels && r->pixels)
    std::memcpy(i->pixels, r->pixels, size_t(i->width) * size_t(i->height) * size_t(i->depth / 8));
  return i;
}
s32 RwImageRegisterImageFormat(const char*, RwImageCallBackRead, RwImageCallBackWrite) { return 1; }

RpWorld* RpWorldCreate(RwBBox* box) {
  RpWorld* w = make<RpWorld>();
  if (w) w->box = *box;
  return w;
}
s32 RpWorldDestroy(RpWorld* w) {
  custom_free(w);
  return 1;
}
RpWorld* RpWorldAddCamera(RpWorld* w, RwCamera*) { return w; }
RpWorld* RpWorldRemoveCamera(RpWorld* w, RwCamera*) { return w; }
RpWorld* RpWorldSetSectorRenderCallBack(RpWorld* w, RpWorldSectorCallBackRender cb) {
  w->render = cb;
  return w;
}
RpWorld* RpWorldRender(RpWorld* w) { return w; }
s32 RpWorldPluginAttach() { return 1; }

RpLight* RpLightCreate(s32 type) {
  RpLight* l = make<RpLight>();
  if (l) l->type = type;
  return l;
}
s32 RpLightDestroy(RpLight* l) {
  custom_free(l);
  return 1;
}
RpLight* RpLightSetColor(RpLight* l, const RwRGBAReal* c) {
  l->colour = *c;
  return l;
}
RpLight* RpLightSetFrame(RpLight* l, RwFrame* f) {
  l->frame = f;
  return l;
}

// Root process and draw passes. The passes are ordinary processes at fixed priorities; whatever
// draws registers between them, so its priority decides the pass it draws in.
#include "core/vostroot.h"

#include <cstdint>
#include <initializer_list>

#include "adventure/pending.h"
#include "battle/pending.h"
#include "core/dbgmenu.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/h_snd.h"
#include "core/pending.h"
#include "core/vost.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwengine.h"
#include "engine/core/rwraster.h"
#include "platform/movie/mwply.h"
#include "state/h_gmseq.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_dbprt.h"
#include "ui2d/s_numfont.h"

ProcessRecord* rootProcessId;
s32 VOST_WAIT_TMR;
s32 VOST_DEBUG_MENU_FLG;
ProcessRecord* pipeline3d;
RwImage* cameraImage;
s32 cameraImageCopy;

namespace {

// Render states take their value as a pointer-sized word, so flags and colours travel as the
// pointer itself and are not dereferenced.
void* word(uintptr_t v) { return reinterpret_cast<void*>(v); }

void depth_on() {
  RwRenderStateSet(rwRENDERSTATEZTESTENABLE, word(1));
  RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, word(1));
}

void fog_with_world_colour() {
  RwRenderStateSet(rwRENDERSTATEFOGENABLE, word(1));
  // Packed as alpha, red, green, blue from the top byte down: A 0x80, R 0x10, G 0x20, B 0x30 gives
  // 0x80102030.
  u32 colour = u32(vostWorldFogColorA) << 24 | u32(vostWorldFogColorR) << 16 | u32(vostWorldFogColorG) << 8 |
               u32(vostWorldFogColorB);
  RwRenderStateSet(rwRENDERSTATEFOGCOLOR, word(colour));
  RwRenderStateSet(rwRENDERSTATEFOGTYPE, word(rwFOGTYPELINEAR));
}

// Begins the camera update; a failure suppresses the rest of the frame's drawing.
bool begin_camera() {
  if (RwCameraBeginUpdate(CameraA)) return true;
  setVostDrawStat(VOST_DRAW_CAMERA_FAILED, 1);
  return false;
}

// Clears image and depth, then leaves the camera update open on return. Whatever runs at
// priorities between 1044 and 2089 draws inside it, until draw3dEnd closes it.
ProcWord draw3dBegin(ProcessRecord*) {
  RwCameraClear(CameraA, &vostBgColorA, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
  if (!begin_camera()) return 0;
  depth_on();
  if (getVost3dDrawFlag() && World[activeWorldIdx]) RpWorldRender(World[activeWorldIdx]);
  return 0;
}

ProcWord draw3dEnd(ProcessRecord*) {
  // Fog is off only for the billboards; the world's fog is set again before the update closes.
  RwRenderStateSet(rwRENDERSTATEFOGENABLE, word(0));
  H_SeqBlbrd3D();
  fog_with_world_colour();
  RwCameraEndUpdate(CameraA);
  return 0;
}

// Reopens the camera without a clear, so drawing in this pass lands on the finished 3D image and
// is still tested against its depth.
ProcWord postSwapBegin(ProcessRecord*) {
  begin_camera();
  return 0;
}

ProcWord cameraEnd(ProcessRecord*) {
  RwCameraEndUpdate(CameraA);
  return 0;
}

// Opens both the 2D and the etc pass. Only depth is cleared: the image of the earlier passes
// stays, but their depth can no longer hide what is drawn now.
ProcWord mBegin(ProcessRecord*) {
  RwCameraClear(CameraA, &vostBgColorA, rwCAMERACLEARZ);
  if (!begin_camera()) return 0;
  depth_on();
  RwRenderStateSet(rwRENDERSTATEFOGENABLE, word(0));
  return 0;
}

ProcWord mPreEnd(ProcessRecord*) {
  H_SeqBlbrd();
  S_NumFontFlush();
  H_SeqBlbrd2();
  return 0;
}

ProcWord threeOn2Begin(ProcessRecord*) {
  RwCameraClear(CameraA, &vostBgColorA, rwCAMERACLEARZ);
  if (begin_camera()) depth_on();
  return 0;
}

// Closes the 3D on 2D and etc passes. mBegin switches fog off, so it is restored here when world
// fog is on; cameraEnd leaves the fog state alone.
ProcWord lateEnd(ProcessRecord*) {
  if (vostWorldFog == 1) fog_with_world_colour();
  RwCameraEndUpdate(CameraA);
  return 0;
}

ProcWord etcDraw(ProcessRecord*) {
  H_FadeSeq();
  H_SeqNearBlbrd();
  H_DbgPrintDraw();
  H_DbgPrtCls();
  return 0;
}

void capture_frame() {
  RwRaster* raster = RwCameraGetRaster(CameraA);
  if (raster && cameraImage) {
    s32 w = RwRasterGetWidth(raster), h = RwRasterGetHeight(raster), d = RwRasterGetDepth(raster);
    // The camera raster has no pixel memory of its own: a read lock fills the buffer put in its
    // pixel field.
    u8* own = raster->cpPixels;
    // Sized by width, height and bytes per pixel: 640 by 448 at 32 bits needs 640 * 448 * 4 =
    // 1146880 bytes.
    void* buf = custom_malloc(u32(w) * u32(h) * u32(d / 8), MEM_CATEGORY_GAME, "vostRoot", 870);
    if (buf) {
      raster->cpPixels = static_cast<u8*>(buf);
      if (RwRasterLock(raster, 0, rwRASTERLOCKREAD)) {
        if (RwImageAllocatePixels(cameraImage)) RwImageSetFromRaster(cameraImage, raster);
        RwRasterUnlock(raster);
      }
      // The raster gets its own pointer back before the buffer is freed, even when the lock
      // failed, or it would keep pointing at released memory.
      raster->cpPixels = own;
      custom_free(buf);
    }
  }
  // Cleared on failure too, so one request makes one attempt and is not repeated every frame.
  cameraImageCopy = 0;
}

ProcWord showRaster(ProcessRecord*) {
  // The copy is taken before the raster is shown, after all the draw passes have closed their
  // camera updates.
  if (cameraImageCopy) capture_frame();
  RwCameraShowRaster(CameraA, nullptr, 0);
  H_RWWRAP_AUTOUPDATE = 1;
  RwFrameListSetAutoUpdate(0);
  H_RWWRAP_RESUME();
  H_RwTextureReadControl();
  mwPlySwitchToIdle();
  return 0;
}

// Clearing pipeline3d as well lets init3dDrawTask run again without reporting an assert.
void draw3dDell(ProcessRecord* self) {
  custom_free(self->data);
  pipeline3d = nullptr;
}

// State 0 waits for sound and builds the passes, 1 counts a delay, 2 starts a child and 3 watches
// it. Once the child is gone, 3 returns to 2, so the next call starts a new one.
ProcWord rootProc(ProcessRecord* self) {
  auto* w = static_cast<RootWork*>(self->data);
  switch (w->state) {
    case 0:
      HH_PadControl();
      // The checks stop at the first slot that is not ready, and the whole test repeats on the
      // next call. No pass exists until all three succeed.
      if (SyncSetupSe(0) && SyncSetupSe(1) && SyncSetupSe(2)) {
        init3dDrawTask(self);
        for (ProcessRecord* (*make)() :
             {initRCameraPostSwapDrawBeginTask, initRCameraPostSwapDrawEndTask, initMCameraBeginTask,
              initMCameraPreEndTask, initMCameraEndTask, init3on2CameraBeginTask, init3on2CameraEndTask,
              initEtcCameraBeginTask, initEtcCameraDrawTask, initEtcCameraEndTask, initShowRasterTask}) {
          // These passes are started without a parent, so each is linked to the root here; the 3D
          // pass was already registered under it.
          linkProcess(self, make());
        }
        D_EFFCTL_StartProc(self);
        Y_MailLevelIconInit(self);
        w->state = 1;
      }
      break;
    case 1:
      HH_PadControl();
      // Counting from 0, the 61st call moves on. R1 is sampled at that moment only, and the choice
      // then holds for every child started later.
      if (++VOST_WAIT_TMR >= 61) {
        VOST_DEBUG_MENU_FLG = (pADiNFO[0].held & PAD_R1) ? 1 : 0;
        w->state = 2;
      }
      break;
    case 2: {
      if (w->child && existProcess(w->child)) break;
      if (VOST_DEBUG_MENU_FLG == 1) {
        w->child = initDebugMenu(self);
        linkProcess(self, w->child);
      } else {
        w->child = startH_GameSeqDraw(self);
      }
      w->state = 3;
      break;
    }
    case 3:
      if (!existProcess(w->child)) {
        w->child = nullptr;
        w->state = 2;
      }
      break;
  }
  return 0;
}

}  // namespace

// The zeroed work block starts rootProc in state 0 with no child. Once the process exists it owns
// the block, which rootProcDell frees; if the start fails it is freed here. The three SetupSe
// calls begin the loads that state 0 waits for.
ProcessRecord* initRootTask() {
  auto* w = static_cast<RootWork*>(custom_calloc(1, sizeof(RootWork), MEM_CATEGORY_GAME, "vostRoot", 255));
  if (!w) return nullptr;
  ProcessRecord* p = startProcess("rootProc", 0, rootProc, rootProcDell, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  SetupSe(0, 2);
  SetupSe(1, 3);
  SetupSe(2, 4);
  return p;
}

void rootProcDell(ProcessRecord* self) {
  Y_MailLevelIconFree();
  custom_free(self->data);
}

ProcessRecord* init3dDrawTask(ProcessRecord* parent) {
  if (pipeline3d) VOST_ASSERT_FAIL();
  void* data = custom_calloc(1, 16, MEM_CATEGORY_GAME, "k_spipe", 141);
  if (!data) return nullptr;
  // The parent has no step function: it groups the Begin and End processes and owns the data block
  // that draw3dDell frees.
  ProcessRecord* p = regProcess(parent, "3D Draw", 5, nullptr, draw3dDell, data);
  if (!p) {
    custom_free(data);
    return nullptr;
  }
  regProcess(p, "3D Draw Begin", 1044, draw3dBegin, nullptr, nullptr);
  regProcess(p, "3D Draw End", 2089, draw3dEnd, nullptr, nullptr);
  pipeline3d = p;
  return p;
}

// Three of these names are longer than a process name holds; the scheduler keeps their first 23
// characters.
ProcessRecord* initRCameraPostSwapDrawBeginTask() {
  return startProcess("3D Draw Begin Post SwapDraw", 2090, postSwapBegin, nullptr, nullptr);
}
ProcessRecord* initRCameraPostSwapDrawEndTask() {
  return startProcess("3D Draw End Post SwapDraw", 2101, cameraEnd, nullptr, nullptr);
}
// Begin at 2102 and End at 3147 bracket the 2D pass. The pre-end step at 3137 draws what was
// gathered by processes with lower numbers, while the camera is still open.
ProcessRecord* initMCameraBeginTask() { return startProcess("2D Draw Begin", 2102, mBegin, nullptr, nullptr); }
ProcessRecord* initMCameraPreEndTask() { return startProcess("2D Draw Pre End", 3137, mPreEnd, nullptr, nullptr); }
ProcessRecord* initMCameraEndTask() { return startProcess("2D Draw End", 3147, cameraEnd, nullptr, nullptr); }
ProcessRecord* init3on2CameraBeginTask() {
  return startProcess("3D on 2D Draw Begin", 3148, threeOn2Begin, nullptr, nullptr);
}
ProcessRecord* init3on2CameraEndTask() { return startProcess("3D on 2D Draw End", 4193, lateEnd, nullptr, nullptr); }
ProcessRecord* initEtcCameraBeginTask() { return startProcess("etc Draw Begin", 4194, mBegin, nullptr, nullptr); }
ProcessRecord* initEtcCameraDrawTask() { return startProcess("etc Draw", 4205, etcDraw, nullptr, nullptr); }
ProcessRecord* initEtcCameraEndTask() { return startProcess("etc Draw End", 5249, lateEnd, nullptr, nullptr); }
ProcessRecord* initShowRasterTask() {
  return startProcess("<<< show raster >>>", 5260, showRaster, nullptr, nullptr);
}

// Only places a request: the image has its size but no pixels until showRaster next runs
// capture_frame. A null return means nothing was requested.
RwImage* createVostCameraImage() {
  if (!CameraA) return nullptr;
  RwRaster* raster = RwCameraGetRaster(CameraA);
  if (!raster) return nullptr;
  cameraImage = RwImageCreate(RwRasterGetWidth(raster), RwRasterGetHeight(raster), 32);
  if (cameraImage) cameraImageCopy = 1;
  return cameraImage;
}

// Makes child the process the root watches, killing a different one that still runs. State 3 keeps
// rootProc from starting its own; when this child ends, the usual restart through state 2 follows.
void vostRootKeep(ProcessRecord* child) {
  if (!rootProcessId || !existProcess(rootProcessId)) return;
  auto* w = static_cast<RootWork*>(rootProcessId->data);
  if (w->child && w->child != child && existProcess(w->child)) killProcess(w->child);
  w->child = child;
  w->state = 3;
}

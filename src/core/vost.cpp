// Start-up and main loop.
#include "core/vost.h"

#include <cstdio>
#include <cstring>

#include "adventure/pending.h"
#include "battle/pending.h"
#include "core/h_cdvd.h"
#include "core/h_task.h"
#include "core/hh_pad.h"
#include "core/h_snd.h"
#include "core/h_sound_com.h"
#include "core/pending.h"
#include "core/vost_assert.h"
#include "core/vostroot.h"
#include "core/vosttask.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwengine.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwimage.h"
#include "engine/core/rwraster.h"
#include "engine/core/rwresources.h"
#include "engine/plugins/pending.h"
#include "engine/plugins/rphanim.h"
#include "engine/plugins/rpmatfx.h"
#include "engine/plugins/rpuvanim.h"
#include "engine/plugins/rpdmorph.h"
#include "engine/plugins/rpmorph.h"
#include "engine/plugins/rpskin.h"
#include "engine/plugins/rpcollis.h"
#include "engine/plugins/rppvs.h"
#include "engine/plugins/rpspline.h"
#include "engine/ps2/pending.h"
#include "engine/ps2/pds.h"
#include "engine/ps2/skydevice.h"
#include "particles/pending.h"
#include "particles/rpprtadv.h"
#include "particles/rpprtstd.h"
#include "particles/rpptank.h"
#include "particles/t_particle.h"
#include "platform/adx/adxm.h"
#include "platform/disc/adxf.h"
#include "platform/disc/libcdvd.h"
#include "platform/disc/rofs.h"
#include "platform/kernel/kernel.h"
#include "platform/movie/mwply.h"
#include "platform/libgraph/libgraph.h"
#include "platform/mc/mc.h"
#include "platform/pending.h"
#include "platform/sif/sif.h"
#include "platform/text/sjis.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_dbprt.h"
#include "ui2d/s_numfont.h"
#include "ui2d/s_chrfnt.h"
#include "ui2d/uttmx.h"

// Timer ticks counted in whole overflows, so the low 16 bits stay zero and the hardware count can
// be joined in with an OR.
u64 HighCount;
s32 vostGameTickCount;
RpWorld* World[2];
RpWorld* Collision[2];
s32 activeWorldIdx;
RwCamera* CameraA;
RpLight* AmbientLight;
RpLight* MainLight;
RwRGBA vostBgColorA;
u32 renderStat[18];
s32 vostWorldFog;
u8 vostWorldFogColorR, vostWorldFogColorG, vostWorldFogColorB, vostWorldFogColorA;
bool vostIdleFirstFrame = true;

namespace {

constexpr const char* kIrxPath = "cdrom0:\\VOST\\IRX\\%s;1";
// Size of the first camera raster that vostCameraSize meets, used when rasters of a requested size
// cannot be made.
s32 g_fallback_w, g_fallback_h;
u8 mwrofs_wkbuf[42420];

// PADMAN, for instance, becomes cdrom0:\VOST\IRX\PADMAN.IRX;1. A failed load is repeated without
// limit, so on return the module is loaded and the ones that depend on it can follow.
void load_module(const char* name, s32 arg_len, const char* args) {
  char file[64];
  std::snprintf(file, sizeof file, "%s.IRX", name);
  char path[128];
  std::snprintf(path, sizeof path, kIrxPath, file);
  while (sceSifLoadModule(path, arg_len, args) < 0) {
  }
}

// Called on both sides of the IOP reboot: the reboot request needs the link, and the restarted
// processor has lost its side of it.
void start_sif() {
  sceSifInitRpc(0);
  sceSifInitIopHeap();
  sceCdInit(0);
  sceCdMmode(2);
}

}  // namespace

// 9216 ticks make a millisecond, so one overflow of 65536 ticks adds about 7.1 ms. The result
// wraps after some 49 days, so compare times by their difference.
u32 vostMilliseconds() {
  u64 ticks = HighCount | u64(ee_reg_read32(EE_T0_COUNT) & 0xFFFF);
  return u32(ticks / 9216u);
}

s32 TimerHandler(s32 cause) {
  if (cause == INTC_TIM0 && (ee_reg_read32(EE_T0_MODE) & 0x800)) {
    // Writing the overflow flag back as 1 clears it; left set, it would be taken for a new
    // overflow at the next interrupt.
    ee_reg_write32(EE_T0_MODE, ee_reg_read32(EE_T0_MODE) | 0x800);
    HighCount += 0x10000;
  }
  EIntr();
  return 0;
}

void initializePS2() {
  start_sif();
  char image[128];
  std::snprintf(image, sizeof image, kIrxPath, "IOPRP280.IMG");
  while (!sceSifRebootIop(image)) {
  }
  while (!sceSifSyncIop()) {
  }
  start_sif();
  // The handler is registered and both parts of the count are zeroed before the interrupt is
  // enabled, so the clock starts from zero and its overflows are counted.
  AddIntcHandler(INTC_TIM0, TimerHandler, 0);
  HighCount = 0;
  ee_reg_write32(EE_T0_COUNT, 0);
  ee_reg_write32(EE_T0_COMP, 0);
  ee_reg_write32(EE_T0_HOLD, 0);
  ee_reg_write32(EE_T0_MODE, 0x281);
  EnableIntc(INTC_TIM0);
  vostGameTickCount = 0;
  // The block is passed with a length of 20: one byte more than the text and its terminator, so it
  // is padded with a zero rather than read past its end.
  static const char kAdxArgs[20] = "sbinit=0 spucore=1";
  // Two strings, each closed by a zero: 10 + 1 + 10 + 1 bytes give the length of 22 passed with
  // SKMSIN.
  static const char kSkArgs[] = "maxtrack=8\0maxentry=8";
  // The order matters: PADMAN and MCMAN use SIO2MAN, MCSERV uses MCMAN, and the sound modules come
  // after LIBSD.
  load_module("SIO2MAN", 0, nullptr);
  load_module("PADMAN", 0, nullptr);
  load_module("MCMAN", 0, nullptr);
  load_module("MCSERV", 0, nullptr);
  load_module("LIBSD", 0, nullptr);
  load_module("CRI_ADXI", 20, kAdxArgs);
  load_module("SDRDRV", 0, nullptr);
  load_module("MODHSYN", 0, nullptr);
  load_module("MODMSIN", 0, nullptr);
  load_module("SKSOUND", 0, nullptr);
  load_module("SKHSYNTH", 0, nullptr);
  load_module("SKMSIN", 22, kSkArgs);
  // The pad and memory card libraries talk to modules loaded above, so they start last.
  HH_PadInit();
  sceMcInit();
}

// Each part is made only if the one before it succeeded. Nothing is attached to the camera until
// all parts exist, so the failure path can destroy them one by one. With zBuffer 0 the camera gets
// no Z raster, and that is not a failure.
RwCamera* vostCameraCreate(s32 width, s32 height, s32 zBuffer) {
  RwCamera* camera = RwCameraCreate();
  if (!camera) return nullptr;
  RwFrame* frame = RwFrameCreate();
  RwRaster* raster = frame ? RwRasterCreate(width, height, 0, rwRASTERTYPECAMERA) : nullptr;
  RwRaster* zraster = raster && zBuffer ? RwRasterCreate(width, height, 0, rwRASTERTYPEZBUFFER) : nullptr;
  if (!frame || !raster || (zBuffer && !zraster)) {
    if (zraster) RwRasterDestroy(zraster);
    if (raster) RwRasterDestroy(raster);
    if (frame) RwFrameDestroy(frame);
    RwCameraDestroy(camera);
    return nullptr;
  }
  RwCameraSetFrame(camera, frame);
  RwCameraSetRaster(camera, raster);
  if (zraster) RwCameraSetZRaster(camera, zraster);
  return camera;
}

// Replaces the camera's two rasters. The size comes from rect, or from the current raster when
// rect is null, but an exclusive video mode overrides both. A width or height below 1 leaves the
// camera as it was.
void vostCameraSize(RwCamera* camera, RwRect* rect, f32, f32) {
  if (!camera) return;
  RwRaster* current = RwCameraGetRaster(camera);
  if ((g_fallback_w == 0 || g_fallback_h == 0) && current) {
    g_fallback_w = RwRasterGetWidth(current);
    g_fallback_h = RwRasterGetHeight(current);
  }
  RwRect r{0, 0, 0, 0};
  if (rect) {
    r = *rect;
  } else if (current) {
    r.w = RwRasterGetWidth(current);
    r.h = RwRasterGetHeight(current);
  }
  RwVideoMode mode;
  if (RwEngineGetVideoModeInfo(&mode, RwEngineGetCurrentVideoMode()) && (mode.flags & rwVIDEOMODEEXCLUSIVE)) {
    r = RwRect{0, 0, mode.width, mode.height};
  }
  if (r.w < 1 || r.h < 1) return;
  // The old rasters are released before the new ones are requested, so both pairs are not held at
  // once; the camera's pointers are cleared so that it does not keep destroyed rasters.
  if (RwRaster* old = RwCameraGetRaster(camera)) RwRasterDestroy(old);
  if (RwRaster* oldz = RwCameraGetZRaster(camera)) RwRasterDestroy(oldz);
  RwCameraSetRaster(camera, nullptr);
  RwCameraSetZRaster(camera, nullptr);
  RwRaster* raster = RwRasterCreate(r.w, r.h, 0, rwRASTERTYPECAMERA);
  RwRaster* zraster = RwRasterCreate(r.w, r.h, 0, rwRASTERTYPEZBUFFER);
  if (raster && zraster) {
    RwCameraSetRaster(camera, raster);
    RwCameraSetZRaster(camera, zraster);
    // Whatever view window and aspect ratio were asked for, the game's view is this one.
    RwV2d vw{0.82f, 0.67f};
    RwCameraSetViewWindow(camera, &vw);
    return;
  }
  // One of the two may have been made, so it is released before the pair is tried again at the
  // fallback size.
  if (raster) RwRasterDestroy(raster);
  if (zraster) RwRasterDestroy(zraster);
  RwCameraSetRaster(camera, RwRasterCreate(g_fallback_w, g_fallback_h, 0, rwRASTERTYPECAMERA));
  RwCameraSetZRaster(camera, RwRasterCreate(g_fallback_w, g_fallback_h, 0, rwRASTERTYPEZBUFFER));
}

// The engine fixes the order: plugins are attached after RwEngineInit and before RwEngineOpen, the
// video mode is chosen between open and start, and worlds, lights and cameras are created after
// RwEngineStart. The pipes are registered in four groups, 7 + 6 + 2 + 2 = 17 entries, placed among
// the plugin attachments.
void initializeRWG() {
  RwEngineInit(nullptr, 0, 0x800000);
  RpPDSPluginAttach(7);
  RpPDSPipeRegistration* pipes = rwPDSGamePipes;
  for (int i = 0; i < 7; ++i) RpPDSRegisterPipe(&pipes[i]);
  RpWorldPluginAttach();
  RpPVSPluginAttach();
  RpCollisionPluginAttach();
  RpSplinePluginAttach();
  RpMatFXPluginAttach();
  for (int i = 7; i < 13; ++i) RpPDSRegisterPipe(&pipes[i]);
  RtAnimInitialize();
  RpHAnimPluginAttach();
  RpSkinPluginAttach();
  for (int i = 13; i < 15; ++i) RpPDSRegisterPipe(&pipes[i]);
  RpMorphPluginAttach();
  RpDMorphPluginAttach();
  for (int i = 15; i < 17; ++i) RpPDSRegisterPipe(&pipes[i]);
  RpUVAnimPluginAttach();
  RpPTankPluginAttach();
  RpPrtStdPluginAttach();
  RpPrtAdvPluginAttach();
  RpRandomPluginAttach();
  RpUserDataPluginAttach();

  RwEngineOpenParams open{nullptr};
  RwEngineOpen(&open);
  RwEngineSetVideoMode(81);
  RwResourcesSetArenaSize(0x210000);
  RwEngineStart();

  // The upper corner comes first in the box, the lower one second.
  RwBBox box{{150.0f, 150.0f, 150.0f}, {-150.0f, -150.0f, -150.0f}};
  World[activeWorldIdx] = RpWorldCreate(&box);

  AmbientLight = RpLightCreate(rpLIGHTAMBIENT);
  if (AmbientLight) {
    RwRGBAReal black{0.0f, 0.0f, 0.0f, 1.0f};
    RpLightSetColor(AmbientLight, &black);
  }
  MainLight = RpLightCreate(rpLIGHTDIRECTIONAL);
  if (MainLight) {
    RwFrame* f = RwFrameCreate();
    if (f) {
      RwV3d xaxis{1.0f, 0.0f, 0.0f};
      RwFrameRotate(f, &xaxis, 90.0f, rwCOMBINEREPLACE);
      RpLightSetFrame(MainLight, f);
    } else {
      // A directional light takes its direction from a frame, so without one it is dropped.
      // MainLight is therefore either null or has a frame.
      RpLightDestroy(MainLight);
      MainLight = nullptr;
    }
  }

  RwVideoMode mode{};
  RwEngineGetVideoModeInfo(&mode, RwEngineGetCurrentVideoMode());
  RwCamera* camera = vostCameraCreate(mode.width, mode.height, 1);
  if (camera) {
    RwCameraSetFarClipPlane(camera, 256.0f);
    RwCameraSetNearClipPlane(camera, 0.4f);
    if (World[activeWorldIdx]) RpWorldAddCamera(World[activeWorldIdx], camera);
    RwRect rect{0, 0, mode.width, mode.height};
    vostCameraSize(camera, &rect, 0.5f, 4.0f / 3.0f);
    RwCameraSetFogDistance(camera, 0.1f);
  }
  CameraA = camera;

  if (!RwImageRegisterImageFormat("tmx", UtTMXImageRead, UtTMXImageWrite))
    VOST_ABORT("Cannot register image file format");
}

void adx_err_func(void*, char* message) {
  std::printf("%s", message ? message : "");
  std::printf("\r\n");
}

// Needs initializeRWG to have run: the debug text is set up with CameraA, and the default render
// states are read from the running engine.
void initializeUser() {
  H_CDvdInit();
  H_SetFileFunctions();
  h_sound_com_init();
  H_InitSndDriver();
  static char kRoot[] = "/";
  void* dvdfs[5] = {kRoot, nullptr, nullptr, nullptr, nullptr};
  ADXPS2_SetupDvdFs(dvdfs);
  ADXM_SetupThrd(nullptr);
  sceGsSyncVCallback(ADXM_ExecVint);
  ADXPS2_SetupVoice(3, 1);
  ADXT_Init();
  ROFS_Init(5, 1, 785, mwrofs_wkbuf);
  ROFS_SetCond(0, 0, 1);
  ADXF_SetupRofs(nullptr);
  // Repeats until the volume is accepted, because the directory and default device set next refer
  // to it.
  while (ADXF_AddRofsVol("VOL", "CDV:/VOST/datat.cvm", 0) != 0) {
  }
  ROFS_SetDir("VOL", dir_list[0]);
  ADXF_SetDefDev("VOL");
  MwsfdInitPrm movie{};
  movie.vhz = 59.94f;
  movie.disp_cycle = 1;
  movie.disp_latency = 1;
  movie.dec_svr = 0;
  mwPlyInitSfdFx(&movie);
  ADXM_SetCbErr(adx_err_func, nullptr);
  H_DbgPrtSetup(CameraA);
  H_InitBlbrd();
  S_NumFontInitialize();
  S_CHRFNT_Init();
  H_InitCharDisp();
  // Records the states as they stand now, which are the ones setDefaultRenderStat later puts back.
  getDefaultRenderStat();
  RpSkySelectTrueTSClipper(1);
  RpSkySelectTrueTLClipper(1);
  T_OpenParticleControlEngine(120);
  H_InitRwTextureRead();
  D_EFFCTL_Init();
}

// Called at the start of each main cycle, so the names stored under 0x8000 return to these
// defaults whenever the root process has been started anew.
void initVostGame() {
  H_DbgPrtCls();
  Init_StBuff();
  St_SetRubiName(0x8000, "し＠虚お＠虚さ＠虚か"_sj);
  St_SetRubi1StName(0x8000, "れ＠虚い＠虚じ"_sj);
  St_SetName(0x8000, "汐坂"_sj);
  St_Set1StName(0x8000, "澪司"_sj);
  std::printf("☆☆☆☆☆☆☆☆☆☆☆☆☆%s,%s☆☆☆☆☆☆☆☆☆☆☆☆☆☆☆\n"_sj, St_GetName(0x8000), St_Get1StName(0x8000));
  Y_FirstPlayerNameEntryInit();
}

s32 Idle() {
  // The first call only counts a tick. The flag is not set again here, so later cycles start with
  // a full frame.
  if (vostIdleFirstFrame) {
    vostIdleFirstFrame = false;
    ++vostGameTickCount;
    return 1;
  }
  // Disc, sound and pad services run before the processes, which therefore work with this frame's
  // input. Particles follow and are given the time in milliseconds.
  H_CDvdSeq();
  h_sound_com_loop();
  H_SndDriver();
  HH_PadControl();
  vostCameraFlag &= ~0xC0000000u;
  processMain();
  H_RWWRAP_SUSPEND();
  RwFrameListSetAutoUpdate(1);
  T_ParticleProcess(vostMilliseconds());
  ++vostGameTickCount;
  return 1;
}

// One life of the root process: frames run until it no longer exists. If it cannot be made, the
// function returns and vostMain tries again.
void vostMainCycle() {
  rootProcessId = initRootTask();
  if (!rootProcessId) return;
  initVostGame();
  RpRandomSeed(vostMilliseconds());
  RpRandomSeedMT(vostMilliseconds());
  while (existProcess(rootProcessId)) Idle();
}

// The modules must be loaded before the engine starts, and the engine must run before the user
// services. The loop does not end, so the return in vost_main is not reached.
void vostMain() {
  initializePS2();
  initializeRWG();
  initializeUser();
  for (;;) vostMainCycle();
}

int vost_main() {
  std::printf("qrt604\n");
  vostMain();
  return 0;
}

RwCamera* getVostCameraA() { return CameraA; }
RwRGBA* getVostCameraABg() { return &vostBgColorA; }
void setVostCameraABg(u8 r, u8 g, u8 b, u8 a) { vostBgColorA = RwRGBA{r, g, b, a}; }

// The slot's old pointer is overwritten, not destroyed, so empty the slot with deleteVostWorld_idx
// first. A result of 0 can also mean that the world was made and stored but the camera could not
// be added.
s32 createVostWorld_idx(s32 slot) {
  if (slot < 0 || slot > 1) return 0;
  RwBBox box{{150.0f, 150.0f, 150.0f}, {-150.0f, -150.0f, -150.0f}};
  RpWorld* w = RpWorldCreate(&box);
  if (!w) return 0;
  RpWorldSetSectorRenderCallBack(w, nullptr);
  World[slot] = w;
  return RpWorldAddCamera(w, CameraA) ? 1 : 0;
}

// The camera is taken out before the world is destroyed, as it is shared and lives on. The slot's
// collision world is destroyed too, so a pointer given to setVostCollis_idx belongs to the slot
// from then on.
void deleteVostWorld_idx(s32 slot) {
  if (slot < 0 || slot > 1 || !World[slot]) return;
  RpWorldRemoveCamera(World[slot], CameraA);
  RpWorldSetSectorRenderCallBack(World[slot], nullptr);
  RpWorldDestroy(World[slot]);
  if (Collision[slot]) RpWorldDestroy(Collision[slot]);
  World[slot] = nullptr;
  Collision[slot] = nullptr;
}

RpWorld* getVostWorld_idx(s32 slot) { return slot >= 0 && slot < 2 ? World[slot] : nullptr; }
RpWorld* getVostCollis_idx(s32 slot) { return slot >= 0 && slot < 2 ? Collision[slot] : nullptr; }
// Stores the pointer without destroying the previous world. Null just empties the slot.
void setVostWorld_idx(RpWorld* world, s32 slot) {
  if (slot < 0 || slot > 1) return;
  World[slot] = world;
  if (world) RpWorldAddCamera(world, CameraA);
}
void setVostCollis_idx(RpWorld* world, s32 slot) {
  if (slot >= 0 && slot < 2) Collision[slot] = world;
}

void getDefaultRenderStat() {
  for (s32 i = 0; i < 18; ++i) RwRenderStateGet(i, &renderStat[i]);
}
void setDefaultRenderStat() {
  // The engine takes the value itself in the pointer argument, not the address of a value.
  for (s32 i = 0; i < 18; ++i) RwRenderStateSet(i, reinterpret_cast<void*>(uintptr_t(renderStat[i])));
}

// Detaches a frame from its parent, which has to happen before the frame is destroyed; the
// destruction is left to the caller. A frame that is its own root and has no parent needs nothing.
// When parent and root disagree, a warning is printed and the frame is detached anyway.
void D_VOST_CheckFrameDestroy(RwFrame* frame) {
  if (!frame) return;
  RwFrame* parent = RwFrameGetParent(frame);
  RwFrame* root = RwFrameGetRoot(frame);
  if (parent && root != frame) {
    RwFrameRemoveChild(frame);
    return;
  }
  if (!parent && root == frame) return;
  std::printf("vost: !! warning !!\n");
  RwFrameRemoveChild(frame);
}

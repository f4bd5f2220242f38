// The particle viewer: the developers pick a particle clump and a texture on the host, and the
// effect plays over a background picture with a camera orbiting the origin; they pause it, stop and
// restart its emission, switch its vertex alpha, change its alpha and swap the clump.
//
// The development host is "host0" (a folder named on the command line): the chosen files are read
// from it into memory and registered in the in-memory file list under their paths, where the clump
// reader and the texture reader find them, and let go once the effect holds what it needs.
#include "particles/t_pview.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/h_cdvd.h"
#include "core/h_filer.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vost.h"
#include "minigame/rf_work.h"
#include "particles/rpprtstd.h"
#include "particles/t_particle.h"
#include "platform/host0/host0.h"
#include "ui2d/h_dbprt.h"

namespace {

constexpr const char* kSrc = "t_pview";
constexpr const char* kDffFolder = "host0:/qrt604/data/test/peliquar";
constexpr const char* kTexFolder = "host0:/qrt604/data/test/peliquar/textures";
constexpr f32 kStartDistance = 8.0f;

// The camera's turn angles and offsets.
f32 gTurnA, gTurnB, gOffsetX, gOffsetZ;

// The owners of the viewer's files in the in-memory file list.
CDvdReadReq gDffOwner, gTexOwner;

struct ViewerRoot {
  s32 unused;
};

TPViewWork* work(ProcessRecord* p) { return static_cast<TPViewWork*>(getProcessData(p)); }

// Reads a host file whole into a block of the tracked heap and registers it under its path; null
// (with a trace) when it cannot be read.
void* readHostFile(const char* path, CDvdReadReq* owner) {
  sce_stat st{};
  if (sceGetstat(path, &st) < 0 || st.st_hisize || st.st_size == 0 || st.st_size > 0x1000000u) {
    std::printf("%s: cannot read %s\n", kSrc, path);
    return nullptr;
  }
  const s32 fd = sceOpen(path, SCE_RDONLY);
  if (fd < 0) {
    std::printf("%s: cannot read %s\n", kSrc, path);
    return nullptr;
  }
  auto* data = static_cast<u8*>(custom_malloc(st.st_size, MEM_CATEGORY_GAME, kSrc, __LINE__));
  const s32 got = data ? sceRead(fd, data, s32(st.st_size)) : -1;
  sceClose(fd);
  char canon[CDVD_PATH_MAX];
  if (got != s32(st.st_size) || !H_ConvCDvdFileName(canon, path) || H_SetFileList(owner, data, st.st_size, canon) < 0) {
    std::printf("%s: cannot read %s\n", kSrc, path);
    if (data) custom_free(data);
    return nullptr;
  }
  return data;
}

void releaseFiles(CDvdReadReq* owner, void** a, void** b = nullptr) {
  H_DelFileList(owner);
  for (void** p : {a, b})
    if (p && *p) {
      custom_free(*p);
      *p = nullptr;
    }
}

bool hasExtension(const char* path, const char* ext) {
  const char* dot = std::strrchr(path, '.');
  if (!dot) return false;
  for (size_t i = 0;; ++i) {
    const char c = dot[1 + i] >= 'A' && dot[1 + i] <= 'Z' ? char(dot[1 + i] + 32) : dot[1 + i];
    if (c != ext[i]) return false;
    if (!c) return true;
  }
}

ProcWord viewerIdle(ProcessRecord*) { return PROC_CONTINUE; }

void viewerDell(ProcessRecord* self) {
  rf_ReleaseTexture(0);
  rf_ReleaseTexture(1);
  rf_BltTerminate();
  custom_free(getProcessData(self));
}

// Sticks deflected by more than 32 from the centre.
f32 stick(u8 v, f32 scale) {
  const s32 d = s32(v) - 128;
  return (d > 32 || d < -32) ? f32(d) / scale : 0.0f;
}

void registerClump(TPViewWork* w) {
  char path[300];
  std::snprintf(path, sizeof path, "%s.dff", w->dff);
  T_RegistParticleDFF(w->obj, path);
  T_SetParticleTexture(w->obj, w->tex);
  releaseFiles(&gDffOwner, &w->dffData, &w->anmData);
}

// The background picture over the whole screen, drawn at once by the blitter behind the effect:
// without depth writes, so the effect stays in front of it, and with the render states the blitter
// changes put back for the effect.
void drawBackground() {
  static const RwRenderState kStates[] = {rwRENDERSTATEZTESTENABLE,     rwRENDERSTATEZWRITEENABLE,
                                          rwRENDERSTATESHADEMODE,       rwRENDERSTATETEXTUREFILTER,
                                          rwRENDERSTATETEXTUREPERSPECTIVE, rwRENDERSTATESRCBLEND,
                                          rwRENDERSTATEDESTBLEND,       rwRENDERSTATETEXTURERASTER};
  void* saved[sizeof kStates / sizeof kStates[0]];
  for (size_t i = 0; i < sizeof kStates / sizeof kStates[0]; ++i) RwRenderStateGet(kStates[i], &saved[i]);
  rf_BltRect(1, 0, 0, 0, 0, 512, 448);
  rf_BltDrawEX(0);
  for (size_t i = 0; i < sizeof kStates / sizeof kStates[0]; ++i) RwRenderStateSet(kStates[i], saved[i]);
}

void view(ProcessRecord* self, TPViewWork* w) {
  const PadInfo& pad = padinfo[0];
  if (w->background) drawBackground();
  T_RenderParticle(w->obj);
  if (w->help) {
    H_DbgPrint(2.0f, 2.0f, "PAUSE   NON-ALPHA   CHG-DFF   CHG-TEX");
    const RpPrtStdEmitter* e = w->obj ? w->obj->emitter : nullptr;
    H_DbgPrint(2.0f, 3.0f, "Active Particle Count %d", e ? e->prtActive : 0);
    H_DbgPrint(2.0f, 4.0f, "Alpha[%3d]", w->alpha);
  }
  const f32 a = stick(pad.rx, 100.0f), b = stick(pad.ry, 100.0f);
  if (a != 0.0f || b != 0.0f) {
    gTurnA = a;
    gTurnB = b;
  } else {
    gTurnA = gTurnB = 0.0f;
  }
  gOffsetX += stick(pad.lx, 1000.0f);
  gOffsetZ += stick(pad.ly, 1000.0f);
  T_PrtStdCameraRotate(gOffsetX, gOffsetZ, gTurnA, gTurnB);
  const u16 pressed = pad.pressed, rep = pad.repeat;
  if (pressed & PAD_SELECT) w->help ^= 1;
  if (pressed & PAD_L1) {
    w->state = 7;
    return;
  }
  if (pressed & PAD_R2) w->background ^= 1;
  if (pressed & PAD_START) rf_LoadImage_W(1, "bkscreen");
  if (!w->obj) return;
  if (pressed & PAD_CIRCLE) {
    T_SetEnabledParticle(w->obj, T_GetEnabledParticle(w->obj) ? 0 : 1);
    std::printf("stop\n");
  }
  if (pressed & PAD_TRIANGLE) T_SetAlphaParticle(w->obj, T_GetAlphaParticle(w->obj) ? 0 : 1);
  if (pressed & PAD_SQUARE) {
    w->emitting ^= 1;
    if (w->emitting)
      T_RestartParticle(w->obj);
    else
      T_StopParticle(w->obj);
  }
  if (rep & (PAD_UP | PAD_DOWN)) {
    if ((rep & PAD_UP) && w->alpha < 255) ++w->alpha;
    if ((rep & PAD_DOWN) && w->alpha > 0) --w->alpha;
    T_SetParticleColorRGBA(w->obj, T_GetParticleColorR(w->obj), T_GetParticleColorG(w->obj),
                           T_GetParticleColorB(w->obj), f32(w->alpha));
  }
  (void)self;
}

}  // namespace

ProcessRecord* startT_ParticleViewrDraw(ProcessRecord* parent) {
  rf_BltInitialize();
  rf_LoadImage_W(0, "image/system");
  rf_LoadImage_W(1, "bkscreen");
  auto* root = static_cast<ViewerRoot*>(custom_calloc(1, sizeof(ViewerRoot), MEM_CATEGORY_GAME, kSrc, __LINE__));
  ProcessRecord* p = root ? regProcess(parent, "T_ParticleViewer", 10, viewerIdle, viewerDell, root) : nullptr;
  if (!p) {
    if (root) custom_free(root);
    rf_ReleaseTexture(0);
    rf_ReleaseTexture(1);
    rf_BltTerminate();
    return nullptr;
  }
  auto* w = static_cast<TPViewWork*>(custom_calloc(1, sizeof(TPViewWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!w) {
    killProcess(p);
    return nullptr;
  }
  w->help = 1;
  w->background = 1;
  w->alpha = 128;
  w->emitting = 1;
  if (!regProcess(p, "T_ParticleViewerDraw", 2113, _T_ParticleViewrDraw, _T_ParticleViewrDrawDell, w)) {
    custom_free(w);
    killProcess(p);
    return nullptr;
  }
  CDvdReadReq* demo = H_ReqCDvdRead("adv/rf/pt03_02.bin", 1);
  H_ReadEndWaitCDvd(demo);
  H_CDvdFree(demo);
  w->demo = T_CreateParticleDff_Controler(p, "adv/rf/pt03_02");
  gTurnA = gTurnB = gOffsetX = gOffsetZ = 0.0f;
  return p;
}

void _T_ParticleViewrDrawDell(ProcessRecord* self) {
  TPViewWork* w = work(self);
  if (!w) return;
  if (w->obj) T_DeleteParticle(w->obj);
  if (w->tex) RwTextureDestroy(w->tex);
  if (w->filer && existProcess(w->filer)) killProcess(w->filer);
  releaseFiles(&gDffOwner, &w->dffData, &w->anmData);
  releaseFiles(&gTexOwner, &w->texData);
  custom_free(w);
}

s32 _GetFileLoadEndCheck(ProcessRecord* self, s32 kind) {
  TPViewWork* w = work(self);
  char path[FILER_PATH_MAX];
  if (!w->filer) return 2;
  if (!H_EndChkFiler(w->filer, path)) return 0;
  if (existProcess(w->filer)) killProcess(w->filer);
  w->filer = nullptr;
  if (!path[0]) return 2;
  if (kind == 0) {
    if (!hasExtension(path, "dff")) {
      w->filer = startH_FilerDraw(self, kDffFolder);
      return w->filer ? 0 : 2;
    }
    if (w->obj) T_ReleaseParticle(w->obj);
    releaseFiles(&gDffOwner, &w->dffData, &w->anmData);
    w->dffData = readHostFile(path, &gDffOwner);
    if (!w->dffData) return 2;
    std::snprintf(w->dff, sizeof w->dff, "%s", path);
    if (char* dot = std::strrchr(w->dff, '.')) *dot = 0;
    char anm[300];
    std::snprintf(anm, sizeof anm, "%s.anm", w->dff);
    sce_stat st{};
    if (sceGetstat(anm, &st) >= 0) w->anmData = readHostFile(anm, &gDffOwner);
    return 1;
  }
  if (w->tex) {
    RwTextureDestroy(w->tex);
    w->tex = nullptr;
  }
  releaseFiles(&gTexOwner, &w->texData);
  char folder[FILER_PATH_MAX];
  std::snprintf(folder, sizeof folder, "%s", path);
  char* slash = std::strrchr(folder, '/');
  const char* file = slash ? slash + 1 : folder;
  std::snprintf(w->texture, sizeof w->texture, "%s", file);
  if (char* dot = std::strrchr(w->texture, '.')) *dot = 0;
  if (slash) slash[1] = 0;
  RwImageSetPath(slash ? folder : "");
  w->texData = readHostFile(path, &gTexOwner);
  if (w->texData) w->tex = RwTextureRead(w->texture, nullptr);
  releaseFiles(&gTexOwner, &w->texData);
  return 1;
}

void T_PrtStdCameraRotate(f32 xOffset, f32 zOffset, f32 a, f32 b) {
  RwCamera* camera = getVostCameraA();
  RwFrame* f = camera ? RwCameraGetFrame(camera) : nullptr;
  if (!f) return;
  RwMatrix* m = RwFrameGetMatrix(f);
  const RwV3d p = m->pos;
  f32 distance = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  // A camera standing on the origin (where no screen has placed it yet) has no orbit to keep: it
  // starts one at a distance that frames an effect of a few units.
  if (!(distance >= camera->nearPlane)) distance = kStartDistance;
  const RwV3d origin{0, 0, 0};
  RwMatrix turned = *m;
  turned.pos = origin;
  const RwV3d up = turned.up, right = turned.right;
  RwMatrixRotate(&turned, &up, a, rwCOMBINEPOSTCONCAT);
  RwMatrixRotate(&turned, &right, b, rwCOMBINEPOSTCONCAT);
  turned.pos = {-turned.at.x * distance + xOffset, -turned.at.y * distance, -turned.at.z * distance + zOffset};
  *m = turned;
  RwMatrixUpdate(m);
  RwFrameUpdateObjects(f);
}

ProcWord _T_ParticleViewrDraw(ProcessRecord* self) {
  TPViewWork* w = work(self);
  switch (w->state) {
    case 0:
    case 7:
      w->filer = startH_FilerDraw(self, kDffFolder);
      w->state = w->state == 0 ? 1 : 8;
      break;
    case 1:
    case 8: {
      H_DbgPrint(2.0f, 2.0f, "---<< SELECT PARTICLE DFF-File >>---");
      const s32 r = _GetFileLoadEndCheck(self, 0);
      if (r == 1 && w->state == 1) {
        w->state = 2;
      } else if (r == 1) {
        if (!w->obj) w->obj = T_CreateParticle();
        if (w->obj) {
          registerClump(w);
          T_SetEnabledParticle(w->obj, 1);
        }
        w->state = 5;
      } else if (r == 2) {
        w->state = w->state == 1 ? 0 : 5;
      }
      break;
    }
    case 2:
      w->filer = startH_FilerDraw(self, kTexFolder);
      w->state = 3;
      break;
    case 3: {
      H_DbgPrint(2.0f, 2.0f, "---<< SELECT PARTICLE TEX-File >>---");
      const s32 r = _GetFileLoadEndCheck(self, 1);
      if (r == 1) w->state = 4;
      if (r == 2) w->state = 2;
      break;
    }
    case 4:
      if (!w->obj) w->obj = T_CreateParticle();
      if (w->obj) {
        registerClump(w);
        w->alpha = s32(T_GetParticleColorA(w->obj));
      }
      gOffsetX = gOffsetZ = 0.0f;
      T_PrtStdCameraRotate(0.0f, 0.0f, 0.0f, 0.0f);
      if (w->obj) T_SetEnabledParticle(w->obj, 1);
      if (w->demo) T_tsk_StartParticle(w->demo);
      w->state = 5;
      break;
    default:
      view(self, w);
      break;
  }
  return PROC_CONTINUE;
}

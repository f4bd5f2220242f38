// The particle controller process "PrtDFFCTL-3D": loads an effect's clump and animation through the
// engine-stream reader, registers it, then waits for its owner's start request and draws it every
// frame while started. Owners talk to it through the T_tsk_ operations.
#include <cstdio>
#include <cstring>

#include "core/h_cdvd.h"
#include "core/h_rwwrap.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "dungeon/k_dffctl.h"
#include "engine/plugins/rtanim.h"
#include "particles/rpprtstd.h"
#include "particles/t_particle.h"

namespace {

// A null process, or one whose teardown has cleared its data, gives null here, which is what turns
// the T_tsk_ calls into no-ops.
TPrtDffCtlWork* work(ProcessRecord* p) { return p ? static_cast<TPrtDffCtlWork*>(p->data) : nullptr; }

char* copyString(const char* s, size_t n) {
  // The block is one byte longer than the text and zero-filled, so the copy is terminated even
  // when s goes on past n characters.
  auto* d = static_cast<char*>(custom_calloc(1, u32(n + 1), 0x40000, "t_particle", 0));
  if (d) std::memcpy(d, s, n);
  return d;
}

// folder + name + suffix in the shared path buffer (paths are bounded by it).
const char* pathOf(const TPrtDffCtlWork* w, const char* suffix) {
  std::snprintf(strbuff, 256, "%s%s%s", w->folder ? w->folder : "", w->name ? w->name : "", suffix);
  return strbuff;
}

void closeStream(TPrtDffCtlWork* w) {
  if (w->stream) RwStreamClose(w->stream, nullptr);
  w->stream = nullptr;
}

// Runs one step per call and returns 0 to be called again. Each wait is a poll that leaves the
// state unchanged, so loading never blocks the frame; only state 3 runs on into the next state
// within the same call.
ProcWord _ParticleControlDff(ProcessRecord* p) {
  TPrtDffCtlWork* w = work(p);
  TParticleObject* o = w->obj;
  switch (w->state) {
    case 1: {
      // The file must already be in memory under this path, since nothing here starts a disc read.
      // The viewer, for example, reads its .bin and waits for it before creating its controller.
      w->image = H_NameToPtrCDvd(pathOf(w, ".dff"), &w->imageSize);
      if (w->image && w->imageSize) {
        w->mem = {w->image, w->imageSize};
        w->stream = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &w->mem);
      }
      // Moves the stream to the clump's data, past the chunk header, which is where a clump reader
      // has to begin.
      if (w->stream && RwStreamFindChunk(w->stream, rwID_CLUMP, nullptr, nullptr)) {
        char textures[256];
        std::snprintf(textures, sizeof textures, "%stextures/", w->folder ? w->folder : "");
        w->req = __H_ReqRwWrapRead(RWWRAP_CLUMP, pathOf(w, ".dff"), nullptr, 0, w->stream, nullptr, 0, textures);
      }
      // Catches each failure above in one place: no image, no clump chunk, or a refused request.
      // The request is still null from the zeroed allocation in the first two cases.
      if (!w->req) {
        closeStream(w);
        w->state = 7;
        return 0;
      }
      w->state = 2;
      return 0;
    }
    case 2: {
      o->clump = static_cast<RpClump*>(__H_SyncRwWrap(w->req, &w->readDone, nullptr));
      // The stored result means nothing until readDone is set, so a null clump counts as a failure
      // only after this test.
      if (!w->readDone) return 0;
      // The reader parses from this stream, so it can be closed only now that the read is
      // complete.
      closeStream(w);
      w->req = nullptr;
      if (!o->clump) {
        w->state = 7;
        return 0;
      }
      const char* anm = pathOf(w, ".anm");
      // The animation is optional: without an .anm file the request stays null and state 3 goes
      // straight to registration.
      w->req = H_NameToPtrCDvd(anm, nullptr) ? __H_ReqRwWrapRead(RWWRAP_ANIMATION, anm) : nullptr;
      o->attrCount = k_atrGetClumpFrameCAttrNum(o->clump);
      o->attrSrcBlend = k_atrGetClumpFrameCAInt(o->clump, "vostDffSrcAlpha");
      o->attrDestBlend = k_atrGetClumpFrameCAInt(o->clump, "vostDffDestAlpha");
      w->state = 3;
      return 0;
    }
    case 3: {
      // Starts at 1 so that an effect without an animation request counts as finished.
      s32 done = 1;
      if (w->req) {
        o->anim = static_cast<RtAnimAnimation*>(__H_SyncRwWrap(w->req, &done, nullptr));
        if (!done) return 0;
        w->req = nullptr;
      }
      if (o->anim) _ClumpAttachAnimation(o);
      o->animTime = 0.0f;
      if (!T_RegistParticleDFF_SYNC(o)) {
        // Not registered: what was loaded goes with the controller rather than being left behind.
        o->loadKind = 2;
        T_ReleaseParticle(o);
        w->state = 7;
        return 0;
      }
      T_ClearParticle(o);
      w->state = 5;
      [[fallthrough]];
    }
    // Also reached directly from state 3, so a start requested during loading is honoured in the
    // same call that registers the effect. Until then the effect is stopped again on each call.
    case 5:
      if (!w->start) {
        T_StopParticle(o);
        return 0;
      }
      T_SetEnabledParticle(o, 1);
      T_RestartParticle(o);
      // Drawing begins with the next call, not this one.
      w->state = 6;
      return 0;
    case 6:
      T_RenderParticle(o);
      // The frame that notices a cleared start flag has already drawn; the stop itself follows in
      // state 5 on the next call.
      if (!w->start) w->state = 5;
      return 0;
    default:
      return -1;
  }
}

// A read the controller no longer waits for: polled to its end by a process of its own, which then
// destroys what arrived and closes the stream the reader was parsing (closing it earlier would pull
// it from under the reader).
struct Orphan {
  RwWrapReq* req;
  RwStream* stream;
  u32 kind;
};

ProcWord orphanPoll(ProcessRecord* p) {
  auto* o = static_cast<Orphan*>(p->data);
  s32 done = 0;
  void* result = __H_SyncRwWrap(o->req, &done, nullptr);
  if (!done) return 0;
  if (result && o->kind == RWWRAP_CLUMP) RpClumpDestroy(static_cast<RpClump*>(result));
  if (result && o->kind == RWWRAP_ANIMATION) RtAnimAnimationDestroy(static_cast<RtAnimAnimation*>(result));
  // The stream is nulled after closing because orphanDell closes whatever is still set when the
  // process goes.
  if (o->stream) RwStreamClose(o->stream, nullptr);
  o->stream = nullptr;
  return -1;
}

void orphanDell(ProcessRecord* p) {
  auto* o = static_cast<Orphan*>(p->data);
  if (o->stream) RwStreamClose(o->stream, nullptr);
  custom_free(o);
  p->data = nullptr;
}

// Order matters: an unfinished read is handed over first, then the controller's own stream and
// strings go, then unregistered data, then the object, and the work block last.
void _ParticleControlDffDell(ProcessRecord* p) {
  TPrtDffCtlWork* w = work(p);
  if (!w) return;
  if (w->req && (w->state == 2 || w->state == 3)) {
    auto* o = static_cast<Orphan*>(custom_calloc(1, sizeof(Orphan), 0x40000, "t_particle", 0));
    ProcessRecord* poll = o ? startProcess("PrtDFFCTL-READ", 1055, orphanPoll, orphanDell, o) : nullptr;
    if (poll) {
      o->req = w->req;
      o->stream = w->stream;
      // The state tells what is being read, and so which destroy call the poller must use: the
      // clump in 2, the animation in 3.
      o->kind = w->state == 2 ? RWWRAP_CLUMP : RWWRAP_ANIMATION;
      // The poller owns the stream from here, so closeStream below finds nothing to close.
      w->stream = nullptr;
    } else if (o) {
      custom_free(o);
    }
  }
  closeStream(w);
  if (w->folder) custom_free(w->folder);
  if (w->name) custom_free(w->name);
  if (w->cdReq) H_CDvdFree(w->cdReq);
  if (w->obj && w->obj->loadKind == 0) {
    // Loaded but never registered: it goes with the controller.
    if (w->obj->anim) RtAnimAnimationDestroy(w->obj->anim);
    w->obj->anim = nullptr;
    if (w->obj->clump) RpClumpDestroy(w->obj->clump);
    // Both pointers are cleared so that T_DeleteParticle does not meet destroyed data.
    w->obj->clump = nullptr;
  }
  T_DeleteParticle(w->obj);
  if (w->usrData) custom_free(w->usrData);
  custom_free(w);
  p->data = nullptr;
}

}  // namespace

ProcessRecord* T_CreateParticleDff_Controler(ProcessRecord* parent, const char* path) {
  return _CreateParticleDff_Controler(parent, path, 1055);
}

ProcessRecord* _CreateParticleDff_Controler(ProcessRecord* parent, const char* path, u32 priority) {
  if (!_fEngineStart || !path) return nullptr;
  auto* w = static_cast<TPrtDffCtlWork*>(custom_calloc(1, sizeof(TPrtDffCtlWork), 0x40000, "t_particle", 0));
  if (!w) return nullptr;
  w->obj = T_CreateParticle();
  ProcessRecord* p = w->obj ? regProcess__(parent, priority, "PrtDFFCTL-3D", _ParticleControlDff, _ParticleControlDffDell, w)
                            : nullptr;
  if (!p) {
    if (w->obj) T_DeleteParticle(w->obj);
    custom_free(w);
    return nullptr;
  }
  w->obj->movePending = 0;
  // Longer paths are cut at 255 characters, leaving the last byte of the buffer for the
  // terminator.
  const size_t len = strnlen(path, 255);
  std::memcpy(strbuff, path, len);
  strbuff[len] = 0;
  size_t cut = 0;
  // Keeps the position after the last separator of either kind. For "adv/rf/pt03_02" cut is 7,
  // giving folder "adv/rf/" and name "pt03_02", from which pathOf later builds
  // "adv/rf/pt03_02.dff".
  for (size_t i = 0; i < len; ++i)
    if (strbuff[i] == '/' || strbuff[i] == '\\') cut = i + 1;
  if (cut) w->folder = copyString(strbuff, cut);
  if (len && cut) {
    const char* base = strbuff + cut;
    // Searched only in the file name, so a dot in a folder name is not taken for the extension.
    const char* dot = std::strrchr(base, '.');
    w->name = copyString(base, dot ? size_t(dot - base) : std::strlen(base));
  }
  w->start = 0;
  // Must be set before the process first runs: the zeroed state 0 would fall to the default case
  // and end it.
  w->state = 1;
  return p;
}

s32 T_dfftexCheckReadEnd(ProcessRecord* p) {
  TPrtDffCtlWork* w = work(p);
  return w && w->state >= 5 ? 1 : 0;
}
TParticleObject* T_tsk_GetParticlePointer(ProcessRecord* p) {
  TPrtDffCtlWork* w = work(p);
  return w ? w->obj : nullptr;
}
// Only records the wish; the process acts on it when it reaches state 5, so calling this before
// loading has finished is fine.
void T_tsk_StartParticle(ProcessRecord* p) {
  if (TPrtDffCtlWork* w = work(p)) w->start = 1;
}
void T_tsk_StopParticle(ProcessRecord* p) {
  TPrtDffCtlWork* w = work(p);
  if (!w) return;
  w->start = 0;
  // Without an atomic only the flag is cleared, and a load in progress carries on from its own
  // state instead of being thrown forward to 5.
  if (w->obj->atomic) {
    T_StopParticle(w->obj);
    w->state = 5;
  }
}
void T_tsk_ClearParticle(ProcessRecord* p) {
  if (TPrtDffCtlWork* w = work(p)) T_ClearParticle(w->obj);
}
void T_tsk_SetVisibleParticle(ProcessRecord* p, s32 on) {
  if (TPrtDffCtlWork* w = work(p)) T_SetVisibleParticle(w->obj, on);
}
// Red is the lowest byte and alpha the highest: 0x80FF4020 gives r 32, g 64, b 255, a 128.
// T_tsk_GetParticleColor packs in the same order and drops fractions.
void T_tsk_SetParticleColor(ProcessRecord* p, u32 c) {
  if (TPrtDffCtlWork* w = work(p))
    T_SetParticleColorRGBA(w->obj, f32(c & 0xFF), f32((c >> 8) & 0xFF), f32((c >> 16) & 0xFF), f32(c >> 24));
}
u32 T_tsk_GetParticleColor(ProcessRecord* p) {
  TPrtDffCtlWork* w = work(p);
  if (!w) return 0;
  return u32(T_GetParticleColorR(w->obj)) | u32(T_GetParticleColorG(w->obj)) << 8 |
         u32(T_GetParticleColorB(w->obj)) << 16 | u32(T_GetParticleColorA(w->obj)) << 24;
}
void T_tsk_SetParticlePXYZ(ProcessRecord* p, f32 x, f32 y, f32 z) {
  if (TPrtDffCtlWork* w = work(p)) {
    T_SetEmiiterParticlePX(w->obj, x);
    T_SetEmiiterParticlePY(w->obj, y);
    T_SetEmiiterParticlePZ(w->obj, z);
  }
}
void T_tsk_SetParticleRXYZ(ProcessRecord* p, f32 x, f32 y, f32 z) {
  if (TPrtDffCtlWork* w = work(p)) {
    T_SetEmiiterParticleRX(w->obj, x);
    T_SetEmiiterParticleRY(w->obj, y);
    T_SetEmiiterParticleRZ(w->obj, z);
  }
}
// Replaces an earlier block, so pointers to it become invalid. The new block is zeroed, belongs to
// the controller and is freed with it; size 0 still allocates one byte.
void* T_tsk_CreateUsrData(ProcessRecord* p, u32 size) {
  TPrtDffCtlWork* w = work(p);
  if (!w) return nullptr;
  if (w->usrData) custom_free(w->usrData);
  w->usrData = custom_calloc(1, size ? size : 1, 0x40000, "t_particle", 0);
  return w->usrData;
}
void* T_tsk_GetUsrData(ProcessRecord* p) {
  TPrtDffCtlWork* w = work(p);
  return w ? w->usrData : nullptr;
}

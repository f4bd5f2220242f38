#include "core/pending.h"

#include "core/memory.h"
#include "engine/core/pending.h"
#include "platform/notbuilt.h"

void h_sound_com_init() { vostNotBuilt("h_sound_com_init"); }
void h_sound_com_loop() { vostNotBuilt("h_sound_com_loop"); }
void H_InitSndDriver() { vostNotBuilt("H_InitSndDriver"); }
void H_SndDriver() { vostNotBuilt("H_SndDriver"); }
// Bank sets load at once.
s32 SetupSe(s32, s32) {
  vostNotBuilt("SetupSe");
  return 1;
}
s32 SyncSetupSe(s32) {
  vostNotBuilt("SyncSetupSe");
  return 1;
}
s32 ReqSe(s32) {
  vostNotBuilt("ReqSe");
  return 1;
}
s32 ReqVoiceNaviSe(s32) {
  vostNotBuilt("ReqVoiceNaviSe");
  return 1;
}

s32 H_RWWRAP_AUTOUPDATE;
void H_InitRwTextureRead() { vostNotBuilt("H_InitRwTextureRead"); }
void H_RWWRAP_SUSPEND() { vostNotBuilt("H_RWWRAP_SUSPEND"); }
void H_RWWRAP_RESUME() { vostNotBuilt("H_RWWRAP_RESUME"); }
void H_RwTextureReadControl() { vostNotBuilt("H_RwTextureReadControl"); }

ProcessRecord* initDebugMenu(ProcessRecord*) {
  vostNotBuilt("initDebugMenu");
  return nullptr;
}

// Texture reads finish at once through the engine's texture look-up.
struct RwWrapReq {
  void* result;
};
RwWrapReq* __H_ReqRwWrapRead(s32, const char* name) {
  vostNotBuilt("__H_ReqRwWrapRead");
  auto* r = static_cast<RwWrapReq*>(custom_calloc(1, sizeof(RwWrapReq), MEM_CATEGORY_GAME, "pending", __LINE__));
  if (r) r->result = RwTextureRead(name, nullptr);
  return r;
}
void* __H_SyncRwWrap(RwWrapReq* req, s32* done, void*) {
  vostNotBuilt("__H_SyncRwWrap");
  if (done) *done = 1;
  if (!req) return nullptr;
  void* result = req->result;
  custom_free(req);
  return result;
}

void StopSe(s32) { vostNotBuilt("StopSe"); }
void FadeInSe(s32, s32) { vostNotBuilt("FadeInSe"); }
void FadeOutSe(s32, s32) { vostNotBuilt("FadeOutSe"); }
ProcessRecord* startH_ClearDataSave(ProcessRecord*) {
  vostNotBuilt("startH_ClearDataSave");
  return nullptr;
}

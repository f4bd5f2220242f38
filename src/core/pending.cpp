#include "core/pending.h"

#include "core/vosttask.h"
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

ProcessRecord* initDebugMenu(ProcessRecord*) {
  vostNotBuilt("initDebugMenu");
  return nullptr;
}

void StopSe(s32) { vostNotBuilt("StopSe"); }
void FadeInSe(s32, s32) { vostNotBuilt("FadeInSe"); }
void FadeOutSe(s32, s32) { vostNotBuilt("FadeOutSe"); }
ProcessRecord* startH_ClearDataSave(ProcessRecord*) {
  vostNotBuilt("startH_ClearDataSave");
  return nullptr;
}

// No music yet.
s32 ReqBgm(s32) {
  vostNotBuilt("ReqBgm");
  return 1;
}
void StopBgm() { vostNotBuilt("StopBgm"); }

// The movie is over as soon as it starts.
ProcessRecord* startH_SfdPlay(ProcessRecord* parent, s32) {
  vostNotBuilt("startH_SfdPlay");
  return regProcess(parent, "H_SfdPlay", 3146, [](ProcessRecord*) -> ProcWord { return PROC_END; }, nullptr, nullptr);
}

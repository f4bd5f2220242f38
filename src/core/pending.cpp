#include "core/pending.h"

void h_sound_com_init() {}
void h_sound_com_loop() {}
void H_InitSndDriver() {}
void H_SndDriver() {}
// Bank sets load at once.
s32 SetupSe(s32, s32) { return 1; }
s32 SyncSetupSe(s32) { return 1; }
s32 ReqSe(s32) { return 1; }
s32 ReqVoiceNaviSe(s32) { return 1; }

s32 H_RWWRAP_AUTOUPDATE;
void H_InitRwTextureRead() {}
void H_RWWRAP_SUSPEND() {}
void H_RWWRAP_RESUME() {}
void H_RwTextureReadControl() {}

ProcessRecord* initDebugMenu(ProcessRecord*) { return nullptr; }

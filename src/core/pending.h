// Services of this subsystem that are not built yet: each does the least its callers rely on.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

// Sound services.
void h_sound_com_init();
void h_sound_com_loop();
void H_InitSndDriver();
void H_SndDriver();
// Sound-bank sets: request a set into a bank slot 0-6; 1 once the slot holds it.
s32 SetupSe(s32 slot, s32 set);
s32 SyncSetupSe(s32 slot);
// Sound effects: play sound n; the navigation voice v. Both return 1.
s32 ReqSe(s32 n);
s32 ReqVoiceNaviSe(s32 v);

// Debug menu.
ProcessRecord* initDebugMenu(ProcessRecord* parent);

// Sound effects stopped and faded by their table row.
void StopSe(s32 n);
void FadeInSe(s32 n, s32 frames);
void FadeOutSe(s32 n, s32 frames);
// The clear-data save screen ("H_ClearDataSave"); not built: no screen opens.
ProcessRecord* startH_ClearDataSave(ProcessRecord* parent);

// Music: start music n (nothing when it is already playing); fade the music out.
s32 ReqBgm(s32 n);
void StopBgm();

// Full-screen movie n ("H_SfdPlay"); the caller waits for the process to end.
ProcessRecord* startH_SfdPlay(ProcessRecord* parent, s32 movie);

// The engine-stream reader is built; its header stands here for the callers of this header.
#include "core/h_rwwrap.h"

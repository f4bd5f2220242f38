// Services of this subsystem that are not built yet: each does the least its callers rely on.
#pragma once
#include "platform/types.h"

struct ProcessRecord;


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

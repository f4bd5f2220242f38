// Services of this subsystem that are not built yet: each does the least its callers rely on.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

// Debug menu.
ProcessRecord* initDebugMenu(ProcessRecord* parent);


// Full-screen movie n ("H_SfdPlay"); the caller waits for the process to end.
ProcessRecord* startH_SfdPlay(ProcessRecord* parent, s32 movie);

// The engine-stream reader is built; its header stands here for the callers of this header.
#include "core/h_rwwrap.h"
// The sound services are built; their header stands here for the callers of this header.
#include "core/h_snd.h"
// The clear-data save is built; its header stands here for the callers of this header.
#include "core/h_clrsave.h"

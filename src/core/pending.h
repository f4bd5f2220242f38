// Services of this subsystem that are not built yet: each does the least its callers rely on.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

// The texture-dictionary maker of the developer tools.
ProcessRecord* startH_make_dict(ProcessRecord* parent);

// The engine-stream reader is built; its header stands here for the callers of this header.
#include "core/h_rwwrap.h"
// The sound services are built; their header stands here for the callers of this header.
#include "core/h_snd.h"
// The clear-data save is built; its header stands here for the callers of this header.
#include "core/h_clrsave.h"
// Movie playback is built; its header stands here for the callers of this header.
#include "core/h_sfdplay.h"


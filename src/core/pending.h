// Services of this subsystem that were placeholders once: every one is built now, and its header
// stands here for the callers of this header.
#pragma once
#include "platform/types.h"

// The engine-stream reader is built; its header stands here for the callers of this header.
#include "core/h_rwwrap.h"
// The sound services are built; their header stands here for the callers of this header.
#include "core/h_snd.h"
// The clear-data save is built; its header stands here for the callers of this header.
#include "core/h_clrsave.h"
// Movie playback is built; its header stands here for the callers of this header.
#include "core/h_sfdplay.h"


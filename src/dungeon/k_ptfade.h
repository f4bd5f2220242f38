// "particle fade": the alpha of the parent particle effect stepped to a target over frames.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

// A negative frame count counts as 1; 0 when no memory is left.
ProcessRecord* k_createPtFade(ProcessRecord* parent, s32 frames, f32 targetAlpha);

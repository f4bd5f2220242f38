// The rose-petal effect of the scenario: a rose grows, flies off, a second rose and its shadow sweep
// in, and the scene opens through a black iris.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

ProcessRecord* startH_BaraEffectDraw(ProcessRecord* parent);
s32 H_SyncBara(ProcessRecord* process);
void H_FadeOutBara(ProcessRecord* process);
void H_CircleBaraDraw(ProcessRecord* process);
// The effect's state, or -1 when the process is not the roses'.
s32 H_BaraState(ProcessRecord* process);

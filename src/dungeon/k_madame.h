// Effects on the madame object (model 0, user 0, world slot 0): her entrance, her return, her fades;
// and the quest effect, battle effect 44 played on a cell with a yellow flash.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

ProcessRecord* k_createEnterMadame(ProcessRecord* parent);
ProcessRecord* k_createReturnMadame(ProcessRecord* parent);
ProcessRecord* k_createFadeoutMadame(ProcessRecord* parent, s32 frames);
ProcessRecord* k_createFadeinMadame(ProcessRecord* parent, s32 frames);

ProcessRecord* k_createQuestEffect(ProcessRecord* parent, u16 lmap, u16 x, u16 y);
s32 k_questEffectSync(ProcessRecord* effect);
void* k_questEffectStart(ProcessRecord* effect);
void* k_questEffectStart2(ProcessRecord* effect, u16 lmap, u16 x, u16 y);
// The quest effect's run state (0-4), -1 for a process that is none.
s32 k_questEffectState(ProcessRecord* effect);

// The developer test processes: the texture dictionary printed, and two battle effects cycled.
ProcessRecord* k_initTestProc(ProcessRecord* parent);
ProcessRecord* k_createEffectTest(ProcessRecord* parent);

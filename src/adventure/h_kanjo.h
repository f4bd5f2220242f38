// The emotion input: a dial of billboards where the player pushes and holds a direction while a
// gauge of eight segments charges.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

ProcessRecord* _startH_KanjoInput(ProcessRecord* parent, s32 forced);
s32 GetH_KanjoInput(ProcessRecord* process, u16* answer);
void DellH_KanjoInput(ProcessRecord* process);
ProcessRecord* startH_KanjoSubDraw(ProcessRecord* parent, f32 x, f32 y, s32 anim, f32 depth);
void H_SetTypeKanjoSubDraw(ProcessRecord* process, s32 type);
// The process's state (tests), or -1.
s32 H_KanjoInputState(ProcessRecord* process);

// Game-state services that are not built yet.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

void Init_StBuff();
s32 St_SetName(u16 id, const char* text);
s32 St_Set1StName(u16 id, const char* text);
s32 St_SetRubiName(u16 id, const char* text);
s32 St_SetRubi1StName(u16 id, const char* text);
char* St_GetName(u16 id);
char* St_Get1StName(u16 id);
char* St_GetRubiName(u16 id);
char* St_GetRubi1StName(u16 id);
ProcessRecord* startH_GameSeqDraw(ProcessRecord* parent);

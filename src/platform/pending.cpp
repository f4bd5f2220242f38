#include "platform/pending.h"

s32 sceCdInit(s32) { return 1; }
s32 sceCdMmode(s32) { return 1; }
s32 sceMcInit() { return 0; }
void ADXPS2_SetupDvdFs(void*) {}
s32 ROFS_Init(s32, s32, s32, void*) { return 0; }
void ROFS_SetCond(s32, s32, s32) {}
void ADXF_SetupRofs(void*) {}
s32 ADXF_AddRofsVol(const char*, const char*, s32) { return 0; }
s32 ROFS_SetDir(const char*, const void*) { return 0; }
void ADXF_SetDefDev(const char*) {}

void disc_set_root(const char*) {}

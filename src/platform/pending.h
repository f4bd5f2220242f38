// Console library calls whose stand-ins are not built yet: each succeeds the way the game expects.
#pragma once
#include "platform/types.h"

s32 sceCdInit(s32 mode);
s32 sceCdMmode(s32 media);
s32 sceMcInit();

struct ADXPS2_FsParam;
void ADXPS2_SetupDvdFs(void* param);
s32 ROFS_Init(s32 maxVolumes, s32 maxDirs, s32 maxFiles, void* work);
void ROFS_SetCond(s32 a, s32 b, s32 c);
void ADXF_SetupRofs(void* param);
s32 ADXF_AddRofsVol(const char* volume, const char* image, s32 flags);
s32 ROFS_SetDir(const char* volume, const void* dirRecord);
void ADXF_SetDefDev(const char* volume);

// The host folder that stands for the disc volume.
void disc_set_root(const char* path);

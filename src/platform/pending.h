// Console library calls whose stand-ins are not built yet: each succeeds the way the game expects.
#pragma once
#include "platform/types.h"

s32 sceMcInit();


// Streamed audio: starts a stream handle on a file of the current directory of a volume.
struct AdxtObj;
using ADXT = AdxtObj*;
void ADXT_StartFname(ADXT adxt, const char* fname);

// Movies: starts a player on a file of the current directory, once or looping.
struct MwPlyObj;
using MWPLY = MwPlyObj*;
void mwPlyStartFname(MWPLY ply, const char* fname);
void mwPlyStartFnameLp(MWPLY ply, const char* fname);

// Console library calls whose stand-ins are not built yet: each succeeds the way the game expects.
#pragma once
#include "platform/types.h"



// Movies: starts a player on a file of the current directory, once or looping.
struct MwPlyObj;
using MWPLY = MwPlyObj*;
void mwPlyStartFname(MWPLY ply, const char* fname);
void mwPlyStartFnameLp(MWPLY ply, const char* fname);

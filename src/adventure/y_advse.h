// Script sound numbers: the sparse numbers that scenes and scripts give sounds, converted into rows of
// the sound-effect table.
#pragma once
#include "platform/types.h"

s32 NumTOSeNum(s32 number);
void Y_AdvSePlay(s32 number);
void Y_AdvSeStop(s32 number);
void Y_AdvSeFadePlay(s32 number, s32 frames);
void Y_AdvSeFadeStop(s32 number, s32 frames);

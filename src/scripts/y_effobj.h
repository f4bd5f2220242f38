// Helpers shared by the object statements of the effect scripts.
#pragma once
#include "scripts/y_effscript.h"
#include "ui2d/h_blbrd.h"

// First prefix match of the text in a sub-keyword table; the command cursor goes past the word.
s32 Y_EffSubLookup(EffectScriptWork* w, const EffKeyword* table, s32 count, const char* text, const char** end,
                   char* name);
// A float value as a colour byte (limited to 0-255).
u8 Y_EffByte(f32 v);
// The sprite's play mode for an "A_TYPE" code (1 and unknown codes leave it).
void Y_EffPlayMode(BlbrdSprite* s, u8 code);
// A new sprite of a loaded group, invisible (its four alphas 0); null when the group is not in.
BlbrdSprite* Y_EffNewSprite(s32 group, s32 anim);

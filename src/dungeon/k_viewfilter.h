// The view filter (one sprite kept on screen for the whole visit) and the masking box ("mekakushi
// box"): a black box of six quads over the cell ahead of the player, open on the player's side,
// that hides what lies beyond while the area ahead is replaced.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

ProcessRecord* k_viewFilterCreate(ProcessRecord* parent);
ProcessRecord* k_mekakushiBoxCreate(ProcessRecord* parent);
// The open face (1-4) of a masking box, 0 for a process that is none.
s32 k_mekakushiBoxOpenFace(ProcessRecord* box);

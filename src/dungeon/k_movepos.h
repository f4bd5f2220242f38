// Timed moves and turns of placed models: "move position" slides a model cell by cell along one of
// the six grid directions, "turn position" turns it a quarter turn about the vertical axis; both keep
// the object's status entity (position, cell, facing) in step and carry the objects linked under it.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

// 0 when the direction is not one of 0-5 (with a console line) or no memory is left. Steps and
// frames below 1 count as 1.
ProcessRecord* k_startMovePosition(ProcessRecord* parent, ProcessRecord* model, s32 direction, s32 steps,
                                   s32 framesPerStep);
// Sense 0 turns by +90 degrees (a quarter turn to the left), any other by -90 degrees.
ProcessRecord* k_startTurnPosition(ProcessRecord* parent, ProcessRecord* model, s32 sense, s32 frames);

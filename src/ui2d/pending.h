// Services of the 2D layer that are not built yet.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

// Reveals a text on the canvas held in *canvas character by character ("M_EffStrDraw"); the sync is 1
// once the text is fully shown; the end stops the reveal.
ProcessRecord* _startM_EffStrDraw(ProcessRecord* parent, ProcessRecord** canvas, const char* text, s32 option,
                                  s32 option2);
s32 syncM_EffStrDraw(ProcessRecord* task);
void endM_EffStrDraw(ProcessRecord* task);

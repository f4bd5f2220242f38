// Render states: kept as 64-bit images of the GS registers that carry them; a change either sends
// the register at once or only updates the image that packet writers merge into their own data.
#pragma once
#include "engine/core/rwraster.h"
#include "engine/core/rwtypes.h"
#include "platform/types.h"

extern RwRaster* skyTextureRaster;
extern RwInt32 skyAlphaTex;
extern RwInt32 skyVertexAlpha;
extern RwInt32 skySrcBlend, skyDestBlend;
extern RwInt32 gSkyCullState;
extern const RwReal* const skyLinearFog;
extern const RwReal* fogTable;
extern const s64 skyBlendStates[6][6];

RwBool _rwSkySetRenderState(RwInt32 state, void* value);
// Writes the state's value as a 32-bit word (state 1: the texture raster's 32-bit address).
RwBool SkyGetRenderState(RwInt32 state, void* out);
void setInitialRenderState();
// Sends one or two GS registers now, in drawing order.
void skySendRegister(u32 reg, u64 value);
void skySendRegisters(u32 reg1, u64 value1, u32 reg2, u64 value2);

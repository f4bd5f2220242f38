// The 2D layer draws through the engine's immediate-mode 2D calls (RwIm2DRenderPrimitive) and render
// states (RwRenderStateSet); this is what it adds of its own.
#pragma once
#include "engine/core/rwengine.h"
#include "platform/types.h"

// 1 / the main camera's near plane: the reciprocal w of a 2D vertex.
f32 Ui2dRecipZ();

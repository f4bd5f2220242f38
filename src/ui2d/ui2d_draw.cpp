/*
 * Derives 2D reciprocal depth, falling back to 1 without a positive near plane.
 */
#include "ui2d/ui2d_draw.h"

#include "core/vost.h"
#include "engine/core/rwcamera.h"

f32 Ui2dRecipZ() {
  RwCamera* cam = getVostCameraA();
  f32 n = cam ? RwCameraGetNearClipPlane(cam) : 0.0f;
  return n > 0.0f ? 1.0f / n : 1.0f;
}

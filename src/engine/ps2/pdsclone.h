// Clone batches for the particle tanks (records of five quadwords uploaded to VU1 from 767), the
// lighting of lit clones, and the effect matrix of the material-effect bridges.
#pragma once
#include "engine/core/rplight.h"
#include "engine/ps2/ps2all.h"

// One clone: its transform (right, up, at, position rows; the position row's fourth word carries the
// clone's frustum result in bit 0), then its colour as reals 0-1 (or, for lit clones, the light
// direction in the clone's space).
struct alignas(16) RpPDSCloneRecord {
  RwReal m[4][4];
  RwReal extra[4];
};
constexpr RwUInt32 rpPDSMAXCLONES = 48;

const void* RpPDS_G3x_CloneUpload(const void* records, RwUInt32 count);
RwBool RpPDS_G3x_ADLClone_LightingUpload(const RpLight* ambient, const RpLight* directional);
RwFrame* _rpMatFXSyncEffectMatrix(RwFrame* frame, RwMatrix* result, const RxPS2AllPipeState* state);

// The clone programs (coloured clones), indexed like the generic table's triangle entries.
extern SkyVU1Program* const rwPDS_G3x_Clone_VU1CodeArray[4];

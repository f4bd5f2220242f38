// Clone batches for the particle tanks (records of five quadwords uploaded to VU1 from 767), the
// lighting of lit clones, and the effect matrix of the material-effect bridges.
#pragma once
#include "engine/core/rplight.h"
#include "engine/ps2/ps2all.h"

// One clone: its transform (right, up, at, position rows; the position row's fourth word carries the
// clone's frustum result in bit 0), then its colour as reals 0-1 (or, for lit clones, the light
// direction in the clone's space with rpPDSCLONELITMARK in the fourth word).
struct alignas(16) RpPDSCloneRecord {
  RwReal m[4][4];
  RwReal extra[4];
};
constexpr RwUInt32 rpPDSMAXCLONES = 48;
// The records of a full batch run from 768 to 1007, over the light block every object packet sends
// to 976: the object packet that follows a clone upload (its batch's) sends that block here instead,
// where the clone programs read it, below the clone lighting at 765.
constexpr RwUInt32 rpPDSCLONELIGHTBLOCK = 700;
// Set by a clone upload, taken by the next object packet (the batch's).
extern RwBool _rpPDSCloneBatchPending;
// The fourth word of a lit clone's direction quadword: a lit record is told from a coloured one,
// whose fourth word is an alpha of 0-1, by it.
constexpr RwReal rpPDSCLONELITMARK = -1.0f;

const void* RpPDS_G3x_CloneUpload(const void* records, RwUInt32 count);
RwBool RpPDS_G3x_ADLClone_LightingUpload(const RpLight* ambient, const RpLight* directional);
RwFrame* _rpMatFXSyncEffectMatrix(RwFrame* frame, RwMatrix* result, const RxPS2AllPipeState* state);

// The clone programs (coloured clones), indexed like the generic table's triangle entries.
extern SkyVU1Program* const rwPDS_G3x_Clone_VU1CodeArray[4];

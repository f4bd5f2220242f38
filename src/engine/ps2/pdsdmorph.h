// The delta-morph pipe: its instance block (after the standard instance header) and its helpers.
#pragma once
#include "engine/ps2/ps2all.h"

struct RpDMorphTarget;

// Follows the standard instance header. Addresses are main-memory addresses, as DMA takes them.
struct PDSDMorphHeader {
  RwUInt32 numTargets;
  RwUInt32 routine;  // the per-target routine's DMA chunk
  RwUInt32 numBatches;
  RwUInt32 batchSize;
  RwUInt32 baseTags;     // numBatches ref tags of 16 bytes, one per base block
  RwUInt32 targetTable;  // numTargets PDSDMorphTargetBatches
};
struct PDSDMorphTargetBatches {
  RwUInt32 numBatches;
  RwUInt32 batchSize;
  RwUInt32 tags;  // numBatches ref tags, one per block of this target
};

// The block's size in bytes from the standard header's start; with `data` (the standard header) it
// also writes the delta-morph header, the target table and the tags.
RwUInt32 _rpPDS_G3_DMorph_ResEntryAlloc(RxPS2AllPipeState* state, void* data);
// The delta slot of a base vertex in a target (the vertex itself without a run-length index);
// FALSE when the target holds nothing for it.
RwBool _rpPDS_G3_DMorph_UnrleIndex(const RpDMorphTarget* target, RwUInt32 vertex, RwInt32* slot);

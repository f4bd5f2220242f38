// The callbacks of the material-effect, skin and delta-morph pipes. They read the plugins' records
// through the accessors in pending.h until the plugins are on hand; without a record an object
// draws as the generic pipes draw it.
#include <cstring>

#include "engine/core/rwerror.h"
#include "engine/ps2/badma.h"
#include "engine/ps2/pds.h"
#include "engine/ps2/pending.h"
#include "engine/ps2/ps2allcb.h"

// ---------------------------------------------------------------- material effects

RwBool RpPDS_G3_Matfx_PS2AllMatBridgeCallBack(RxPS2AllPipeState* s) {
  RwUInt32 type = s->mesh->material ? _rpMatFXMaterialEffectType(s->mesh->material) : 0;
  if (type > 6) type = 0;
  // Each effect's programs are a group of four in the node's table.
  RxPS2AllMatNodeData* d = s->meshNodeData;
  SkyVU1Program* const* table = d->vu1CodeArray;
  const RwUInt32 length = d->codeArrayLength;
  if (length >= 4 * type + 4) {
    d->vu1CodeArray = table + 4 * type;
    d->codeArrayLength = 4;
  }
  const RwBool ok = RpMeshPS2AllBridgeCallBack(s);
  d->vu1CodeArray = table;
  d->codeArrayLength = length;
  return ok;
}

// ---------------------------------------------------------------- skin

RwBool RpPDS_G3_Skin_PS2AllObjectSetupCallBack(RxPS2AllPipeState* s, RwMatrix** transform) {
  auto* a = static_cast<RpAtomic*>(s->sourceObject);
  if (!a->geometry || !a->geometry->mesh || a->geometry->mesh->numMeshes == 0) return FALSE;
  if (!RpAtomicPS2AllObjectSetupCallBack(s, transform)) return FALSE;
  RwInt32 bones = 0;
  const RwMatrix* matrices = _rpSkinPS2BoneMatrices(a, &bones);
  if (!matrices || bones <= 0) return TRUE;
  if (bones > 64) bones = 64;  // what VU1 holds between 700 and the effect constants
  const RwUInt32 qw = RwUInt32(bones) * 4;
  if (!_rwDMAOpenVIFPkt(0, qw + 2)) return FALSE;
  rwDMAPktPut(0x10000000u | qw, 0, 0x01000101u, 0x6C000000u | (qw & 0xFF) << 16 | 700);
  for (RwInt32 b = 0; b < bones; ++b) {
    const RwMatrix& m = matrices[b];
    const RwV3d* rows[4] = {&m.right, &m.up, &m.at, &m.pos};
    for (int r = 0; r < 4; ++r) {
      const RwReal v[4] = {rows[r]->x, rows[r]->y, rows[r]->z, r == 3 ? 1.0f : 0.0f};
      rwDMAPktPutQW(v);
    }
  }
  return TRUE;
}

RwBool RpPDS_G3_Skin_PS2AllInstanceCallBack(RxPS2AllPipeState* s, void** clusters, RwUInt32 count) {
  auto* a = static_cast<RpAtomic*>(s->sourceObject);
  if (a->geometry->flags & rpGEOMETRYNATIVE) return TRUE;
  RpAtomicPS2AllInstance(s);
  if (count < 1 || !clusters[0]) return TRUE;
  const RwReal* weights = _rpSkinPS2VertexWeights(a->geometry);
  auto* out = static_cast<RwReal*>(clusters[0]);
  const RpMesh* mesh = s->mesh;
  const RwUInt32 n = mesh->numIndices;
  const RwUInt32 verts = RwUInt32(a->geometry->numVertices);
  for (RwUInt32 k = 0; k < n; ++k) {
    const RwUInt32 v = mesh->indices ? mesh->indices[k] : k;
    if (weights && v < verts)
      std::memcpy(out + 4 * k, weights + 4 * v, 16);
    else
      std::memset(out + 4 * k, 0, 16);
  }
  return TRUE;
}

// ---------------------------------------------------------------- delta morph

RwBool RpPDS_G3_DMorph_PS2AllMeshInstanceTestCallBack(RxPS2AllPipeState* s) {
  return RpMeshPS2AllMeshInstanceTestCallBack(s);
}

RwResEntry* RpPDS_G3_DMorph_PS2AllResEntryAllocCallBack(RxPS2AllPipeState* s, RwResEntry** ref, RwUInt32 size,
                                                        RwResEntryDestroyNotify notify) {
  return RpMeshPS2AllResEntryAllocCallBack(s, ref, size, notify);
}

RwBool RpPDS_G3_DMorph_PS2AllInstanceCallBack(RxPS2AllPipeState* s, void** clusters, RwUInt32 count) {
  return RpMeshPS2AllInstanceCallBack(s, clusters, count);
}

RwBool RpPDS_G3_DMorph_PS2AllBridgeCallBack(RxPS2AllPipeState* s) { return RpMeshPS2AllBridgeCallBack(s); }

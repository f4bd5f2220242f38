// The callbacks of the material-effect, skin and delta-morph pipes. They read the plugins' records
// through the accessors in pending.h until the plugins are on hand; without a record an object
// draws as the generic pipes draw it.
#include <cstring>

#include "engine/core/rwerror.h"
#include "engine/plugins/rpmatfx.h"
#include "engine/ps2/badma.h"
#include "engine/ps2/pds.h"
#include "engine/ps2/pending.h"
#include "engine/ps2/ps2allcb.h"

// ---------------------------------------------------------------- material effects

namespace {

// The material's effect record, or null (no record, or the plugin is not attached to this engine).
rpMatFXMaterialData* effectsOf(RpMaterial* m) {
  if (!m || _rwPluginRegistryGetPluginOffset(&materialTKList, rwID_MATERIALEFFECTSPLUGIN) < 0) return nullptr;
  return rpMatFXMaterialGetData(m);
}

// The texture-coordinate transform's block at 956: its own 4-quadword packet before the standard one.
RwBool uvTransformBlock(const RwMatrix* base) {
  RwMatrix identity;
  RwMatrixSetIdentity(&identity);
  const RwMatrix* m = base ? base : &identity;
  if (!_rwDMAOpenVIFPkt(0, 4)) return FALSE;
  rwDMAPktPut(0x10000003u, 0, 0x01000404u, 0x6C0303BCu);
  const RwReal rows[3][4] = {{m->right.x, m->right.y, 0, 0}, {m->up.x, m->up.y, 0, 0}, {m->pos.x, m->pos.y, 0, 0}};
  for (const auto& r : rows) rwDMAPktPutQW(r);
  return TRUE;
}

}  // namespace

RwBool RpPDS_G3_Uva_PS2AllMatBridgeCallBack(RxPS2AllPipeState* s) {
  rpMatFXMaterialData* fx = effectsOf(const_cast<RpMaterial*>(s->mesh->material));
  const MatFXEffectSlot* slot = nullptr;
  if (fx) slot = fx->data[0].flag == rpMATFXEFFECTUVTRANSFORM ? &fx->data[0] : &fx->data[1];
  if (!uvTransformBlock(slot ? slot->data.uvAnim.baseTransform : nullptr)) return FALSE;
  return RpMeshPS2AllBridgeCallBack(s);
}

RwBool RpPDS_G3_Matfx_PS2AllMatBridgeCallBack(RxPS2AllPipeState* s) {
  rpMatFXMaterialData* fx = effectsOf(const_cast<RpMaterial*>(s->mesh->material));
  RwUInt32 type = fx ? RwUInt32(fx->flags) : 0;
  if (type > 6) type = 0;
  // Each effect's programs are a group of four in the node's table.
  RxPS2AllMatNodeData* d = s->meshNodeData;
  SkyVU1Program* const* table = d->vu1CodeArray;
  const RwUInt32 length = d->codeArrayLength;
  if (length >= 4 * type + 4) {
    d->vu1CodeArray = table + 4 * type;
    d->codeArrayLength = 4;
  }
  // The texture-coordinate transforms have their bridge; the other effects draw their base pass.
  const RwBool ok = type == rpMATFXEFFECTUVTRANSFORM || type == rpMATFXEFFECTDUALUVTRANSFORM
                        ? RpPDS_G3_Uva_PS2AllMatBridgeCallBack(s)
                        : RpMeshPS2AllBridgeCallBack(s);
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

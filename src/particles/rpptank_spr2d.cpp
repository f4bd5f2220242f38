// The tank's 2D sprite generator: particles instanced each frame into the resource entry of the
// tank's one point-list mesh (colour, size, texture coordinates and position, one VU vertex each) and
// expanded by the spr2dgen programs into GS sprites. A double-buffered tank keeps one resource entry
// per buffer, so the frame being filled never touches the data the DMA still reads.
#include <cstring>

#include "engine/core/rwcamera.h"
#include "engine/ps2/badma.h"
#include "engine/ps2/matputil.h"
#include "engine/ps2/pds.h"
#include "engine/ps2/ps2all.h"
#include "engine/ps2/ps2allcb.h"
#include "engine/ps2/skydevice.h"
#include "engine/ps2/skyvu1.h"
#include "particles/rpptank.h"

// Draws a particle tank as GS sprites, from building its pipelines to sending its packet. The
// pipelines are created once, each tank atomic then gets a stand-alone geometry, and a selection
// step picks the writers that fit the tank's data format. In a frame the set-up writer moves to
// the next buffer and hands out destinations, the other writers fill them, and the bridge sends
// constants, GS registers and the data chain. When a resource entry is built, the instance
// callback records its cluster addresses and fills them all. These steps share the record in the
// tank's userData, above all its current buffer and its table of pointers.
RxClusterDefinition _rpS2GClPS2xyz = {"PS2user1.csl", 0, 0x6C00000Fu, "PS2"};
RxClusterDefinition _rpS2GClPS2rgba = {"PS2rgba.csl", 0, 0x6E00400Du, "PS2"};
RxClusterDefinition _rpS2GClPS2hNw = {"PS2user1.csl", 0, 0x6400000Du, "PS2"};
RxClusterDefinition _rpS2GClPS2uv = {"PS2user2.csl", 0, 0x6C00000Du, "PS2"};

#define VOST_PROGRAM(name) SkyVU1Program name = {#name, 360, 0, 0}
VOST_PROGRAM(spr2dgenPFx);
VOST_PROGRAM(spr2dgenPxx);
VOST_PROGRAM(spr2dgenPFL);
VOST_PROGRAM(spr2dgenPxL);
#undef VOST_PROGRAM

// The bridge computes an index into this table, so the order matters: bit 0 of transType being
// clear adds 1, and a tank without platFlag1 that is not full adds 2. With that bit clear and 50
// of 100 particles active, the index is 3 and spr2dgenPxL runs.
SkyVU1Program* const _rps2gPS2ALLVUCodeArray[4] = {&spr2dgenPFx, &spr2dgenPxx, &spr2dgenPFL, &spr2dgenPxL};

namespace {

// These values index both the tank's clusters array and each row of the record's pointers, so the
// source and the destination of a kind are found with the same number.
enum Kind : RwInt32 { kPos = 0, kSize = 3, kCol = 4, kUV2 = 7 };

const RpPDSSkyVU1CodeDescriptor spr2dCode = {_rps2gPS2ALLVUCodeArray, 4};

// The order of the clusters listed here is not the order in which spr2dgenInstanceCB receives
// them; a change of cluster has to be matched by the unpacking there.
RpPDSSkyMatTemplate spr2dMatTemplate = {
    rwID_PTANKPLUGIN, 0,
    {{&_rpS2GClPS2xyz, CL_USER3}, {&_rpS2GClPS2rgba, CL_RGBA}, {&_rpS2GClPS2hNw, CL_USER1}, {&_rpS2GClPS2uv, CL_USER2},
     {nullptr, 10}, {nullptr, 10}, {nullptr, 10}, {nullptr, 10}, {nullptr, 10}, {nullptr, 10}},
    6, {4, 53, 0}, 212, &spr2dCode,
    nullptr, RpMeshPS2AllResEntryAllocCallBack, spr2dgenInstanceCB, spr2dgenPS2AllBridgeCallBack, nullptr};

RpPDSSkyObjTemplate spr2dObjTemplate = {rwID_PTANKPLUGIN, 0, Spr2GenObjectSetupCB, nullptr, nullptr};

// Null when the tank carries no platform record.
RpPTankSkyRecord* recordOf(RpPTankData* d) { return static_cast<RpPTankSkyRecord*>(d->userData); }

// Returns the address of the mesh's cache slot and not the entry itself, because the set-up
// replaces the pointer held in it. The slot may exist and still hold null, so callers test both
// levels.
RwResEntry** meshEntry(RpAtomic* a) {
  rwPS2AllMeshCache** word = a->geometry ? rpGeometryMeshCacheWord(a->geometry) : nullptr;
  if (!word || !*word || (*word)->lengthOfMeshesArray < 1) return nullptr;
  return &(*word)->meshes[0];
}

// Packet words are integers; copying the bytes keeps the float's bit pattern, so 1.0f becomes
// 0x3F800000 and not 1.
u32 floatBits(f32 f) {
  u32 u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Steps 2 and 3 of the set-up: the blend image, then the destinations in the current buffer.
void fillContext(RpPTankInstanceContext* ctx, RpAtomic* a, RpPTankData* d, RwUInt32 flags, bool needEntry) {
  RpPTankSkyRecord* r = recordOf(d);
  // This comes before the early returns, so a blend request is handled even in a frame where the
  // mesh has no resource entry to fill.
  if (flags & rpPTANKIFLAGALPHABLENDING) _rpPTankSkySetupRenderStateBlend(d);
  // A cleared context asks for no instancing and has null destinations, which is what the early
  // returns below leave behind.
  std::memset(ctx, 0, sizeof *ctx);
  if (!r) return;
  // The per-frame set-up needs an existing entry, or the pointers of this buffer would lead
  // nowhere. The instance callback passes false, since it has just stored the pointers itself.
  if (needEntry) {
    RwResEntry** e = meshEntry(a);
    if (!e || !*e) return;
  }
  _rwDMAFreeSPR();
  RwUInt8* const* p = r->pointers[r->currentBuffer];
  ctx->instPositions = 1;
  ctx->positionOut = p[kPos];
  ctx->positionStride = 16;
  // The per-particle flag and the constant-colour flag both lead to the same destination; which
  // writer fills it was settled by the selection step. Size and texture coordinates work alike.
  if (flags & (rpPTANKDFLAGCOLOR | rpPTANKIFLAGCNSCOLOR)) {
    ctx->instColors = 1;
    ctx->colorOut = p[kCol];
    ctx->colorStride = 4;
  }
  if (flags & (rpPTANKDFLAGVTX2TEXCOORDS | rpPTANKDFLAGCNSVTX2TEXCOORDS)) {
    ctx->instUVs = 1;
    ctx->uvOut = p[kUV2];
    ctx->uvStride = 16;
  }
  // Size travels in the context's normals fields, and the selection step puts the size writers in
  // the normals slot to match.
  if (flags & (rpPTANKDFLAGSIZE | rpPTANKIFLAGCNSSIZE)) {
    ctx->instNormals = 1;
    ctx->normalsOut = p[kSize];
    ctx->normalsStride = 8;
  }
}

// Copies `count` elements of `bytes` from a source of stride `srcStride` into slots of `dstStride`:
// by the scratch pad when both strides agree.
void copyKind(RwUInt8* dst, RwInt32 dstStride, const RpPTankLockStruct& src, RwInt32 bytes, RwInt32 count) {
  if (!dst || !src.data || count < 1) return;
  if (src.stride == dstStride) {
    // The block copy takes whole slots and ignores `bytes`: 100 positions at stride 16 move 1600
    // bytes, including the fourth word of each slot. The loop below copies only `bytes` per
    // element and leaves the rest of the slot untouched.
    _rptankscrMemCopy(dst, src.data, RwUInt32(count) * RwUInt32(dstStride));
    return;
  }
  for (RwInt32 i = 0; i < count; ++i)
    std::memcpy(dst + size_t(i) * size_t(dstStride), src.data + size_t(i) * size_t(src.stride), size_t(bytes));
}

}  // namespace

// ---------------------------------------------------------------- pipelines and geometry

RwBool _rpPTankSkyspr2dgenCreatePipes(rpPTankGlobals* g) {
  for (SkyVU1Program* p : _rps2gPS2ALLVUCodeArray) skyVU1ProgramMakeChunk(p);
  g->gen2DMatPipe = RpPDSSkyMatPipeCreate(&spr2dMatTemplate);
  // When the material pipeline fails, both pointers end up null. The creation function tests the
  // object pipeline, so no tank of this kind can be made after either failure.
  if (!g->gen2DMatPipe) {
    g->gen2DObjPipe = nullptr;
    return FALSE;
  }
  // The material pipeline exists only at run time, so it is put into the object template just
  // before that template is used.
  spr2dObjTemplate.groupPipeline = g->gen2DMatPipe;
  g->gen2DObjPipe = RpPDSSkyObjPipeCreate(&spr2dObjTemplate);
  return g->gen2DObjPipe ? TRUE : FALSE;
}

// Shared with the 3D generator. It builds a geometry without vertices or triangles whose single
// hand-made mesh only tells the pipeline how many VU vertices to provide for. Each failure path
// destroys what was built so far, and the atomic is touched only once everything has succeeded.
RwBool _rpPTankSkyGenCreateGeometry(RpAtomic* a, RwInt32 indices, RxPipeline* matPipe, RxPipeline* objPipe) {
  RpGeometry* geo = RpGeometryCreate(0, 0, 0);
  if (!geo) return FALSE;
  RpMaterial* m = RpMaterialCreate();
  if (!m) {
    RpGeometryDestroy(geo);
    return FALSE;
  }
  m->surfaceProps = {0.3f, 1.0f, 1.0f};
  m->pipeline = matPipe;
  const bool added = _rpMaterialListAppendMaterial(&geo->matList, m) >= 0;
  // The material list holds its own reference, so the one from creation is dropped here; if the
  // append failed, this frees the material.
  RpMaterialDestroy(m);
  // Unlocking has to come before the mesh is installed, because RpGeometryUnlock builds mesh data
  // from the triangles and could replace a header set earlier.
  if (!added || !RpGeometryUnlock(geo)) {
    RpGeometryDestroy(geo);
    return FALSE;
  }
  // One block holds the header and its single RpMesh directly behind it, which is why the offset
  // of the first mesh is 0.
  RpMeshHeader* h = _rpMeshHeaderCreate(RwUInt32(sizeof(RpMeshHeader) + sizeof(RpMesh)));
  if (!h) {
    RpGeometryDestroy(geo);
    return FALSE;
  }
  h->flags = rpMESHHEADERPOINTLIST | 0x100;
  h->numMeshes = 1;
  h->serialNum = _rpMeshGetNextSerialNumber();
  h->totalIndicesInMesh = 0;
  h->firstMeshOffset = 0;
  RpMesh* mesh = rpMeshHeaderGetMeshes(h);
  mesh->indices = nullptr;
  // There is no index array; the count is a capacity in vertices, one a particle for 2D sprites
  // and four for 3D ones.
  mesh->numIndices = RwUInt32(indices);
  mesh->material = _rpMaterialListGetMaterial(&geo->matList, 0);
  if (geo->mesh) _rpMeshDestroy(geo->mesh);
  geo->mesh = h;
  geo->morphTarget[0].boundingSphere = {{0, 0, 0}, 1.0f};
  // The flag keeps the atomic's own bounding sphere, so the unit sphere given to the geometry does
  // not replace it.
  RpAtomicSetGeometry(a, geo, rpATOMICSAMEBOUNDINGSPHERE);
  // The atomic now holds a reference, so giving up the local one leaves it as the holder.
  RpGeometryDestroy(geo);
  a->pipeline = objPipe;
  return TRUE;
}

RwBool _rpPTankSkyspr2dgenCreate(RpAtomic* a, RwInt32 maxPCount) {
  rpPTankGlobals* g = _rpPTankGlobals();
  if (!g || !g->gen2DObjPipe || maxPCount < 1) return FALSE;
  return _rpPTankSkyGenCreateGeometry(a, maxPCount, g->gen2DMatPipe, g->gen2DObjPipe);
}

// Chooses the writers from the data flags as they are now, so it has to run again if the format
// changes. Per-particle data wins over constant data. Size and colour fall back to a constant
// writer, while texture coordinates get none when neither flag is set.
void _rpPTankSkyspr2dgenSelect(RpAtomic* a) {
  RpPTankAtomicExtPrv* t = RpPTankAtomicGetExt(a);
  const RwUInt32 f = t->publicData.format.dataFlags;
  RpPTankInstanceSlots& s = t->insSlots;
  s.setup = rpPTankSkyInsSetup_Spr2dGen;
  s.position = rpPTankSkyInsPos_Spr2dGen;
  s.normals = (f & rpPTANKDFLAGSIZE) ? rpPTankSkyInsSizePP_Spr2dGen : rpPTankSkyInsSizePC_Spr2dGen;
  s.uv = (f & rpPTANKDFLAGVTX2TEXCOORDS)      ? rpPTankSkyInsUV2_Spr2dGen
         : (f & rpPTANKDFLAGCNSVTX2TEXCOORDS) ? rpPTankSkyInsUV2C_Spr2dGen
                                              : nullptr;
  s.color = (f & rpPTANKDFLAGCOLOR) ? rpPTankSkyInsColorPP_Spr2dGen : rpPTankSkyInsColorPPC_Spr2dGen;
  s.ending = nullptr;
  t->cb.instance = _rpPTankGENInstance;
}

// ---------------------------------------------------------------- instancing

void rpPTankSkyInsSetup_Spr2dGen(RpPTankInstanceContext* ctx, RpAtomic* a, RpPTankData* d, RwInt32,
                                 RwUInt32 flags) {
  RpPTankSkyRecord* r = recordOf(d);
  if (r && r->doubleBuffered) {
    const RwInt32 prev = r->currentBuffer;
    // Buffers are used in turn: with lastBuffer 1 the sequence is 0, 1, 0, 1.
    r->currentBuffer = prev >= r->lastBuffer ? 0 : prev + 1;
    if (RwResEntry** slot = meshEntry(a)) {
      // The entry just used is parked under the old buffer's number and the one parked for the new
      // buffer moves into the mesh slot. That may be null the first time round, and then
      // fillContext stops early.
      RwResEntry* taken = *slot;
      *slot = static_cast<RwResEntry*>(r->resEntries[r->currentBuffer]);
      // The resource manager clears an entry's owner through ownerRef when it frees it, so the
      // reference has to follow the pointer to its new place.
      if (*slot) (*slot)->ownerRef = slot;
      r->resEntries[r->currentBuffer] = nullptr;
      r->resEntries[prev] = taken;
      if (taken) taken->ownerRef = reinterpret_cast<RwResEntry**>(&r->resEntries[prev]);
    }
  }
  fillContext(ctx, a, d, flags, true);
}

// Used while an entry is being built: the callback has stored the pointers under the current
// buffer, and moving on would make the writers look in another row.
void rpPTankSkyInsSetup_Spr2dGenNoSwapping(RpPTankInstanceContext* ctx, RpAtomic* a, RpPTankData* d, RwInt32,
                                           RwUInt32 flags) {
  fillContext(ctx, a, d, flags, false);
}

// The two vectors are ignored, since a sprite is written as one centre and needs no axes.
void rpPTankSkyInsPos_Spr2dGen(RwUInt8* dst, RwInt32 stride, const RwV3d*, const RwV3d*, RwInt32 count,
                               RpPTankData* d) {
  copyKind(dst, stride, d->clusters[kPos], 12, count);
}

void rpPTankSkyInsColorPP_Spr2dGen(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  copyKind(dst, stride, d->clusters[kCol], 4, count);
}

void rpPTankSkyInsColorPPC_Spr2dGen(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  if (!dst || count < 1) return;
  RwUInt32 c;
  std::memcpy(&c, &d->cColor, 4);
  if (stride == 4) {
    // The fill helpers take a length in bytes: 100 particles give 400 here.
    _rptankscrMemSet32(dst, RwUInt32(count) * 4, c);
    return;
  }
  for (RwInt32 i = 0; i < count; ++i) std::memcpy(dst + size_t(i) * size_t(stride), &c, 4);
}

void rpPTankSkyInsUV2_Spr2dGen(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  copyKind(dst, stride, d->clusters[kUV2], 16, count);
}

void rpPTankSkyInsUV2C_Spr2dGen(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  if (!dst || count < 1) return;
  if (stride == 16) {
    _rptankscrMemSet128(dst, RwUInt32(count) * 16, d->cUV);
    return;
  }
  for (RwInt32 i = 0; i < count; ++i) std::memcpy(dst + size_t(i) * size_t(stride), d->cUV, 16);
}

void rpPTankSkyInsSizePP_Spr2dGen(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  copyKind(dst, stride, d->clusters[kSize], 8, count);
}

void rpPTankSkyInsSizePC_Spr2dGen(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  if (!dst || count < 1) return;
  if (stride == 8) {
    _rptankscrMemSet64(dst, RwUInt32(count) * 8, &d->cSize);
    return;
  }
  for (RwInt32 i = 0; i < count; ++i) std::memcpy(dst + size_t(i) * size_t(stride), &d->cSize, 8);
}

// Fills a new resource entry. Cases it cannot handle return TRUE without writing anything.
RwBool spr2dgenInstanceCB(RxPS2AllPipeState* s, void** clusters, RwUInt32 numClusters) {
  auto* a = static_cast<RpAtomic*>(s->sourceObject);
  RpPTankAtomicExtPrv* t = RpPTankAtomicGetExt(a);
  if (!t || numClusters < 4) return TRUE;
  RpPTankSkyRecord* r = recordOf(&t->publicData);
  if (!r) return TRUE;
  // The clusters come in slot order: colour (4), size (6), texture coordinates (7), position (8).
  RwUInt8** p = r->pointers[r->currentBuffer];
  p[kCol] = static_cast<RwUInt8*>(clusters[0]);
  p[kSize] = static_cast<RwUInt8*>(clusters[1]);
  p[kUV2] = static_cast<RwUInt8*>(clusters[2]);
  p[kPos] = static_cast<RwUInt8*>(clusters[3]);
  t->insSlots.setup = rpPTankSkyInsSetup_Spr2dGenNoSwapping;
  // A new entry has no earlier contents to keep, so nearly every flag is set and the count is the
  // mesh's full capacity, not the number of active particles.
  _rpPTankGENInstance(a, &t->publicData, RwInt32(s->mesh->numIndices), 0xEFFFFFFFu);
  // The swapping set-up has to be put back, or later frames would go on writing to the same
  // buffer.
  t->insSlots.setup = rpPTankSkyInsSetup_Spr2dGen;
  return TRUE;
}

// ---------------------------------------------------------------- bridge and object set-up

RwBool _rpPTankSkyGenBridge(RxPS2AllPipeState* s, RwReal k, RwUInt32 primitive, RwUInt32 nreg,
                            const RwUInt32 regs[2], RwUInt32 particlesPerVertex) {
  auto* a = static_cast<RpAtomic*>(s->sourceObject);
  RpPTankAtomicExtPrv* t = RpPTankAtomicGetExt(a);
  auto* camera = static_cast<RwCamera*>(RWSRCGLOBAL(curCamera));
  // Nothing to draw counts as success. FALSE is kept for a batch too small for one particle and
  // for a packet that cannot be opened.
  if (!t || !camera || !s->cacheEntryRef || !*s->cacheEntryRef) return TRUE;
  RpPTankData* d = &t->publicData;
  RpPTankSkyRecord* r = recordOf(d);
  if (!r) return TRUE;
  const RwUInt32 n = t->actPCount > 0 ? RwUInt32(t->actPCount) : 0;
  if (n == 0) return TRUE;
  // Despite its name the last parameter is the number of vertices in a particle. With a batch size
  // of 80 and four vertices, b is 20; 50 particles then need 3 batches and the last one holds 10.
  const RwUInt32 b = s->meshNodeData->list.batchSize / particlesPerVertex;
  if (b == 0) return FALSE;
  const RwUInt32 batches = (n + b - 1) / b, last = n - (batches - 1) * b;
  rwPS2AllResEntryHeader* h = rwPS2AllResEntryHeaderFromEntry(*s->cacheEntryRef);
  // With platFlag1 the chain itself is cut to the active particles, and its tags are rebuilt only
  // when the counts change. Without it the chain is left alone and the second pair of programs is
  // chosen below for a tank that is not full.
  if (r->platFlag1) {
    const RwUInt32 verts = n * particlesPerVertex;
    if (h->numVerts != verts || h->numBatches != batches) {
      h->numVerts = verts;
      h->numBatches = batches;
      DMADataFillTags(s, h);
    }
  }
  RpMaterial* m = s->mesh && s->mesh->material ? s->mesh->material : nullptr;
  RwTexture* tex = m ? m->texture : nullptr;
  _rpPTankSkySetupRenderStateAddress(d, tex);
  _rpPTankSkySetupRenderStateRaster(d, tex);
  if (!_rwDMAOpenVIFPkt(0, 16)) return FALSE;
  rwDMAPktPut(0x1000000Cu, 0, 0x01000404u, 0x6C0A03C6u);
  const RwRaster* fb = camera->frameBuffer;
  // Scales from view space to pixels, with the sign flipped: k 0.25, width 640 and a reciprocal
  // window of 1 give -160. A camera without a frame buffer gives 0.
  const RwReal kx = -k * RwReal(fb ? fb->width : 0) * camera->recipViewWindow.x;
  const RwReal ky = -k * RwReal(fb ? fb->height : 0) * camera->recipViewWindow.y;
  rwDMAPktPut(floatBits(kx), floatBits(ky), batches, last);
  rwDMAPktPutQW(&skyClipVect1);
  rwDMAPktPutQW(&skyClipVect2);
  RwUInt32 prim = primitive | 0x200;
  if (tex) prim |= 0x10;
  if (s->transType & rxSKYTRANSTYPEFOG) prim |= 0x20;
  if (d->vertexAlphaBlend == 1) prim |= 0x40;
  // Shifts bind tighter than the or, so each field is placed before they are merged. A textured,
  // unfogged, unblended 2D sprite has prim 0x21E and gives 0x510F4000.
  rwDMAPktPut(0, 0x4000u | prim << 15 | nreg << 28, regs[0], regs[1]);
  rwDMAPktPut(5 | 1u << 15, 0x10000000u, 0xE, 0);
  rwDMAPktPut64(r->alpha, 0x43);
  rwDMAPktPut64(r->clamp, 0x09);
  rwDMAPktPut64(r->test, 0x48);
  rwDMAPktPut64(r->tex1, 0x15);
  rwDMAPktPut64(skyZbuf_1, 0x4F);
  rwDMAPktPut(0, 0, 0, 0x6C0103FBu);
  static const RwRGBA white = {255, 255, 255, 255};
  // A channel of 255 becomes about 0.502 with a texture and 1.0 without, because GS texture
  // modulation treats 128 as one.
  _rxPS2AllMatColASMFunc(m ? &m->color : &white, tex ? 0.0019700117f : 0.0039215689f);
  const RwUInt32 index = ((!r->platFlag1 && RwInt32(n) < t->maxPCount) ? 2 : 0) + ((s->transType & 1) ? 0 : 1);
  s->vu1CodeIndex = RwUInt8(index);
  const RxPS2AllMatNodeData* nd = s->meshNodeData;
  SkyVU1Program* p = index < nd->codeArrayLength ? nd->vu1CodeArray[index] : nullptr;
  // The upload is skipped when the same program was the last one sent; skyUploadedCode has to be
  // updated with each upload for this to hold.
  if (p && skyVU1ProgramMakeChunk(p) && p->chunk != skyUploadedCode) {
    rwDMAPktPut(0x50000000u, p->chunk, 0, 0);
    skyUploadedCode = p->chunk;
  }
  rwDMAPktPut(0x50000000u, ee_addr(h->data), 0x03000000u, 0x02000000u | (RwUInt32(nd->vifOffset) & 0x3FF));
  _rxPS2AllReferenceData(s);
  return TRUE;
}

RwBool spr2dgenPS2AllBridgeCallBack(RxPS2AllPipeState* s) {
  static const RwUInt32 regs[2] = {0x00042412u, 0};
  return _rpPTankSkyGenBridge(s, 0.25f, 0x0E, 5, regs, 1);
}

RwBool _rpPTankSkyGenObjectSetup(RxPS2AllPipeState* s, RwMatrix** transform) {
  auto* a = static_cast<RpAtomic*>(s->sourceObject);
  RpGeometry* g = a->geometry;
  auto* cam = static_cast<RwCamera*>(RWSRCGLOBAL(curCamera));
  if (!g || !g->mesh || !cam) return FALSE;
  s->meshHeader = g->mesh;
  rwPS2AllMeshCache** word = rpGeometryMeshCacheWord(g);
  if (!*word || (*word)->lengthOfMeshesArray != g->mesh->numMeshes) rpObjectGetMeshCacheResize(word, g->mesh->numMeshes);
  s->meshCache = *word;
  s->numMorphTargets = 1;
  RpAtomicPS2AllObjInstanceTestFunc(a, s);
  // The view matrix alone is used, without the atomic's own frame, so particle positions are taken
  // as world coordinates.
  std::memcpy(*transform, &cam->viewMatrix, sizeof(RwMatrix));
  s->primType = 4;
  s->transType = skyTransType;
  const RwSphere* sphere = RpAtomicGetWorldBoundingSphere(a);
  // Clipping is left out only when the bounding sphere lies wholly inside the frustum; a missing
  // sphere counts as not inside.
  if (!sphere || RwCameraFrustumTestSphere(cam, sphere) != rwSPHEREINSIDE) s->transType |= rxSKYTRANSTYPECLIP;
  s->matModulate = 1;
  return TRUE;
}

RwBool Spr2GenObjectSetupCB(RxPS2AllPipeState* s, RwMatrix** transform) { return _rpPTankSkyGenObjectSetup(s, transform); }

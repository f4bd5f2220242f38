// The tank's 3D sprite generator: the processor writes four corners a particle (the rpPTankSkyIns
// family) into the resource entry of the tank's one point-list mesh (colour, position and texture
// coordinates, one VU vertex each) and the spr3dgen programs draw each particle as a four-vertex
// strip. A double-buffered tank keeps one resource entry per buffer.
#include <cmath>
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

// Draws a particle tank as camera-facing or freely oriented quads. The flow is that of the 2D
// generator, and the geometry, bridge and object set-up are the very functions defined there,
// called with four vertices a particle. What differs is the set-up writer, which also works out
// the quad's right and up axes, and the choice of corner writers, which is left to the tank's
// common selection function. Buffer number, pointers and parked entries live in the record behind
// userData.
RxClusterDefinition _rpS3GClPS2rgba = {"PS2rgba.csl", 0, 0x6E00400Du, "PS2"};
RxClusterDefinition _rpS3GClPS2xyz = {"PS2user1.csl", 0, 0x6C00000Du, "PS2"};
RxClusterDefinition _rpS3GClPS2uv = {"PS2user2.csl", 0, 0x6400000Du, "PS2"};

#define VOST_PROGRAM(name) SkyVU1Program name = {#name, 360, 0, 0}
VOST_PROGRAM(spr3dgenPFx);
VOST_PROGRAM(spr3dgenPxx);
VOST_PROGRAM(spr3dgenPFL);
VOST_PROGRAM(spr3dgenPxL);
#undef VOST_PROGRAM

// The shared bridge indexes this table just as it does the 2D one, so the four programs have to
// keep the same order of variants.
SkyVU1Program* const _rps3gPS2ALLVUCodeArray[4] = {&spr3dgenPFx, &spr3dgenPxx, &spr3dgenPFL, &spr3dgenPxL};

namespace {

// Rows of the pointer table that this generator uses. Position shares row 0 with the 2D generator,
// but colour and texture coordinates have rows of their own.
enum Kind : RwInt32 { kPos = 0, kVtxCol = 5, kUV4 = 8 };

const RpPDSSkyVU1CodeDescriptor spr3dCode = {_rps3gPS2ALLVUCodeArray, 4};

// The instance callback unpacks three clusters in slot order, so adding or dropping one here means
// changing both its test of the count and its indices.
RpPDSSkyMatTemplate spr3dMatTemplate = {
    rwID_PTANKPLUGIN, 0,
    {{&_rpS3GClPS2rgba, CL_RGBA}, {&_rpS3GClPS2xyz, CL_USER1}, {&_rpS3GClPS2uv, CL_USER2}, {nullptr, 10},
     {nullptr, 10}, {nullptr, 10}, {nullptr, 10}, {nullptr, 10}, {nullptr, 10}, {nullptr, 10}},
    6, {3, 80, 0}, 240, &spr3dCode,
    nullptr, RpMeshPS2AllResEntryAllocCallBack, spr3dgenInstanceCB, spr3dgenPS2AllBridgeCallBack, nullptr};

RpPDSSkyObjTemplate spr3dObjTemplate = {rwID_PTANKPLUGIN, 0, Spr3GenObjectSetupCB, nullptr, nullptr};

RpPTankSkyRecord* recordOf(RpPTankData* d) { return static_cast<RpPTankSkyRecord*>(d->userData); }

RwResEntry** meshEntry(RpAtomic* a) {
  rwPS2AllMeshCache** word = a->geometry ? rpGeometryMeshCacheWord(a->geometry) : nullptr;
  if (!word || !*word || (*word)->lengthOfMeshesArray < 1) return nullptr;
  return &(*word)->meshes[0];
}

void fillContext(RpPTankInstanceContext* ctx, RpAtomic* a, RpPTankData* d, RwUInt32 flags, bool needEntry) {
  RpPTankSkyRecord* r = recordOf(d);
  if (flags & rpPTANKIFLAGALPHABLENDING) _rpPTankSkySetupRenderStateBlend(d);
  std::memset(ctx, 0, sizeof *ctx);
  if (!r) return;
  // Only the per-frame set-up asks for an entry; while one is being built, the callback has
  // already stored the addresses.
  if (needEntry) {
    RwResEntry** e = meshEntry(a);
    if (!e || !*e) return;
  }
  _rwDMAFreeSPR();
  // The quad's axes from the camera: the constant matrix first, then the constant rotation.
  RwV3d right{1, 0, 0}, up{0, 1, 0};
  // Without a camera or a camera frame the world's X and Y axes stand in.
  if (auto* cam = static_cast<RwCamera*>(RWSRCGLOBAL(curCamera)))
    if (RwFrame* f = RwCameraGetFrame(cam)) {
      const RwMatrix* ltm = RwFrameGetLTM(f);
      right = ltm->right;
      up = ltm->up;
    }
  const RwV3d x{-right.x, -right.y, -right.z};
  // The axes depend on the tank's format and not on `flags`, which tells only what has to be
  // written this time.
  const RwUInt32 df = d->format.dataFlags;
  // A constant matrix wins over a constant rotation and ignores the camera altogether.
  if (df & rpPTANKDFLAGCNSMATRIX) {
    ctx->right = d->cMatrix.right;
    ctx->up = d->cMatrix.up;
  } else if (df & rpPTANKDFLAGCNS2DROTATE) {
    // Turns the camera's axes within their own plane, by an angle in radians. A quarter turn has c
    // 0 and s 1, so right becomes minus up and up becomes x.
    const RwReal c = std::cos(d->cRotate), s = std::sin(d->cRotate);
    ctx->right = {c * x.x - s * up.x, c * x.y - s * up.y, c * x.z - s * up.z};
    ctx->up = {s * x.x + c * up.x, s * x.y + c * up.y, s * x.z + c * up.z};
  } else {
    ctx->right = x;
    ctx->up = up;
  }
  RwUInt8* const* p = r->pointers[r->currentBuffer];
  ctx->instPositions = 1;
  ctx->positionOut = p[kPos];
  // Strides are per corner and not per particle, so a particle takes 64 bytes of positions, 16 of
  // colours and 32 of texture coordinates.
  ctx->positionStride = 16;
  if (flags & (rpPTANKDFLAGCOLOR | rpPTANKDFLAGVTXCOLOR | rpPTANKIFLAGCNSCOLOR | rpPTANKDFLAGCNSVTXCOLOR)) {
    ctx->instColors = 1;
    ctx->colorOut = p[kVtxCol];
    ctx->colorStride = 4;
  }
  if (flags & (rpPTANKDFLAGVTX2TEXCOORDS | rpPTANKDFLAGVTX4TEXCOORDS | rpPTANKDFLAGCNSVTX2TEXCOORDS |
               rpPTANKDFLAGCNSVTX4TEXCOORDS)) {
    ctx->instUVs = 1;
    ctx->uvOut = p[kUV4];
    ctx->uvStride = 8;
  }
}

}  // namespace

RwBool _rpPTankSkyspr3dgenCreatePipes(rpPTankGlobals* g) {
  for (SkyVU1Program* p : _rps3gPS2ALLVUCodeArray) skyVU1ProgramMakeChunk(p);
  g->gen3DMatPipe = RpPDSSkyMatPipeCreate(&spr3dMatTemplate);
  if (!g->gen3DMatPipe) {
    g->gen3DObjPipe = nullptr;
    return FALSE;
  }
  // The object pipeline is created from this template, so the material pipeline has to be in place
  // first.
  spr3dObjTemplate.groupPipeline = g->gen3DMatPipe;
  g->gen3DObjPipe = RpPDSSkyObjPipeCreate(&spr3dObjTemplate);
  return g->gen3DObjPipe ? TRUE : FALSE;
}

RwBool _rpPTankSkyspr3dgenCreate(RpAtomic* a, RwInt32 maxPCount) {
  rpPTankGlobals* g = _rpPTankGlobals();
  // Four vertices a particle, counted in the mesh's 32-bit index count.
  if (!g || !g->gen3DObjPipe || maxPCount < 1 || maxPCount > 0x3FFFFFFF) return FALSE;
  return _rpPTankSkyGenCreateGeometry(a, 4 * maxPCount, g->gen3DMatPipe, g->gen3DObjPipe);
}

// The common selection runs first and fills the slots; the set-up, ending and instance entries are
// then replaced, so the order of these lines matters.
void _rpPTankSkyspr3dgenSelect(RpAtomic* a) {
  _rpPTankSkyInstanceSelectCB(a);
  RpPTankAtomicExtPrv* t = RpPTankAtomicGetExt(a);
  t->insSlots.setup = rpPTankSkyInsSetup_Spr3dGen;
  t->insSlots.ending = nullptr;
  t->cb.instance = _rpPTankGENInstance;
}

void rpPTankSkyInsSetup_Spr3dGen(RpPTankInstanceContext* ctx, RpAtomic* a, RpPTankData* d, RwInt32,
                                 RwUInt32 flags) {
  RpPTankSkyRecord* r = recordOf(d);
  if (r && r->doubleBuffered) {
    // Same rotation as in the 2D generator: the entry of the buffer just left is parked, the one
    // of the next buffer takes its place in the mesh, and both owner references follow.
    const RwInt32 prev = r->currentBuffer;
    r->currentBuffer = prev >= r->lastBuffer ? 0 : prev + 1;
    if (RwResEntry** slot = meshEntry(a)) {
      RwResEntry* taken = *slot;
      *slot = static_cast<RwResEntry*>(r->resEntries[r->currentBuffer]);
      if (*slot) (*slot)->ownerRef = slot;
      r->resEntries[r->currentBuffer] = nullptr;
      r->resEntries[prev] = taken;
      if (taken) taken->ownerRef = reinterpret_cast<RwResEntry**>(&r->resEntries[prev]);
    }
  }
  fillContext(ctx, a, d, flags, true);
}

// Keeps the current buffer, so that the addresses stored by spr3dgenInstanceCB are the ones the
// writers get.
void rpPTankSkyInsSetup_Spr3dGenNoSwapping(RpPTankInstanceContext* ctx, RpAtomic* a, RpPTankData* d, RwInt32,
                                           RwUInt32 flags) {
  fillContext(ctx, a, d, flags, false);
}

RwBool spr3dgenInstanceCB(RxPS2AllPipeState* s, void** clusters, RwUInt32 numClusters) {
  auto* a = static_cast<RpAtomic*>(s->sourceObject);
  RpPTankAtomicExtPrv* t = RpPTankAtomicGetExt(a);
  if (!t || numClusters < 3) return TRUE;
  RpPTankSkyRecord* r = recordOf(&t->publicData);
  if (!r) return TRUE;
  // Slot order: colour (4), position (6), texture coordinates (7).
  RwUInt8** p = r->pointers[r->currentBuffer];
  p[kVtxCol] = static_cast<RwUInt8*>(clusters[0]);
  p[kPos] = static_cast<RwUInt8*>(clusters[1]);
  p[kUV4] = static_cast<RwUInt8*>(clusters[2]);
  t->insSlots.setup = rpPTankSkyInsSetup_Spr3dGenNoSwapping;
  // The mesh counts corners while instancing counts particles: a mesh of 400 indices gives 100.
  _rpPTankGENInstance(a, &t->publicData, RwInt32(s->mesh->numIndices / 4), 0xEFFFFFFFu);
  // Swapping is switched back on for the per-frame calls.
  t->insSlots.setup = rpPTankSkyInsSetup_Spr3dGen;
  return TRUE;
}

// Passes four vertices a particle and a scale of 0.5, where the 2D sprites pass one vertex and
// 0.25.
RwBool spr3dgenPS2AllBridgeCallBack(RxPS2AllPipeState* s) {
  static const RwUInt32 regs[2] = {0x00000412u, 0};
  return _rpPTankSkyGenBridge(s, 0.5f, 0x0C, 3, regs, 4);
}

RwBool Spr3GenObjectSetupCB(RxPS2AllPipeState* s, RwMatrix** transform) { return _rpPTankSkyGenObjectSetup(s, transform); }

// The console's half of the particle tank: the plugin's pipelines, where a tank's particle data lies
// (the fast buffers the vector unit reads by DMA straight from the memory the owner writes, or the
// array and structure layouts of the other paths), the choice among the five paths, the buffers'
// swap, the DMA chains, the GS register images every path sends, and the scratch-pad fills and copies
// of the instancers.
#include <cstring>

#include "core/memory.h"
#include "engine/ps2/badma.h"
#include "engine/ps2/skydevice.h"
#include "engine/ps2/skyrender.h"
#include "engine/ps2/skytexcache.h"
#include "engine/ps2/skyvu1.h"
#include "particles/rpptank.h"
#include "platform/dma/dma.h"
#include "platform/ee/memory.h"
#include "platform/kernel/kernel.h"
#include "platform/vif/vif.h"
#include "platform/vu1/vu1_ptank.h"

// Lays out, allocates and wires up a particle tank on the console. The allocation chooses between
// the fast layout and the plain ones, sizes everything in 64 bits and leaves a record at the head
// of the block. The creation step relies on that record, selects the pipeline and places the data
// behind it. For a fast tank this also builds one DMA chain per buffer whose tags point into the
// tank's own arrays, so writing an array is enough to change what is drawn. The record also keeps
// the GS register images, the current buffer and the dispatch state that the swap and the wait
// read.
const RwInt32 ClusterStride[rpPTANKKINDS] = {16, 64, 12, 8, 4, 16, 4, 16, 32};
// Quadwords of VU memory one particle takes of each kind, beside ClusterStride's bytes in main
// memory. The two differ because the VIF widens data: a colour is 4 bytes in memory but a whole
// quadword once unpacked, and four vertex colours go from 16 bytes to four quadwords.
const RwInt32 VUClusterStride[rpPTANKKINDS] = {1, 4, 1, 1, 1, 4, 1, 1, 2};

RwUInt32 _rpPTankSkyForcedPlatFlags = 0;
RwUInt32 _rpPTankSkyClearedPlatFlags = 0;

#define VOST_PROGRAM(name) SkyVU1Program name = {#name, 360, 0, 0}
VOST_PROGRAM(spruv2pcPER);
VOST_PROGRAM(spruv2pcSTPER);
VOST_PROGRAM(spruv2vcPER);
VOST_PROGRAM(spruv4pcPER);
VOST_PROGRAM(spruv4vcPER);
VOST_PROGRAM(rotuv2pcPER);
VOST_PROGRAM(rotuv2vcPER);
VOST_PROGRAM(rotuv4pcPER);
VOST_PROGRAM(rotuv4vcPER);
#undef VOST_PROGRAM

namespace {

enum Kind : RwInt32 { kPos = 0, kSize = 3, kCol = 4, kVtxCol = 5, kRot = 6, kUV2 = 7, kUV4 = 8 };

// A tank may take a path only if it has no data flag outside that path's mask. The fast mask is
// tested when memory is allocated, the other two when the tank is created, in the order 2D, 3D,
// generic.
constexpr RwUInt32 kFastFlags = 0x111E01E7u;
constexpr RwUInt32 k2DGenFlags = 0x30080087u;
constexpr RwUInt32 k3DGenFlags = 0x311E81EFu;

// A cluster of the kind at VU address `vu` in an entry of `batch` particles. Colours unpack as bytes
// added to the row register (offset mode); vertex colours take four quadwords a particle from one
// source quadword (V4-8), the rotation one quadword a particle from one word (S-32), so that each
// REF tag's count is exactly what the VIF consumes. A constant rotation carries its angle twice and
// unpacks as V2-32, a constant size its width and height, both one quadword.
constexpr RpPTankSkyCluster cluster(RwInt32 kind, RwInt32 batch, RwUInt32 vu) {
  // qw counts source quadwords for the DMA tag and num counts vectors written for the UNPACK code.
  // For 52 particles the sizes are 52 pairs of floats, 416 bytes, so qw is 26 and num 52. The
  // divisions are exact only because every batch size in TransformInfo is a multiple of 4, or is
  // 26 in the one entry whose colours are per vertex.
  RwInt32 qw = 0, num = 0, qwCns = 1, numCns = 1;
  RwUInt32 vn = 3, vl = 0, vnCns = 3, vlCns = 0;
  bool usn = false;
  switch (kind) {
    case kPos: qw = batch; num = batch; break;
    case kUV2: qw = batch; num = batch; break;
    case kUV4: qw = 2 * batch; num = 2 * batch; qwCns = 2; numCns = 2; break;
    // Unsigned unpacking matters here: a signed byte 0x80 would widen to 0xFFFFFF80 and spoil the
    // sum with the row register.
    case kCol: qw = batch / 4; num = batch; vl = 2; vlCns = 2; usn = true; break;
    case kVtxCol: qw = batch; num = 4 * batch; vl = 2; vlCns = 2; numCns = 4; usn = true; break;
    case kSize: qw = batch / 2; num = batch; vn = 1; vnCns = 1; break;
    default: qw = batch / 4; num = batch; vn = 0; vnCns = 1; break;  // rotation
  }
  const bool colour = kind == kCol || kind == kVtxCol;
  // The mode code is written for every cluster, not just the colours, because the VIF keeps its
  // mode until told otherwise: positions unpacked after a colour would have the row register added
  // to them.
  return RpPTankSkyCluster{kind,
                           qw,
                           qwCns,
                           vif_unpack(vn, vl, RwUInt32(num), vu, usn, true),
                           vif_unpack(vnCns, vlCns, RwUInt32(numCns), vu, usn, true),
                           vif_code(VIF_STMOD, 0, colour ? 1 : 0)};
}

// Register lists read from the lowest nibble up, with 2 for ST, 1 for RGBAQ and 4 for XYZF2. The
// sprite's 0x42412 is ST, RGBAQ, XYZF2, ST, XYZF2: one colour and two corners. The strip has one
// colour and four corners, nine registers, and the last list gives each of the four corners its
// own colour, twelve registers.
constexpr RwUInt32 kRegsSprite[2] = {0x00042412u, 0};
constexpr RwUInt32 kRegsStrip[2] = {0x24242412u, 0x4};
constexpr RwUInt32 kRegsStripVC[2] = {0x12412412u, 0x412};

// GIF tag words: PRE, PACKED, the primitive with Gouraud shading and context 2, NREG.
constexpr RwUInt32 tagHi(RwUInt32 prim, RwUInt32 nreg) { return 0x4000u | prim << 15 | nreg << 28; }

// Builds the table row for one combination of features; the index is a bit set with 4 for
// rotation, 2 for four texture coordinates and 1 for vertex colours. Only index 0 can be drawn as
// a GS sprite, since that primitive has two corners and one colour. Its tag word comes out as
// 0x51074000: five registers, primitive 0x20E. The order of the clusters is the order of the REF
// tags and of the data in memory.
constexpr RpPTankSkyTransformInfo entry(RwInt32 index, RwInt32 batch, RwInt32 offset, SkyVU1Program* code0,
                                        SkyVU1Program* code1, const RwUInt32 (&vu)[5]) {
  const bool rot = index & 4, uv4 = index & 2, vc = index & 1;
  const bool sprite = index == 0;
  const RwUInt32* regs = sprite ? kRegsSprite : vc ? kRegsStripVC : kRegsStrip;
  const RwUInt32 nreg = sprite ? 5 : vc ? 12 : 9;
  RpPTankSkyTransformInfo t{{0, tagHi(sprite ? 0x20E : 0x20C, nreg), regs[0], regs[1]},
                            batch,
                            offset,
                            rot ? 5 : 4,
                            {code0, code1},
                            {cluster(kPos, batch, vu[0]), cluster(uv4 ? kUV4 : kUV2, batch, vu[1]),
                             cluster(vc ? kVtxCol : kCol, batch, vu[2]), cluster(kSize, batch, vu[3]),
                             rot ? cluster(kRot, batch, vu[4]) : RpPTankSkyCluster{}}};
  return t;
}

}  // namespace

// The VU addresses follow from the batch size, and the offset is the total a batch fills. In the
// first row 52 positions, 52 coordinates, 52 colours and 52 sizes start at 0, 0x34, 0x68 and 0x9C
// and end at 0xD0. In the last, 20 particles take 20, 40, 80, 20 and 20 quadwords, ending at 0xB4.
// Changing a batch size means working out its whole row again, or clusters overwrite each other.
const RpPTankSkyTransformInfo TransformInfo[8] = {
    entry(0, 52, 0xD0, &spruv2pcPER, &spruv2pcSTPER, {0x000, 0x034, 0x068, 0x09C, 0}),
    entry(1, 26, 0xB6, &spruv2vcPER, &spruv2vcPER, {0x000, 0x01A, 0x034, 0x09C, 0}),
    entry(2, 32, 0xA0, &spruv4pcPER, &spruv4pcPER, {0x000, 0x020, 0x060, 0x080, 0}),
    entry(3, 24, 0xC0, &spruv4vcPER, &spruv4vcPER, {0x000, 0x018, 0x048, 0x0A8, 0}),
    entry(4, 32, 0xA0, &rotuv2pcPER, &rotuv2pcPER, {0x000, 0x020, 0x040, 0x060, 0x080}),
    entry(5, 24, 0xC0, &rotuv2vcPER, &rotuv2vcPER, {0x000, 0x018, 0x030, 0x090, 0x0A8}),
    entry(6, 32, 0xC0, &rotuv4pcPER, &rotuv4pcPER, {0x000, 0x020, 0x060, 0x080, 0x0A0}),
    entry(7, 20, 0xB4, &rotuv4vcPER, &rotuv4vcPER, {0x000, 0x014, 0x03C, 0x08C, 0x0A0}),
};

namespace {

RwInt32 countKinds(RwUInt32 flags) {
  RwInt32 n = 0;
  for (RwUInt32 f : rpPTankKindFlag)
    if (flags & f) ++n;
  return n;
}

// The structure of the console's structure layout: 16 bytes of position, then the other kinds.
RwInt32 structureSize(RwUInt32 flags, RwInt32* offsets) {
  // Kinds are packed in index order, and offsets may be null when only the size is wanted.
  RwInt32 size = 0;
  for (RwInt32 k = 0; k < rpPTANKKINDS; ++k) {
    if (!(flags & rpPTankKindFlag[k])) continue;
    if (offsets) offsets[k] = size;
    size += k == 0 ? 16 : datasize[k];
  }
  // Rounding up to 16 keeps the position or matrix of the next structure on a quadword boundary; a
  // sum of 40 becomes 48.
  if (flags & (rpPTANKDFLAGPOSITION | rpPTANKDFLAGMATRIX)) size = (size + 15) & ~15;
  return size;
}

RpPTankAtomicExtPrv* ext(RpAtomic* a) { return RpPTankAtomicGetExt(a); }
bool isClone(const RpPTankAtomicExtPrv* t) { return (t->platFlags & rpPTANKSKYFLAGCLONE) != 0; }

// The entry of a fast tank's data flags.
RwInt32 entryIndex(RwUInt32 f) {
  // Per-particle and constant flags count alike, because a constant is unpacked to the same place
  // and only its stride differs. Constant rotation with per-particle vertex colours and no
  // four-corner coordinates gives 4 + 1 = 5.
  const bool rot = f & (rpPTANKDFLAG2DROTATE | rpPTANKDFLAGCNS2DROTATE);
  const bool uv4 = f & (rpPTANKDFLAGVTX4TEXCOORDS | rpPTANKDFLAGCNSVTX4TEXCOORDS);
  const bool vc = f & (rpPTANKDFLAGVTXCOLOR | rpPTANKDFLAGCNSVTXCOLOR);
  return (rot ? 4 : 0) + (uv4 ? 2 : 0) + (vc ? 1 : 0);
}

RwUInt32 buffersOf(const RpPTankSkyRecord* r) { return RwUInt32(r->lastBuffer) + 1; }

// Bytes of one fast buffer: its chain, then each cluster's data.
u64 fastBufferBytes(const RpPTankSkyRecord* r) {
  // This sum must match the walk in _rpPTankSkySetData. With TransformInfo[0], 100 particles and
  // nothing constant there are 2 batches: 64 bytes of chain header, 128 of tails for size and
  // colour, and twice 80 bytes of tags plus 2288 of data, 4928 in all.
  return u64(r->constantBytes) + u64(r->chainHeaderBytes) +
         u64(u32(r->batches)) * u64(u32(r->chainBytesPerBatch + r->dataBytesPerBatch));
}

RwUInt8* alignUp16(RwUInt8* p) {
  return reinterpret_cast<RwUInt8*>((reinterpret_cast<uintptr_t>(p) + 15) & ~uintptr_t(15));
}

}  // namespace

// Gives null for a clone as well as for an atomic without the extension, so callers need one test
// before they touch the record.
RpPTankSkyRecord* _rpPTankSkyRecord(RpAtomic* a) {
  RpPTankAtomicExtPrv* t = ext(a);
  if (!t || isClone(t)) return nullptr;
  return static_cast<RpPTankSkyRecord*>(t->publicData.userData);
}

// ---------------------------------------------------------------- plugin globals

void* PTankOpen(void* instance, RwInt32 offset, RwInt32) {
  // The slot in the instance is written only after the allocation succeeds; on failure null is
  // returned and the slot is left alone.
  auto* g = static_cast<rpPTankGlobals*>(custom_calloc(1, sizeof(rpPTankGlobals), 0x3012F, "rpptank", 0));
  if (!g) return nullptr;
  *reinterpret_cast<rpPTankGlobals**>(static_cast<RwUInt8*>(instance) + offset) = g;
  _rpPTankSkyRegisterPrograms();
  _rpPTankSkyspr3dgenCreatePipes(g);
  _rpPTankSkyspr2dgenCreatePipes(g);
  g->fastPipe = _rpPTankSkyCreateFastPipeline();
  g->genObjPipe = rpSkyGenCreatePS2AllObjPipeline();
  return instance;
}

void* PTankClose(void* instance, RwInt32 offset, RwInt32) {
  // Works on a reference to the slot, so it is cleared after the free and a second close returns
  // at once. Pipelines that were not created are null and are skipped.
  auto*& g = *reinterpret_cast<rpPTankGlobals**>(static_cast<RwUInt8*>(instance) + offset);
  if (!g) return instance;
  for (RxPipeline* p : {g->gen2DObjPipe, g->gen2DMatPipe, g->gen3DObjPipe, g->gen3DMatPipe, g->genObjPipe, g->fastPipe})
    if (p) _rxPipelineDestroy(p);
  custom_free(g);
  g = nullptr;
  return instance;
}

// ---------------------------------------------------------------- allocation

RwUInt32 _rpPTankSkyArraySize(RwInt32 count, RwUInt32 flags) {
  // Each array is rounded up to 16 bytes by itself, as _rpPTankSkySetData places them. Three
  // particles with position and colour need 48 bytes plus 12 + 64 rounded to 80, 128 in all. A sum
  // over 256 MB is returned as all ones, which the limit in rpSkyAlloc then rejects.
  u64 bytes = 0;
  for (RwInt32 k = 0; k < rpPTANKKINDS; ++k) {
    if (!(flags & rpPTankKindFlag[k])) continue;
    u64 b = u64(u32(count)) * u64(ClusterStride[k]);
    if (k == kSize || k == kCol) b += 64;  // size and colour carry 64 bytes beyond their particles
    bytes += (b + 15) & ~u64(15);
  }
  return bytes > 0x10000000u ? 0xFFFFFFFFu : RwUInt32(bytes);
}

// Decides the layout, allocates record and particle data as one zeroed block and stores the record
// in userData. The data pointers are not set here: rpSkyCreate does that once the atomic holds the
// block. Clone tanks leave early through their own allocator and get no record from this function.
void* rpSkyAlloc(RpPTankData* d, RwInt32 maxPCount, RwUInt32 dataFlags, RwUInt32 platFlags) {
  // The clone layout under a path that is not the clone pipeline has no way to be drawn.
  if ((platFlags & rpPTANKSKYFLAGCLONE) && (platFlags & rpPTANKSKYFLAGGENERIC)) {
    rwErrorRecord(E_RW_BADPARAM);
    return nullptr;
  }
  d->format.numClusters = countKinds(dataFlags);
  if (platFlags & rpPTANKSKYFLAGCLONE) return _rpPTankSkyClonePipeAllocCallBack(d, maxPCount, dataFlags, platFlags);

  // This choice is final, because the size of the block depends on it; rpSkyCreate only reads it
  // back from the record.
  const bool fast = !(platFlags & rpPTANKSKYFLAGGENERIC) && !(dataFlags & ~kFastFlags);
  const RwInt32 buffers = (platFlags & rpPTANKSKYFLAGDOUBLEBUFFER) ? 2 : 1;
  RpPTankSkyRecord layout;
  std::memset(&layout, 0, sizeof layout);
  u64 memory = 0;
  if (fast) {
    for (RwInt32 k = 0; k < rpPTANKKINDS; ++k)
      if (dataFlags & rpPTankKindFlag[k]) d->clusters[k].stride = ClusterStride[k];
    d->format.stride = 0;
    const RpPTankSkyTransformInfo* info = &TransformInfo[entryIndex(dataFlags)];
    layout.info = info;
    layout.code = info->code[(platFlags & rpPTANKSKYFLAGSECONDCODE) ? 1 : 0];
    // Rounds up to whole batches, so 100 particles in batches of 52 give 99 / 52 + 1 = 2. A
    // maximum of 0 still gives one batch, since -1 / 52 is 0 in C++.
    layout.batches = (maxPCount - 1) / info->batchSize + 1;
    // One REF tag for each cluster and one more tag that starts the VU program.
    layout.chainBytesPerBatch = (info->numClusters + 1) * 16;
    layout.chainHeaderBytes = 64;
    for (RwInt32 c = 0; c < info->numClusters; ++c) {
      const RpPTankSkyCluster& cl = info->clusters[c];
      // Any kind but the position that has no per-particle flag is taken as constant, so a tank
      // that names neither form still gets a valid tag and room for one value.
      const bool constant = cl.kind != kPos && !(dataFlags & rpPTankKindFlag[cl.kind]);
      layout.constFlags[cl.kind] = constant ? 1 : 0;
      RwUInt32* tag = layout.clusterTags[c];
      // A REF tag with its quadword count. The address in word 1 is filled in when the memory is
      // known, and words 2 and 3 carry the VIF codes that set the mode and unpack the data.
      tag[0] = 0x30000000u | RwUInt32(constant ? cl.qwConstant : cl.qwPerBatch);
      tag[1] = 0;
      tag[2] = cl.preCode;
      tag[3] = constant ? cl.unpackCns : cl.unpack;
      // The step from one batch to the next, in bytes, sits in the upper 32 bits. A constant steps
      // by 0, so every batch reads the same source quadwords again.
      layout.increments[c] = constant ? 0 : u64(u32(cl.qwPerBatch) * 16) << 32;
      // The position is left out, so cluster c lands in slot c - 1. A stride of 0 keeps every
      // particle of a batch on the one constant value.
      if (c >= 1) layout.vuStrides[c - 1] = RwUInt8(constant ? 0 : VUClusterStride[cl.kind]);
      if (constant) {
        layout.constantBytes += cl.qwConstant * 16;
      } else {
        layout.dataBytesPerBatch += cl.qwPerBatch * 16;
        // constantBytes thus holds the 64-byte tails of per-particle sizes and colours as well as
        // the constants: everything that does not grow with the batches.
        if (cl.kind == kSize || cl.kind == kCol) layout.constantBytes += 64;
      }
    }
    memory = u64(buffers) * fastBufferBytes(&layout);
  } else if (dataFlags & rpPTANKDFLAGSTRUCTURE) {
    const RwInt32 size = structureSize(dataFlags, nullptr);
    for (RwInt32 k = 0; k < rpPTANKKINDS; ++k)
      if (dataFlags & rpPTankKindFlag[k]) d->clusters[k].stride = size;
    d->format.stride = size;
    memory = u64(u32(maxPCount)) * u64(u32(size));
  } else {
    for (RwInt32 k = 0; k < rpPTANKKINDS; ++k)
      if (dataFlags & rpPTankKindFlag[k]) d->clusters[k].stride = ClusterStride[k];
    d->format.stride = 0;
    memory = _rpPTankSkyArraySize(maxPCount, dataFlags);
  }
  // The owner supplies the arrays, so only the record is allocated. The strides and tags above are
  // still prepared.
  if (platFlags & rpPTANKSKYFLAGNODATA) memory = 0;
  if (memory > 0x10000000u) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  // The extra 16 bytes pay for aligning the data start, which moves it up by 15 bytes at most.
  auto* block = static_cast<RwUInt8*>(
      custom_calloc(1, u32(u64(rpPTANKSKYRECORDBYTES) + 16 + memory), 0x3012F, "rpptank", 0));
  if (!block) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  auto* rec = reinterpret_cast<RpPTankSkyRecord*>(block);
  *rec = layout;
  rec->fast = fast ? 1 : 0;
  rec->lastBuffer = buffers - 1;
  rec->doubleBuffered = buffers == 2 ? 1 : 0;
  // Not-equal to a reference of 0 is preset as the alpha comparison, 7 << 1, with the enable bit
  // clear; _rpPTankSkySetupRenderStateRaster switches that bit.
  rec->test = 14;
  // A blend the GS cannot do keeps the image it had: from the start that is ordinary alpha blending
  // (source alpha over its inverse), as the device's own blend starts, not a zero image, which would
  // paint the particles opaque.
  rec->alpha = 0x44;
  rec->platFlag1 = (platFlags & rpPTANKSKYFLAGFAST) ? 1 : 0;
  d->userData = rec;
  return block;
}

// ---------------------------------------------------------------- data layout and chains

void _rpPTankSkyFillTags(RpPTankSkyRecord* r, RwInt32 b) {
  RpPTankSkyBuffer& buf = r->buffers[b];
  const RpPTankSkyTransformInfo* info = r->info;
  RwUInt32* q = ee_ptr<RwUInt32>(buf.call[1]);
  const RwUInt32 ret = buf.call[1] + 48 + RwUInt32(r->batches) * RwUInt32(r->chainBytesPerBatch);
  auto put = [&q](RwUInt32 a, RwUInt32 b2, RwUInt32 c, RwUInt32 d) {
    q[0] = a;
    q[1] = b2;
    q[2] = c;
    q[3] = d;
    q += 4;
  };
  // A CNT tag over the next two quadwords. STROW sits in the last word because its four values
  // must follow directly in the stream.
  put(0x10000002u, 0, vif_code(VIF_STCYCL, 0, 0x0101), vif_code(VIF_STROW));
  // 0x4B000000 is the float 2^23, where one unit in the last place is exactly 1. Adding a colour
  // byte as an integer therefore makes a float: 0x80 becomes 0x4B000080, which is 2^23 + 128.
  put(0x4B000000u, 0x4B000000u, 0x4B000000u, 0x4B000000u);
  put(vif_code(VIF_ITOP_CMD, 0, RwUInt32(info->batchSize)), vif_code(VIF_FLUSH), 0, 0);
  for (RwInt32 j = 0; j < r->batches; ++j) {
    for (RwInt32 c = 0; c < info->numClusters; ++c) {
      const RwUInt32* t = r->clusterTags[c];
      // For positions in batches of 52 the step is 832 bytes, so batch 3 reads from the base plus
      // 2496.
      put(t[0], t[1] + RwUInt32(r->increments[c] >> 32) * RwUInt32(j), t[2], t[3]);
    }
    // The first batch starts the program and later ones resume it where it stopped. A CNT tag
    // ignores its address word, so the address of the closing RET can wait there: changed to a
    // NEXT tag, it would end the chain after this batch.
    put(0x10000000u, ret, 0, j == 0 ? vif_code(VIF_MSCAL) : vif_code(VIF_MSCNT));
  }
  // Returns to the tag after the CALL, with a FLUSH that holds the VIF until the VU program and
  // its transfer to the GS are done.
  put(0x60000000u, 0, vif_code(VIF_FLUSH), 0);
}

// Points the clusters into the block that starts at first. For a fast tank it also lays out each
// buffer and builds its chain; the structure and array layouts only need pointers and strides.
// Each walk must take the same steps as the size worked out in rpSkyAlloc.
void _rpPTankSkySetData(RpAtomic* a, RwUInt8* first) {
  RpPTankAtomicExtPrv* t = ext(a);
  RpPTankData* d = &t->publicData;
  const RwUInt32 flags = d->format.dataFlags;
  auto* r = static_cast<RpPTankSkyRecord*>(d->userData);
  if (r && r->fast) {
    RwUInt8* at = alignUp16(first);
    const RpPTankSkyTransformInfo* info = r->info;
    for (RwUInt32 b = 0; b < buffersOf(r); ++b) {
      RpPTankSkyBuffer& buf = r->buffers[b];
      const RwUInt32 chain = ee_addr(at);
      buf.call[0] = 0x50000000u;
      buf.call[1] = chain;
      // Base 0 and the size of one batch as offset give the VIF its double buffer: with 0xD0,
      // batches are unpacked in turn at 0 and at 208 while the program works on the other half.
      buf.call[2] = vif_code(VIF_BASE_CMD, 0, 0);
      buf.call[3] = vif_code(VIF_OFFSET, 0, RwUInt32(info->vuOffset));
      buf.pending.inFlight = 0;
      buf.pending.inThisBuffer = 0;
      // The tag that starts the first batch comes after the 48 header bytes and that batch's REF
      // tags; with four clusters it is 112 bytes into the chain.
      buf.firstKick = chain + 48 + RwUInt32(info->numClusters) * 16;
      buf.lastKick = buf.firstKick;
      at += r->chainHeaderBytes + size_t(r->batches) * size_t(r->chainBytesPerBatch);
      for (RwInt32 c = 0; c < info->numClusters; ++c) {
        const RpPTankSkyCluster& cl = info->clusters[c];
        r->pointers[b][cl.kind] = at;
        // Shared by both buffers and valid only until the next pass, hence the call to
        // _rpPTankSkyFillTags at the end of each.
        r->clusterTags[c][1] = ee_addr(at);
        if (r->constFlags[cl.kind]) {
          at += size_t(cl.qwConstant) * 16;
        } else {
          at += size_t(cl.qwPerBatch) * 16 * size_t(r->batches);
          if (cl.kind == kSize || cl.kind == kCol) at += 64;
        }
      }
      _rpPTankSkyFillTags(r, RwInt32(b));
    }
    // The owner starts on buffer 0. Constant kinds get a pointer too, to their single value, while
    // kinds the entry does not use stay null.
    for (RwInt32 k = 0; k < rpPTANKKINDS; ++k) d->clusters[k].data = r->pointers[0][k];
    return;
  }
  if (flags & rpPTANKDFLAGSTRUCTURE) {
    RwInt32 offsets[rpPTANKKINDS] = {};
    const RwInt32 size = structureSize(flags, offsets);
    for (RwInt32 k = 0; k < rpPTANKKINDS; ++k)
      if (flags & rpPTankKindFlag[k]) d->clusters[k] = {first + offsets[k], size};
    return;
  }
  RwUInt8* at = first;
  for (RwInt32 k = 0; k < rpPTANKKINDS; ++k) {
    if (!(flags & rpPTankKindFlag[k])) continue;
    d->clusters[k] = {at, ClusterStride[k]};
    size_t b = size_t(t->maxPCount) * size_t(ClusterStride[k]);
    if (k == kSize || k == kCol) b += 64;
    at += (b + 15) & ~size_t(15);
  }
}

// ---------------------------------------------------------------- path choice

RwBool rpSkyCreate(RpAtomic* a, RpPTankData* d, RwInt32 maxPCount, RwUInt32 dataFlags, RwUInt32 platFlags) {
  RpPTankAtomicExtPrv* t = ext(a);
  if (platFlags & rpPTANKSKYFLAGCLONE) {
    t->cb = RpPTankCloneCallBacks;
    return t->cb.create ? t->cb.create(a, d, maxPCount, dataFlags, platFlags) : TRUE;
  }
  auto* r = static_cast<RpPTankSkyRecord*>(d->userData);
  rpPTankGlobals* g = _rpPTankGlobals();
  RwUInt8* first = alignUp16(static_cast<RwUInt8*>(t->rawdata) + rpPTANKSKYRECORDBYTES);
  if (r->fast) {
    // The fast path draws no geometry of its own, but the atomic still needs one with a material
    // to go through its pipeline, so an empty one with a unit sphere is made.
    RpGeometry* geo = RpGeometryCreate(0, 0, 0);
    if (!geo) return FALSE;
    RpMaterial* m = RpMaterialCreate();
    if (!m) {
      RpGeometryDestroy(geo);
      return FALSE;
    }
    m->surfaceProps = {0.3f, 1.0f, 1.0f};
    const bool added = _rpMaterialListAppendMaterial(&geo->matList, m) >= 0;
    // The material list holds its own reference, so the one from creation is dropped here whether
    // or not the append worked. The geometry is released the same way once the atomic has it.
    RpMaterialDestroy(m);
    geo->morphTarget[0].boundingSphere = {{0, 0, 0}, 1.0f};
    if (!added || !RpGeometryUnlock(geo)) {
      RpGeometryDestroy(geo);
      return FALSE;
    }
    geo->morphTarget[0].boundingSphere = {{0, 0, 0}, 1.0f};
    RpAtomicSetGeometry(a, geo, rpATOMICSAMEBOUNDINGSPHERE);
    RpGeometryDestroy(geo);
    t->cb.instance = _rpPTankSkyFastInstance;
    std::memset(&t->insSlots, 0, sizeof t->insSlots);
    a->pipeline = g ? g->fastPipe : nullptr;
    if (!(platFlags & rpPTANKSKYFLAGNODATA)) _rpPTankSkySetData(a, first);
    return TRUE;
  }
  // A missing pipeline is treated like an unsuitable tank: the next path is tried, down to the
  // generic one. Data pointers are set before the create call in each branch.
  if (!(platFlags & rpPTANKSKYFLAGGENERIC) && !(dataFlags & ~k2DGenFlags) && g && g->gen2DObjPipe) {
    if (!(platFlags & rpPTANKSKYFLAGNODATA)) _rpPTankSkySetData(a, first);
    if (!_rpPTankSkyspr2dgenCreate(a, maxPCount)) return FALSE;
    _rpPTankSkyspr2dgenSelect(a);
    return TRUE;
  }
  if (!(platFlags & rpPTANKSKYFLAGGENERIC) && !(dataFlags & ~k3DGenFlags) && g && g->gen3DObjPipe) {
    if (!(platFlags & rpPTANKSKYFLAGNODATA)) _rpPTankSkySetData(a, first);
    if (!_rpPTankSkyspr3dgenCreate(a, maxPCount)) return FALSE;
    _rpPTankSkyspr3dgenSelect(a);
    return TRUE;
  }
  // The generic geometry addresses its vertices with 16-bit indices: four a particle.
  if (maxPCount > rpPTANKGENMAXPARTICLES) {
    rwErrorRecord(E_RW_BADPARAM);
    return FALSE;
  }
  if (!(platFlags & rpPTANKSKYFLAGNODATA)) _rpPTankSkySetData(a, first);
  if (!_rpPTankGenCreate(a, maxPCount, dataFlags)) return FALSE;
  a->pipeline = g ? g->genObjPipe : nullptr;
  t->cb.render = _rpPTankGENRenderCallBack;
  return TRUE;
}

// ---------------------------------------------------------------- buffers

RwBool RpPTankAtomicSkySwapFrames(RpAtomic* a) {
  RpPTankSkyRecord* r = _rpPTankSkyRecord(a);
  if (!r || !r->fast) return TRUE;
  r->currentBuffer = r->currentBuffer >= r->lastBuffer ? 0 : r->currentBuffer + 1;
  RpPTankData* d = &ext(a)->publicData;
  for (RwInt32 k = 0; k < rpPTANKKINDS; ++k) d->clusters[k].data = r->pointers[r->currentBuffer][k];
  return r->buffers[r->currentBuffer].pending.inFlight == 0 ? TRUE : FALSE;
}

// The flag must be exactly one kind; a combination matches nothing and gives null. Outside the
// fast path there is no second buffer, so the current data is returned, as it is for a fast tank
// with one buffer.
RwUInt8* RpPTankAtomicSkyGetPreviousBuffer(RpAtomic* a, RwUInt32 dataFlag) {
  RpPTankAtomicExtPrv* t = ext(a);
  RwInt32 kind = -1;
  for (RwInt32 k = 0; k < rpPTANKKINDS; ++k)
    if (rpPTankKindFlag[k] == dataFlag) kind = k;
  if (kind < 0) return nullptr;
  if (isClone(t)) {
    RpPTankLockStruct v;
    return RpPTankAtomicLock(a, &v, dataFlag, rpPTANKLFLAGWRITE) ? v.data : nullptr;
  }
  auto* r = static_cast<RpPTankSkyRecord*>(t->publicData.userData);
  if (r && r->fast) {
    const RwInt32 prev = r->currentBuffer == 0 ? r->lastBuffer : r->currentBuffer - 1;
    return r->pointers[prev][kind];
  }
  return t->publicData.clusters[kind].data;
}

void _rpPTankSkyWaitForDispatch(RpAtomic* a) {
  RpPTankSkyRecord* r = _rpPTankSkyRecord(a);
  if (!r || !r->fast) return;
  // Two swaps of the manager's buffers retire everything queued before them. With the manager
  // closed nothing is queued any more.
  for (RwUInt32 b = 0; b < buffersOf(r); ++b) {
    // A buffer with neither mark is skipped, so a tank that was not drawn lately costs no swap.
    if (r->buffers[b].pending.inFlight == 0 && r->buffers[b].pending.inThisBuffer == 0) continue;
    if (!_rwDMAIsOpen()) break;
    _rwDMAForceBufferSwap();
    _rwDMAForceBufferSwap();
  }
}

// Frees the cached resource entries only; the record and data belong to the block and are left
// alone. Clearing each pointer makes a second call harmless.
void _rpPTankSkyDestroy(RpAtomic* a) {
  RpPTankSkyRecord* r = _rpPTankSkyRecord(a);
  if (!r) return;
  for (void*& e : r->resEntries)
    if (e) {
      RwResourcesFreeResEntry(static_cast<RwResEntry*>(e));
      e = nullptr;
    }
}

// ---------------------------------------------------------------- GS register images

namespace {

// Modes without a case become source alpha here and one minus source alpha in destIndex, so two
// unlisted modes together give 0x44, ordinary alpha blending.
RwInt32 sourceIndex(RwInt32 mode) {
  switch (mode) {
    case 1: return 0;
    case 2: return 1;
    case 6: return 3;
    case 7: return 4;
    case 8: return 5;
    default: return 2;
  }
}
RwInt32 destIndex(RwInt32 mode) {
  switch (mode) {
    case 1: return 0;
    case 2: return 1;
    case 5: return 2;
    case 7: return 4;
    case 8: return 5;
    default: return 3;
  }
}

RpPTankSkyRecord* recordOf(RpPTankData* d) { return static_cast<RpPTankSkyRecord*>(d->userData); }

}  // namespace

// Turns the two blend modes into a GS ALPHA image. On an unavailable pair it returns FALSE and the
// record keeps its previous image. As an example, source alpha over one is 0x48: source minus
// zero, times source alpha, plus destination.
RwBool _rpPTankSkySetupRenderStateBlend(RpPTankData* d) {
  // ALPHA by destination (rows) and source (columns) factor: 0 zero, 1 one, 2 source alpha, 3 one
  // minus source alpha, 4 destination alpha, 5 one minus destination alpha; -1: not available.
  static constexpr RwInt32 skyBlendStates[6][6] = {
      {0x8A, 0x0A, 0x88, 0x02, 0x98, 0x12}, {0x4A, 0x68, 0x48, -1, 0x58, -1}, {0x89, 0x09, -1, 0x01, -1, -1},
      {0x46, -1, 0x44, -1, -1, -1},         {0x99, 0x19, -1, -1, -1, 0x11},   {0x56, -1, -1, -1, 0x54, -1},
  };
  const RwInt32 s = sourceIndex(d->srcBlend), t = destIndex(d->dstBlend);
  const RwInt32 v = skyBlendStates[t][s];
  if (v < 0) return FALSE;
  RwUInt64 alpha = RwUInt64(v);
  // One plus one is the only entry that multiplies by the register's fixed value, so that value
  // must be given: 0x80 stands for 1.0.
  if (s == 1 && t == 1) alpha |= RwUInt64(0x80) << 32;
  recordOf(d)->alpha = alpha;
  return TRUE;
}

// Each axis must be wrap (1) or clamp (3); anything else returns FALSE and leaves the old image.
// Wrap in u with clamp in v gives 4. Without a texture there is nothing to address and the image
// stays as it is.
RwBool _rpPTankSkySetupRenderStateAddress(RpPTankData* d, RwTexture* texture) {
  if (!texture) return TRUE;
  RwUInt64 clamp = 0;
  const RwUInt32 u = (texture->filterAddressing >> 8) & 0xF, v = (texture->filterAddressing >> 12) & 0xF;
  if (u == 3)
    clamp |= 1;
  else if (u != 1)
    return FALSE;
  if (v == 3)
    clamp |= 4;
  else if (v != 1)
    return FALSE;
  recordOf(d)->clamp = clamp;
  return TRUE;
}

RwBool _rpPTankSkySetupRenderStateRaster(RpPTankData* d, RwTexture* texture) {
  RpPTankSkyRecord* r = recordOf(d);
  constexpr RwUInt64 kDepthTest = RwUInt64(7) << 16;
  // The depth-test bits come from the device's current state, the rest from the record, so a
  // change of depth testing reaches the tank each time this runs.
  RwUInt64 test = (r->test & ~kDepthTest) | (skyTest_1 & kDepthTest);
  RwRaster* raster = texture ? texture->raster : nullptr;
  if (raster) {
    // If the texture cache refuses the raster, TEX1 and the alpha-test bit keep their last values
    // and only the depth bits are renewed.
    if (RpSkyTexCacheAccessRaster(raster, 1)) {
      RwUInt64 tex1 = 0;
      RpSkyTexCalcTex1(raster, &tex1, RwInt32(texture->filterAddressing & 0xFF));
      // Format 6 is 888, which has no alpha to test, so the test is switched off for it and on for
      // the others.
      r->tex1 = tex1;
      if ((raster->cFormat & 0xF) == 6)
        test &= ~RwUInt64(1);
      else
        test |= 1;
      // All ones is an address no raster has, so a comparison with a real raster cannot match it.
      if (raster->depth < 9) skyTextureRaster = reinterpret_cast<RwRaster*>(~std::uintptr_t(0));
    }
  } else {
    r->tex1 = 0;
    test &= ~RwUInt64(1);
  }
  r->test = test;
  return TRUE;
}

// ---------------------------------------------------------------- scratch-pad fills and copies

namespace {

constexpr RwUInt32 kSPRBytes = 16384;
// 1024 quadwords are the whole 16 KB scratch pad, the most one piece can carry.
constexpr RwUInt32 kPieceQW = 1024;

void waitChannel(RwUInt32 base) {
  while (ee_reg_read32(base + DMA_CHCR) & CHCR_STR) {
  }
}

// The channel starts on the write to CHCR, so address, offset and count go first. It returns only
// when the transfer has ended, which lets callers reuse the scratch pad at once. DMA works in
// quadwords, so memory must be 16-byte aligned.
void sprTransfer(RwUInt32 base, RwUInt32 memory, RwUInt32 sprOffset, RwUInt32 qwc) {
  ee_reg_write32(base + DMA_MADR, memory);
  ee_reg_write32(base + DMA_SADR, sprOffset);
  ee_reg_write32(base + DMA_QWC, qwc);
  ee_reg_write32(base + DMA_CHCR, CHCR_STR);
  waitChannel(base);
}

// The scratch pad is the instancers' alone while they run: what the packet builder has there goes out
// first.
void sprBegin() {
  _rwDMAFreeSPR();
  // DMA goes past the data cache. Dirty lines must reach memory first, or the transfer would read
  // old source bytes, and a later write-back could cover what it wrote.
  FlushCache(0);
  waitChannel(DMA_FROMSPR_BASE);
  waitChannel(DMA_TOSPR_BASE);
}

// Fills `bytes` from dst with a pattern of 16 or 32 bytes (qw quadwords) by the scratch pad.
void sprFill(RwUInt8* dst, RwUInt32 bytes, const RwUInt8* pattern, RwUInt32 patternBytes) {
  sprBegin();
  RwUInt8* spr = ee_scratchpad();
  for (RwUInt32 at = 0; at < kSPRBytes; at += patternBytes) std::memcpy(spr + at, pattern, patternBytes);
  // Whole patterns only go by DMA, so the pattern keeps its phase from piece to piece.
  RwUInt32 qw = (bytes / patternBytes) * (patternBytes / 16);
  RwUInt32 done = 0;
  while (qw > 0) {
    const RwUInt32 n = qw < kPieceQW ? qw : kPieceQW;
    sprTransfer(DMA_FROMSPR_BASE, ee_addr(dst + done), 0, n);
    done += n * 16;
    qw -= n;
  }
  // done is a whole number of patterns, so the tail begins again at the pattern's first byte.
  for (RwUInt32 at = done; at < bytes; ++at) dst[at] = pattern[(at - done) % patternBytes];
}

}  // namespace

// The tail below a whole pattern is written by the processor up to the last byte asked for and no
// further, in the pattern's phase.
void _rptankscrMemSet32(void* dst, RwUInt32 bytes, RwUInt32 pattern) {
  RwUInt8 p[16];
  for (int i = 0; i < 4; ++i) std::memcpy(p + 4 * i, &pattern, 4);
  sprFill(static_cast<RwUInt8*>(dst), bytes, p, 16);
}

void _rptankscrMemSet64(void* dst, RwUInt32 bytes, const void* pattern) {
  RwUInt8 p[16];
  std::memcpy(p, pattern, 8);
  std::memcpy(p + 8, pattern, 8);
  sprFill(static_cast<RwUInt8*>(dst), bytes, p, 16);
}

void _rptankscrMemSet128(void* dst, RwUInt32 bytes, const void* pattern) {
  sprFill(static_cast<RwUInt8*>(dst), bytes, static_cast<const RwUInt8*>(pattern), 16);
}

void _rptankscrMemSet256(void* dst, RwUInt32 bytes, const void* pattern) {
  sprFill(static_cast<RwUInt8*>(dst), bytes, static_cast<const RwUInt8*>(pattern), 32);
}

// Copies through the scratch pad in pieces of up to 16 KB, in and then out, each transfer finished
// before the next. 40010 bytes go as 1024, 1024 and 452 quadwords, with the last 10 bytes copied
// by the processor. Both addresses must be 16-byte aligned for the DMA part.
void _rptankscrMemCopy(void* dst, const void* src, RwUInt32 bytes) {
  sprBegin();
  auto* out = static_cast<RwUInt8*>(dst);
  const auto* in = static_cast<const RwUInt8*>(src);
  RwUInt32 qw = bytes / 16, done = 0;
  while (qw > 0) {
    const RwUInt32 n = qw < kPieceQW ? qw : kPieceQW;
    sprTransfer(DMA_TOSPR_BASE, ee_addr(in + done), 0, n);
    sprTransfer(DMA_FROMSPR_BASE, ee_addr(out + done), 0, n);
    done += n * 16;
    qw -= n;
  }
  if (bytes > done) std::memcpy(out + done, in + done, bytes - done);
}

void _rpPTankSkyRegisterPrograms() {
  vu1_register_ptank_programs();
  for (SkyVU1Program* p : {&spruv2pcPER, &spruv2pcSTPER, &spruv2vcPER, &spruv4pcPER, &spruv4vcPER, &rotuv2pcPER,
                           &rotuv2vcPER, &rotuv4pcPER, &rotuv4vcPER})
    skyVU1ProgramMakeChunk(p);
}

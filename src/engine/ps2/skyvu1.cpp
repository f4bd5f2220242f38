// VU1 set-up and immediate-mode 2D: the constant block and its per-camera values, the packets that
// feed the 2D microprograms, and the microprograms themselves as routines of the virtual VU1.
#include "engine/ps2/skyvu1.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/memory.h"
#include "engine/core/rwplugin.h"
#include "engine/ps2/badma.h"
#include "engine/ps2/skydevice.h"
#include "engine/ps2/skyraster.h"
#include "engine/ps2/vu1g3.h"
#include "platform/gs/gs.h"
#include "platform/vu1/vu1.h"

SkyVec4 skyClipVect1, skyClipVect2, skyCClipVect1, skyCClipVect2;
SkyVec4 vu1DataXYZScale, vu1DataXYZShift, vu1DataOffset3D, vu1DataOffset2D, xMaxYMax128;
RwInt32 farFogPlane;

SkyQW dma1Header128, dma1End128, prologHeader2D128, flushCmd128, baseOffsetCmd128, runCmd128, contCmd128,
    unmaskCmd128, gifTag128;
SkyVec4 colScaleTexCmd128, colScaleNoTexCmd128;
RwInt32 maxCopyTriPacketSize, maxCopyLinePacketSize;
RwUInt32 skyUploadedCode;

SkyVU1Program vu1im2dll = {"vu1im2dll", 62, 0};
SkyVU1Program vu1im2dtl = {"vu1im2dtl", 76, 0};
SkyVU1Program vu1nfim2dll = {"vu1nfim2dll", 41, 0};
SkyVU1Program vu1nfim2dtl = {"vu1nfim2dtl", 47, 0};

const SkyDispatchModel dispatchModel2DFog = {open2DVU1Pkt, &vu1im2dll, &vu1im2dtl};
const SkyDispatchModel dispatchModel2DNoFog = {open2DVU1Pkt, &vu1nfim2dll, &vu1nfim2dtl};

namespace {

constexpr f32 kGuard = 2047.9373779296875f;  // one float step below 2047.9375
constexpr RwUInt32 kBatch = 16;

f32 nearest(double v) { return f32(v); }

SkyQW qw(u32 a, u32 b, u32 c, u32 d) { return SkyQW{{a, b, c, d}}; }

// ---------------------------------------------------------------- the 2D microprograms
//
// Each reads only what a 2D packet loads: the batch at TOP (ITOP primitives of two or three
// vertices, four quadwords each), and the prolog at 0x3F9-0x3FB (the 2D offset, the GIF tag
// template with the primitive, the colour scale). It writes the GS packet after the batch, in the
// same half of the double buffer, and kicks it through PATH1.

// Quadword qaddr of data memory (addresses wrap at 1024 quadwords).
inline u8* qwAt(u8* mem, u32 qaddr) { return mem + (qaddr & 0x3FF) * 16; }

void writeQW(u8* mem, u32 qaddr, u32 a, u32 b, u32 c, u32 d) {
  u32 w[4] = {a, b, c, d};
  std::memcpy(qwAt(mem, qaddr), w, 16);
}

#if !defined(__SSE2__)
u32 floatBits(f32 f) {
  u32 u;
  std::memcpy(&u, &f, 4);
  return u;
}

// The VU's float-to-integer conversion: truncation, saturating.
s32 ftoi(f32 f) {
  if (!(f == f)) return 0;
  if (f >= 2147483520.0f) return 0x7FFFFFFF;
  if (f <= -2147483648.0f) return s32(0x80000000u);
  return s32(f);
}
// ftoi clamped to [0, hi]: the value pinned first (NaN going to 0) and then truncated gives the
// same integer, since hi is a whole number a float holds exactly.
u32 clampedInt(f32 f, f32 hi) {
  f = f > 0.0f ? f : 0.0f;
  f = f < hi ? f : hi;
  return u32(f);
}
#endif

// One vertex (position, texture coordinates, colour at `in`) as ST, RGBAQ and XYZF2 quadwords at
// `out`.
u32 emitVertex(u8* mem, u32 in, u32 out, const f32 offset[4], const f32 scale[4], bool fog) {
#if defined(__SSE2__)
  // The scalar conversions below, a lane each: the same products and sums, then truncation, with
  // the cases where the SSE conversion gives 0x80000000 put right (ftoi's saturation to 0x7FFFFFFF,
  // whose low half is 0xFFFF; below the range and not-a-number the low half is 0 either way).
  const __m128 pos = _mm_loadu_ps(reinterpret_cast<const f32*>(qwAt(mem, in)));
  const __m128 tex = _mm_loadu_ps(reinterpret_cast<const f32*>(qwAt(mem, in + 1)));
  const __m128 col = _mm_loadu_ps(reinterpret_cast<const f32*>(qwAt(mem, in + 2)));
  const __m128i lanes01 = _mm_set_epi32(0, 0, -1, -1), lane2 = _mm_set_epi32(0, -1, 0, 0);
  const __m128 q = _mm_shuffle_ps(tex, tex, _MM_SHUFFLE(2, 2, 2, 2));
  const __m128i st = _mm_or_si128(_mm_and_si128(_mm_castps_si128(_mm_mul_ps(tex, q)), lanes01),
                                  _mm_and_si128(_mm_castps_si128(tex), lane2));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(qwAt(mem, out)), st);
  const __m128 c = _mm_mul_ps(col, _mm_loadu_ps(scale));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(qwAt(mem, out + 1)),
                   _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(c, _mm_setzero_ps()), _mm_set1_ps(255.0f))));
  const __m128 xy = _mm_mul_ps(_mm_add_ps(pos, _mm_loadu_ps(offset)), _mm_set1_ps(16.0f));
  const __m128i big = _mm_castps_si128(_mm_cmpge_ps(xy, _mm_set1_ps(2147483520.0f)));
  const __m128i xyi = _mm_and_si128(_mm_or_si128(_mm_cvttps_epi32(xy), big), _mm_set1_epi32(0xFFFF));
  const __m128 hi = _mm_set_ps(255.0f, 16777215.0f, 0.0f, 0.0f);
  const __m128i zf = _mm_slli_epi32(_mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(pos, _mm_setzero_ps()), hi)), 4);
  // A 2D packet loads no fog constants: the fog programs take the vertex's camera-space z word as
  // the fog coefficient itself (255 no fog, 0 full fog).
  const __m128i zfMask = fog ? _mm_set_epi32(-1, -1, 0, 0) : lane2;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(qwAt(mem, out + 2)),
                   _mm_or_si128(_mm_and_si128(xyi, lanes01), _mm_and_si128(zf, zfMask)));
  return out + 3;
#else
  f32 pos[4], tex[4], col[4];
  std::memcpy(pos, qwAt(mem, in), 16);
  std::memcpy(tex, qwAt(mem, in + 1), 16);
  std::memcpy(col, qwAt(mem, in + 2), 16);
  writeQW(mem, out, floatBits(tex[0] * tex[2]), floatBits(tex[1] * tex[2]), floatBits(tex[2]), 0);
  writeQW(mem, out + 1, clampedInt(col[0] * scale[0], 255.0f), clampedInt(col[1] * scale[1], 255.0f),
          clampedInt(col[2] * scale[2], 255.0f), clampedInt(col[3] * scale[3], 255.0f));
  u32 x = u32(ftoi((pos[0] + offset[0]) * 16.0f)) & 0xFFFF;
  u32 y = u32(ftoi((pos[1] + offset[1]) * 16.0f)) & 0xFFFF;
  u32 zf = clampedInt(pos[2], 16777215.0f) << 4;
  // A 2D packet loads no fog constants: the fog programs take the vertex's camera-space z word as
  // the fog coefficient itself (255 no fog, 0 full fog).
  u32 f = fog ? clampedInt(pos[3], 255.0f) << 4 : 0;
  writeQW(mem, out + 2, x, y, zf, f);
  return out + 3;
#endif
}

u32 runIm2D(Vu1Run& run, u32 verticesPerPrim, bool fog) {
  const u32 n = run.itop;
  u8* const mem = vu1_data_mem();
  f32 offset[4], scale[4];
  std::memcpy(offset, qwAt(mem, 0x3F9), 16);
  u64 tag[2];
  std::memcpy(tag, qwAt(mem, 0x3FA), 16);
  std::memcpy(scale, qwAt(mem, 0x3FB), 16);
  const u32 in = run.top;
  const u32 out = in + n * verticesPerPrim * 4;
  u32 o = out;
  const u64 prim = (tag[0] >> 47) & 0x7FF;
  const u64 regs = tag[1];
  auto putTag = [&](u32 nloop, bool eop) {
    u64 t = u64(nloop) | u64(eop ? 1 : 0) << 15 | u64(1) << 46 | prim << 47 | u64(3) << 60;
    writeQW(mem, o++, u32(t), u32(t >> 32), u32(regs), u32(regs >> 32));
  };
  if (n == 0) return 0;
  if (verticesPerPrim == 2) {
    // Lines: one primitive type for all, so one tag.
    putTag(2 * n, true);
    for (u32 i = 0; i < 2 * n; ++i) o = emitVertex(mem, in + 4 * i, o, offset, scale, fog);
  } else {
    // Triangles with the fan primitive: a tag per triangle starts each one afresh.
    for (u32 i = 0; i < n; ++i) {
      putTag(3, i + 1 == n);
      for (u32 j = 0; j < 3; ++j) o = emitVertex(mem, in + 4 * (3 * i + j), o, offset, scale, fog);
    }
  }
  vu1_xgkick(out);
  return 0;
}

u32 progIm2DLines(Vu1Run& run) { return runIm2D(run, 2, true); }
u32 progIm2DTris(Vu1Run& run) { return runIm2D(run, 3, true); }
u32 progIm2DLinesNoFog(Vu1Run& run) { return runIm2D(run, 2, false); }
u32 progIm2DTrisNoFog(Vu1Run& run) { return runIm2D(run, 3, false); }

}  // namespace

RwBool skyVU1ProgramMakeChunk(SkyVU1Program* p) {
  if (p->chunk) return TRUE;
  std::vector<u8> bytes = vu1_program_chunk(p->name, p->pairs, p->loadAddr);
  void* block = custom_malloc(u32(bytes.size() + 16), 0x40411, "skyvu1", __LINE__);
  if (!block) return FALSE;
  u32 at = (ee_addr(block) + 15) & ~15u;
  std::memcpy(ee_ptr<void>(at), bytes.data(), bytes.size());
  p->chunk = at;
  return TRUE;
}

namespace {

// ---------------------------------------------------------------- 2D packets

const SkyDispatchModel* currentModel() { return (skyTransType & 1) ? &dispatchModel2DFog : &dispatchModel2DNoFog; }

RwUInt32 gMaxPrims(bool tri) { return RwUInt32(tri ? maxCopyTriPacketSize : maxCopyLinePacketSize); }

// Writes p primitives whose vertex j of primitive i is vertexOf(i, j), in packets of at most 39
// primitives cut into batches of 16.
template <typename VertexOf>
void emitPrims(const SkyDispatchModel* model, bool tri, RwUInt32 p, VertexOf vertexOf) {
  const RwUInt32 vpp = tri ? 3 : 2, k = 4 * vpp;
  SkyVU1Program* program = tri ? model->triProgram : model->lineProgram;
  RwUInt32 done = 0;
  while (done < p) {
    RwUInt32 m = std::min(p - done, gMaxPrims(tri));
    if (!model->open(3, k, m, tri ? 5 : 1, program)) return;
    for (RwUInt32 b = 0; b < m; b += kBatch) {
      RwUInt32 n = std::min(kBatch, m - b);
      rwDMAPktPut(0x10000000u | (k * n + 2), 0, 0x04000000u | n, 0x01000404u);
      rwDMAPktPut(0x20000000u, 0xC000C000u, 0, 0x7C008000u | (((k * n) & 0xFF) << 16));
      for (RwUInt32 i = 0; i < n; ++i)
        for (RwUInt32 j = 0; j < vpp; ++j) {
          std::memcpy(ee_ptr<void>(_rwDMAPktPtr), vertexOf(done + b + i, j), sizeof(RwIm2DVertex));
          _rwDMAPktPtr += sizeof(RwIm2DVertex);
        }
      rwDMAPktPutQW(b == 0 ? &runCmd128 : &contCmd128);
    }
    closeAndDispatchVU1Packet();
    done += m;
  }
}

// Strip primitive i (counted across packets): (i, i+1, i+2), the odd ones turned round.
inline RwInt32 stripVertex(RwUInt32 i, RwUInt32 j) {
  static const RwInt32 even[3] = {0, 1, 2}, odd[3] = {0, 2, 1};
  return RwInt32(i) + ((i & 1) ? odd[j] : even[j]);
}
inline RwInt32 fanVertex(RwUInt32 i, RwUInt32 j) { return j == 0 ? 0 : RwInt32(i + j); }

void addCopyVU1PrimLineList(const SkyDispatchModel* m, const RwIm2DVertex* v, RwInt32 n) {
  if (n < 2) return;
  emitPrims(m, false, RwUInt32(n / 2), [v](RwUInt32 i, RwUInt32 j) { return &v[2 * i + j]; });
}
void addCopyVU1PrimPolyLine(const SkyDispatchModel* m, const RwIm2DVertex* v, RwInt32 n) {
  if (n < 2) return;
  emitPrims(m, false, RwUInt32(n - 1), [v](RwUInt32 i, RwUInt32 j) { return &v[i + j]; });
}
void addCopyVU1PrimTriList(const SkyDispatchModel* m, const RwIm2DVertex* v, RwInt32 n) {
  if (n < 3) return;
  emitPrims(m, true, RwUInt32(n / 3), [v](RwUInt32 i, RwUInt32 j) { return &v[3 * i + j]; });
}
void addCopyVU1PrimTriStrip(const SkyDispatchModel* m, const RwIm2DVertex* v, RwInt32 n) {
  if (n < 3) return;
  emitPrims(m, true, RwUInt32(n - 2), [v](RwUInt32 i, RwUInt32 j) { return &v[stripVertex(i, j)]; });
}
void addCopyVU1PrimTriFan(const SkyDispatchModel* m, const RwIm2DVertex* v, RwInt32 n) {
  if (n < 3) return;
  emitPrims(m, true, RwUInt32(n - 2), [v](RwUInt32 i, RwUInt32 j) { return &v[fanVertex(i, j)]; });
}

void addCopyVU1IndPrimLineList(const SkyDispatchModel* m, const RwIm2DVertex* v, const RwImVertexIndex* x, RwInt32 n) {
  if (n < 2) return;
  emitPrims(m, false, RwUInt32(n / 2), [v, x](RwUInt32 i, RwUInt32 j) { return &v[x[2 * i + j]]; });
}
void addCopyVU1IndPrimPolyLine(const SkyDispatchModel* m, const RwIm2DVertex* v, const RwImVertexIndex* x, RwInt32 n) {
  if (n < 2) return;
  emitPrims(m, false, RwUInt32(n - 1), [v, x](RwUInt32 i, RwUInt32 j) { return &v[x[i + j]]; });
}
void addCopyVU1IndPrimTriList(const SkyDispatchModel* m, const RwIm2DVertex* v, const RwImVertexIndex* x, RwInt32 n) {
  if (n < 3) return;
  emitPrims(m, true, RwUInt32(n / 3), [v, x](RwUInt32 i, RwUInt32 j) { return &v[x[3 * i + j]]; });
}
void addCopyVU1IndPrimTriStrip(const SkyDispatchModel* m, const RwIm2DVertex* v, const RwImVertexIndex* x, RwInt32 n) {
  if (n < 3) return;
  emitPrims(m, true, RwUInt32(n - 2), [v, x](RwUInt32 i, RwUInt32 j) { return &v[x[stripVertex(i, j)]]; });
}
void addCopyVU1IndPrimTriFan(const SkyDispatchModel* m, const RwIm2DVertex* v, const RwImVertexIndex* x, RwInt32 n) {
  if (n < 3) return;
  emitPrims(m, true, RwUInt32(n - 2), [v, x](RwUInt32 i, RwUInt32 j) { return &v[x[fanVertex(i, j)]]; });
}

}  // namespace

const SkyAddCopyVU1PrimFunc SkyAddCopyVU1PrimFuncArray[5] = {
    addCopyVU1PrimLineList, addCopyVU1PrimPolyLine, addCopyVU1PrimTriList, addCopyVU1PrimTriStrip,
    addCopyVU1PrimTriFan};
const SkyAddCopyVU1IndPrimFunc SkyAddCopyVU1IndPrimFuncArray[5] = {
    addCopyVU1IndPrimLineList, addCopyVU1IndPrimPolyLine, addCopyVU1IndPrimTriList, addCopyVU1IndPrimTriStrip,
    addCopyVU1IndPrimTriFan};

void addCopyVU1Line(const SkyDispatchModel* m, const RwIm2DVertex* v1, const RwIm2DVertex* v2) {
  const RwIm2DVertex* v[2] = {v1, v2};
  emitPrims(m, false, 1, [&v](RwUInt32, RwUInt32 j) { return v[j]; });
}

void addCopyVU1Triangle(const SkyDispatchModel* m, const RwIm2DVertex* v1, const RwIm2DVertex* v2,
                        const RwIm2DVertex* v3) {
  const RwIm2DVertex* v[3] = {v1, v2, v3};
  emitPrims(m, true, 1, [&v](RwUInt32, RwUInt32 j) { return v[j]; });
}

RwBool open2DVU1Pkt(RwUInt32, RwUInt32 qwPerPrim, RwUInt32 primCount, RwUInt32 gsPrim, SkyVU1Program* program) {
  const bool resident = program->chunk && skyUploadedCode == program->chunk;
  RwUInt32 size = 3 * ((primCount + kBatch - 1) / kBatch) + qwPerPrim * primCount + 22 - (resident ? 1 : 0);
  if (!_rwDMAOpenVIFPkt(0, size)) return FALSE;
  rwDMAPktPutQW(&dma1Header128);
  rwDMAPktPut(0x01000404u, 0, 0x11000000u, 0);
  rwDMAPktPutQW(&prologHeader2D128);
  rwDMAPktPutQW(&vu1DataOffset2D);
  // The template's PRIM field is replaced, not added to: the 3D pipelines keep their last mesh's
  // primitive in the template, and a triangle list OR-ed into a fan would be no primitive at all.
  SkyQW tag = gifTag128;
  tag.w[1] = (tag.w[1] & ~(0x7FFu << 15)) | u32((skyPrim_State | gsPrim) & 0x7FF) << 15;
  rwDMAPktPutQW(&tag);
  rwDMAPktPutQW((skyPrim_State & 0x10) ? &colScaleTexCmd128 : &colScaleNoTexCmd128);
  rwDMAPktPutQW(&dma1Header128);
  rwDMAPktPutQW(&baseOffsetCmd128);
  if (!resident && program->chunk) {
    rwDMAPktPut(0x50000000u, program->chunk, 0, 0);
    skyUploadedCode = program->chunk;
  }
  return TRUE;
}

void closeAndDispatchVU1Packet() {
  rwDMAPktPutQW(&dma1Header128);
  rwDMAPktPut(0x11000000u, 0, 0, 0);
  rwDMAPktPutQW(&dma1End128);
  rwDMAPktPutQW(&unmaskCmd128);
}

// Immediate-mode 2D draws nothing once the engine has stopped: its DMA buffers have been given back.
RwBool SkyIm2DRenderLine(RwIm2DVertex* vertices, RwInt32, RwInt32 vert1, RwInt32 vert2) {
  if (!_rwDMAIsOpen()) return FALSE;
  addCopyVU1Line(currentModel(), &vertices[vert1], &vertices[vert2]);
  return TRUE;
}

RwBool SkyIm2DRenderTriangle(RwIm2DVertex* vertices, RwInt32, RwInt32 vert1, RwInt32 vert2, RwInt32 vert3) {
  if (!_rwDMAIsOpen()) return FALSE;
  addCopyVU1Triangle(currentModel(), &vertices[vert1], &vertices[vert2], &vertices[vert3]);
  return TRUE;
}

RwBool SkyIm2DRenderPrimitive(RwPrimitiveType primType, RwIm2DVertex* vertices, RwInt32 numVertices) {
  if (!_rwDMAIsOpen()) return FALSE;
  if (primType >= rwPRIMTYPELINELIST && primType <= rwPRIMTYPETRIFAN)
    SkyAddCopyVU1PrimFuncArray[primType - 1](currentModel(), vertices, numVertices);
  return TRUE;
}

RwBool SkyIm2DRenderIndexedPrimitive(RwPrimitiveType primType, RwIm2DVertex* vertices, RwInt32,
                                     RwImVertexIndex* indices, RwInt32 numIndices) {
  if (!_rwDMAIsOpen()) return FALSE;
  if (primType >= rwPRIMTYPELINELIST && primType <= rwPRIMTYPETRIFAN)
    SkyAddCopyVU1IndPrimFuncArray[primType - 1](currentModel(), vertices, indices, numIndices);
  return TRUE;
}

// ---------------------------------------------------------------- set-up

void skyRegisterIm2DPrograms() {
  vu1_register_program(vu1im2dll.name, progIm2DLines);
  vu1_register_program(vu1im2dtl.name, progIm2DTris);
  vu1_register_program(vu1nfim2dll.name, progIm2DLinesNoFog);
  vu1_register_program(vu1nfim2dtl.name, progIm2DTrisNoFog);
}

void _rwSkyOverloadPipelines() {
  RwDevice& d = RWSRCGLOBAL(dOpenDevice);
  d.fpIm2DRenderLine = reinterpret_cast<void*>(SkyIm2DRenderLine);
  d.fpIm2DRenderTriangle = reinterpret_cast<void*>(SkyIm2DRenderTriangle);
  d.fpIm2DRenderPrimitive = reinterpret_cast<void*>(SkyIm2DRenderPrimitive);
  d.fpIm2DRenderIndexedPrimitive = reinterpret_cast<void*>(SkyIm2DRenderIndexedPrimitive);
  initVu1DispatchStuff();
}

void _rwSkyUnOverloadPipelines() {}

void initVu1DispatchStuff() {
  dma1Header128 = dma1End128 = qw(0x10000001u, 0, 0, 0);
  prologHeader2D128 = qw(0x10000003u, 0, 0, 0x6C0303F9u);
  flushCmd128 = qw(0, 0, 0x11000000u, 0);
  baseOffsetCmd128 = qw(0x03000000u, 0x020001E1u, 0, 0);
  runCmd128 = qw(0x11000000u, 0x15000000u, 0, 0);
  contCmd128 = qw(0x10000000u, 0x17000000u, 0, 0);
  unmaskCmd128 = qw(0x11000000u, 0, 0, 0);
  gifTag128 = qw(1, 0x30004000u, 0x412, 0);
  const f32 half = nearest(0.502), one = nearest(1.0000392);
  colScaleTexCmd128 = {half, half, half, half};
  colScaleNoTexCmd128 = {one, one, one, half};
  const RwVideoMode* vm = skyVideoMode ? skyVideoMode : &customMode.draw;
  const s32 W = vm->width, H = vm->height;
  xMaxYMax128.x = f32(W) / (kGuard - f32(W >> 1));
  xMaxYMax128.y = f32(H) / (kGuard - f32(H >> 1));
  RwInt32 n = 0;
  while (32 + 3 * ((n + 1 + 15) / 16) + 12 * (n + 1) < 511) ++n;
  maxCopyTriPacketSize = maxCopyLinePacketSize = n;
  skyUploadedCode = 0;
  skyRegisterIm2DPrograms();
  skyRegisterG3Programs();
  for (SkyVU1Program* p : {&vu1im2dll, &vu1im2dtl, &vu1nfim2dll, &vu1nfim2dtl}) skyVU1ProgramMakeChunk(p);
}

void _rwSkyPipeSetupForCamera(RwCamera* camera) {
  const RwVideoMode* vm = skyVideoMode ? skyVideoMode : &customMode.draw;
  const s32 W = vm->width, H = vm->height;
  const f32 n = camera->nearPlane, f = camera->farPlane;
  f32 A, B;
  if (camera->projectionType == rwPERSPECTIVE) {
    A = -2.0f * f * n / (f - n);
    B = (f + n) / (f - n);
    skyTransType &= RwUInt8(~0x8);
  } else {
    A = -(f + n) / (f - n);
    B = 2.0f / (f - n);
    skyTransType |= 0x8;
  }
  f32 cx = kGuard - f32(W >> 1), cy = kGuard - f32(H >> 1);
  skyClipVect1 = {cx, 1.0f / cx, A, f};
  skyClipVect2 = {cy, 1.0f / cy, B, n};
  f32 ccx = f32((W >> 1) + 5), ccy = f32((H >> 1) + 5);
  skyCClipVect1 = {ccx, 1.0f / ccx, A, f};
  skyCClipVect2 = {ccy, 1.0f / ccy, B, n};
  RwRaster* r = camera->frameBuffer;
  RwRaster* parent = r->parent ? r->parent : r;
  vu1DataXYZScale = {f32(r->width), f32(r->height), camera->zScale, 0.0f};
  vu1DataXYZShift = {0.0f, 0.0f, camera->zShift, 0.0f};
  s32 X0 = r->nOffsetX + 2048 - parent->width / 2;
  s32 Y0 = r->nOffsetY + 2048 - parent->height / 2;
  vu1DataOffset3D = {f32(X0 + r->width / 2), f32(Y0 + r->height / 2), 0.0f, 0.0f};
  vu1DataOffset2D = {f32(X0), f32(Y0), 0.0f, 0.0f};
  f32 farPlane = useFarClip ? f : f32(farFogPlane);
  xMaxYMax128.z = -255.0f / (farPlane - camera->fogPlane);
  xMaxYMax128.w = farPlane;
}

RwBool openVU1SetupPktNew(const RwMatrix* transform, const void* extra, RwUInt32 extraCount) {
  const RwUInt32 U = transform ? 10 : 4;
  const RwUInt32 T = U + 3 + extraCount;
  if (!_rwDMAOpenVIFPkt(0, T + 2)) return FALSE;
  rwDMAPktPut(0x10000000u | T, 0, 0, 0);
  rwDMAPktPutQW(&flushCmd128);
  rwDMAPktPut(0, 0, 0x01000404u, 0x6C000000u | U << 16 | (transform ? 0x3F0u : 0x3F6u));
  if (transform) {
    const RwV3d* rows[4] = {&transform->right, &transform->up, &transform->at, &transform->pos};
    for (const RwV3d* row : rows) {
      SkyVec4 v{row->x, row->y, row->z, row->z};
      rwDMAPktPutQW(&v);
    }
    rwDMAPktPut(0, 0, 0, 0);
    rwDMAPktPut(0, 0, 0, 0);
  }
  rwDMAPktPutQW(&xMaxYMax128);
  rwDMAPktPutQW(&vu1DataXYZScale);
  rwDMAPktPutQW(&vu1DataXYZShift);
  rwDMAPktPutQW(&vu1DataOffset3D);
  rwDMAPktPutQW(&baseOffsetCmd128);
  const u8* e = static_cast<const u8*>(extra);
  for (RwUInt32 i = 0; i < extraCount; ++i) rwDMAPktPutQW(e + 16 * i);
  return TRUE;
}

// The rpPTankSkyIns instancers: the generic family's corners and values written in the 3D sprite
// generator's layout (a quadword of position a vertex, 4 bytes of colour, 8 of texture coordinates),
// with the constants and the vertex colours moved by the scratch pad when the destination is packed.
#include <cstring>

#include "particles/rpptank.h"

namespace {

// The fourth word of each position quadword is the generator's, not a coordinate: left at 0.
void clearW(RwUInt8* dst, RwInt32 stride, RwInt32 count) {
  const RwUInt32 zero = 0;
  // Four vertices a particle, each with its spare word at byte 12. Two particles at stride 16
  // touch offsets 12, 28 and so on up to 124.
  for (RwInt32 i = 0; i < 4 * count; ++i) std::memcpy(dst + size_t(stride) * size_t(i) + 12, &zero, 4);
}

}  // namespace

// Wraps a generic position instancer and then clears the spare words. The stride test matters:
// with packed 12-byte positions, byte 12 is already the x of the next vertex and would be wiped.
#define VOST_SKYPOS(name)                                                                                       \
  void rpPTankSkyInsPos##name(RwUInt8* dst, RwInt32 stride, const RwV3d* x, const RwV3d* y, RwInt32 count, \
                              RpPTankData* d) {                                                           \
    rpPTankGENInsPos##name(dst, stride, x, y, count, d);                                                  \
    if (stride >= 16) clearW(dst, stride, count);                                                         \
  }
VOST_SKYPOS(NCCSNR)
VOST_SKYPOS(CCCSNR)
VOST_SKYPOS(NCCSPR)
VOST_SKYPOS(CCCSPR)
VOST_SKYPOS(NCPSNR)
VOST_SKYPOS(CCPSNR)
VOST_SKYPOS(NCPSPR)
VOST_SKYPOS(CCPSPR)
VOST_SKYPOS(NCPM)
VOST_SKYPOS(CCPM)
#undef VOST_SKYPOS

void rpPTankSkyInsUV2(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  rpPTankGENInsUV2(dst, stride, count, d);
}
void rpPTankSkyInsUV4(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  rpPTankGENInsUV4(dst, stride, count, d);
}
// At stride 8 a particle's four corners are 32 contiguous bytes, exactly one pattern of the fill.
// Other strides need the generic writer to step over what lies between. Counts below 1 go there
// too, since -1 made unsigned and multiplied by 32 would ask for almost 4 GB.
void rpPTankSkyInsUV2C(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  if (stride != 8 || count < 1) {
    rpPTankGENInsUV2C(dst, stride, count, d);
    return;
  }
  const RwTexCoords& a = d->cUV[0];
  const RwTexCoords& b = d->cUV[1];
  // Two opposite corners are spread over four vertices. From (0,0) and (1,1) come (0,1), (1,1),
  // (1,0) and (0,0); this order must match that of the positions.
  const RwTexCoords quad[4] = {{a.u, b.v}, {b.u, b.v}, {b.u, a.v}, {a.u, a.v}};
  _rptankscrMemSet256(dst, RwUInt32(count) * 32, quad);
}
void rpPTankSkyInsUV4C(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  if (stride != 8 || count < 1) {
    rpPTankGENInsUV4C(dst, stride, count, d);
    return;
  }
  // The constant already holds four coordinate pairs, 32 bytes in vertex order, so it serves as
  // the pattern unchanged.
  _rptankscrMemSet256(dst, RwUInt32(count) * 32, d->cUV);
}
void rpPTankSkyInsColorPP(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  rpPTankGENInsColorPP(dst, stride, count, d);
}
// Copies in bulk only when both sides are packed: 4 bytes a vertex in the destination and 16 a
// particle in the source. Data in the structure layout has a larger stride as soon as it holds
// another kind, and then goes through the generic writer.
void rpPTankSkyInsColorPV(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  const RpPTankLockStruct& c = d->clusters[5];
  if (stride == 4 && c.data && c.stride == 16 && count > 0) {
    _rptankscrMemCopy(dst, c.data, RwUInt32(count) * 16);
    return;
  }
  rpPTankGENInsColorPV(dst, stride, count, d);
}
// One colour serves all four corners, so a packed particle is the same word four times, 16 bytes.
void rpPTankSkyInsColorPPC(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  if (stride != 4 || count < 1) {
    rpPTankGENInsColorPPC(dst, stride, count, d);
    return;
  }
  RwUInt32 c;
  std::memcpy(&c, &d->cColor, 4);
  _rptankscrMemSet32(dst, RwUInt32(count) * 16, c);
}
void rpPTankSkyInsColorPVC(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  if (stride != 4 || count < 1) {
    rpPTankGENInsColorPVC(dst, stride, count, d);
    return;
  }
  // The four corner colours make up one 16-byte pattern, repeated once for each particle.
  _rptankscrMemSet128(dst, RwUInt32(count) * 16, d->cVtxColor);
}
void rpPTankSkyInsNormals(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  rpPTankGENInsNormals(dst, stride, count, d);
}

// Lets the generic code choose the instancers first, then replaces each chosen one by its
// counterpart here. Slots are matched by function address, so one without a row in the tables
// keeps its generic function.
void _rpPTankSkyInstanceSelectCB(RpAtomic* a) {
  _rpPTankGENInstanceSelectCB(a);
  RpPTankInstanceSlots& s = RpPTankAtomicGetExt(a)->insSlots;
  struct Pair {
    RpPTankGENInstancePosCallBack gen, sky;
  };
  // A new generic position instancer needs a row here; without it the positions are still written,
  // but their fourth words are not cleared.
  static const Pair positions[] = {
      {rpPTankGENInsPosNCCSNR, rpPTankSkyInsPosNCCSNR}, {rpPTankGENInsPosCCCSNR, rpPTankSkyInsPosCCCSNR},
      {rpPTankGENInsPosNCCSPR, rpPTankSkyInsPosNCCSPR}, {rpPTankGENInsPosCCCSPR, rpPTankSkyInsPosCCCSPR},
      {rpPTankGENInsPosNCPSNR, rpPTankSkyInsPosNCPSNR}, {rpPTankGENInsPosCCPSNR, rpPTankSkyInsPosCCPSNR},
      {rpPTankGENInsPosNCPSPR, rpPTankSkyInsPosNCPSPR}, {rpPTankGENInsPosCCPSPR, rpPTankSkyInsPosCCPSPR},
      {rpPTankGENInsPosNCPM, rpPTankSkyInsPosNCPM},     {rpPTankGENInsPosCCPM, rpPTankSkyInsPosCCPM}};
  // No replacement appears on the generic side of a row, so going on after a match cannot swap a
  // slot twice.
  for (const Pair& p : positions)
    if (s.position == p.gen) s.position = p.sky;
  struct Other {
    RpPTankGENInstanceCallBack gen, sky;
  };
  static const Other others[] = {{rpPTankGENInsUV2, rpPTankSkyInsUV2},         {rpPTankGENInsUV4, rpPTankSkyInsUV4},
                                 {rpPTankGENInsUV2C, rpPTankSkyInsUV2C},       {rpPTankGENInsUV4C, rpPTankSkyInsUV4C},
                                 {rpPTankGENInsColorPP, rpPTankSkyInsColorPP}, {rpPTankGENInsColorPV, rpPTankSkyInsColorPV},
                                 {rpPTankGENInsColorPPC, rpPTankSkyInsColorPPC},
                                 {rpPTankGENInsColorPVC, rpPTankSkyInsColorPVC},
                                 {rpPTankGENInsNormals, rpPTankSkyInsNormals}};
  // The three slots share a callback type, so one table serves them all.
  for (const Other& o : others) {
    if (s.uv == o.gen) s.uv = o.sky;
    if (s.color == o.gen) s.color = o.sky;
    if (s.normals == o.gen) s.normals = o.sky;
  }
}

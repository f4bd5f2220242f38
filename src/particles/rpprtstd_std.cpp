// The standard emitter: its callback sets, creation, destruction, cloning, the start and end of an
// update, rendering, its stream data, the link to the particle tank that draws it, the emission and
// the per-particle update. Random steps and tank writes follow one fixed order, so two emitters with
// the same seed and properties give the same particles.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "engine/plugins/rpboundread.h"
#include "particles/rpprtstd.h"
#include "particles/rpptank.h"

namespace {

constexpr RwReal kPi = 3.1415927f;
constexpr RwReal kTwoPi = 6.2831855f;

rpPrtStdGlobals& G() { return _rpPrtStdGlobals; }

// Gives a typed pointer to a block in the emitter's record, or null when the offset is negative,
// which is how the offset look-ups report a block the class lacks.
template <typename T>
T* block(RpPrtStdEmitter* e, RwInt32 offset) {
  return offset < 0 ? nullptr : RPPRTSTDPROP<T>(e, offset);
}

// Searches the property table of the emitter's own class, so it holds for whichever emitter is
// given. The update and render callbacks use the offsets cached in the globals instead, and those
// must already be set for the emitter's class.
RwInt32 offsetIn(RpPrtStdEmitter* e, RwInt32 id) {
  return RpPrtStdPropTabGetPropOffset(e->emtClass->propTab, id);
}

// Float to integer by truncation, defined for every value (the console's conversion saturates).
RwInt32 truncInt(RwReal v) {
  // Only NaN differs from itself; it gives 0.
  if (!(v == v)) return 0;
  // 2147483520 is the largest float below 2 to the power 31. From there up the result is the
  // greatest integer, since casting a larger value would be undefined.
  if (v >= 2147483520.0f) return 0x7FFFFFFF;
  if (v <= -2147483648.0f) return RwInt32(0x80000000u);
  return RwInt32(v);
}

// Keeps the low eight bits, so a value out of range wraps instead of stopping at the end: 300
// gives 44 and -1 gives 255.
RwUInt8 colourByte(RwReal v) { return RwUInt8(truncInt(v) & 0xFF); }

// One random step of the emitter's seed.
struct Random {
  // A working copy: whoever makes a Random must store the seed back into the emitter, or the next
  // user repeats the same steps.
  RwUInt32 seed;
  RwReal next() {
    seed = rpPrtStdRandomStep(seed);
    return rpPrtStdRandomReal(seed);
  }
};

// Brings an angle back by one turn at most, so the input must lie within three half turns of zero.
// An angle of 4 gives about -2.283.
RwReal fold(RwReal a) {
  if (a >= kPi) return a - kTwoPi;
  if (a < -kPi) return a + kTwoPi;
  return a;
}

RwV3d cross(const RwV3d& a, const RwV3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Reads through the bytes of the emitter record still unread.
struct CallbackReader {
  RpBoundedReader r;
  // Takes over the count of unread bytes for the reader's lifetime. With no count set the bound is
  // 0. The shared count is stale until the destructor writes it back, which happens on every
  // return path, early failures included.
  explicit CallbackReader(RwStream* s) : r{s, _rpPrtStdStreamLeft ? *_rpPrtStdStreamLeft : 0u} {}
  ~CallbackReader() {
    if (_rpPrtStdStreamLeft) *_rpPrtStdStreamLeft = r.left;
  }
  // Stops at the first value that cannot be read; those before it are already stored in out.
  bool reals(RwReal* out, int n) {
    for (int i = 0; i < n; ++i)
      if (!r.real(out + i)) return false;
    return true;
  }
  // A chunk read by an engine reader, bounded: its bytes are taken first and read from memory.
  template <typename Fn>
  bool chunk(RwUInt32 type, Fn read) {
    RwUInt32 len;
    // The length must be known before the engine's reader runs, because that reader takes what it
    // wants from its stream. Giving it a memory stream of exactly len bytes keeps it from running
    // into the data after the chunk.
    if (!r.findChunk(type, &len)) return false;
    std::vector<RwUInt8> bytes(len);
    if (len && !r.bytes(bytes.data(), len)) return false;
    std::vector<RwUInt8> whole(12 + len);
    const RwUInt32 head[3] = {type, len, _rwPackLibraryStamp(rwLIBRARYCURRENTVERSION, rwLIBRARYBUILDNUM)};
    for (int i = 0; i < 3; ++i)
      for (int b = 0; b < 4; ++b) whole[size_t(4 * i + b)] = RwUInt8(head[i] >> (8 * b));
    if (len) std::memcpy(whole.data() + 12, bytes.data(), len);
    // The stream starts after the 12 header bytes, since the engine's readers expect the chunk
    // header to have been consumed already.
    RwMemory mem{whole.data() + 12, len};
    RwStream* s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
    if (!s) return false;
    const bool ok = read(s);
    // The stream reads straight from the vector, so it is closed while the vector is still alive.
    RwStreamClose(s, nullptr);
    return ok;
  }
};

bool writeReals(RwStream* s, const RwReal* v, int n) { return RwStreamWriteReal(s, v, RwUInt32(n) * 4) != nullptr; }
bool writeInts(RwStream* s, const RwInt32* v, int n) { return RwStreamWriteInt32(s, v, RwUInt32(n) * 4) != nullptr; }

}  // namespace

// ---------------------------------------------------------------- set-up

RpPrtStdEmitterClass* RpPrtStdEClassStdSetupSkyCB(RpPrtStdEmitterClass* c) {
  // Zeroing first leaves the slots not named below null.
  RpPrtStdEmitterCallBackArray set = {};
  set[rpPRTSTDEMITTERCALLBACKEMIT] = RpPrtStdEmitterStdEmitSkyCB;
  set[rpPRTSTDEMITTERCALLBACKBEGINUPDATE] = RpPrtStdEmitterStdBeginUpdateCB;
  set[rpPRTSTDEMITTERCALLBACKENDUPDATE] = RpPrtStdEmitterStdEndUpdateCB;
  set[rpPRTSTDEMITTERCALLBACKBEGINRENDER] = RpPrtStdEmitterStdRenderCB;
  set[rpPRTSTDEMITTERCALLBACKCREATE] = RpPrtStdEmitterStdCreateCB;
  set[rpPRTSTDEMITTERCALLBACKDESTROY] = RpPrtStdEmitterStdDestroyCB;
  set[rpPRTSTDEMITTERCALLBACKSTREAMREAD] = RpPrtStdEmitterStdStreamReadCB;
  set[rpPRTSTDEMITTERCALLBACKSTREAMWRITE] = RpPrtStdEmitterStdStreamWriteCB;
  set[rpPRTSTDEMITTERCALLBACKSTREAMGETSIZE] = RpPrtStdEmitterStdStreamGetSizeCB;
  set[rpPRTSTDEMITTERCALLBACKCLONE] = RpPrtStdEmitterStdCloneCB;
  return RpPrtStdEClassSetCallBack(c, 1, &set);
}

RpPrtStdParticleClass* RpPrtStdPClassStdSetupSkyCB(RpPrtStdParticleClass* c) {
  RpPrtStdParticleCallBackArray set = {};
  set[rpPRTSTDPARTICLECALLBACKUPDATE] = RpPrtStdParticleStdUpdateSkyCB;
  return RpPrtStdPClassSetCallBack(c, 1, &set);
}

// ---------------------------------------------------------------- emitter callbacks

RpPrtStdEmitter* RpPrtStdEmitterStdCreateCB(RpAtomic*, RpPrtStdEmitter* e, void*) {
  // Looks the block up in the class's own table. An emitter without a standard block is returned
  // unchanged, which is not a failure.
  auto* s = block<RpPrtStdEmitterStandard>(e, offsetIn(e, rpPRTSTDPROPERTYCODEEMITTERSTANDARD));
  if (!s) return e;
  e->flag |= 0x7F;
  s->seed = 1;
  s->maxPrt = 0;
  s->prtSize = {1.0f, 1.0f};
  s->prtColor = {255, 255, 255, 255};
  s->prtUV[0] = {0.0f, 0.0f};
  s->prtUV[1] = {1.0f, 1.0f};
  s->prtUV[2] = {0.0f, 0.0f};
  s->prtUV[3] = {0.0f, 0.0f};
  s->prt2DRotateRate = 0.0f;
  // Null marks that no texture is held; the destroy, clone and write callbacks all test for it.
  s->texture = nullptr;
  return e;
}

RpPrtStdEmitter* RpPrtStdEmitterStdDestroyCB(RpAtomic*, RpPrtStdEmitter* e, void*) {
  auto* s = block<RpPrtStdEmitterStandard>(e, offsetIn(e, rpPRTSTDPROPERTYCODEEMITTERSTANDARD));
  // Only an emitter read from a stream owns a reference on its texture, taken by the stream
  // reader. For other emitters the texture is left to whoever set it.
  if (s && (e->flag & rpPRTSTDEMITTERFLAGSTREAMREAD) && s->texture) {
    RwTextureDestroy(s->texture);
    s->texture = nullptr;
  }
  return e;
}

RpPrtStdEmitter* RpPrtStdEmitterStdCloneCB(RpAtomic*, RpPrtStdEmitter* src, void* data) {
  auto* dst = static_cast<RpPrtStdEmitter*>(data);
  // Copies one block when both classes have it. The offsets are looked up separately because the
  // two tables may place the block differently. Only the struct's own bytes are copied, not any
  // extra bytes the class stores after them.
  auto copy = [&](RwInt32 id, size_t bytes) {
    const RwInt32 from = offsetIn(src, id), to = offsetIn(dst, id);
    if (from >= 0 && to >= 0) std::memcpy(reinterpret_cast<RwUInt8*>(dst) + to, reinterpret_cast<RwUInt8*>(src) + from, bytes);
    return from >= 0 && to >= 0;
  };
  if (copy(rpPRTSTDPROPERTYCODEEMITTERSTANDARD, sizeof(RpPrtStdEmitterStandard))) {
    auto* s = block<RpPrtStdEmitterStandard>(dst, offsetIn(dst, rpPRTSTDPROPERTYCODEEMITTERSTANDARD));
    if (s->texture) RwTextureAddRef(s->texture);
  }
  copy(rpPRTSTDPROPERTYCODEEMITTERPRTCOLOR, sizeof(RpPrtStdEmitterPrtColor));
  copy(rpPRTSTDPROPERTYCODEEMITTERPRTTEXCOORDS, sizeof(RpPrtStdEmitterPrtTexCoords));
  copy(rpPRTSTDPROPERTYCODEEMITTERPRTMATRIX, sizeof(RpPrtStdEmitterPrtMatrix));
  copy(rpPRTSTDPROPERTYCODEEMITTERPRTSIZE, sizeof(RpPrtStdEmitterPrtSize));
  copy(rpPRTSTDPROPERTYCODEEMITTERPRT2DROTATE, sizeof(RpPrtStdEmitterPrt2DRotate));
  auto* ts = block<RpPrtStdEmitterPTank>(src, offsetIn(src, rpPRTSTDPROPERTYCODEEMITTERPTANK));
  auto* td = block<RpPrtStdEmitterPTank>(dst, offsetIn(dst, rpPRTSTDPROPERTYCODEEMITTERPTANK));
  // The tank block is not copied byte for byte: it holds pointers to a tank and arrays that the
  // source's destructor frees, so two owners would free them twice.
  if (ts && td) _rpPrtStdPTankClone(td, ts);
  // A clone of a stream-read emitter holds its own reference on the texture, which its destroy
  // callback gives back.
  return src;
}

RpPrtStdEmitter* RpPrtStdEmitterStdBeginUpdateCB(RpAtomic* a, RpPrtStdEmitter* e, void* data) {
  auto* s = block<RpPrtStdEmitterStandard>(e, G().offsetEmtStd);
  if (!s) return e;
  // The callback's data is a pointer to the time step.
  const RwReal dt = *static_cast<RwReal*>(data);
  RwFrame* f = RpAtomicGetFrame(a);
  // Taken afresh for each update, as emission places new particles with it. It stays null when the
  // atomic has no frame, and emission then uses the identity.
  s->ltm = f ? RwFrameGetLTM(f) : nullptr;
  s->currTime += dt;
  auto* link = block<RpPrtStdEmitterPTank>(e, G().offsetEmtPTank);
  // One angle serves the whole tank, so it turns here once per update. RpPrtStdEmitterCreatePTank
  // sets this flag only when the rate is not near zero and the emitter has neither a rotation
  // block nor a matrix block.
  if (link && (link->updateFlags & rpPTANKDFLAGCNS2DROTATE) && link->pTank) {
    RpPTankData& d = RpPTankAtomicGetExt(link->pTank)->publicData;
    RwReal angle = d.cRotate + dt * s->prt2DRotateRate;
    // Wraps by one turn: 3.1 plus a step of 0.1 is 3.2, past half a turn, and becomes about
    // -3.083.
    if (angle > kPi)
      angle -= kTwoPi;
    else if (angle < -kPi)
      angle += kTwoPi;
    d.cRotate = angle;
    // Marks the constant as changed, so that the tank takes up the new angle.
    RpPTankAtomicGetExt(link->pTank)->instFlags |= rpPTANKDFLAGCNS2DROTATE;
  }
  return e;
}

RpPrtStdEmitter* RpPrtStdEmitterStdEndUpdateCB(RpAtomic*, RpPrtStdEmitter* e, void*) {
  auto* s = block<RpPrtStdEmitterStandard>(e, G().offsetEmtStd);
  // Uses the same due time as the emit callback, which does not change it. This must run after
  // emission: moving the time on first would make the emitter miss its turn.
  if (!s || s->currTime < s->emtNextEmitTime) return e;
  s->emtPrevEmitTime = s->currTime;
  Random rnd{RwUInt32(s->seed)};
  const RwReal r = rnd.next();
  s->seed = RwInt32(rnd.seed);
  // Counts from the current time, not from the old due time, so a long step does not lead to a
  // burst of late emissions. At time 2.0 with a gap of 0.5, a variation of 0.2 and a random value
  // of 0.5, the next is due at 2.6.
  s->emtNextEmitTime = s->currTime + s->emtEmitGap + r * s->emtEmitGapVar;
  return e;
}

RpPrtStdEmitter* RpPrtStdEmitterStdRenderCB(RpAtomic*, RpPrtStdEmitter* e, void*) {
  // Nothing to draw counts as success. Null is kept for an emitter without a tank block and for a
  // render callback that fails.
  if (e->prtActive <= 0) return e;
  auto* link = block<RpPrtStdEmitterPTank>(e, G().offsetEmtPTank);
  if (!link) return nullptr;
  if (link->numPrt <= 0 || !link->pTank) return e;
  return link->pTank->renderCallBack(link->pTank) ? e : nullptr;
}

// ---------------------------------------------------------------- stream data

RpPrtStdEmitter* RpPrtStdEmitterStdStreamReadCB(RpAtomic*, RpPrtStdEmitter* e, void* data) {
  auto* stream = static_cast<RwStream*>(data);
  CallbackReader in(stream);
  RpBoundedReader& r = in.r;
  if (auto* s = block<RpPrtStdEmitterStandard>(e, offsetIn(e, rpPRTSTDPROPERTYCODEEMITTERSTANDARD))) {
    // The values go into locals first, so most of the block stays untouched when the data is short
    // or the capacity is refused. The emission counts and texture coordinates are read straight
    // into it.
    RwInt32 seed, maxPrt, colour, hasTexture;
    RwReal v[23];
    RwUInt8 skipped[4];
    if (!r.int32(&seed) || !r.int32(&maxPrt) || !in.reals(v, 11) || !r.int32(&s->emtPrtEmit) ||
        !r.int32(&s->emtPrtEmitVar) || !in.reals(v + 11, 12) || !r.bytes(skipped, 4) || !r.int32(&colour) ||
        !in.reals(&s->prtUV[0].u, 8) || !r.int32(&hasTexture)) {
      _rpPrtStdStreamFail("standard data", "the standard block is cut short");
      return nullptr;
    }
    // The layouts multiply the capacity in 32 bits: a tank holds 1 to 65536 particles.
    if (maxPrt <= 0 || maxPrt > rpPRTSTDMAXPARTICLES) {
      _rpPrtStdStreamFail("standard data", "the maximum particle count is out of range");
      return nullptr;
    }
    s->seed = seed;
    s->maxPrt = maxPrt;
    s->force = {v[0], v[1], v[2]};
    s->emtPos = {v[3], v[4], v[5]};
    s->emtSize = {v[6], v[7], v[8]};
    s->emtEmitGap = v[9];
    s->emtEmitGapVar = v[10];
    s->prtInitVel = v[11];
    s->prtInitVelVar = v[12];
    s->prtLife = v[13];
    s->prtLifeVar = v[14];
    s->prtInitDir = {v[15], v[16], v[17]};
    s->prtInitDirVar = {v[18], v[19], v[20]};
    s->prtSize = {v[21], v[22]};
    // The four raw bytes before this are skipped, and the colour comes from the packed integer
    // with red in the top byte: 0xFF804020 gives red 255, green 128, blue 64 and alpha 32.
    const RwUInt32 c = RwUInt32(colour);
    s->prtColor = {RwUInt8(c >> 24), RwUInt8(c >> 16), RwUInt8(c >> 8), RwUInt8(c)};
    // Cleared before the chunk is read, so a failure below never leaves a stale pointer for the
    // destroy callback to release.
    s->texture = nullptr;
    if (hasTexture == 1) {
      const bool found = in.chunk(rwID_TEXTURE, [&](RwStream* sub) {
        s->texture = RwTextureStreamRead(sub);
        // Success here means that the chunk was there. A texture the engine could not make leaves
        // the pointer null, and the emitter goes on without one.
        return true;
      });
      if (!found) {
        _rpPrtStdStreamFail("texture chunk", "the texture chunk is missing or cut short");
        return nullptr;
      }
    }
    s->prt2DRotateRate = 0.0f;
    // Version 3 and later end the block with the rate; before that it is absent and stays 0.
    // Reading it regardless would take four bytes of the next block.
    if (_rpPrtStdStreamGetVersion() >= 3 && !r.real(&s->prt2DRotateRate)) {
      _rpPrtStdStreamFail("standard data", "the 2D rotation rate is cut short");
      return nullptr;
    }
  }
  struct Floats {
    RwInt32 id;
    int count;
    const char* member;
  };
  // The stream carries no block tags: only the emitter's table and this fixed order (colour,
  // texture coordinates, matrix, size, rotation, tank) say what comes next. The write callback
  // must keep the same order, and a block the table lacks takes no bytes.
  const Floats before[] = {{rpPRTSTDPROPERTYCODEEMITTERPRTCOLOR, 16, "colour block"},
                           {rpPRTSTDPROPERTYCODEEMITTERPRTTEXCOORDS, 16, "texture-coordinate block"}};
  for (const Floats& f : before)
    if (RwInt32 o = offsetIn(e, f.id); o >= 0 && !in.reals(RPPRTSTDPROP<RwReal>(e, o), f.count)) {
      _rpPrtStdStreamFail(f.member, "the block is cut short");
      return nullptr;
    }
  if (auto* m = block<RpPrtStdEmitterPrtMatrix>(e, offsetIn(e, rpPRTSTDPROPERTYCODEEMITTERPRTMATRIX))) {
    const bool ok = in.chunk(rwID_MATRIX, [&](RwStream* sub) { return RwMatrixStreamRead(sub, &m->prtCnsMtx) != nullptr; });
    // Twelve floats run on from prtPosMtxAt.x, so the vectors behind it must lie next to each
    // other without gaps.
    if (!ok || !in.reals(&m->prtPosMtxAt.x, 12) || !r.int32(&m->flags)) {
      _rpPrtStdStreamFail("matrix block", "the block is cut short");
      return nullptr;
    }
  }
  const Floats after[] = {{rpPRTSTDPROPERTYCODEEMITTERPRTSIZE, 8, "size block"},
                          {rpPRTSTDPROPERTYCODEEMITTERPRT2DROTATE, 4, "2D rotation block"}};
  for (const Floats& f : after)
    if (RwInt32 o = offsetIn(e, f.id); o >= 0 && !in.reals(RPPRTSTDPROP<RwReal>(e, o), f.count)) {
      _rpPrtStdStreamFail(f.member, "the block is cut short");
      return nullptr;
    }
  if (auto* t = block<RpPrtStdEmitterPTank>(e, offsetIn(e, rpPRTSTDPROPERTYCODEEMITTERPTANK))) {
    // Only the settings are stored. The tank itself and its arrays are made later by
    // RpPrtStdEmitterCreatePTank.
    if (!r.uint32(&t->updateFlags) || !r.uint32(&t->emitFlags) || !r.int32(&t->srcBlend) || !r.int32(&t->dstBlend) ||
        !r.int32(&t->vtxAlphaBlend)) {
      _rpPrtStdStreamFail("tank block", "the block is cut short");
      return nullptr;
    }
  }
  return e;
}

// The mirror of the read callback: a change in fields or order must be made in both, and in the
// size callback as well. Null means that the stream refused a write, and part of the data may
// already be out.
RpPrtStdEmitter* RpPrtStdEmitterStdStreamWriteCB(RpAtomic*, RpPrtStdEmitter* e, void* data) {
  auto* stream = static_cast<RwStream*>(data);
  if (auto* s = block<RpPrtStdEmitterStandard>(e, offsetIn(e, rpPRTSTDPROPERTYCODEEMITTERSTANDARD))) {
    const RwInt32 head[2] = {s->seed, s->maxPrt};
    const RwReal v[11] = {s->force.x,  s->force.y,  s->force.z,  s->emtPos.x,  s->emtPos.y,     s->emtPos.z,
                          s->emtSize.x, s->emtSize.y, s->emtSize.z, s->emtEmitGap, s->emtEmitGapVar};
    const RwInt32 emit[2] = {s->emtPrtEmit, s->emtPrtEmitVar};
    const RwReal w[12] = {s->prtInitVel,    s->prtInitVelVar,  s->prtLife,        s->prtLifeVar,
                          s->prtInitDir.x,  s->prtInitDir.y,   s->prtInitDir.z,   s->prtInitDirVar.x,
                          s->prtInitDirVar.y, s->prtInitDirVar.z, s->prtSize.x,   s->prtSize.y};
    const RwInt32 colour = RwInt32(RwUInt32(s->prtColor.red) << 24 | RwUInt32(s->prtColor.green) << 16 |
                                   RwUInt32(s->prtColor.blue) << 8 | RwUInt32(s->prtColor.alpha));
    const RwInt32 hasTexture = s->texture ? 1 : 0;
    // The colour goes out twice, as raw bytes and as a packed integer. The reader needs both to be
    // there, though it uses only the second.
    if (!writeInts(stream, head, 2) || !writeReals(stream, v, 11) || !writeInts(stream, emit, 2) ||
        !writeReals(stream, w, 12) || !RwStreamWrite(stream, &s->prtColor, 4) || !writeInts(stream, &colour, 1) ||
        !writeReals(stream, &s->prtUV[0].u, 8) || !writeInts(stream, &hasTexture, 1))
      return nullptr;
    if (s->texture && !RwTextureStreamWrite(s->texture, stream)) return nullptr;
    // Written whatever version the emitter was read from, as the size callback counts it too.
    if (!writeReals(stream, &s->prt2DRotateRate, 1)) return nullptr;
  }
  for (RwInt32 id : {rpPRTSTDPROPERTYCODEEMITTERPRTCOLOR, rpPRTSTDPROPERTYCODEEMITTERPRTTEXCOORDS})
    if (RwInt32 o = offsetIn(e, id); o >= 0 && !writeReals(stream, RPPRTSTDPROP<RwReal>(e, o), 16)) return nullptr;
  if (auto* m = block<RpPrtStdEmitterPrtMatrix>(e, offsetIn(e, rpPRTSTDPROPERTYCODEEMITTERPRTMATRIX))) {
    if (!RwMatrixStreamWrite(&m->prtCnsMtx, stream) || !writeReals(stream, &m->prtPosMtxAt.x, 12) ||
        !writeInts(stream, &m->flags, 1))
      return nullptr;
  }
  if (RwInt32 o = offsetIn(e, rpPRTSTDPROPERTYCODEEMITTERPRTSIZE); o >= 0 && !writeReals(stream, RPPRTSTDPROP<RwReal>(e, o), 8))
    return nullptr;
  if (RwInt32 o = offsetIn(e, rpPRTSTDPROPERTYCODEEMITTERPRT2DROTATE); o >= 0 && !writeReals(stream, RPPRTSTDPROP<RwReal>(e, o), 4))
    return nullptr;
  if (auto* t = block<RpPrtStdEmitterPTank>(e, offsetIn(e, rpPRTSTDPROPERTYCODEEMITTERPTANK))) {
    const RwInt32 v[5] = {RwInt32(t->updateFlags), RwInt32(t->emitFlags), t->srcBlend, t->dstBlend, t->vtxAlphaBlend};
    if (!writeInts(stream, v, 5)) return nullptr;
  }
  return e;
}

// Adds to the caller's total instead of setting it. The standard block's 156 bytes are 38 values
// of 4 bytes up to the texture mark, which is 152, and 4 more for the rotation rate.
RpPrtStdEmitter* RpPrtStdEmitterStdStreamGetSizeCB(RpAtomic*, RpPrtStdEmitter* e, void* data) {
  auto* size = static_cast<RwInt32*>(data);
  if (auto* s = block<RpPrtStdEmitterStandard>(e, offsetIn(e, rpPRTSTDPROPERTYCODEEMITTERSTANDARD))) {
    *size += 156;
    // The 12 is the chunk header, which the engine's size does not include. The matrix below needs
    // the same, and its 52 are twelve floats and the flags.
    if (s->texture) *size += 12 + RwInt32(RwTextureStreamGetSize(s->texture));
  }
  if (offsetIn(e, rpPRTSTDPROPERTYCODEEMITTERPRTCOLOR) >= 0) *size += 64;
  if (offsetIn(e, rpPRTSTDPROPERTYCODEEMITTERPRTTEXCOORDS) >= 0) *size += 64;
  if (auto* m = block<RpPrtStdEmitterPrtMatrix>(e, offsetIn(e, rpPRTSTDPROPERTYCODEEMITTERPRTMATRIX)))
    *size += 12 + RwInt32(RwMatrixStreamGetSize(&m->prtCnsMtx)) + 52;
  if (offsetIn(e, rpPRTSTDPROPERTYCODEEMITTERPRTSIZE) >= 0) *size += 32;
  if (offsetIn(e, rpPRTSTDPROPERTYCODEEMITTERPRT2DROTATE) >= 0) *size += 16;
  if (offsetIn(e, rpPRTSTDPROPERTYCODEEMITTERPTANK) >= 0) *size += 20;
  return e;
}

// ---------------------------------------------------------------- tank link

void _rpPrtStdPTankCtor(RpPrtStdEmitterPTank* t) {
  // Zeroing leaves the tank and array pointers null, which the destructor and the link function
  // test.
  std::memset(t, 0, sizeof *t);
  // With all bits set, every kind the tank holds is written during an update until a bit is
  // cleared.
  t->updateFlags = 0xFFFFFFFFu;
  t->emitFlags = 0xFFFFFFFFu;
  t->srcBlend = 2;
  t->dstBlend = 2;
  t->vtxAlphaBlend = 1;
}

void _rpPrtStdPTankDtor(RpPrtStdEmitterPTank* t) {
  if (t->pTank) {
    // The tank owns a frame of its own. It is fetched before the tank is detached from it, because
    // afterwards the atomic no longer leads to it, and it is destroyed only once nothing uses it.
    RwFrame* f = RpAtomicGetFrame(t->pTank);
    RpAtomicSetFrame(t->pTank, nullptr);
    if (f) RwFrameDestroy(f);
    RpAtomicDestroy(t->pTank);
  }
  // The other two arrays lie in the same allocation, so this one free covers all three. The
  // pointers are cleared so that a second call does nothing.
  if (t->dataInPtrs) custom_free(t->dataInPtrs);
  t->pTank = nullptr;
  t->dataInPtrs = t->dataOutPtrs = nullptr;
  t->dataStride = nullptr;
  t->maxPrt = 0;
}

// Copies settings only. The destination gets no tank, arrays or particle count, and needs a tank
// of its own from RpPrtStdEmitterCreatePTank.
void _rpPrtStdPTankClone(RpPrtStdEmitterPTank* d, const RpPrtStdEmitterPTank* s) {
  d->dataFlags = s->dataFlags;
  d->platFlags = s->platFlags;
  d->maxPrt = s->maxPrt;
  d->updateFlags = s->updateFlags;
  d->emitFlags = s->emitFlags;
  d->srcBlend = s->srcBlend;
  d->dstBlend = s->dstBlend;
  d->vtxAlphaBlend = s->vtxAlphaBlend;
}

namespace {
bool allocArrays(RpPrtStdEmitterPTank* t, RwInt32 kinds) {
  if (t->dataInPtrs) custom_free(t->dataInPtrs);
  t->dataInPtrs = t->dataOutPtrs = nullptr;
  t->dataStride = nullptr;
  // At least one entry, so that a null dataInPtrs always means that there are no arrays.
  const RwInt32 n = kinds > 0 ? kinds : 1;
  // Three arrays in one allocation, with the pointers first so that they are aligned. With 8-byte
  // pointers and 3 kinds it takes 60 bytes: the write pointers begin at 24 and the strides at 48.
  auto* mem = static_cast<RwUInt8*>(custom_calloc(1, u32(n) * u32(2 * sizeof(RwUInt8*) + sizeof(RwInt32)), 0x30130, "pptank", 0));
  if (!mem) return false;
  t->dataInPtrs = reinterpret_cast<RwUInt8**>(mem);
  t->dataOutPtrs = t->dataInPtrs + n;
  t->dataStride = reinterpret_cast<RwInt32*>(t->dataOutPtrs + n);
  return true;
}
}  // namespace

RpPrtStdEmitter* RpPrtStdEmitterLinkPTank(RpPrtStdEmitter* e, RpAtomic* tank) {
  auto* t = block<RpPrtStdEmitterPTank>(e, offsetIn(e, rpPRTSTDPROPERTYCODEEMITTERPTANK));
  // A second tank is refused, as it would take the place of the first without freeing it.
  if (!t || t->pTank) return nullptr;
  RpPTankAtomicExtPrv* x = RpPTankAtomicGetExt(tank);
  t->maxPrt = x->maxPCount;
  t->pTank = tank;
  t->dataFlags = x->publicData.format.dataFlags;
  t->platFlags = 0xFFFFFFFFu;
  t->numPrt = 0;
  x->instFlags |= rpPTANKIFLAGACTNUMCHG;
  // The tank starts empty whatever it held before, in step with numPrt.
  RpPTankAtomicSetActiveParticlesCount(tank, 0);
  // On failure here the tank stays linked, so the emitter's tank destructor will free it.
  // RpPrtStdEmitterCreatePTank relies on this when it decides whether to clean up.
  if (!allocArrays(t, x->publicData.format.numClusters)) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  return e;
}

RpPrtStdEmitter* RpPrtStdEmitterCreatePTank(RpPrtStdEmitter* e) {
  // Refreshes the cached offsets for this emitter; everything below reads them.
  _rpPrtStdEmitterGetPropOffset(e);
  auto* t = block<RpPrtStdEmitterPTank>(e, G().offsetEmtPTank);
  auto* s = block<RpPrtStdEmitterStandard>(e, G().offsetEmtStd);
  if (!t || !s) return nullptr;
  // With a tank already there, only the arrays are made again, to fit its format.
  if (t->pTank) return allocArrays(t, RpPTankAtomicGetDataFormat(t->pTank)->numClusters) ? e : nullptr;
  // Chooses what the tank stores per particle. A matrix already carries place, size and direction,
  // so size and 2D rotation are added only to tanks of positions.
  RwUInt32 flags = G().offsetEmtPrtMtx >= 0 ? rpPTANKDFLAGMATRIX : rpPTANKDFLAGPOSITION;
  if (G().offsetEmtPrtCol >= 0) flags |= rpPTANKDFLAGCOLOR;
  // Coordinates matter only with a texture. They vary per particle when the emitter has the block,
  // and otherwise one pair serves the whole tank.
  if (s->texture) flags |= G().offsetEmtPrtTex >= 0 ? rpPTANKDFLAGVTX2TEXCOORDS : rpPTANKDFLAGCNSVTX2TEXCOORDS;
  if ((flags & rpPTANKDFLAGPOSITION) && G().offsetEmtPrtSize >= 0) flags |= rpPTANKDFLAGSIZE;
  t->updateFlags &= ~rpPTANKDFLAGCNS2DROTATE;
  if (flags & rpPTANKDFLAGPOSITION) {
    if (G().offsetEmtPrt2DRot >= 0) {
      // Rotation per particle wins over the constant rate. A rate within 0.00001 of zero adds no
      // rotation at all.
      flags |= rpPTANKDFLAG2DROTATE;
    } else if (s->prt2DRotateRate < -0.00001f || s->prt2DRotateRate > 0.00001f) {
      flags |= rpPTANKDFLAGCNS2DROTATE;
      t->updateFlags |= rpPTANKDFLAGCNS2DROTATE;
    }
  }
  flags |= rpPTANKDFLAGARRAY;
  // Double buffering gives the update a previous buffer to read from while it writes the new one.
  RpAtomic* tank = RpPTankAtomicCreate(s->maxPrt, flags, t->platFlags | rpPTANKSKYFLAGDOUBLEBUFFER);
  if (!tank) return nullptr;
  RwFrame* frame = RwFrameCreate();
  if (!frame) {
    RpAtomicDestroy(tank);
    return nullptr;
  }
  RpAtomicSetFrame(tank, frame);
  RpPTankAtomicExtPrv* x = RpPTankAtomicGetExt(tank);
  RpPTankData& d = x->publicData;
  d.cCenter = {-0.0f, -0.0f};
  x->instFlags |= rpPTANKIFLAGCENTER;
  RpMaterial* material = tank->geometry && tank->geometry->matList.numMaterials > 0
                             ? _rpMaterialListGetMaterial(&tank->geometry->matList, 0)
                             : nullptr;
  // Whatever is not stored per particle needs a constant in the tank, along with the flag that
  // marks it as changed.
  if (!(flags & rpPTANKDFLAGCOLOR)) {
    d.cColor = s->prtColor;
    if (material) material->color = s->prtColor;
    x->instFlags |= rpPTANKIFLAGCNSCOLOR;
  }
  if (flags & rpPTANKDFLAGCNSVTX2TEXCOORDS) {
    d.cUV[0] = s->prtUV[0];
    d.cUV[1] = s->prtUV[1];
    x->instFlags |= rpPTANKDFLAGCNSVTX2TEXCOORDS;
  }
  if (!(flags & rpPTANKDFLAGSIZE)) {
    d.cSize = s->prtSize;
    x->instFlags |= rpPTANKIFLAGCNSSIZE;
  }
  if (s->texture && material) RpMaterialSetTexture(material, s->texture);
  if (!RpPrtStdEmitterLinkPTank(e, tank)) {
    // The tank is the emitter's once made: it goes with the emitter rather than being lost.
    if (!t->pTank) {
      RpAtomicSetFrame(tank, nullptr);
      RwFrameDestroy(frame);
      RpAtomicDestroy(tank);
    }
    return nullptr;
  }
  d.srcBlend = t->srcBlend;
  d.dstBlend = t->dstBlend;
  d.vertexAlphaBlend = t->vtxAlphaBlend;
  x->instFlags |= rpPTANKIFLAGALPHABLENDING;
  return e;
}

// Locks each kind the tank has for writing and records, in order of flag, where to read the last
// update's values and where to write the new ones. The locks are still held on return. Without a
// tank or arrays, dataFlags stays 0 and each slot comes out unused.
RpPrtStdEmitterPTank* _rpPrtStdPTankGetDataPtr(RpPrtStdEmitterPTank* t) {
  t->dataFlags = 0;
  if (!t->pTank || !t->dataInPtrs) return t;
  const RwInt32 kinds = RpPTankAtomicGetDataFormat(t->pTank)->numClusters;
  RwInt32 locked = 0;
  // Tries one bit at a time and skips the kinds that cannot be locked. The test against kinds
  // keeps the writes within the arrays.
  for (RwUInt32 flag = 1; flag <= rpPTANKDFLAGVTX4TEXCOORDS && locked < kinds; flag <<= 1) {
    RpPTankLockStruct view;
    if (!RpPTankAtomicLock(t->pTank, &view, flag, rpPTANKLFLAGWRITE)) continue;
    t->dataInPtrs[locked] = RpPTankAtomicSkyGetPreviousBuffer(t->pTank, flag);
    t->dataOutPtrs[locked] = view.data;
    t->dataStride[locked] = view.stride;
    t->dataFlags |= flag;
    ++locked;
  }
  return t;
}

// Finds a kind's place in the arrays by counting the locked kinds with lower bits, which is the
// order in which _rpPrtStdPTankGetDataPtr filled them. With dataFlags 13 and flag 8, the bits 1
// and 4 come before it, so the index is 2. The flag must be a single bit.
RwInt32 _rpPrtStdPTankLockedIndex(const RpPrtStdEmitterPTank* t, RwUInt32 flag) {
  if (!(t->dataFlags & flag)) return -1;
  RwInt32 i = 0;
  for (RwUInt32 f = 1; f < flag; f <<= 1)
    if (t->dataFlags & f) ++i;
  return i;
}

// ---------------------------------------------------------------- emission

namespace {

// The tank data of one update for one kind: the previous buffer, the write pointer and the stride
// (0 when the emitter does not write the kind).
struct Slot {
  RwUInt8* in = nullptr;
  RwUInt8* out = nullptr;
  RwInt32 stride = 0;
  RwInt32 index = -1;
};

Slot slotOf(RpPrtStdEmitterPTank* t, RwUInt32 flag) {
  Slot s;
  if (!t) return s;
  s.index = _rpPrtStdPTankLockedIndex(t, flag);
  if (s.index < 0) return s;
  s.in = t->dataInPtrs[s.index];
  s.out = t->dataOutPtrs[s.index];
  // A kind that is not to be written keeps stride 0 but has a valid index, so advance still moves
  // its pointers along with the rest.
  if (t->updateFlags & flag) s.stride = t->dataStride[s.index];
  return s;
}

void advance(RpPrtStdEmitterPTank* t, const Slot& s, RwInt32 read, RwInt32 written) {
  if (s.index < 0) return;
  // Uses the array's stride, not the slot's, which may be 0. The read and write pointers move
  // separately because dead particles are read past but not written.
  if (t->dataInPtrs[s.index]) t->dataInPtrs[s.index] += size_t(t->dataStride[s.index]) * size_t(read);
  if (t->dataOutPtrs[s.index]) t->dataOutPtrs[s.index] += size_t(t->dataStride[s.index]) * size_t(written);
}

// The engine's normalisation, inlined for the emission loop: same arithmetic, same error on a zero vector.
inline void normalizeInPlace(RwV3d* v) {
  const RwReal len = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
  if (len > 0.0f) [[likely]] {
    const RwReal r = 1.0f / len;
    *v = {v->x * r, v->y * r, v->z * r};
    return;
  }
  RwV3dNormalize(v, v);
}

RwMatrix identityMatrix() {
  RwMatrix m;
  RwMatrixSetIdentity(&m);
  return m;
}

// One emission of the standard emitter: its blocks and the tank's data of the update, with a step
// for each block, taken in the order of the particle's random steps. Each step sets up the block in
// the particle's record (where the particle class has it) and gives what the tank takes. The seed
// is the caller's own (and the identity matrix too), so that nothing given to the engine's calls in
// between can reach it and it stays in a register.
struct Emission {
  rpPrtStdGlobals& g;
  RpPrtStdEmitterStandard* s;
  RpPrtStdEmitterPrtColor* eCol;
  RpPrtStdEmitterPrtTexCoords* eTex;
  RpPrtStdEmitterPrtSize* eSize;
  RpPrtStdEmitterPrt2DRotate* eRot;
  RpPrtStdEmitterPrtMatrix* eMtx;
  const RwMatrix* identity;
  const RwMatrix* world;
  Slot pos, col, size, mtx, rot, uv;

  // The life span.
  void life(RwUInt8* p, Random& rnd) const {
    // Without the block no random step is taken, so the blocks a class has also shape the random
    // sequence.
    if (g.offsetPrtStd < 0) return;
    auto* ps = reinterpret_cast<RpPrtStdParticleStandard*>(p + g.offsetPrtStd);
    ps->flag = 0;
    ps->currTime = 0.0f;
    ps->endTime = s->prtLife + rnd.next() * s->prtLifeVar;
    // Kept so that each update multiplies instead of dividing: a life of 2 gives 0.5. A life of 0
    // gives infinity, but the update drops such a particle before using it.
    ps->invEndTime = 1.0f / ps->endTime;
  }

  // The direction (normalised, then into the world) and the speed along it.
  void velocity(RwUInt8* p, Random& rnd) const {
    // The three steps are taken even when the particle has no velocity block, so the steps after
    // them do not depend on that. Only the step for the speed does.
    RwV3d d;
    d.x = s->prtInitDir.x + rnd.next() * s->prtInitDirVar.x;
    d.y = s->prtInitDir.y + rnd.next() * s->prtInitDirVar.y;
    d.z = s->prtInitDir.z + rnd.next() * s->prtInitDirVar.z;
    normalizeInPlace(&d);
    RwV3dTransformVector(&d, &d, world);
    if (g.offsetPrtVel >= 0) {
      const RwReal speed = s->prtInitVel + rnd.next() * s->prtInitVelVar;
      *reinterpret_cast<RwV3d*>(p + g.offsetPrtVel) = {d.x * speed, d.y * speed, d.z * speed};
    }
  }

  // The place within the emitter's box, in the world.
  RwV3d position(RwUInt8* p, Random& rnd) const {
    RwV3d at;
    at.x = s->emtPos.x + rnd.next() * s->emtSize.x;
    at.y = s->emtPos.y + rnd.next() * s->emtSize.y;
    at.z = s->emtPos.z + rnd.next() * s->emtSize.z;
    RwV3dTransformPoint(&at, &at, world);
    if (g.offsetPrtPos >= 0) *reinterpret_cast<RwV3d*>(p + g.offsetPrtPos) = at;
    // Returned even when the record has no position block, because the tank needs the place.
    return at;
  }

  // The colour block: the start colour and the change to the end colour (the standard colour
  // without the block).
  RwRGBAReal colour(RwUInt8* p, Random& rnd) const {
    RwRGBAReal c{RwReal(s->prtColor.red), RwReal(s->prtColor.green), RwReal(s->prtColor.blue),
                 RwReal(s->prtColor.alpha)};
    if (!eCol) return c;
    c.red = eCol->prtStartCol.red + rnd.next() * eCol->prtStartColVar.red;
    c.green = eCol->prtStartCol.green + rnd.next() * eCol->prtStartColVar.green;
    c.blue = eCol->prtStartCol.blue + rnd.next() * eCol->prtStartColVar.blue;
    c.alpha = eCol->prtStartCol.alpha + rnd.next() * eCol->prtStartColVar.alpha;
    if (g.offsetPrtCol >= 0) {
      auto* pc = reinterpret_cast<RpPrtStdParticleColor*>(p + g.offsetPrtCol);
      pc->startCol = c;
      // Stores the change, not the end value, so the update needs only start + delta * t. A start
      // of 200 and an end of 50 give -150, and half-way through its life the particle has 125.
      pc->deltaCol.red = (eCol->prtEndCol.red + rnd.next() * eCol->prtEndColVar.red) - c.red;
      pc->deltaCol.green = (eCol->prtEndCol.green + rnd.next() * eCol->prtEndColVar.green) - c.green;
      pc->deltaCol.blue = (eCol->prtEndCol.blue + rnd.next() * eCol->prtEndColVar.blue) - c.blue;
      pc->deltaCol.alpha = (eCol->prtEndCol.alpha + rnd.next() * eCol->prtEndColVar.alpha) - c.alpha;
    }
    return c;
  }

  // The texture-coordinate block: both start pairs and their changes to the end pairs.
  void texCoords(RwUInt8* p, RwTexCoords& uvA, RwTexCoords& uvB, Random& rnd) const {
    uvA = s->prtUV[0];
    uvB = s->prtUV[1];
    if (!eTex) return;
    uvA.u = eTex->prtStartUV0.u + rnd.next() * eTex->prtStartUV0Var.u;
    uvA.v = eTex->prtStartUV0.v + rnd.next() * eTex->prtStartUV0Var.v;
    uvB.u = eTex->prtStartUV1.u + rnd.next() * eTex->prtStartUV1Var.u;
    uvB.v = eTex->prtStartUV1.v + rnd.next() * eTex->prtStartUV1Var.v;
    if (g.offsetPrtTex >= 0) {
      auto* pt = reinterpret_cast<RpPrtStdParticleTexCoords*>(p + g.offsetPrtTex);
      pt->startUV0 = uvA;
      pt->startUV1 = uvB;
      pt->deltaUV0.u = (eTex->prtEndUV0.u + rnd.next() * eTex->prtEndUV0Var.u) - uvA.u;
      pt->deltaUV0.v = (eTex->prtEndUV0.v + rnd.next() * eTex->prtEndUV0Var.v) - uvA.v;
      pt->deltaUV1.u = (eTex->prtEndUV1.u + rnd.next() * eTex->prtEndUV1Var.u) - uvB.u;
      pt->deltaUV1.v = (eTex->prtEndUV1.v + rnd.next() * eTex->prtEndUV1Var.v) - uvB.v;
    }
  }

  // The size block: the start size, its inverse and the change to the end size (the standard
  // size without the block).
  RwV2d sizeOf(RwUInt8* p, Random& rnd) const {
    RwV2d sz = s->prtSize;
    if (!eSize) return sz;
    sz.x = eSize->prtStartSize.x + rnd.next() * eSize->prtStartSizeVar.x;
    sz.y = eSize->prtStartSize.y + rnd.next() * eSize->prtStartSizeVar.y;
    if (g.offsetPrtSize >= 0) {
      auto* ps = reinterpret_cast<RpPrtStdParticleSize*>(p + g.offsetPrtSize);
      ps->startSize = sz;
      ps->currSize = sz;
      // A side of zero or less gets an inverse of 0 in place of a division by zero. The update
      // multiplies by the inverse to find how much a matrix's sides must grow.
      ps->invCurrSize = {sz.x > 0.0f ? 1.0f / sz.x : 0.0f, sz.y > 0.0f ? 1.0f / sz.y : 0.0f};
      ps->deltaSize.x = (eSize->prtEndSize.x + rnd.next() * eSize->prtEndSizeVar.x) - sz.x;
      ps->deltaSize.y = (eSize->prtEndSize.y + rnd.next() * eSize->prtEndSizeVar.y) - sz.y;
    }
    return sz;
  }

  // The 2D rotation block: the start angle and the change to the end angle.
  RwReal rotation(RwUInt8* p, Random& rnd) const {
    if (!eRot) return 0.0f;
    const RwReal angle = eRot->prtStart2DRotate + rnd.next() * eRot->prtStart2DRotateVar;
    if (g.offsetPrt2DRot >= 0) {
      auto* pr = reinterpret_cast<RpPrtStdParticle2DRotate*>(p + g.offsetPrt2DRot);
      pr->rotate = angle;
      pr->deltaRotate = (eRot->prtEnd2DRotate + rnd.next() * eRot->prtEnd2DRotateVar) - angle;
    }
    return angle;
  }

  // The tank's matrix of particle i: the matrix block's directions (along z, up y without it), the
  // sides scaled by the size, at the particle's place.
  void tankMatrix(RwInt32 i, const RwV3d& at, const RwV2d& sz, Random& rnd) const {
    RwV3d atDir{0, 0, 1}, upDir{0, 1, 0};
    if (eMtx) {
      // Braced lists are evaluated from left to right, so the steps go x, y, z. Passing the same
      // expressions as function arguments would not fix their order.
      atDir = {eMtx->prtPosMtxAt.x + rnd.next() * eMtx->prtPosMtxAtVar.x,
               eMtx->prtPosMtxAt.y + rnd.next() * eMtx->prtPosMtxAtVar.y,
               eMtx->prtPosMtxAt.z + rnd.next() * eMtx->prtPosMtxAtVar.z};
      RwV3dNormalize(&atDir, &atDir);
      upDir = {eMtx->prtPosMtxUp.x + rnd.next() * eMtx->prtPosMtxUpVar.x,
               eMtx->prtPosMtxUp.y + rnd.next() * eMtx->prtPosMtxUpVar.y,
               eMtx->prtPosMtxUp.z + rnd.next() * eMtx->prtPosMtxUpVar.z};
      RwV3dNormalize(&upDir, &upDir);
    }
    // The up direction need not be at a right angle to the first, as the second product gives a
    // side that is. With the default directions, right is (-1, 0, 0) and second is (0, 1, 0).
    RwV3d right = cross(atDir, upDir);
    RwV3d second = cross(right, atDir);
    right = {right.x * sz.x, right.y * sz.x, right.z * sz.x};
    second = {second.x * sz.y, second.y * sz.y, second.z * sz.y};
    RwMatrix m = *identity;
    m.right = right;
    m.up = second;
    m.at = atDir;
    m.pos = at;
    // The copied identity flags no longer describe a matrix with scaled sides.
    m.flags = 0;
    std::memcpy(mtx.out + size_t(64) * size_t(i), &m, 64);
  }

  // Particle i of the emission, record p: every block in turn, then the tank's data at its birth.
  void particle(RwUInt8* p, RwInt32 i, Random& rnd) const {
    // This order fixes which random step goes to which value. Moving a call would give other
    // particles for the same seed.
    life(p, rnd);
    velocity(p, rnd);
    const RwV3d at = position(p, rnd);
    const RwRGBAReal c = colour(p, rnd);
    RwTexCoords uvA, uvB;
    texCoords(p, uvA, uvB, rnd);
    // The particle's own matrix starts as the identity, so the update's product with it changes
    // nothing until something else sets it.
    if (g.offsetPrtMtx >= 0) *reinterpret_cast<RwMatrix*>(p + g.offsetPrtMtx) = *identity;
    const RwV2d sz = sizeOf(p, rnd);
    const RwReal angle = rotation(p, rnd);
    // Copies the three floats and leaves the last four of the sixteen bytes alone.
    if (pos.stride == 16) std::memcpy(pos.out + size_t(16) * size_t(i), &at, 12);
    if (col.stride) {
      const RwUInt8 bytes[4] = {colourByte(c.red), colourByte(c.green), colourByte(c.blue), colourByte(c.alpha)};
      std::memcpy(col.out + size_t(col.stride) * size_t(i), bytes, 4);
    }
    if (uv.stride) {
      const RwTexCoords pair[2] = {uvA, uvB};
      std::memcpy(uv.out + size_t(uv.stride) * size_t(i), pair, 16);
    }
    if (size.stride) std::memcpy(size.out + size_t(size.stride) * size_t(i), &sz, 8);
    if (rot.stride) std::memcpy(rot.out + size_t(rot.stride) * size_t(i), &angle, 4);
    if (mtx.stride == 64) tankMatrix(i, at, sz, rnd);
  }
};

// How many particles the emission gives, from the emitter's count and its variation (one random
// step), within what the tank and a batch can take; the batch they go into, or null when none.
RpPrtStdParticleBatch* emissionBatch(RpPrtStdEmitter* e, RpPrtStdEmitterStandard* s, RpPrtStdEmitterPTank* link,
                                     Random& rnd, RwInt32& count) {
  // Counts from a file may be anything: the sum is taken wide and kept within what a tank can hold.
  const s64 wanted = s64(s->emtPrtEmit) + s64(truncInt(rnd.next() * RwReal(s->emtPrtEmitVar)));
  // The count's random step is taken before any of the checks, so the seed moves on even when
  // nothing is emitted.
  count = RwInt32(std::clamp<s64>(wanted, -1, rpPRTSTDMAXPARTICLES));
  // Never more than the tank has room for: with a capacity of 100 and 90 active, at most 10.
  if (link) count = std::min(count, link->maxPrt - e->prtActive);
  if (count <= 0) return nullptr;
  RpPrtStdParticleBatch* b = e->activeBatch;
  // An emission is not split across batches. When the current one cannot take it whole, a new
  // batch is asked for and the count is cut to what that holds.
  if (!b || b->numPrt + count > b->maxPrt) {
    b = RpPrtStdEmitterNewParticleBatch(e);
    if (b) count = std::min(count, b->maxPrt);
  }
  return count > 0 ? b : nullptr;
}

}  // namespace

RpPrtStdEmitter* RpPrtStdEmitterStdEmitSkyCB(RpAtomic*, RpPrtStdEmitter* e, void* data) {
  (void)data;
  rpPrtStdGlobals& g = G();
  auto* s = block<RpPrtStdEmitterStandard>(e, g.offsetEmtStd);
  // Not due yet. No random step is taken, so waiting does not change the sequence.
  if (!s || s->emtNextEmitTime > s->currTime) return e;
  auto* link = block<RpPrtStdEmitterPTank>(e, g.offsetEmtPTank);
  // A block without a tank is treated as no block: the slots come out unused, and the particles
  // live only in their batches.
  if (link && !link->pTank) link = nullptr;
  const RwMatrix identity = identityMatrix();
  const Emission em{g,
                    s,
                    block<RpPrtStdEmitterPrtColor>(e, g.offsetEmtPrtCol),
                    block<RpPrtStdEmitterPrtTexCoords>(e, g.offsetEmtPrtTex),
                    block<RpPrtStdEmitterPrtSize>(e, g.offsetEmtPrtSize),
                    block<RpPrtStdEmitterPrt2DRotate>(e, g.offsetEmtPrt2DRot),
                    block<RpPrtStdEmitterPrtMatrix>(e, g.offsetEmtPrtMtx),
                    &identity,
                    s->ltm ? s->ltm : &identity,
                    slotOf(link, rpPTANKDFLAGPOSITION),
                    slotOf(link, rpPTANKDFLAGCOLOR),
                    slotOf(link, rpPTANKDFLAGSIZE),
                    slotOf(link, rpPTANKDFLAGMATRIX),
                    slotOf(link, rpPTANKDFLAG2DROTATE),
                    slotOf(link, rpPTANKDFLAGVTX2TEXCOORDS)};
  Random rnd{RwUInt32(s->seed)};
  RwInt32 count = 0;
  RpPrtStdParticleBatch* b = emissionBatch(e, s, link, rnd, count);
  if (!b) {
    // The count has used a step, so the seed is stored on this path too.
    s->seed = RwInt32(rnd.seed);
    return e;
  }
  e->prtActive += count;
  // Marks where this emission's particles begin in the batch.
  b->newPrt = b->numPrt;
  // Must be taken before numPrt grows, or the new records would start past their place.
  const RwInt32 first = b->numPrt;
  b->numPrt += count;
  for (RwInt32 i = 0; i < count; ++i) em.particle(rpPrtStdBatchParticle(b, first + i), i, rnd);
  if (link) {
    link->numPrt += count;
    // New particles exist only in the write buffer, so the read pointers stay where they are.
    for (const Slot* sl : {&em.pos, &em.col, &em.size, &em.mtx, &em.rot, &em.uv}) advance(link, *sl, 0, count);
  }
  s->seed = RwInt32(rnd.seed);
  return e;
}

// ---------------------------------------------------------------- particle update

RpPrtStdParticleBatch* RpPrtStdParticleStdUpdateSkyCB(RpPrtStdEmitter* e, RpPrtStdParticleBatch* b, void* data) {
  return rpPrtStdParticleStdUpdateSkyCB(e, b, data);
}

RpPrtStdParticleBatch* rpPrtStdParticleStdUpdateSkyCB(RpPrtStdEmitter* e, RpPrtStdParticleBatch* b, void* data) {
  rpPrtStdGlobals& g = G();
  const RwReal dt = *static_cast<RwReal*>(data);
  auto* s = block<RpPrtStdEmitterStandard>(e, g.offsetEmtStd);
  // The standard block holds each particle's age, without which nothing can be updated.
  if (!s || g.offsetPrtStd < 0) return b;
  auto* link = block<RpPrtStdEmitterPTank>(e, g.offsetEmtPTank);
  if (link && !link->pTank) link = nullptr;
  Slot pos = slotOf(link, rpPTANKDFLAGPOSITION), col = slotOf(link, rpPTANKDFLAGCOLOR),
       size = slotOf(link, rpPTANKDFLAGSIZE), mtx = slotOf(link, rpPTANKDFLAGMATRIX),
       rot = slotOf(link, rpPTANKDFLAG2DROTATE), uv = slotOf(link, rpPTANKDFLAGVTX2TEXCOORDS);
  const RwV3d force = s->force;
  const RwV3d centre = s->ltm ? s->ltm->pos : RwV3d{0, 0, 0};
  RwReal farthest = 0.0f;
  RwInt32 live = 0;
  // The count before the update: the loop reads all of these, and the read pointers move by it
  // afterwards.
  const RwInt32 n = b->numPrt;
  const RwInt32 size_ = b->prtClass->objSize;
  for (RwInt32 i = 0; i < n; ++i) {
    RwUInt8* p = rpPrtStdBatchParticle(b, i);
    auto* ps = reinterpret_cast<RpPrtStdParticleStandard*>(p + g.offsetPrtStd);
    // Drops a particle whose time had run out before this step. One that runs out during the step
    // is still updated once: at 0.95 of a life of 1.0 with a step of 0.1 it reaches t = 1, and it
    // goes at the next update.
    if (!(ps->currTime < ps->endTime)) continue;
    const RwReal t = std::min((ps->currTime + dt) * ps->invEndTime, 1.0f);
    // Survivors are packed to the front. The write index never passes the read index, so no record
    // is overwritten before it has been read.
    const RwInt32 w = live;
    // Kinds the particle carries no block for keep what the tank held.
    auto keep = [&](const Slot& sl, size_t bytes) {
      if (sl.stride && sl.in) std::memmove(sl.out + size_t(sl.stride) * size_t(w), sl.in + size_t(sl.stride) * size_t(i), bytes);
    };
    if (col.stride) {
      if (g.offsetPrtCol >= 0) {
        auto* pc = reinterpret_cast<RpPrtStdParticleColor*>(p + g.offsetPrtCol);
        const RwUInt8 bytes[4] = {colourByte(pc->startCol.red + pc->deltaCol.red * t),
                                  colourByte(pc->startCol.green + pc->deltaCol.green * t),
                                  colourByte(pc->startCol.blue + pc->deltaCol.blue * t),
                                  colourByte(pc->startCol.alpha + pc->deltaCol.alpha * t)};
        std::memcpy(col.out + size_t(col.stride) * size_t(w), bytes, 4);
      } else {
        keep(col, 4);
      }
    }
    if (uv.stride) {
      if (g.offsetPrtTex >= 0) {
        auto* pt = reinterpret_cast<RpPrtStdParticleTexCoords*>(p + g.offsetPrtTex);
        const RwTexCoords pair[2] = {{pt->startUV0.u + pt->deltaUV0.u * t, pt->startUV0.v + pt->deltaUV0.v * t},
                                     {pt->startUV1.u + pt->deltaUV1.u * t, pt->startUV1.v + pt->deltaUV1.v * t}};
        std::memcpy(uv.out + size_t(uv.stride) * size_t(w), pair, 16);
      } else {
        keep(uv, 16);
      }
    }
    if (size.stride) {
      if (g.offsetPrtSize >= 0) {
        auto* pz = reinterpret_cast<RpPrtStdParticleSize*>(p + g.offsetPrtSize);
        const RwV2d v{pz->startSize.x + pz->deltaSize.x * t, pz->startSize.y + pz->deltaSize.y * t};
        std::memcpy(size.out + size_t(size.stride) * size_t(w), &v, 8);
      } else {
        keep(size, 8);
      }
    }
    if (rot.stride) {
      if (g.offsetPrt2DRot >= 0) {
        auto* pr = reinterpret_cast<RpPrtStdParticle2DRotate*>(p + g.offsetPrt2DRot);
        // Folded so that the angle written lies within half a turn of zero when the sum is at most
        // one turn outside.
        const RwReal a = fold(pr->rotate + pr->deltaRotate * ((ps->currTime + dt) * ps->invEndTime));
        std::memcpy(rot.out + size_t(rot.stride) * size_t(w), &a, 4);
      } else {
        keep(rot, 4);
      }
    }
    if (pos.stride == 16 || mtx.stride == 64) {
      RwV3d v{0, 0, 0};
      if (g.offsetPrtVel >= 0) v = *reinterpret_cast<RwV3d*>(p + g.offsetPrtVel);
      // The velocity changes first and the new value moves the particle: from rest, a force of -10
      // over 0.1 gives -1, and so a move of -0.1. Without a velocity block each update starts
      // again from zero.
      v = {v.x + force.x * dt, v.y + force.y * dt, v.z + force.z * dt};
      if (g.offsetPrtVel >= 0) *reinterpret_cast<RwV3d*>(p + g.offsetPrtVel) = v;
      RwV3d at{0, 0, 0};
      if (pos.stride == 16) {
        RwV3d prev;
        // The running position lives in the tank, not in the particle's position block, which this
        // function does not touch. It is read at i and written at w.
        std::memcpy(&prev, pos.in + size_t(16) * size_t(i), 12);
        at = {prev.x + v.x * dt, prev.y + v.y * dt, prev.z + v.z * dt};
        std::memcpy(pos.out + size_t(16) * size_t(w), &at, 12);
      } else {
        RwMatrix M;
        std::memcpy(&M, mtx.in + size_t(64) * size_t(i), 64);
        RwMatrix P = identityMatrix();
        if (g.offsetPrtMtx >= 0) std::memcpy(&P, p + g.offsetPrtMtx, 64);
        RwV2d ratio{1.0f, 1.0f};
        if (g.offsetPrtSize >= 0) {
          auto* pz = reinterpret_cast<RpPrtStdParticleSize*>(p + g.offsetPrtSize);
          const RwV2d sNew{pz->startSize.x + pz->deltaSize.x * t, pz->startSize.y + pz->deltaSize.y * t};
          // The sides in the tank already include the old size, so they are scaled by new over
          // old: from 2 to 3 the ratio is 1.5. Without a size block it stays 1.
          ratio = {sNew.x * pz->invCurrSize.x, sNew.y * pz->invCurrSize.y};
          // Must follow the ratio, which needs the old inverse; the next update starts from these
          // values.
          pz->currSize = sNew;
          pz->invCurrSize = {sNew.x > 0.0f ? 1.0f / sNew.x : 0.0f, sNew.y > 0.0f ? 1.0f / sNew.y : 0.0f};
        }
        // Turns a direction by the particle's matrix, without its position.
        auto apply = [&](const RwV3d& q) {
          return RwV3d{P.right.x * q.x + P.up.x * q.y + P.at.x * q.z, P.right.y * q.x + P.up.y * q.y + P.at.y * q.z,
                       P.right.z * q.x + P.up.z * q.y + P.at.z * q.z};
        };
        RwMatrix out = M;
        out.right = apply({M.right.x * ratio.x, M.right.y * ratio.x, M.right.z * ratio.x});
        out.up = apply({M.up.x * ratio.y, M.up.y * ratio.y, M.up.z * ratio.y});
        out.at = apply(M.at);
        // The particle matrix's position is added as a step of its own; the old place is not
        // turned by the matrix.
        out.pos = {P.pos.x + M.pos.x + v.x * dt, P.pos.y + M.pos.y + v.y * dt, P.pos.z + M.pos.z + v.z * dt};
        at = out.pos;
        std::memcpy(mtx.out + size_t(64) * size_t(w), &out, 64);
      }
      const RwV3d dd{at.x - centre.x, at.y - centre.y, at.z - centre.z};
      // Compares squared distances, which saves a square root: an offset of (3, 4, 0) counts as
      // 25.
      farthest = std::max(farthest, dd.x * dd.x + dd.y * dd.y + dd.z * dd.z);
    }
    // The age moves on only after every value that used it has been worked out.
    ps->currTime += dt;
    // Moved last, so the record takes its new velocity, size and age along. The place it lands on
    // belongs to a particle already dealt with.
    if (w != i) std::memmove(rpPrtStdBatchParticle(b, w), p, size_t(size_));
    ++live;
  }
  b->numPrt = live;
  if (link) {
    // Adds up over the batches of an update, so it must start each update at zero.
    link->numPrt += live;
    // With 10 particles read and 7 still alive, the read pointers move by 10 and the write
    // pointers by 7. The next batch then reads its own data and writes on without a gap.
    for (const Slot* sl : {&pos, &col, &size, &mtx, &rot, &uv}) advance(link, *sl, n, live);
  }
  // Takes the squared distance as it is, and here the value only ever grows.
  if (farthest > e->boundingSphere) e->boundingSphere = farthest;
  return b;
}

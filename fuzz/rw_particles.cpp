// The particle plugins' stream data. The first byte picks where the rest goes: a whole particle
// extension of an atomic, one emitter record, a property table, a class, the standard emitter's
// data behind a fixed record head, or a feature block of the advanced plugin behind a class that
// selects it. What is read is updated 30 times and drawn through the fast tank path, with one
// buffer and with two and the chain cut at the active count (platform flags 0x1), then once more
// through the generic path.
#include <vector>

#include "engine/ps2/badma.h"
#include "particles/rpprtadv.h"
#include "particles/rpprtstd.h"
#include "particles/rpptank.h"
#include "rw_fuzz_common.h"
#include "rwwrite/prtwrite.h"

namespace {

RwCamera* camera;

void attach() {
  RpPTankPluginAttach();
  RpPrtStdPluginAttach();
  RpPrtAdvPluginAttach();
}

void engineUp() {
  static bool up = false;
  if (up) return;
  up = true;
  if (!vostHarnessUp({.what = VOST_HARNESS_ENGINE, .arena = 0x10000, .attach = attach, .videoMode = 66})) std::abort();
  camera = RwCameraCreate();
  RwCameraSetFrame(camera, RwFrameCreate());
  RwCameraSetRaster(camera, RwRasterCreate(256, 224, 0, rwRASTERTYPECAMERA));
  RwCameraSetZRaster(camera, RwRasterCreate(256, 224, 0, rwRASTERTYPEZBUFFER));
  const RwV3d back{0, 0, -8};
  RwFrameTranslate(RwCameraGetFrame(camera), &back, rwCOMBINEREPLACE);
}

void playOnce(const std::vector<uint8_t>& clumpBytes);

// Reads the clump, steps and draws it through the tank paths.
void play(const std::vector<uint8_t>& clumpBytes) {
  for (RwUInt32 forced : {0u, u32(rpPTANKSKYFLAGFAST), u32(rpPTANKSKYFLAGGENERIC)}) {
    _rpPTankSkyForcedPlatFlags = forced;
    _rpPTankSkyClearedPlatFlags = forced == rpPTANKSKYFLAGFAST ? 0u : u32(rpPTANKSKYFLAGDOUBLEBUFFER);
    playOnce(clumpBytes);
  }
  _rpPTankSkyForcedPlatFlags = 0;
  _rpPTankSkyClearedPlatFlags = 0;
}

void playOnce(const std::vector<uint8_t>& clumpBytes) {
  RwFuzzStream f(clumpBytes.data(), clumpBytes.size());
  if (!RwStreamFindChunk(f.s, rwID_CLUMP, nullptr, nullptr)) return;
  RpClump* c = RpClumpStreamRead(f.s);
  rwFuzzClearError();
  if (!c) return;
  RwReal dt = 1.0f / 30.0f;
  for (int i = 0; i < 30; ++i)
    RpClumpForAllAtomics(
        c,
        [](RpAtomic* a, void* d) {
          if (RpAtomicIsParticleEmitter(a)) RpPrtStdAtomicUpdate(a, d);
          return a;
        },
        &dt);
  if (RwCameraBeginUpdate(camera)) {
    RpClumpRender(c);
    RwCameraEndUpdate(camera);
  }
  _rwDMADrain();
  RpClumpDestroy(c);
  rwFuzzClearError();
}

std::vector<uint8_t> withExtension(std::vector<uint8_t> ext) {
  rwwrite::Clump c = rwwrite::prtClump({});
  c.atomics[0].ext = std::move(ext);
  return rwwrite::clumpFile(c);
}

std::vector<uint8_t> subChunk(uint32_t id, const std::vector<uint8_t>& body) {
  rwwrite::ChunkWriter w;
  w.begin(id).raw(body.data(), body.size()).end();
  return w.bytes();
}

// A record head with the tables and classes of `e`, its callback data replaced by `data`.
std::vector<uint8_t> recordWithData(const rwwrite::PrtEmitter& e, const uint8_t* data, size_t size) {
  rwwrite::ChunkWriter w;
  w.u32(3u << 24 | 1u);
  w.i32(e.eClassId).u32(e.flags).i32(e.pClassId).i32(e.maxPerBatch).i32(1);
  rwwrite::prtTableChunk(w, e.prtTable);
  rwwrite::prtTableChunk(w, e.emtTable);
  rwwrite::prtClassChunk(w, e.pClassId, e.prtTable.tableId());
  rwwrite::prtClassChunk(w, e.eClassId, e.emtTable.tableId());
  w.raw(data, size);
  return subChunk(0x130, w.bytes());
}

rwwrite::PrtEmitter feature(uint8_t which) {
  rwwrite::PrtEmitter e;
  e.emtTable = rwwrite::prtEmitterTable({0, 1, 2, 3, 5, 6});
  e.prtTable = rwwrite::prtParticleTable({0, 1, 2, 3, 5, 6});
  switch (which % 6) {
    case 0: e.eClassId = 0x20000; e.emtTable.props.push_back({0x1000007, 20}); break;
    case 1: e.eClassId = 0x30000; e.emtTable.props.push_back({0x1000008, 12}); break;
    case 2: e.eClassId = 0x10000; e.emtTable.props.push_back({0x1000006, 24 + 24 * 4}); break;
    case 3:
      e.eClassId = 0x100;
      e.emtTable.props.push_back({0x1000001, 20});
      e.prtTable.props.push_back({0x1000001, 8});
      break;
    case 4:
      e.eClassId = 0x1600;
      for (auto [id, head, key, state] : {std::array<int32_t, 4>{0x1000002, 20, 40, 36}, {0x1000003, 28, 40, 36}, {0x1000005, 20, 24, 20}}) {
        e.emtTable.props.push_back({id, head + key * 3});
        e.prtTable.props.push_back({id, 4 + state * 3});
      }
      break;
    default:
      e.eClassId = 0x800;
      e.emtTable.props.push_back({0x1000004, 28 + 40 * 4});
      e.prtTable.props.push_back({0x1000004, 4 + 20 * 4});
      break;
  }
  e.pClassId = e.eClassId;
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engineUp();
  if (size < 2) return 0;
  const uint8_t sel = data[0] % 6, arg = data[1];
  data += 2;
  size -= 2;
  const std::vector<uint8_t> body(data, data + size);
  switch (sel) {
    case 0:  // a whole particle extension
      play(withExtension(subChunk(0x130, body)));
      break;
    case 1: {  // one emitter record
      std::vector<uint8_t> b{1, 0, 0, 3};
      b.insert(b.end(), body.begin(), body.end());
      play(withExtension(subChunk(0x130, b)));
      break;
    }
    case 2: {  // a property table
      RwFuzzStream f(data, size);
      _rpPrtStdGlobals.rpPrtStdStreamVersion = 2 + (arg & 1);
      if (RpPrtStdPropertyTable* t = RpPrtStdPropTabStreamRead(f.s, RwUInt32(size))) RpPrtStdPropTabDestroy(t);
      _rpPrtStdGlobals.rpPrtStdStreamVersion = 0;
      rwFuzzClearError();
      break;
    }
    case 3: {  // a class, after a table it may name
      const RwInt32 ids[] = {0, 1, 6}, sizes[] = {40, 172, 52};
      RpPrtStdPropertyTable* t = RpPrtStdPropTabCreate(3, ids, sizes);
      RwFuzzStream f(data, size);
      if (arg & 1) {
        if (RpPrtStdEmitterClass* c = RpPrtStdEClassStreamRead(f.s, RwUInt32(size))) RpPrtStdEClassDestroy(c);
      } else if (RpPrtStdParticleClass* c = RpPrtStdPClassStreamRead(f.s, RwUInt32(size))) {
        RpPrtStdPClassDestroy(c);
      }
      RpPrtStdPropTabDestroy(t);
      rwFuzzClearError();
      break;
    }
    case 4: {  // the standard data
      rwwrite::PrtEmitter e;
      e.emtTable = rwwrite::prtEmitterTable({0, 1, 2, 3, 8, 5, 4, 6});
      e.prtTable = rwwrite::prtParticleTable({0, 1, 2, 3, 4, 5, 6, 7});
      e.eClassId = e.pClassId = 0x40 + (arg & 0x3F);
      play(withExtension(recordWithData(e, data, size)));
      break;
    }
    default:  // an advanced block behind the standard data
      play(withExtension(recordWithData(feature(arg), data, size)));
      break;
  }
  return 0;
}

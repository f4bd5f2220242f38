// Renders one frame of a clump or a world through the engine, the device's pipelines and the
// software GS, headless: what rwview does, and what the 3D golden tests call.
#pragma once
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/vostharness.h"
#include "engine/core/rwcore.h"
#include "engine/core/rpworld.h"
#include "engine/ps2/badma.h"
#include "fileio/fileio.h"
#include "particles/rpprtstd.h"
#include "platform/gs/gs.h"

namespace view {

struct Options {
  std::string file;
  std::vector<uint8_t> bytes;  // the file's bytes (read from `file` when empty)
  std::string txd;             // a texture dictionary; default: FILE.txd beside the file, if there is one
  std::vector<uint8_t> txdBytes;
  float yaw = 30.0f, pitch = 20.0f;  // degrees
  float distance = 0.0f;             // 0: from the object's size
  float nearPlane = 0.0f;            // 0: from the distance
  float fog = 0.0f;                  // fog distance; 0 no fog
  uint8_t background[3] = {40, 48, 64};
  float target[3] = {0, 0, 0};  // looked-at point offset from the object's centre
  bool lights = true;           // an ambient and a directional light
  // The device's video mode and the camera's rasters, which the mode's drawing area must hold (a
  // fuzz run takes the smallest mode, 66: 256 x 224).
  int videoMode = 81;
  int width = 512, height = 448;
  bool picture = true;          // read the displayed picture back into the result
  void (*attach)() = nullptr;   // attaches further plugins before the engine opens
  // Steps of the clump's particle atomics before the frame (their emitters run on their own time).
  int particleUpdates = 0;
  float particleStep = 1.0f / 60.0f;
  // Called with a clump's box (from its atomics' spheres) before the camera is placed: may grow it,
  // e.g. to what the clump sweeps over an animation, so that the default distance frames it all.
  std::function<void(RpClump* clump, RwBBox* box)> fit;
  // Called after the scene is made, before the frame: tests add lights, clones, states.
  std::function<void(RpWorld* world, RwCamera* camera, RpClump* clump)> scene;
  // Called inside the camera update after the scene is drawn.
  std::function<void(RwCamera* camera)> draw;
  // Called once the frame is done, before the view's own objects and the engine go: what `scene`
  // made goes here.
  std::function<void(RpWorld* world)> cleanup;
};

struct Result {
  std::string error;  // empty on success
  GsPicture picture;
};

inline std::vector<uint8_t> readFile(const std::string& path, bool* ok) {
  std::vector<uint8_t> bytes;
  *ok = fileio::read(path, &bytes);
  return bytes;
}

inline std::string engineError(const char* what) {
  RwError e{0, 0};
  RwErrorGet(&e);
  char buf[128];
  std::snprintf(buf, sizeof buf, "%s (engine error %d/0x%08X)", what, e.pluginID, unsigned(e.errorCode));
  return buf;
}

// Finds FILE.txd (any case) beside the file.
inline std::string besideTxd(const std::string& file) {
  namespace fs = std::filesystem;
  fs::path p(file);
  std::error_code ec;
  for (const char* ext : {".txd", ".TXD", ".Txd"}) {
    fs::path t = p;
    t.replace_extension(ext);
    if (fs::exists(t, ec)) return t.string();
  }
  return {};
}

struct Stream {
  RwMemory mem;
  RwStream* s;
  explicit Stream(std::vector<uint8_t>& b) {
    mem.start = b.data();
    mem.length = RwUInt32(b.size());
    s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
  }
  ~Stream() {
    if (s) RwStreamClose(s, nullptr);
  }
};

// Brings the engine up, renders, and takes it down again.
inline Result render(Options o) {
  Result r;
  bool ok = true;
  if (o.bytes.empty()) o.bytes = readFile(o.file, &ok);
  if (!ok || o.bytes.empty()) {
    r.error = o.file + ": cannot read the file";
    return r;
  }
  if (o.txdBytes.empty()) {
    if (o.txd.empty() && !o.file.empty()) o.txd = besideTxd(o.file);
    if (!o.txd.empty()) {
      o.txdBytes = readFile(o.txd, &ok);
      if (!ok) {
        r.error = o.txd + ": cannot read the file";
        return r;
      }
    }
  }
  if (!vostHarnessUp({.what = VOST_HARNESS_ENGINE, .arena = 0x800000, .attach = o.attach, .videoMode = o.videoMode})) {
    r.error = "the engine did not start";
    return r;
  }
  RwError scratch;
  RwErrorGet(&scratch);
  RwTexDictionary* dict = nullptr;
  RpWorld* world = nullptr;
  RpClump* clump = nullptr;
  RwCamera* camera = nullptr;
  RwFrame* cameraFrame = nullptr;
  std::vector<RpLight*> lights;
  std::vector<RwFrame*> lightFrames;
  auto done = [&]() {
    if (o.cleanup) o.cleanup(world);
    if (camera && world) RpWorldRemoveCamera(world, camera);
    if (camera) {
      RwRaster* fb = RwCameraGetRaster(camera);
      RwRaster* zb = RwCameraGetZRaster(camera);
      RwCameraSetFrame(camera, nullptr);
      RwCameraDestroy(camera);
      if (fb) RwRasterDestroy(fb);
      if (zb) RwRasterDestroy(zb);
    }
    if (cameraFrame) RwFrameDestroy(cameraFrame);
    // Objects go before the engine: its modules' closing would otherwise meet them half torn down.
    for (size_t i = 0; i < lights.size(); ++i) {
      if (world) RpWorldRemoveLight(world, lights[i]);
      RpLightSetFrame(lights[i], nullptr);
      RpLightDestroy(lights[i]);
    }
    for (RwFrame* f : lightFrames) RwFrameDestroy(f);
    if (clump) {
      if (world) RpWorldRemoveClump(world, clump);
      RpClumpDestroy(clump);
    }
    if (world) RpWorldDestroy(world);
    if (dict) {
      RwTexDictionarySetCurrent(nullptr);
      RwTexDictionaryDestroy(dict);
    }
    vostHarnessDown();
  };
  // Streams close before the engine goes down: errors are only acted on after each block.
  std::string failure;
  if (!o.txdBytes.empty()) {
    Stream s(o.txdBytes);
    if (!s.s || !RwStreamFindChunk(s.s, rwID_TEXDICTIONARY, nullptr, nullptr) ||
        !(dict = RwTexDictionaryStreamRead(s.s)))
      failure = engineError((o.txd.empty() ? std::string("texture dictionary") : o.txd).append(": not a texture dictionary").c_str());
    else
      RwTexDictionarySetCurrent(dict);
  }
  if (failure.empty()) {
    Stream s(o.bytes);
    RwChunkHeaderInfo info{};
    if (!s.s || !_rwStreamReadChunkHeaderInfo(s.s, &info)) {
      failure = engineError((o.file + ": not an engine stream").c_str());
    } else if (info.type == rwID_WORLD) {
      world = RpWorldStreamRead(s.s);
    } else if (info.type == rwID_CLUMP) {
      clump = RpClumpStreamRead(s.s);
    } else {
      failure = o.file + ": holds neither a clump nor a world";
    }
    if (failure.empty() && !world && !clump) failure = engineError((o.file + ": cannot be read").c_str());
  }
  if (!failure.empty()) {
    r.error = failure;
    done();
    return r;
  }
  // What to look at: the world's box, or the clump's atomics' spheres.
  RwV3d centre{0, 0, 0};
  RwReal radius = 1.0f;
  if (world) {
    const RwBBox& b = world->boundingBox;
    centre = {(b.sup.x + b.inf.x) / 2, (b.sup.y + b.inf.y) / 2, (b.sup.z + b.inf.z) / 2};
    const RwReal dx = b.sup.x - b.inf.x, dy = b.sup.y - b.inf.y, dz = b.sup.z - b.inf.z;
    radius = std::sqrt(dx * dx + dy * dy + dz * dz) / 2;
  } else {
    RwBBox box{{-1e30f, -1e30f, -1e30f}, {1e30f, 1e30f, 1e30f}};
    RpClumpForAllAtomics(
        clump,
        [](RpAtomic* a, void* d) {
          auto* b = static_cast<RwBBox*>(d);
          const RwSphere* s = RpAtomicGetWorldBoundingSphere(a);
          b->sup.x = std::max(b->sup.x, s->center.x + s->radius);
          b->sup.y = std::max(b->sup.y, s->center.y + s->radius);
          b->sup.z = std::max(b->sup.z, s->center.z + s->radius);
          b->inf.x = std::min(b->inf.x, s->center.x - s->radius);
          b->inf.y = std::min(b->inf.y, s->center.y - s->radius);
          b->inf.z = std::min(b->inf.z, s->center.z - s->radius);
          return a;
        },
        &box);
    if (o.fit) o.fit(clump, &box);
    if (box.sup.x >= box.inf.x) {
      centre = {(box.sup.x + box.inf.x) / 2, (box.sup.y + box.inf.y) / 2, (box.sup.z + box.inf.z) / 2};
      radius = std::max(0.01f, (box.sup.x - box.inf.x) / 2);
      radius = std::max(radius, (box.sup.y - box.inf.y) / 2);
      radius = std::max(radius, (box.sup.z - box.inf.z) / 2);
    }
    RwBBox wb{{centre.x + 100 * radius, centre.y + 100 * radius, centre.z + 100 * radius},
              {centre.x - 100 * radius, centre.y - 100 * radius, centre.z - 100 * radius}};
    world = RpWorldCreate(&wb);
    if (!world) {
      r.error = engineError("cannot make a world for the clump");
      done();
      return r;
    }
    RpWorldAddClump(world, clump);
  }
  centre.x += o.target[0];
  centre.y += o.target[1];
  centre.z += o.target[2];
  if (o.lights) {
    RpLight* ambient = RpLightCreate(rpLIGHTAMBIENT);
    RwRGBAReal grey{0.35f, 0.35f, 0.35f, 1.0f};
    RpLightSetColor(ambient, &grey);
    RpWorldAddLight(world, ambient);
    RpLight* sun = RpLightCreate(rpLIGHTDIRECTIONAL);
    RwRGBAReal white{0.8f, 0.8f, 0.75f, 1.0f};
    RpLightSetColor(sun, &white);
    RwFrame* f = RwFrameCreate();
    const RwV3d xAxis{1, 0, 0}, yAxis{0, 1, 0};
    RwFrameRotate(f, &xAxis, 50.0f, rwCOMBINEREPLACE);
    RwFrameRotate(f, &yAxis, -30.0f, rwCOMBINEPOSTCONCAT);
    RpLightSetFrame(sun, f);
    RpWorldAddLight(world, sun);
    lights = {ambient, sun};
    lightFrames = {f};
  }
  // The camera: yaw about y, pitch down about x, backed off along its view from the centre.
  const RwReal distance = o.distance > 0 ? o.distance : 2.6f * radius;
  camera = RwCameraCreate();
  cameraFrame = RwFrameCreate();
  RwRaster* fb = RwRasterCreate(o.width, o.height, 0, rwRASTERTYPECAMERA);
  RwRaster* zb = RwRasterCreate(o.width, o.height, 0, rwRASTERTYPEZBUFFER);
  if (!camera || !cameraFrame || !fb || !zb) {
    if (fb) RwRasterDestroy(fb);
    if (zb) RwRasterDestroy(zb);
    r.error = engineError("cannot make the camera");
    done();
    return r;
  }
  RwCameraSetRaster(camera, fb);
  RwCameraSetZRaster(camera, zb);
  const RwV3d xAxis{1, 0, 0}, yAxis{0, 1, 0};
  RwFrameRotate(cameraFrame, &xAxis, o.pitch, rwCOMBINEREPLACE);
  RwFrameRotate(cameraFrame, &yAxis, o.yaw, rwCOMBINEPOSTCONCAT);
  const RwMatrix* m = RwFrameGetMatrix(cameraFrame);
  const RwV3d pos{centre.x - m->at.x * distance, centre.y - m->at.y * distance, centre.z - m->at.z * distance};
  RwFrameTranslate(cameraFrame, &pos, rwCOMBINEPOSTCONCAT);
  RwCameraSetFrame(camera, cameraFrame);
  const RwV2d window{0.5f, 0.5f * float(o.height) / float(o.width)};
  RwCameraSetViewWindow(camera, &window);
  RwCameraSetNearClipPlane(camera, o.nearPlane > 0 ? o.nearPlane : std::max(0.05f, distance * 0.02f));
  RwCameraSetFarClipPlane(camera, distance + 4 * radius + 10.0f);
  if (o.fog > 0) RwCameraSetFogDistance(camera, o.fog);
  RpWorldAddCamera(world, camera);
  if (o.scene) o.scene(world, camera, clump);
  if (clump && o.particleUpdates > 0 && _rpPrtStdPluginAttached) {
    // The emitters read their frames' matrices: they are brought up to date first.
    RwFrameGetLTM(RpClumpGetFrame(clump));
    for (int i = 0; i < o.particleUpdates; ++i)
      RpClumpForAllAtomics(
          clump,
          [](RpAtomic* a, void* d) {
            if (RpAtomicIsParticleEmitter(a)) RpPrtStdAtomicUpdate(a, d);
            return a;
          },
          &o.particleStep);
  }

  // As the game's frame: the clear opens the scissor, the update's begin sets it to the raster.
  RwRGBA bg{o.background[0], o.background[1], o.background[2], 255};
  RwCameraClear(camera, &bg, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
  if (RwCameraBeginUpdate(camera)) {
    RwRenderStateSet(rwRENDERSTATEFOGENABLE, reinterpret_cast<void*>(intptr_t(o.fog > 0 ? 1 : 0)));
    if (o.fog > 0) {
      const RwUInt32 fogColour = RwUInt32(o.background[0]) | RwUInt32(o.background[1]) << 8 |
                                 RwUInt32(o.background[2]) << 16 | 0xFF000000u;
      RwRenderStateSet(rwRENDERSTATEFOGCOLOR, reinterpret_cast<void*>(intptr_t(fogColour)));
    }
    if (clump && o.particleUpdates > 0) {
      // As the particle controller draws them: tested against the depth, not written to it.
      RwRenderStateSet(rwRENDERSTATEZTESTENABLE, reinterpret_cast<void*>(intptr_t(1)));
      RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, reinterpret_cast<void*>(intptr_t(0)));
    }
    if (clump)
      RpClumpRender(clump);
    else
      RpWorldRender(world);
    if (o.draw) o.draw(camera);
    RwCameraEndUpdate(camera);
    RwCameraShowRaster(camera, nullptr, 0);
  }
  _rwDMADrain();
  if (o.picture) gs_display_picture(&r.picture);
  RwError late{0, 0};
  RwErrorGet(&late);
  (void)late;
  done();
  return r;
}

}  // namespace view

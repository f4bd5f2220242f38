// Posing a clump for rwview's --anim FILE --time SECONDS: a keyframe animation (".anm", chunk
// 0x1B) is played on the clump's hierarchy and its skinned atomics follow it; a delta-morph
// animation (chunk 0x1E) is played on the atomics with delta targets; morph interpolators are
// advanced by the time either way.
#pragma once
#include <string>
#include <vector>

#include "engine/core/rwcore.h"
#include "engine/plugins/rpdmorph.h"
#include "engine/plugins/rphanim.h"
#include "engine/plugins/rpmatfx.h"
#include "engine/plugins/rpmorph.h"
#include "engine/plugins/rpskin.h"
#include "engine/plugins/rpuvanim.h"
#include "engine/ps2/pds.h"

namespace view {

// The animation and deformation plugins, attached before the engine opens so that clumps carry
// their hierarchies, skins, morphs and effects; each plugin's pipes are registered after it, as
// the game does, so that the objects it takes charge of draw through them.
inline void attachAnimPlugins() {
  RpMatFXPluginAttach();
  for (int i = 7; i < 13; ++i) RpPDSRegisterPipe(&rwPDSGamePipes[i]);
  RtAnimInitialize();
  RpHAnimPluginAttach();
  RpSkinPluginAttach();
  for (int i = 13; i < 15; ++i) RpPDSRegisterPipe(&rwPDSGamePipes[i]);
  RpMorphPluginAttach();
  RpDMorphPluginAttach();
  for (int i = 15; i < 17; ++i) RpPDSRegisterPipe(&rwPDSGamePipes[i]);
  RpUVAnimPluginAttach();
}

// The animations a pose uses. They live in the engine's memory and go with it: the clump that
// plays them is destroyed first, and nothing frees them after the engine has gone down.
struct Posed {
  RtAnimAnimation* anim = nullptr;
  RpDMorphAnimation* dmorph = nullptr;
};

inline RpHAnimHierarchy* findHierarchy(RwFrame* f) {
  if (!f) return nullptr;
  if (RpHAnimHierarchy* h = RpHAnimFrameGetHierarchy(f)) return h;
  for (RwFrame* c = f->child; c; c = c->next)
    if (RpHAnimHierarchy* h = findHierarchy(c)) return h;
  return nullptr;
}

// Poses `clump` with the animation in `bytes` at `time` seconds. An empty string on success, else
// what went wrong.
inline std::string pose(RpClump* clump, std::vector<uint8_t>& bytes, float time, Posed* posed) {
  RwMemory mem{bytes.data(), RwUInt32(bytes.size())};
  RwStream* s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
  if (!s) return "cannot open the animation";
  RwChunkHeaderInfo info{};
  std::string error;
  if (!_rwStreamReadChunkHeaderInfo(s, &info)) {
    error = "not an engine stream";
  } else if (info.type == rwID_ANIMANIMATION) {
    RpHAnimHierarchy* h = findHierarchy(RpClumpGetFrame(clump));
    if (!h) error = "the clump has no animation hierarchy";
    else if (!(posed->anim = RtAnimAnimationStreamRead(s))) error = "not a readable animation";
    else if (!RtAnimInterpolatorSetCurrentAnim(h->currentAnim, posed->anim))
      error = "the animation does not fit the clump's hierarchy";
    if (error.empty()) {
      RpHAnimHierarchyAttach(h);
      RtAnimInterpolatorSetCurrentTime(h->currentAnim, time);
      RpHAnimHierarchyUpdateMatrices(h);
      RpClumpForAllAtomics(
          clump,
          [](RpAtomic* a, void* data) {
            if (a->geometry && RpSkinGeometryGetSkin(a->geometry))
              RpSkinAtomicSetHAnimHierarchy(a, static_cast<RpHAnimHierarchy*>(data));
            return a;
          },
          h);
    }
  } else if (info.type == rwID_DMORPHANIMATION) {
    if (!(posed->dmorph = RpDMorphAnimationStreamRead(s))) {
      error = "not a readable delta-morph animation";
    } else {
      struct Step {
        RpDMorphAnimation* anim;
        float time;
      } step{posed->dmorph, time};
      RpClumpForAllAtomics(
          clump,
          [](RpAtomic* a, void* data) {
            auto* st = static_cast<Step*>(data);
            if (a->geometry && RpDMorphGeometryGetNumDMorphTargets(a->geometry) > 0 &&
                RpDMorphAtomicSetAnimation(a, st->anim))
              RpDMorphAtomicAddTime(a, st->time);
            return a;
          },
          &step);
    }
  } else {
    error = "holds neither an animation (0x1B) nor a delta-morph animation (0x1E)";
  }
  RwStreamClose(s, nullptr);
  if (!error.empty()) return error;
  RpClumpForAllAtomics(
      clump,
      [](RpAtomic* a, void* data) {
        if (a->geometry) RpMorphAtomicAddTime(a, *static_cast<float*>(data));
        return a;
      },
      &time);
  return {};
}

}  // namespace view

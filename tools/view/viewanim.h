// Posing a clump for rwview's --anim FILE --time SECONDS: a keyframe animation (".anm", chunk
// 0x1B) is played on the clump's hierarchy and its skinned atomics follow it; a delta-morph
// animation (chunk 0x1E) is played on the atomics with delta targets; morph interpolators are
// advanced by the time either way.
#pragma once
#include <algorithm>
#include <functional>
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
#include "engine/ps2/pdsskin.h"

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

// Grows `box` to hold every vertex of the clump's skinned atomics at 33 times spread over the
// hierarchy's current animation (set by pose()), each vertex placed as the skin pipeline places it:
// a figure that raises an arm stays in the picture whatever the time asked for.
inline void growOverAnimation(RpClump* clump, RwBBox* box) {
  RpHAnimHierarchy* h = findHierarchy(RpClumpGetFrame(clump));
  if (!h || !h->currentAnim || !h->currentAnim->pCurrentAnim) return;
  const RwReal start = h->currentAnim->currentTime, duration = h->currentAnim->pCurrentAnim->duration;
  for (int k = 0; k <= 32; ++k) {
    RtAnimInterpolatorSetCurrentTime(h->currentAnim, duration * RwReal(k) / 32.0f);
    RpHAnimHierarchyUpdateMatrices(h);
    RpClumpForAllAtomics(
        clump,
        [](RpAtomic* a, void* data) {
          auto* b = static_cast<RwBBox*>(data);
          RpGeometry* g = a->geometry;
          RpSkin* skin = g ? RpSkinGeometryGetSkin(g) : nullptr;
          if (!skin || !skin->vertexBoneIndices || !skin->vertexBoneWeights || !g->morphTarget) return a;
          const RwMatrix* bones = _rpSkinMatrixUpdating(a, skin);
          if (!bones) return a;
          const RwInt32 numBones = std::min(skin->numBones, rpSKINMATRIXBUFFERSIZE);
          const RwMatrix* ltm = RwFrameGetLTM(RpAtomicGetFrame(a));
          for (RwInt32 i = 0; i < g->numVertices; ++i) {
            const RwMatrixWeights& w = skin->vertexBoneWeights[i];
            const RwReal weight[4] = {w.w0, w.w1, w.w2, w.w3};
            RwV3d sum{0, 0, 0};
            for (int j = 0; j < 4; ++j) {
              const RwInt32 bone = RwInt32((skin->vertexBoneIndices[i] >> (8 * j)) & 0xFF);
              if (weight[j] <= 0.0f || bone >= numBones) continue;
              RwV3d p;
              RwV3dTransformPoint(&p, &g->morphTarget[0].verts[i], &bones[bone]);
              sum.x += weight[j] * p.x;
              sum.y += weight[j] * p.y;
              sum.z += weight[j] * p.z;
            }
            RwV3d at = sum;
            if (ltm) RwV3dTransformPoint(&at, &sum, ltm);
            b->inf.x = std::min(b->inf.x, at.x), b->sup.x = std::max(b->sup.x, at.x);
            b->inf.y = std::min(b->inf.y, at.y), b->sup.y = std::max(b->sup.y, at.y);
            b->inf.z = std::min(b->inf.z, at.z), b->sup.z = std::max(b->sup.z, at.z);
          }
          return a;
        },
        box);
  }
  RtAnimInterpolatorSetCurrentTime(h->currentAnim, start);
  RpHAnimHierarchyUpdateMatrices(h);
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

// The `fit` of a clump that `bytes` animates: the default distance frames what the clump sweeps
// over the whole animation, not only the pose asked for.
inline std::function<void(RpClump*, RwBBox*)> fitOverAnimation(std::vector<uint8_t>& bytes) {
  return [&bytes](RpClump* clump, RwBBox* box) {
    Posed sweep;
    if (pose(clump, bytes, 0.0f, &sweep).empty()) growOverAnimation(clump, box);
  };
}

}  // namespace view

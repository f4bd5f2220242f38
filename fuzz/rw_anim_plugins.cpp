// The animation, skinning, morph and material-effect chunk readers. The first byte chooses what
// the rest is read as: 0 an animation chunk body (then played), 1 a UV-animation dictionary, 2 a
// delta-morph animation, 3 a clump (frame hierarchies, skins, morphs, delta morphs, effect flags,
// then posed), 4 a material list (effects and UV slots, with a dictionary current).
#include <cstdlib>

#include "core/vostharness.h"
#include "engine/core/rwcore.h"
#include "engine/plugins/rpdmorph.h"
#include "engine/plugins/rphanim.h"
#include "engine/plugins/rpmatfx.h"
#include "engine/plugins/rpmorph.h"
#include "engine/plugins/rpskin.h"
#include "engine/plugins/rpuvanim.h"
#include "rw_fuzz_common.h"

namespace {

void attach() {
  // The first argument asks for no storage in the material. The registration only gives the stream
  // callbacks on the next line an entry to hang on, so it has to come first.
  RpMaterialRegisterPlugin(0, rwID_RIGHTTORENDER, nullptr, nullptr, nullptr);
  RpMaterialRegisterPluginStream(rwID_RIGHTTORENDER, _rpReadMaterialRights, _rpWriteMaterialRights,
                                 _rpSizeMaterialRights);
  RpMatFXPluginAttach();
  RtAnimInitialize();
  RpHAnimPluginAttach();
  RpSkinPluginAttach();
  RpMorphPluginAttach();
  RpDMorphPluginAttach();
  RpUVAnimPluginAttach();
}

void up() {
  // The engine and its texture stay up for the whole process. Later inputs return here, because
  // plugins can be attached only while the engine is being started.
  static bool once = false;
  if (once) return;
  once = true;
  if (!vostHarnessUp({.what = VOST_HARNESS_ENGINE, .arena = 0x10000, .attach = attach})) std::abort();
  RwTexture* t = RwTextureCreate(nullptr);
  RwTextureSetName(t, "tex");
  RwTexDictionaryAddTexture(RwTexDictionaryGetCurrent(), t);
}

void play(RtAnimAnimation* a) {
  RwInt32 nodes = RtAnimAnimationGetNumNodes(a);
  // The node count comes from the input and sizes the interpolator. A larger animation is left
  // unplayed, and the caller still destroys it.
  if (nodes > 256) return;
  RtAnimInterpolator* in = RtAnimInterpolatorCreate(nodes, a->interpInfo->interpKeyFrameSize);
  if (!in) return;
  if (RtAnimInterpolatorSetCurrentAnim(in, a)) {
    // Taken as plain sums, the three steps ask for 0.37, then -0.13, then 1.17 of the duration, so
    // play is pushed back past the start and then forward past the end.
    RtAnimInterpolatorAddAnimTime(in, a->duration * 0.37f);
    RtAnimInterpolatorSubAnimTime(in, a->duration * 0.5f);
    RtAnimInterpolatorAddAnimTime(in, a->duration * 1.3f);
  }
  RtAnimInterpolatorDestroy(in);
}

// Returning the atomic keeps the walk over the clump going; a null return would end it. The
// geometry is tested because an atomic can be read without one.
RpAtomic* pose(RpAtomic* atomic, void*) {
  RpDMorphAtomicAddTime(atomic, 0.5f);
  DMorphAtomicLinearBuild(atomic);
  if (atomic->geometry) RpMorphAtomicAddTime(atomic, 0.7f);
  return atomic;
}

RwFrame* poseFrames(RwFrame* f, void*) {
  if (RpHAnimHierarchy* h = RpHAnimFrameGetHierarchy(f)) {
    // Attaching ties the hierarchy's nodes to the frames below this one, which must happen before
    // the update has matrices to write into them.
    RpHAnimHierarchyAttach(h);
    RpHAnimHierarchyUpdateMatrices(h);
  }
  RwFrameForAllChildren(f, poseFrames, nullptr);
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  up();
  if (size < 1) return 0;
  // The selector byte is kept out of the stream, and the modulo gives every value a reader: 7
  // leads to case 2.
  const uint8_t which = data[0];
  RwFuzzStream f(data + 1, size - 1);
  switch (which % 5) {
    case 0:
      if (RtAnimAnimation* a = RtAnimAnimationStreamRead(f.s)) {
        // The key-frame type decides how the animation is freed. Anything but the standard
        // hierarchy type is taken as a UV animation, whose extra data needs its own destroy call.
        if (a->interpInfo->typeID == rpHANIMSTDKEYFRAMETYPEID) {
          play(a);
          RtAnimAnimationDestroy(a);
        } else {
          play(a);
          RpUVAnimDestroy(a);
        }
      }
      break;
    case 1:
      if (RtDict* d = RtDictSchemaStreamReadDict(&_rpUVAnimDictSchema, f.s)) RtDictDestroy(d);
      break;
    case 2:
      if (RpDMorphAnimation* a = RpDMorphAnimationStreamRead(f.s)) RpDMorphAnimationDestroy(a);
      break;
    case 3:
      if (RpClump* c = RpClumpStreamRead(f.s)) {
        poseFrames(RpClumpGetFrame(c), nullptr);
        RpClumpForAllAtomics(c, pose, nullptr);
        // The clone is made after posing, so the plugins copy data that has already been used, and
        // it is destroyed while its source is still alive.
        if (RpClump* k = RpClumpClone(c)) RpClumpDestroy(k);
        RpClumpDestroy(c);
      }
      break;
    case 4: {
      RpMaterialList list;
      _rpMaterialListInitialize(&list);
      if (_rpMaterialListStreamRead(f.s, &list))
        for (RwInt32 i = 0; i < list.numMaterials; ++i) {
          RpMaterialUVAnimAddAnimTime(list.materials[i], 0.3f);
          RpMaterialUVAnimApplyUpdate(list.materials[i]);
        }
      _rpMaterialListDeinitialize(&list);
      break;
    }
  }
  // Reading the error also clears it, so a refusal of this input is not still pending when the
  // next one runs.
  rwFuzzClearError();
  return 0;
}

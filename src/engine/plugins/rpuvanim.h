// UV animation: animations of texture-coordinate matrices in two keyframe schemes (a 2x3 matrix, or
// angle, scales, skew and offset), kept in dictionaries read from ".uva" files, played in up to eight
// slots per material and applied as the material's UV transform.
#pragma once
#include "engine/plugins/rtanim.h"
#include "engine/plugins/rtdict.h"

constexpr RwUInt32 rwID_UVANIMPLUGIN = 0x135;
constexpr RwUInt32 rwID_UVANIMDICT = 0x2B;
constexpr RwInt32 rpUVANIMLINEARKEYFRAMETYPEID = 0x1C0;
constexpr RwInt32 rpUVANIMPARAMKEYFRAMETYPEID = 0x1C1;
// A 4-byte link, a 4-byte time and six 4-byte reals: 4 + 4 + 24 = 32. Where pointers are wider the
// struct is larger, so the toolkit converts the size with rtAnimHostKeyFrameSize before stepping
// through an array.
constexpr RwInt32 rpUVANIMKEYFRAMESIZE = 32;  // 32-bit layout
// The 32-byte name, eight 4-byte channel numbers and the 4-byte count: 32 + 32 + 4 = 68. Keep it
// in step with RpUVAnimCustomData.
constexpr RwInt32 rpUVANIMCUSTOMDATASIZE = 68;
constexpr RwInt32 rpUVANIMMAXSLOTS = 8;
constexpr RwInt32 rpUVANIMMAXNODES = 8;
constexpr RwInt32 rpUVANIMNAMELENGTH = 32;

enum RpUVAnimKeyFrameType : RwInt32 {
  rpUVANIMLINEARKEYFRAMES = 0,
  rpUVANIMPARAMKEYFRAMES = 1,
};

struct RpUVAnimLinearKeyFrameData {
  RwReal a, b, c, d, tx, ty;  // right row (a, b), up row (c, d), position (tx, ty)
};
struct RpUVAnimParamKeyFrameData {
  RwReal theta, s0, s1, skew, x, y;  // angle, scale u, scale v, skew, offset u, offset v
};
// Nothing in a keyframe tells which member is in use; the scheme of the animation that owns it
// decides.
union RpUVAnimKeyFrameData {
  RpUVAnimLinearKeyFrameData linear;
  RpUVAnimParamKeyFrameData param;
};

// rtanim.cpp reaches the link and time of any keyframe by casting it to RtAnimKeyFrameHeader, so
// these two fields must keep their places in front of the data.
struct RpUVAnimKeyFrame {
  RpUVAnimKeyFrame* prevFrame;
  RwReal time;
  RpUVAnimKeyFrameData data;
};
// The toolkit moves the pair of keyframes and the scheme's interpolate callback works out the data
// between them. The pair is reached through a cast too, so it stays in front.
struct RpUVAnimInterpFrame {
  RpUVAnimKeyFrame* keyFrame1;
  RpUVAnimKeyFrame* keyFrame2;
  RpUVAnimKeyFrameData data;
};

// Sits behind the keyframes in the animation's own memory block, zeroed on creation and released
// with the animation.
struct RpUVAnimCustomData {
  RwChar name[rpUVANIMNAMELENGTH];
  RwInt32 nodeToUVChannelMap[rpUVANIMMAXNODES];
  RwInt32 refCount;
};

struct RpUVAnimMaterialExtension {
  RwMatrix* uv[2];
  RtAnimInterpolator* interp[rpUVANIMMAXSLOTS];
};

struct RpUVAnimMaterialGlobalVars {
  RwInt32 engineOffset;
};
extern RpUVAnimMaterialGlobalVars RpUVAnimMaterialGlobals;
extern RtDictSchema _rpUVAnimDictSchema;
extern RtAnimInterpolatorInfo _rpUVAnimLinearInterpolatorInfo;
extern RtAnimInterpolatorInfo _rpUVAnimParamInterpolatorInfo;

// Gives a meaningful address only once registration has set engineOffset.
inline RpUVAnimMaterialExtension* rpUVANIMMATERIALGETEXTENSION(RpMaterial* m) {
  return RWPLUGINOFFSET(RpUVAnimMaterialExtension, m, RpUVAnimMaterialGlobals.engineOffset);
}

RwBool RpUVAnimPluginAttach();
RtAnimAnimation* RpUVAnimCreate(const RwChar* name, RwUInt32 numNodes, RwUInt32 numFrames,
                                const RwUInt32* nodeIndexToUVChannelMap, RpUVAnimKeyFrameType keyframeType,
                                RwReal duration);
void RpUVAnimKeyFrameInit(const RtAnimAnimation* anim, RpUVAnimKeyFrame* frame, RpUVAnimKeyFrame* prev,
                          const RwMatrix* matrix, RwReal time);
RtAnimAnimation* RpUVAnimAddRef(RtAnimAnimation* anim);
RwBool RpUVAnimDestroy(RtAnimAnimation* anim);
const RwChar* RpUVAnimGetName(const RtAnimAnimation* anim);
RtAnimInterpolator* RpMaterialUVAnimGetInterpolator(RpMaterial* material, RwUInt32 slot);
RwBool RpMaterialUVAnimExists(const RpMaterial* material);
RpMaterial* RpMaterialUVAnimSetCurrentTime(RpMaterial* material, RwReal time);
RpMaterial* RpMaterialUVAnimAddAnimTime(RpMaterial* material, RwReal step);
RpMaterial* RpMaterialUVAnimApplyUpdate(RpMaterial* material);

// The schemes' callbacks.
void RpUVAnimLinearKeyFrameApply(void* matrix, void* voidIFrame);
void RpUVAnimLinearKeyFrameBlend(void* out, void* in1, void* in2, RwReal alpha);
// The player passes time as a position in the animation, on the same scale as the keyframe times,
// not as a fraction between in1 and in2.
void RpUVAnimLinearKeyFrameInterpolate(void* out, void* in1, void* in2, RwReal time, void* customData);
void RpUVAnimLinearKeyFrameAdd(void* out, void* in1, void* in2);
void RpUVAnimLinearKeyFrameMulRecip(void* frame, void* start);
void RpUVAnimParamKeyFrameApply(void* matrix, void* voidIFrame);
void RpUVAnimParamKeyFrameBlend(void* out, void* in1, void* in2, RwReal alpha);
void RpUVAnimParamKeyFrameInterpolate(void* out, void* in1, void* in2, RwReal time, void* customData);
void RpUVAnimParamKeyFrameAdd(void* out, void* in1, void* in2);
void RpUVAnimParamKeyFrameMulRecip(void* frame, void* start);
// On a null result RtAnimAnimationStreamRead destroys the animation, so a reader that fails must
// not free it.
RtAnimAnimation* RpUVAnimKeyFrameStreamRead(RwStream* stream, RtAnimAnimation* animation);
RwBool RpUVAnimKeyFrameStreamWrite(const RtAnimAnimation* animation, RwStream* stream);
RwInt32 RpUVAnimKeyFrameStreamGetSize(const RtAnimAnimation* animation);

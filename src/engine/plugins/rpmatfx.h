// Material effects: bump mapping, environment mapping, a dual texture and UV transforms, in one
// record per material with two effect slots. The material-effects pipelines read these records.
#pragma once
#include "engine/core/rwcore.h"

constexpr RwUInt32 rwID_MATERIALEFFECTSPLUGIN = 0x120;

enum RpMatFXMaterialFlags : RwInt32 {
  rpMATFXEFFECTNULL = 0,
  rpMATFXEFFECTBUMPMAP = 1,
  rpMATFXEFFECTENVMAP = 2,
  rpMATFXEFFECTBUMPENVMAP = 3,
  rpMATFXEFFECTDUAL = 4,
  rpMATFXEFFECTUVTRANSFORM = 5,
  rpMATFXEFFECTDUALUVTRANSFORM = 6,
};

// The pipes the plugin selects.
constexpr RwUInt32 rpMATFXATOMICPIPEUV1 = 0x1100D;
constexpr RwUInt32 rpMATFXATOMICPIPEUV2 = 0x1100E;
constexpr RwUInt32 rpMATFXSECTORPIPEUV1 = 0x1100F;
constexpr RwUInt32 rpMATFXSECTORPIPEUV2 = 0x11010;

struct MatFXBumpMapData {
  RwFrame* frame;
  RwTexture* bumpedTexture;  // generated: what is drawn
  RwTexture* bumpTexture;    // the source height texture
  RwReal coef;               // stored negated
  RwReal invBumpWidth;
};
struct MatFXEnvMapData {
  RwFrame* frame;
  RwTexture* texture;
  RwReal coef;
  RwInt32 useFrameBufferAlpha;
};
struct MatFXDualData {
  RwTexture* texture;
  RwInt32 srcBlendMode;
  RwInt32 dstBlendMode;
};
struct MatFXUVAnimData {
  RwMatrix* baseTransform;
  RwMatrix* dualTransform;
};

union MatFXEffectUnion {
  MatFXBumpMapData bumpMap;
  MatFXEnvMapData envMap;
  MatFXDualData dual;
  MatFXUVAnimData uvAnim;
};

// One effect slot: the effect data, its type and the console register images the effect pass uses
// (the GS ALPHA register, the FOGCOL image, which 0x1000000 marks as the current fog colour for a
// dual pass, and TEST register bits).
struct MatFXEffectSlot {
  MatFXEffectUnion data;
  RwInt32 flag;  // the slot's effect type
  RwUInt64 alphaReg;
  RwUInt64 fogColReg;
  RwUInt64 testReg;
};

struct rpMatFXMaterialData {
  MatFXEffectSlot data[2];
  RwInt32 flags;  // the overall effect type
};

struct MatFXInfoVars {
  RwInt32 engineOffset;
  RwInt32 numInstances;
  RwFreeList* materialData;
};
extern MatFXInfoVars MatFXInfo;
extern RwInt32 MatFXMaterialDataOffset;
extern RwInt32 MatFXAtomicDataOffset;
extern RwInt32 MatFXWorldSectorDataOffset;

inline rpMatFXMaterialData*& rpMatFXMaterialGetData(RpMaterial* m) {
  return *RWPLUGINOFFSET(rpMatFXMaterialData*, m, MatFXMaterialDataOffset);
}

RwBool RpMatFXPluginAttach();
RpMaterial* RpMatFXMaterialSetEffects(RpMaterial* material, RwInt32 flags);
RwInt32 RpMatFXMaterialGetEffects(const RpMaterial* material);
RpAtomic* RpMatFXAtomicEnableEffects(RpAtomic* atomic);
RwBool RpMatFXAtomicQueryEffects(RpAtomic* atomic);
RpWorldSector* RpMatFXWorldSectorEnableEffects(RpWorldSector* sector);
RwBool RpMatFXWorldSectorQueryEffects(RpWorldSector* sector);

RpMaterial* RpMatFXMaterialSetBumpMapTexture(RpMaterial* material, RwTexture* texture);
RpMaterial* RpMatFXMaterialSetBumpMapFrame(RpMaterial* material, RwFrame* frame);
RpMaterial* RpMatFXMaterialSetBumpMapCoefficient(RpMaterial* material, RwReal coef);
RwFrame* RpMatFXMaterialGetBumpMapFrame(const RpMaterial* material);
RwReal RpMatFXMaterialGetBumpMapCoefficient(const RpMaterial* material);
RwTexture* RpMatFXMaterialGetBumpMapTexture(const RpMaterial* material);
RwTexture* RpMatFXMaterialGetBumpMapBumpedTexture(const RpMaterial* material);

RpMaterial* RpMatFXMaterialSetEnvMapTexture(RpMaterial* material, RwTexture* texture);
RpMaterial* RpMatFXMaterialSetEnvMapFrame(RpMaterial* material, RwFrame* frame);
RpMaterial* RpMatFXMaterialSetEnvMapFrameBufferAlpha(RpMaterial* material, RwBool useFrameBufferAlpha);
RpMaterial* RpMatFXMaterialSetEnvMapCoefficient(RpMaterial* material, RwReal coef);
RwTexture* RpMatFXMaterialGetEnvMapTexture(const RpMaterial* material);
RwFrame* RpMatFXMaterialGetEnvMapFrame(const RpMaterial* material);
RwBool RpMatFXMaterialGetEnvMapFrameBufferAlpha(const RpMaterial* material);
RwReal RpMatFXMaterialGetEnvMapCoefficient(const RpMaterial* material);

RpMaterial* RpMatFXMaterialSetDualTexture(RpMaterial* material, RwTexture* texture);
RpMaterial* RpMatFXMaterialSetDualBlendModes(RpMaterial* material, RwInt32 srcBlendMode, RwInt32 dstBlendMode);
RwTexture* RpMatFXMaterialGetDualTexture(const RpMaterial* material);
const RpMaterial* RpMatFXMaterialGetDualBlendModes(const RpMaterial* material, RwInt32* srcBlendMode,
                                                   RwInt32* dstBlendMode);

RpMaterial* RpMatFXMaterialSetUVTransformMatrices(RpMaterial* material, RwMatrix* baseTransform,
                                                  RwMatrix* dualTransform);
const RpMaterial* RpMatFXMaterialGetUVTransformMatrices(const RpMaterial* material, RwMatrix** baseTransform,
                                                        RwMatrix** dualTransform);

// The advanced particle plugin: features a class id chooses on top of the standard emitter
// (emission from a circle, a sphere or a list of points, particles that trigger another emitter,
// keyed colour, texture-coordinate and size changes over a particle's life, stepped texture
// coordinates).
#pragma once
#include "particles/rpprtstd.h"

constexpr RwUInt32 rwID_PRTADVPLUGIN = 0x132;

constexpr RwInt32 rpPRTADVPROPERTYCODEEMITTERPRTEMITTER = 0x1000001;
constexpr RwInt32 rpPRTADVPROPERTYCODEEMITTERPRTMULTICOLOR = 0x1000002;
constexpr RwInt32 rpPRTADVPROPERTYCODEEMITTERPRTMULTITEXCOORDS = 0x1000003;
constexpr RwInt32 rpPRTADVPROPERTYCODEEMITTERPRTMULTITEXCOORDSSTEP = 0x1000004;
constexpr RwInt32 rpPRTADVPROPERTYCODEEMITTERPRTMULTISIZE = 0x1000005;
constexpr RwInt32 rpPRTADVPROPERTYCODEEMITTERPOINTLIST = 0x1000006;
constexpr RwInt32 rpPRTADVPROPERTYCODEEMITTERCIRCLE = 0x1000007;
constexpr RwInt32 rpPRTADVPROPERTYCODEEMITTERSPHERE = 0x1000008;

struct RpPrtAdvPointListEmitter {
  RwInt32 numPoint;
  RwInt32 nextPoint;
  RwInt32 useDirection;
  RwInt32 random;
  RwV3d* pointList;
  RwV3d* directionList;
};
struct RpPrtAdvCircleEmitter {
  RwReal radius, radiusGap, height;
  RwInt32 useCircleEmission;
  RwReal dirRotation;
};
struct RpPrtAdvSphereEmitter {
  RwReal radius, radiusGap;
  RwInt32 useSphereEmission;
};
struct RpPrtAdvPrtEmitter {
  RwReal time, timeVariation, timeGap, timeGapVariation;
  RpPrtStdEmitter* emitter;
};
struct RpPrtAdvParamBlock {
  RwReal emtTime, emtGap;
};
// A keyed-property or texture-step block's head; its keys follow it.
struct RpPrtAdvEmtPrtMultiProp {
  RwInt32 numProp;
  RwReal* propPtr;
  RwInt32 offsets[5];  // where the particle's state block keeps its arrays
};

RwBool RpPrtAdvPluginAttach();
RpPrtStdEmitterClass* RpPrtAdvEClassStdSetupCB(RpPrtStdEmitterClass* eClass);
RpPrtStdParticleClass* RpPrtAdvPClassStdSetupCB(RpPrtStdParticleClass* pClass);
void rpPrtAdvPropTabPostReadCBack(RwBool particleTable, RwInt32 count, const RwInt32* ids, RwInt32* sizes);

RpPrtStdEmitter* RpPrtAdvEmtCircleEmitCB(RpAtomic*, RpPrtStdEmitter*, void*);
RpPrtStdEmitter* RpPrtAdvEmtSphereEmitCB(RpAtomic*, RpPrtStdEmitter*, void*);
RpPrtStdEmitter* RpPrtAdvEmtPtListEmitCB(RpAtomic*, RpPrtStdEmitter*, void*);
RpPrtStdEmitter* RpPrtAdvEmtPtListCreateCB(RpAtomic*, RpPrtStdEmitter*, void*);
RpPrtStdEmitter* RpPrtAdvEmtPrtEmtEmitCB(RpAtomic*, RpPrtStdEmitter*, void*);
RpPrtStdEmitter* RpPrtAdvEmtMultiPropEmitCB(RpAtomic*, RpPrtStdEmitter*, void*);
RpPrtStdEmitter* RpPrtAdvEmtMultiPropCreateCB(RpAtomic*, RpPrtStdEmitter*, void*);
RpPrtStdEmitter* RpPrtAdvEmtTexStepEmitCB(RpAtomic*, RpPrtStdEmitter*, void*);
RpPrtStdEmitter* RpPrtAdvEmtTexStepCreateCB(RpAtomic*, RpPrtStdEmitter*, void*);
RpPrtStdParticleBatch* RpPrtAdvPrtEmtUpdateCB(RpPrtStdEmitter*, RpPrtStdParticleBatch*, void*);
RpPrtStdParticleBatch* RpPrtAdvPrtMultiPropUpdateCB(RpPrtStdEmitter*, RpPrtStdParticleBatch*, void*);
RpPrtStdParticleBatch* RpPrtAdvPrtTexStepUpdateCB(RpPrtStdEmitter*, RpPrtStdParticleBatch*, void*);

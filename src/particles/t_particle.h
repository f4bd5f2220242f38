// The particle controller: the game's layer over the particle plugins. Each loaded effect is a
// TParticleObject in the pattern table, advanced every frame by T_ParticleProcess with the
// millisecond clock and drawn when its owner asks.
#pragma once
#include "engine/core/rwcore.h"
#include "platform/types.h"

struct RtAnimAnimation;
struct RpHAnimHierarchy;
struct RpPrtStdEmitter;
struct RpPrtStdEmitterClass;
struct RpPrtStdParticleClass;
struct RpPrtStdEmitterStandard;
struct RpPrtStdEmitterPrtColor;
struct RpPrtStdEmitterPrtSize;
struct RpPrtStdEmitterPTank;

// The controller creates one of these per effect, fills clump, anim and the attribute fields while
// loading, and then works on it through the T_ functions.
struct TParticleObject {
  u32 enabled;
  u32 drawn;
  u32 visible;
  u32 blendPending;
  s32 vertexAlpha;
  s16 srcBlend, destBlend;  // indexes into _BlendFunctions
  // The controller's teardown reads 0 as a load that was never registered, and then destroys clump
  // and anim itself before deleting the object.
  s32 loadKind;             // 0 nothing, 2 a registered clump
  RwFrame* frame;
  RpClump* clump;
  // Null when the effect has no .anm file; the controller then skips _ClumpAttachAnimation.
  RtAnimAnimation* anim;
  RpHAnimHierarchy* hierarchy;
  f32 animStep;
  f32 animTime;
  RpPrtStdEmitterClass* emtClass;
  RpPrtStdParticleClass* prtClass;
  s32 numAtomics;
  RpAtomic* atomic;
  RpPrtStdEmitter* emitter;
  RpPrtStdEmitterStandard* emtStd;
  RpPrtStdEmitterPrtColor* emtColor;
  RpPrtStdEmitterPrtSize* emtSize;
  RpPrtStdEmitterPTank* emtPTank;
  RwTexture* texture;
  // Taken from the clump's frame attributes as soon as the clump has arrived, before the object is
  // registered.
  s32 attrCount;
  s32 attrSrcBlend;
  s32 attrDestBlend;
  f32 px, py, pz;
  f32 rx, ry, rz;
  u32 movePending;
};

struct TParticlePattern {
  u32 used;
  u16 index;
  TParticleObject* obj;
};

// While this is zero no controller can be created: _CreateParticleDff_Controler returns null
// before it allocates anything.
extern u32 _fEngineStart;
extern s32 _particle_pattern_max;
extern TParticlePattern* _pmtbl;
extern s32 _pmtbl_regcnt;
// One path buffer shared by every controller, at least 256 bytes: writers put up to 255 characters
// and a terminator in it. A path built here lasts only until the next one is built, so keep a copy
// of what must live longer.
extern char* strbuff;
extern u32 lastAnimTime;
// Eleven entries, so a valid srcBlend or destBlend lies between 0 and 10.
extern const s32 _BlendFunctions[11];

void T_OpenParticleControlEngine(s32 max);
void T_ParticleProcess(u32 ms);
// Puts the engine back as before it was opened (the harness's reset).
void _T_ParticleControlEngineReset();

TParticleObject* T_CreateParticle();
void T_DeleteParticle(TParticleObject* obj);
// Lets go of what the object has loaded while the object itself stays usable: the viewer releases
// before it registers another clump in the same object, and the controller still calls
// T_DeleteParticle after a release.
void T_ReleaseParticle(TParticleObject* obj);
s32 T_RegistParticleDFF(TParticleObject* obj, const char* path);
// Registers a clump that the caller has already stored in the object, where T_RegistParticleDFF is
// given a path. A zero result means failure, and the loaded data is then still the caller's to
// dispose of.
s32 T_RegistParticleDFF_SYNC(TParticleObject* obj);
void T_RenderParticle(TParticleObject* obj);
s32 _ClumpAttachAnimation(TParticleObject* obj);

void T_SetEnabledParticle(TParticleObject* obj, s32 on);
s32 T_GetEnabledParticle(TParticleObject* obj);
void T_SetVisibleParticle(TParticleObject* obj, s32 on);
void T_StopParticle(TParticleObject* obj);
void T_RestartParticle(TParticleObject* obj);
void T_ClearParticle(TParticleObject* obj);
void T_SetAlphaParticle(TParticleObject* obj, s32 on);
s32 T_GetAlphaParticle(TParticleObject* obj);
void T_SetSrcBlendParticle(TParticleObject* obj, s32 index);
void T_SetDestBlendParticle(TParticleObject* obj, s32 index);
void T_AlphaStateParticle(TParticleObject* obj);
void T_ZeroEmitterParticle(TParticleObject* obj);
void T_SetEmiiterParticlePX(TParticleObject* obj, f32 v);
void T_SetEmiiterParticlePY(TParticleObject* obj, f32 v);
void T_SetEmiiterParticlePZ(TParticleObject* obj, f32 v);
void T_SetEmiiterParticleRX(TParticleObject* obj, f32 degrees);
void T_SetEmiiterParticleRY(TParticleObject* obj, f32 degrees);
void T_SetEmiiterParticleRZ(TParticleObject* obj, f32 degrees);
// Components run from 0 to 255 as floats, not from 0 to 1; the packed colour of
// T_tsk_SetParticleColor is passed on byte by byte without scaling.
void T_SetParticleColorRGBA(TParticleObject* obj, f32 r, f32 g, f32 b, f32 a);
f32 T_GetParticleColorR(TParticleObject* obj);
f32 T_GetParticleColorG(TParticleObject* obj);
f32 T_GetParticleColorB(TParticleObject* obj);
f32 T_GetParticleColorA(TParticleObject* obj);
void T_SetParticleTexture(TParticleObject* obj, RwTexture* texture);
RwTexture* T_GetParticleTexture(TParticleObject* obj);
void T_PrtStdEmitterMove(TParticleObject* obj);
void _T_PrtStdEmitterMove(TParticleObject* obj, f32 px, f32 py, f32 pz, f32 rx, f32 ry, f32 rz);

// ---- the controller process (t_prtctl.cpp) ----
struct ProcessRecord;
struct CDvdReadReq;
struct RwWrapReq;

struct TPrtDffCtlWork {
  // 1 requests the clump, 2 waits for it, 3 waits for the animation and registers, 5 waits for the
  // start request, 6 draws, and 7 ends the process after a failed load.
  s32 state;
  s32 start;
  CDvdReadReq* cdReq;
  char* folder;
  char* name;
  TParticleObject* obj;
  s32 readDone;
  // The one read in progress. It is nulled when the read completes, so a non-null value in state 2
  // or 3 tells the teardown that a reader is still busy.
  RwWrapReq* req;
  RwStream* stream;
  u8* image;
  u32 imageSize;
  void* usrData;
  RwMemory mem;  // what the memory stream reads
};

ProcessRecord* T_CreateParticleDff_Controler(ProcessRecord* parent, const char* path);
ProcessRecord* _CreateParticleDff_Controler(ProcessRecord* parent, const char* path, u32 priority);
// Tells that loading is over, not that it succeeded: the failure state 7 also answers 1.
s32 T_dfftexCheckReadEnd(ProcessRecord* p);
TParticleObject* T_tsk_GetParticlePointer(ProcessRecord* p);
void T_tsk_StartParticle(ProcessRecord* p);
void T_tsk_StopParticle(ProcessRecord* p);
void T_tsk_ClearParticle(ProcessRecord* p);
void T_tsk_SetVisibleParticle(ProcessRecord* p, s32 on);
void T_tsk_SetParticleColor(ProcessRecord* p, u32 colour);
u32 T_tsk_GetParticleColor(ProcessRecord* p);
void T_tsk_SetParticlePXYZ(ProcessRecord* p, f32 x, f32 y, f32 z);
void T_tsk_SetParticleRXYZ(ProcessRecord* p, f32 x, f32 y, f32 z);
void* T_tsk_CreateUsrData(ProcessRecord* p, u32 size);
void* T_tsk_GetUsrData(ProcessRecord* p);

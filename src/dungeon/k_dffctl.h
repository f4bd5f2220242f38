// The dungeon model controller ("DFF CTL"): one process per placed model, which loads its clump,
// animations and UV-animation dictionary from packs in memory and then draws and animates it every
// frame. Requests made before the load are kept and carried out when it completes. Its clones, user
// data and material fades live in k_dffclone.cpp.
#pragma once
#include "engine/core/rwcore.h"
#include "platform/types.h"

struct ProcessRecord;
struct CDvdReadReq;
struct RwWrapReq;
struct RwStream;
struct RpClump;
struct RpHAnimHierarchy;
struct RtAnimAnimation;
struct RtDict;

constexpr s32 DFF_ANIM_MAX = 15;
constexpr s32 DFF_NAME_MAX = 64;

// Status bits.
enum : u32 {
  DFF_ST_HANIM = 0x1,
  DFF_ST_MORPH = 0x2,
  DFF_ST_UVANIM = 0x4,
  DFF_ST_LOOP = 0x40,
  DFF_ST_MORPH_LOOP = 0x80,
  DFF_ST_HOLD = 0x100,
  DFF_ST_MORPH_PAUSE = 0x200,
  DFF_ST_ANIM = 0x800,
  DFF_ST_REVERSE = 0x1000,
  DFF_ST_HIDE_AT_END = 0x2000,
  DFF_ST_MORPH_RUN = 0x4000,
  DFF_ST_DRAW = 0x8000,
  DFF_ST_DOOR = 0x20000,
  DFF_ST_BOX = 0x40000,
  DFF_ST_POT = 0x80000,
  DFF_ST_BLOCK = 0x100000,
  DFF_ST_BLOCK_SEARCH = 0x200000,
  DFF_REQ_ANIM = 0x400000,
  DFF_REQ_STATUS = 0x800000,
  DFF_REQ_KEYFRAME = 0x1000000,
  DFF_REQ_TRANS = 0x2000000,
  DFF_REQ_ROTATE = 0x4000000,
  DFF_REQ_ROTATE2 = 0x8000000,
  DFF_ST_LINKED = 0x10000000,
  DFF_ST_DEBUG = 0x80000000,
};

struct DffClone {
  s32 id;
  s32 cbuffId;
  u32 flags;  // 0x1 clump still to be made, 0x2 position stored, 0x8 direction stored
  RpClump* clump;
  RwV3d storedPos;
  s32 storedDir;
  DffClone* prev;
  DffClone* next;
};

struct DffCtl {
  s32 modelId;
  s32 cbuffId;
  s32 state;
  u32 status;
  char name[DFF_NAME_MAX];
  CDvdReadReq* packReq;
  RwWrapReq* clumpReq;
  RwWrapReq* animReq[DFF_ANIM_MAX];
  RwWrapReq* uvReq;
  RwStream* stream;
  RpClump* clump;
  RwV3d storedTrans;
  s32 storedDir;
  s32 storedAnim;
  f32 storedKeyFrame;
  u32 storedStatus;
  ProcessRecord* linkParent;
  RpHAnimHierarchy* hierarchy;
  s32 animCount;
  s32 currentAnim;
  RtAnimAnimation* anim[DFF_ANIM_MAX];
  s32 uvDictCount;
  RtDict* uvDict;
  f32 animTime;
  s32 morphCycle;
  s32 lastMorphIndex;
  s32 cloneCount;
  DffClone* cloneList;
  s32 lastCloneId;
  s32 materialCount;
  RwRGBA* savedColours;
  RwRGBA scratchColour;
  f32 alphaRatio;
  s32 materialCursor;
  ProcessRecord* fadeProc;
  void* usrData;
  s32 blendPresent;
  s32 srcBlend;
  s32 destBlend;
  s32 checkerLine;
  RwStream* uvStream;  // the UV read's stream, while that read runs beside the clump's
};

// Orientation of each direction (0-3 the floor's, 4 up, 5 down) and the turn that stands a model
// authored with z up in the world's y-up frame.
extern const RwMatrix k_dirMatrix[6];
extern const RwMatrix k_dffBaseTurn;

ProcessRecord* k_createDffCTL2(ProcessRecord* parent, const char* fileName, u32 priority);
ProcessRecord* k_createDffCTL__(ProcessRecord* parent, const char* packPath, u32 priority);
// The clump read of a model file among the loaded files; 0 when it is not there or not a clump.
RwWrapReq* k_loadDFF(const char* path, RwStream** stream, RtDict* uvDict);

s32 k_dffCheckReadEnd(ProcessRecord* p);
DffCtl* k_dffGetCtl(ProcessRecord* p);
s32 k_dffGetId(ProcessRecord* p);
s32 k_dffGetCBuffId(ProcessRecord* p);
void k_dffSetCBuffId(ProcessRecord* p, s32 slot);
RpClump* k_dffGetClump(ProcessRecord* p);
ProcessRecord* k_dffGetLinkParent(ProcessRecord* p);
RwFrame* k_dffGetFrame(ProcessRecord* p);
u32 k_dffGetStatus(ProcessRecord* p);
void k_dffSetStatus(ProcessRecord* p, u32 bits);
void k_dffResetStatus(ProcessRecord* p, u32 bits);

void k_dffSetTrans(ProcessRecord* p, const RwV3d* pos);
void k_dffGetTrans(RwV3d* out, ProcessRecord* p);
void k_dffTrans(ProcessRecord* p, const RwV3d* offset);
void k_dffRotate(ProcessRecord* p, const RwV3d* axis, f32 degrees);
void k_dffSetRotate(ProcessRecord* p, s32 dir);
void k_dffSetRotate2(ProcessRecord* p, s32 dir);
void k_dffSetLink(ProcessRecord* child, ProcessRecord* parent);
void k_dffSetUnlink(ProcessRecord* p);

s32 k_dffSetCurrentAnim(ProcessRecord* p, s32 index);
void k_dffSetAnimKeyFrame(ProcessRecord* p, f32 fraction);
f32 k_dffGetAnimKeyFrame(ProcessRecord* p);
// Frames for one pass through all morph targets (0: 360); read at the load.
void k_dffSetMorphCycle(ProcessRecord* p, s32 frames);

// Frame helpers shared with the clones: the position put, the rotation kept, the matrix
// re-optimised and the frame's objects updated; the rotation from a direction with the base turn.
void k_dffFrameSetTrans(RwFrame* f, const RwV3d* pos);
void k_dffFrameSetRotate2(RwFrame* f, s32 dir);

// The number of user-data arrays on the clump's frames, and the first integer of the array of that
// name (root frame first, then its descendants), 0 when absent.
s32 k_atrGetClumpFrameCAttrNum(RpClump* clump);
s32 k_atrGetClumpFrameCAInt(RpClump* clump, const char* name);

// ---- clones, user data, material colours ----
s32 k_dffCreateClone(ProcessRecord* p);
void k_dffSetTransClone(ProcessRecord* p, s32 id, const RwV3d* pos);
void k_dffSetRotate2Clone(ProcessRecord* p, s32 id, s32 dir);
void k_dffSetCBuffIdClone(ProcessRecord* p, s32 id, s32 slot);
s32 k_dffGetCloneNum(ProcessRecord* p);
RpClump* k_dffGetCloneClump(ProcessRecord* p, s32 id);
DffClone* k_dffSearchCloneList(ProcessRecord* p, s32 id);
void k_dffRequestAllClone(ProcessRecord* p);
void k_dffDrawAllClone(ProcessRecord* p);
void k_dffDeleteAllClone(ProcessRecord* p);

void* k_dffCreateUsrData(ProcessRecord* p, u32 size);
void* k_dffGetUsrData(ProcessRecord* p);

void k_dffLoadMaterialRgba(ProcessRecord* p);
void k_dffSetMaterialAlphaRatio(ProcessRecord* p, f32 ratio);
s32 k_dffFadeMaterialAlpha(ProcessRecord* p, s32 frames, f32 target);
s32 k_dffCheckFadeMaterialAlpha(ProcessRecord* p);
// The alpha a saved alpha takes under a ratio: truncated toward zero and held to 0-255 (a ratio
// above 1 or below 0 must not wrap the byte; a ratio that is not a number gives 0).
u8 k_dffScaleAlpha(u8 saved, f32 ratio);
// Frees what the colour saving took (the model's delete function).
void k_dffFreeMaterialRgba(DffCtl* d);

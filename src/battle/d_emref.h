// The enemy actor: an enemy target's visible body, moved by its kind's command script run in
// cooperative threads. The script is expanded once per kind from its packed byte code into fixed
// commands with named entry labels; each actor runs that one array.
#pragma once
#include "engine/core/rwmatrix.h"
#include "engine/core/rwstream.h"
#include "platform/types.h"

struct RwFrame;
struct RpClump;
struct RpWorld;
struct RwStream;
struct RwWrapReq;
struct CollisQuery;
struct Shadow;

constexpr s32 EMREF_OPCODES = 61;
constexpr s32 EMREF_LABELS = 25;
constexpr u16 EMREF_NO_LABEL = 65535;
constexpr s32 EMREF_STACK = 4;
constexpr s32 EMREF_EFFECT_SLOTS = 17;
constexpr u8 EMREF_NONE = 255;
// Entry labels of the battle code.
enum : s32 {
  EMREF_LBL_INIT = 0,
  EMREF_LBL_WAIT_FRONT = 1,
  EMREF_LBL_MOVE_FORWARD = 5,
  EMREF_LBL_ATTACK0 = 9,
  EMREF_LBL_DAMAGE_FRONT = 12,
  EMREF_LBL_CREATE = 16,
  EMREF_LBL_DEATH_FRONT = 17,
  EMREF_LBL_ENTER_FRONT = 21,
};
extern const char* const d_emref_lbl_name[EMREF_LABELS];

// Operand blocks of the commands that carry vectors.
struct EmRefVecBlock {
  f32 x, y, z;
};
struct EmRefMoveBlock {
  s16 frames;
  f32 x, y, z;
};
struct EmRefParabolaBlock {
  s16 frames;
  f32 x, y, z;
  f32 gravity;
};
struct EmRefShakeBlock {
  f32 x, y, z;
  s16 frames;
};

struct EmRefCommand {
  u32 op;
  u8 b[4];      // b4 b5 b6 b7
  void* block;  // the operand block of the vector commands
  u16 h4() const { return u16(b[0] | b[1] << 8); }
  u16 h6() const { return u16(b[2] | b[3] << 8); }
  u32 word() const { return u32(b[0] | b[1] << 8 | b[2] << 16 | u32(b[3]) << 24); }
  void setH6(u16 v) { b[2] = u8(v), b[3] = u8(v >> 8); }
  void setH4(u16 v) { b[0] = u8(v), b[1] = u8(v >> 8); }
};

struct EmRefCommandSet {
  EmRefCommand* commands;
  u32 count;
  u16 label[EMREF_LABELS];
};

// Reads a kind's command stream from its bytes into the set. Every count must lie inside the
// member, every label and jump target below the command count, every opcode be known, and the
// expansion end exactly at the byte code's end. A refused stream leaves the set empty (no
// commands, every label missing) and says "vost: battle: FILE: member N: reason" on stderr.
bool D_EMREF_ReadCommand(EmRefCommandSet* set, const u8* data, u32 size, const char* file, s32 member);
// The stream callback's reader: the rest of the stream is the member.
void D_EMREF_StreamReadCommand(EmRefCommandSet* set, RwStream* stream, const char* file, s32 member);
void D_EMREF_SweepCommand(EmRefCommandSet* set);
// Expands one command at *at of the code; returns false for an unknown opcode or operands past
// the end (the command then keeps its opcode and reads nothing).
bool D_EMREF_InputCmd(EmRefCommand* cmd, const u8* code, u32 size, u32* at);

enum : u32 { EMREF_TH_ACTIVE = 0x01, EMREF_TH_DONE = 0x02, EMREF_TH_PARKED = 0x04 };
struct EmRefThread {
  u32 flags;
  u8 id, priority;
  u16 pc;
  u8 sprite, frame, collision, effect;
  u16 wait;
  u16 waitFor;  // the count of a stack wait, taken when it starts
  u16 ret[EMREF_STACK];
  s8 retTop;
  u16 value[EMREF_STACK];
  s8 valueTop;
  u8 tid[EMREF_STACK];
  s8 tidTop;
};

enum : u32 { EMREF_SPR_USED = 0x02 };
struct EmRefSprite {
  u32 flags;
  u8 id, model, texture, spare, frame;
  f32 alpha, target, step;
  s16 fadeFrames, fadeCount;
};

enum : u8 { EMREF_FRM_USED = 0x01 };
struct EmRefFrame {
  RwFrame* frame;
  u8 flags, id;
  RwV3d velocity, acceleration, scale;
};

enum : u32 { EMREF_COL_VALID = 0x01, EMREF_COL_MARKED = 0x02, EMREF_COL_TURNED = 0x04 };
struct EmRefCollision {
  u32 flags;
  u8 frame;
  RpClump* clone;
  u8 count;
};

struct EmRefEffect {
  u16 id;
  u8 parts;
  void* instance;
};

enum : u8 { EMREF_MDL_REVERSED = 0x02, EMREF_MDL_TAKEN = 0x04 };
struct EmRefModel {
  u8 flags, resource;
  RpClump* clump;
  RwWrapReq* req;
  RwStream* stream;
  RwMemory memory;  // the model data the stream reads
};

// Actor flags.
enum : u32 {
  EMREF_FACE_VIEWER = 0x02,
  EMREF_INTERRUPT = 0x04,
  EMREF_LOADING_MODELS = 0x10,
  EMREF_INIT_PENDING = 0x20,
  EMREF_ROOT_MOVING = 0x40,
  EMREF_LOADING_EFFECTS = 0x80,
  EMREF_PREPARING_EFFECTS = 0x100,
};

struct EmRefActor;
// Called when the main thread returns from its outermost level: 1 goes on (another label was
// started), 0 or 2 end the thread. The thread argument is the thread's index in the table.
using EmRefDestructor = s32 (*)(EmRefActor* actor, u32 thread, void* user);
using EmRefImpactCallback = void (*)(EmRefActor* actor, const RwV3d* point, void* user);

struct EmRefActor {
  u32 flags;
  u16 kind;
  RwFrame* root;
  EmRefThread* threads;
  u8* order;
  s32 threadNum;
  EmRefThread* main;
  EmRefSprite** sprites;
  u8 spriteNum;
  EmRefModel* models;
  u8 modelNum;
  RwV3d rootVelocity, rootAcceleration;
  s32 rootFrames;
  s32 rootFall;  // frames fallen after the motion's own frames, looking for ground
  RwV3d origin;
  EmRefDestructor destructor;
  void* destructorData;
  EmRefFrame* frames;
  u8 frameNum;
  EmRefCollision* parts;
  u8 partNum;
  RwV3d effectPos, effectDir;
  EmRefImpactCallback impact;
  void* impactData;
  EmRefEffect* effects;
  u8 effectNum, effectMax;
  u8 slot[EMREF_EFFECT_SLOTS][2];
  RwV3d impactOffset;
  f32 height;
  u8 colour[4];
  Shadow* shadow;
  s32 entry;  // the entry label last started (-1 none)
};

// The global model request list of the create label.
constexpr s32 EMREF_MODEL_REQUESTS = 32;
extern u8 g_ldmdl_bufidx[EMREF_MODEL_REQUESTS];
extern s32 g_ldmdl_num;

EmRefActor* D_EMREF_Create(s32 kind);
void D_EMREF_Initialize(EmRefActor* actor);
void D_EMREF_Update(EmRefActor* actor);
s32 D_EMREF_Sync(const EmRefActor* actor);
void D_EMREF_Release(EmRefActor* actor);
EmRefThread* D_EMREF_RunDefCmds(EmRefActor* actor, s32 label);
void D_EMREF_SetMainThreadDestructor(EmRefActor* actor, EmRefDestructor fn, void* user);
void D_EMREF_SetImpactCallback(EmRefActor* actor, EmRefImpactCallback fn, void* user);
void D_EMREF_SetColor(EmRefActor* actor, const u8* rgba);
// The actor's height as its script declares it (0 without an actor).
f32 D_EMREF_GetHeight(const EmRefActor* actor);
void D_EMREF_SetOrigin(EmRefActor* actor, f32 x, f32 y, f32 z);
void D_EMREF_GetOrigin(const EmRefActor* actor, f32* xyz);
void D_EMREF_SetPositionType(EmRefActor* actor, s32 type);
void D_EMREF_UpdatePosition(EmRefActor* actor);
// Sets the interrupt flag: a waiting script leaves its wait loop.
void D_EMREF_BreakWait(EmRefActor* actor);
// The entry label last started (-1 none).
s32 D_EMREF_CurrentEntry(const EmRefActor* actor);

// The thread table.
void D_EMREF_InitThread(EmRefThread* thread, u8 id, u8 priority, u16 pc);
EmRefThread* D_EMREF_RegistThread(EmRefActor* actor, u8 id, u8 priority, u16 pc);
void D_EMREF_RemoveThread(EmRefActor* actor, EmRefThread* thread);
EmRefThread* D_EMREF_SearchThread(EmRefActor* actor, u8 id);
s32 D_EMREF_ReturnWork(EmRefActor* actor, EmRefThread* thread);
// The interpreter: runs the thread until a command stops it, and returns that command's opcode.
s32 D_EMREF_ThreadWork(EmRefActor* actor, EmRefThread* thread);
// One scheduler pass of the frame (what the update does once loading is over).
void D_EMREF_RunThreads(EmRefActor* actor);

// The body.
EmRefSprite* D_EMREF_CreateSprite();
void D_EMREF_ReleaseSprite(EmRefSprite* sprite);
EmRefSprite* D_EMREF_GetSprite(EmRefActor* actor, u8 id, s32* index);
void D_EMREF_ClearSprite(EmRefActor* actor, EmRefSprite* sprite);
void D_EMREF_CreateFrame(EmRefFrame* frame);
void D_EMREF_InitFrame(EmRefFrame* frame, u8 id);
void D_EMREF_ClearFrame(EmRefFrame* frame);
void D_EMREF_ReleaseFrame(EmRefFrame* frame);
void D_EMREF_InitCollision(EmRefActor* actor, EmRefCollision* part, s32 index);
void D_EMREF_ClearCollision(EmRefCollision* part);
void D_EMREF_ValidateCollision(EmRefCollision* part);
void D_EMREF_InvalidateCollision(EmRefCollision* part);
void D_EMREF_HitCheck(EmRefActor* actor, CollisQuery* query);
// The world matrix of the actor's root frame; without one, unturned at the actor's origin.
void D_EMREF_GetModelMatrix(const EmRefActor* actor, RwMatrix* out);
s32 D_EMREF_SyncClumpOpen(EmRefActor* actor);
void D_EMREF_SetClumpTexture(RpClump* clump, struct RwTexture* const* textures, s32 count);
void D_EMREF_SetPreLightColorClump(RpClump* clump, const u8* rgba);
void D_EMREF_SetMaterialColorClump(RpClump* clump, const u8* rgba);
s32 D_EMREF_OnRefFrame(const EmRefActor* actor, RwFrame* frame);
void D_EMREF_TransPosFrmToWorld(RwFrame* frame, RwV3d* out, const RwV3d* in);
void D_EMREF_TransPosWorldToFrm(RwFrame* frame, RwV3d* out, const RwV3d* in);
s32 D_EMREF_TransPosDefToWorld(EmRefActor* actor, RwFrame* frame, RwV3d* out, const RwV3d* in);
s32 D_EMREF_TransAreaPos(EmRefActor* actor, RwV3d* out, const RwV3d* in);
// A line against the world: 1 with the nearest hit's point (and normal) when it meets it.
s32 D_EMREF_CollisionLine(RwV3d* point, RwV3d* normal, const RwV3d* start, const RwV3d* end, RpWorld* world);
void D_EMREF_SetParabola(EmRefFrame* frame, s32 frames, const RwV3d* target);
void D_EMREF_RotateAtCamera(RwFrame* frame, s32 reverse);
void D_EMREF_UpdateSpriteFrame(EmRefActor* actor);
void D_EMREF_SetFrameVelocity(EmRefActor* actor, const RwV3d* v);
void D_EMREF_SetFrameAcceleration(EmRefActor* actor, const RwV3d* a);
void D_EMREF_TransFrame(EmRefActor* actor, s32 frames);
s32 D_EMREF_SyncFrame(const EmRefActor* actor);
void D_EMREF_UpdateFrame(EmRefActor* actor, RpWorld* world);
void D_EMREF_Update_Wait(EmRefActor* actor);
void D_EMREF_UpdateShadow(EmRefActor* actor, RpWorld* world);
void D_EMREF_Render(EmRefActor* actor);
void D_EMREF_RenderSprite(EmRefActor* actor, EmRefSprite* sprite);
// The viewer (the player's frame) and its world matrix; identity without a dungeon.
const RwMatrix* D_EMREF_ViewerMatrix();

// The standard effect object: the loaded form of one effect id (its model kept as raw engine-stream
// data, textures, animations and its command stream), the sub-instances made from it (each a copy of
// the model with its own part lists and script threads) and the script machine that runs them.
#pragma once
#include <array>

#include "engine/core/rwstream.h"
#include "platform/types.h"

struct ProcessRecord;
struct RpClump;
struct RpAtomic;
struct RpMaterial;
struct RwFrame;
struct RwMatrix;
struct RwTexture;
struct RtAnimAnimation;
struct RpDMorphAnimation;
struct RtDict;
struct RwWrapReq;
struct EffInstance;

// ---- the command stream ----
constexpr u32 EFFCMD_OPCODES = 36;
constexpr u16 EFFCMD_NO_LABEL = 0xFFFF;

struct EffCmd {
  u32 op;
  u16 w0, w1, w2;  // u16 operands in order (opcode 12: low, high, frames; opcode 14: frames in w0)
  u8 b0;           // the u8 operand (opcode 5: the count after its u16)
  u8 rgba[4];      // opcode 14
};

struct EffCmdBlock {
  EffCmd* cmds;
  u32 count;
  u16 create, init, main;
};

// Reads a command stream from bytes: every count inside the member, the byte code expanded command by
// command with known opcodes only and ending exactly at its size, every jump target and entry label
// below the command count. On failure the block stays empty and *reason says why.
bool D_EFFSTD_ParseCommand(EffCmdBlock* block, const u8* data, u32 size, const char** reason);
// Reads the whole stream (at most 1 MB) and parses it; the reason goes to stderr with the member named.
bool D_EFFSTD_StreamReadCommand(EffCmdBlock* block, RwStream* stream, const char* file, s32 member);
void D_EFFSTD_SweepCommand(EffCmdBlock* block);

// ---- sub-instances ----
enum : u32 {
  EFFSUB_PLAYING = 0x1,
  EFFSUB_FINISHED = 0x2,
  EFFSUB_HANIM = 0x4,
  EFFSUB_DMORPH = 0x8,
  EFFSUB_HANIM_LOOP = 0x100,
  EFFSUB_DMORPH_LOOP = 0x200,
  EFFSUB_MORPH = 0x400,
  EFFSUB_UVANIM_LOOP = 0x800,
  EFFSUB_WAIT_HANIM = 0x1000,
  EFFSUB_WAIT_DMORPH = 0x2000,
  EFFSUB_COMMAND = 0x4000,
  EFFSUB_WAIT_UVANIM = 0x8000,
  EFFSUB_VISIBLE = 0x10000,
};

struct EffThread {
  u8 flags;  // bit 0 active
  u16 pc;
  u16 wait;
  u16 selEffect;  // 0xFFFF none
  u8 selSub;      // 255 none
  u8 selFrame;
  u8 selAtomic;
  u8 selMaterial;
};

struct EffFrameEntry {
  RwFrame* frame;
  f32 current;
  f32 target;
  u16 left;
};

struct EffAtomicEntry {
  u8 flags;   // bit 0 morph on, bit 1 interpolator target pending, bit 2 waiting
  u8 target;  // interpolator waited for
  RpAtomic* atomic;
};

struct EffMaterialEntry {
  u8 flags;  // bit 0 UV animation on
  u16 left;
  RpMaterial* material;
  f32 cur[4];
  u8 target[4];
};

using EffSignalCallBack = void (*)(u16 a, u16 b, void* data);

struct EffSub {
  u32 state;
  RpClump* clump;
  EffThread* threads;
  u8 threadCount;
  EffInstance** children;  // one per child effect of the object's table
  EffFrameEntry* frames;
  EffAtomicEntry* atomics;
  EffMaterialEntry* materials;
  RwWrapReq* req;          // the pending model read
  RwStream* stream;        // the memory stream it reads
  EffSignalCallBack signal;
  void* signalData;
};

// ---- the effect object ----
enum : u32 {
  EFFSTD_ANALYSED = 0x1,
  EFFSTD_MORPHS = 0x2,
  EFFSTD_EMITTERS = 0x4,
  EFFSTD_COMMAND = 0x8,
  EFFSTD_MODEL = 0x10,
  EFFSTD_END_HANIM = 0x20,
  EFFSTD_END_DMORPH = 0x40,
  EFFSTD_END_MORPH = 0x80,
  EFFSTD_MODEL_ASSIGNED = 0x100,
};

constexpr u32 EFFSTD_TAGS = 96;

struct EffRawBlock {
  u8* data;
  u32 size;
};

struct EffChild {
  u16 id;
  u16 subs;
};

struct D_EFFSTD {
  u32 flags;
  s32 id;
  ProcessRecord* loader;
  u8 numAnim, numDMorph, numUVDict, numTex;
  u8 numChild, numFrameTag, numAtomicTag, numMaterialTag;
  u8 childCap;
  u8 pad[3];
  EffCmdBlock cmd;
  EffRawBlock* raw;
  RtAnimAnimation** anims;
  RpDMorphAnimation** dmorphs;
  RtDict** uvDicts;
  RwTexture** textures;
  EffChild* children;
  u8 materialTags[EFFSTD_TAGS];
  u8 atomicTags[EFFSTD_TAGS];
  u8 frameTags[EFFSTD_TAGS];
  // Members assigned so far by kind, while the group is being assigned.
  u8 fillAnim, fillDMorph, fillUVDict, fillTex;
  u8 failed;  // a member was refused: the effect plays nothing
};

D_EFFSTD* D_EFFSTD_Load(ProcessRecord* parent, s32 id);
s32 D_EFFSTD_GetReady(D_EFFSTD* o);
EffSub* D_EFFSTD_CreateInstance(D_EFFSTD* o, s32 n);
s32 D_EFFSTD_GetReadyInstance(D_EFFSTD* o, EffSub* subs, s32 n);
void D_EFFSTD_Request(D_EFFSTD* o, EffSub* subs, s32 index, RwFrame* parent, const RwMatrix* matrix);
s32 D_EFFSTD_Sync(D_EFFSTD* o, EffSub* subs, s32 index);
s32 D_EFFSTD_Command(D_EFFSTD* o, EffSub* subs, s32 index);
RpClump* D_EFFSTD_GetClump(D_EFFSTD* o, EffSub* subs, s32 index);
void D_EFFSTD_SetSignalCB(D_EFFSTD* o, EffSub* subs, s32 index, EffSignalCallBack cb, void* data);
void D_EFFSTD_Update(D_EFFSTD* o, EffInstance* list);
void D_EFFSTD_Render(D_EFFSTD* o, EffInstance* list);
void D_EFFSTD_ReleaseInstance(D_EFFSTD* o, EffSub* subs, s32 n);
void D_EFFSTD_Release(D_EFFSTD* o);
void D_EFFSTD_DebugDump(D_EFFSTD* o);
void D_EFFSTD_Finish(D_EFFSTD* o, EffSub* s);
// Puts the effect's hierarchical animation n on the sub-instance's model.
void D_EFFSTD_SetAnim(D_EFFSTD* o, EffSub* s, s32 n);
s32 D_EFFSTD_GetEffectIndexID(const D_EFFSTD* o, s32 id);
s32 D_EFFSTD_GetFrameIndexID(const D_EFFSTD* o, s32 id);
s32 D_EFFSTD_GetAtomicIndexID(const D_EFFSTD* o, s32 id);
s32 D_EFFSTD_GetMaterialIndexID(const D_EFFSTD* o, s32 id);

// Runs one thread of a sub-instance (or, with none, a temporary thread of the create label): 1 when the
// thread ended, otherwise the opcode at which it yielded.
s32 D_EFFSTD_ThreadWork(D_EFFSTD* o, EffSub* s, EffThread* t);
// The per-frame progress of a playing sub-instance's frame, material and atomic lists.
void D_EFFSTD_UpdateLists(D_EFFSTD* o, EffSub* s);

// The compiled-in group headers, one per effect id, in 128-byte slots.
constexpr s32 EFFSTD_HEADS = 334;
extern const std::array<std::array<u8, 128>, EFFSTD_HEADS> d_effstd_head;

// Battle resources: per battle number the enemy kinds it brings, and the process "D_BTLRES" that
// loads their textures, model data, collision clumps and command scripts as one resource group.
#pragma once
#include "battle/d_emref.h"
#include "battle/d_resctl.h"
#include "engine/core/rwstream.h"
#include "platform/types.h"

struct ProcessRecord;
struct RwTexture;
struct RpClump;

constexpr s32 BTLRES_BATTLES = 61;
constexpr s32 BTLRES_SLOTS = 4;
constexpr s32 BTLRES_TEXTURES = 128;
constexpr s32 BTLRES_MODELS = 10;

struct BtlResourceSlot {
  u8 kind;
  RwTexture* textures[BTLRES_TEXTURES];
  u32 textureNum;
  ResCtlRaw* models[BTLRES_MODELS];  // the model data as read
  u32 modelNum;
  RpClump* collisions[BTLRES_MODELS];
  u32 collisionNum;
  EmRefCommandSet commands;
  u32 present;
};

struct BtlResourceSet {
  s32 number;
  BtlResourceSlot slot[BTLRES_SLOTS];
  u32 slotNum;
  RwTexture* shared;
};

// The process's work.
enum : u32 { BTLRES_LOADING = 0x01 };
struct BtlResWork {
  u32 number;
  u32 flags;
  BtlResourceSet* set;
  ProcessRecord* loader;
  u32 textures, models;  // the counters of the current group
};

// The battle group headers, one per battle number: battle 0 as the game has it, the rest sample
// content keeping the counts of the enemy tables.
constexpr u32 BTLRES_HEAD_BYTES = 512;  // each header's slot
extern const u8* const d_btlres_head[BTLRES_BATTLES];

ProcessRecord* D_BTLRES_StartProc(ProcessRecord* parent, s32 number);
s32 D_BTLRES_Sync(ProcessRecord* process);
BtlResourceSet* D_BTLRES_GetResources(ProcessRecord* process);
void D_BTLRES_ReleaseResources(BtlResourceSet* set);
// The loader's question for each member: 0 not loaded, 1 an engine object into the destination,
// 2 read by the stream callback, 3 a raw copy of the member kept with its size.
s32 D_BTLRES_AssignCallBack(const ResCtlTriple* member, ResCtlMember* entry, void* work);
// A zeroed set for the battle number with its slots set up from the enemy tables (no members).
BtlResourceSet* D_BTLRES_CreateSet(s32 number);
// The pack file and member-in-file of a header's member (group, index), for messages; false when
// the header has no such member.
bool D_BTLRES_MemberPlace(const u8* head, u8 group, u8 index, char* file, u32 fileSize, s32* member);

// What the enemy actors take from the running battle's set (null when the kind has none).
EmRefCommandSet* D_BTLCTL_GetCommandResource(s32 kind);
RwTexture* D_BTLCTL_GetTextureResource(s32 kind, s32 index);
const ResCtlRaw* D_BTLCTL_GetClumpResource(s32 kind, s32 index);
RpClump* D_BTLCTL_GetCollisionResource(s32 kind, s32 index);
s32 D_BTLCTL_GetNumCollisionResource(s32 kind);

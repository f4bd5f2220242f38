// The resource group loader "D_RESCTL": reads a group's pack files one after the other, asks its owner
// what to do with every member, loads the wanted members through the engine-stream reader and hands
// every loaded object to the place the owner named. Effects and battles use it.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct RwStream;
struct RwWrapReq;
struct CDvdReadReq;

enum : u8 {
  RESKIND_TEXTURE = 0,
  RESKIND_CLUMP = 1,
  RESKIND_ANIMATION = 2,
  RESKIND_DMORPH = 3,
  RESKIND_COMMAND = 4,
  RESKIND_UVDICT = 5,
};

struct ResCtlTriple {
  u8 group, index, kind;
};

struct ResCtlPack {
  u32 first, count;
};

struct ResCtlParsedHead {
  u32 members;  // sum of the group counts
  u32 groups;
  u32 packs;
  ResCtlTriple triple[255];
  u8 groupCount[128];
  char path[256];
  ResCtlPack pack[64];
};

using ResCtlStreamCallBack = void (*)(void* arg, s32 group, s32 index, RwStream* stream, const char* file, s32 member);

struct ResCtlRaw {
  void* data;
  u32 size;
};

struct ResCtlMember {
  u8 flags;  // 1 wanted, 2 loaded, 4 failed (will never load)
  u8 mode;   // 0 engine object, 1 stream callback, 2 raw copy
  void* result;
  void** dest;  // mode 1: the callback's argument
  ResCtlStreamCallBack callback;
};

enum : u32 {
  RESCTL_CREATED = 0,
  RESCTL_READING_PACK = 1,
  RESCTL_READING_MEMBERS = 2,
  RESCTL_COMPLETE = 3,
};

struct ResCtlScratch {
  RwWrapReq* req;
  RwStream* stream;
  u8 mem[16];  // the memory stream's position and size
  void* memView;
};

struct ResCtlWork {
  u32 flags;  // 1 handed over, 2 the header was refused
  u32 pack;
  u32 state;
  CDvdReadReq* cdvd;
  ResCtlParsedHead head;
  ResCtlScratch* scratch;
  ResCtlMember* member;
  u32 failed;  // members that could not be loaded
};

// Parses a header byte string of `size` bytes (the compiled-in slot): false when it does not fit, when
// its counts disagree or pass the tables' bounds, or when the path is too long.
bool D_RESCTL_CreateHead(ResCtlParsedHead* head, const u8* bytes, u32 size);
ProcessRecord* D_RESCTL_StartProc(ProcessRecord* parent, const u8* header, u32 size);
const ResCtlParsedHead* D_RESCTL_GetHeader(ProcessRecord* loader);
// Return values of an assign callback.
enum : s32 { RESCTL_SKIP = 0, RESCTL_OBJECT = 1, RESCTL_STREAM = 2, RESCTL_RAW = 3 };
using ResCtlAssignCallBack = s32 (*)(const ResCtlTriple* triple, ResCtlMember* member, void* owner);
void D_RESCTL_Assign(ProcessRecord* loader, ResCtlAssignCallBack cb, void* owner);
// 1 while the group is not complete; then hands over, ends the loader and returns 0.
s32 D_RESCTL_Sync(ProcessRecord* loader);
// Members that could not be loaded so far (refused, missing or unreadable).
u32 D_RESCTL_Failed(ProcessRecord* loader);

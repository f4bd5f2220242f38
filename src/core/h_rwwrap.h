// The engine-stream reader: engine objects (textures, worlds, clumps, animations, raw blocks,
// splines, dictionaries) are parsed on a worker thread that runs only in the main thread's
// vertical-sync wait. A loader queues a request, polls it from its per-frame function and gets the
// object at the earliest in the frame after the one that queued it.
#pragma once
#include "core/h_cdvd.h"
#include "platform/types.h"

struct RwStream;
struct RpClump;
struct RpWorld;
struct RwTexture;
struct RwTexDictionary;
struct RtAnimAnimation;
struct RpDMorphAnimation;
struct RpSpline;
struct RtDict;
struct RtDictSchema;

enum : u32 {
  RWWRAP_TEXTURE = 0,
  RWWRAP_WORLD = 1,
  RWWRAP_CLUMP = 2,
  RWWRAP_ANIMATION = 3,
  RWWRAP_RAW = 4,
  RWWRAP_DMORPH = 5,
  RWWRAP_SPLINE = 6,
  RWWRAP_DICTIONARY = 7,
  RWWRAP_TEXDICT = 8,
};

enum : u32 {
  RWWRAP_ST_QUEUED = 0,
  RWWRAP_ST_DISC = 1,
  RWWRAP_ST_PARSING = 2,
  RWWRAP_ST_DONE = 3,
};

constexpr u32 RWWRAP_NAME_MAX = 128;
constexpr u32 RWWRAP_POOL = 256;

struct RwWrapReq {
  RwWrapReq* next;
  RwWrapReq* prev;
  RwStream* stream;
  RpClump* clump;
  RpWorld* world;
  RtAnimAnimation* anim;
  RpDMorphAnimation* dmorphAnim;
  RpSpline* spline;
  RtDictSchema* schema;
  char fileName[RWWRAP_NAME_MAX];
  char discPath[RWWRAP_NAME_MAX];
  char imagePath[RWWRAP_NAME_MAX];
  u32 state;
  u32 pack;
  u32 kind;
  CDvdReadReq* cdvd;
  RwTexture* texture;
  u32 bytesRead;
  u32 blockSize;
  void* block;
  RtDict* dict;
  RtDict* uvAnimDict;
  RwTexDictionary* texDict;
  u16 framesParsing;
};

// The worker's argument block.
struct H_TexThArg {
  u16 run;
  RwWrapReq* req;
};

extern RwWrapReq TopRwTextureReadCb;
extern H_TexThArg h_TexThArea;
extern s32 H_TexThId;
extern s32 th_active;
extern s32 H_RWWRAP_AUTOUPDATE;

void H_InitRwTextureRead();
// Queues a read. NULL when all 256 records are in use (reported on stderr); a poll of NULL reports
// a finished read without a result, so a loader that never tests the request cannot wait for ever.
RwWrapReq* __H_ReqRwWrapRead(u32 kind, const char* fileName, const char* discPath = nullptr, u32 pack = 0,
                             RwStream* stream = nullptr, void* block = nullptr, u32 blockSize = 0,
                             const char* imagePath = nullptr, RtDictSchema* schema = nullptr,
                             RtDict* uvAnimDict = nullptr);
void* __H_SyncRwWrap(RwWrapReq* req, s32* done, void* extra);
void H_RwTextureReadControl();
void H_RWWRAP_SUSPEND();
void H_RWWRAP_RESUME();
s32 H_ClumpStreamReadIng();
void H_RwTexrureReadTh(void* arg);
// The game starts the reader once and never ends it. Test programs that start it without the rest
// of the game end its worker with this (an emulated thread left alive would hold up the program's
// exit); the pool is left as it is.
void _H_RwWrapShutdownForRestart();

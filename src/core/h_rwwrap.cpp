// The engine-stream reader thread and its request chain.
#include "core/h_rwwrap.h"

#include <cstdio>
#include <cstdint>
#include <cstring>

#include "engine/core/rpworld.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwimage.h"
#include "engine/core/rwstream.h"
#include "engine/core/rwtexstream.h"
#include "engine/core/rwtexture.h"
#include "engine/plugins/pending.h"
#include "engine/plugins/rphanim.h"
#include "engine/plugins/rpmatfx.h"
#include "engine/plugins/rpuvanim.h"
#include "engine/plugins/rpdmorph.h"
#include "engine/plugins/rpmorph.h"
#include "engine/plugins/rpskin.h"
#include "engine/plugins/rpspline.h"
#include "particles/rpprtstd.h"
#include "platform/kernel/kernel.h"

namespace {

// The in-use flag stands outside the record, so clearing the record for a new request leaves it
// alone. __H_SyncRwWrap gets from the record back to its slot by the offset of rec.
struct RwWrapSlot {
  u32 use;
  RwWrapReq rec;
};

RwWrapSlot block[RWWRAP_POOL];
alignas(16) u8 h_rwwrap_th_stack[0x10000];

// A null source gives an empty string, and a source longer than 127 characters is cut to fit.
void copyName(char* to, const char* from) {
  to[0] = 0;
  if (!from) return;
  std::strncpy(to, from, RWWRAP_NAME_MAX - 1);
  to[RWWRAP_NAME_MAX - 1] = 0;
}

// The image path of texture, world and clump reads is the request's for the time of the read.
struct ImagePathScope {
  // Remembers whether the request brought a path of its own; without one, neither constructor nor
  // destructor touches the global image path.
  bool set;
  explicit ImagePathScope(const RwWrapReq* r) : set(r->imagePath[0] != 0) {
    if (set) RwImageSetPath(r->imagePath);
  }
  ~ImagePathScope() {
    if (set) RwImageSetPath("");
  }
};

// Runs on the worker thread and leaves the object in the record's field for its kind. Textures,
// animations and splines are read by file name, the other kinds from the caller's stream; a
// missing stream gives a null object or 0 bytes. The stream is not closed here but handed back by
// __H_SyncRwWrap.
void doWork(RwWrapReq* r) {
  switch (r->kind) {
    case RWWRAP_TEXTURE: {
      ImagePathScope path(r);
      r->texture = RwTextureRead(r->fileName, nullptr);
      break;
    }
    case RWWRAP_WORLD: {
      ImagePathScope path(r);
      r->world = r->stream ? RpWorldStreamRead(r->stream) : nullptr;
      break;
    }
    case RWWRAP_CLUMP: {
      ImagePathScope path(r);
      // Has to be current before the read, because the clump's materials look up their UV
      // animations in it.
      if (r->uvAnimDict) RtDictSchemaSetCurrentDict(&_rpUVAnimDictSchema, r->uvAnimDict);
      std::printf("*** start clump read \n");
      // The particle readers name the file in their messages.
      _rpPrtStdStreamFile = r->fileName[0] ? r->fileName : nullptr;
      r->clump = r->stream ? RpClumpStreamRead(r->stream) : nullptr;
      _rpPrtStdStreamFile = nullptr;
      std::printf("*** end clump read \n");
      break;
    }
    case RWWRAP_ANIMATION:
      r->anim = RtAnimAnimationRead(r->fileName);
      break;
    case RWWRAP_RAW:
      // Only the block: the request asks for nothing beyond it, and the stream is the caller's.
      r->bytesRead = (r->stream && r->block) ? RwStreamRead(r->stream, r->block, r->blockSize) : 0;
      break;
    case RWWRAP_DMORPH:
      r->dmorphAnim = r->stream ? RpDMorphAnimationStreamRead(r->stream) : nullptr;
      break;
    case RWWRAP_SPLINE:
      r->spline = RpSplineRead(r->fileName);
      break;
    case RWWRAP_DICTIONARY:
      r->dict = r->stream ? RtDictSchemaStreamReadDict(&_rpUVAnimDictSchema, r->stream) : nullptr;
      break;
    case RWWRAP_TEXDICT:
      r->texDict = r->stream ? RwTexDictionaryStreamRead(r->stream) : nullptr;
      break;
    default:
      break;
  }
}

// The request and its state are filled in before the wake-up, since the worker reads them as soon
// as it runs.
void handOver(RwWrapReq* r) {
  h_TexThArea.run = 1;
  h_TexThArea.req = r;
  r->state = RWWRAP_ST_PARSING;
  WakeupThread(H_TexThId);
}

}  // namespace

// Head of the request chain and never a request itself, so each queued record has a valid prev and
// can be unlinked without a special case for the first.
RwWrapReq TopRwTextureReadCb;
H_TexThArg h_TexThArea;
s32 H_TexThId;
s32 th_active;
s32 H_RWWRAP_AUTOUPDATE;

// Sleeps until handOver wakes it, parses the request, then carries on by itself with following
// requests that need no disc read. With A and B lacking a disc path and C having one, a single
// wake-up parses A and B; C is left for H_RwTextureReadControl.
void H_RwTexrureReadTh(void* arg) {
  auto* area = static_cast<H_TexThArg*>(arg);
  for (;;) {
    SleepThread();
    // A wake-up without a handed-over request is ignored.
    if (area->run != 1) continue;
    RwWrapReq* r = area->req;
    for (;;) {
      doWork(r);
      // The disc read is kept until the parse is over and must be freed before the state becomes
      // done: from then on a poll may release the record and a new request may reuse it.
      if (r->cdvd) {
        H_CDvdFree(r->cdvd);
        r->cdvd = nullptr;
      }
      // Marking the record done and reading its next link must be one step. With interrupts on,
      // the main thread could unlink and reuse the record in between.
      s32 was = DIntr();
      r->state = RWWRAP_ST_DONE;
      RwWrapReq* n = r->next;
      if (n && n->state == RWWRAP_ST_QUEUED && !n->discPath[0]) {
        n->state = RWWRAP_ST_PARSING;
        area->req = n;
        if (was) EIntr();
        r = n;
        continue;
      }
      // Cleared with interrupts still off; otherwise a hand-over could set run to 1 just before
      // this line wiped it, and that request would never be parsed.
      area->run = 0;
      if (was) EIntr();
      break;
    }
  }
}

// Empties the pool and the chain, so it must run before the first request is queued; records
// handed out earlier would be lost.
void H_InitRwTextureRead() {
  std::memset(block, 0, sizeof(block));
  std::memset(&TopRwTextureReadCb, 0, sizeof(TopRwTextureReadCb));
  h_TexThArea = H_TexThArg{};
  ThreadParam p{};
  p.entry = H_RwTexrureReadTh;
  p.stack = h_rwwrap_th_stack;
  p.stackSize = sizeof(h_rwwrap_th_stack);
  p.initPriority = 28;
  H_TexThId = CreateThread(&p);
  th_active = 0;
  // Set only when the thread was both created and started. Suspend, resume and shutdown do nothing
  // while it is 0.
  if (H_TexThId > 0 && StartThread(H_TexThId, &h_TexThArea) >= 0) th_active = 1;
}

// Appends at the tail, so requests are served in the order they were made. The three strings are
// copied, but the stream, block and dictionary are kept as pointers and must stay valid until the
// request is done.
RwWrapReq* __H_ReqRwWrapRead(u32 kind, const char* fileName, const char* discPath, u32 pack, RwStream* stream,
                             void* blk, u32 blockSize, const char* imagePath, RtDictSchema* schema, RtDict* uvAnimDict) {
  s32 was = DIntr();
  RwWrapSlot* slot = nullptr;
  for (RwWrapSlot& s : block)
    if (!s.use) {
      slot = &s;
      break;
    }
  if (!slot) {
    if (was) EIntr();
    std::fprintf(stderr, "vost: engine-stream reader: all %u requests are in use; '%s' is not read\n", RWWRAP_POOL,
                 fileName ? fileName : "");
    return nullptr;
  }
  slot->use = 1;
  RwWrapReq* r = &slot->rec;
  // Clears what an earlier user of the slot left: old results, and the next link, which must be
  // null in the new tail.
  std::memset(r, 0, sizeof(*r));
  r->kind = kind;
  copyName(r->fileName, fileName);
  copyName(r->discPath, discPath);
  copyName(r->imagePath, imagePath);
  r->pack = pack;
  r->stream = stream;
  r->block = blk;
  r->blockSize = blockSize;
  r->schema = schema;
  r->uvAnimDict = uvAnimDict;
  r->state = RWWRAP_ST_QUEUED;
  RwWrapReq* tail = &TopRwTextureReadCb;
  while (tail->next) tail = tail->next;
  tail->next = r;
  r->prev = tail;
  // Interrupts come back on only if they were on at entry, so a caller that had turned them off
  // keeps them off.
  if (was) EIntr();
  return r;
}

// Sets done to 0 and returns null until the worker has finished. The poll that finds the request
// done also unlinks and frees it, so the pointer must not be polled again. A null object with done
// at 1 means that the read failed.
void* __H_SyncRwWrap(RwWrapReq* r, s32* done, void* extra) {
  if (!r) {
    // A request that could not be queued reads as finished with no object.
    if (done) *done = 1;
    return nullptr;
  }
  s32 was = DIntr();
  if (r->state != RWWRAP_ST_DONE) {
    if (done) *done = 0;
    if (was) EIntr();
    return nullptr;
  }
  r->prev->next = r->next;
  if (r->next) r->next->prev = r->prev;
  void* result = nullptr;
  void* extraOut = nullptr;
  bool giveStream = false;
  switch (r->kind) {
    case RWWRAP_TEXTURE:
      result = r->texture;
      break;
    case RWWRAP_WORLD:
      result = r->world;
      giveStream = true;
      break;
    case RWWRAP_CLUMP:
      // The hierarchy the worker built without queueing is queued here, on the main thread.
      if (r->clump && RpClumpGetFrame(r->clump)) RwFrameUpdateObjects(RpClumpGetFrame(r->clump));
      result = r->clump;
      giveStream = true;
      break;
    case RWWRAP_ANIMATION:
      result = r->anim;
      break;
    case RWWRAP_RAW:
      // For raw reads the byte count itself travels as the pointer: 2048 bytes read come back as
      // the value 2048, not as an address.
      result = reinterpret_cast<void*>(uintptr_t(r->bytesRead));
      giveStream = true;
      break;
    case RWWRAP_DMORPH:
      result = r->dmorphAnim;
      giveStream = true;
      break;
    case RWWRAP_SPLINE:
      result = r->spline;
      break;
    case RWWRAP_DICTIONARY:
      result = r->dict;
      giveStream = true;
      break;
    case RWWRAP_TEXDICT:
      result = r->texDict;
      giveStream = true;
      break;
    default:
      break;
  }
  extraOut = r->stream;
  // Gives the stream back to the caller for the kinds read from one; for textures, animations and
  // splines extra is left unwritten.
  if (giveStream && extra) *static_cast<RwStream**>(extra) = static_cast<RwStream*>(extraOut);
  reinterpret_cast<RwWrapSlot*>(reinterpret_cast<u8*>(r) - offsetof(RwWrapSlot, rec))->use = 0;
  if (done) *done = 1;
  if (was) EIntr();
  return result;
}

// Moves the first unfinished request one step per call, and later ones wait behind it. A request
// with a disc path starts its read in one call and is handed to the worker in a later one, when
// the read has ended; one without goes to the worker at once.
void H_RwTextureReadControl() {
  RwWrapReq* r = TopRwTextureReadCb.next;
  while (r && r->state == RWWRAP_ST_DONE) r = r->next;
  if (!r) return;
  switch (r->state) {
    case RWWRAP_ST_QUEUED:
      if (r->discPath[0]) {
        r->cdvd = H_ReqCDvdRead(r->discPath, r->pack);
        r->state = RWWRAP_ST_DISC;
        return;
      }
      handOver(r);
      return;
    case RWWRAP_ST_DISC:
      if (H_ReqCdvdReadSync(r->cdvd)) handOver(r);
      return;
    case RWWRAP_ST_PARSING:
      ++r->framesParsing;
      return;
    default:
      return;
  }
}

void H_RWWRAP_SUSPEND() {
  if (th_active) SuspendThread(H_TexThId);
}

void H_RWWRAP_RESUME() {
  if (th_active) ResumeThread(H_TexThId);
}

// Returns 0 only while the first unfinished request is being parsed. An empty chain, or a request
// still queued or reading from disc, gives 1.
s32 H_ClumpStreamReadIng() {
  RwWrapReq* r = TopRwTextureReadCb.next;
  if (!r) return 1;
  while (r && r->state == RWWRAP_ST_DONE) r = r->next;
  if (r && r->state == RWWRAP_ST_PARSING) return 0;
  std::printf("### OK \n");
  return 1;
}

void _H_RwWrapShutdownForRestart() {
  if (!th_active) return;
  if (ee_thread_status(H_TexThId) >= 0) {
    // A thread must be terminated before it can be deleted. The status check passes over a worker
    // that no longer exists.
    TerminateThread(H_TexThId);
    DeleteThread(H_TexThId);
  }
  th_active = 0;
  H_TexThId = 0;
}

// The standard particle plugin: each atomic's list of emitters, its update and render, and the
// atomic's stream extension that carries the emitters with their classes and tables.
#include "particles/rpprtstd.h"

#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "engine/plugins/rpboundread.h"

// Keeps a circular list of emitters in a plugin slot on each atomic, where the slot points at the
// last emitter and its next is the first. Attaching reserves the slot, registers the stream
// callbacks and fills the shared globals, so it must succeed before the rest is used. After that
// the constructor, copy and destructor callbacks keep the list in step with the atomic's life, and
// the stream callbacks save and rebuild it. Update and render walk the same ring and hand each
// emitter to the emitter code.
rpPrtStdGlobals _rpPrtStdGlobals;
RwInt32 _rpPrtStdPluginAttached;
const char* _rpPrtStdStreamFile;

namespace {

// Returns a reference, so callers both read and replace the slot. atmOffset is valid only once the
// plugin has been attached.
RpPrtStdEmitter*& emitterList(RpAtomic* a) {
  return *RWPLUGINOFFSET(RpPrtStdEmitter*, a, _rpPrtStdGlobals.atmOffset);
}

void* PrtStdEngineOpen(void* instance, RwInt32 offset, RwInt32) {
  _rpPrtStdGlobals.engineOffset = offset;
  return instance;
}

void* PrtStdEngineClose(void* instance, RwInt32, RwInt32) {
  _rpPrtStdClassClose();
  _rpPrtStdPropTabClose();
  if (_rpPrtStdGlobals.propIDBuffer) custom_free(_rpPrtStdGlobals.propIDBuffer);
  if (_rpPrtStdGlobals.propSizeBuffer) custom_free(_rpPrtStdGlobals.propSizeBuffer);
  // Pointers and sizes are cleared together, so no size is left describing a freed buffer.
  _rpPrtStdGlobals.propIDBuffer = _rpPrtStdGlobals.propSizeBuffer = nullptr;
  _rpPrtStdGlobals.propIDBufferSize = _rpPrtStdGlobals.propSizeBufferSize = 0;
  _rpPrtStdCacheForget(nullptr);
  return instance;
}

void* PrtStdAtomicCtor(void* object, RwInt32, RwInt32) {
  emitterList(static_cast<RpAtomic*>(object)) = nullptr;
  return object;
}

void* PrtStdAtomicDtor(void* object, RwInt32, RwInt32) {
  auto* a = static_cast<RpAtomic*>(object);
  RpPrtStdEmitter* last = emitterList(a);
  if (last) {
    RpPrtStdEmitter* e = last->next;
    for (;;) {
      // Both next and the end test are taken before the destroy, because e can't be read
      // afterwards.
      RpPrtStdEmitter* next = e->next;
      const bool end = e == last;
      RpPrtStdEmitterDestroy(e);
      if (end) break;
      e = next;
    }
  }
  emitterList(a) = nullptr;
  return object;
}

void* PrtStdAtomicCopy(void* dst, const void* src, RwInt32, RwInt32) {
  auto* to = static_cast<RpAtomic*>(dst);
  auto* from = const_cast<RpAtomic*>(static_cast<const RpAtomic*>(src));
  // The list must start empty, since RpPrtStdAtomicAddEmitter builds on whatever the slot already
  // holds.
  emitterList(to) = nullptr;
  RpPrtStdEmitter* last = emitterList(from);
  if (!last) return dst;
  RpPrtStdEmitter* e = last->next;
  for (;;) {
    // An emitter that fails to clone is left out, and the copy goes on with the others.
    if (RpPrtStdEmitter* c = RpPrtStdEmitterClone(e)) RpPrtStdAtomicAddEmitter(to, c);
    if (e == last) break;
    e = e->next;
  }
  return dst;
}

RwInt32 PrtStdAtomicGetChunkSize(const void* object, RwInt32, RwInt32) {
  auto* a = const_cast<RpAtomic*>(static_cast<const RpAtomic*>(object));
  RpPrtStdEmitter* last = emitterList(a);
  if (!last) return 0;
  // The 4 bytes are the header word PrtStdAtomicWriteChunk puts first; each emitter then adds its
  // own size. An atomic without emitters gives 0, matching the writer, which then writes nothing.
  RwInt32 size = 4;
  RpPrtStdEmitter* e = last->next;
  for (;;) {
    _rpPrtStdEmitterStreamGetSize(a, e, &size);
    if (e == last) break;
    e = e->next;
  }
  return size;
}

RwStream* PrtStdAtomicWriteChunk(RwStream* stream, RwInt32, const void* object, RwInt32, RwInt32) {
  auto* a = const_cast<RpAtomic*>(static_cast<const RpAtomic*>(object));
  RpPrtStdEmitter* last = emitterList(a);
  if (!last) return stream;
  RwInt32 count = 0;
  for (RpPrtStdEmitter* e = last->next;; e = e->next) {
    ++count;
    if (e == last) break;
  }
  // The version takes the top 8 bits and the count the low 24, so 0x02000003 means version 2 with
  // 3 emitters. PrtStdAtomicReadChunk splits it the same way.
  const RwInt32 header = RwInt32(RwUInt32(rpPRTSTDSTREAMVERSION) << 24 | (RwUInt32(count) & 0xFFFFFF));
  if (!RwStreamWriteInt32(stream, &header, 4)) return nullptr;
  for (RpPrtStdEmitter* e = last->next;; e = e->next) {
    if (!_rpPrtStdEmitterStreamWrite(a, e, stream)) return nullptr;
    if (e == last) break;
  }
  return stream;
}

RwStream* PrtStdAtomicReadChunk(RwStream* stream, RwInt32 length, void* object, RwInt32, RwInt32) {
  auto* a = static_cast<RpAtomic*>(object);
  RpBoundedReader r{stream, RwUInt32(length)};
  RwInt32 header;
  if (!r.int32(&header)) {
    _rpPrtStdStreamFail("atomic extension", "the emitter count is cut short");
    return nullptr;
  }
  // The shift is done unsigned so that a set top bit doesn't smear into the version.
  const RwInt32 version = RwInt32(RwUInt32(header) >> 24);
  const RwInt32 count = header & 0xFFFFFF;
  if (version < 1 || version > rpPRTSTDSTREAMVERSION) {
    _rpPrtStdStreamFail("atomic extension", "the stream version is unknown");
    return nullptr;
  }
  // Every emitter record takes 20 bytes at least.
  if (RwUInt32(count) > r.left / 20) {
    _rpPrtStdStreamFail("atomic extension", "more emitters than the extension holds");
    return nullptr;
  }
  // Published for the length of the read, so that code further down can ask
  // _rpPrtStdStreamGetVersion; both ways out of the loop set it back to 0.
  _rpPrtStdGlobals.rpPrtStdStreamVersion = version;
  RwUInt32 left = r.left;
  for (RwInt32 i = 0; i < count; ++i) {
    // A record that cannot be read leaves the stream at an unknown place within it: nothing after it
    // can be trusted, so the whole extension fails (the emitters read so far go with the atomic).
    if (!_rpPrtStdEmitterStreamRead(a, stream, &left)) {
      _rpPrtStdGlobals.rpPrtStdStreamVersion = 0;
      _rpPrtStdStreamFail("emitter record", "the emitter cannot be read");
      return nullptr;
    }
  }
  _rpPrtStdGlobals.rpPrtStdStreamVersion = 0;
  // Drawing goes through the emitters only if some were read; with a count of 0 the atomic keeps
  // its render callback.
  if (count > 0) a->renderCallBack = _rpPrtStdAtomicRender;
  // The records were read straight from the stream and counted in left, so the reader needs the
  // new remainder before finish runs.
  r.left = left;
  return r.finish() ? stream : nullptr;
}

}  // namespace

// Only reports and records the error; the caller must still return its own failure.
void _rpPrtStdStreamFail(const char* member, const char* reason) {
  std::fprintf(stderr, "vost: particles: %s (%s): %s\n", _rpPrtStdStreamFile ? _rpPrtStdStreamFile : "stream", member,
               reason);
  rwErrorRecord(E_RW_READ);
}

RwBool RpPrtStdPluginAttach() {
  // Wipes everything, so setup callbacks chosen with the two setters below must be set after
  // attaching, or the defaults replace them.
  std::memset(&_rpPrtStdGlobals, 0, sizeof _rpPrtStdGlobals);
  _rpPrtStdGlobals.engineOffset = RwEngineRegisterPlugin(0, rwID_PRTSTDPLUGIN, PrtStdEngineOpen, PrtStdEngineClose);
  if (_rpPrtStdGlobals.engineOffset < 0) return FALSE;
  _rpPrtStdGlobals.atmOffset = RpAtomicRegisterPlugin(RwInt32(sizeof(RpPrtStdEmitter*)), rwID_PRTSTDPLUGIN,
                                                      PrtStdAtomicCtor, PrtStdAtomicDtor, PrtStdAtomicCopy);
  if (_rpPrtStdGlobals.atmOffset < 0) return FALSE;
  _rpPrtStdGlobals.atmStreamOffset = RpAtomicRegisterPluginStream(rwID_PRTSTDPLUGIN, PrtStdAtomicReadChunk,
                                                                  PrtStdAtomicWriteChunk, PrtStdAtomicGetChunkSize);
  if (_rpPrtStdGlobals.atmStreamOffset < 0) return FALSE;
  _rpPrtStdGlobals.writeGlobalData = 1;
  _rpPrtStdGlobals.eClassSetupCB = RpPrtStdEClassStdSetupSkyCB;
  _rpPrtStdGlobals.pClassSetupCB = RpPrtStdPClassStdSetupSkyCB;
  _rpPrtStdCacheForget(nullptr);
  // Sizes are in bytes: 128 holds 32 four-byte values.
  _rpPrtStdGlobals.propIDBuffer = static_cast<RwInt32*>(custom_malloc(128, 0x1040130, "rpprtstd", 0));
  _rpPrtStdGlobals.propSizeBuffer = static_cast<RwInt32*>(custom_malloc(128, 0x1040130, "rpprtstd", 0));
  if (!_rpPrtStdGlobals.propIDBuffer || !_rpPrtStdGlobals.propSizeBuffer) return FALSE;
  _rpPrtStdGlobals.propIDBufferSize = _rpPrtStdGlobals.propSizeBufferSize = 128;
  // Set last, so an attach that stops early doesn't raise it.
  _rpPrtStdPluginAttached = 1;
  return TRUE;
}

RwBool RpAtomicIsParticleEmitter(RpAtomic* a) { return emitterList(a) != nullptr; }
// Gives the last emitter, not the first; start a walk at its next and stop after the returned one.
// Null means there are none.
RpPrtStdEmitter* RpPrtStdAtomicGetEmitter(RpAtomic* a) { return emitterList(a); }

RpAtomic* RpPrtStdAtomicAddEmitter(RpAtomic* a, RpPrtStdEmitter* e) {
  emitterList(a) = RpPrtStdEmitterAddEmitter(emitterList(a), e);
  e->atomic = a;
  return a;
}

// Stops and returns null as soon as the callback returns anything but the emitter it was given. An
// empty list counts as success and returns the atomic.
RpAtomic* RpPrtStdAtomicForAllEmitter(RpAtomic* a, RpPrtStdEmitterForAllCallBack cb, void* data) {
  RpPrtStdEmitter* last = emitterList(a);
  if (!last) return a;
  RpPrtStdEmitter* e = last->next;
  for (;;) {
    // Read before the callback, so e itself isn't touched afterwards. The following emitter must
    // still exist when the callback returns.
    RpPrtStdEmitter* next = e->next;
    const bool end = e == last;
    if (cb(a, e, data) != e) return nullptr;
    if (end) break;
    e = next;
  }
  return a;
}

// Returns null both when there are no emitters and when an emitter's update fails, which ends the
// loop early.
RpAtomic* RpPrtStdAtomicUpdate(RpAtomic* a, void* data) {
  RpPrtStdEmitter* last = emitterList(a);
  if (!last) return nullptr;
  // A pending resync is settled first; run later, it would overwrite the sphere built here.
  if (a->interpolator.flags & rpINTERPOLATORDIRTYSPHERE) _rpAtomicResyncInterpolatedSphere(a);
  // Starts from zero so the last update's extent doesn't carry over.
  a->boundingSphere.radius = 0.0f;
  RpAtomic* result = a;
  for (RpPrtStdEmitter* e = last->next;; e = e->next) {
    if (!_rpPrtStdEmitterUpdate(a, e, data)) {
      result = nullptr;
      break;
    }
    if (e == last) break;
  }
  // The first morph target gets the same sphere, so a later resync from the geometry doesn't bring
  // back an old one.
  if (a->geometry && a->geometry->morphTarget) a->geometry->morphTarget[0].boundingSphere = a->boundingSphere;
  // Marks the world-space bound as stale, so it is worked out again from the new sphere.
  a->object.object.privateFlags |= rpATOMICPRIVATEWORLDBOUNDDIRTY;
  return result;
}

RpAtomic* _rpPrtStdAtomicRender(RpAtomic* a) { return RpPrtStdAtomicForAllEmitter(a, _rpPrtStdEmitterRender, nullptr); }

RwBool RpPrtStdSetEClassSetupCallBack(RpPrtStdEClassSetupCallBack cb) {
  _rpPrtStdGlobals.eClassSetupCB = cb;
  return TRUE;
}
RwBool RpPrtStdSetPClassSetupCallBack(RpPrtStdPClassSetupCallBack cb) {
  _rpPrtStdGlobals.pClassSetupCB = cb;
  return TRUE;
}
RwInt32 _rpPrtStdStreamGetVersion() { return _rpPrtStdGlobals.rpPrtStdStreamVersion; }

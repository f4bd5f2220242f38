// Emitter classes and particle classes: shared, counted records of a property table and the callback
// sets that give emitters and particles their behaviour. The two kinds differ only in their set's
// width and their registry, so one template serves both.
#include <cstring>

#include "core/memory.h"
#include "engine/plugins/rpboundread.h"
#include "particles/rpprtstd.h"

namespace {

template <typename C>
C*& registry();
template <>
RpPrtStdEmitterClass*& registry<RpPrtStdEmitterClass>() {
  return _rpPrtStdGlobals.eClassList;
}
template <>
RpPrtStdParticleClass*& registry<RpPrtStdParticleClass>() {
  return _rpPrtStdGlobals.pClassList;
}

template <typename C>
C* classCreate(const char* source) {
  auto* c = static_cast<C*>(custom_calloc(1, sizeof(C), 0x30130, source, 0));
  if (!c) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  c->id = static_cast<RwInt32>(reinterpret_cast<uintptr_t>(c));
  c->refCount = 1;
  C*& last = registry<C>();
  if (last) {
    c->next = last->next;
    last->next = c;
  } else {
    c->next = c;
  }
  last = c;
  return c;
}

template <typename C>
RwBool classDestroy(C* c) {
  if (!c) return FALSE;
  if (--c->refCount > 0) return TRUE;
  C*& head = registry<C>();
  if (head) {
    C* prev = head;
    do {
      if (prev->next == c) break;
      prev = prev->next;
    } while (prev != head);
    if (prev->next == c) {
      if (c->next == c) {
        head = nullptr;
      } else {
        prev->next = c->next;
        if (head == c) head = prev;
      }
    }
  }
  if (c->callback) custom_free(c->callback);
  if (c->propTab) RpPrtStdPropTabDestroy(c->propTab);
  std::memset(static_cast<void*>(c), 0, sizeof(C));
  custom_free(c);
  return TRUE;
}

template <typename C, typename Set>
C* classSetCallBack(C* c, RwInt32 count, const Set* sets) {
  Set* copy = nullptr;
  if (count > 0) {
    copy = static_cast<Set*>(custom_malloc(u32(count) * u32(sizeof(Set)), 0x30130, "callback", 0));
    if (!copy) {
      rwErrorRecord(E_RW_NOMEM);
      return nullptr;
    }
    std::memcpy(copy, sets, size_t(count) * sizeof(Set));
  }
  if (c->callback) custom_free(c->callback);
  c->callback = copy;
  c->numCallback = count > 0 ? count : 0;
  return c;
}

RwInt32 tableSize(RpPrtStdPropertyTable* t) { return t ? t->propOffset[t->numProp] : 0; }

template <typename C>
C* classSetPropTab(C* c, RpPrtStdPropertyTable* t) {
  if (t) ++t->refCount;
  if (c->propTab) RpPrtStdPropTabDestroy(c->propTab);
  c->propTab = t;
  c->objSize = tableSize(t);
  return c;
}

template <typename C>
C* classGet(RwInt32 id) {
  C* head = registry<C>();
  if (!head) return nullptr;
  C* c = head;
  do {
    if (c->id == id) return c;
    c = c->next;
  } while (c != head);
  return nullptr;
}

template <typename C>
C* classGetByPropTab(RpPrtStdPropertyTable* t) {
  C* head = registry<C>();
  if (!head) return nullptr;
  C* c = head;
  do {
    if (c->propTab == t) return c;
    c = c->next;
  } while (c != head);
  return nullptr;
}

template <typename C>
C* classStreamWrite(C* c, RwStream* stream) {
  if (!RwStreamWriteChunkHeader(stream, rwID_PRTSTDGLOBALDATA, 8)) return nullptr;
  const RwInt32 body[2] = {c->id, c->propTab ? c->propTab->id : 0};
  return RwStreamWriteInt32(stream, body, 8) ? c : nullptr;
}

template <typename C>
C* classStreamRead(RwStream* stream, RwUInt32 length, const char* member, const char* source, C* (*setup)(C*)) {
  RpBoundedReader r{stream, length};
  RwInt32 id, tableId;
  if (!r.int32(&id) || !r.int32(&tableId)) {
    _rpPrtStdStreamFail(member, "the class is cut short");
    return nullptr;
  }
  if (!r.finish()) return nullptr;
  if (C* known = classGet<C>(id)) {
    ++known->refCount;
    return known;
  }
  // A class needs its table read first; one naming no table is damage, not an empty class.
  RpPrtStdPropertyTable* t = RpPrtStdPropTabGet(tableId);
  if (!t) {
    _rpPrtStdStreamFail(member, "the class names no property table that was read");
    return nullptr;
  }
  C* c = classCreate<C>(source);
  if (!c) return nullptr;
  classSetPropTab(c, t);
  c->id = id;
  if (setup && !setup(c)) {
    classDestroy(c);
    _rpPrtStdStreamFail(member, "the class's callbacks cannot be set up");
    return nullptr;
  }
  return c;
}

}  // namespace

RpPrtStdEmitterClass* RpPrtStdEClassCreate() { return classCreate<RpPrtStdEmitterClass>("eclass"); }
RpPrtStdParticleClass* RpPrtStdPClassCreate() { return classCreate<RpPrtStdParticleClass>("pclass"); }
RwBool RpPrtStdEClassDestroy(RpPrtStdEmitterClass* c) { return classDestroy(c); }
RwBool RpPrtStdPClassDestroy(RpPrtStdParticleClass* c) { return classDestroy(c); }

RpPrtStdEmitterClass* RpPrtStdEClassSetCallBack(RpPrtStdEmitterClass* c, RwInt32 count,
                                                const RpPrtStdEmitterCallBackArray* sets) {
  return classSetCallBack(c, count, sets);
}
RpPrtStdParticleClass* RpPrtStdPClassSetCallBack(RpPrtStdParticleClass* c, RwInt32 count,
                                                 const RpPrtStdParticleCallBackArray* sets) {
  return classSetCallBack(c, count, sets);
}
RpPrtStdEmitterClass* RpPrtStdEClassSetPropTab(RpPrtStdEmitterClass* c, RpPrtStdPropertyTable* t) {
  return classSetPropTab(c, t);
}
RpPrtStdParticleClass* RpPrtStdPClassSetPropTab(RpPrtStdParticleClass* c, RpPrtStdPropertyTable* t) {
  return classSetPropTab(c, t);
}
RpPrtStdEmitterClass* RpPrtStdEClassGet(RwInt32 id) { return classGet<RpPrtStdEmitterClass>(id); }
RpPrtStdParticleClass* RpPrtStdPClassGet(RwInt32 id) { return classGet<RpPrtStdParticleClass>(id); }
RpPrtStdEmitterClass* RpPrtStdEClassGetByPropTab(RpPrtStdPropertyTable* t) {
  return classGetByPropTab<RpPrtStdEmitterClass>(t);
}
RpPrtStdParticleClass* RpPrtStdPClassGetByPropTab(RpPrtStdPropertyTable* t) {
  return classGetByPropTab<RpPrtStdParticleClass>(t);
}
RpPrtStdEmitterClass* RpPrtStdEClassStreamWrite(RpPrtStdEmitterClass* c, RwStream* s) { return classStreamWrite(c, s); }
RpPrtStdParticleClass* RpPrtStdPClassStreamWrite(RpPrtStdParticleClass* c, RwStream* s) { return classStreamWrite(c, s); }
RwInt32 RpPrtStdEClassStreamGetSize(RpPrtStdEmitterClass*) { return 8; }
RwInt32 RpPrtStdPClassStreamGetSize(RpPrtStdParticleClass*) { return 8; }

RpPrtStdEmitterClass* RpPrtStdEClassStreamRead(RwStream* stream, RwUInt32 length) {
  return classStreamRead<RpPrtStdEmitterClass>(stream, length, "emitter class", "eclass",
                                                _rpPrtStdGlobals.eClassSetupCB);
}
RpPrtStdParticleClass* RpPrtStdPClassStreamRead(RwStream* stream, RwUInt32 length) {
  return classStreamRead<RpPrtStdParticleClass>(stream, length, "particle class", "pclass",
                                                 _rpPrtStdGlobals.pClassSetupCB);
}

void _rpPrtStdClassClose() {
  while (RpPrtStdParticleClass* c = _rpPrtStdGlobals.pClassList) {
    c->refCount = 1;
    RpPrtStdPClassDestroy(c);
  }
  while (RpPrtStdEmitterClass* c = _rpPrtStdGlobals.eClassList) {
    c->refCount = 1;
    RpPrtStdEClassDestroy(c);
  }
}

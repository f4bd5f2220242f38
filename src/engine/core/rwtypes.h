// Base types of the engine: fixed-width names, booleans and the intrusive doubly linked lists that
// every engine record is threaded on.
#pragma once
#include <cstddef>

#include "platform/types.h"

typedef s32 RwBool;
typedef f32 RwReal;
typedef s8 RwInt8;
typedef u8 RwUInt8;
typedef s16 RwInt16;
typedef u16 RwUInt16;
typedef s32 RwInt32;
typedef u32 RwUInt32;
typedef u64 RwUInt64;
typedef char RwChar;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// A link of a circular list; the list's head is a link of its own, so an empty list points at itself.
struct RwLLLink {
  RwLLLink* next;
  RwLLLink* prev;
};

struct RwLinkList {
  RwLLLink link;
};

inline void rwLinkListInitialize(RwLinkList* l) { l->link.next = l->link.prev = &l->link; }
inline bool rwLinkListEmpty(const RwLinkList* l) { return l->link.next == &l->link; }
inline RwLLLink* rwLinkListGetFirstLLLink(RwLinkList* l) { return l->link.next; }
inline RwLLLink* rwLinkListGetLastLLLink(RwLinkList* l) { return l->link.prev; }
inline RwLLLink* rwLinkListGetTerminator(RwLinkList* l) { return &l->link; }
inline void rwLLLinkInitialize(RwLLLink* a) { a->next = a->prev = nullptr; }
inline bool rwLLLinkAttached(const RwLLLink* a) { return a->next != nullptr; }
// Pushes at the head.
inline void rwLinkListAddLLLink(RwLinkList* l, RwLLLink* a) {
  a->next = l->link.next;
  a->prev = &l->link;
  l->link.next->prev = a;
  l->link.next = a;
}
// Appends at the tail.
inline void rwLinkListAddLLLinkTail(RwLinkList* l, RwLLLink* a) {
  a->prev = l->link.prev;
  a->next = &l->link;
  l->link.prev->next = a;
  l->link.prev = a;
}
inline void rwLLLinkRemove(RwLLLink* a) {
  a->prev->next = a->next;
  a->next->prev = a->prev;
}

#define rwLLLinkGetData(link, type, field) \
  (reinterpret_cast<type*>(reinterpret_cast<u8*>(link) - offsetof(type, field)))

// Colours: bytes (materials, clear colours) and reals (lights).
struct RwRGBA {
  RwUInt8 red, green, blue, alpha;
};

struct RwRGBAReal {
  RwReal red, green, blue, alpha;
};

// Every engine module keeps where its block lies in the engine globals and how often it was opened.
struct RwModuleInfo {
  RwInt32 globalsOffset;
  RwInt32 numInstances;
};

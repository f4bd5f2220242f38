// The dictionary toolkit: named, reference-counted entries in dictionaries read from engine streams,
// one schema per kind of entry.
#pragma once
#include "engine/core/rwcore.h"

// Declares a dictionary and the schema that serves one kind of entry. The schema supplies the
// chunk types and callbacks through which entries are read, named and released, and it lists the
// dictionaries made under it. Each dictionary points back to its schema, so the schema must
// outlive it.
struct RtDict;

typedef void* (*RtDictEntryAddRefCallBack)(void* entry);
typedef RwBool (*RtDictEntryDestroyCallBack)(void* entry);
typedef const RwChar* (*RtDictEntryGetNameCallBack)(const void* entry);
typedef RwInt32 (*RtDictEntryStreamGetSizeCallBack)(const void* entry);
typedef void* (*RtDictEntryStreamReadCallBack)(RwStream* stream);
typedef RtDict* (*RtDictStreamReadCompatibilityCallBack)(RwStream* stream);
typedef RwBool (*RtDictEntryStreamWriteCallBack)(const void* entry, RwStream* stream);

struct RtDictSchema {
  const RwChar* name;
  RwUInt32 dictChunkType;
  RwUInt32 entryChunkType;
  // Dictionaries with a struct chunk version below this go to streamReadCompatibilityCB, or fail
  // to read when that is null.
  RwUInt32 compatibilityVersion;
  RwSList* dictionaries;
  // Not a reference: it is reset to null when that dictionary is destroyed.
  RtDict* current;
  RtDictEntryAddRefCallBack addRefCB;
  RtDictEntryDestroyCallBack destroyCB;
  RtDictEntryGetNameCallBack getNameCB;
  RtDictEntryStreamGetSizeCallBack streamGetSizeCB;
  RtDictEntryStreamReadCallBack streamReadCB;
  RtDictStreamReadCompatibilityCallBack streamReadCompatibilityCB;
  RtDictEntryStreamWriteCallBack streamWriteCB;
};

struct RtDict {
  RtDictSchema* schema;
  // An array of entry pointers, with one reference held for each.
  RwSList* entries;
};

RtDictSchema* RtDictSchemaInit(RtDictSchema* schema);
RwBool RtDictSchemaDestruct(RtDictSchema* schema);
RtDict* RtDictSchemaStreamReadDict(RtDictSchema* schema, RwStream* stream);
RtDictSchema* RtDictSchemaRemoveDict(RtDictSchema* schema, RtDict* dict);
RtDict* RtDictSchemaGetCurrentDict(RtDictSchema* schema);
RtDictSchema* RtDictSchemaSetCurrentDict(RtDictSchema* schema, RtDict* dict);
void* RtDictFindNamedEntry(RtDict* dict, const RwChar* name);
RwBool RtDictDestroy(RtDict* dict);

// The dictionary toolkit.
#include "engine/plugins/rtdict.h"

#include <cstring>

#include "engine/plugins/rpplgchunk.h"

namespace {

// Keeps dictionaries of named entries and builds them from a stream. A schema must be initialised
// first, since reading puts each new dictionary on the schema's list before its entries are read.
// Entries are then read through the schema's callbacks, one chunk at a time, and a failure
// part-way destroys what has been built. Destroying a dictionary hands its entries to the destroy
// callback, takes it off the schema's list and frees it.
RwInt32 numEntries(RtDict* dict) { return _rwSListGetNumEntries(dict->entries); }
void* entryAt(RtDict* dict, RwInt32 i) { return *static_cast<void**>(_rwSListGetEntry(dict->entries, i)); }

// Removes the dictionary from its schema's list and frees it and its entry array; the entries
// themselves are the caller's.
void unlistAndFree(RtDict* dict) {
  RtDictSchema* schema = dict->schema;
  // The current dictionary is a bare pointer, so it is cleared here or it would point at freed
  // memory.
  if (schema->current == dict) schema->current = nullptr;
  RtDictSchemaRemoveDict(schema, dict);
  _rwSListDestroy(dict->entries);
  RwFree(dict);
}

}  // namespace

// Returns null when the list cannot be made; the schema then has a null list and must not be used
// for reading.
RtDictSchema* RtDictSchemaInit(RtDictSchema* schema) {
  schema->dictionaries = _rwSListCreate(sizeof(RtDict*), schema->dictChunkType | rwMEMHINTDUR_MODULE);
  schema->current = nullptr;
  return schema->dictionaries ? schema : nullptr;
}

// Frees the list of pointers only; dictionaries still on it are not destroyed, so destroy them
// first.
RwBool RtDictSchemaDestruct(RtDictSchema* schema) {
  if (schema->dictionaries) _rwSListDestroy(schema->dictionaries);
  schema->dictionaries = nullptr;
  schema->current = nullptr;
  return TRUE;
}

// The last entry fills the gap, so order is not kept: taking B out of A, B, C, D leaves A, D, C.
// Returns null when the dictionary is not listed.
RtDictSchema* RtDictSchemaRemoveDict(RtDictSchema* schema, RtDict* dict) {
  RwSList* list = schema->dictionaries;
  const RwInt32 n = _rwSListGetNumEntries(list);
  for (RwInt32 i = 0; i < n; ++i) {
    auto* slot = static_cast<RtDict**>(_rwSListGetEntry(list, i));
    if (*slot != dict) continue;
    *slot = *static_cast<RtDict**>(_rwSListGetEntry(list, n - 1));
    _rwSListDestroyEndEntries(list, 1);
    return schema;
  }
  return nullptr;
}

RtDict* RtDictSchemaGetCurrentDict(RtDictSchema* schema) { return schema->current; }

RtDictSchema* RtDictSchemaSetCurrentDict(RtDictSchema* schema, RtDict* dict) {
  schema->current = dict;
  return schema;
}

// A linear search, so the first of several entries with the same name wins.
void* RtDictFindNamedEntry(RtDict* dict, const RwChar* name) {
  const RwInt32 n = numEntries(dict);
  for (RwInt32 i = 0; i < n; ++i) {
    void* e = entryAt(dict, i);
    if (std::strcmp(dict->schema->getNameCB(e), name) == 0) return e;
  }
  return nullptr;
}

RwBool RtDictDestroy(RtDict* dict) {
  RtDictSchema* schema = dict->schema;
  const RwInt32 n = numEntries(dict);
  for (RwInt32 i = 0; i < n; ++i) schema->destroyCB(entryAt(dict, i));
  unlistAndFree(dict);
  return TRUE;
}

RtDict* RtDictSchemaStreamReadDict(RtDictSchema* schema, RwStream* stream) {
  RwUInt32 length, version;
  if (!RwStreamFindChunk(stream, rwID_STRUCT, &length, &version)) return nullptr;
  // The older reader gets the stream just behind the struct chunk's header, with none of its body
  // read.
  if (version < schema->compatibilityVersion)
    return schema->streamReadCompatibilityCB ? schema->streamReadCompatibilityCB(stream) : nullptr;
  RwInt32 count;
  if (length < 4 || !_rpPlgReadInt32(stream, &count) || (length > 4 && !RwStreamSkip(stream, length - 4))) {
    rwErrorRecord(E_RW_READ);
    return nullptr;
  }
  // Every entry is a chunk of at least a header: a count the stream cannot hold is corrupt.
  if (count < 0 || RwUInt64(count) * rwCHUNKHEADERSIZE > _rwStreamBytesLeft(stream)) {
    rwErrorRecord(E_RW_READ);
    return nullptr;
  }
  const RwUInt32 hint = schema->dictChunkType | rwMEMHINTDUR_GLOBAL;
  auto* dict = static_cast<RtDict*>(RwMalloc(sizeof(RtDict), hint));
  if (!dict) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  dict->schema = schema;
  dict->entries = _rwSListCreate(sizeof(void*), hint);
  if (!dict->entries) {
    RwFree(dict);
    return nullptr;
  }
  // Listed before the entries are read, so that RtDictDestroy can undo a half-filled dictionary in
  // the failure path below.
  auto* listed = static_cast<RtDict**>(_rwSListGetNewEntry(schema->dictionaries, schema->dictChunkType | rwMEMHINTDUR_MODULE));
  if (!listed) {
    _rwSListDestroy(dict->entries);
    RwFree(dict);
    return nullptr;
  }
  *listed = dict;
  for (RwInt32 i = 0; i < count; ++i) {
    void* entry = nullptr;
    RwUInt32 entryLength;
    if (RwStreamFindChunk(stream, schema->entryChunkType, &entryLength, nullptr)) {
      RpPlgChunk chunk;
      if (RwStream* body = _rpPlgChunkOpen(&chunk, stream, entryLength)) {
        entry = schema->streamReadCB(body);
        _rpPlgChunkClose(&chunk);
      }
    }
    void** slot = entry ? static_cast<void**>(_rwSListGetNewEntry(dict->entries, hint)) : nullptr;
    if (!slot) {
      if (entry) schema->destroyCB(entry);
      RtDictDestroy(dict);
      return nullptr;
    }
    *slot = entry;
    // The dictionary takes its own reference before the reader's is dropped; the other way round
    // the entry could be freed in between.
    schema->addRefCB(entry);
    schema->destroyCB(entry);
  }
  return dict;
}

// Mesh caches, the native (pre-instanced) data of geometry and world sectors in engine streams, the
// world device plugin that gives objects their cache word, and the platform's default pipelines.
#include "engine/ps2/matputil.h"

#include <cstdint>
#include <cstring>

#include "engine/core/rwerror.h"
#include "engine/core/rwmemory.h"
#include "engine/core/rwstream.h"
#include "engine/ps2/pds.h"

// Keeps one cache pointer in each geometry, atomic and world sector, at the plugin offsets below,
// which stay -1 until the plugin is attached. A cache is an array with one resource entry per
// mesh, and an entry's data starts with a DMA chain. In a stream the chain's reference tags hold
// quadword offsets from the data start; in memory they hold console addresses, so writing converts
// them and back again, while reading checks the chain before converting. The stream callbacks then
// fit each cache to its object's mesh count. The last functions install the default pipelines.
RwInt32 rwPip2GeometryOffset = -1, rwPip2AtomicOffset = -1, rwPip2WorldSectorOffset = -1;

namespace {

constexpr RwUInt32 kPlatformPS2 = 4;

// Lets go of one slot's entry: one outside the arena is freed at once (after DMA has let go of it),
// one in it only loses its owner, for the arena to reclaim.
void releaseEntry(RwResEntry** slot) {
  RwResEntry* e = *slot;
  if (!e) return;
  // An entry without links is not in the arena's list. readNative clears both links on the entries
  // it allocates to mark them so.
  if (!e->link.next && !e->link.prev) {
    RwResourcesFreeResEntry(e);  // calls the destroy notification first
  } else {
    e->ownerRef = nullptr;
  }
  *slot = nullptr;
}

void releaseEntries(rwPS2AllMeshCache* cache) {
  for (RwInt32 i = RwInt32(cache->lengthOfMeshesArray) - 1; i >= 0; --i) releaseEntry(&cache->meshes[i]);
}

// The tag kind is in bits 28 to 30 of the first word and the quadword count in the low 16 bits:
// 0x30000005 is a reference tag (3) for 5 quadwords.
RwUInt32 tagId(const RwUInt32* q) { return (q[0] >> 28) & 7; }
RwUInt32 tagQwc(const RwUInt32* q) { return q[0] & 0xFFFF; }

// Walks a mesh's chain from its data start: count tags step over their quadwords, reference tags get
// `visit`, and a return, end or reference-end tag stops. False for a chain that leaves `qwLimit`
// quadwords (a return with the quadwords it sends after it), holds a tag of another kind, or ends in
// an end or reference-end tag: the chain is called from the frame's VIF1 transfer, and those would
// end the whole transfer, dropping the frame's packets after it.
template <typename Visit>
bool walkChain(RwUInt8* data, RwUInt32 qwLimit, Visit visit) {
  RwUInt32 at = 0;
  while (at < qwLimit) {
    RwUInt32* q = reinterpret_cast<RwUInt32*>(data + std::size_t(at) * 16);
    switch (tagId(q)) {
      case 1:  // cnt
        // The data follows the tag in line, so a count tag for 4 quadwords at position 0 puts the
        // next tag at 5.
        at += 1 + tagQwc(q);
        break;
      case 3:  // ref
        if (!visit(q)) return false;
        // Referenced data is not in line, so only the tag itself is stepped over. Every step moves
        // forward by at least one, which guarantees that the walk ends.
        at += 1;
        break;
      case 0:  // refe
      case 7:  // end
        return false;
      case 6:  // ret
        // The quadwords after the return must fit too: with a limit of 10, a return at 6 may send
        // 3 but not 4.
        return at + 1 + tagQwc(q) <= qwLimit;
      default:
        return false;
    }
  }
  return false;
}

RwUInt32 dataBytesOf(RwResEntry* e) {
  rwPS2AllResEntryHeader* h = rwPS2AllResEntryHeaderFromEntry(e);
  // The entry's size counts from just behind RwResEntry, so the header and alignment padding
  // before the data are subtracted. Slack left after the data stays included, and the result can
  // therefore be larger than the size the mesh was read with.
  const RwUInt32 lead = RwUInt32(h->data - reinterpret_cast<RwUInt8*>(e + 1));
  return RwUInt32(e->size) > lead ? RwUInt32(e->size) - lead : 0;
}

bool nativeObject(const RpGeometry* g) { return g && (g->flags & rpGEOMETRYNATIVE); }
bool nativeSector(const RpWorldSector* s) {
  // A sector has no native flag of its own; its world's format decides, and a sector without a
  // world counts as not native.
  const RpWorld* w = RpWorldSectorGetWorld(s);
  return w && (w->format & rpGEOMETRYNATIVE);
}

RwStream* writeNative(RwStream* stream, rwPS2AllMeshCache* cache) {
  // What follows the header: the platform word, then each mesh's size and alignment words and data.
  RwUInt32 length = 4;
  const RwUInt32 n = cache ? cache->lengthOfMeshesArray : 0;
  for (RwUInt32 i = 0; i < n; ++i) {
    length += 8;
    RwResEntry* e = cache->meshes[i];
    if (!e) continue;
    // The entry is kept. Its notification runs so that DMA has let go of the chain before the
    // second pass rewrites the addresses in place.
    if (e->destroyNotify) e->destroyNotify(e);
    length += dataBytesOf(e);
  }
  if (!RwStreamWriteChunkHeader(stream, rwID_STRUCT, RwInt32(length))) return nullptr;
  const RwInt32 platform = kPlatformPS2;
  if (!RwStreamWriteInt32(stream, &platform, 4)) return nullptr;
  for (RwUInt32 i = 0; i < n; ++i) {
    RwResEntry* e = cache->meshes[i];
    const RwInt32 size = e ? RwInt32(dataBytesOf(e)) : 0;
    if (!RwStreamWriteInt32(stream, &size, 4)) return nullptr;
    RwInt32 align = 0;
    if (e) {
      rwPS2AllResEntryHeader* h = rwPS2AllResEntryHeaderFromEntry(e);
      // From here until OffsetToPointer the chain holds offsets and must not be sent. The returned
      // word goes into the stream ahead of the data, because the reader needs it to place the
      // data.
      align = RwInt32(PointerToOffset(h));
      if (!RwStreamWriteInt32(stream, &align, 4)) return nullptr;
      RwStream* ok = RwStreamWrite(stream, h->data, RwUInt32(size));
      // Converted back before the result is tested, so the cached mesh is drawable again even when
      // writing its data failed.
      OffsetToPointer(h);
      if (!ok) return nullptr;
    } else if (!RwStreamWriteInt32(stream, &align, 4)) {
      return nullptr;
    }
  }
  return stream;
}

RwInt32 sizeNative(rwPS2AllMeshCache* cache) {
  // Covers the 12-byte chunk header and the platform word. Two meshes of 1024 and 0 bytes give 16
  // + 1032 + 8 = 1056, which is the length writeNative announces (1044) plus the header.
  RwInt32 size = 16;
  const RwUInt32 n = cache ? cache->lengthOfMeshesArray : 0;
  for (RwUInt32 i = 0; i < n; ++i) size += RwInt32((cache->meshes[i] ? dataBytesOf(cache->meshes[i]) : 0) + 8);
  return size;
}

bool readNative(RwStream* stream, void* owner, rwPS2AllMeshCache** word, RwUInt32 numMeshes) {
  RwUInt32 length = 0, version = 0;
  if (!RwStreamFindChunk(stream, rwID_STRUCT, &length, &version)) return false;
  if (!rwVersionAcceptable(version)) {
    rwErrorRecord(E_RW_BADVERSION);
    return false;
  }
  RwInt32 platform = 0;
  if (!RwStreamReadInt32(stream, &platform, 4) || RwUInt32(platform) != kPlatformPS2) return false;
  // A differing mesh count replaces the whole cache and drops its entries; with an equal count
  // each slot is released just before it is refilled.
  if (!*word || (*word)->lengthOfMeshesArray != numMeshes) rpObjectGetMeshCacheResize(word, numMeshes);
  rwPS2AllMeshCache* cache = *word;
  if (!cache) return numMeshes == 0;
  for (RwUInt32 i = 0; i < numMeshes; ++i) {
    RwInt32 size = 0, align = 0;
    // The size comes from the stream, so it is checked against the bytes left before anything is
    // allocated from it.
    if (!RwStreamReadInt32(stream, &size, 4) || size < 0 || RwUInt32(size) > _rwStreamBytesLeft(stream))
      return false;
    if (!RwStreamReadInt32(stream, &align, 4)) return false;
    releaseEntry(&cache->meshes[i]);
    // The extra 127 bytes cover the worst padding for 128-byte alignment.
    const RwUInt32 bytes = RwUInt32(size) + RwUInt32(sizeof(RwResEntry) + sizeof(rwPS2AllResEntryHeader)) + 127;
    auto* e = static_cast<RwResEntry*>(custom_malloc(bytes, 0x3050D, "native.c", __LINE__));
    if (!e) {
      rwErrorRecord(E_RW_NOMEM);
      return false;
    }
    e->link.next = e->link.prev = nullptr;
    e->owner = owner;
    // Leaves out RwResEntry itself, as dataBytesOf counts from behind it.
    e->size = RwInt32(RwUInt32(size) + sizeof(rwPS2AllResEntryHeader) + 127);
    e->ownerRef = &cache->meshes[i];
    e->destroyNotify = reDestroyCallBack;
    rwPS2AllResEntryHeader* h = rwPS2AllResEntryHeaderFromEntry(e);
    std::memset(h, 0, sizeof *h);
    // The alignment word is nonzero for a chain without reference tags. If the header ends at
    // 0x1010, the data starts at 0x1080 in that case and at 0x1040 otherwise.
    const std::uintptr_t a = align ? 128 : 64;
    h->data = reinterpret_cast<RwUInt8*>((reinterpret_cast<std::uintptr_t>(h + 1) + a - 1) & ~(a - 1));
    // The slot takes ownership before the data is read, so the failure returns below need not free
    // the entry; releasing the cache does.
    cache->meshes[i] = e;
    if (RwStreamRead(stream, h->data, RwUInt32(size)) != RwUInt32(size)) return false;
    // A chain that leaves its data or holds anything but count, reference and return tags is refused:
    // DMA would read outside the entry, or end the frame's whole transfer with it.
    const RwUInt32 qw = RwUInt32(size) / 16;
    // Tags still hold offsets here. With 100 quadwords, a reference to 90 may take 10 but not 11.
    // Testing the offset alone first keeps the sum from wrapping.
    bool inside = walkChain(h->data, qw, [qw](RwUInt32* q) { return q[1] < qw && q[1] + tagQwc(q) <= qw; });
    if (!inside) {
      rwErrorRecord(E_RW_READ);
      return false;
    }
    OffsetToPointer(h);
  }
  return true;
}

// ---------------------------------------------------------------- device plugin

void* _pluginObjectCreate(void* object, RwInt32 offset, RwInt32) {
  *reinterpret_cast<rwPS2AllMeshCache**>(static_cast<RwUInt8*>(object) + offset) = nullptr;
  return object;
}

void* _pluginObjectDestroy(void* object, RwInt32 offset, RwInt32) {
  auto** word = reinterpret_cast<rwPS2AllMeshCache**>(static_cast<RwUInt8*>(object) + offset);
  if (*word) rpObjectDestroyMeshCache(*word);
  *word = nullptr;
  return object;
}

void* copyWithHeader(void* dst, const RpMeshHeader* header, RwInt32 offset) {
  auto** word = reinterpret_cast<rwPS2AllMeshCache**>(static_cast<RwUInt8*>(dst) + offset);
  if (!header) {
    *word = nullptr;
    return dst;
  }
  *word = nullptr;  // the copy is instanced afresh
  // Only the mesh count is carried over, leaving empty slots. A null return reports that the cache
  // could not be allocated.
  rpObjectGetMeshCacheResize(word, header->numMeshes);
  return *word ? dst : nullptr;
}

void* _pluginGeometryCopy(void* dst, const void*, RwInt32 offset, RwInt32) {
  // The count is taken from the destination, so its mesh header must be set before the plugin copy
  // runs.
  return copyWithHeader(dst, static_cast<RpGeometry*>(dst)->mesh, offset);
}
void* _pluginSectorCopy(void* dst, const void*, RwInt32 offset, RwInt32) {
  return copyWithHeader(dst, static_cast<RpWorldSector*>(dst)->mesh, offset);
}
void* _pluginAtomicCopy(void* dst, const void*, RwInt32 offset, RwInt32) {
  auto* a = static_cast<RpAtomic*>(dst);
  auto** word = reinterpret_cast<rwPS2AllMeshCache**>(static_cast<RwUInt8*>(dst) + offset);
  *word = nullptr;
  // An atomic needs its own cache only when its geometry has two or more morph targets; otherwise
  // the geometry's cache serves. _initAtomicMeshCache makes the same split.
  if (a->geometry && a->geometry->mesh && a->geometry->numMorphTargets >= 2) {
    rpObjectGetMeshCacheResize(word, a->geometry->mesh->numMeshes);
    if (!*word) return nullptr;
  }
  return dst;
}

RwBool matchCache(rwPS2AllMeshCache** word, const RpMeshHeader* header) {
  if (!header) return TRUE;
  // A cache that already matches is kept, so native entries just read from the stream survive this
  // callback.
  if (!*word || (*word)->lengthOfMeshesArray != header->numMeshes) rpObjectGetMeshCacheResize(word, header->numMeshes);
  return *word != nullptr;
}

RwBool _initAtomicMeshCache(void* object, RwInt32, RwInt32) {
  auto* a = static_cast<RpAtomic*>(object);
  RpGeometry* g = a->geometry;
  if (!g) return TRUE;
  return matchCache(g->numMorphTargets > 1 ? rpAtomicMeshCacheWord(a) : rpGeometryMeshCacheWord(g), g->mesh);
}

RwBool _initSectorMeshCache(void* object, RwInt32, RwInt32) {
  auto* s = static_cast<RpWorldSector*>(object);
  return matchCache(rpWorldSectorMeshCacheWord(s), s->mesh);
}

RwBool platformPipe(RwInt32 kind, RwUInt32 id, const char* what, RxPipeline* (*setter)(RxPipeline*)) {
  RxPipeline* p = RpPDSGetPipe(id);
  _rpWorldSetPlatformPipeline(kind, p);
  // A missing pipe is recorded as an error, yet the result is still TRUE and the default is left
  // null.
  if (!p) {
    setter(nullptr);
    rwErrorRecord(_rwerror(E_RW_DEFAULTPIPELINECREATION, what));
    return TRUE;
  }
  setter(p);
  return TRUE;
}

}  // namespace

// ---------------------------------------------------------------- caches

rwPS2AllMeshCache** rpObjectGetMeshCacheResize(rwPS2AllMeshCache** word, RwUInt32 numMeshes) {
  if (*word) {
    rpObjectDestroyMeshCache(*word);
    *word = nullptr;
  }
  // At least one slot is allocated, even for an object with no meshes.
  const RwUInt32 bytes = RwUInt32(sizeof(rwPS2AllMeshCache) + sizeof(RwResEntry*) * (numMeshes ? numMeshes : 1));
  auto* cache = static_cast<rwPS2AllMeshCache*>(custom_malloc(bytes, 0x3050D, "matputil.c", __LINE__));
  if (!cache) {
    rwErrorRecord(E_RW_NOMEM);
    // The returned pointer is not null on failure, so callers have to test the word it points to.
    return word;
  }
  std::memset(cache, 0, bytes);
  cache->lengthOfMeshesArray = numMeshes;
  *word = cache;
  return word;
}

void rpObjectDestroyMeshCache(rwPS2AllMeshCache* cache) {
  if (!cache) return;
  // Entries go before the array, because their ownerRef points into its slots.
  releaseEntries(cache);
  custom_free(cache);
}

// ---------------------------------------------------------------- native data

RwUInt32 PointerToOffset(rwPS2AllResEntryHeader* h) {
  RwUInt32 refs = 0;
  const RwUInt32 base = ee_addr(h->data);
  // The length is not known here, so the walk is capped at 0x100000 quadwords (16 MB) and normally
  // stops at the return tag.
  walkChain(h->data, 0x100000, [&](RwUInt32* q) {
    // With the data at 0x300000, a reference to 0x300540 becomes 0x540 / 16 = 84. OffsetToPointer
    // turns 84 back into the same address.
    q[1] = (q[1] - base) / 16;
    ++refs;
    return true;
  });
  return refs ? 0 : 1;
}

void OffsetToPointer(rwPS2AllResEntryHeader* h) {
  const RwUInt32 base = ee_addr(h->data);
  walkChain(h->data, 0x100000, [&](RwUInt32* q) {
    q[1] = base + q[1] * 16;
    return true;
  });
}

RpGeometry* _rpGeometryNativeRead(RwStream* stream, RpGeometry* g) {
  // The mesh header must be in place before the native data is read, since it supplies the number
  // of meshes expected.
  const RwUInt32 meshes = g->mesh ? g->mesh->numMeshes : 0;
  return readNative(stream, g, rpGeometryMeshCacheWord(g), meshes) ? g : nullptr;
}
RwStream* _rpGeometryNativeWrite(RwStream* stream, const RpGeometry* g) {
  // An object that is not native writes nothing and still succeeds, in step with the size
  // function's 0.
  if (!nativeObject(g)) return stream;
  return writeNative(stream, *rpGeometryMeshCacheWord(g));
}
RwInt32 _rpGeometryNativeSize(const RpGeometry* g) {
  return nativeObject(g) ? sizeNative(*rpGeometryMeshCacheWord(g)) : 0;
}
RpWorldSector* _rpWorldSectorNativeRead(RwStream* stream, RpWorldSector* s) {
  const RwUInt32 meshes = s->mesh ? s->mesh->numMeshes : 0;
  return readNative(stream, s, rpWorldSectorMeshCacheWord(s), meshes) ? s : nullptr;
}
RwStream* _rpWorldSectorNativeWrite(RwStream* stream, const RpWorldSector* s) {
  if (!nativeSector(s)) return stream;
  return writeNative(stream, *rpWorldSectorMeshCacheWord(s));
}
RwInt32 _rpWorldSectorNativeSize(const RpWorldSector* s) {
  return nativeSector(s) ? sizeNative(*rpWorldSectorMeshCacheWord(s)) : 0;
}

// ---------------------------------------------------------------- plugin and default pipelines

RwBool _rxWorldDevicePluginAttach() {
  rwPip2GeometryOffset = RpGeometryRegisterPlugin(sizeof(void*), 0x50F, _pluginObjectCreate, _pluginObjectDestroy,
                                                  _pluginGeometryCopy);
  rwPip2AtomicOffset =
      RpAtomicRegisterPlugin(sizeof(void*), 0x50F, _pluginObjectCreate, _pluginObjectDestroy, _pluginAtomicCopy);
  rwPip2WorldSectorOffset = RpWorldSectorRegisterPlugin(sizeof(void*), 0x50F, _pluginObjectCreate,
                                                        _pluginObjectDestroy, _pluginSectorCopy);
  // A negative offset means failed registration. The test stops at the first failure, so the
  // stream callbacks are set only once all three offsets are valid.
  const bool ok = rwPip2GeometryOffset >= 0 && rwPip2AtomicOffset >= 0 && rwPip2WorldSectorOffset >= 0 &&
                  RpAtomicSetStreamAlwaysCallBack(0x50F, _initAtomicMeshCache) >= 0 &&
                  RpWorldSectorSetStreamAlwaysCallBack(0x50F, _initSectorMeshCache) >= 0;
  return ok ? TRUE : FALSE;
}

RwBool _rpCreatePlatformMaterialPipelines() {
  return platformPipe(2, 0x1001, "PS2 material pipes", RpMaterialSetDefaultPipeline);
}
RwBool _rpCreatePlatformAtomicPipelines() {
  return platformPipe(0, 0x1002, "PS2 stomic pipes", RpAtomicSetDefaultPipeline);
}
RwBool _rpCreatePlatformWorldSectorPipelines() {
  return platformPipe(1, 0x1003, "PS2 sector pipes", RpWorldSetDefaultSectorPipeline);
}
// Clears the default only; the pipeline came from RpPDSGetPipe and is not destroyed here.
void _rpDestroyPlatformMaterialPipelines() { RpMaterialSetDefaultPipeline(nullptr); }
void _rpDestroyPlatformAtomicPipelines() { RpAtomicSetDefaultPipeline(nullptr); }
void _rpDestroyPlatformWorldSectorPipelines() { RpWorldSetDefaultSectorPipeline(nullptr); }

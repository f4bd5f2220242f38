// The user-data plugin.
#include "engine/plugins/rpusrdat.h"

#include <cstring>

#include "core/memory.h"
#include "engine/core/rwcore.h"
#include "engine/plugins/rpboundread.h"

// Hangs a list of named value arrays on seven kinds of engine object and carries it through
// copying, destruction and streaming. Attaching registers the same callbacks for each kind and
// keeps the offset of its list, which the accessors need, so attaching comes first. A list owns
// its names, data and strings, and emptyList releases them. The size callback and the writer have
// to agree byte for byte, while the reader checks each count against the bytes left in the
// sub-chunk before using it.
RwInt32 userDataGeometryOffset = -1, userDataWorldSectorOffset = -1, userDataFrameOffset = -1,
        userDataCameraOffset = -1, userDataLightOffset = -1, userDataMaterialOffset = -1,
        userDataTextureOffset = -1;

namespace {

constexpr RwUInt32 rpUSERDATAOBJECTHINT = 0x30000 | rwID_USERDATAPLUGIN;
constexpr RwUInt32 rpUSERDATASTRINGHINT = 0x30002;

RwModuleInfo userDataModule;
RwInt32 userDataGeometryStreamOffset = -1, userDataWorldSectorStreamOffset = -1, userDataFrameStreamOffset = -1,
        userDataCameraStreamOffset = -1, userDataLightStreamOffset = -1, userDataMaterialStreamOffset = -1,
        userDataTextureStreamOffset = -1;

// Bytes an element takes in memory: strings are pointers, which on this host are wider than the
// four bytes they take on the console.
u32 elementBytes(RwInt32 format) { return format == rpSTRINGUSERDATA ? u32(sizeof(RwChar*)) : 4u; }

rpUserDataList* listOf(void* object, RwInt32 offset) { return RWPLUGINOFFSET(rpUserDataList, object, offset); }
const rpUserDataList* listOf(const void* object, RwInt32 offset) {
  return RWPLUGINOFFSETCONST(rpUserDataList, object, offset);
}

void* UserDataOpen(void* instance, RwInt32 offset, RwInt32) {
  userDataModule.globalsOffset = offset;
  ++userDataModule.numInstances;
  return instance;
}

void* UserDataClose(void* instance, RwInt32, RwInt32) {
  --userDataModule.numInstances;
  return instance;
}

// Gives null both for a null string and when memory runs out, so a copied list can lose a name or
// string without the copy failing.
RwChar* duplicate(const RwChar* s) {
  if (!s) return nullptr;
  size_t n = std::strlen(s) + 1;
  auto* d = static_cast<RwChar*>(custom_malloc(u32(n), rpUSERDATASTRINGHINT, "rpusrdat", 0));
  if (d) std::memcpy(d, s, n);
  return d;
}

// Relies on each array being either filled or zeroed: a null name or data is passed over, and of
// the strings just the first numElements are looked at. It leaves an empty list that can be filled
// again, which the copy and read callbacks depend on.
void emptyList(rpUserDataList* list) {
  for (RwInt32 i = 0; i < list->numArrays; ++i) {
    RpUserDataArray& a = list->arrays[i];
    if (a.name) custom_free(a.name);
    if (a.data) {
      if (a.format == rpSTRINGUSERDATA)
        for (RwInt32 k = 0; k < a.numElements; ++k)
          if (RwChar* s = static_cast<RwChar**>(a.data)[k]) custom_free(s);
      custom_free(a.data);
    }
  }
  if (list->arrays) custom_free(list->arrays);
  list->numArrays = 0;
  list->arrays = nullptr;
}

// The list must be made empty before the copy, read or destruct callback runs, since each begins
// by freeing what the list holds.
void* UserDataObjectConstruct(void* object, RwInt32 offset, RwInt32) {
  rpUserDataList* l = listOf(object, offset);
  l->numArrays = 0;
  l->arrays = nullptr;
  return object;
}

void* UserDataObjectDestruct(void* object, RwInt32 offset, RwInt32) {
  emptyList(listOf(object, offset));
  return object;
}

void* UserDataObjectCopy(void* dst, const void* src, RwInt32 offset, RwInt32) {
  rpUserDataList* d = listOf(dst, offset);
  const rpUserDataList* s = listOf(src, offset);
  // The target may already hold arrays, which would be lost once their pointer is overwritten.
  emptyList(d);
  if (s->numArrays < 1) return dst;
  d->arrays = static_cast<RpUserDataArray*>(
      custom_calloc(u32(s->numArrays), sizeof(RpUserDataArray), rpUSERDATAOBJECTHINT, "rpusrdat", 0));
  if (!d->arrays) return nullptr;
  d->numArrays = s->numArrays;
  for (RwInt32 i = 0; i < s->numArrays; ++i) {
    const RpUserDataArray& from = s->arrays[i];
    RpUserDataArray& to = d->arrays[i];
    to.format = from.format;
    to.numElements = from.numElements;
    to.name = duplicate(from.name);
    if (!from.data) continue;
    u32 bytes = u32(from.numElements) * elementBytes(from.format);
    // An array without elements still gets a byte, because countArrays takes non-null data as the
    // sign of an array.
    to.data = custom_malloc(bytes ? bytes : 1, rpUSERDATAOBJECTHINT, "rpusrdat", 0);
    if (!to.data) {
      // With the data gone the count must be 0 too, or the stream size would allow for elements
      // that the writer leaves out.
      to.numElements = 0;
      continue;
    }
    // Strings are duplicated one by one because each list frees its own; the other formats are
    // plain four-byte values.
    if (from.format == rpSTRINGUSERDATA) {
      for (RwInt32 k = 0; k < from.numElements; ++k)
        static_cast<RwChar**>(to.data)[k] = duplicate(static_cast<RwChar* const*>(from.data)[k]);
    } else {
      std::memcpy(to.data, from.data, bytes);
    }
  }
  return dst;
}

// Counts the name's length field, the name with its terminator, the format and element count, then
// the elements. Two integers under the name "abc" take 4 + 4 + 8 + 8 = 24 bytes. A string element
// "hi" takes 4 + 3 bytes, an absent one 4.
RwInt32 arrayStreamSize(const RpUserDataArray& a) {
  RwInt32 size = 4 + (a.name ? RwInt32(std::strlen(a.name)) + 1 : 0) + 8;
  switch (a.format) {
    case rpINTUSERDATA:
    case rpREALUSERDATA:
      size += 4 * a.numElements;
      break;
    case rpSTRINGUSERDATA:
      for (RwInt32 k = 0; k < a.numElements; ++k) {
        const RwChar* s = a.data ? static_cast<RwChar* const*>(a.data)[k] : nullptr;
        size += 4 + (s ? RwInt32(std::strlen(s)) + 1 : 0);
      }
      break;
    default:
      break;
  }
  return size;
}

// Must skip the same arrays as UserDataObjectStreamWrite and allow for its leading array count.
// One array of 24 bytes makes 28; an empty list makes 0, and the writer then puts out nothing.
RwInt32 UserDataObjectGetSize(const void* object, RwInt32 offset, RwInt32) {
  const rpUserDataList* l = listOf(object, offset);
  if (l->numArrays < 1) return 0;
  RwInt32 size = 4;
  for (RwInt32 i = 0; i < l->numArrays; ++i)
    if (l->arrays[i].format != rpNAUSERDATAFORMAT) size += arrayStreamSize(l->arrays[i]);
  return size;
}

RwStream* writeInt(RwStream* stream, RwInt32 v) { return RwStreamWriteInt32(stream, &v, 4); }

// The length includes the terminator, so an empty string is written as 1 and a zero byte, while a
// null one is a bare 0, which readString turns back into null.
RwStream* writeString(RwStream* stream, const RwChar* s) {
  RwInt32 n = s ? RwInt32(std::strlen(s)) + 1 : 0;
  if (!writeInt(stream, n)) return nullptr;
  if (n && !RwStreamWrite(stream, s, u32(n))) return nullptr;
  return stream;
}

RwStream* UserDataObjectStreamWrite(RwStream* stream, RwInt32, const void* object, RwInt32 offset, RwInt32) {
  const rpUserDataList* l = listOf(object, offset);
  if (l->numArrays < 1) return stream;
  // Counted beforehand because the count goes ahead of the arrays and leaves out those without a
  // format.
  RwInt32 count = 0;
  for (RwInt32 i = 0; i < l->numArrays; ++i)
    if (l->arrays[i].format != rpNAUSERDATAFORMAT) ++count;
  if (!writeInt(stream, count)) return nullptr;
  for (RwInt32 i = 0; i < l->numArrays; ++i) {
    const RpUserDataArray& a = l->arrays[i];
    if (a.format == rpNAUSERDATAFORMAT) continue;
    if (!writeString(stream, a.name) || !writeInt(stream, a.format) || !writeInt(stream, a.numElements)) return nullptr;
    for (RwInt32 k = 0; k < a.numElements && a.data; ++k) {
      RwStream* ok = nullptr;
      if (a.format == rpINTUSERDATA) ok = RwStreamWriteInt32(stream, static_cast<const RwInt32*>(a.data) + k, 4);
      else if (a.format == rpREALUSERDATA) ok = RwStreamWriteReal(stream, static_cast<const RwReal*>(a.data) + k, 4);
      else if (a.format == rpSTRINGUSERDATA) ok = writeString(stream, static_cast<RwChar* const*>(a.data)[k]);
      else ok = stream;
      if (!ok) return nullptr;
    }
  }
  return stream;
}

// A zero-terminated string of n bytes (n > 0) bounded by the sub-chunk; a missing terminator is
// supplied.
bool readString(RpBoundedReader* r, RwInt32 n, RwChar** out) {
  *out = nullptr;
  // A length below 0 or beyond the sub-chunk is refused before memory is sized from it.
  if (n < 0 || RwUInt32(n) > r->left) return false;
  if (n == 0) return true;
  auto* s = static_cast<RwChar*>(custom_malloc(u32(n) + 1, rpUSERDATASTRINGHINT, "rpusrdat", 0));
  if (!s) {
    rwErrorRecord(E_RW_NOMEM);
    return false;
  }
  s[n] = 0;
  if (!r->bytes(s, u32(n))) {
    custom_free(s);
    return false;
  }
  *out = s;
  return true;
}

// Stores the name and data in the list entry as soon as they exist, so that after a false return
// the caller's emptyList frees them.
bool readArray(RpBoundedReader* r, RpUserDataArray* a) {
  RwInt32 nameLength, numElements;
  if (!r->int32(&nameLength) || !readString(r, nameLength, &a->name)) return false;
  if (!r->int32(&a->format) || !r->int32(&numElements)) return false;
  // An element takes at least four bytes in the stream, a string its length field, so a count
  // above left / 4 cannot be met: with 40 bytes left, 11 elements are refused.
  if (a->format < rpINTUSERDATA || a->format > rpSTRINGUSERDATA || numElements < 0 ||
      RwUInt32(numElements) > r->left / 4)
    return false;
  // Room for at least one element keeps data non-null for an empty array, so that it is still
  // counted.
  a->data = custom_calloc(u32(numElements ? numElements : 1), elementBytes(a->format), rpUSERDATAOBJECTHINT, "rpusrdat", 0);
  if (!a->data) {
    rwErrorRecord(E_RW_NOMEM);
    return false;
  }
  // The element count rises as elements arrive, so that a failure frees exactly what was read.
  for (RwInt32 k = 0; k < numElements; ++k) {
    if (a->format == rpSTRINGUSERDATA) {
      RwInt32 n;
      if (!r->int32(&n) || !readString(r, n, &static_cast<RwChar**>(a->data)[k])) return false;
    } else {
      RwUInt8 b[4];
      if (!r->bytes(b, 4)) return false;
      if (a->format == rpINTUSERDATA) static_cast<RwInt32*>(a->data)[k] = rwLEInt32(b);
      else static_cast<RwReal*>(a->data)[k] = rwLEReal(b);
    }
    a->numElements = k + 1;
  }
  return true;
}

RwStream* UserDataObjectStreamRead(RwStream* stream, RwInt32 length, void* object, RwInt32 offset, RwInt32) {
  rpUserDataList* l = listOf(object, offset);
  emptyList(l);
  RpBoundedReader r{stream, RwUInt32(length)};
  RwInt32 count;
  if (!r.int32(&count)) {
    // Without a count the object keeps an empty list; the rest of the sub-chunk is passed over.
    return r.finish() ? stream : nullptr;
  }
  // Every array takes 12 bytes at least.
  if (count < 0 || RwUInt32(count) > r.left / 12) {
    rwErrorRecord(E_RW_READ);
    return nullptr;
  }
  if (count == 0) return r.finish() ? stream : nullptr;
  l->arrays = static_cast<RpUserDataArray*>(
      custom_calloc(u32(count), sizeof(RpUserDataArray), rpUSERDATAOBJECTHINT, "rpusrdat", 0));
  if (!l->arrays) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  // Set before the arrays are read so that emptyList covers them all on failure; those not reached
  // are still zeroed.
  l->numArrays = count;
  for (RwInt32 i = 0; i < count; ++i) {
    if (!readArray(&r, &l->arrays[i])) {
      emptyList(l);
      rwErrorRecord(E_RW_READ);
      return nullptr;
    }
  }
  return r.finish() ? stream : nullptr;
}

RwInt32 countArrays(const void* object, RwInt32 offset) {
  const rpUserDataList* l = listOf(object, offset);
  RwInt32 n = 0;
  for (RwInt32 i = 0; i < l->numArrays; ++i)
    if (l->arrays[i].data) ++n;
  return n;
}

// Gives null for an index outside the list. The pointer reaches into the list itself and is void
// once the object is copied over, read again or destroyed.
RpUserDataArray* arrayAt(const void* object, RwInt32 offset, RwInt32 index) {
  const rpUserDataList* l = listOf(object, offset);
  if (index < 0 || index >= l->numArrays) return nullptr;
  return &l->arrays[index];
}

typedef RwInt32 (*RegisterFn)(RwInt32, RwUInt32, RwPluginObjectConstructor, RwPluginObjectDestructor,
                              RwPluginObjectCopy);
typedef RwInt32 (*RegisterStreamFn)(RwUInt32, RwPluginDataChunkReadCallBack, RwPluginDataChunkWriteCallBack,
                                    RwPluginDataChunkGetSizeCallBack);

// Registers the list's place in one kind of object, then its stream callbacks. A negative result
// from either counts as failure, and the second is not tried when the first fails.
bool attachTo(RegisterFn reg, RegisterStreamFn regStream, RwInt32* offset, RwInt32* streamOffset) {
  *offset = reg(sizeof(rpUserDataList), rwID_USERDATAPLUGIN, UserDataObjectConstruct, UserDataObjectDestruct,
                UserDataObjectCopy);
  if (*offset < 0) return false;
  *streamOffset =
      regStream(rwID_USERDATAPLUGIN, UserDataObjectStreamRead, UserDataObjectStreamWrite, UserDataObjectGetSize);
  return *streamOffset >= 0;
}

}  // namespace

RwBool RpUserDataPluginAttach() {
  if (RwEngineRegisterPlugin(0, rwID_USERDATAPLUGIN, UserDataOpen, UserDataClose) < 0) return FALSE;
  // The chain stops at the first kind that fails, which leaves earlier kinds registered and the
  // offsets of later ones at -1.
  if (!attachTo(RpGeometryRegisterPlugin, RpGeometryRegisterPluginStream, &userDataGeometryOffset,
                &userDataGeometryStreamOffset) ||
      !attachTo(RpWorldSectorRegisterPlugin, RpWorldSectorRegisterPluginStream, &userDataWorldSectorOffset,
                &userDataWorldSectorStreamOffset) ||
      !attachTo(RwFrameRegisterPlugin, RwFrameRegisterPluginStream, &userDataFrameOffset,
                &userDataFrameStreamOffset) ||
      !attachTo(RwCameraRegisterPlugin, RwCameraRegisterPluginStream, &userDataCameraOffset,
                &userDataCameraStreamOffset) ||
      !attachTo(RpLightRegisterPlugin, RpLightRegisterPluginStream, &userDataLightOffset,
                &userDataLightStreamOffset) ||
      !attachTo(RpMaterialRegisterPlugin, RpMaterialRegisterPluginStream, &userDataMaterialOffset,
                &userDataMaterialStreamOffset) ||
      !attachTo(RwTextureRegisterPlugin, RwTextureRegisterPluginStream, &userDataTextureOffset,
                &userDataTextureStreamOffset))
    return FALSE;
  return TRUE;
}

RwInt32 RpGeometryGetUserDataArrayCount(const RpGeometry* g) { return countArrays(g, userDataGeometryOffset); }
RpUserDataArray* RpGeometryGetUserDataArray(const RpGeometry* g, RwInt32 index) {
  return arrayAt(g, userDataGeometryOffset, index);
}
RwInt32 RwFrameGetUserDataArrayCount(const RwFrame* f) { return countArrays(f, userDataFrameOffset); }
RpUserDataArray* RwFrameGetUserDataArray(const RwFrame* f, RwInt32 index) {
  return arrayAt(f, userDataFrameOffset, index);
}
RwInt32 RpMaterialGetUserDataArrayCount(const RpMaterial* m) { return countArrays(m, userDataMaterialOffset); }
RpUserDataArray* RpMaterialGetUserDataArray(const RpMaterial* m, RwInt32 index) {
  return arrayAt(m, userDataMaterialOffset, index);
}

RwChar* RpUserDataArrayGetName(const RpUserDataArray* a) { return a->name; }
RwInt32 RpUserDataArrayGetFormat(const RpUserDataArray* a) { return a->format; }
RwInt32 RpUserDataArrayGetNumElements(const RpUserDataArray* a) { return a->numElements; }
// Checks neither format nor index: the array must hold integers and the index must lie from 0 to
// numElements - 1.
RwInt32 RpUserDataArrayGetInt(const RpUserDataArray* a, RwInt32 index) {
  return static_cast<const RwInt32*>(a->data)[index];
}
// Gives 4 for strings too, the size of their field on the console, whereas elementBytes gives the
// host's pointer size. An unknown format gives 0.
RwInt32 RpUserDataGetFormatSize(RwInt32 format) {
  return (format >= rpINTUSERDATA && format <= rpSTRINGUSERDATA) ? 4 : 0;
}

// Texture reference chunks and texture dictionary chunks.
#include "engine/core/rwtexstream.h"

#include <cstring>

#include "engine/core/rwengine.h"
#include "engine/core/rwerror.h"
#include "engine/core/rwplugin.h"
#include "engine/core/rwstream.h"

// Saves textures and dictionaries as nested chunks and builds them back. A texture reference holds
// only filter settings, two names and plugin data, so reading one resolves it through
// RwTextureRead, while a dictionary holds complete native textures whose sizing, writing and
// reading are left to device functions in the engine's standard table. An empty slot in that table
// counts as failure. Writing a dictionary walks its textures twice, first to add up sizes for the
// header and then to write them. Both readers start inside the outer chunk, whose header the
// caller has already consumed.
static RwBool callStandard(RwInt32 slot, void* out, void* inOut, RwInt32 in) {
  RwStandardFunc f = RWSRCGLOBAL(stdFunc)[slot];
  return f ? f(out, inOut, in) : FALSE;
}

// Gives 0 when there is no system function or the request fails; the dictionary reader takes 0 as
// unknown and skips its device check.
static RwUInt16 deviceId() {
  RwUInt16 id = 0;
  RwSystemFunc sys = RWSRCGLOBAL(dOpenDevice).fpSystem;
  if (sys && sys(22, &id, nullptr, 0)) return id;
  return 0;
}

// ---------------------------------------------------------------- textures

RwUInt32 RwTextureStreamGetSize(const RwTexture* t) {
  // The structure chunk takes 12 + 4 = 16 bytes, and each string and the plugin data add a 12-byte
  // header. With strings of 8 and 4 bytes and no plugin data the sum is 16 + 20 + 16 + 12 = 64.
  // The texture chunk's own header is not counted.
  return 16 + (12 + _rwStringStreamGetSize(t->name)) + (12 + _rwStringStreamGetSize(t->mask)) +
         (12 + RwUInt32(_rwPluginRegistryGetSize(&textureTKList, t)));
}

const RwTexture* RwTextureStreamWrite(const RwTexture* t, RwStream* stream) {
  RwUInt32 word = t->filterAddressing & 0xFFFF;
  // Bit 16 is set when the raster's format lacks bit 0x1000, and tells the reader to switch
  // automatic mip levels off. Without a raster it stays clear.
  if (t->raster && !(RwRasterGetFormat(t->raster) & 0x1000)) word |= 0x10000;
  // Splitting the word by hand fixes the byte order whatever the host's: 0x00011102 is stored as
  // 02 11 01 00.
  RwUInt8 w[4] = {RwUInt8(word), RwUInt8(word >> 8), RwUInt8(word >> 16), RwUInt8(word >> 24)};
  if (!RwStreamWriteChunkHeader(stream, rwID_TEXTURE, RwInt32(RwTextureStreamGetSize(t)))) return nullptr;
  if (!RwStreamWriteChunkHeader(stream, rwID_STRUCT, 4) || !RwStreamWrite(stream, w, 4)) return nullptr;
  if (!_rwStringStreamWrite(t->name, stream) || !_rwStringStreamWrite(t->mask, stream)) return nullptr;
  if (!_rwPluginRegistryWriteDataChunks(&textureTKList, stream, t)) return nullptr;
  return t;
}

RwTexture* RwTextureStreamRead(RwStream* stream) {
  RwUInt32 length, version;
  if (!RwStreamFindChunk(stream, rwID_STRUCT, &length, &version)) return nullptr;
  RwUInt8 w[4] = {};
  if (!_rwStreamReadStruct(stream, w, 4, length)) return nullptr;
  RwUInt32 word = RwUInt32(w[0]) | RwUInt32(w[1]) << 8 | RwUInt32(w[2]) << 16 | RwUInt32(w[3]) << 24;
  // A V addressing mode of 0 takes over the U mode: 0x0102 becomes 0x1102.
  if (((word >> 12) & 0xF) == 0) word |= ((word >> 8) & 0xF) << 12;
  // These settings are module-wide and steer how RwTextureRead loads the image, so each exit from
  // here on must put them back.
  RwBool savedMip = RwTextureGetMipmapping(), savedAuto = RwTextureGetAutoMipmapping();
  RwUInt32 filter = word & 0xFF;
  if (filter >= 3 && filter <= 6) {
    RwTextureSetMipmapping(TRUE);
    RwTextureSetAutoMipmapping((word & 0x10000) ? FALSE : TRUE);
  } else {
    RwTextureSetMipmapping(FALSE);
    RwTextureSetAutoMipmapping(FALSE);
  }
  auto restore = [&] {
    RwTextureSetMipmapping(savedMip);
    RwTextureSetAutoMipmapping(savedAuto);
  };
  // Names live in 128-byte buffers; a longer string chunk is refused rather than overflowing them.
  RwChar name[128], mask[128];
  if (!_rwStringStreamFindAndRead(name, stream, sizeof(name)) || !_rwStringStreamFindAndRead(mask, stream, sizeof(mask))) {
    restore();
    return nullptr;
  }
  RwTexture* t = RwTextureRead(name, mask);
  if (!t) {
    // The plugin chunks are still ahead in the stream; skipping them leaves it past this texture's
    // data.
    _rwPluginRegistrySkipDataChunks(&textureTKList, stream);
    restore();
    return nullptr;
  }
  // RwTextureRead adds a reference to a texture it finds, so a count of 1 marks one just loaded. A
  // texture already in use keeps its own settings.
  if (t->refCount == 1) t->filterAddressing = word & 0xFFFF;
  restore();
  if (!_rwPluginRegistryReadDataChunks(&textureTKList, stream, t)) {
    // The reference this read took is given back.
    RwTextureDestroy(t);
    return nullptr;
  }
  return t;
}

// ---------------------------------------------------------------- dictionaries

namespace {
struct DictWalk {
  RwStream* stream;
  RwUInt32 total;
  RwUInt32 count;
  // Needed because RwTexDictionaryForAllTextures returns the dictionary even when a callback stops
  // the walk early.
  bool failed;
};

RwTexture* sizeTexture(RwTexture* t, void* data) {
  auto* w = static_cast<DictWalk*>(data);
  RwInt32 size = 0;
  if (!callStandard(rwSTANDARDNATIVETEXTUREGETSIZE, &size, t, 0)) {
    w->failed = true;
    return nullptr;
  }
  // Two headers are counted, one for the native texture and one for its plugin data: a native size
  // of 100 without plugin data adds 124.
  w->total += 12 + RwUInt32(size) + 12 + RwUInt32(_rwPluginRegistryGetSize(&textureTKList, t));
  ++w->count;
  return t;
}

RwTexture* writeTexture(RwTexture* t, void* data) {
  auto* w = static_cast<DictWalk*>(data);
  RwInt32 size = 0;
  if (!callStandard(rwSTANDARDNATIVETEXTUREGETSIZE, &size, t, 0)) {
    w->failed = true;
    return nullptr;
  }
  // The chunk's own header is left out here, so the same texture announces 112.
  RwInt32 len = size + 12 + _rwPluginRegistryGetSize(&textureTKList, t);
  if (!RwStreamWriteChunkHeader(w->stream, rwID_TEXTURENATIVE, len) ||
      !callStandard(rwSTANDARDNATIVETEXTUREWRITE, w->stream, t, size) ||
      !_rwPluginRegistryWriteDataChunks(&textureTKList, w->stream, t)) {
    w->failed = true;
    return nullptr;
  }
  return t;
}

RwTexture* destroyTexture(RwTexture* t, void*) {
  RwTextureDestroy(t);
  // The pointer may be stale by now; it serves only as a non-null value that keeps the walk going.
  return t;
}
}  // namespace

const RwTexDictionary* RwTexDictionaryStreamWrite(const RwTexDictionary* d, RwStream* stream) {
  DictWalk w{stream, 0, 0, false};
  RwTexDictionaryForAllTextures(d, sizeTexture, &w);
  if (w.failed) return nullptr;
  RwUInt32 total = 16 + w.total + 12 + RwUInt32(_rwPluginRegistryGetSize(&texDictTKList, d));
  if (!RwStreamWriteChunkHeader(stream, rwID_TEXDICTIONARY, RwInt32(total)) ||
      !RwStreamWriteChunkHeader(stream, rwID_STRUCT, 4))
    return nullptr;
  // The count is stored in 16 bits, so 65535 is the largest that fits.
  if (w.count >= 65536) return nullptr;
  RwUInt16 id = deviceId();
  RwUInt8 rec[4] = {RwUInt8(w.count), RwUInt8(w.count >> 8), RwUInt8(id), RwUInt8(id >> 8)};
  if (!RwStreamWrite(stream, rec, 4)) return nullptr;
  RwTexDictionaryForAllTextures(d, writeTexture, &w);
  bool ok = !w.failed;
  if (!_rwPluginRegistryWriteDataChunks(&texDictTKList, stream, d)) ok = false;
  return ok ? d : nullptr;
}

RwTexDictionary* RwTexDictionaryStreamRead(RwStream* stream) {
  RwUInt32 length, version;
  if (!RwStreamFindChunk(stream, rwID_STRUCT, &length, &version)) return nullptr;
  RwUInt8 rec[4] = {};
  if (!_rwStreamReadStruct(stream, rec, 4, length)) return nullptr;
  RwUInt32 count = RwUInt32(rec[0] | rec[1] << 8);
  RwUInt16 fileId = RwUInt16(rec[2] | rec[3] << 8);
  RwUInt16 devId = deviceId();
  // A mismatch is refused only when both ids are known, because native data belongs to one device.
  if (devId && fileId && devId != fileId) return nullptr;
  RwTexDictionary* d = RwTexDictionaryCreate();
  if (!d) return nullptr;
  auto fail = [&]() -> RwTexDictionary* {
    RwTexDictionaryForAllTextures(d, destroyTexture, nullptr);
    RwTexDictionaryDestroy(d);
    return nullptr;
  };
  for (RwUInt32 i = 0; i < count; ++i) {
    RwUInt32 len, ver;
    if (!RwStreamFindChunk(stream, rwID_TEXTURENATIVE, &len, &ver)) return fail();
    RwTexture* t = nullptr;
    // The device must both report success and deliver a texture; either one missing abandons the
    // whole dictionary.
    if (!callStandard(rwSTANDARDNATIVETEXTUREREAD, stream, &t, RwInt32(len)) || !t) return fail();
    if (!_rwPluginRegistryReadDataChunks(&textureTKList, stream, t)) {
      // The texture the device made is released, not leaked.
      RwTextureDestroy(t);
      return fail();
    }
    // Added only once complete, so that fail() does not release a half-read texture a second time.
    RwTexDictionaryAddTexture(d, t);
  }
  if (!_rwPluginRegistryReadDataChunks(&texDictTKList, stream, d)) return fail();
  return d;
}

// Camera chunks.
#include "engine/core/rwcamstream.h"

#include <cstring>

#include "engine/core/rwerror.h"
#include "engine/core/rwstream.h"

// Registers camera plugins and their chunk callbacks in the camera registry, and builds cameras
// from streams. Reading takes the fixed 32-byte structure, creates a default camera, lets the
// plugins read their chunks and then applies the structure's values.
RwInt32 RwCameraRegisterPlugin(RwInt32 size, RwUInt32 id, RwPluginObjectConstructor c, RwPluginObjectDestructor d,
                               RwPluginObjectCopy cp) {
  return _rwPluginRegistryAddPlugin(&cameraTKList, size, id, c, d, cp);
}

RwInt32 RwCameraRegisterPluginStream(RwUInt32 id, RwPluginDataChunkReadCallBack r, RwPluginDataChunkWriteCallBack w,
                                     RwPluginDataChunkGetSizeCallBack g) {
  return _rwPluginRegistryAddPluginStream(&cameraTKList, id, r, w, g);
}

static RwReal f32At(const RwUInt8* p) {
  RwReal f;
  std::memcpy(&f, p, 4);
  return f;
}

RwCamera* RwCameraStreamRead(RwStream* stream) {
  RwUInt32 length, version;
  if (!RwStreamFindChunk(stream, rwID_STRUCT, &length, &version)) return nullptr;
  // Layout by byte offset: window 0, view offset 8, near 16, far 20, fog 24, projection 28.
  RwUInt8 rec[32] = {};
  if (!_rwStreamReadStruct(stream, rec, 32, length)) return nullptr;
  RwCamera* c = RwCameraCreate();
  if (!c) return nullptr;
  if (!_rwPluginRegistryReadDataChunks(&cameraTKList, stream, c)) {
    // The camera is not handed out, so it is released here rather than leaked.
    RwCameraDestroy(c);
    return nullptr;
  }
  RwV2d window{f32At(rec), f32At(rec + 4)}, offset{f32At(rec + 8), f32At(rec + 12)};
  // Going through the setters also fills in the reciprocal window and the z scale and shift.
  RwCameraSetViewWindow(c, &window);
  RwCameraSetViewOffset(c, &offset);
  RwCameraSetNearClipPlane(c, f32At(rec + 16));
  RwCameraSetFarClipPlane(c, f32At(rec + 20));
  _rwCameraSetFogDistanceDirect(c, f32At(rec + 24));
  // A projection the setter refuses leaves the perspective default from creation.
  RwCameraSetProjection(c, RwInt32(RwUInt32(rec[28]) | RwUInt32(rec[29]) << 8 | RwUInt32(rec[30]) << 16 |
                                   RwUInt32(rec[31]) << 24));
  return c;
}

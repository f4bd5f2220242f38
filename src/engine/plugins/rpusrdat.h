// User data: named arrays of integers, reals or strings that the modelling tools put on engine
// objects (geometry, world sectors, frames, cameras, lights, materials, textures), carried through
// engine stream files as an extension sub-chunk.
#pragma once
#include "engine/core/rwtypes.h"

struct RpGeometry;
struct RwFrame;
struct RpMaterial;

constexpr RwUInt32 rwID_USERDATAPLUGIN = 0x11F;

enum RpUserDataFormat : RwInt32 {
  rpNAUSERDATAFORMAT = 0,
  rpINTUSERDATA = 1,
  rpREALUSERDATA = 2,
  rpSTRINGUSERDATA = 3,
};

struct RpUserDataArray {
  RwChar* name;  // NULL when the array has none
  RwInt32 format;
  RwInt32 numElements;
  void* data;  // numElements elements of 4 bytes (strings: pointers, NULL for an absent one)
};

// The extension every kind of object carries.
struct rpUserDataList {
  RwInt32 numArrays;
  RpUserDataArray* arrays;
};

// Where the extension lies in each object kind, -1 until attached.
extern RwInt32 userDataGeometryOffset, userDataWorldSectorOffset, userDataFrameOffset, userDataCameraOffset,
    userDataLightOffset, userDataMaterialOffset, userDataTextureOffset;

RwBool RpUserDataPluginAttach();

RwInt32 RpGeometryGetUserDataArrayCount(const RpGeometry* geometry);
RpUserDataArray* RpGeometryGetUserDataArray(const RpGeometry* geometry, RwInt32 index);
RwInt32 RwFrameGetUserDataArrayCount(const RwFrame* frame);
RpUserDataArray* RwFrameGetUserDataArray(const RwFrame* frame, RwInt32 index);
RwInt32 RpMaterialGetUserDataArrayCount(const RpMaterial* material);
RpUserDataArray* RpMaterialGetUserDataArray(const RpMaterial* material, RwInt32 index);

RwChar* RpUserDataArrayGetName(const RpUserDataArray* array);
RwInt32 RpUserDataArrayGetFormat(const RpUserDataArray* array);
RwInt32 RpUserDataArrayGetNumElements(const RpUserDataArray* array);
RwInt32 RpUserDataArrayGetInt(const RpUserDataArray* array, RwInt32 index);
RwInt32 RpUserDataGetFormatSize(RwInt32 format);

// Mesh headers, build meshes and the mesh extension's stream form; triangle sorting and strips.
#pragma once
#include "engine/core/rpmaterial.h"
#include "engine/core/rwtypes.h"

struct RwStream;

struct RpMeshHeader {
  RwUInt32 flags;
  RwUInt16 numMeshes;
  RwUInt16 serialNum;
  RwUInt32 totalIndicesInMesh;
  RwUInt32 firstMeshOffset;
};

struct RpMesh {
  RwUInt16* indices;
  RwUInt32 numIndices;
  RpMaterial* material;
};

struct RpBuildMeshTriangle {
  RwUInt16 vertIndex[3];
  RpMaterial* material;
  RwUInt16 matIndex;
  RwUInt16 textureIndex;
  RwUInt16 rasterIndex;
  RwUInt16 pipelineIndex;
};

struct RpBuildMesh {
  RwUInt32 triangleBufferSize;
  RwUInt32 numTriangles;
  RpBuildMeshTriangle* meshTriangles;
};

constexpr RwUInt32 rpMESHHEADERTRISTRIP = 0x01;
constexpr RwUInt32 rpMESHHEADERTRIFAN = 0x02;
constexpr RwUInt32 rpMESHHEADERLINELIST = 0x04;
constexpr RwUInt32 rpMESHHEADERPOLYLINE = 0x08;
constexpr RwUInt32 rpMESHHEADERPOINTLIST = 0x10;

struct RpMeshGlobals {
  RwUInt16 nextSerialNum;
  RwFreeList* triStripListEntryFreeList;
  RwUInt8 meshFlagsToPrimType[32];
  RwUInt8 primTypeToMeshFlags[8];
};

// The owner kinds of the mesh stream: a geometry (object type 8) or a world (type 7), whose format
// flags say whether indices are stored. Both records begin with this head (object header, then the
// format), so the mesh stream reads any owner through it.
constexpr RwUInt32 rpGEOMETRYNATIVE = 0x01000000;
struct RpMeshOwnerInfo {
  RwUInt8 type;
  RwUInt8 subType;
  RwUInt8 flags;
  RwUInt8 privateFlags;
  void* parent;
  RwUInt32 formatFlags;
};

inline RpMesh* rpMeshHeaderGetMeshes(RpMeshHeader* h) {
  return reinterpret_cast<RpMesh*>(reinterpret_cast<RwUInt8*>(h + 1) + h->firstMeshOffset);
}

typedef RpMesh* (*RpMeshCallBack)(RpMesh* mesh, RpMeshHeader* meshHeader, void* data);
typedef RpMeshHeader* (*RpTriStripMeshCallBack)(RpBuildMesh* buildMesh, void* data);

void* _rpMeshOpen(void* instance, RwInt32 offset, RwInt32 size);
void* _rpMeshClose(void* instance, RwInt32 offset, RwInt32 size);
RpMeshHeader* _rpMeshHeaderCreate(RwUInt32 size);
RwBool _rpMeshDestroy(RpMeshHeader* header);
RwUInt16 _rpMeshGetNextSerialNumber();
const RpMeshHeader* _rpMeshHeaderForAllMeshes(const RpMeshHeader* header, RpMeshCallBack cb, void* data);
RpBuildMesh* _rpBuildMeshCreate(RwUInt32 bufferSize);
RwBool _rpBuildMeshDestroy(RpBuildMesh* mesh);
RpBuildMesh* _rpBuildMeshAddTriangle(RpBuildMesh* mesh, RpMaterial* material, RwInt32 vert1, RwInt32 vert2,
                                     RwInt32 vert3, RwUInt16 matIndex, RwUInt16 textureIndex, RwUInt16 rasterIndex,
                                     RwUInt16 pipelineIndex);
RwStream* _rpMeshWrite(const RpMeshHeader* header, const void* owner, RwStream* stream, const RpMaterialList* matList);
RpMeshHeader* _rpMeshRead(RwStream* stream, const void* owner, const RpMaterialList* matList);
RwInt32 _rpMeshSize(const RpMeshHeader* header, const void* owner);
RpMeshGlobals* _rpMeshGlobals();

// The owner's format flags, read through the head geometries and worlds share with RpMeshOwnerInfo.
extern RwUInt32 (*_rpMeshOwnerFormatFlags)(const void* owner);

// Sorting and strips.
RpMeshHeader* _rpMeshOptimise(RpBuildMesh* buildMesh, RwUInt32 flags);
RpMeshHeader* RpBuildMeshGenerateDefaultTriStrip(RpBuildMesh* buildMesh, void* data);
RpMeshHeader* _rpTriListMeshGenerate(RpBuildMesh* buildMesh, void* data);
int SortPolygons(const void* a, const void* b);
RpMesh* SortPolygonsInTriListMesh(RpMesh* mesh, RpMeshHeader* header, void* data);
extern RpMeshHeader rpMeshopEmptyHeader;

// Geometry: the shared, reference-counted shape behind atomics (morph targets of positions and
// normals, triangles, prelight colours, texture-coordinate sets, a material list and its meshes).
#pragma once
#include "engine/core/rpmaterial.h"
#include "engine/core/rpmesh.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwplugin.h"
#include "engine/core/rwresources.h"

struct RpGeometry;

constexpr RwUInt8 rpGEOMETRY = 8;

// Format flags.
constexpr RwUInt32 rpGEOMETRYTRISTRIP = 0x01;
constexpr RwUInt32 rpGEOMETRYPOSITIONS = 0x02;
constexpr RwUInt32 rpGEOMETRYTEXTURED = 0x04;
constexpr RwUInt32 rpGEOMETRYPRELIT = 0x08;
constexpr RwUInt32 rpGEOMETRYNORMALS = 0x10;
constexpr RwUInt32 rpGEOMETRYLIGHT = 0x20;
constexpr RwUInt32 rpGEOMETRYMODULATEMATERIALCOLOR = 0x40;
constexpr RwUInt32 rpGEOMETRYTEXTURED2 = 0x80;
constexpr RwInt32 rwMAXTEXTURECOORDS = 8;

// Lock flags.
constexpr RwUInt16 rpGEOMETRYLOCKPOLYGONS = 0x01;
constexpr RwUInt16 rpGEOMETRYLOCKALL = 0xFFF;

struct RpTriangle {
  RwUInt16 vertIndex[3];
  RwUInt16 matIndex;  // 0xFFFF: no material
};

struct RwTexCoords {
  RwReal u, v;
};

struct RpMorphTarget {
  RpGeometry* parentGeom;
  RwSphere boundingSphere;
  RwV3d* verts;
  RwV3d* normals;
};

// Begins with the mesh owner head (object, format) that the mesh stream reads.
struct RpGeometry {
  RwObject object;  // type 8
  RwUInt32 flags;
  RwUInt16 lockedSinceLastInst;
  RwInt16 refCount;
  RwInt32 numTriangles;
  RwInt32 numVertices;
  RwInt32 numMorphTargets;
  RwInt32 numTexCoordSets;
  RpMaterialList matList;
  RpTriangle* triangles;
  RwRGBA* preLitLum;
  RwTexCoords* texCoords[rwMAXTEXTURECOORDS];
  RpMeshHeader* mesh;
  RwResEntry* repEntry;
  RpMorphTarget* morphTarget;
};

typedef RpMaterial* (*RpMaterialCallBack)(RpMaterial* material, void* data);

extern RwPluginRegistry geometryTKList;

// The texture-coordinate set count a format asks for (bits 16-23, else the two flag bits).
RwInt32 _rpGeometryTexCoordSetsOfFormat(RwUInt32 format);

RpGeometry* RpGeometryCreate(RwInt32 numVerts, RwInt32 numTriangles, RwUInt32 format);
RwBool RpGeometryDestroy(RpGeometry* geometry);
RpGeometry* _rpGeometryAddRef(RpGeometry* geometry);
RwInt32 RpGeometryAddMorphTargets(RpGeometry* geometry, RwInt32 count);
const RpMorphTarget* RpMorphTargetCalcBoundingSphere(const RpMorphTarget* morphTarget, RwSphere* sphere);
RpGeometry* RpGeometryTriangleSetVertexIndices(RpGeometry* geometry, RpTriangle* triangle, RwUInt16 v1,
                                               RwUInt16 v2, RwUInt16 v3);
RpGeometry* RpGeometryTriangleSetMaterial(RpGeometry* geometry, RpTriangle* triangle, RpMaterial* material);
RpMaterial* RpGeometryTriangleGetMaterial(const RpGeometry* geometry, const RpTriangle* triangle);
RpGeometry* RpGeometryForAllMaterials(RpGeometry* geometry, RpMaterialCallBack cb, void* data);
RpGeometry* RpGeometryLock(RpGeometry* geometry, RwInt32 lockMode);
RpGeometry* RpGeometryUnlock(RpGeometry* geometry);
RpGeometry* RpGeometryStreamRead(RwStream* stream);
RwInt32 RpGeometryRegisterPlugin(RwInt32 size, RwUInt32 pluginID, RwPluginObjectConstructor constructCB,
                                 RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB);
RwInt32 RpGeometryRegisterPluginStream(RwUInt32 pluginID, RwPluginDataChunkReadCallBack readCB,
                                       RwPluginDataChunkWriteCallBack writeCB,
                                       RwPluginDataChunkGetSizeCallBack getSizeCB);
void* _rpGeometryOpen(void* instance, RwInt32 offset, RwInt32 size);
void* _rpGeometryClose(void* instance, RwInt32 offset, RwInt32 size);

// The mesh building shared with world sectors: adds the triangles to a build mesh with the indices
// of their distinct textures, rasters and pipelines, then sorts or strips it. `materials` is the
// list the triangles' material indices count in (from `base`). NULL on failure (the build mesh is
// destroyed either way).
RpMeshHeader* _rpBuildMeshFromTriangles(const RpTriangle* triangles, RwInt32 numTriangles, RpMaterial* const* materials,
                                        RwInt32 numMaterials, RwInt32 base, RwUInt32 stripFlag, RwUInt32 scratchHint);

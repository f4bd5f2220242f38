// Collision: a precomputed kd-tree over the triangles of a geometry or of a world's atomic sector,
// carried through engine stream files, and the queries that find every triangle meeting a line, a
// sphere, a box or an atomic's bounding sphere.
#pragma once
#include "engine/core/rwcore.h"

constexpr RwUInt32 rwID_COLLISPLUGIN = 0x11D;
constexpr RwUInt32 rwID_COLLTREE = 0x2C;
// The engine version from which the extension holds a collision-tree chunk (before: the older layout).
constexpr RwInt32 rpCOLLTREEFIRSTCHUNKVERSION = 0x36001;
// The walks keep their pending nodes on fixed stacks; the reader refuses deeper trees.
constexpr RwInt32 rpCOLLTREEMAXDEPTH = 256;
constexpr RwUInt8 rpCOLLTREESPLITCONTENTS = 0xFF;
constexpr RwUInt8 rpCOLLTREEMAXLEAF = 239;
constexpr RwUInt32 rpCOLLTREEMAPPED = 0x1;

struct RpCollTreeSide {
  RwUInt8 type;      // bits 2-3: the split axis as a byte offset in a vector (left side only); bit 0: left
  RwUInt8 contents;  // 0xFF: a split, index names it; else a leaf of this many triangles
  RwUInt16 index;    // the child split, or the leaf's first tree position
  RwReal value;      // left: the largest coordinate of the left child; right: the smallest of the right
};

struct RpCollTreeSplit {
  RpCollTreeSide leftNode;
  RpCollTreeSide rightNode;
};

struct RpCollTree {
  RwUInt32 flags;  // rpCOLLTREEMAPPED: map is present
  RwBBox bbox;
  RwUInt16 numTriangles;
  RwUInt16 numSplits;
  RpCollTreeSplit* splits;  // NULL without splits: one leaf of every triangle
  RwUInt16* map;            // tree position -> the owner's triangle; NULL: the identity
};

// ---- queries ----
enum RpCollisionPrimitiveType : RwInt32 {
  rpINTERSECTNONE = 0,
  rpINTERSECTLINE = 1,
  rpINTERSECTPOINT = 2,
  rpINTERSECTSPHERE = 3,
  rpINTERSECTBOX = 4,
  rpINTERSECTATOMIC = 5,
};

struct RwLine {
  RwV3d start;
  RwV3d end;
};

struct RpCollisionPrimitive {
  union {
    RwLine line;
    RwSphere sphere;
    RwBBox box;
    RpAtomic* atomic;
  } t;
  RwInt32 type;
};

struct RpCollisionHit {
  RwV3d normal;  // unit, (V1 - V0) x (V2 - V0); zero for a degenerate triangle
  RwV3d point;   // the first vertex
  RwInt32 index;  // the triangle's number in its geometry or sector
  RwV3d* vertices[3];
};

// A callback returning NULL stops the whole query.
typedef RpCollisionHit* (*RpCollisionWorldCallBack)(RpCollisionPrimitive* primitive, RpWorldSector* sector,
                                                    RpCollisionHit* hit, RwReal distance, void* data);
typedef RpCollisionHit* (*RpCollisionGeometryCallBack)(RpCollisionPrimitive* primitive, RpCollisionHit* hit,
                                                       RwReal distance, void* data);

extern RwInt32 _rpCollisionNumInstances;
extern RwInt32 _rpCollisionGlobalRefOffset, _rpCollisionAtomicRefOffset, _rpCollisionWorldSectorDataOffset,
    _rpCollisionGeometryDataOffset;

RwBool RpCollisionPluginAttach();

RpCollTree* _rpCollTreeCreate(RwUInt16 numTriangles, RwUInt16 numSplits, const RwBBox* bbox, RwUInt32 flags);
void _rpCollTreeDestroy(RpCollTree* tree);
RwInt32 _rpCollTreeStreamGetSize(const RpCollTree* tree);
RpCollTree* _rpCollTreeStreamWrite(RpCollTree* tree, RwStream* stream);

// The tree of a geometry or a sector, NULL when it has none.
RpCollTree* _rpCollisionGeometryGetTree(const RpGeometry* geometry);
RpCollTree* _rpCollisionWorldSectorGetTree(const RpWorldSector* sector);

RpWorld* RpCollisionWorldForAllIntersections(RpWorld* world, RpCollisionPrimitive* primitive,
                                             RpCollisionWorldCallBack callBack, void* data);
RpGeometry* RpCollisionGeometryForAllIntersections(RpGeometry* geometry, RpCollisionPrimitive* primitive,
                                                   RpCollisionGeometryCallBack callBack, void* data);

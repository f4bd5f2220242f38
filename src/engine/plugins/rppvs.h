// Potentially visible sets: per world a flag that visibility data exists, per atomic sector the
// visibility map the offline tools made, carried through stream files; and the geometric
// bookkeeping of every sector (its region in the world's partition, centre, subdivision levels).
#pragma once
#include "engine/core/rwcore.h"

constexpr RwUInt32 rwID_PVSPLUGIN = 0x12A;

// The visibility builder's records: a list of records each with a sub-list. Nothing in the system
// builds them; a world frees any it holds.
struct rpPVSPolyRecord {
  rpPVSPolyRecord* next;
};
struct rpPVSPoly {
  rpPVSPoly* next;
  rpPVSPolyRecord* subList;
};

struct RpPVSWorldData {
  RwInt32 hasPVS;
  RwInt32 hasPolyList;
  RwInt32 numSectors;
  RwInt32 reserved0, reserved1;
  RwInt32 hooked;
  RwInt32 reserved2, reserved3, reserved4;
  rpPVSPoly* polyList;
  RpWorldSectorCallBackRender savedRenderCallBack;
};

struct RpPVSSectorData {
  RwInt32 sectorId;  // -1: no visibility data
  RwInt32 mapLength;
  RwInt32 third;  // kept and written back unchanged
  RwUInt8* map;
  RwInt32 word4, word5, word6;
  RwV3d regionMax, regionMin;
  RwV3d boundsMax, boundsMin;
  RwReal regionDiagonal;
  RwV3d centre;
  RwInt32 levels[3];
};

struct rpPVSGlobalVars {
  RpWorld* world;  // the world last built, read or written
  RwInt32 worldOffset;
  RwInt32 sectorOffset;
  RwInt32 one0, one1, minusOne;
  RwReal diagonal;  // of the current world's bounding box
};

extern rpPVSGlobalVars rpPVSGlobals;

RwBool RpPVSPluginAttach();
RpWorld* RpPVSUnhook(RpWorld* world);
RwInt32 _rpPVSWorldGetNumWorldSectors(RpWorld* world);
void _rpPVSDestroyPolyList(rpPVSPoly** head);
void _rpPVSDestroyPoly(rpPVSPolyRecord** head);

RpPVSWorldData* RpPVSWorldGetData(RpWorld* world);
RpPVSSectorData* RpPVSSectorGetData(RpWorldSector* sector);

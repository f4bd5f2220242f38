// Splines: uniform cubic B-splines through a list of points, open or closed, read from ".spl"
// stream files and evaluated for a position and a unit tangent at a path parameter.
#pragma once
#include "engine/core/rwcore.h"

constexpr RwUInt32 rwID_SPLINEPLUGIN = 0x102;
constexpr RwUInt32 rwID_SPLINE = 0x0C;
constexpr RwUInt8 rpSPLINE = 12;

enum RpSplineType : RwInt32 {
  rpSPLINETYPEOPENLOOPBSPLINE = 1,
  rpSPLINETYPECLOSEDLOOPBSPLINE = 2,
};

enum RpSplinePath : RwInt32 {
  rpSPLINEPATHSMOOTH = 10,  // the parameter as it is
  rpSPLINEPATHNICEENDS = 11,  // eased at both ends
};

constexpr RwInt32 rpSPLINENAMELENGTH = 32;

struct RpSpline {
  RwObject object;  // type 12
  RwInt32 numCtrlPoints;  // given points + 2 open, + 3 closed
  RwInt32 splineType;
  RwChar name[rpSPLINENAMELENGTH + 1];
  RwV3d* points;      // copy of the given points
  RwV3d* ctrlPoints;  // the control vertices, in the same block as the object
};

RwBool RpSplinePluginAttach();
RpSpline* RpSplineCreate(RwInt32 numPoints, RwInt32 type, const RwV3d* points);
RwBool RpSplineDestroy(RpSpline* spline);
RwInt32 RpSplineGetNumControlPoints(const RpSpline* spline);
RwV3d* RpSplineFindPosition(const RpSpline* spline, RwInt32 path, RwReal where, RwV3d* position, RwV3d* tangent);
RpSpline* RpSplineRead(const RwChar* name);
// Reads the payload of a spline chunk; `length` bounds it (the chunk's payload length).
RpSpline* RpSplineStreamRead(RwStream* stream, RwUInt32 length = 0xFFFFFFFF);

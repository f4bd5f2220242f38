// The spline controller ("spline CTL"): carries a frame (the player's, and the camera with it)
// along a path read from a spline pack, optionally with a rider model, while the dungeon camera
// controller stands still.
#pragma once
#include "engine/core/rwcore.h"
#include "platform/types.h"

struct ProcessRecord;
struct CDvdReadReq;
struct RwWrapReq;
struct RpSpline;

enum : u32 {
  SPLINE_ST_OBJECT = 0x08000000,   // the rider model's own animation drives the run
  SPLINE_ST_PAUSE = 0x10000000,
  SPLINE_ST_RUN = 0x20000000,
  SPLINE_ST_BACKWARD = 0x40000000,  // object mode: the rider plays backwards
  SPLINE_ST_DEBUG = 0x80000000,
};

struct SplineCtlWork {
  s32 state;
  u32 status;
  s32 id;
  char name[64];
  CDvdReadReq* packReq;
  RwWrapReq* splineReq;
  RpSpline* spline;
  RwFrame* pathFrame;
  RwMatrix savedMatrix;
  f32 parameter;
  s32 length;
  s32 pathKind;
  s32 frameCounter;
  ProcessRecord* rider;
  RwFrame* attached;  // the frame hung under the path frame
};

// The half turn about y that faces the attached frame along the rider's first child frame.
extern const RwMatrix k_splineTurn;

ProcessRecord* k_createSplineCTL(ProcessRecord* parent, const char* packPath);
ProcessRecord* k_createSplineCTL2(ProcessRecord* parent, const char* name);
SplineCtlWork* k_splineGetWork(ProcessRecord* ctl);
s32 k_splineCheckReadEnd(ProcessRecord* ctl);
void k_splineGetPointV3d(RwV3d* out, ProcessRecord* ctl, f32 t);
s32 k_splineAttachFrame(ProcessRecord* ctl, RwFrame* frame, s32 length);
s32 k_splineDetachFrame(ProcessRecord* ctl);
s32 k_splineDetachObjectAnim(ProcessRecord* ctl);
u32 k_splineGetStatus(ProcessRecord* ctl);
s32 k_splineSetStatus(ProcessRecord* ctl, u32 bits);
s32 k_splineResetStatus(ProcessRecord* ctl, u32 bits);

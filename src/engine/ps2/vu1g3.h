// The 3D VU1 programs of the pre-defined pipelines, as routines of the virtual VU1, and the program
// tables the pipelines carry.
#pragma once
#include "engine/ps2/skyvu1.h"

extern SkyVU1Program* const rwPDS_G3_Generic_VU1CodeArray[8];
extern SkyVU1Program* const rwPDS_G3_Matfx_VU1CodeArray[28];
extern SkyVU1Program* const rwPDS_G3_Skin_VU1CodeArray[8];
extern SkyVU1Program* const rwPDS_G3_DMorph_VU1CodeArray[4];
extern SkyVU1Program MTC_nullTransform, MTC_DMorphP, MTC_DMorphPN, MTC_DMorphPUvN, MTC_DMorphPUvCN;

struct RpPDSSkyVU1CodeDescriptor {
  SkyVU1Program* const* programs;
  RwUInt32 count;
};
extern const RpPDSSkyVU1CodeDescriptor rwPDS_G3_Generic_VU1Code, rwPDS_G3_Matfx_VU1Code, rwPDS_G3_Skin_VU1Code,
    rwPDS_G3_DMorph_VU1Code;

// Registers every 3D program with the virtual VU1 (the device start does it).
void skyRegisterG3Programs();
// Every vertex through the one-vertex code instead of the four-at-a-time paths (which must give the
// same bits; tests compare the two).
void skyG3SetScalarPath(bool on);
// The widest path the programs take: 1, 4, 8 or 16 vertices at a time (8 only where the processor has
// AVX2, 16 only where it has AVX-512; otherwise as the next narrower). Tests compare them.
void skyG3SetLanes(u32 lanes);
// What the programs have drawn since the counters were cleared (tests and benches).
struct SkyG3Counters {
  u64 vertices;   // input vertices transformed
  u64 triangles;  // triangles sent to the GS
  u64 clipped;    // triangles that needed clipping
  u64 culled;     // triangles culled (back faces or wholly outside)
};
extern SkyG3Counters skyG3Counters;

// The particle tanks' VU1 programs, as routines of the virtual VU1: the nine fast-path programs that
// turn a batch of particles (position, texture coordinates, colour or vertex colours, size and 2D
// rotation, unpacked by the tank's own DMA chain) into GS sprites or four-vertex strips.
#pragma once
#include "platform/types.h"

// Registers every particle-tank program with the virtual VU1 (idempotent).
void vu1_register_ptank_programs();

// Every particle through the one-particle code instead of the four-at-a-time path (which must give
// the same bits; tests compare the two).
void vu1PTankSetScalarPath(bool on);

// What the fast-path programs have drawn since the counters were cleared (tests and benches).
struct Vu1PTankCounters {
  u64 batches;    // program runs
  u64 particles;  // particles read
  u64 drawn;      // particles kicked to the GS
  u64 clipped;    // sprites cut to the guard band
};
extern Vu1PTankCounters vu1PTankCounters;

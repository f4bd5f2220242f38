// Full-screen movies: a process ("H_SfdPlay", priority 3146) that plays one of the six movies of the
// movie table into a texture raster and draws it over the whole screen in the 2D pass, with fades,
// the skippable opening, the chaining of movie 2 into movie 5, and the shop movies' picture and
// madame steps. Callers poll the end of the movie by the existence of the process.
#pragma once
#include "engine/core/rwengine.h"
#include "platform/movie/mwply.h"
#include "platform/types.h"

struct ProcessRecord;
struct RwRaster;

struct MoveDataRow {
  u32 large;        // 1: a 512 x 512 raster, 0: 256 x 256
  const char* path;
  u32 format;       // given to the player
  u32 width, height;
  u32 loop;
  u32 fadeIn;
  u16 fadeLength;
};
extern const MoveDataRow MoveData[6];

struct SfdPlayWork {
  MWPLY ply;
  MwsfdCrePrm cprm;
  s32 stat;
  MwsfdFrmObj frm;
  RwRaster* raster;
  void* workAddr;
  u32 loop;
  RwIm2DVertex v[4];
  void* work;
  s32 charLoaded;
  ProcessRecord* returnEffect;
  u16 state;
  u16 fadeLength;
  u16 fadeCounter;
  u16 movie;
};

ProcessRecord* startH_SfdPlay(ProcessRecord* parent, s32 movie);
intptr_t H_SfdPlay(ProcessRecord* self);
void H_SfdPlayDell(ProcessRecord* self);

// The particle viewer of the debug menu ("ParticleVIEW"): an effect file and a texture picked from the
// development host, shown over a background picture with an orbiting camera.
#pragma once
#include "core/vosttask.h"
#include "platform/types.h"

struct TParticleObject;
struct RwTexture;

struct TPViewWork {
  u16 state;
  ProcessRecord* filer;
  char dff[256];      // the chosen clump's path without its extension
  char texture[256];  // the chosen texture's name
  TParticleObject* obj;
  RwTexture* tex;
  void* dffData;  // the host files read for the choice, registered under their paths
  void* anmData;
  void* texData;
  s32 help;        // 1 at start
  s32 background;  // 1 at start
  s32 alpha;       // 128 at start, then the effect's
  s32 emitting;    // 1 at start: SQUARE stops and restarts emission
  ProcessRecord* demo;
};

ProcessRecord* startT_ParticleViewrDraw(ProcessRecord* parent);
ProcWord _T_ParticleViewrDraw(ProcessRecord* self);
void _T_ParticleViewrDrawDell(ProcessRecord* self);
// 0 while the browser runs, 2 when it was left without a choice, 1 when a file was taken (kind 0 a
// clump, 1 a texture).
s32 _GetFileLoadEndCheck(ProcessRecord* self, s32 kind);
void T_PrtStdCameraRotate(f32 xOffset, f32 zOffset, f32 a, f32 b);

// Panorama view handles: a panoramic (or flat) image seen through a virtual camera, with its calc
// process that keeps the camera inside the image and its draw process in the 2D pass. Scenes and the
// background viewers make one handle per image they show.
#pragma once
#include <array>

#include "engine/core/rwengine.h"
#include "platform/types.h"

struct ProcessRecord;
struct RwTexture;
struct CDvdReadReq;

constexpr s32 BG_AREA_W = 576;  // the mesh area: the 512 x 448 screen with 32 pixels round it
constexpr s32 BG_AREA_H = 512;
constexpr s32 BG_MESH_COLS = 16;
constexpr s32 BG_MESH_ROWS = 16;
constexpr s32 BG_SUBTEX_MAX = 64;
constexpr s32 BG_BLUR_OFFSETS = 15;
constexpr s32 BG_BLUR_PASSES = 16;
constexpr s32 BG_TABLE_ROWS = 261;

enum : s16 {
  BG_FLAG_VISIBLE = 0x1,
  BG_FLAG_REMESH = 0x2,
  BG_FLAG_BLUR = 0x4,
};
enum : u32 { BG_KIND_FLAT = 0, BG_KIND_PANORAMA = 1 };

// One optional picture laid over a band of the panorama. The points are top-left, bottom-left,
// top-right, bottom-right in panorama texture coordinates.
struct BGSubTex {
  u32 enabled;
  RwTexture* texture;
  f32 pos[4][2];
  f32 lowU, highU;
  f32 width;
};

struct BGHandle {
  u32 step;
  ProcessRecord* calc;
  ProcessRecord* draw;
  s16 flags;
  u8 red, green, blue, alpha;
  s16 texWidth, texHeight;
  s16 areaWidth, areaHeight;
  s16 meshCols, meshRows;
  u32 kind;
  f32 scale;
  f32 yawRange;
  f32 srcFovy;
  f32 dstFovy;
  f32 yaw, pitch;
  f32 screenZ;
  f32* uv;              // meshCols x meshRows pairs (u, v)
  RwIm2DVertex* vtx;    // meshCols x meshRows
  RwTexture* texture;
  s32 pending;          // image reads in flight
  s32 blur;             // 0-16
  f32 blurOfs[BG_BLUR_OFFSETS][2];
  BGSubTex sub[BG_SUBTEX_MAX];
  RwImVertexIndex strip[BG_MESH_ROWS - 1][BG_MESH_COLS][2];
  RwImVertexIndex quad[4];
};

// A row of the background table: the file and the values a load copies into the handle.
struct BGTableRow {
  const char* name;
  u32 kind;
  f32 scale, yawRange, srcFovy, dstFovy, yaw, pitch;
};
extern const std::array<BGTableRow, BG_TABLE_ROWS> i_TableBG;

// ---- handle and processes ----
BGHandle* i_InitBG(ProcessRecord* parent);
BGHandle* i_InitHandleBG();
void i_DestroyBG(BGHandle* h);
void i_DestroyProcessBG(BGHandle* h);
s32 i_LoadBG(s32 row, BGHandle* h);
s32 i_GetTableNumsBG();
ProcessRecord* i_PreRead(ProcessRecord* parent, RwTexture** slot, s32* pending, const char* name);
s32 i_TexDestroyBG(BGHandle* h);
s32 i_SubTexLoadBG(const char* name, const f32 rect[4][2], s32 index, BGHandle* h);
s32 i_SubTexDestroyBG(BGHandle* h);

// ---- camera limits ----
s32 i_LimitYaw(BGHandle* h);
s32 i_LimitPitch(BGHandle* h);
s32 i_LimitDstHFovy(BGHandle* h);
s32 i_CalcBG(BGHandle* h);
void i_CalcScreenFromAngle(f32 out[2], f32 yaw, f32 pitch, f32 ox, f32 oy, const BGHandle* h, f32 factor);
void i_CreateBlurOfsTableBG(BGHandle* h);

// ---- projection and drawing ----
s32 i_DrawBG(BGHandle* h);
void i_DrawVrBG(BGHandle* h);
void i_DrawVrCore(s32 vertices, BGSubTex* const* subs, s32 subCount, BGHandle* h);
s32 i_CheckAreaUV(const RwIm2DVertex* vtx, const RwImVertexIndex* pair, const BGSubTex* sub, RwIm2DVertex out[4]);
void i_CreateMeshBG(BGHandle* h);
void i_SetMatrix(f32 m[3][3], f32 a, f32 b, f32 c);
void i_TransForm(const f32 m[3][3], BGHandle* h, f32 d, f32 k);
void i_CalcXY(const BGHandle* h, f32 out[2], f32 x, f32 y);
void i_CalcUV(s32 col, s32 row, const BGHandle* h, f32 out[2]);
void i_DrawNmlBG(BGHandle* h);

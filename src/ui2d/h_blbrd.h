// Billboards: textured quads cut out of image sheets and animated by compiled-in frame tables. The
// 110 billboard groups (one pack of up to 30 textures each, loaded on request and shared by reference
// count), the animation tables, the pool of 512 sprites on a normal and a near list, the draw passes
// and the sprite effect processes.
#pragma once
#include "engine/core/rwengine.h"
#include "platform/types.h"

struct RwTexture;
struct RwV3d;
struct ProcessRecord;
struct CDvdReadReq;
struct RwWrapReq;

constexpr s32 BLBRD_GROUPS = 110;
constexpr s32 BLBRD_GROUP_TEXTURES = 30;
constexpr s32 BLBRD_POOL = 512;
constexpr s32 BLBRD_SORT = 500;
constexpr f32 BLBRD_CHARDISP_DEPTH = 310.0f;

struct BlbrdAnimFrame {
  u16 duration;  // extra frames to show this frame
  u16 texture;   // position in the group's texture-name list
  f32 width, height;
  f32 pivotX, pivotY;
  f32 u0, v0, u1, v1;
  f32 rotation;  // degrees added to the sprite's
  u32 blend;     // 2 additive (held back to the second sweep), else ordinary alpha blending
  f32 alpha;
};
struct BlbrdAnimHead {
  const BlbrdAnimFrame* frames;
  s32 count;
};

// Compiled-in group tables (generated with the image sheets).
extern const char* const h_blbrd_pakname[BLBRD_GROUPS];
extern const char* const* const h_blbrd_anim_file_tbl[BLBRD_GROUPS];
extern const BlbrdAnimHead* const h_blbrd_anim_head_tbl[BLBRD_GROUPS];
extern const s32 h_blbrd_anim_count[BLBRD_GROUPS];

enum : u8 { BLBRD_FREE = 0, BLBRD_REQUESTED = 1, BLBRD_LOADING = 2, BLBRD_READY = 3 };

struct BlbrdGroupSlot {
  u8 state;
  u16 ref;
  CDvdReadReq* req;
  RwTexture* textures[BLBRD_GROUP_TEXTURES];
  RwWrapReq* reads[BLBRD_GROUP_TEXTURES];
};
extern BlbrdGroupSlot h_blbrd_file[BLBRD_GROUPS];

enum : s32 {
  BLBRD_PLAY_LOOP = 0,
  BLBRD_PLAY_HOLD = 1,
  BLBRD_PLAY_END = 2,
  BLBRD_PLAY_FROZEN = 3,
  BLBRD_PLAY_HIDDEN = 4,
  BLBRD_PLAY_TEXTURE = 5,
};
enum : u16 {
  BLBRD_ST_NEW = 0,
  BLBRD_ST_FRAME = 1,
  BLBRD_ST_SHOW = 2,
  BLBRD_ST_FINISHED = 3,
  BLBRD_ST_DESTROY = 4,
  BLBRD_ST_DYING = 5,
  BLBRD_ST_DEAD = 6,
};
enum : u8 { BLBRD_TYPE_2D = 0, BLBRD_TYPE_3D = 1, BLBRD_TYPE_MASKED = 2 };

struct BlbrdRGBA {
  u8 r, g, b, a;
};

struct BlbrdSprite {
  BlbrdSprite* prev;
  BlbrdSprite* next;
  u32 user;
  RwTexture* texture;
  BlbrdRGBA colour[4];  // drawn colours: top-left, top-right, bottom-left, bottom-right
  BlbrdRGBA fade[4];    // only the alpha bytes are used
  f32 wx, wy, wz;       // 3D sprites: the point in the world
  f32 x, y;             // screen position (the frame's pivot lands here)
  RwIm2DVertex* mask[4];  // masked sprites: four caller-owned 4-vertex strips
  u32 zTest;
  u32 texBlend;
  s32 playMode;
  f32 scaleX, scaleY;
  f32 depth;
  f32 rotation;
  f32 turn;
  f32 spare;
  f32 brightness;
  f32 distSize;
  u16 state;
  s16 group;
  s16 anim;
  s16 frame;
  s16 timer;
  s16 texW, texH;
  s16 frameCount;
  u16 smooth;
  u8 type;
  u8 inUse;
};

extern BlbrdSprite blbrd_block[BLBRD_POOL];
extern BlbrdSprite *h_blbrd_ptr, *h_blbrd_last_ptr;    // normal list
extern BlbrdSprite *h_blbrd2_ptr, *h_blbrd2_last_ptr;  // near list
extern BlbrdSprite* sort_blbrd[BLBRD_SORT];
extern BlbrdSprite* alpha_sort_blbrd[BLBRD_SORT];
extern s16 BLB_CNTT;

struct TaskRecord;
TaskRecord* H_InitBlbrd();
TaskRecord* Set_Root_Task();
s32 _H_SetupBlbrdFile(s32 group, const char* file, s32 line);
s32 H_ChkSetupEndBlbrd(s32 group);
s32 _H_ReleaseBlbrdFile(s32 group, const char* file, s32 line);
void H_SeqBlbrdFile();

// The creators return null (traced) when every record of the pool is in use; every function of the
// layer takes null as nothing to do.
BlbrdSprite* H_CreateBlbrd(s32 group, s32 anim, f32 x, f32 y, s8 playMode, f32 depth);
BlbrdSprite* H_CreateNearBlbrd(s32 group, s32 anim, f32 x, f32 y, s8 playMode, f32 depth);
BlbrdSprite* H_CreateBlbrdTex(RwTexture* texture, f32 x, f32 y, s16 w, s16 h, u32 blend, f32 depth);
BlbrdSprite* H_CreateBlbrd3D(s32 group, s32 anim, const RwV3d* pos, s8 playMode, f32 distSize);
void H_DestroyBlbrd(BlbrdSprite* s);
void H_DestroyNearBlbrd(BlbrdSprite* s);
void H_Set1StFrameBlbrd(BlbrdSprite* s);
s32 H_ClrChkBlbrd(BlbrdSprite* s);
extern BlbrdSprite* (*const CreateBlbrd[2])(s32, s32, f32, f32, s8, f32);
extern void (*const DestroyBlbrd[2])(BlbrdSprite*);

// Draw passes.
void H_SeqBlbrd3D();
void H_SeqBlbrd();
void H_SeqBlbrd2();
void H_SeqNearBlbrd();
void _H_SeqBlbrd(BlbrdSprite* s);
void QSort(BlbrdSprite** table, s16 low, s16 high);
void Swap(BlbrdSprite** table, s16 i, s16 j);
f32 H_GetDepthToCameraZ(f32 cz);
// Single-precision series for the sprite rotations (angle in radians).
f32 H_BlbrdSin(f32 rad);
f32 H_BlbrdCos(f32 rad);
// An angle in degrees turned into -180..180 by whole turns, as the 2D rotations draw it.
f32 H_BlbrdWrap180(f32 deg);

// ---- effect processes ----
ProcessRecord* __startH_BlbrdFadeInDraw(ProcessRecord* parent, BlbrdSprite* s, s32 direction);
ProcessRecord* startH_MoveBlbrd(ProcessRecord* parent, BlbrdSprite* s, s32 mode, f32 x, f32 y, s32 count);
ProcessRecord* startH_LoopMoveBlbrd(ProcessRecord* parent, BlbrdSprite* s, s16 unused, f32 cx, f32 cy, s32 frames,
                                    s16 startAngle, f32 radius);
ProcessRecord* startH_ZoomBlbrd(ProcessRecord* parent, BlbrdSprite* s, s16 unused, const f32* target, s32 frames);
// The sprite a loop move or zoom process drives, or null when p is no such process (any more): an
// ended one gives its record back, and a process started later may be given the same record.
BlbrdSprite* H_BlbrdEffectSprite(ProcessRecord* p);
ProcessRecord* startM_MoveBlbrd(ProcessRecord* parent, BlbrdSprite* s, f32 x, f32 y, f32 factor);
ProcessRecord* startM_FollowBlbrd(ProcessRecord* parent, BlbrdSprite* leader, s32 copies, s32 spacing);
ProcessRecord* startH_HScaleBlbrd(ProcessRecord* parent, BlbrdSprite* s, s32 frames, f32 target);
ProcessRecord* startM_LinkBlbrd2Blbrd(ProcessRecord* parent, BlbrdSprite* leader, BlbrdSprite* follower, f32 dx,
                                      f32 dy, s32 copyAlpha);
ProcessRecord* startM_ChgAlphaBlbrd(ProcessRecord* parent, BlbrdSprite* s, s32 frames, u8 from, u8 to);
ProcessRecord* startM_ChgRgbaBlbrd(ProcessRecord* parent, BlbrdSprite* s, s32 frames, u32 from, u32 to, s32 alpha);
void M_SetAlphaBLBRD(s32 op, BlbrdSprite* s, u8 value);
void H_SetEndMoveBlbrd(ProcessRecord* p);
void M_SetEndMoveBlbrd(ProcessRecord* p);
void endM_ChgRgbaBlbrd(ProcessRecord* p, u32 rgba);
s32 M_FollowBlbrd_ResetPos(ProcessRecord* p);
void M_FollowBlbrd_SetVisible(ProcessRecord* p, s32 on);
void M_SetMaskBlbrd(BlbrdSprite* s, RwIm2DVertex* a, RwIm2DVertex* b, RwIm2DVertex* c, RwIm2DVertex* d);
void M_EndMaskBlbrd(BlbrdSprite* s);

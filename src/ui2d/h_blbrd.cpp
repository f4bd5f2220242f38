// Billboard groups, the sprite pool and the draw passes.
#include "ui2d/h_blbrd.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "adventure/pending.h"
#include "core/h_cdvd.h"
#include "core/h_task.h"
#include "core/memory.h"
#include "core/pending.h"
#include "core/vost.h"
#include "core/vost_assert.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwengine.h"
#include "engine/core/rwmatrix.h"
#include "engine/core/rwtexture.h"
#include "items/pending.h"
#include "ui2d/ui2d_draw.h"

// Loads the texture groups of billboards by reference count, hands out sprites from one fixed pool
// and draws them each frame. A setup call starts a group's read, and H_SeqBlbrdFile carries it
// through loading to ready. Creators append a pool record to the normal or near list, and
// _H_SeqBlbrd then steps its state, builds its quad, draws it and advances its animation.
// Destroying only marks a sprite: the draw calls age it to dead, and H_SeqBlbrd3D or
// H_SeqNearBlbrd unlinks it on a later walk. H_SeqBlbrd must run before H_SeqBlbrd2, which draws
// from the table and count it leaves behind.
BlbrdGroupSlot h_blbrd_file[BLBRD_GROUPS];
BlbrdSprite blbrd_block[BLBRD_POOL];
BlbrdSprite *h_blbrd_ptr, *h_blbrd_last_ptr;
BlbrdSprite *h_blbrd2_ptr, *h_blbrd2_last_ptr;
// Scratch table, refilled from index 0 by both H_SeqBlbrd and H_SeqNearBlbrd, so its contents do
// not outlast a pass.
BlbrdSprite* sort_blbrd[BLBRD_SORT];
// Runs parallel to sort_blbrd: after the split in H_SeqBlbrd a sprite stands at the same index in
// one table or the other, with null in its twin.
BlbrdSprite* alpha_sort_blbrd[BLBRD_SORT];
s16 BLB_CNTT;

// Index 0 is the normal list and 1 the near list in both tables, so one index picks a matching
// pair.
BlbrdSprite* (*const CreateBlbrd[2])(s32, s32, f32, f32, s8, f32) = {H_CreateBlbrd, H_CreateNearBlbrd};
void (*const DestroyBlbrd[2])(BlbrdSprite*) = {H_DestroyBlbrd, H_DestroyNearBlbrd};

namespace {

// Holds the addresses of a list's head and tail globals, so the same linking code can update
// either list in place.
struct List {
  BlbrdSprite** head;
  BlbrdSprite** tail;
};
const List kNormal{&h_blbrd_ptr, &h_blbrd_last_ptr};
const List kNear{&h_blbrd2_ptr, &h_blbrd2_last_ptr};

void Root_Task(TaskRecord* task, u8) {
  if (task && task->buffers[0]) ++*static_cast<u32*>(task->buffers[0]);
}

// Takes the first free record by a linear scan, resets all its fields and appends it to the list's
// tail. Only inUse decides whether a record is free.
BlbrdSprite* take_record(const List& list) {
  BlbrdSprite* s = nullptr;
  for (BlbrdSprite& r : blbrd_block)
    if (!r.inUse) {
      s = &r;
      break;
    }
  if (!s) {
    // Every record is in use: the caller gets no sprite rather than someone else's.
    std::fprintf(stderr, "vost: blbrd: all %d sprites are in use; no sprite created\n", BLBRD_POOL);
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  *s = BlbrdSprite{};
  // Has to follow the reset, which clears the flag along with everything else.
  s->inUse = 1;
  if (!*list.head) {
    *list.head = *list.tail = s;
  } else {
    // The reset left next null, so the new record already ends the list.
    s->prev = *list.tail;
    (*list.tail)->next = s;
    *list.tail = s;
  }
  return s;
}

// Sets the values a new sprite needs other than zero. Fields not named here, such as rotation,
// smooth, distSize and the mask pointers, keep the zeros from take_record.
void fill(BlbrdSprite* s, s32 group, s32 anim, f32 x, f32 y, s8 playMode, f32 depth) {
  s->x = x;
  s->y = y;
  s->state = BLBRD_ST_NEW;
  s->group = s16(group);
  s->anim = s16(anim);
  s->frame = 0;
  s->timer = 0;
  s->playMode = playMode;
  s->depth = depth;
  s->scaleX = s->scaleY = 1.0f;
  s->brightness = 1.0f;
  s->turn = 0.0f;
  s->spare = 1.0f;
  s->zTest = 1;
  // The alpha bytes set here do not last: spriteQuad works them out again from fade at each draw.
  // To change a sprite's opacity, write fade.
  std::memset(s->colour, 255, sizeof s->colour);
  std::memset(s->fade, 255, sizeof s->fade);
  s->type = BLBRD_TYPE_2D;
}

BlbrdSprite* create(const List& list, s32 group, s32 anim, f32 x, f32 y, s8 playMode, f32 depth) {
  BlbrdSprite* s = take_record(list);
  if (s) fill(s, group, anim, x, y, playMode, depth);
  return s;
}

// The sprite must be on the list passed in: at either end of the chain it is that list's head or
// tail that gets rewritten.
void unlink(const List& list, BlbrdSprite* s) {
  if (s->prev)
    s->prev->next = s->next;
  else
    *list.head = s->next;
  if (s->next)
    s->next->prev = s->prev;
  else
    *list.tail = s->prev;
  // Clearing next means a caller walking the list must have saved it beforehand.
  s->prev = s->next = nullptr;
  s->inUse = 0;
}

void destroy_textures(BlbrdGroupSlot& g) {
  for (RwTexture*& t : g.textures) {
    if (!t) break;
    RwTextureDestroy(t);
    t = nullptr;
  }
}

// The frame a sprite shows: a valid group, animation and frame of the tables, or null.
const BlbrdAnimHead* anim_head(const BlbrdSprite* s) {
  // The group is tested before it indexes the count table, and a valid animation runs from 0 to
  // that count less one.
  if (s->group < 0 || s->group >= BLBRD_GROUPS || s->anim < 0 || s->anim >= h_blbrd_anim_count[s->group]) return nullptr;
  return &h_blbrd_anim_head_tbl[s->group][s->anim];
}

// Render states persist between draws, so a pass sets the full group at its start instead of
// trusting what the previous one left, including ordinary alpha blending.
void set_standard_2d() {
  RwRenderStateSet(rwRENDERSTATEZTESTENABLE, RwRenderStateWord(TRUE));
  RwRenderStateSet(rwRENDERSTATESHADEMODE, RwRenderStateWord(rwSHADEMODEGOURAUD));
  RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, RwRenderStateWord(TRUE));
  RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, RwRenderStateWord(rwFILTERNEAREST));
  RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, RwRenderStateWord(TRUE));
  RwRenderStateSet(rwRENDERSTATEDESTBLEND, RwRenderStateWord(rwBLENDINVSRCALPHA));
  RwRenderStateSet(rwRENDERSTATESRCBLEND, RwRenderStateWord(rwBLENDSRCALPHA));
}

// Same as set_standard_2d except that the two blend factors stay as the preceding drawing left
// them.
void set_2d_no_blend() {
  RwRenderStateSet(rwRENDERSTATEZTESTENABLE, RwRenderStateWord(TRUE));
  RwRenderStateSet(rwRENDERSTATESHADEMODE, RwRenderStateWord(rwSHADEMODEGOURAUD));
  RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, RwRenderStateWord(TRUE));
  RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, RwRenderStateWord(rwFILTERNEAREST));
  RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, RwRenderStateWord(TRUE));
}

constexpr f32 kPi = 3.14159265358979f;

}  // namespace

// Both ends of the range are kept: 180 stays 180 and -180 stays -180, while 190 becomes -170. An
// angle of 3900 is first cut to 300 and then becomes -60.
f32 H_BlbrdWrap180(f32 a) {
  // Whole turns come off at once first for an angle of many turns (a script's may be any integer):
  // exact, as each 360 taken off is below 2^27, where the loop's steps are exact too.
  if (std::fabs(a) > 3600.0f) a = std::fmod(a, 360.0f);
  while (a > 180.0f) a -= 360.0f;
  while (a < -180.0f) a += 360.0f;
  return a;
}

f32 H_BlbrdSin(f32 x) {
  // Odd series to x^13: within single precision over -pi..pi.
  const f32 x2 = x * x;
  f32 t = x, s = x;
  for (s32 k = 1; k <= 6; ++k) {
    // Each term comes from the one before: k = 1 divides by 6 to give -x^3/6, and k = 6 divides by
    // 156 to reach x^13.
    t = -t * x2 / f32((2 * k) * (2 * k + 1));
    s += t;
  }
  return s;
}
// Even series to x^12, accurate only near zero, so callers wrap the angle to half a turn either
// way before converting it to radians.
f32 H_BlbrdCos(f32 x) {
  const f32 x2 = x * x;
  f32 t = 1.0f, s = 1.0f;
  for (s32 k = 1; k <= 6; ++k) {
    // The divisors run from 2 at k = 1, giving -x^2/2, to 132 at k = 6.
    t = -t * x2 / f32((2 * k - 1) * (2 * k));
    s += t;
  }
  return s;
}

TaskRecord* Set_Root_Task() {
  TaskRecord* t = SetRootTask(Root_Task, nullptr);
  if (!t) return nullptr;
  t->buffers[0] = custom_calloc(1, sizeof(u32), MEM_CATEGORY_GAME, "h_blbrd", 120);
  if (!t->buffers[0]) {
    // A root task without its counter is killed, so the caller gets both or null.
    KillTask(t);
    return nullptr;
  }
  return t;
}

// Forgets the lists and group slots without destroying anything they refer to, so it belongs at
// start-up, before any group is set up.
TaskRecord* H_InitBlbrd() {
  h_blbrd_ptr = h_blbrd_last_ptr = nullptr;
  h_blbrd2_ptr = h_blbrd2_last_ptr = nullptr;
  for (BlbrdGroupSlot& g : h_blbrd_file) g = BlbrdGroupSlot{};
  H_InitItemPanelTexture();
  InitTask();
  TaskLoop();
  TaskRecord* root = Set_Root_Task();
  // Clearing the flag is enough, since take_record resets the rest of a record when it hands it
  // out.
  for (BlbrdSprite& s : blbrd_block) s.inUse = 0;
  return root;
}

// Only the first user of a group starts a read; later ones add a reference. The result is 1 even
// for a bad group number, so progress has to be asked of H_ChkSetupEndBlbrd.
s32 _H_SetupBlbrdFile(s32 group, const char* file, s32 line) {
  if (group < 0 || group >= BLBRD_GROUPS) {
    vostAssertFunc_(file, line);
    return 1;
  }
  BlbrdGroupSlot& g = h_blbrd_file[group];
  // A group released to zero while still loading is not free yet. Setting it up again just raises
  // the count, and the load under way is kept.
  if (g.state == BLBRD_FREE) {
    g.req = H_ReqCDvdRead(h_blbrd_pakname[group], 1);
    g.state = BLBRD_REQUESTED;
    g.ref = 0;
  }
  ++g.ref;
  return 1;
}

// Gives 1 when the textures are ready, 2 while they are being read, and 0 for a free slot or a
// group number out of range.
s32 H_ChkSetupEndBlbrd(s32 group) {
  if (group < 0 || group >= BLBRD_GROUPS) return 0;
  switch (h_blbrd_file[group].state) {
    case BLBRD_READY: return 1;
    case BLBRD_REQUESTED:
    case BLBRD_LOADING: return 2;
    default: return 0;
  }
}

s32 _H_ReleaseBlbrdFile(s32 group, const char* file, s32 line) {
  if (group < 0 || group >= BLBRD_GROUPS) {
    vostAssertFunc_(file, line);
    return 1;
  }
  BlbrdGroupSlot& g = h_blbrd_file[group];
  // An extra release is ignored; the unsigned count would otherwise wrap round to 65535.
  if (g.ref == 0) return 1;
  // A group still being read only loses its reference here. H_SeqBlbrdFile discards it once its
  // reads have finished.
  if (--g.ref == 0 && g.state == BLBRD_READY) {
    destroy_textures(g);
    if (g.req) H_CDvdFree(g.req);
    // The reset brings the state back to BLBRD_FREE, so the next setup reads the pack again.
    g = BlbrdGroupSlot{};
  }
  return 1;
}

// Moves a group on by at most one state per call, so after its request a group needs at least two
// calls to become ready. Nothing here waits: an unfinished read is asked about again next time.
void H_SeqBlbrdFile() {
  H_SeqItemPanelTexture();
  for (s32 i = 0; i < BLBRD_GROUPS; ++i) {
    BlbrdGroupSlot& g = h_blbrd_file[i];
    const char* const* names = h_blbrd_anim_file_tbl[i];
    if (g.state == BLBRD_REQUESTED) {
      if (!H_ReqCdvdReadSync(g.req)) continue;
      for (s32 k = 0; k < BLBRD_GROUP_TEXTURES; ++k) {
        g.textures[k] = nullptr;
        g.reads[k] = nullptr;
      }
      // The name list ends at an empty name or after 30 entries, whichever comes first.
      for (s32 k = 0; k < BLBRD_GROUP_TEXTURES && names[k][0]; ++k) g.reads[k] = __H_ReqRwWrapRead(0, names[k]);
      g.state = BLBRD_LOADING;
    } else if (g.state == BLBRD_LOADING) {
      bool all = true;
      for (s32 k = 0; k < BLBRD_GROUP_TEXTURES && names[k][0]; ++k) {
        // Passes over textures already delivered and entries with no read outstanding, so a
        // finished read is not polled again.
        if (g.textures[k] || !g.reads[k]) continue;
        s32 done = 0;
        // Completion is reported apart from the texture, so a read that finishes with null still
        // counts as done and cannot hold the group up.
        void* t = __H_SyncRwWrap(g.reads[k], &done, nullptr);
        if (done) {
          g.textures[k] = static_cast<RwTexture*>(t);
          g.reads[k] = nullptr;  // a finished read is released by its poll
        } else {
          all = false;
        }
      }
      if (!all) continue;
      // The pack's request is kept until the last texture read is over.
      if (g.req) H_CDvdFree(g.req);
      g.req = nullptr;
      g.state = BLBRD_READY;
      // Catches a group whose last reference went away during loading, when _H_ReleaseBlbrdFile
      // left the textures alone.
      if (g.ref == 0) {
        destroy_textures(g);
        g = BlbrdGroupSlot{};
      }
    }
  }
}

BlbrdSprite* H_CreateBlbrd(s32 group, s32 anim, f32 x, f32 y, s8 playMode, f32 depth) {
  return create(kNormal, group, anim, x, y, playMode, depth);
}
BlbrdSprite* H_CreateNearBlbrd(s32 group, s32 anim, f32 x, f32 y, s8 playMode, f32 depth) {
  return create(kNear, group, anim, x, y, playMode, depth);
}
// The sprite borrows the texture: nothing here destroys it with the sprite, so it must outlive the
// sprite.
BlbrdSprite* H_CreateBlbrdTex(RwTexture* texture, f32 x, f32 y, s16 w, s16 h, u32 blend, f32 depth) {
  if (!texture) VOST_ASSERT_FAIL();
  // Group and animation 0 are not looked up in this play mode; spriteFrames builds a single frame
  // from the size and blend stored below.
  BlbrdSprite* s = create(kNormal, 0, 0, x, y, BLBRD_PLAY_TEXTURE, depth);
  if (!s) return nullptr;
  s->texture = texture;
  s->texW = w;
  s->texH = h;
  s->texBlend = blend;
  return s;
}
// The screen position given to create is only a start, as projectSprite replaces it from the world
// point. A null pos leaves that point at the origin.
BlbrdSprite* H_CreateBlbrd3D(s32 group, s32 anim, const RwV3d* pos, s8 playMode, f32 distSize) {
  BlbrdSprite* s = create(kNormal, group, anim, pos ? pos->x : 0.0f, pos ? pos->y : 0.0f, playMode, 0.0f);
  if (!s) return nullptr;
  if (pos) {
    s->wx = pos->x;
    s->wy = pos->y;
    s->wz = pos->z;
  }
  s->distSize = distSize;
  // Must come after create, which makes every sprite 2D.
  s->type = BLBRD_TYPE_3D;
  return s;
}
// Marks the sprite only. Two calls of _H_SeqBlbrd take it through DYING to DEAD, and a later walk
// frees the record, so it is not handed out again at once.
void H_DestroyBlbrd(BlbrdSprite* s) {
  if (s) s->state = BLBRD_ST_DESTROY;
}
void H_DestroyNearBlbrd(BlbrdSprite* s) {
  if (s) s->state = BLBRD_ST_DESTROY;
}
// Restarts the animation: the next draw enters frame 0 and loads its duration into the timer.
void H_Set1StFrameBlbrd(BlbrdSprite* s) {
  if (!s) return;
  s->state = BLBRD_ST_NEW;
  s->frame = 0;
  s->timer = 0;
}
// Becomes 1 only for a BLBRD_PLAY_END sprite whose last frame has run out. Such a sprite is no
// longer drawn but holds its record until it is destroyed.
s32 H_ClrChkBlbrd(BlbrdSprite* s) { return s && s->state == BLBRD_ST_FINISHED ? 1 : 0; }

// Maps a camera-space distance to a screen depth. At the near plane the formula gives zNear and at
// the far plane zFar; with planes 1 and 100 and depths 1 and 0, a distance of 2 gives about 0.495.
// Results below zero become 0.
f32 H_GetDepthToCameraZ(f32 cz) {
  RwCamera* cam = getVostCameraA();
  const f32 zNear = RwIm2DGetNearScreenZ();
  const f32 zFar = RwEngineInstance ? RWSRCGLOBAL(dOpenDevice).zBufferFar : 0.0f;
  if (!cam || cz == 0.0f) return 0.0f;
  const f32 n = RwCameraGetNearClipPlane(cam), f = RwCameraGetFarClipPlane(cam);
  // Equal planes would make the divisor below zero.
  if (n == f) return 0.0f;
  f32 z = zFar + (n / cz) * (cz - f) * (zNear - zFar) / (n - f);
  return z < 0.0f ? 0.0f : z;
}

namespace {

// The frames a sprite plays: its animation's, or the one frame of a texture shown whole. False, with
// the sprite's destruction carried on, when the group lacks the animation.
bool spriteFrames(BlbrdSprite* s, BlbrdAnimFrame* texFrame, const BlbrdAnimFrame** frames, s32* count) {
  // The frame is built in the caller's storage, because the pointer handed back is used after this
  // function returns. Its pivot is the top-left corner and it covers the whole texture.
  if (s->playMode == BLBRD_PLAY_TEXTURE) {
    *texFrame = BlbrdAnimFrame{0, 0, f32(s->texW), f32(s->texH), 0, 0, 0, 0, 1, 1, 0, s->texBlend, 1.0f};
    *frames = texFrame;
    *count = 1;
    return true;
  }
  const BlbrdAnimHead* h = anim_head(s);
  // enterFrame is not reached for such a sprite, so its destruction is stepped here. Without that
  // it would never become DEAD and its record would stay taken.
  if (!h || h->count <= 0) {
    // An animation the group does not have: nothing to show.
    if (s->state >= BLBRD_ST_DESTROY && s->state < BLBRD_ST_DEAD) ++s->state;
    return false;
  }
  *frames = h->frames;
  *count = h->count;
  return true;
}

// The sprite's state before it is drawn: a new sprite or a new frame starts its frame's time. False
// when the sprite is not drawn (it is being destroyed, or dead).
bool enterFrame(BlbrdSprite* s, const BlbrdAnimFrame* frames, s32 count) {
  switch (s->state) {
    case BLBRD_ST_NEW:
      s->state = BLBRD_ST_FRAME;
      // Kept for stepAnimation, which does not see the frame table.
      s->frameCount = s16(count);
      s->frame = 0;
      [[fallthrough]];
    case BLBRD_ST_FRAME:
      // Guards the table lookup below when frame no longer fits the animation.
      if (s->frame < 0 || s->frame >= count) s->frame = 0;
      s->timer = s16(frames[s->frame].duration);
      s->state = BLBRD_ST_SHOW;
      return true;
    case BLBRD_ST_SHOW: return true;
    case BLBRD_ST_DESTROY: s->state = BLBRD_ST_DYING; return false;
    case BLBRD_ST_DYING: s->state = BLBRD_ST_DEAD; return false;
    default: return false;
  }
}

// A 3D sprite's place on the screen from its world position, and its depth in *z. False when it is
// behind the camera's near limit or far off the screen.
bool projectSprite(BlbrdSprite* s, f32* z) {
  RwCamera* cam = getVostCameraA();
  RwV3d w{s->wx, s->wy, s->wz}, c{0, 0, 0};
  if (cam) RwV3dTransformPoints(&c, &w, 1, RwCameraGetViewMatrix(cam));
  // The distance limit also keeps the divisions below away from zero.
  if (!cam || c.z < 2.0f) return false;
  // A camera-space point of (1, 1, 2) lands at 256, 224. The test that follows accepts points up
  // to 512 across or 448 down outside the screen, so a large sprite is not dropped while part of
  // it may still show.
  const f32 sx = 512.0f * c.x / c.z, sy = 448.0f * c.y / c.z;
  if (sx <= -512.0f || sx >= 1024.0f || sy <= -448.0f || sy >= 896.0f) return false;
  s->x = sx;
  s->y = sy;
  const f32 Z = H_GetDepthToCameraZ(c.z);
  // The scale equals distSize at the near screen depth and shrinks with distance. A distSize of 0
  // leaves the sprite's own scale alone.
  if (s->distSize != 0.0f) s->scaleX = s->scaleY = s->distSize * Z / RwIm2DGetNearScreenZ();
  *z = Z;
  s->depth = 0.0f;
  return true;
}

// The frame's quad at depth z: its corners around the pivot, scaled, turned and rotated, with the
// sprite's colours and the frame's alpha over each corner's fade.
void spriteQuad(BlbrdSprite* s, const BlbrdAnimFrame& fr, f32 z, RwIm2DVertex* v) {
  for (s32 i = 0; i < 4; ++i) {
    u32 a = u32(u8(255.0f * fr.alpha));
    // With a frame alpha of 0.5 and a fade of 128, this is 128 * 127 / 255 = 63.
    a = u32(s->fade[i].a) * a / 255u;
    s->colour[i].a = u8(a);
  }
  const f32 kx = s->scaleX, ky = s->scaleY, w = fr.width, h = fr.height, px = fr.pivotX, py = fr.pivotY;
  f32 cx[4], cy[4];
  // Offsets are measured from the pivot, and the far edges stop one unit short: width 64, pivot 32
  // and scale 1 run from -32 to 31.
  const f32 left = -kx * px, right = kx * (w - px) - 1.0f, top = -ky * py, bottom = ky * (h - py) - 1.0f;
  // Corners go top-left, top-right, bottom-left, bottom-right, which is both the strip order and
  // the order of the colour and fade arrays.
  cx[0] = left, cy[0] = top;
  cx[1] = right, cy[1] = top;
  cx[2] = left, cy[2] = bottom;
  cx[3] = right, cy[3] = bottom;
  const f32 us[4] = {fr.u0, fr.u1, fr.u0, fr.u1}, vs[4] = {fr.v0, fr.v0, fr.v1, fr.v1};
  f32 r = s->rotation + fr.rotation;
  if (r != 0.0f) {
    const f32 rad = kPi * H_BlbrdWrap180(r) / 180.0f, sn = H_BlbrdSin(rad), cs = H_BlbrdCos(rad);
    for (s32 i = 0; i < 4; ++i) {
      // Both old coordinates are copied first because the next line overwrites one that the other
      // still needs.
      const f32 x = cx[i], y = cy[i];
      cx[i] = x * cs - y * sn;
      cy[i] = x * sn + y * cs;
    }
  }
  // Squeezes the quad sideways after the rotation, so it seems to swing about an upright axis
  // through the pivot: 60 degrees halves the width and 180 mirrors it.
  if (s->turn != 0.0f) {
    const f32 cs = H_BlbrdCos(kPi * H_BlbrdWrap180(s->turn) / 180.0f);
    for (f32& x : cx) x *= cs;
  }
  const f32 rz = Ui2dRecipZ();
  for (s32 i = 0; i < 4; ++i) {
    v[i].x = s->x + cx[i];
    v[i].y = s->y + cy[i];
    v[i].z = z;
    v[i].recipZ = rz;
    v[i].u = us[i];
    v[i].v = vs[i];
    v[i].r = s->colour[i].r;
    v[i].g = s->colour[i].g;
    v[i].b = s->colour[i].b;
    v[i].a = s->colour[i].a;
  }
}

// Draws the quad with the frame's texture; a bright sprite adds its glow over it four times, a
// masked one draws its mask quads after it.
void drawSpriteQuad(BlbrdSprite* s, const BlbrdAnimFrame& fr, RwIm2DVertex* v) {
  // A bright sprite is left out because _H_SeqBlbrd has already switched it to additive blending.
  if (s->brightness == 1.0f && fr.blend == 2) {
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, RwRenderStateWord(rwBLENDONE));
    RwRenderStateSet(rwRENDERSTATESRCBLEND, RwRenderStateWord(rwBLENDSRCALPHA));
  }
  // The texture is looked up at every draw, so a sprite created before its group has loaded picks
  // it up once it arrives.
  if (s->playMode != BLBRD_PLAY_TEXTURE) {
    const BlbrdGroupSlot& g = h_blbrd_file[s->group];
    s->texture = fr.texture < BLBRD_GROUP_TEXTURES ? g.textures[fr.texture] : nullptr;
  }
  // A texture that failed to load draws the quad untextured.
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, s->texture ? s->texture->raster : nullptr);
  RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, v, 4);
  if (s->brightness != 1.0f) {
    // A brightness of 1.5 gives a glow alpha of 127, and 2 gives 254.
    const f32 glow = f32(u8(s32(254.0f * (s->brightness - 1.0f)) & 255));
    for (s32 i = 0; i < 4; ++i) v[i].a = glow;
    for (s32 k = 0; k < 4; ++k) {
      RwIm2DVertex c2[4] = {v[0], v[1], v[2], v[3]};
      RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, c2, 4);
    }
    // Later sprites of the pass count on ordinary blending, which is set only at the pass's start.
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, RwRenderStateWord(rwBLENDINVSRCALPHA));
    RwRenderStateSet(rwRENDERSTATESRCBLEND, RwRenderStateWord(rwBLENDSRCALPHA));
  }
  if (s->type == BLBRD_TYPE_MASKED) {
    RwRenderStateSet(rwRENDERSTATESRCBLEND, RwRenderStateWord(rwBLENDSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, RwRenderStateWord(rwBLENDONE));
    // Mask strips are drawn untextured and exactly as supplied, so their owner must give screen
    // positions and move them with the sprite.
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
    for (RwIm2DVertex* m : s->mask)
      if (m) RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, m, 4);
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, RwRenderStateWord(rwBLENDINVSRCALPHA));
    RwRenderStateSet(rwRENDERSTATESRCBLEND, RwRenderStateWord(rwBLENDSRCALPHA));
  }
}

// The frame's time runs out: the next frame, back to the first for a loop, or the last one held.
void stepAnimation(BlbrdSprite* s) {
  if (s->playMode == BLBRD_PLAY_FROZEN || s->playMode == BLBRD_PLAY_TEXTURE) return;
  // A duration of 2 shows the frame for three draws: the timer goes 2, 1, 0 and then -1, which
  // moves on.
  if (--s->timer >= 0) return;
  s->timer = 0;
  ++s->frame;
  if (s->frame < s->frameCount) {
    s->state = BLBRD_ST_FRAME;
    return;
  }
  if (s->playMode == BLBRD_PLAY_LOOP) {
    s->frame = 0;
    s->state = BLBRD_ST_FRAME;
    return;
  }
  // Steps back onto the last valid frame. A held sprite enters that frame again and again, while
  // BLBRD_PLAY_END stops drawing altogether.
  s->frame = s16(s->frameCount - 1);
  s->state = s->playMode == BLBRD_PLAY_END ? BLBRD_ST_FINISHED : BLBRD_ST_FRAME;
}

}  // namespace

// Draws a sprite and advances its time together, so it should be called once per sprite per frame;
// a second call would double the animation speed.
void _H_SeqBlbrd(BlbrdSprite* s) {
  if (!s) return;
  BlbrdAnimFrame texFrame;
  const BlbrdAnimFrame* frames;
  s32 count;
  if (!spriteFrames(s, &texFrame, &frames, &count)) return;
  if (s->brightness != 1.0f) {
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, RwRenderStateWord(rwBLENDONE));
    RwRenderStateSet(rwRENDERSTATESRCBLEND, RwRenderStateWord(rwBLENDSRCALPHA));
  }
  if (!enterFrame(s, frames, count)) return;
  // Returns before stepAnimation, so a hidden sprite's animation stands still.
  if (s->playMode == BLBRD_PLAY_HIDDEN) return;
  // A sprite in BLBRD_ST_SHOW skips the range check in enterFrame, so a frame number too high for
  // the present animation is brought down here.
  if (s->frame < 0 || s->frame >= count) s->frame = s16(count - 1);
  const BlbrdAnimFrame& fr = frames[s->frame];
  // A larger depth puts the sprite farther from the viewer.
  f32 z = RwIm2DGetNearScreenZ() - s->depth;
  bool draw = true;
  if (s->type == BLBRD_TYPE_3D) {
    RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, RwRenderStateWord(rwFILTERLINEARMIPLINEAR));
    draw = projectSprite(s, &z);
  }
  if (draw) {
    RwIm2DVertex v[4] = {};
    spriteQuad(s, fr, z, v);
    drawSpriteQuad(s, fr, v);
  }
  // Runs even when a 3D sprite was off the screen, so its animation keeps time while out of view.
  stepAnimation(s);
}

void Swap(BlbrdSprite** t, s16 i, s16 j) {
  BlbrdSprite* x = t[i];
  t[i] = t[j];
  t[j] = x;
}

// Sorts low to high, both included, by falling depth so that far sprites are drawn first. Depths
// 1, 3, 2 become 3, 2, 1. The order of equal depths is not kept.
void QSort(BlbrdSprite** t, s16 low, s16 high) {
  const f32 pivot = t[(low + high) / 2]->depth;
  s16 i = low, j = high;
  for (;;) {
    while (t[i]->depth > pivot) ++i;
    while (t[j]->depth < pivot) --j;
    if (i >= j) break;
    Swap(t, i, j);
    ++i;
    --j;
  }
  // If the two scans met on one element, it equals the pivot and is left out of both halves.
  if (i - 1 > low) QSort(t, low, s16(i - 1));
  if (j + 1 < high) QSort(t, s16(j + 1), high);
}

// The only pass that removes dead sprites from the normal list, 2D ones included, and the one that
// advances group loading, so it is needed even with no 3D sprite about.
void H_SeqBlbrd3D() {
  H_SeqBlbrdFile();
  set_standard_2d();
  for (BlbrdSprite* s = h_blbrd_ptr; s;) {
    BlbrdSprite* next = s->next;
    if (s->state == BLBRD_ST_DEAD) {
      unlink(kNormal, s);
    } else if (s->type == BLBRD_TYPE_3D) {
      RwRenderStateSet(rwRENDERSTATEZTESTENABLE, RwRenderStateWord(s->zTest ? 1 : 0));
      _H_SeqBlbrd(s);
    }
    s = next;
  }
}

void H_SeqBlbrd() {
  TaskLoop();
  s16 n = 0;
  for (BlbrdSprite* s = h_blbrd_ptr; s; s = s->next) {
    if (s->type == BLBRD_TYPE_3D) continue;
    // The tables hold 499 sprites and their end mark; further sprites are not drawn this frame.
    if (n >= BLBRD_SORT - 1) break;
    // Nulled for each entry so that H_SeqBlbrd2 does not find a sprite left from an earlier frame.
    alpha_sort_blbrd[n] = nullptr;
    sort_blbrd[n++] = s;
  }
  BLB_CNTT = n;
  sort_blbrd[n] = nullptr;
  alpha_sort_blbrd[n] = nullptr;
  if (n > 0) QSort(sort_blbrd, 0, s16(n - 1));
  // Splitting after the sort keeps the additive sprites in far-to-near order too.
  for (s16 i = 0; i < n; ++i) {
    BlbrdSprite* s = sort_blbrd[i];
    // A whole-texture sprite has no table entry and so stays in the first sweep whatever its blend
    // value.
    const BlbrdAnimHead* h = s->playMode == BLBRD_PLAY_TEXTURE ? nullptr : anim_head(s);
    const s32 f = h && s->frame >= 0 && s->frame < h->count ? s->frame : 0;
    if (h && h->count > 0 && h->frames[f].blend == 2) {
      alpha_sort_blbrd[i] = s;
      sort_blbrd[i] = nullptr;
    }
  }
  set_standard_2d();
  bool pictures = false;
  for (s16 i = 0; i < n; ++i) {
    BlbrdSprite* s = sort_blbrd[i];
    if (!s) continue;
    // The table falls in depth, so the first sprite below 310 marks the place for H_SeqCharDisp:
    // sprites at 310 or more lie behind its output, the others over it.
    if (!pictures && s->depth < BLBRD_CHARDISP_DEPTH) {
      H_SeqCharDisp();
      pictures = true;
      // Sets the render states again after H_SeqCharDisp and before the remaining sprites.
      set_2d_no_blend();
    }
    RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, RwRenderStateWord(s->smooth ? rwFILTERLINEARMIPLINEAR : rwFILTERNEAREST));
    _H_SeqBlbrd(s);
  }
  // With no nearer sprite to trigger it, the call is made here, so it happens once in each pass.
  if (!pictures) H_SeqCharDisp();
}

// Draws the additive sprites held back by H_SeqBlbrd. Call it in the same frame, before any walk
// frees records, as the table holds plain pointers into the pool.
void H_SeqBlbrd2() {
  set_standard_2d();
  for (s16 i = 0; i < BLB_CNTT; ++i)
    if (alpha_sort_blbrd[i]) _H_SeqBlbrd(alpha_sort_blbrd[i]);
}

void H_SeqNearBlbrd() {
  for (BlbrdSprite* s = h_blbrd2_ptr; s;) {
    BlbrdSprite* next = s->next;
    if (s->state == BLBRD_ST_DEAD) unlink(kNear, s);
    s = next;
  }
  s32 n = 0;
  // Overwrites sort_blbrd but leaves alpha_sort_blbrd and BLB_CNTT alone, so this pass does not
  // disturb H_SeqBlbrd2.
  for (BlbrdSprite* s = h_blbrd2_ptr; s && n < BLBRD_SORT - 1; s = s->next) sort_blbrd[n++] = s;
  sort_blbrd[n] = nullptr;
  // Exchange sort to falling depth, far sprites first; its cost grows with the square of the
  // list's length.
  for (s32 i = 0; i + 1 < n; ++i)
    for (s32 j = i + 1; j < n; ++j)
      if (sort_blbrd[i]->depth < sort_blbrd[j]->depth) Swap(sort_blbrd, s16(i), s16(j));
  set_2d_no_blend();
  for (s32 i = 0; i < n; ++i) _H_SeqBlbrd(sort_blbrd[i]);
}

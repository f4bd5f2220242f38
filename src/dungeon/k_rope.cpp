// The rope gun: the search for a rope post ahead, the shot of the gun model, the two post models and
// the drawn rope ("rope draw"), the rope rebuilt when a visit comes back to it, and the rope walk.
#include "dungeon/k_rope.h"

#include <cmath>
#include <cstdio>

#include "adventure/y_advmes.h"
#include "battle/pending.h"
#include "core/h_snd.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vosttask.h"
#include "dungeon/k_camefct.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_frame.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/k_nego.h"
#include "dungeon/pending.h"
#include "dungeon/k_quadatomic.h"
#include "battle/d_upstat.h"
#include "engine/core/rpclump.h"
#include "engine/core/rpgeometry.h"
#include "engine/core/rpmaterial.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwtexture.h"
#include "state/vost_dat.h"

namespace {

constexpr u32 kCategory = 0x40000;
constexpr u32 kDrawn = 0x8000, kHideAtEnd = 0x2000, kAnimating = 0x800;
constexpr f32 kGunLength = 14.636f;

// Direction 0 is towards -z and 1 towards -x. This matches the dx and dy tables below, where the
// grid's y runs along z.
RwV3d at_of(s32 dir) {
  switch (dir & 3) {
    case 0: return {0, 0, -1};
    case 1: return {-1, 0, 0};
    case 2: return {0, 0, 1};
    default: return {1, 0, 0};
  }
}

u16 map_id() {
  const Hit2DMap* m = k_getDngWk()->hit2d;
  return m ? m->mapId : 0;
}
// Map 0x12, layer 2, x 5, y 9 packs to 0x01220905. The lower 20 bits are laid out as in a post
// cell's param, so unpack serves both. As a stored post, 0 means none.
u32 pack(u16 map, u32 l, u32 x, u32 y) { return u32(map & 0xFFF) << 20 | (l & 15) << 16 | (y & 255) << 8 | (x & 255); }
void unpack(u32 p, u16* l, u16* x, u16* y) {
  *l = u16(p >> 16 & 15);
  *y = u16(p >> 8 & 255);
  *x = u16(p & 255);
}

// The rope's two ends for the gun and the drawing: raised by 1.04, the end pulled back 0.8 and the
// start pushed forward 0.6 along the rope's direction.
void rope_points(const DngRopeState& r, RwV3d* s, RwV3d* e) {
  *s = {r.startPos[0], r.startPos[1] + 1.04f, r.startPos[2]};
  *e = {r.endPos[0], r.endPos[1] + 1.04f, r.endPos[2]};
  // For direction 0, a start at z 0 and an end at z -8 become -0.6 and -7.2: both ends move
  // inwards.
  const RwV3d a = at_of(r.dir);
  e->x -= 0.8f * a.x, e->z -= 0.8f * a.z;
  s->x += 0.6f * a.x, s->z += 0.6f * a.z;
}

// ---- "rope draw" ----

struct RopeDrawWork {
  s32 state;  // 0 waiting for the shot, 1 drawing
  RwV3d start, end;
  RpAtomic* atomic[4];
  RpMaterial* material;
  s32 sound;
};

// idx names two corners at the start and then two at the end, so the texture repeats 30 times
// along the rope whatever its length.
RpAtomic* rope_quad(const RwV3d (&corner)[8], const s32 (&idx)[4], RpMaterial* material) {
  RpGeometry* g = RpGeometryCreate(4, 2, 0x4D);
  if (!g) return nullptr;
  RpMorphTarget* mt = &g->morphTarget[0];
  static constexpr f32 uv[4][2] = {{0, 0}, {0, 1}, {30, 0}, {30, 1}};
  for (s32 i = 0; i < 4; ++i) {
    mt->verts[i] = corner[idx[i]];
    if (g->preLitLum) g->preLitLum[i] = RwRGBA{255, 255, 255, 255};
    if (g->texCoords[0]) g->texCoords[0][i] = RwTexCoords{uv[i][0], uv[i][1]};
  }
  return k_quadAtomic(g, material);
}

ProcWord rope_draw(ProcessRecord* self) {
  auto* w = static_cast<RopeDrawWork*>(self->data);
  if (!w) return PROC_END;
  DngWk* wk = k_getDngWk();
  if (w->state == 0) {
    // The rope stays unseen while the gun's animation runs. Without a live gun it appears on the
    // first step, as for a rope rebuilt by k_recreateRope.
    if (wk->wire && existProcess(wk->wire) && (k_dffGetStatus(wk->wire) & kAnimating)) return PROC_CONTINUE;
    // The posts were hidden by disposeRopePost and become visible together with the rope.
    for (ProcessRecord* m : {wk->pin, wk->hook})
      if (m && existProcess(m)) k_dffSetStatus(m, kDrawn);
    if (w->sound) ReqSe(119);
    w->state = 1;
  }
  for (RpAtomic* a : w->atomic)
    if (a) RpAtomicRender(a);
  return PROC_CONTINUE;
}

void rope_draw_dell(ProcessRecord* self) {
  auto* w = static_cast<RopeDrawWork*>(self->data);
  if (!w) return;
  for (RpAtomic*& a : w->atomic) {
    if (!a) continue;
    // The frame must be fetched while the atomic still exists, since destroying the atomic does
    // not free it.
    RwFrame* f = RpAtomicGetFrame(a);
    RpAtomicDestroy(a);
    if (f) RwFrameDestroy(f);
    a = nullptr;
  }
  if (w->material) RpMaterialDestroy(w->material);
  // Cleared only if it still names this process, so that a newer rope's pointer survives.
  if (k_getDngWk()->ropeDraw == self) k_getDngWk()->ropeDraw = nullptr;
  custom_free(w);
  self->data = nullptr;
}

// Steps 3 and 4 of the posts: the models placed and the rope drawn from the stored positions.
void place_posts(s32 sound) {
  DngWk* wk = k_getDngWk();
  const DngRopeState& r = wk->rope;
  const RwV3d a = at_of(r.dir);
  if (wk->pin && existProcess(wk->pin)) {
    // The start post faces along the rope and the end post back along it.
    k_dffSetRotate(wk->pin, r.dir & 3);
    const RwV3d p{r.startPos[0] + 0.6f * a.x, r.startPos[1], r.startPos[2] + 0.6f * a.z};
    k_dffSetTrans(wk->pin, &p);
  }
  if (wk->hook && existProcess(wk->hook)) {
    k_dffSetRotate(wk->hook, (r.dir + 2) & 3);
    const RwV3d p{r.endPos[0], r.endPos[1], r.endPos[2]};
    k_dffSetTrans(wk->hook, &p);
  }
  // The old rope is removed first, so only one is kept in ropeDraw.
  if (wk->ropeDraw && existProcess(wk->ropeDraw)) killProcess(wk->ropeDraw);
  wk->ropeDraw = nullptr;
  RwV3d s, e;
  rope_points(r, &s, &e);
  wk->ropeDraw = k_createRope(wk->hook && existProcess(wk->hook) ? wk->hook : nullptr, &s, &e, sound);
}

}  // namespace

// The rope is a box of four textured sides without end caps. Its thickness is laid across
// rope.dir, which is read from the dungeon work and not from the two points, so the direction must
// be stored before the call.
ProcessRecord* k_createRope(ProcessRecord* parent, const RwV3d* start, const RwV3d* end, s32 sound) {
  auto* w = static_cast<RopeDrawWork*>(custom_calloc(1, sizeof(RopeDrawWork), kCategory, "k_rope.c", __LINE__));
  if (!w) return nullptr;
  w->start = *start, w->end = *end, w->sound = sound;
  w->material = RpMaterialCreate();
  if (w->material) {
    w->material->color = RwRGBA{255, 255, 255, 255};
    if (RwTexDictionary* d = RwTexDictionaryGetCurrent())
      if (RwTexture* t = RwTexDictionaryFindNamedTexture(d, "s00t22")) RpMaterialSetTexture(w->material, t);
  }
  const s32 dir = k_getDngWk()->rope.dir & 3;
  // A rope along z (directions 0 and 2) gets its width in x, and one along x gets it in z.
  const f32 wx = (dir == 0 || dir == 2) ? 0.05f : 0.0f, wz = (dir == 1 || dir == 3) ? 0.05f : 0.0f;
  RwV3d corner[8];
  const RwV3d* ends[2] = {&w->start, &w->end};
  for (s32 k = 0; k < 2; ++k) {
    const RwV3d& c = *ends[k];
    corner[4 * k + 0] = {c.x + wx, c.y + 0.05f, c.z + wz};
    corner[4 * k + 1] = {c.x - wx, c.y + 0.05f, c.z - wz};
    corner[4 * k + 2] = {c.x + wx, c.y - 0.05f, c.z + wz};
    corner[4 * k + 3] = {c.x - wx, c.y - 0.05f, c.z - wz};
  }
  static constexpr s32 quads[4][4] = {{0, 1, 4, 5}, {0, 2, 4, 6}, {3, 2, 7, 6}, {3, 1, 7, 5}};
  // Without a material no side is made, yet the process still runs and shows the posts.
  for (s32 q = 0; q < 4 && w->material; ++q) w->atomic[q] = rope_quad(corner, quads[q], w->material);
  ProcessRecord* p = regProcess__(parent, 1055, "rope draw", rope_draw, rope_draw_dell, w);
  if (!p) {
    // rope_draw_dell belongs to a registered process, so a failed registration has to release
    // everything by hand.
    for (RpAtomic* a : w->atomic)
      if (a) {
        RwFrame* fr = RpAtomicGetFrame(a);
        RpAtomicDestroy(a);
        if (fr) RwFrameDestroy(fr);
      }
    if (w->material) RpMaterialDestroy(w->material);
    custom_free(w);
  }
  return p;
}

// Looks along the player's facing and returns the packed anchor cell that the post points to, not
// the post's own cell; 0 when there is none.
u32 k_searchRopePost(s32 range) {
  if (St_GetExist(0)) return 0;
  const u16 facing = u16(St_GetDir(0) & 3);
  const u16 layer = St_GetLocalMapId(0);
  const s32 x0 = St_Get2D_X(0), y0 = St_Get2D_Y(0);
  RwV3d from{};
  const bool placed = k_hit2d2V3d(&from, layer, u16(x0), u16(y0)) != 0;
  static constexpr s32 dx[4] = {0, -1, 0, 1}, dy[4] = {-1, 0, 1, 0};
  for (s32 n = 1; n <= range; ++n) {
    const s32 x = x0 + dx[facing] * n, y = y0 + dy[facing] * n;
    // 255 is the largest coordinate that pack can hold.
    if (x < 0 || y < 0 || x > 255 || y > 255) return 0;
    const Hit2DCell* c = k_hit2dGetHitCell(layer, u16(x), u16(y));
    if (!c) return 0;
    // A blocked cell ends the search, so a post behind it is out of reach.
    if (k_searchImpass(layer, u16(x), u16(y), 0)) return 0;
    if (!(c->type & HIT2D_ROPE_POST)) continue;
    u16 al, ax, ay;
    unpack(c->param, &al, &ax, &ay);
    const Hit2DCell* anchor = k_hit2dGetHitCell(al, ax, ay);
    // A post nearer than 3 cells, or one whose anchor fails the direction test, is passed over and
    // the search goes on behind it.
    if (!anchor || !k_diffDir(anchor->param, (facing + 2) & 3) || n < 3) continue;
    // An anchor straight above or below the shooting cell gives the rope no horizontal length to
    // climb along: such a post is passed over.
    RwV3d to{};
    if (!placed || !k_hit2d2V3d(&to, al, ax, ay) || (to.x == from.x && to.z == from.z)) continue;
    return pack(map_id(), al, ax, ay);
  }
  return 0;
}

s32 k_checkRopeGunAnim() {
  ProcessRecord* g = k_getDngWk()->wire;
  return g && existProcess(g) && (k_dffGetStatus(g) & kAnimating) ? 1 : 0;
}

// Turns the packed posts into world positions and places everything anew. startPost, endPost and
// dir must be set beforehand. The posts stay hidden until rope_draw shows them.
void disposeRopePost(s32 sound) {
  DngWk* wk = k_getDngWk();
  DngRopeState& r = wk->rope;
  const RwV3d origin{0, 0, 0};
  for (ProcessRecord* m : {wk->pin, wk->hook})
    if (m && existProcess(m)) {
      k_dffResetStatus(m, kDrawn);
      k_dffSetTrans(m, &origin);
    }
  RwV3d p{};
  u16 l, x, y;
  unpack(r.startPost, &l, &x, &y);
  k_hit2d2V3d(&p, l, x, y);
  r.startPos[0] = p.x, r.startPos[1] = p.y, r.startPos[2] = p.z;
  unpack(r.endPost, &l, &x, &y);
  // Reset so that the start's position cannot linger in the end's.
  p = {};
  k_hit2d2V3d(&p, l, x, y);
  r.endPos[0] = p.x, r.endPos[1] = p.y, r.endPos[2] = p.z;
  place_posts(sound);
}

void k_recreateRope() {
  const DngRopeState& r = k_getDngWk()->rope;
  // Uses the stored positions as they are, without looking the cells up again, and asks for no
  // sound.
  if (r.startPost && r.endPost) place_posts(0);
}

f32 k_ropeGunTilt(f32 c) {
  // The cosine is held to [-1, 1] before its arc is taken: a steep rope tilts the gun, and rounding
  // cannot make the arc undefined.
  if (!(c == c)) return 0.0f;
  const f32 cc = c < -1.0f ? -1.0f : c > 1.0f ? 1.0f : c;
  // In degrees: a cosine of 1 gives 0, 0.5 gives 60.
  return 180.0f * std::acos(cc) / 3.14159265f;
}

// Returns 0 and changes nothing while the gun model is missing or still loading. When no post is
// found it also forgets the previous rope's posts, after which k_recreateRope does nothing.
s32 k_shootRopeGun() {
  DngWk* wk = k_getDngWk();
  if (!wk->wire || !existProcess(wk->wire) || !k_dffCheckReadEnd(wk->wire)) return 0;
  DngRopeState& r = wk->rope;
  r.endPost = k_searchRopePost(5);
  if (!r.endPost) {
    r.startPost = 0;
    return 0;
  }
  r.startPost = pack(map_id(), St_GetLocalMapId(0), St_Get2D_X(0), St_Get2D_Y(0));
  // The direction must be stored before disposeRopePost, which turns the posts and builds the rope
  // from it.
  r.dir = St_GetDir(0) & 3;
  disposeRopePost(1);
  std::printf("st---> %f %f %f\n", double(r.startPos[0]), double(r.startPos[1]), double(r.startPos[2]));
  std::printf("ed---> %f %f %f\n", double(r.endPos[0]), double(r.endPos[1]), double(r.endPos[2]));
  // Taken from the cell positions that disposeRopePost has just filled in, not from the shifted
  // rope ends; frameMoveOnRope derives its climb per step from it.
  for (s32 i = 0; i < 3; ++i) r.delta[i] = r.endPos[i] - r.startPos[i];
  RwV3d s, e;
  rope_points(r, &s, &e);
  RwV3d u{e.x - s.x, e.y - s.y, e.z - s.z};
  const f32 len = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
  // Two coinciding ends would divide by zero; the vector then stays zero.
  if (len > 0.0f) u.x /= len, u.y /= len, u.z /= len;
  const RwV3d a = at_of(r.dir);
  // The cosine between the rope and the level heading: 1 for a level rope, smaller the steeper it
  // is.
  const f32 c = u.x * a.x + u.y * a.y + u.z * a.z;
  const f32 tilt = k_ropeGunTilt(c);
  const RwV3d origin{0, 0, 0};
  // The gun is turned and tilted at the origin and gets its real position only afterwards.
  k_dffSetTrans(wk->wire, &origin);
  k_dffSetRotate(wk->wire, (r.dir + 1) & 3);
  const RwV3d right = at_of((r.dir + 3) & 3);
  k_dffRotate(wk->wire, &right, -tilt);
  // The level part of the gun's length. The gun is set back from the rope's end by this much
  // towards the start, along x for odd directions and along z for even ones.
  const f32 reach = kGunLength * c;
  RwV3d at{s.x, 0.0f, s.z};
  if (r.dir & 1) at.x = e.x + reach * (e.x - s.x < 0 ? 1.0f : -1.0f);
  else at.z = e.z + reach * (e.z - s.z < 0 ? 1.0f : -1.0f);
  // The remaining side of the right triangle: with a cosine of 0.8 the reach is about 11.71 and
  // the drop about 8.78. Rounding may push the difference just below zero, hence the test before
  // the root.
  const f32 under = kGunLength * kGunLength - reach * reach;
  at.y = e.y - std::sqrt(under > 0.0f ? under : 0.0f);
  k_dffSetTrans(wk->wire, &at);
  k_dffSetAnimKeyFrame(wk->wire, 0.2f);
  // The animating bit set here is what rope_draw waits on and what keeps the dungeon pad silent
  // during the shot.
  k_dffSetStatus(wk->wire, kDrawn | kHideAtEnd | kAnimating);
  ReqSe(118);
  SetPlayerSpMatter(37);
  return 1;
}

// Prepares one step along the rope by filling in the target, the frame count and the state. NONE
// means the move is not a rope step, WAIT that equipped arms are not yet stable or the body stack
// is still busy.
s32 frameMoveOnRope(ProcessRecord* frame, s32 dir, s32 frames) {
  FrameCtrl* f = k_frameGetCtrl(frame);
  if (!f || St_GetExist(0) || f->state >= 4) return ROPE_MOVE_NONE;
  if (D_ARMCTL_IsEquipArms() && (!D_ARMCTL_IsStable() || D_BDYCTL_SyncStack() != 0)) return ROPE_MOVE_WAIT;
  DngWk* wk = k_getDngWk();
  const DngRopeState& r = wk->rope;
  const u16 e = f->entity;
  const s32 facing = St_GetDir(e) & 3;
  RwV3d pos{};
  k_frameGetTrans(frame, &pos);
  f->startPos = f->targetPos = pos;
  s32 x = St_Get2D_X(e), y = St_Get2D_Y(e);
  const u16 l = St_GetLocalMapId(e);
  bool mounted = false;
  // The rope can be entered at the start post facing along it, or at the end post facing back, and
  // only by moving forwards. With a rope of direction 3, the end post needs facing and move 1.
  if (!(f->status & FRAME_ON_ROPE)) {
    const s32 post = k_hit2dSearchRopePost(map_id(), l, u16(x), u16(y));
    const s32 ropeDir = r.dir & 3, back = (r.dir + 2) & 3;
    if (post == 1 && facing == ropeDir && dir == ropeDir) std::printf("start post\n");
    else if (post == 2 && facing == back && dir == back) std::printf("end post\n");
    else return ROPE_MOVE_NONE;
    // Gravity is taken off so that it does not act on the player while on the rope.
    f->status = (f->status & ~FRAME_GRAVITY) | FRAME_ON_ROPE;
    mounted = true;
  }
  // On the rope only forward and backward steps count. A player who has just mounted passes this
  // test, since the mount already required dir to equal facing.
  if (dir != facing && dir != ((facing + 2) & 3)) return ROPE_MOVE_NONE;
  static constexpr s32 dx[4] = {0, -1, 0, 1}, dy[4] = {-1, 0, 1, 0};
  x += dx[dir], y += dy[dir];
  f->targetLmap = l;
  f->targetX = u16(x);
  f->targetY = u16(y);
  f->moveDir = u16(dir);
  const RwV3d a = at_of(dir);
  // One cell is 2 units wide, in step with the single cell added to the grid position above.
  f->targetPos.x += 2.0f * a.x;
  f->targetPos.z += 2.0f * a.z;
  const f32 ddy = std::fabs(r.delta[1]);
  // The rope runs along one axis, so the level length is the x difference or, if that is zero, the
  // z difference.
  const f32 horizontal = r.delta[0] != 0.0f ? std::fabs(r.delta[0]) : std::fabs(r.delta[2]);
  std::printf("-->%f %f\n", double(r.delta[1]), double(horizontal));
  // The height is shared out over the cells: a rise of 3 over a length of 8, which is 4 cells,
  // gives 0.75 a step.
  const f32 step = horizontal > 0.0f ? ddy / (horizontal / 2.0f) : 0.0f;
  // Along the rope's direction the walk climbs when the start is not the higher end.
  const bool alongRope = dir == (r.dir & 3);
  // With the start at height 2 and the end at 5, a step along the rope rises and a step against it
  // sinks; with the heights swapped it is the other way round.
  const bool towardsHigher = alongRope == (r.startPos[1] <= r.endPos[1]);
  f->targetPos.y += towardsHigher ? step : -step;
  f->framesLeft = f->framesTotal = frames > 1 ? frames : 1;
  // Only the mounting step claims the camera mode and creates the turned-down camera; the
  // following steps go straight to state 6.
  if (mounted) {
    k_negoSetActive(wk->nego, NEGO_CAMERA);
    f->side = createTurndownCamera(frame, CameraA, 30, 0, 0.5f);
    f->state = 5;
  } else {
    f->state = 6;
  }
  ReqSe(120);
  k_frameStepBookkeeping(frame);
  D_UPSTAT_Start(dir == facing ? (mounted ? 12 : 1) : 3, 0);
  D_ARMCTL_TakeArms();
  return ROPE_MOVE_TAKEN;
}

// The follow camera and its floor tilt, and the scripted move and round cameras.
#include "dungeon/k_camera.h"

#include <cmath>

#include "battle/pending.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vosttask.h"
#include "dungeon/k_collision.h"
#include "dungeon/k_nego.h"
#include "dungeon/pending.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwframe.h"
#include "engine/plugins/rpcollis.h"

// Indexed by event camera number. k_createMoveCamera takes only the position from an entry, not
// its direction.
RwMatrix dungeonEventCamera[DNG_EVENT_CAMERAS];

namespace {

// SAMPLE CONTENT: the event cameras. 1 and 2 look at area 62's door to area 63 (cell (6, 0) of the
// hall), from the hall and from in front of it; 0 is never shown (it puts the camera back on the
// player) and the others, which no sample script uses, look north along the hall from its south end.
RwMatrix lookAt(RwV3d from, RwV3d to) {
  auto unit = [](RwV3d v) {
    // A zero length would divide by zero, so from and to must differ, and the view must not run
    // straight up or down, where the cross product with (0, 1, 0) vanishes.
    const f32 l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return RwV3d{v.x / l, v.y / l, v.z / l};
  };
  auto cross = [](RwV3d a, RwV3d b) {
    return RwV3d{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  };
  RwMatrix m{};
  m.at = unit(RwV3d{to.x - from.x, to.y - from.y, to.z - from.z});
  m.right = unit(cross(RwV3d{0.0f, 1.0f, 0.0f}, m.at));
  m.up = cross(m.at, m.right);
  m.pos = from;
  m.flags = rwMATRIXTYPEORTHONORMAL;
  return m;
}

[[maybe_unused]] const bool eventCamerasSet = [] {
  for (RwMatrix& m : dungeonEventCamera) m = lookAt(RwV3d{10.0f, 1.6f, 20.0f}, RwV3d{10.0f, 1.6f, 0.0f});
  RwMatrixSetIdentity(&dungeonEventCamera[0]);
  dungeonEventCamera[1] = lookAt(RwV3d{6.0f, 2.6f, 8.0f}, RwV3d{12.0f, 1.2f, 0.0f});
  dungeonEventCamera[2] = lookAt(RwV3d{12.0f, 1.6f, 5.0f}, RwV3d{12.0f, 1.2f, 0.0f});
  return true;
}();

}  // namespace

namespace {

constexpr u32 kCategory = 0x40000;
constexpr f32 kPi = 3.14159265f;
// Where the second frame sits under the player's frame: 0.9 up and 1 back along z.
const RwV3d kSecondRest{0.0f, 0.9f, -1.0f};
const RwV3d kRight{1.0f, 0.0f, 0.0f};

CameraCtrlWork* ctrl(ProcessRecord* p) { return p ? static_cast<CameraCtrlWork*>(getProcessData(p)) : nullptr; }

RwFrame* mainCameraFrame() {
  RwCamera* c = getVostCameraA();
  return c ? RwCameraGetFrame(c) : nullptr;
}

// The player's place: where the frame the second frame hangs under stands in the world.
bool playerPosition(RwFrame* player, RwV3d* out) {
  if (!player) return false;
  *out = RwFrameGetLTM(player)->pos;
  return true;
}

// The second frame faces the floor's angle about its own right axis, where it stands.
void setTilt(RwFrame* f, f32 degrees) {
  RwMatrix* m = RwFrameGetMatrix(f);
  // rwCOMBINEREPLACE overwrites the whole matrix, position included, so the position is kept and
  // put back.
  const RwV3d pos = m->pos;
  RwMatrixRotate(m, &kRight, degrees, rwCOMBINEREPLACE);
  m->pos = pos;
  RwMatrixUpdate(m);
  RwFrameUpdateObjects(f);
}

// The turn is relative to the last known floor angle, which takes the new value at once. From 0 to
// 20 degrees in 10 frames, the controller then turns 2 a frame. At least one frame is kept because
// the controller divides by framesLeft.
void startTilt(CameraCtrlWork* w, f32 angle, s32 frames) {
  w->tiltTarget = angle - w->floorAngle;
  w->tilted = 0.0f;
  w->framesLeft = frames < 1 ? 1 : frames;
  w->floorAngle = angle;
  w->state = 2;
}

// State 1 watches the floor. State 2 plays out a tilt and does not look at the floor again until
// it is done.
ProcWord cameraControler(ProcessRecord* self) {
  CameraCtrlWork* w = ctrl(self);
  if (!w || !w->second) return PROC_CONTINUE;
  if (w->state == 1) {
    RwV3d pos;
    f32 angle = 0.0f;
    if (!playerPosition(RwFrameGetParent(w->second), &pos) || !getFloorAngle(&pos, &angle)) return PROC_CONTINUE;
    const f32 diff = angle - w->floorAngle;
    // Up to 5 degrees the tilt is set outright. A larger change takes half as many frames as its
    // whole degrees, so 21 takes 10 frames.
    if (std::fabs(diff) <= 5.0f) {
      setTilt(w->second, angle);
      w->floorAngle = angle;
    } else {
      startTilt(w, angle, s32(std::trunc(std::fabs(diff))) / 2);
    }
    return PROC_CONTINUE;
  }
  if (w->state == 2) {
    const f32 step = (w->tiltTarget - w->tilted) / f32(w->framesLeft);
    w->tilted += step;
    // Preconcatenation turns in the frame's own space, so its position stays.
    RwFrameRotate(w->second, &kRight, step, rwCOMBINEPRECONCAT);
    --w->framesLeft;
    if (w->framesLeft < 1) {
      H_ChgColorCmdIconDraw(k_dngGetCmdIconProc(), 3, k_checkJumpButton() ? 0 : 1);
      w->state = 1;
    }
  }
  return PROC_CONTINUE;
}

void cameraControlerDell(ProcessRecord* self) {
  CameraCtrlWork* w = ctrl(self);
  if (!w) return;
  if (w->second) {
    RwFrame* cam = mainCameraFrame();
    // A scripted camera may have taken the main camera off the rig already. If it still hangs
    // here, it has to come off before its parent is destroyed.
    if (cam && RwFrameGetParent(cam) == w->second) RwFrameRemoveChild(cam);
    if (RwFrameGetParent(w->second)) RwFrameRemoveChild(w->second);
    RwFrameDestroy(w->second);
  }
  custom_free(w);
  self->data = nullptr;
}

// Takes the main camera off the rig for a scripted camera.
void detachCamera(RwFrame* cam) {
  // moveCameraDell clears this same 2 when the camera returns to the player.
  k_negoSetActive(k_dngNegotiator(), 2);
  RwFrameRemoveChild(cam);
  D_UPSTAT_StartFreeCamera();
}

// The camera controller a scripted camera hangs under (its parent, or the dungeon's).
CameraCtrlWork* rigOf(ProcessRecord* parent) {
  // The destructor identifies the kind of process, so that ctrl is given a parent only when its
  // data is a CameraCtrlWork.
  if (parent && parent->dell == cameraControlerDell) return ctrl(parent);
  return ctrl(k_dngGetCameraCtrl());
}

// The rest offset is added along the world axes, whichever way the player faces. Without a player
// frame the result is the offset alone.
RwV3d playerCameraSpot(CameraCtrlWork* rig) {
  RwV3d p{0, 0, 0};
  if (rig && rig->second) playerPosition(RwFrameGetParent(rig->second), &p);
  return RwV3d{p.x + kSecondRest.x, p.y + kSecondRest.y, p.z + kSecondRest.z};
}

void putPosition(RwFrame* f, const RwV3d& p) {
  RwMatrix* m = RwFrameGetMatrix(f);
  m->pos = p;
  RwMatrixUpdate(m);
  RwFrameUpdateObjects(f);
}

// Moves the position and leaves the direction alone. Each frame covers 1/framesLeft of the
// remaining way, so 10 units in 5 frames is 2 each, and the last one writes the target itself so
// that no rounding remains. A count of 0 or less jumps there on the first call.
ProcWord moveCamera(ProcessRecord* self) {
  auto* w = static_cast<MoveCameraWork*>(getProcessData(self));
  if (!w || w->state == 1) return PROC_END;
  RwFrame* cam = mainCameraFrame();
  if (!cam) return PROC_END;
  if (w->framesLeft <= 1) {
    putPosition(cam, w->target);
    w->state = 1;
    return PROC_CONTINUE;
  }
  const RwV3d p = RwFrameGetMatrix(cam)->pos;
  const f32 n = f32(w->framesLeft);
  putPosition(cam, {p.x + (w->target.x - p.x) / n, p.y + (w->target.y - p.y) / n, p.z + (w->target.z - p.z) / n});
  --w->framesLeft;
  return PROC_CONTINUE;
}

void moveCameraDell(ProcessRecord* self) {
  auto* w = static_cast<MoveCameraWork*>(getProcessData(self));
  RwFrame* cam = mainCameraFrame();
  // A move to an event camera leaves the main camera off the rig, so a later move with 0 is needed
  // to hang it back.
  if (w && cam && !RwFrameGetParent(cam) && w->eventCamera == 0) {
    D_UPSTAT_EndFreeCamera();
    // The second frame carries the place and the tilt, so the camera's own matrix must be identity
    // under it.
    RwFrameSetIdentity(cam);
    CameraCtrlWork* rig = rigOf(self->parent);
    if (rig && rig->second) RwFrameAddChild(rig->second, cam);
    RwFrameUpdateObjects(cam);
    k_negoClearActive(k_dngNegotiator(), 2);
  }
  if (w) custom_free(w);
  self->data = nullptr;
}

// A turn about a world axis through the frame's own place.
void turnInPlace(RwFrame* f, const RwV3d& axis, f32 degrees) {
  RwMatrix* m = RwFrameGetMatrix(f);
  const RwV3d pos = m->pos;
  // Postconcatenation turns about the world origin and would swing the position round it, hence
  // the zero while turning.
  m->pos = RwV3d{0, 0, 0};
  RwMatrixRotate(m, &axis, degrees, rwCOMBINEPOSTCONCAT);
  m->pos = pos;
  RwMatrixUpdate(m);
}

ProcWord roundCamera(ProcessRecord* self) {
  auto* w = static_cast<RoundCameraWork*>(getProcessData(self));
  if (!w || w->state == 1) return PROC_END;
  RwFrame* cam = mainCameraFrame();
  if (!cam) return PROC_END;
  if (w->framesLeft < 1) {
    w->state = 1;
    return PROC_CONTINUE;
  }
  const RwV3d axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // Each frame turns a share about z, then y, then x: 90 degrees in 30 frames is 3 each. With
  // several axes, these interleaved small turns differ from three full turns made one after
  // another, so the frame count affects the final direction.
  for (s32 i = 2; i >= 0; --i) {
    const f32 step = (w->target[i] - w->turned[i]) / f32(w->framesLeft);
    turnInPlace(cam, axes[i], step);
    w->turned[i] += step;
  }
  RwFrameUpdateObjects(cam);
  if (--w->framesLeft < 1) w->state = 1;
  return PROC_CONTINUE;
}

// Unlike moveCameraDell, this leaves the main camera where the turn ended, off the rig.
void freeData(ProcessRecord* self) {
  if (void* w = getProcessData(self)) custom_free(w);
  self->data = nullptr;
}

}  // namespace

// The new second frame has no parent yet. Until it is hung under the player's frame, the
// controller finds no player position and leaves the tilt alone.
ProcessRecord* k_createCameraCtrl(ProcessRecord* parent) {
  auto* w = static_cast<CameraCtrlWork*>(custom_calloc(1, sizeof(CameraCtrlWork), kCategory, "k_camera.cpp", __LINE__));
  if (!w) return nullptr;
  w->state = 1;
  w->second = RwFrameCreate();
  if (!w->second) {
    custom_free(w);
    return nullptr;
  }
  ProcessRecord* p = regProcess__(parent, 10, "camera controler", cameraControler, cameraControlerDell, w);
  if (!p) {
    RwFrameDestroy(w->second);
    custom_free(w);
    return nullptr;
  }
  putPosition(w->second, kSecondRest);
  if (RwFrame* cam = mainCameraFrame()) {
    if (RwFrameGetParent(cam)) RwFrameRemoveChild(cam);
    RwFrameAddChild(w->second, cam);
  }
  return p;
}

RwFrame* k_cameraGetSecondFrame(ProcessRecord* camera) {
  CameraCtrlWork* w = ctrl(camera);
  return w ? w->second : nullptr;
}

RwFrame* k_cameraGetPlayerFrame(ProcessRecord* camera) {
  CameraCtrlWork* w = ctrl(camera);
  return w && w->second ? RwFrameGetParent(w->second) : nullptr;
}

// Probes the floor 0.7 ahead of and 0.7 behind the player, from the position's height down to 6
// below, and measures the slope between the two hits against the player's backward direction.
s32 getFloorAngle(const RwV3d* position, f32* angle) {
  if (!position || !angle) return 0;
  RwFrame* player = k_cameraGetPlayerFrame(k_dngGetCameraCtrl());
  RwV3d a{0, 0, 1};
  if (player) a = RwFrameGetLTM(player)->at;
  if (RwV3dNormalize(&a, &a) == 0.0f) return 0;
  const RwV3d b{-a.x, -a.y, -a.z};
  RwV3d front, back;
  RwLine probe;
  probe.start = RwV3d{position->x + 0.7f * a.x, position->y + 0.7f * a.y, position->z + 0.7f * a.z};
  probe.end = RwV3d{probe.start.x, probe.start.y - 6.0f, probe.start.z};
  // A probe that finds no floor gives no angle: the camera keeps its tilt.
  if (!k_collisionLine(&probe, &front)) return 0;
  probe.start = RwV3d{position->x + 0.7f * b.x, position->y + 0.7f * b.y, position->z + 0.7f * b.z};
  probe.end = RwV3d{probe.start.x, probe.start.y - 6.0f, probe.start.z};
  if (!k_collisionLine(&probe, &back)) return 0;
  RwV3d s{back.x - front.x, back.y - front.y, back.z - front.z};
  RwV3d r{-a.x / 2.0f, -a.y / 2.0f, -a.z / 2.0f};
  if (RwV3dNormalize(&s, &s) == 0.0f || RwV3dNormalize(&r, &r) == 0.0f) return 0;
  // The cosine is held to [-1, 1] before it is turned into an angle, so that rounding cannot leave it
  // undefined, and every slope gives its angle.
  f32 c = RwV3dDotProduct(&s, &r);
  c = c > 1.0f ? 1.0f : c < -1.0f ? -1.0f : c;
  f32 deg = 180.0f * std::acos(c) / kPi;
  if (!std::isfinite(deg)) deg = 0.0f;
  // A floor higher in front gives a negative angle, and half of the slope is returned: a rise of
  // 1.4 over the 1.4 between the probes is 45 degrees and yields -22.5.
  if (front.y > back.y) deg = -deg;
  *angle = deg / 2.0f;
  return 1;
}

// Unlike the controller's own check, this starts a tilt however small the difference is, with the
// caller's frame count.
s32 k_cameraRotateAdjust(ProcessRecord* camera, const RwV3d* position, s32 frames) {
  CameraCtrlWork* w = ctrl(camera);
  f32 angle = 0.0f;
  if (!w || !getFloorAngle(position, &angle)) return 0;
  startTilt(w, angle, frames);
  return 1;
}

ProcessRecord* k_createMoveCamera(ProcessRecord* parent, s32 eventCamera, s32 frames) {
  auto* w = static_cast<MoveCameraWork*>(custom_calloc(1, sizeof(MoveCameraWork), kCategory, "k_camera.cpp", __LINE__));
  if (!w) return nullptr;
  RwFrame* cam = mainCameraFrame();
  // A camera that is already free stays where the last scripted camera left it, so moves can
  // follow one another.
  if (cam && RwFrameGetParent(cam)) detachCamera(cam);
  // A number outside the table's 1-34 goes to the player, as 0 does.
  const bool event = eventCamera >= 1 && eventCamera < DNG_EVENT_CAMERAS;
  w->eventCamera = event ? eventCamera : 0;
  w->target = event ? dungeonEventCamera[eventCamera].pos : playerCameraSpot(rigOf(parent));
  w->framesLeft = frames;
  ProcessRecord* p = regProcess__(parent, 10, "move camera", moveCamera, moveCameraDell, w);
  if (!p) custom_free(w);
  return p;
}

ProcessRecord* k_createRoundCamera(ProcessRecord* parent, s32 frames, f32 x, f32 y, f32 z) {
  auto* w =
      static_cast<RoundCameraWork*>(custom_calloc(1, sizeof(RoundCameraWork), kCategory, "k_camera.cpp", __LINE__));
  if (!w) return nullptr;
  RwFrame* cam = mainCameraFrame();
  // Off the rig, the camera's own matrix counts as its world place, so it is first set to the
  // player's spot. A camera already free turns where it stands.
  if (cam && RwFrameGetParent(cam)) {
    detachCamera(cam);
    putPosition(cam, playerCameraSpot(rigOf(parent)));
  }
  w->framesLeft = frames;
  w->target[0] = x;
  w->target[1] = y;
  w->target[2] = z;
  ProcessRecord* p = regProcess__(parent, 10, "round camera", roundCamera, freeData, w);
  if (!p) custom_free(w);
  return p;
}

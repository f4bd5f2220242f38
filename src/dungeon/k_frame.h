// The player frame controller ("frame controler"): it moves one status entity over the hit map in whole
// cells (steps, turns, climbs, jumps, knock-backs, falls), each animated over a number of frames, from
// command words queued by the pad, the scripts, traps, examination and battle. It owns the frame the
// player model, the follow camera and the weapons hang from and keeps the entity's cell, facing and
// position in the status store in step with it.
#pragma once
#include "engine/core/rwcore.h"
#include "platform/types.h"

struct ProcessRecord;
struct Hit2DMap;
struct Hit2DCell;

constexpr s32 FRAME_QUEUE_MAX = 64;

// Command words: kind << 16 | argument (the frames of the action; for a jump frames << 8 | cells, for
// a knock-back the cells in the low byte).
enum : u32 {
  FCMD_FORWARD = 1, FCMD_LEFT = 2, FCMD_BACK = 3, FCMD_RIGHT = 4, FCMD_UP = 5, FCMD_DOWN = 6,
  FCMD_SIDE_FORWARD = 7, FCMD_SIDE_LEFT = 8, FCMD_SIDE_BACK = 9, FCMD_SIDE_RIGHT = 10,
  FCMD_TURN_LEFT = 11, FCMD_TURN_RIGHT = 12, FCMD_TURN_AROUND = 13,
  FCMD_FREE_FORWARD = 14, FCMD_FREE_LEFT = 15, FCMD_FREE_BACK = 16, FCMD_FREE_RIGHT = 17,
  FCMD_FREE_UP = 18, FCMD_FREE_DOWN = 19,
  FCMD_SCRIPT_FORWARD = 20, FCMD_SCRIPT_BACK = 21,
  FCMD_JUMP = 22,
  FCMD_KNOCK_BACK = 23,  // 23-26: towards facing + 0 ... + 3
};
constexpr u32 frameCommand(u32 kind, u32 arg) { return kind << 16 | (arg & 0xFFFF); }

// Status bits.
enum : u32 {
  FRAME_GRAVITY = 0x80000000u,
  FRAME_CLIMBING = 0x40000000u,
  FRAME_JUMPING = 0x20000000u,
  FRAME_ON_ROPE = 0x10000000u,
  FRAME_FALL_EXPECTED = 0x08000000u,
  FRAME_KNOCKED_BACK = 0x04000000u,
  FRAME_TURNDOWN_AT_END = 0x02000000u,
  FRAME_NO_PASSAGE_CAMERA = 0x01000000u,
  FRAME_NO_WALK_CAMERA = 0x00800000u,
  FRAME_NO_STEP_COUNT = 0x00400000u,
  FRAME_LEDGE_DROP = 0x00200000u,
  FRAME_LANDING_SHAKE = 0x00100000u,
  FRAME_SMALL_STEP = 0x00080000u,
  FRAME_TURNING = 0x2u,
  FRAME_MOVING = 0x1u,
};

// Key-action bits of the latest action.
enum : u32 {
  KEY_SIDE_STEP_0 = 1,  // 1 << facing for a side-step
  KEY_FAST_STEP = 16,
  KEY_FAST_SIDE_STEP = 32,
  KEY_JUMP = 64,
  KEY_FOURTH_LEFT_TURN = 128,
  KEY_FOURTH_RIGHT_TURN = 256,
};

struct FrameCtrl {
  s32 state;  // 0-2 settling, 3 idle, 4 waits for a camera, 5-7 step and turn, 8-10 jump and knock-back
  u32 status;
  RwV3d startPos;
  RwV3d targetPos;
  u16 targetX, targetY, targetLmap;
  u16 moveDir;
  s32 followHeight;
  s16 jumpStepX, jumpStepY;
  s32 jumpCellsLeft;
  f32 turnAngle;
  f32 turned;
  s32 framesLeft;
  s32 framesTotal;
  s32 commandNum;
  u32 queue[FRAME_QUEUE_MAX];
  u32 lastCommand;
  Hit2DCell* ownCell;
  s32 startCellClimbing;
  u16 entity;
  RwFrame* frame;
  f32 heightOffset;
  Hit2DMap* hit2d;
  s32 floorContact;
  ProcessRecord* side;     // the passage's turn-down camera or the jump's blur
  ProcessRecord* landing;  // the effect of a jump's landing
  s32 blurAlpha;
  u32 keyAction;
  u16 leftTurns, rightTurns;
  u32 noActionStart;
  s32 walkCount;
  s32 stepCounter;
  u16 logGmap, logLmap, logX, logY;
  s32 reportPending;
  s32 fallDamage;
  ProcessRecord* process;  // the controller's own process
  u32 iconFirst;           // the first thing the examine icon last found in front (0: none)
};

// Move codes of k_frameGetMoveStat in the idle states.
constexpr s32 FRAME_MOVE_IDLE = 14;

ProcessRecord* k_createFrameCtrl_(ProcessRecord* parent, u16 entity, s32 debug, f32 heightOffset);
FrameCtrl* k_frameGetCtrl(ProcessRecord* frame);
// 1 taken, 0 refused (the queue is full, or not empty and force is 0).
s32 k_frameRegistCommand(ProcessRecord* frame, u32 command, s32 force);
u32 k_frameGetPrevCommand(ProcessRecord* frame);
RwFrame* k_frameGetRwFrame(ProcessRecord* frame);
void k_frameGetTrans(ProcessRecord* frame, RwV3d* out);
void k_frameSetHit2D(ProcessRecord* frame, Hit2DMap* map);
void k_frameSetLookat(ProcessRecord* frame, s32 dir);
u32 k_frameGetStatus(ProcessRecord* frame);
void k_frameSetStatus(ProcessRecord* frame, u32 bits);
void k_frameResetStatus(ProcessRecord* frame, u32 bits);
s32 k_frameGetMoveStat(ProcessRecord* frame);
s32 k_frameGetMoveDisableStat(ProcessRecord* frame);
s32 k_frameAdjustHit2D(ProcessRecord* frame);
void k_frameAdjustV3d(ProcessRecord* frame);
Hit2DCell* k_frameGetHit2dCell_L(ProcessRecord* frame, s32 x, s32 y);
Hit2DCell* k_frameGetSideCell_L(ProcessRecord* frame, s32 side);
void k_frameGetRelativePos(ProcessRecord* frame, s32 relDir, s32 count, u16* layer, u16* x, u16* y);
u32 k_frameGetKeyAction(ProcessRecord* frame);
u32 k_frameGetNoActionTime(ProcessRecord* frame);
void k_frameClearNoActionTime(ProcessRecord* frame);
s32 k_frameGetWalkCount(ProcessRecord* frame);
void k_frameSetWalkCount(ProcessRecord* frame, s32 n);
void k_frameSetPositionLog(ProcessRecord* frame, u16 gmap, u16 lmap, u16 x, u16 y);
// The bookkeeping of an accepted step of the player (a rope step's too): the panel's action word, the
// no-action start, the key action and turn counts, the walk skill, count and bad-status tick.
void k_frameStepBookkeeping(ProcessRecord* frame);

// Jumps, knock-backs and falls.
void k_localJumpCheck(ProcessRecord* frame);
s32 k_frameCheckJump(ProcessRecord* frame, s32 dir, s32 cells);
s32 k_checkJumpButton();

// ---- shared by the controller's own files ----
namespace frame_detail {
// The cell helpers read the controller's own map.
Hit2DCell* cell(const FrameCtrl* f, s32 layer, s32 x, s32 y);
Hit2DCell* entity_cell(const FrameCtrl* f);
bool is_link(const Hit2DCell* c);
bool is_climb(const Hit2DCell* c);
bool climbs_up(const Hit2DCell* c);
s32 climb_dir(const Hit2DCell* c);
u32 special_kind(const Hit2DCell* c);
bool wall_broken(const FrameCtrl* f);
// A special cell of kind 4 without the exit bit whose wall is still standing: a pit in falls and
// climbs.
bool standing_pit(const FrameCtrl* f, const Hit2DCell* c);
bool in_battle();
void unpack(u32 word, u16* layer, u16* x, u16* y);
void set_position(FrameCtrl* f, const RwV3d& pos);
RwV3d position(const FrameCtrl* f);
void set_cell(FrameCtrl* f, u16 layer, u16 x, u16 y);
void remove_head(FrameCtrl* f);
u32 head_kind(const FrameCtrl* f);
void report_position(FrameCtrl* f, bool conditional);
void bookkeeping(FrameCtrl* f, u32 keyAction);
void refresh_icon(FrameCtrl* f);
s32 fall_damage(f32 from, f32 to);
void apply_fall_damage(FrameCtrl* f);
ProcessRecord* self_of(const FrameCtrl* f);

s32 frameJump(FrameCtrl* f, s32 dir, s32 frames, s32 cells);
s32 frameKnockBack(FrameCtrl* f, s32 dir, s32 cells);
void jumpFlight(FrameCtrl* f, bool knockBack);
void gravityStep(FrameCtrl* f);
void localJumpCheck(FrameCtrl* f);
// The values kept for the one controller outside its record.
struct FallState {
  f32 jumpArc;
  f32 knockArc;
  f32 fallScale;
  s32 notFalling;
};
FallState& fall_state();
}  // namespace frame_detail

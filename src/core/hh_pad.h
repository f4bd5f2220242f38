// Controller records: the pad service fills pADiNFO once per frame; the scheduler copies it into
// padinfo (or a neutral copy) before each process runs. Game code reads padinfo only.
#pragma once
#include "platform/types.h"

enum : u16 {
  PAD_L2 = 0x0001, PAD_R2 = 0x0002, PAD_L1 = 0x0004, PAD_R1 = 0x0008,
  PAD_TRIANGLE = 0x0010, PAD_CIRCLE = 0x0020, PAD_CROSS = 0x0040, PAD_SQUARE = 0x0080,
  PAD_SELECT = 0x0100, PAD_L3 = 0x0200, PAD_R3 = 0x0400, PAD_START = 0x0800,
  PAD_UP = 0x1000, PAD_RIGHT = 0x2000, PAD_DOWN = 0x4000, PAD_LEFT = 0x8000,
};

struct PadInfo {
  u16 mode;       // the controller mode last applied
  u16 portState;  // 0 detect, 1 mode change sent, 3 actuators, 4 alignment sent, 5 ready
  u16 reqMode;
  u16 port;
  u16 slot;
  u16 held;
  u16 pressed;
  u16 previous;
  u16 repeat;
  u16 foldHeld;
  u16 foldPressed;
  u16 foldPrevious;
  u8 lx, ly, rx, ry;
  u8 repeatCount[12];
  u16 motor0, motor1;
  u16 motor0Sent, motor1Sent;
};

extern PadInfo pADiNFO[2];
extern PadInfo padinfo[2];

// Vibration state of controller 0.
extern u16 pad_act_mode;   // 0 not started, 1 idle, 2 playing
extern u16 pad_act_tmr;    // frames left in the pattern
extern u16 pad_act_tmr2;   // frames left in the on or off phase
extern u16 pad_act_wait;   // frames on
extern u16 pad_act_wait2;  // frames off
extern u16 pad_act_depth;  // motor value while on
extern u16 pad_act_flg;    // 1 while the motors are on

void HH_PadInit();
void HH_PadControl();
void H_PadWork(PadInfo* pad);
void HH_PadTrgMake(PadInfo* pad);
s32 h_req_pad_act(s32 total, s32 depth, s32 on, s32 off);
void h_stop_pad_act();
void h_seq_pad_act();

// Controller input and vibration over the console's pad library. Only controller 0 gives input to
// the game; controller 1 is read and then muted.
#include "core/hh_pad.h"

#include <cstring>

#include "platform/pad/pad.h"
#include "state/vost_dat.h"

PadInfo pADiNFO[2];
PadInfo padinfo[2];

u16 pad_act_mode;
u16 pad_act_tmr;
u16 pad_act_tmr2;
u16 pad_act_wait;
u16 pad_act_wait2;
u16 pad_act_depth;
u16 pad_act_flg;

namespace {

// The pad library goes on writing to these buffers after the ports are opened, so they have to be
// static, and it needs them on a 64-byte boundary.
alignas(64) u8 H_PadDmaBuffer[256];
alignas(64) u8 H_PadDmaBuffer2[256];
alignas(16) u8 rdata[32];

const u8 kActAlign[6] = {0, 1, 0xFF, 0xFF, 0xFF, 0xFF};

// Entry i uses repeatCount[i], so this table, that array and the loop in HH_PadTrgMake must keep
// the same length.
const u16 kRepeatButtons[12] = {PAD_UP, PAD_DOWN, PAD_LEFT, PAD_RIGHT, PAD_L1, PAD_L2,
                                PAD_R1, PAD_R2,   PAD_CIRCLE, PAD_CROSS, PAD_TRIANGLE, PAD_SQUARE};
constexpr u8 REPEAT_FIRST = 20;
constexpr u8 REPEAT_NEXT = 5;

// The detection step of a record that has just been found by the library.
void detect(PadInfo* pad, s32 lib) {
  // Differs from any byte-sized motor value, so state 5 sends the current values again to a
  // controller that has just been found.
  pad->motor0Sent = pad->motor1Sent = 0xFFFF;
  pad->mode = pad->reqMode;
  if (pad->reqMode == 0 || lib != scePadStateStable) {
    pad->portState = 3;
    return;
  }
  s32 offs = pad->reqMode == 3 ? 1 : 0;
  s32 lock = pad->reqMode == 1 ? 0 : 3;
  // If the library does not take the request, portState stays 0 and detection is tried again in
  // the next frame.
  if (scePadSetMainMode(pad->port, pad->slot, offs, lock) == 1) pad->portState = 1;
}

}  // namespace

void HH_PadInit() {
  std::memset(pADiNFO, 0, sizeof pADiNFO);
  std::memset(padinfo, 0, sizeof padinfo);
  scePadInit(0);
  scePadPortOpen(0, 0, H_PadDmaBuffer);
  scePadPortOpen(1, 0, H_PadDmaBuffer2);
  for (u16 p = 0; p < 2; ++p) {
    pADiNFO[p].port = p;
    pADiNFO[p].slot = 0;
    pADiNFO[p].portState = 0;
    pADiNFO[p].mode = 0;
    pADiNFO[p].reqMode = 3;
  }
}

// Moves the connection on by at most one state per call, then turns the reading into held buttons
// and stick values. Only state 5 fills rdata; otherwise the 0xFF in its first byte means no
// reading, which gives no buttons and centred sticks. Call it before HH_PadTrgMake, which compares
// held with the previous value saved here.
void H_PadWork(PadInfo* pad) {
  rdata[0] = 0xFF;
  s32 lib = scePadGetState(pad->port, pad->slot);
  bool present = lib == scePadStateFindCTP1 || lib == scePadStateStable;
  switch (pad->portState) {
    case 0:
      if (present) detect(pad, lib);
      break;
    case 1:
      if (lib == scePadStateStable) pad->portState = 3;
      else if (lib != scePadStateExecCmd) pad->portState = 0;
      break;
    case 3:
      // A controller without actuators has nothing to align and is ready at once.
      if (scePadInfoAct(pad->port, pad->slot, -1, 0) == 0) pad->portState = 5;
      else if (scePadSetActAlign(pad->port, pad->slot, kActAlign) != 0) pad->portState = 4;
      break;
    case 4: {
      s32 req = scePadGetReqState(pad->port, pad->slot);
      if (req == scePadReqStateComplete) pad->portState = 5;
      else if (req == scePadReqStateFaild) pad->portState = 3;
      break;
    }
    case 5:
      // A lost controller, or a reqMode that differs from the applied mode, leads back to
      // detection.
      if (present && pad->mode == pad->reqMode) {
        scePadRead(pad->port, pad->slot, rdata);
        if (pad->motor0 != pad->motor0Sent || pad->motor1 != pad->motor1Sent) {
          pad->motor0Sent = pad->motor0;
          pad->motor1Sent = pad->motor1;
          u8 direct[6] = {u8(pad->motor0), u8(pad->motor1), 0, 0, 0, 0};
          scePadSetActDirect(pad->port, pad->slot, direct);
        }
      } else {
        pad->portState = 0;
      }
      break;
    default:
      pad->portState = 0;
      break;
  }

  pad->previous = pad->held;
  pad->foldPrevious = pad->foldHeld;

  bool buttons = false, sticks = false;
  if (rdata[0] == 0) {
    if (rdata[1] == PAD_KIND_DUALSHOCK2 || rdata[1] == PAD_KIND_ANALOG) buttons = sticks = true;
    else if (rdata[1] == PAD_KIND_DIGITAL) buttons = true;
  }
  if (buttons) {
    // A held button is reported as a 0 bit, so both bytes are inverted: 0xEF in rdata[2] becomes
    // 0x10 and, shifted, 0x1000, which is PAD_UP.
    pad->held = u16((u16(u8(~rdata[2])) << 8) | u8(~rdata[3]));
  } else {
    pad->held = 0;
    pad->previous = 0;
  }
  if (sticks) {
    pad->rx = rdata[4];
    pad->ry = rdata[5];
    pad->lx = rdata[6];
    pad->ly = rdata[7];
  } else {
    pad->lx = pad->ly = pad->rx = pad->ry = 128;
  }
}

// The fold set treats the sticks as buttons, the left one as directions and the right one as the
// four face buttons. Values from 91 to 165 are neutral, 37 to either side of the centre at 128.
void HH_PadTrgMake(PadInfo* pad) {
  u16 fold = pad->held & 0x00F0;
  if (pad->lx >= 166) fold |= PAD_RIGHT;
  if (pad->lx < 91) fold |= PAD_LEFT;
  if (pad->ly >= 166) fold |= PAD_DOWN;
  if (pad->ly < 91) fold |= PAD_UP;
  if (pad->rx >= 166) fold |= PAD_CIRCLE;
  if (pad->rx < 91) fold |= PAD_SQUARE;
  if (pad->ry >= 166) fold |= PAD_CROSS;
  if (pad->ry < 91) fold |= PAD_TRIANGLE;
  pad->foldHeld = fold;
  pad->pressed = pad->held & (pad->held ^ pad->previous);
  pad->foldPressed = pad->foldHeld & (pad->foldHeld ^ pad->foldPrevious);
  pad->repeat = pad->pressed;
  for (s32 i = 0; i < 12; ++i) {
    u16 bit = kRepeatButtons[i];
    if (pad->pressed & bit) {
      pad->repeatCount[i] = REPEAT_FIRST;
    } else if (pad->held & bit) {
      // For a button pressed in frame 0 the count starts at 20, so repeat is set in frames 0, 20,
      // 25, 30 and so on.
      pad->repeatCount[i] = u8(pad->repeatCount[i] - 1);
      if (pad->repeatCount[i] == 0) {
        pad->repeat |= bit;
        pad->repeatCount[i] = REPEAT_NEXT;
      }
    }
  }
}

void HH_PadControl() {
  for (s32 p = 0; p < 2; ++p) {
    H_PadWork(&pADiNFO[p]);
    HH_PadTrgMake(&pADiNFO[p]);
  }
  PadInfo& second = pADiNFO[1];
  second.held = second.pressed = second.foldHeld = second.foldPressed = 0;
  second.lx = second.ly = second.rx = second.ry = 128;
  // Runs after H_PadWork, so the motor values set here reach the controller in the next frame.
  h_seq_pad_act();
}

// Returns 0 and changes nothing when the vibration option is off. Otherwise the new pattern
// replaces a running one, and the zeroed phase timer and flag make the next h_seq_pad_act call
// switch the motors on.
s32 h_req_pad_act(s32 total, s32 depth, s32 on, s32 off) {
  s16 option = GetPDAConfig_vibration();
  if (option == 0) return 0;
  pad_act_tmr = u16(total);
  pad_act_depth = u16(depth);
  pad_act_wait = u16(on);
  pad_act_wait2 = u16(off);
  pad_act_tmr2 = 0;
  pad_act_flg = 0;
  pad_act_mode = 2;
  return option;
}

void h_stop_pad_act() {
  pad_act_tmr = pad_act_tmr2 = pad_act_wait = pad_act_wait2 = pad_act_depth = pad_act_flg = 0;
  pad_act_mode = 1;
  pADiNFO[0].motor0 = pADiNFO[0].motor1 = 0;
}

// The call that switches a phase does not count it down, so a phase lasts one frame more than its
// wait. With 3 on and 2 off, the motors run in frames 1 to 4, rest in 5 to 7 and start again in 8.
void h_seq_pad_act() {
  PadInfo& pad = pADiNFO[0];
  switch (pad_act_mode) {
    case 0:
      pad_act_tmr = pad_act_tmr2 = pad_act_wait = pad_act_wait2 = pad_act_depth = pad_act_flg = 0;
      pad.motor0 = pad.motor1 = 0;
      pad_act_mode = 1;
      break;
    case 1:
      pad.motor0 = pad.motor1 = 0;
      break;
    case 2:
      if (pad_act_tmr == 0) {
        // The motors are cleared by mode 1 in the next call.
        pad_act_mode = 1;
        break;
      }
      if (pad_act_tmr2 > 0) {
        --pad_act_tmr2;
      } else if (pad_act_flg) {
        pad.motor0 = pad.motor1 = 0;
        pad_act_tmr2 = pad_act_wait2;
        pad_act_flg = 0;
      } else {
        pad.motor0 = pad.motor1 = pad_act_depth;
        pad_act_tmr2 = pad_act_wait;
        pad_act_flg = 1;
      }
      --pad_act_tmr;
      break;
    default:
      break;
  }
}

// The virtual console's controller library: two ports, each with a pad whose buttons and sticks the
// host sets (or an input script plays), reported in the 32-byte form of the console's pad library.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

// Port states reported by scePadGetState.
constexpr s32 scePadStateDiscon = 0;
constexpr s32 scePadStateFindPad = 1;
constexpr s32 scePadStateFindCTP1 = 2;
constexpr s32 scePadStateExecCmd = 5;
constexpr s32 scePadStateStable = 6;
constexpr s32 scePadStateError = 7;
// Request states reported by scePadGetReqState.
constexpr s32 scePadReqStateComplete = 0;
constexpr s32 scePadReqStateFaild = 1;
constexpr s32 scePadReqStateBusy = 2;

// Controller kinds (the second byte of a report).
constexpr u8 PAD_KIND_DIGITAL = 0x41;
constexpr u8 PAD_KIND_ANALOG = 0x73;
constexpr u8 PAD_KIND_DUALSHOCK2 = 0x79;

s32 scePadInit(s32 mode);
s32 scePadPortOpen(s32 port, s32 slot, void* dmaBuffer);
s32 scePadGetState(s32 port, s32 slot);
s32 scePadSetMainMode(s32 port, s32 slot, s32 offs, s32 lock);
s32 scePadInfoAct(s32 port, s32 slot, s32 actno, s32 term);
s32 scePadSetActAlign(s32 port, s32 slot, const u8* data);
s32 scePadGetReqState(s32 port, s32 slot);
// Copies the 32-byte report into rdata; returns its length, 0 when no pad is there.
s32 scePadRead(s32 port, s32 slot, u8* rdata);
s32 scePadSetActDirect(s32 port, s32 slot, const u8* data);

// ---- Host side ----

// What a pad holds: buttons as the game's 16-bit button word (0x0001 L2 ... 0x8000 LEFT) and the
// four stick bytes (0..255, 128 at rest).
struct PadHostState {
  bool connected = true;
  u8 kind = PAD_KIND_DUALSHOCK2;
  u16 buttons = 0;
  u8 lx = 128, ly = 128, rx = 128, ry = 128;
};

// Sets the state of a port's pad; the front end calls it each frame from the keyboard or controller.
void pad_host_set_state(s32 port, u16 buttons, u8 lx, u8 ly, u8 rx, u8 ry);
void pad_host_set_connected(s32 port, bool connected);
void pad_host_set_kind(s32 port, u8 kind);
PadHostState pad_host_get_state(s32 port);
// Back to power-on: both pads connected, nothing held, library closed, no script, no trace.
void pad_host_reset();

// A motor change sent to a pad, as the headless host prints it.
struct PadVibration {
  u64 vblank;
  s32 port;
  u8 motor0;
  u8 motor1;
};
const std::vector<PadVibration>& pad_vibration_trace();
// "pad vibration: frame F port P motors M0 M1"
std::string pad_vibration_line(const PadVibration& v);

// The virtual pad library. A connected pad is found in the first frame after its port is opened,
// reports "stable" after that, and answers mode and actuator requests at once; a pad that is pulled
// out reports "disconnected" and no data until it comes back.
#include "platform/pad/pad.h"

#include <cstdio>
#include <cstring>

#include "platform/kernel/kernel.h"
#include "platform/pad/pad_script.h"

namespace {

// host is what the front end or a script sets; the other members are the library's own view of the
// pad. The defaults are the power-on state, which pad_host_reset restores by assigning a fresh
// Port.
struct Port {
  PadHostState host;
  bool open = false;
  bool found = false;  // seen once since it was plugged in
  bool analog = true;
  u8 align[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  bool aligned = false;
};

Port g_port[2];
bool g_init = false;
std::vector<PadVibration> g_trace;
// Borrowed, not owned: run_script reads through this pointer at later polls.
const PadScript* g_script = nullptr;
size_t g_script_pos = 0;

bool valid(s32 port, s32 slot) { return port >= 0 && port < 2 && slot == 0; }

// Plays the script's events up to the current vertical blank.
void run_script() {
  if (!g_script) return;
  // Event frames are compared with the console's running blank count, not with the moment the
  // script was handed over. A script set late therefore catches up in one poll, and the last due
  // event of each port wins.
  u64 now = ee_vblank_count();
  while (g_script_pos < g_script->events.size() && g_script->events[g_script_pos].frame <= now) {
    const PadScriptEvent& e = g_script->events[g_script_pos++];
    Port& p = g_port[e.port];
    p.host.connected = e.connected;
    // Clearing found here, not only in scePadGetState, keeps an unplugging visible even when the
    // same catch-up also plugs the pad back in.
    if (!e.connected) p.found = false;
    p.host.buttons = e.buttons;
    p.host.lx = e.lx;
    p.host.ly = e.ly;
    p.host.rx = e.rx;
    p.host.ry = e.ry;
  }
}

}  // namespace

s32 scePadInit(s32) {
  g_init = true;
  return 1;
}

s32 scePadPortOpen(s32 port, s32 slot, void*) {
  if (!g_init || !valid(port, slot)) return 0;
  g_port[port].open = true;
  g_port[port].found = false;
  return 1;
}

s32 scePadGetState(s32 port, s32 slot) {
  if (!valid(port, slot) || !g_port[port].open) return scePadStateDiscon;
  // The script moves on only here and in scePadRead; the other calls see the pad as the last of
  // these polls or the host left it.
  run_script();
  Port& p = g_port[port];
  if (!p.host.connected) {
    p.found = false;
    return scePadStateDiscon;
  }
  // The first poll that sees the pad reports it as found and takes its mode afresh from its kind,
  // dropping any actuator alignment. The next poll reports it stable, so a game has to set mode
  // and alignment again after a replug.
  if (!p.found) {
    p.found = true;
    p.analog = p.host.kind != PAD_KIND_DIGITAL;
    p.aligned = false;
    return scePadStateFindCTP1;
  }
  return scePadStateStable;
}

s32 scePadSetMainMode(s32 port, s32 slot, s32 offs, s32) {
  if (!valid(port, slot) || !g_port[port].host.connected) return 0;
  // A digital-only pad cannot switch to analog mode; the request is accepted all the same.
  g_port[port].analog = offs == 1 && g_port[port].host.kind != PAD_KIND_DIGITAL;
  return 1;
}

s32 scePadInfoAct(s32 port, s32 slot, s32 actno, s32) {
  if (!valid(port, slot) || !g_port[port].host.connected) return 0;
  if (g_port[port].host.kind == PAD_KIND_DIGITAL) return 0;
  if (actno < 0) return 2;  // two motors
  return actno < 2 ? 1 : 0;
}

// Reads six bytes from data. The table counts until the pad is next found by scePadGetState, which
// clears aligned.
s32 scePadSetActAlign(s32 port, s32 slot, const u8* data) {
  if (!valid(port, slot) || !g_port[port].host.connected || !data) return 0;
  std::memcpy(g_port[port].align, data, 6);
  g_port[port].aligned = true;
  return 1;
}

// Requests take effect inside the call that makes them, so the busy state is not reported.
s32 scePadGetReqState(s32 port, s32 slot) {
  if (!valid(port, slot)) return scePadReqStateFaild;
  return g_port[port].host.connected ? scePadReqStateComplete : scePadReqStateFaild;
}

s32 scePadRead(s32 port, s32 slot, u8* rdata) {
  if (!valid(port, slot) || !rdata) return 0;
  run_script();
  Port& p = g_port[port];
  // The buffer must hold 32 bytes. It is cleared first, so bytes not set below read as 0, also
  // when no pad is there.
  std::memset(rdata, 0, 32);
  if (!p.open || !p.host.connected) {
    rdata[0] = 0xFF;
    return 0;
  }
  // An analog pad switched to digital mode reports itself as digital, and its stick bytes then
  // stay 0.
  u8 kind = p.host.kind == PAD_KIND_DIGITAL || !p.analog ? PAD_KIND_DIGITAL : p.host.kind;
  rdata[0] = 0;
  rdata[1] = kind;
  // Buttons are active low with the high byte first: CROSS alone (0x0040) gives 0xFF here and 0xBF
  // in the next byte.
  rdata[2] = u8(~(p.host.buttons >> 8));
  rdata[3] = u8(~(p.host.buttons & 0xFF));
  if (kind != PAD_KIND_DIGITAL) {
    rdata[4] = p.host.rx;
    rdata[5] = p.host.ry;
    rdata[6] = p.host.lx;
    rdata[7] = p.host.ly;
  }
  return 32;
}

s32 scePadSetActDirect(s32 port, s32 slot, const u8* data) {
  if (!valid(port, slot) || !data || !g_port[port].host.connected) return 0;
  const Port& p = g_port[port];
  // With the table {0, 1, 0xFF, 0xFF, 0xFF, 0xFF}, data[0] goes to motor 0 and data[1] to motor 1.
  // Entries of 2 or more drive nothing, and of two entries naming one motor the later wins.
  // Without an alignment both motors stay 0.
  u8 m[2] = {0, 0};
  // The alignment table says which byte of the direct buffer drives which motor.
  for (s32 i = 0; i < 6; ++i)
    if (p.aligned && p.align[i] < 2) m[p.align[i]] = data[i];
  g_trace.push_back({ee_vblank_count(), port, m[0], m[1]});
  return 1;
}

void pad_host_set_state(s32 port, u16 buttons, u8 lx, u8 ly, u8 rx, u8 ry) {
  if (port < 0 || port > 1) return;
  PadHostState& h = g_port[port].host;
  h.buttons = buttons;
  h.lx = lx;
  h.ly = ly;
  h.rx = rx;
  h.ry = ry;
}

void pad_host_set_connected(s32 port, bool connected) {
  if (port < 0 || port > 1) return;
  g_port[port].host.connected = connected;
  if (!connected) g_port[port].found = false;
}

void pad_host_set_kind(s32 port, u8 kind) {
  if (port < 0 || port > 1) return;
  g_port[port].host.kind = kind;
  // Makes the next scePadGetState find the pad again, which is where analog is worked out from the
  // new kind.
  g_port[port].found = false;
}

PadHostState pad_host_get_state(s32 port) { return port >= 0 && port < 2 ? g_port[port].host : PadHostState{}; }

void pad_host_reset() {
  g_port[0] = Port{};
  g_port[1] = Port{};
  g_init = false;
  g_trace.clear();
  g_script = nullptr;
  g_script_pos = 0;
}

void pad_host_play_script(const PadScript* script) {
  g_script = script;
  g_script_pos = 0;
}

const std::vector<PadVibration>& pad_vibration_trace() { return g_trace; }

std::string pad_vibration_line(const PadVibration& v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "pad vibration: frame %llu port %d motors %u %u", (unsigned long long)v.vblank,
                v.port, unsigned(v.motor0), unsigned(v.motor1));
  return buf;
}

/*
 * Plays bank sounds out of an emulated SPU2 memory through tables of synthesisers, ports, inputs
 * and voices that refer to each other by index. A bank is copied into SPU2 memory and bound, a
 * port is bound to it and connected to an input, and only then can a note-on start a voice. sk_mix
 * then advances the sounding voices each time the mixer runs. A voice keeps its own synthesiser
 * index, so releasing the port or input does not stop it, while releasing the synthesiser does.
 */
#include "platform/sound/sk.h"

#include <cstring>
#include <vector>

#include "platform/sif/sif.h"
#include "platform/sound/bank_format.h"
#include "platform/sound/mixer.h"

namespace {

// A bound bank: spu2 is where its body starts, and the sounds' offsets count from there.
struct Synth {
  bool used;
  u32 spu2;
  BankInfo bank;
};
struct Port {
  bool used;
  s32 synth;
  s32 msin;  // connected input, -1 none
};
// Playback position is pos whole samples plus phase / SND_RATE of a sample; phase stays below
// SND_RATE between frames.
struct Voice {
  bool on;
  s32 synth;
  s32 sound;
  s32 velocity;
  u32 pos;
  u32 phase;
};

std::vector<u8> g_spu2(SPU2_MEMORY_BYTES);
u32 g_spu2_next;
Synth g_synth[SK_SYNTH_MAX];
Port g_port[SK_PORT_MAX];
bool g_msin[SK_MSIN_MAX];
Voice g_voice[SK_VOICES];
s32 g_level[2] = {127, 127};
bool g_stereo = true;
const char* g_error = "";
bool g_error_body = false;

bool port_ok(s32 p) { return p >= 0 && p < SK_PORT_MAX && g_port[p].used; }

// Puts the sample together from two bytes, low byte first, so the host's byte order does not
// matter.
s16 sample_at(const Synth& s, const BankSound& b, u32 i) {
  const u8* p = g_spu2.data() + s.spu2 + b.offset + size_t(i) * 2;
  return s16(u16(p[0] | p[1] << 8));
}

}  // namespace

// Puts the tables and levels back to their start state but leaves SPU2 memory and its allocation
// mark alone. It can be called again, since the mixer ignores a source it already has.
s32 sceSkInit(s32) {
  std::memset(g_synth, 0, sizeof g_synth);
  std::memset(g_port, 0, sizeof g_port);
  std::memset(g_msin, 0, sizeof g_msin);
  std::memset(g_voice, 0, sizeof g_voice);
  g_level[0] = g_level[1] = 127;
  g_stereo = true;
  g_error = "";
  snd_add_source(sk_mix);
  return 0;
}

s32 sceSkSsInit(s32) { return 0; }

s32 sceSkSsSOUND_Control(s32, s32 command, s32 a, s32 b, s32) {
  if (command == SK_CTL_OUTPUT_LEVEL) {
    g_level[0] = a < 0 ? 0 : a > 127 ? 127 : a;
    g_level[1] = b < 0 ? 0 : b > 127 ? 127 : b;
  }
  return 0;
}

// Both ranges are checked before a byte moves, so a refused transfer changes nothing. Returns the
// number of bytes copied, 0 for an empty transfer.
s32 sceSkSsSOUND_Send(s32, u32 iop_addr, u32 spu2_addr, u32 size) {
  const u8* from = iop_memory(iop_addr, size);
  u8* to = spu2_memory(spu2_addr, size);
  if (!from || !to) return -1;
  if (size) std::memmove(to, from, size);
  return s32(size);
}

s32 sceSkSsHSYNTH_Bind(s32 kind, s32, u32 a, u32 b, u32 c, u32 d) {
  if (kind == SK_BIND_SYNTH) {
    // a: header (IOP address), b: its size, c: SPU2 area, d: body size.
    s32 id = -1;
    for (s32 i = 0; i < SK_SYNTH_MAX && id < 0; ++i)
      if (!g_synth[i].used) id = i;
    if (id < 0) {
      g_error = "no bank synthesiser is free";
      return -1;
    }
    // An empty header is passed on as null with size 0, leaving the refusal to bank_read_header.
    const u8* hd = b ? iop_memory(a, b) : nullptr;
    if (b && !hd) {
      g_error = "the header lies outside IOP memory";
      return -1;
    }
    g_error_body = false;
    if (!spu2_memory(c, d)) {
      g_error_body = true;
      g_error = "the body lies outside SPU2 memory";
      return -1;
    }
    Synth& s = g_synth[id];
    // The slot's bank is filled in place, but the slot counts as taken only once used is set
    // below, so a refused header leaves it free for the next bind.
    if (const char* why = bank_read_header(hd, b, d, &s.bank)) {
      g_error = why;
      // Only a body shorter than a header that is otherwise sound points at the body; any other fault
      // is the header's own.
      g_error_body = why == BANK_BODY_SHORT;
      return -1;
    }
    s.used = true;
    s.spu2 = c;
    return id;
  }
  if (kind == SK_BIND_PORT) {
    if (s32(a) < 0 || s32(a) >= SK_SYNTH_MAX || !g_synth[a].used) return -1;
    for (s32 i = 0; i < SK_PORT_MAX; ++i)
      if (!g_port[i].used) {
        // A new port starts with no input, and MSIN_Control refuses it until one is connected.
        g_port[i] = Port{true, s32(a), -1};
        return i;
      }
    return -1;
  }
  return -1;
}

s32 sceSkSsHSYNTH_Unbind(s32 kind, s32 id) {
  if (kind == SK_BIND_SYNTH && id >= 0 && id < SK_SYNTH_MAX && g_synth[id].used) {
    // Voices of the bank fall silent with it: its description is gone.
    for (Voice& v : g_voice)
      if (v.on && v.synth == id) v.on = false;
    g_synth[id] = Synth{};
    return 0;
  }
  if (kind == SK_BIND_PORT && port_ok(id)) {
    g_port[id] = Port{};
    return 0;
  }
  return -1;
}

s32 sceSkSsHSYNTH_Control(s32, s32 command, s32 value) {
  if (command == SK_CTL_STEREO) g_stereo = value != 0;
  return 0;
}

s32 sceSkSsMSIN_Bind(s32 kind, s32 id, s32 a, s32) {
  if (kind == SK_BIND_MSIN) {
    for (s32 i = 0; i < SK_MSIN_MAX; ++i)
      if (!g_msin[i]) {
        g_msin[i] = true;
        return i;
      }
    return -1;
  }
  // Several ports may share one input; connecting a port again replaces its earlier input.
  if (kind == SK_BIND_PORT && port_ok(id) && a >= 0 && a < SK_MSIN_MAX && g_msin[a]) {
    g_port[id].msin = a;
    return 0;
  }
  return -1;
}

s32 sceSkSsMSIN_Unbind(s32 kind, s32 id) {
  if (kind == SK_BIND_PORT && port_ok(id)) {
    g_port[id].msin = -1;
    return 0;
  }
  if (kind == SK_BIND_MSIN && id >= 0 && id < SK_MSIN_MAX && g_msin[id]) {
    g_msin[id] = false;
    // Ports are cut off from the released input, or they would be connected again by themselves
    // when its index is next handed out.
    for (Port& p : g_port)
      if (p.used && p.msin == id) p.msin = -1;
    return 0;
  }
  return -1;
}

s32 sceSkSsMSIN_Control(s32 port, s32 message, s32 voice, s32, s32 sound, s32, s32, s32 velocity, s32) {
  if (!port_ok(port) || g_port[port].msin < 0 || voice < 0 || voice >= SK_VOICES) return -1;
  Voice& v = g_voice[voice];
  if (message == SK_MSG_NOTE_OFF) {
    v.on = false;
    return 0;
  }
  if (message != SK_MSG_NOTE_ON) return -1;
  const Synth& s = g_synth[g_port[port].synth];
  // Clearing the voice first cuts off whatever it played and makes the new sound start from its
  // first sample.
  v = Voice{};
  // A sound the bank does not have starts nothing: the voice stays silent.
  if (sound < 0 || u32(sound) >= s.bank.sounds) return 0;
  v.on = true;
  v.synth = g_port[port].synth;
  v.sound = sound;
  v.velocity = velocity < 0 ? 0 : velocity > 127 ? 127 : velocity;
  return 0;
}

s32 sceSkSsMSIN_Status(s32 port, s32, s32 voice) {
  if (!port_ok(port) || voice < 0 || voice >= SK_VOICES) return 0;
  return g_voice[voice].on ? 1 : 0;
}

s32 sceSkSsMIDI_Control(s32, s32, s32, s32) { return 0; }

s32 sceSpu2MemInit(void*, s32, s32) {
  g_spu2_next = SPU2_RESERVED_BYTES;
  std::fill(g_spu2.begin(), g_spu2.end(), u8(0));
  return 0;
}

s32 sceSpu2MemAllocate(u32 size) {
  // Rounds up to a multiple of 64: the first block after SPU2_RESERVED_BYTES (0x5010) starts at
  // 0x5040.
  const u32 at = (g_spu2_next + 63) & ~63u;
  // The size is tested first so that the subtraction cannot wrap below zero.
  if (size > SPU2_MEMORY_BYTES || at > SPU2_MEMORY_BYTES - size) return -1;
  g_spu2_next = at + size;
  return s32(at);
}

// Blocks are handed out in rising order and not reused; only sceSpu2MemInit starts again from the
// reserved area.
s32 sceSpu2MemFree(u32) { return 0; }

const char* sk_error_text() { return g_error; }
bool sk_error_in_body() { return g_error_body; }

// Comparing size with the room left, not addr + size with the end, keeps a large size from
// wrapping round. An empty range at the very end is accepted.
u8* spu2_memory(u32 addr, u32 size) {
  if (addr > SPU2_MEMORY_BYTES || size > SPU2_MEMORY_BYTES - addr) return nullptr;
  return g_spu2.data() + addr;
}

bool sk_voice_state(s32 voice, s32* sound, s32* velocity) {
  if (voice < 0 || voice >= SK_VOICES || !g_voice[voice].on) return false;
  if (sound) *sound = g_voice[voice].sound;
  if (velocity) *velocity = g_voice[voice].velocity;
  return true;
}

s32 sk_output_level(s32 side) { return g_level[side ? 1 : 0]; }
bool sk_stereo() { return g_stereo; }

void sk_mix(s32* acc, u32 frames) {
  for (Voice& v : g_voice) {
    if (!v.on) continue;
    const Synth& s = g_synth[v.synth];
    const BankSound& b = s.bank.sound[v.sound];
    // Velocity and the sound's volume scale the sample; the pan splits it; the output level
    // scales each side.
    const s64 g = s64(v.velocity) * s64(b.volume) * 32768 / (127 * 127);
    // The centre, 64, leaves both sides at full, and moving away from it lowers only the far side:
    // pan 96 gives left 32, right 64. Mono ignores the pan.
    const s32 pl = g_stereo ? (b.pan <= 64 ? 64 : s32(128 - b.pan)) : 64;
    const s32 pr = g_stereo ? (b.pan >= 64 ? 64 : s32(b.pan)) : 64;
    const s32 gl = s32(g * pl * g_level[0] / (64 * 127));
    const s32 gr = s32(g * pr * g_level[1] / (64 * 127));
    s32* out = acc;
    for (u32 i = 0; i < frames; ++i, out += 2) {
      // Tested before the read, so a looping sound goes back to loop_start and a one-shot stops
      // without reading past its last sample.
      if (v.pos >= b.samples) {
        if (b.loop_start == BANK_NO_LOOP) {
          v.on = false;
          break;
        }
        v.pos = b.loop_start;
      }
      const s32 x = sample_at(s, b, v.pos);
      out[0] += snd_scale(x, gl);
      out[1] += snd_scale(x, gr);
      // Steps through the sound at its own rate by repeating or skipping samples, with no
      // interpolation: at rate 24000 each sample lasts two output frames.
      v.phase += b.rate;
      while (v.phase >= SND_RATE) {
        v.phase -= SND_RATE;
        ++v.pos;
      }
    }
    // A one-shot that used up its last sample on the final frame ends now, so its status reads
    // silent without waiting for another field.
    if (v.on && b.loop_start == BANK_NO_LOOP && v.pos >= b.samples) v.on = false;
  }
}

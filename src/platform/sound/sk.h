// The standard sound kit of the I/O processor and SPU2 memory management, as the virtual console
// stands them in: bank synthesisers over sound banks held in SPU2 memory (platform/sound/
// bank_format.h), MIDI ports and inputs that connect them, and 16 voices that sound into the
// console's mixer (platform/sound/mixer.h).
//
// Commands the game sends and what they do here:
//   sceSkSsSOUND_Control(3, 128, left, right): output level of bank sounds, 0..127 each side.
//   sceSkSsSOUND_Send(1, iop, spu2, size): copies IOP memory into SPU2 memory.
//   sceSkSsHSYNTH_Bind(3, -1, header, header size, spu2 area, body size): a bank synthesiser.
//   sceSkSsHSYNTH_Bind(5, -1, synthesiser, slot): its MIDI port.
//   sceSkSsMSIN_Bind(0, -1, 0, 0): a MIDI input; sceSkSsMSIN_Bind(5, port, input) connects them.
//   sceSkSsMSIN_Control(port, 17, voice, slot, sound, 0, note, velocity, pan): starts a sound of the
//     port's bank on a voice (note 60 plays it at its own rate); message 19 stops the voice.
//   sceSkSsMSIN_Status(port, 17, voice): 1 while the voice sounds.
//   sceSkSsHSYNTH_Control(0, 113, stereo): 1 stereo, 0 mono output of bank sounds.
// A bank header that cannot be read is refused by its bind (a negative result, the reason in
// sk_error_text) and no sound of it plays.
#pragma once
#include "platform/types.h"

constexpr u32 SPU2_MEMORY_BYTES = 0x200000;
constexpr u32 SPU2_RESERVED_BYTES = 0x5010;   // the sound processor's own buffers at its start
constexpr s32 SK_VOICES = 16;
constexpr s32 SK_SYNTH_MAX = 8;
constexpr s32 SK_PORT_MAX = 8;
constexpr s32 SK_MSIN_MAX = 8;

enum : s32 {
  SK_BIND_SYNTH = 3,
  SK_BIND_PORT = 5,
  SK_BIND_MSIN = 0,
  SK_MSG_NOTE_ON = 17,
  SK_MSG_NOTE_OFF = 19,
  SK_CTL_OUTPUT_LEVEL = 128,
  SK_CTL_STEREO = 113,
};

s32 sceSkInit(s32 mode);
s32 sceSkSsInit(s32 max);
s32 sceSkSsSOUND_Control(s32 target, s32 command, s32 a = 0, s32 b = 0, s32 c = 0);
s32 sceSkSsSOUND_Send(s32 direction, u32 iop_addr, u32 spu2_addr, u32 size);
s32 sceSkSsHSYNTH_Bind(s32 kind, s32 id, u32 a, u32 b, u32 c = 0, u32 d = 0);
s32 sceSkSsHSYNTH_Unbind(s32 kind, s32 id);
s32 sceSkSsHSYNTH_Control(s32 target, s32 command, s32 value);
s32 sceSkSsMSIN_Bind(s32 kind, s32 id, s32 a, s32 b = 0);
s32 sceSkSsMSIN_Unbind(s32 kind, s32 id);
s32 sceSkSsMSIN_Control(s32 port, s32 message, s32 voice, s32 slot, s32 sound, s32 a, s32 note, s32 velocity, s32 pan);
s32 sceSkSsMSIN_Status(s32 port, s32 message, s32 voice);
s32 sceSkSsMIDI_Control(s32 port, s32 control, s32 a, s32 b);

// SPU2 memory management over the caller's table; allocate returns an SPU2 address or -1.
s32 sceSpu2MemInit(void* table, s32 blocks, s32 flag);
s32 sceSpu2MemAllocate(u32 size);
s32 sceSpu2MemFree(u32 addr);

// ---- the virtual console's own interface ----
// Why the last bind was refused.
const char* sk_error_text();
// Whether that reason lies in the body (too short for its header, or outside SPU2 memory).
bool sk_error_in_body();
// The bytes of SPU2 memory [addr, addr + size), or nullptr when any of them lies outside it.
u8* spu2_memory(u32 addr, u32 size);
// What a voice plays (for tests): the sound and velocity it was started with; false when silent.
bool sk_voice_state(s32 voice, s32* sound, s32* velocity);
s32 sk_output_level(s32 side);
bool sk_stereo();
// The mixer's source for the voices (added by sceSkInit).
void sk_mix(s32* acc, u32 frames);

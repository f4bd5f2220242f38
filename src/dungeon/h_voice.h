// The voice meter ("H_VoiceDraw"): a two-sided bar meter at the bottom of the dungeon screen showing
// the loudness of the spoken voice stream, with a loudness icon; it slides down out of view and back.
#pragma once
#include "engine/core/rwengine.h"
#include "platform/types.h"

struct ProcessRecord;
struct BlbrdSprite;

constexpr s32 VOICE_BARS = 17;  // bars 0-7 left, 8-15 right; bar 16 is never drawn

struct VoiceMeterWork {
  s16 state;
  BlbrdSprite* frame[2];  // animations 71 and 72
  s32 slide;              // 1 in, 0 out
  f32 x, y;
  s32 shown[VOICE_BARS];
  s32 target[VOICE_BARS];  // 0-7 and 8-15: two copies of the loudness history
  s16 index;               // the history's next place
  s16 lastIcon;            // -1 none
  BlbrdSprite* icon;
  s32 visible;
  RwIm2DVertex bar[4];
};

ProcessRecord* startH_VoiceDraw(ProcessRecord* parent);
void SetVisibleH_VoiceDraw(ProcessRecord* meter, s32 on);
void H_PopVoiceDraw(ProcessRecord* meter, s32 in);
VoiceMeterWork* H_VoiceWork(ProcessRecord* meter);
// The loudness icon's level for a loudness 0-10: -1 none, 0 for 1-3, 1 for 4-6, 2 above.
s32 H_VoiceIconLevel(s32 loudness);
// Where the meter reads the voice stream's loudness (0-10); the sound layer's by default.
extern s32 (*H_VoiceLoudness)();

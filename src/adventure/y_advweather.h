// Weather over a scene: rain (streaks drawn as untextured quads by processes), cherry blossoms and
// snow (billboard sprites stepped by light tasks).
#pragma once
#include "engine/core/rwengine.h"
#include "platform/types.h"

struct ProcessRecord;
struct TaskRecord;
struct BlbrdSprite;

constexpr s32 RAIN_STREAKS = 30;
constexpr s32 CHERRY_PETALS = 60;
constexpr s32 SNOW_FLAKES = 70;
constexpr s32 CHERRY_GROUP = 1;
constexpr s32 SNOW_GROUP = 26;

struct WeatherWork {
  u8 state;
  ProcessRecord* rain;
};

struct RainWork {
  u8 state;
  ProcessRecord* draw[RAIN_STREAKS];
  f32 pos[RAIN_STREAKS][2];   // start position
  s32 width[RAIN_STREAKS];
  s32 length[RAIN_STREAKS];
  f32 end[RAIN_STREAKS][2];
  u16 period[RAIN_STREAKS];
  u16 frame[RAIN_STREAKS];
  u8 red, green, blue, alpha;
  f32 depth;
  u8 mode;  // 0 straight, 1 slanted right, 2 slanted left
};

struct RainDrawWork {
  u8 state;  // 0 or 1 drawing, 2 end
  RwIm2DVertex v[4];
  u8 rgba[4][4];
  s32 width, length;
  f32 depth;
  f32 x, y;
  f32 slant;
};

struct CherryPetal {
  BlbrdSprite* a;  // animation 100
  BlbrdSprite* b;  // animation 101: the same petal turned the other way
  f32 x, y;
  f32 swayDx, swayStartX;   // front petals
  s16 swayPeriod, swayFrame;
  f32 targetX, startX;      // drifting petals
  f32 startY;
  s16 fallPeriod, fallFrame;
  s32 delay;
  u8 done;
};

struct CherryWork {
  u8 state;
  CherryPetal front[CHERRY_PETALS];
  CherryPetal drift[CHERRY_PETALS];
  u8 endRequest;
  s16 count;
  u8 groupHeld;  // the blossom pictures' group is set up by this task
};

struct SnowFlake {
  BlbrdSprite* sprite;
  f32 x, y;
  f32 startX;
  s16 wait;
  f32 endY;
  s16 fallPeriod, fallFrame;
  s32 delay;
  s16 fadeFrame, fadePeriod;
  u8 melt;
  f32 scale;
  u8 swingBase;
  s16 swingAmp;
  u8 motion;
  u8 state;
};

struct SnowWork {
  u8 state;
  SnowFlake flake[SNOW_FLAKES];
  u8 endRequest;
  s8 finished;
  u8 groupHeld;
};

// ---- the weather task and the rain ----
ProcessRecord* Y_WeatherMainTask(ProcessRecord* parent);
void Y_WeatherEffectStartCom(ProcessRecord* task);
void Y_WeatherEffectFreeCom(ProcessRecord* task, s32 kind);
ProcessRecord* Y_WeatherEffectForRain(ProcessRecord* parent, s32 mode);
void Y_RainEffectEndCommand(ProcessRecord* task);
ProcessRecord* Y_RainEffectCreateProc(ProcessRecord* parent, f32 x, f32 y, s32 width, s32 length, f32 depth, f32 slant);

// ---- cherry blossoms and snow (task handles as the scenario work keeps them) ----
TaskRecord* Y_CherryDropEffect(void* parent, s16 w);
void Y_CherryDropEndCom(void* task);
s32 Y_CherryDropStat(void* task);
void Y_CherryDropCompulsionFree(void* task);
TaskRecord* Y_SnowDropEffect(void* parent);
void Y_SnowDropEndCom(void* task);
s32 Y_SnowDropStat(void* task);
// 1 once the snow has been asked to end; 0 while it falls for good, and without snow.
s32 Y_SnowDropEndRequested(void* task);
void Y_SnowDropCompulsionFree(void* task);

// The dungeon's object tables: what examining an object offers (its examine kind, its lever or
// movable positions, the items it accepts, the directions it is approached from) and the screen box
// of the target cursor of each model. SAMPLE CONTENT: the rows of the sample disc's models; every
// other row is an object with nothing to examine.
#pragma once
#include <array>

#include "platform/types.h"

struct DngObjectInfo {
  u16 kind;       // examine kind 0-13 (enemies 14)
  u16 positions;  // low signed byte up-down positions, high signed byte left-right positions
  u16 item[4];    // items accepted by kind 8 (0xFFFF none)
  u16 dirs;       // bit k: (object facing + k) mod 4; bit 4 + k: absolute direction k
};

constexpr s32 DNG_OBJECT_INFOS = 380;
constexpr s32 DNG_OBJECT_ADDITIONAL = 140;
constexpr s32 DNG_MODEL_CM = 380;
constexpr s32 DNG_MODEL_DR = 31;
constexpr s32 DNG_MODEL_ENEMY = 50;

extern const DngObjectInfo dungeon_enemy;
extern const std::array<DngObjectInfo, DNG_OBJECT_INFOS> dungeon_object;
extern const std::array<DngObjectInfo, DNG_OBJECT_ADDITIONAL> dungeon_object_additional;
// Cursor boxes: centre x, centre y, width, height.
extern const std::array<std::array<s32, 4>, DNG_MODEL_CM> dungeon_model_cm;
extern const std::array<std::array<s32, 4>, DNG_MODEL_DR> dungeon_model_dr;
extern const std::array<std::array<s32, 4>, DNG_MODEL_ENEMY> dungeon_model_enemy;
extern const s32 k_defaultCursorBox[4];

// The entry of an info id: below 1000 `dungeon_object`, from 1000 `dungeon_object_additional`;
// an id outside both tables is an object with nothing to examine.
const DngObjectInfo* k_dngObjectInfo(u32 infoId);
// The cursor box of a model: door models from the door rows, others from the object rows; a model
// outside its table gets the default box.
const s32* k_dngModelCursor(s32 modelId, bool door);

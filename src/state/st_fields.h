// The status records' plain fields: each read and written by id through the record its kind names,
// as ST_FIELD(kind, getter, setter, type, field). SLOT: a battle or map status slot's; MAP: a map
// status slot's alone; PROFILE: read from the player's or a buddy's profile, written for the player.
// The file that holds a kind's records defines ST_FIELD_<kind> and expands the list; the other kinds
// expand to nothing there.
#pragma once

#define ST_PLAIN_FIELDS(ST_FIELD)                                            \
  ST_FIELD(SLOT, St_GetECharId, St_SetECharId, u16, echar)                   \
  ST_FIELD(SLOT, St_GetHp, St_SetHp, s32, hp)                                \
  ST_FIELD(SLOT, St_GetLocalMapId, St_SetLocalMapId, u16, lmap)              \
  ST_FIELD(SLOT, St_GetGlobalMapId, St_SetGlobalMapId, u16, gmap)            \
  ST_FIELD(SLOT, St_Get2D_X, St_Set2D_X, u16, x2d)                           \
  ST_FIELD(SLOT, St_Get2D_Y, St_Set2D_Y, u16, y2d)                           \
  ST_FIELD(SLOT, St_GetDir, St_SetDir, u16, dir)                             \
  ST_FIELD(MAP, St_GetRadarVisible, St_SetRadarVisible, u32, radar)          \
  ST_FIELD(MAP, St_GetObjectId, St_SetObjectId, u32, objid)                  \
  ST_FIELD(MAP, St_GetLockStat, St_SetLockStat, u32, lock)                   \
  ST_FIELD(MAP, St_GetInfoId, St_SetInfoId, u16, info)                       \
  ST_FIELD(MAP, St_GetInfoId2, St_SetInfoId2, u16, info2)                    \
  ST_FIELD(MAP, St_GetInfSkillId, St_SetInfoSkillId, u8, infskill)           \
  ST_FIELD(MAP, St_GetInfSkillVal, St_SetInfoSkillVal, s8, infskillval)      \
  ST_FIELD(PROFILE, St_GetBarthMonth, St_SetBarthMonth, u8, barthMonth)      \
  ST_FIELD(PROFILE, St_GetBarthDay, St_SetBarthDay, u8, barthDay)            \
  ST_FIELD(PROFILE, St_GetSex, St_SetSex, u8, sex)                           \
  ST_FIELD(PROFILE, St_GetDominics, St_SetDominics, u8, dominics)            \
  ST_FIELD(PROFILE, St_GetWeight, St_SetWeight, u8, weight)                  \
  ST_FIELD(PROFILE, St_GetBlood, St_SetBlood, u8, blood)                     \
  ST_FIELD(PROFILE, St_GetTokui, St_SetTokui, u16, tokui)                    \
  ST_FIELD(PROFILE, St_GetBukatu, St_SetBukatu, u16, bukatu)

// Expands the list's fields of the kinds whose ST_FIELD_<kind> the file defines.
#define ST_FIELD_OF_KIND(kind, Get, Set, T, field) ST_FIELD_##kind(Get, Set, T, field)

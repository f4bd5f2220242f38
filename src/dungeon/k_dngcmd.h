// The dungeon's words of the effect scripts: the dispatcher behind the keywords "D_CK_" and "D_", the
// word look-up, the argument reading, the jumps of the tests and the words themselves (objects,
// particles, battles, the player, the camera, the screen, sound, the HUD, items and the story).
#pragma once
#include <array>

#include "dungeon/k_dngwords.h"
#include "engine/core/rwmatrix.h"
#include "platform/types.h"

struct EffectScriptWork;
struct ProcessRecord;

constexpr s32 DNG_EFF_SLOTS = 32;  // effect-instance slots of "CREATE_EFF"
constexpr s32 DNG_SYSTEM_MESSAGES = 18;

struct DngObjEffWord {
  const char* word;
  s32 length;
};
// The 165 words in their order, ended by an empty entry.
extern const std::array<DngObjEffWord, dngwords::kWords + 1> DngObjEffCommand;
extern const char* const k_systemMessage[DNG_SYSTEM_MESSAGES];

// Looks the word at `text` up: the index (the dungeon-word cursor moves past the word, `end` is the
// position after it, `copy` when given gets the word), or -1 with `end` 0.
s32 GetDngScriptCommand(EffectScriptWork* w, const char* text, const char** end, char* copy);
// Jumps to the label: 1 when it did; 0 (with a trace) when the label stands neither in the index
// nor in the text, and the test finishes without jumping.
s32 D_JUMP_COM(EffectScriptWork* w, s32 zero, const char* label);
// The label at the dungeon-word cursor up to ',' (at most 14 characters); the name after the ':'
// found in `text` likewise.
char* ReDngJumpName(EffectScriptWork* w);
char* ReDngJumpPointName(EffectScriptWork* w, const char* text);

// The effect instance of a slot (0 for a slot outside 0-31, and for one whose instance went with
// its effect).
void* k_dngEffSlot(s32 slot);
// Releases the instances the scripts left in the slots and empties them (the visit ends).
void k_dngEffSlotsRelease();

// Helpers named after the words they carry out.
void DUNGEON_CMDFUNC_CK_BADDY(EffectScriptWork* w);
void DUNGEON_CMDFUNC_CK_P_TARNEND(EffectScriptWork* w);
void DUNGEON_CMDFUNC_CK_E_TARNEND(EffectScriptWork* w);
void DUNGEON_CMDFUNC_T_TARNEND(EffectScriptWork* w);
void DUNGEON_CMDFUNC_CK_BAG(EffectScriptWork* w);
void DUNGEON_CMDFUNC_CK_PUT_ITEM(EffectScriptWork* w);
void DUNGEON_CMDFUNC_SET_BOX(EffectScriptWork* w);
void DUNGEON_CMDFUNC_SET_OBJ(EffectScriptWork* w);
void DUNGEON_CMDFUNC_SET_POT(EffectScriptWork* w);
void DUNGEON_CMDFUNC_SET_OBJCPY(EffectScriptWork* w);
void DUNGEON_CMDFUNC_SET_PT(EffectScriptWork* w);
void DUNGEON_CMDFUNC_LOCK_OBJ(EffectScriptWork* w);
void DUNGEON_CMDFUNC_SETATR_OBJ(EffectScriptWork* w);
void DUNGEON_CMDFUNC_O_LPOS(EffectScriptWork* w);
void DUNGEON_CMDFUNC_PRECT_POS(EffectScriptWork* w);
void DUNGEON_CMDFUNC_OFSSET_PT(EffectScriptWork* w);
void DUNGEON_CMDFUNC_SET_CAMERA(EffectScriptWork* w);
void DUNGEON_CMDFUNC_REQ_EFF(EffectScriptWork* w);
void DUNGEON_CMDFUNC_OSYNC_ALLENEMY(EffectScriptWork* w);

// The matrix "REQ_EFF" plays an effect at (tests): the -90 degree tilt about x, then the turn of the
// direction about y, at the position.
void k_dngEffMatrix(RwMatrix* m, s32 dir, const RwV3d* pos);

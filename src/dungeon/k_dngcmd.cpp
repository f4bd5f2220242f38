// The dungeon's words of the effect scripts. "D_CK_" and "D_" run the same dispatcher: the word that
// follows decides whether the statement is a test (it then begins with a label) or an action. A word
// finishes (the script goes on in the same frame), waits (the statement is read again from its
// keyword in the next frame and goes on at its sub-step) or, as a test whose condition holds, jumps.
#include "dungeon/k_dngcmd.h"

#include <cstdio>
#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "adventure/h_fade.h"
#include "adventure/y_advscript.h"
#include "adventure/y_advse.h"
#include "battle/d_btlctl.h"
#include "battle/d_btltrg.h"
#include "battle/d_btlwk.h"
#include "battle/d_effctl.h"
#include "battle/pending.h"
#include "core/dbgmenu.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/vost.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "platform/text/sjis.h"
#include "dungeon/k_area.h"
#include "dungeon/k_camefct.h"
#include "dungeon/k_camera.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngobj.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_fog.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/k_movepos.h"
#include "dungeon/k_nego.h"
#include "dungeon/k_ptfade.h"
#include "dungeon/pending.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwframe.h"
#include "items/h_item.h"
#include "items/pending.h"
#include "particles/t_particle.h"
#include "pda/m_pda_dat.h"
#include "pda/m_qstset.h"
#include "pda/pda_calls.h"
#include "scripts/y_effscript.h"
#include "state/st_dngobj.h"
#include "state/vost_dat.h"
#include "ui2d/h_msgdlg.h"

using dngwords::kTable;
using dngwords::kWords;

namespace {

// The key under which the buddy and parameter calls take the player. The position calls in this
// file take entity 0 instead, so the two are not interchangeable.
constexpr u16 kPlayer = 0x8000;

// Words by their index.
enum Word : s32 {
  // The order is a contract with the word table: the look-up returns a table index, and that same
  // number selects the case in run_word and the name in kTable. The assertion below catches a
  // missing or an extra word but not two that have changed places.
  W_SET_OBJCPY, W_SET_OBJINF, W_MOVE_OBJ3D, W_PUT_BAGBUFF, W_SET_OBJ, W_SET_BOX, W_SET_ENEMY, W_P_POSPAD,
  W_P_POS_SET, W_P_POS, W_P_PARAM, W_P_SKILL, W_O_POS, W_O_HP, W_O_USEITEM, W_O_SCAN, W_E_POS, W_E_DES, W_E_HP,
  W_GET_ITEM, W_OFFERING, W_STORY_CNT, W_BADDY, W_P_TARNEND, W_E_TARNEND, W_VIS_OBJ, W_INVIS_OBJ, W_LOST_OBJ,
  W_MOVE_OBJ, W_RND_OBJ, W_MSYNC_OBJ, W_ANM_OBJ, W_SETAF_OBJ, W_ASYNC_OBJ, W_FOUT_OBJ, W_FIN_OBJ, W_FSYNC_OBJ,
  W_ENTER_BATTLE, W_END_BATTLE, W_P_MOVE, W_P_RND, W_P_MSYNC, W_MOVE_ENEMY, W_RND_ENEMY, W_MSYNC_ENEMY,
  W_LOST_ENEMY, W_LSYNC_ENEMY, W_SYS_MES, W_DNG_END, W_TALK_BDY, W_SE_PLAY, W_BGM_PLAY, W_SET_PT, W_START_PT,
  W_STOP_PT, W_FIN_PT, W_FOUT_PT, W_FSYNC_PT, W_LOAD_EFFECT, W_LSYNC_EFFECT, W_RELEASE_EFFECT, W_CREATE_EFF,
  W_CSYNC_EFF, W_DELETE_EFF, W_REQ_EFF, W_STOP_EFF, W_SYNC_EFF, W_CNT_SET, W_CNT_INC, W_CNT_DEC, W_CNT_CC,
  W_CNT_GT, W_CNT_CS, W_CNT_LT, W_CNT_EQ, W_CNT_NE, W_SET_IMPASS, W_CLR_IMPASS, W_SET_POT, W_LOCK_OBJ,
  W_ADD_PARAM, W_ADD_SKILL, W_BAG, W_PUT_BAG, W_FOUT_SCREEN, W_FIN_SCREEN, W_FSYNC_SCREEN, W_EXE_ADV, W_SYNC_ADV,
  W_SET_FOG, W_MEMO, W_READ_SPLINE, W_RSYNC_SPLINE, W_PLAY_SPLINE, W_PSYNC_SPLINE, W_DEL_SPLINE, W_OPEN_BOX,
  W_MOVE_SWITCH, W_PUT_ITEM, W_SYNC_MEMO, W_CONFIRM_EITEM, W_SYNC_CONFIRM, W_ANMREV_OBJ, W_REL_EMRES,
  W_LOAD_EMRES, W_LSYNC_EMRES, W_FIN_CMDPNL, W_FOUT_CMDPNL, W_FIN_RADAR, W_FOUT_RADAR, W_CANCEL_HOLD,
  W_SETATR_OBJ, W_RESET_OBJ, W_SYNC_BAG, W_SHAKE_CAMERA, W_LINK_OBJ, W_UNLINK_OBJ, W_MOVE_LSWITCH, W_O_LPOS,
  W_SET_PDA, W_PDA, W_DISABLE_CPAD, W_ENABLE_CPAD, W_PRECT_POS, W_ALLE_DES, W_SET_SWPOS, W_ANMLOOP_OBJ,
  W_QST_SLIDE, W_QST_DASH, W_QST_SDASH, W_QST_JUMP, W_QST_ROUND, W_QST_WAIT, W_QST_WEPON, W_QST_WEPOFF,
  W_QST_CMDPNL, W_OPEN_DOOR, W_SET2_OBJINF, W_SET_QUEST_ENEMY, W_T_TARNEND, W_ENTER_TRAP, W_LOST_TRAP,
  W_SET_TRAP, W_SE_STOP, W_BGM_STOP, W_DSET_PDA, W_MADAME, W_DEL_ALLTRAP, W_DEL_TRG, W_VOICE_PLAY, W_OFSSET_PT,
  W_SET_CAMERA, W_ENTER_ENEMY, W_RND_CAMERA, W_SYNC_CAMERA, W_BGM_RETURN, W_MOV_CAMERA, W_REQ_HERO_EFF,
  W_SHAKE2_CAMERA, W_ADD_ZORUZUVO, W_DEL_ZORUZUVO, W_OBJECT, W_DUALSHOCK, W_OSYNC_ALLENEMY, W_SETENTER_ALLENEMY,
};
static_assert(W_SETENTER_ALLENEMY == kWords - 1, "the word list and the table agree");

// ---- the statement being run ----
// The numbers and the label of the statement, read afresh on every call.
struct Stmt {
  s32 word = -1;
  // Nine numbers is what the longest statements use: REQ_EFF and OFSSET_PT read up to n[8]. A
  // table entry must not ask for more. Numbers that a word does not declare stay 0 from the reset
  // in read_statement.
  s32 n[9] = {};
  bool labelOk = true;  // a test's label was read whole
  char label[16] = {};
};

// The handlers take their arguments from here rather than as parameters. DUNGEON_COMMAND refills
// it before each run_word, including the repeated runs of a waiting word, so a handler called by
// another route would act on the numbers of the last statement.
Stmt g_stmt;
// Effect instances by script slot number. The address of an element is handed to
// D_EFFCTL_HoldInstance as the instance's holder, so the array has to stay in place for as long as
// instances live.
void* g_effSlot[DNG_EFF_SLOTS];

DngWk* wk() { return k_getDngWk(); }

// Reads a number at the dungeon-word cursor; the end cursor follows what was read.
s32 read_num(EffectScriptWork* w) {
  // When the number reader leaves no end pointer, both cursors stay where they were and the value
  // it returned is still used.
  const char* e = nullptr;
  const s32 v = StrGet10Int(w->dngCursor, &e);
  if (e) w->dngCursor = w->dngEnd = e;
  return v;
}
void read_sep(EffectScriptWork* w) {
  // Steps over one character whatever it is, without checking that it is a comma, and stays put at
  // the end of the text so that the cursor cannot run past the terminator.
  if (w->dngCursor && *w->dngCursor) ++w->dngCursor;
}
// One character, then the label up to its ',' and past it. A label of more than 14 characters, or
// one that the text ends in before its ',', is a script error: the test does not jump.
void read_label(EffectScriptWork* w, Stmt* s) {
  read_sep(w);
  const char* p = w->dngCursor;
  s32 len = 0;
  while (p[len] && p[len] != ',') ++len;
  // For "DOOR1," len is 5 and p[5] is the comma, so the label is taken. An empty label, a label
  // over the limit and a label that meets the end of the text all leave labelOk false, and test()
  // then finishes without jumping.
  s->labelOk = len >= 1 && len <= EFF_LABEL_MAX && p[len] == ',';
  std::memset(s->label, 0, sizeof s->label);
  // The copy is cut to the limit and lands in a zeroed buffer, so the label stays terminated even
  // when the text's own label is too long.
  std::memcpy(s->label, p, size_t(len < EFF_LABEL_MAX ? len : EFF_LABEL_MAX));
  // The source has 16 bytes, so labelBuf may be at most 17 bytes long for this copy to stay inside
  // it.
  std::memcpy(w->labelBuf, s->label, sizeof w->labelBuf - 1);
  w->labelBuf[sizeof w->labelBuf - 1] = 0;
  // The cursor moves by the full length in the text, not by the cut length, so the numbers after
  // an overlong label are still read from the right place.
  w->dngCursor = w->dngEnd = p + len + (p[len] == ',' ? 1 : 0);
  if (!s->labelOk) {
    if (len > EFF_LABEL_MAX)
      Y_EffTrace(w, "%s: label \"%.14s...\" is longer than %d characters, not taken\n", kTable[s->word].word, p,
                 EFF_LABEL_MAX);
    else
      Y_EffTrace(w, "%s: the label \"%s\" is not closed by ',', not taken\n", kTable[s->word].word, s->label);
  }
}

// Reads one statement in the form its table entry names: the label and then the numbers, one
// number and then the label and the remaining numbers, or numbers alone. The cursor must stand
// just behind the keyword, where GetDngScriptCommand leaves it.
void read_statement(EffectScriptWork* w, s32 word, Stmt* s) {
  *s = Stmt{};
  s->word = word;
  const dngwords::Word& d = kTable[word];
  s32 first = 0;
  if (d.form == dngwords::DNG_ARG_LABEL) {
    read_label(w, s);
  } else if (d.form == dngwords::DNG_ARG_TURN) {
    s->n[0] = read_num(w);
    // Two characters are passed between the number and the label: one by this call and one by
    // read_label itself.
    read_sep(w);
    read_label(w, s);
    first = 1;
  }
  for (s32 i = first; i < d.numbers; ++i) {
    // No separator is skipped before the first number of this loop, because read_label has already
    // moved past the label's comma. Skipping here as well would lose the first digit.
    if (i > first) read_sep(w);
    s->n[i] = read_num(w);
  }
}

void finish(EffectScriptWork* w) { Y_ScriptEndPhase(w); }

// The waiting pattern: start work at sub-step 0, the condition polled at 1, the finish at 11.
template <class Start, class Done>
void wait_for(EffectScriptWork* w, Start start, Done done) {
  // A waiting word takes at least three runs: the first starts the work, the second polls, and a
  // run at sub-step 11 finishes. The start therefore happens once, while the handler's code around
  // this call is repeated at each run and must tolerate that.
  switch (w->dngSubStep) {
    case 0:
      start();
      Y_ScriptPhaseChange(w, 1);
      return;
    case 1: Y_ScriptPhaseChange(w, done() ? 11 : 1); return;
    default: finish(w); return;
  }
}
// Despite the name, done returns true when the waiting is over. A word that has nothing to wait
// for returns true at once and still passes through the three sub-steps.
template <class Done>
void wait_while(EffectScriptWork* w, Done done) {
  wait_for(w, [] {}, done);
}

// A test: jumps when the condition holds (and the label was read whole), else finishes.
void test(EffectScriptWork* w, bool cond) {
  // When D_JUMP_COM cannot find the label it returns 0, and the test then finishes like one whose
  // condition failed, so the script goes on with the next statement.
  if (cond && g_stmt.labelOk && D_JUMP_COM(w, 0, g_stmt.label)) return;
  finish(w);
}

void clear_event() { wk()->event = CheckupEvent{}; }

// A test on the examination record: all the named fields must match; the record is cleared first.
void event_test(EffectScriptWork* w, bool cond) {
  // The condition was computed by the caller and arrives as a value, so clearing the record first
  // cannot change it. Clearing means that one examination satisfies one test; a test that fails
  // leaves the record for those after it.
  if (cond && g_stmt.labelOk) clear_event();
  test(w, cond);
}
bool event_on(s32 kind, s32 id, s32 user) {
  // The kinds tested in this file are 2 for OPEN_DOOR, 3 for OPEN_BOX, 4 for MOVE_LSWITCH, 5 for
  // O_LPOS, 6 for GET_ITEM, 7 for PUT_ITEM, 8 for MADAME (which ignores the id and user number)
  // and 9 for OBJECT.
  const CheckupEvent& e = wk()->event;
  return e.kind == kind && e.modelId == id && e.userNo == user;
}

// ---- objects ----
ProcessRecord* object_model(s32 id, s32 user) {
  // The search covers the current world slot, so the same model and user number in another slot
  // are not found. Words look the model up again at each run, and callers have to allow for null.
  DngObjEntry* e = k_searchDngObject(id, user, wk()->worldSlot);
  return e ? e->first : nullptr;
}
// The object's status entity, or -1.
s32 object_entity(ProcessRecord* model) {
  if (!model) return -1;
  // Ids outside 0 to DNG_CBUFF_LAST become -1, so one sign test is enough before the callers
  // narrow the result to u16. A result of 0 or more also proves that the model is not null.
  const s32 e = k_dffGetCBuffId(model);
  return e >= 0 && e <= DNG_CBUFF_LAST ? e : -1;
}

bool cell_pos(RwV3d* out, s32 lmap, s32 x, s32 y) {
  // The range is checked before the casts because they would wrap: an x of 65536 would turn into
  // column 0 and place the object on a real but wrong cell.
  if (lmap < 0 || x < 0 || y < 0 || lmap > 0xFFFF || x > 0xFFFF || y > 0xFFFF) return false;
  return k_hit2d2V3d(out, u16(lmap), u16(x), u16(y)) != 0;
}

// Without the 2D hit data the map is taken from entity 0, so a map id is available in both cases.
u16 current_map() { return wk()->hit2d ? wk()->hit2d->mapId : St_GetGlobalMapId(0); }

void place_entity(u16 e, s32 lmap, s32 x, s32 y, s32 dir, const RwV3d& pos) {
  St_SetLocalMapId(e, u16(lmap));
  St_Set2D_X(e, u16(x));
  St_Set2D_Y(e, u16(y));
  // The mask holds the direction to 0-3: 5 becomes 1 and -1 becomes 3. The global map id is not
  // written here; place_object sets it itself.
  St_SetDir(e, u16(dir & 3));
  St_SetPos(e, &pos.x);
}

bool switch_kind(u32 info) {
  // Info of kind 1 or 2 carries a switch position, which the callers put back to 0 when they give
  // an object such info.
  const u16 k = k_dngObjectInfo(info)->kind;
  return k == 1 || k == 2;
}

// "SET_OBJ", "SET_BOX", "SET_POT": a model on a cell with its status entity.
void place_object(EffectScriptWork* w, u32 kindBits, u32 infoFixed) {
  // The numbers are model, user number, local map, x, y and direction. An infoFixed of 0 means
  // that the model number doubles as the info id; boxes and pots pass a fixed id instead. The
  // failure paths finish the word, so the script goes on without the object.
  const Stmt& s = g_stmt;
  DngWk* d = wk();
  const s32 slot = d->worldSlot;
  if (slot < 0 || slot >= DNG_WORLD_SLOTS) return finish(w);
  if (d->objectNum[slot] >= DNG_OBJECT_MAX) {
    Y_EffTrace(w, "%s: the object list holds %d objects already, %d not placed\n", kTable[s.word].word,
               DNG_OBJECT_MAX, s.n[0]);
    return finish(w);
  }
  RwV3d pos{};
  if (!cell_pos(&pos, s.n[2], s.n[3], s.n[4])) {
    Y_EffTrace(w, "%s: cell (%d, %d, %d) is not on the map, %d not placed\n", kTable[s.word].word, s.n[2], s.n[3],
               s.n[4], s.n[0]);
    return finish(w);
  }
  // The entity first: without one nothing is placed.
  for (u16 e = DNG_CBUFF_FIRST; e <= DNG_CBUFF_LAST; ++e)
    if (!St_GetExist(e)) goto free_entity;
  Y_EffTrace(w, "%s: no object entity is free, %d not placed\n", kTable[s.word].word, s.n[0]);
  return finish(w);
free_entity:
  // The scan above only proves that a free entity exists; this call chooses which one. Its result
  // is still tested before use.
  const s32 entity = k_searchEmptyObjectCbuff();
  char path[64];
  std::snprintf(path, sizeof path, "3D/DUNGEON/PACK/cm%03d.dff", s.n[0]);
  ProcessRecord* model = k_createDffCTL2(d->areaCtl, path, 1045);
  if (!model || entity < 0) {
    // A model without a status entity could not be found by its cell or state, so it is killed
    // instead of being left in the scene.
    if (model) killProcess(model);
    return finish(w);
  }
  if (auto* usr = static_cast<s32*>(k_dffCreateUsrData(model, 4))) usr[0] = s.n[1];
  k_dffSetStatus(model, kindBits);
  // The model has just been created and its clump need not be loaded yet. The controller keeps
  // requests made before the load and carries them out when it completes, so direction, place and
  // status can be set straight away.
  k_dffSetRotate2(model, s.n[5] & 3);
  k_dffSetTrans(model, &pos);
  k_dffSetStatus(model, 0x80);
  // The list position becomes the low part of the entity's object id, which each_partner compares.
  // With two objects already in the slot the new one gets index 2. The count is raised at the end,
  // once the entity is filled in.
  const s32 index = d->objectNum[slot];
  d->object[slot][index] = DngObjEntry{model, nullptr};
  const u16 e = u16(entity);
  const u32 info = infoFixed ? infoFixed : u32(s.n[0]);
  St_SetInfoId(e, u16(info));
  St_SetLockStat(e, 0);
  // A fixed info id skips this step; an info id taken from the model number may be a switch and
  // then starts at position 0.
  if (!infoFixed && switch_kind(info)) St_SetSwitchPos(e, 0);
  // An entity freed by LOST_OBJ keeps its words: the object placed in it does not take over the last
  // one's forced direction.
  St_SetSwitchForceDir(e, 0);
  k_dffSetCBuffId(model, entity);
  // From here on the free-entity scan passes this entity by, so the next placing word cannot take
  // it.
  St_SetExist(e, 1);
  // Boxes, which carry info 1000, are the objects that this word leaves without a radar mark.
  if (infoFixed != 1000) St_SetRadarVisible(e, 1);
  St_SetObjectId(e, u32(index));
  St_SetGlobalMapId(e, current_map());
  place_entity(e, s.n[2], s.n[3], s.n[4], s.n[5], pos);
  d->objectNum[slot] = index + 1;
  finish(w);
}

// Partners of an object: the entities whose object id has the partner bit and names the object.
template <class F>
void each_partner(u16 entity, F f) {
  // The low 16 bits hold the object's list index and bit 0x40000000 marks a partner. For an object
  // with id 3, an entity holding 0x40000003 is visited; the entity passed in is left out even if
  // it carries the bit itself.
  const u32 id = St_GetObjectId(entity) & 0xFFFF;
  for (u16 e = 12; e <= 63; ++e) {
    const u32 o = St_GetObjectId(e);
    if ((o & 0x40000000u) && (o & 0xFFFF) == id && e != entity) f(e);
  }
}

// ---- particles ----
struct PtUsr {
  // The key of a placed particle, written by place_particle as the particle's user data and
  // compared in particle(). Effect is the number in the pack name and user tells apart several
  // copies of one effect.
  u32 effect, user;
};
ProcessRecord* particle(s32 n, s32 user) {
  DngWk* d = wk();
  const s32 slot = d->worldSlot;
  if (slot < 0 || slot >= DNG_WORLD_SLOTS) return nullptr;
  // The stored count is held to the array's bounds before it limits the loop.
  const s32 count = d->ptNum[slot] < 0 ? 0 : d->ptNum[slot] > DNG_PARTICLE_MAX ? DNG_PARTICLE_MAX : d->ptNum[slot];
  for (s32 i = 0; i < count; ++i) {
    ProcessRecord* p = d->pt[slot][i];
    // Empty entries and particles without user data are passed over. If two particles share both
    // numbers, the one placed first is returned.
    const auto* u = p ? static_cast<const PtUsr*>(T_tsk_GetUsrData(p)) : nullptr;
    if (u && s32(u->effect) == n && s32(u->user) == user) return p;
  }
  return nullptr;
}

void place_particle(EffectScriptWork* w, bool offset) {
  const Stmt& s = g_stmt;
  DngWk* d = wk();
  const s32 slot = d->worldSlot;
  if (slot < 0 || slot >= DNG_WORLD_SLOTS) return finish(w);
  if (d->ptNum[slot] >= DNG_PARTICLE_MAX) {
    Y_EffTrace(w, "%s: the particle list holds %d effects already, %d not placed\n", kTable[s.word].word,
               DNG_PARTICLE_MAX, s.n[0]);
    return finish(w);
  }
  RwV3d pos{};
  if (!cell_pos(&pos, s.n[2], s.n[3], s.n[4])) {
    Y_EffTrace(w, "%s: cell (%d, %d, %d) is not on the map, %d not placed\n", kTable[s.word].word, s.n[2], s.n[3],
               s.n[4], s.n[0]);
    return finish(w);
  }
  char path[64];
  std::snprintf(path, sizeof path, "3D/DUNGEON/PACK/cp%03d", s.n[0]);
  ProcessRecord* p = T_CreateParticleDff_Controler(d->areaCtl, path);
  if (!p) return finish(w);
  // The last three numbers belong to OFSSET_PT alone and are hundredths of a world unit: 150 moves
  // the particle by 1.5.
  if (offset) {
    pos.x += f32(s.n[6]) / 100.0f;
    pos.y += f32(s.n[7]) / 100.0f;
    pos.z += f32(s.n[8]) / 100.0f;
  }
  T_tsk_SetParticlePXYZ(p, pos.x, pos.y, pos.z);
  // Direction 0 gives a turn of 180 degrees about y and direction 1 gives 270, a quarter turn for
  // each step.
  T_tsk_SetParticleRXYZ(p, 0.0f, 180.0f + 90.0f * f32(s.n[5]), 0.0f);
  // If the user data cannot be made, the particle still enters the list below, but particle() has
  // no key to match and so will not return it.
  if (auto* u = static_cast<PtUsr*>(T_tsk_CreateUsrData(p, sizeof(PtUsr)))) *u = PtUsr{u32(s.n[0]), u32(s.n[1])};
  d->pt[slot][d->ptNum[slot]++] = p;
  finish(w);
}

// ---- battles ----
bool battles_unlinked() { return vostBattle_debug == 1; }

// ---- words that never finished: they finish, tests without jumping, each said once ----
bool traced(EffectScriptWork* w, s32 word) {
  // One bit per word, kept in the script's own work: word 19 uses bit 3 of byte 2. The call
  // returns the old state and sets the bit, so the message in inert appears once per word.
  u8& b = w->dngTraced[word >> 3];
  const u8 bit = u8(1u << (word & 7));
  if (b & bit) return true;
  b |= bit;
  return false;
}
void inert(EffectScriptWork* w, s32 word) {
  if (!traced(w, word)) Y_EffTrace(w, "%s does nothing here; it finishes\n", kTable[word].word);
  finish(w);
}

// A body parameter (1-7, capped at 99) or an academic one (1-16, capped at 30) of the player raised.
void add_param(EffectScriptWork* w, bool skill) {
  const s32 p = g_stmt.n[0];
  // The sum is made in 64 bits so that a large number in the script cannot overflow before it is
  // clamped.
  const s64 cap = skill ? 30 : 99;
  if (p < 1 || p > (skill ? 16 : 7)) {
    Y_EffTrace(w, "%s: parameter %d is not one of 1 to %d\n", skill ? "ADD_SKILL" : "ADD_PARAM", p, skill ? 16 : 7);
    return finish(w);
  }
  // A body parameter of 97 raised by 5 gives 102 and is held to 99; an academic one of 28 raised
  // by 5 is held to 30. A negative number lowers the value, down to 0.
  s64 v = s64(skill ? St_GetRealSkillParam(kPlayer, p) : St_GetRealParam(kPlayer, p)) + g_stmt.n[1];
  v = v < 0 ? 0 : v > cap ? cap : v;
  if (skill)
    St_SetSkillParam(kPlayer, p, s32(v));
  else
    St_SetParam(kPlayer, p, s32(v));
  finish(w);
}

// The player's cell.
bool player_on(s32 lmap, s32 x, s32 y, s32 dir) {
  // The direction is compared as the script wrote it, without the mask that the placing words
  // apply, so a 4 here does not stand for 0.
  return St_GetLocalMapId(0) == lmap && St_Get2D_X(0) == x && St_Get2D_Y(0) == y && St_GetDir(0) == dir;
}

bool buddy_in(s32 b) {
  // Both buddy places are searched, so the order in the script does not matter. A number of -1
  // accepts whoever is there: BADDY with 3 and -1 asks only for buddy 3, who is stored as 0x8003.
  if (b == -1) return true;
  const u16 want = u16(0x8000 | (b & 0x7FFF));
  return St_GetBuddy(kPlayer, 0) == want || St_GetBuddy(kPlayer, 1) == want;
}

bool process_alive(ProcessRecord* p) { return p && existProcess(p); }

// The turn-end tests (n, then the label).
bool turn_end(s32 n, u32 flagSet, u32 flagClear, s32 add) {
  // The flag arguments are masks: one bit of flagSet has to be on and no bit of flagClear may be,
  // with 0 leaving that check out. Outside a running battle the answer is false, even for an n of
  // -1, which otherwise accepts whichever turn it is.
  if (battles_unlinked() || !D_BTLCTL_RunningBattle()) return false;
  BtlWork* b = D_BTLWK_LiveWork();
  if (!b) return false;
  if (flagSet && !(b->flags & flagSet)) return false;
  if (flagClear && (b->flags & flagClear)) return false;
  // With an add of 1, a script's turn 3 matches while the battle's count is 2.
  return n == -1 || D_BTLCTL_GetTurnCount() + add == n;
}

void camera_attach_back() {
  RwCamera* cam = getVostCameraA();
  RwFrame* f = cam ? RwCameraGetFrame(cam) : nullptr;
  // A frame with a parent is still attached, so there is nothing to undo. This makes a repeated
  // SET_CAMERA 0 harmless and keeps the end of the free camera paired with its start.
  if (!f || RwFrameGetParent(f)) return;
  D_UPSTAT_EndFreeCamera();
  RwMatrix* m = RwFrameGetMatrix(f);
  // The camera is about to follow its parent again, so its own matrix must add nothing. A leftover
  // event camera matrix would be combined with the parent's and displace the view.
  RwMatrixSetIdentity(m);
  m->pos = RwV3d{0.0f, 0.0f, 0.0f};
  RwMatrixTolerance tol{};
  RwEngineGetMatrixTolerances(&tol);
  // The matrix has been written directly, so its cached properties are worked out again before the
  // frame is updated.
  RwMatrixOptimize(m, &tol);
  RwFrameUpdateObjects(f);
  if (RwFrame* second = k_cameraGetSecondFrame(wk()->cameraCtl)) RwFrameAddChild(second, f);
  if (wk()->nego) k_negoSetDeactive(wk()->nego, NEGO_CAMERA);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The table

namespace {
// Builds the look-up table at compile time with each word's length beside it, so that the look-up
// does not measure strings. It takes one entry more than there are words, and kTable must
// therefore have that closing entry too.
template <size_t... I>
constexpr std::array<DngObjEffWord, kWords + 1> make_words(std::index_sequence<I...>) {
  return {{DngObjEffWord{kTable[I].word, s32(std::char_traits<char>::length(kTable[I].word))}...}};
}
}  // namespace
const std::array<DngObjEffWord, kWords + 1> DngObjEffCommand = make_words(std::make_index_sequence<kWords + 1>{});

// SYS_MES picks a message by its position, so the order is part of what the scripts rely on.
// Inserting a text in the middle would shift the numbers of those behind it.
const char* const k_systemMessage[DNG_SYSTEM_MESSAGES] = {
    "＠改行＠改行＠改行ＥＲＲＯＲ"_sj,
    "＠改行＠改行＠改行その行動はムリです。"_sj,
    "＠改行＠改行＠改行扉はかたく閉ざされている。"_sj,
    "＠改行＠改行睡院メモ１を入手した。＠改行＠改行Ｌ２ボタンで爆破できるぞ。"_sj,
    "＠改行＠改行アサルトベストがいっぱいです。＠改行＠改行これ以上アイテムを収納できません。"_sj,
    "＠改行＠改行＠改行トラップが発動！！"_sj,
    "＠改行コレクション品　＠改行＠改行『Ｓｅｌｖａｒｎ』＠改行＠改行を入手しました。"_sj,
    "＠改行コレクション品　＠改行＠改行『Ｓｈａｄｏｗ』＠改行＠改行を入手しました。"_sj,
    "＠改行コレクション品　＠改行＠改行『Ｔｗｉｎ』＠改行＠改行を入手しました。"_sj,
    "＠改行コレクション品　＠改行＠改行『Ｓｈｉｎｅ』＠改行＠改行を入手しました。"_sj,
    "＠改行コレクション品　＠改行＠改行『Ｄａｙｄｒｅａｍ』＠改行＠改行を入手しました。"_sj,
    "＠改行コレクション品　＠改行＠改行『Ｃｈａｓｅ！』＠改行＠改行を入手しました。"_sj,
    "＠改行コレクション品　＠改行＠改行『Ｗａｒｎｉｎｇ』＠改行＠改行を入手しました。"_sj,
    "＠改行コレクション品　＠改行＠改行『アオキキヲク』＠改行＠改行を入手しました。"_sj,
    "＠改行コレクション品　＠改行＠改行『Ｂｕｔｔｅｆｌｙ』＠改行＠改行を入手しました。"_sj,
    "＠改行コレクション品　＠改行＠改行『Ｊａｄｅ』＠改行＠改行を入手しました。"_sj,
    "＠改行コレクション品　＠改行＠改行『Ｒｏｃｋｆｏｒｄ』＠改行＠改行を入手しました。"_sj,
    "＠改行コレクション品　＠改行＠改行『Ｌｏｖｅ．．．』＠改行＠改行を入手しました。"_sj,
};

// ---------------------------------------------------------------------------------------------
// Look-up, labels and jumps

namespace {
// The words by their first character, each list in table order, so that the first match is the
// table's (the look-up runs for every dungeon statement of every run of a script).
struct FirstCharIndex {
  // The words beginning with character ch are word[start[ch]] up to, but not including,
  // word[start[ch + 1]]. If 4 words sort before 'B' and 6 begin with 'B', start['B'] is 4 and
  // start['C'] is 10. Offsets and indices are bytes, so the table may hold at most 255 words.
  u8 start[257];
  u8 word[kWords];
  FirstCharIndex() : start{}, word{} {
    u8 count[256] = {};
    for (s32 i = 0; i < kWords; ++i) ++count[u8(kTable[i].word[0])];
    for (s32 ch = 0; ch < 256; ++ch) start[ch + 1] = u8(start[ch] + count[ch]);
    u8 fill[256];
    for (s32 ch = 0; ch < 256; ++ch) fill[ch] = start[ch];
    // Going through the table in order and filling each group from its front keeps the table's
    // order inside the group, which the prefix match below depends on.
    for (s32 i = 0; i < kWords; ++i) word[fill[u8(kTable[i].word[0])]++] = u8(i);
  }
};

s32 fast_lookup(const char* text) {
  static const FirstCharIndex index;
  if (!text || !*text) return -1;
  const u8 ch = u8(*text);
  for (s32 j = index.start[ch]; j < index.start[ch + 1]; ++j) {
    const DngObjEffWord& e = DngObjEffCommand[index.word[j]];
    // This compares the word's length only, so the text "SET_OBJINF" also begins with "SET_OBJ".
    // The longer word must stand earlier in the table, or the shorter one would win and the rest
    // of the name would be read as its arguments.
    if (std::strncmp(text, e.word, size_t(e.length)) == 0) return index.word[j];
  }
  return -1;
}
}  // namespace

s32 GetDngScriptCommand(EffectScriptWork* w, const char* text, const char** end, char* copy) {
  const s32 k = fast_lookup(text);
  if (k < 0) {
    // An unknown word clears the caller's end pointer and leaves the cursor alone. DUNGEON_COMMAND
    // passes the script's own dngEnd here and has to set it again before it finishes the
    // statement.
    if (end) *end = nullptr;
    return -1;
  }
  const s32 len = DngObjEffCommand[size_t(k)].length;
  // The cursor is left directly behind the keyword, which is where read_statement begins. The work
  // may be null when a caller wants the number alone.
  if (w) w->dngCursor = text + len;
  if (end) *end = text + len;
  if (copy) std::memcpy(copy, DngObjEffCommand[size_t(k)].word, size_t(len) + 1);
  return k;
}

namespace {
// Names are returned in these fixed buffers, so a result lasts until the next call of the same
// function and has to be copied to be kept.
char g_jumpName[15];
char g_jumpPointName[15];

// At most 14 characters of the name at p, up to ',' or the text's end.
void copy_name(char* to, const char* p) {
  // Clearing 15 bytes and copying at most 14 keeps the name terminated. A null source gives an
  // empty name, which ReDngJumpPointName uses for text without a colon.
  std::memset(to, 0, 15);
  for (s32 i = 0; p && p[i] && p[i] != ',' && i < EFF_LABEL_MAX; ++i) to[i] = p[i];
}
}  // namespace

char* ReDngJumpName(EffectScriptWork* w) {
  copy_name(g_jumpName, w->dngCursor);
  return g_jumpName;
}

char* ReDngJumpPointName(EffectScriptWork*, const char* text) {
  const char* colon = text ? std::strchr(text, ':') : nullptr;
  copy_name(g_jumpPointName, colon ? colon + 1 : nullptr);
  return g_jumpPointName;
}

s32 D_JUMP_COM(EffectScriptWork* w, s32, const char* label) {
  // ReDngJumpName reads from the cursor, so the cursor is pointed at the label for a moment. If
  // the jump is not taken it stays there, while dngEnd still marks the end of the statement that
  // was read.
  w->dngCursor = label;
  const char* name = ReDngJumpName(w);
  const s32 n = Y_EffLabelNumber(w, name);
  if (n < 0) {
    Y_EffTrace(w, "jump to \"%s\", which is not in the label index, not taken\n", name);
    return 0;
  }
  // A label the script has already passed has its position stored. One further ahead is searched
  // for in the text and its offset stored; if the search fails, absent is set so that a test
  // repeated later does not search the whole text again.
  if (!w->labels[n].passed) {
    const char* at = w->labels[n].absent ? nullptr : Y_EffFindLabelText(w, name);
    if (!at) {
      w->labels[n].absent = 1;
      Y_EffTrace(w, "jump to \"%s\", which is not in the text, not taken\n", name);
      return 0;
    }
    w->labels[n].pos = u32(at - w->textBase);
  }
  // The three pointers move together to the labelled statement, and the steps below go back to 0.
  // Otherwise the new statement would start at the sub-step of the one that jumped.
  w->cmd = w->stmtStart = w->dngCursor = w->textBase + w->labels[n].pos;
  w->firstStep = w->secondStep = 0;
  w->state = 0;
  w->dngSubStep = 0;
  // The labelled section runs on in the same frame.
  w->dngDone = 1;
  return 1;
}

// Null stands both for a slot out of range and for an empty one. REQ_EFF relies on this when it
// asks for the slot before checking the number itself.
void* k_dngEffSlot(s32 slot) {
  if (slot < 0 || slot >= DNG_EFF_SLOTS) return nullptr;
  return g_effSlot[slot];
}

void k_dngEffSlotsRelease() {
  for (void*& slot : g_effSlot) {
    if (slot) D_EFFCTL_ReleaseInstance(slot);  // empties the slot it is held by
    slot = nullptr;
  }
}

void k_dngEffMatrix(RwMatrix* m, s32 dir, const RwV3d* pos) {
  RwMatrixSetIdentity(m);
  const RwV3d xAxis{1.0f, 0.0f, 0.0f}, yAxis{0.0f, 1.0f, 0.0f};
  // Both rotations are applied after what the matrix already holds: first the tilt about x, then
  // the turn about y, so the turn stays about the world's vertical. Direction 0 turns by -180
  // degrees, 2 by 0 and 3 by 90.
  RwMatrixRotate(m, &xAxis, -90.0f, rwCOMBINEPOSTCONCAT);
  RwMatrixRotate(m, &yAxis, -180.0f + 90.0f * f32(dir), rwCOMBINEPOSTCONCAT);
  // The position is written last because the rotations above would otherwise swing it around the
  // origin.
  m->pos = *pos;
}

// ---------------------------------------------------------------------------------------------
// Words with helpers of their own

void DUNGEON_CMDFUNC_SET_OBJ(EffectScriptWork* w) { place_object(w, 0x100000, 0); }
// 0x140000 joins DFF_ST_BLOCK and DFF_ST_BOX, and the pot's 0x180000 joins DFF_ST_BLOCK and
// DFF_ST_POT. The info ids 1000 and 1006 are the bases from which LOCK_OBJ derives a locked box or
// pot, so they must agree with the numbers there.
void DUNGEON_CMDFUNC_SET_BOX(EffectScriptWork* w) { place_object(w, 0x140000, 1000); }
void DUNGEON_CMDFUNC_SET_POT(EffectScriptWork* w) { place_object(w, 0x180000, 1006); }

void DUNGEON_CMDFUNC_SET_OBJCPY(EffectScriptWork* w) {
  const Stmt& s = g_stmt;
  const s32 src = object_entity(object_model(s.n[0], s.n[1]));
  if (src < 0) return finish(w);
  s32 e = -1;
  for (u16 i = DNG_CBUFF_FIRST; i <= DNG_CBUFF_LAST && e < 0; ++i)
    if (!St_GetExist(i)) e = k_searchEmptyObjectCbuff();
  if (e < 0) {
    Y_EffTrace(w, "SET_OBJCPY: no object entity is free\n");
    return finish(w);
  }
  const u16 from = u16(src), to = u16(e);
  f32 pos[3];
  St_GetPos(from, pos);
  St_SetExist(to, 1);
  // The copy shares the source's object id, world position, direction and info but takes its own
  // cell from the statement. No model is created and the object list does not grow; one listed
  // object simply has a second entity.
  St_SetObjectId(to, St_GetObjectId(from));
  St_SetGlobalMapId(to, St_GetGlobalMapId(from));
  St_SetLocalMapId(to, u16(s.n[2]));
  St_Set2D_X(to, u16(s.n[3]));
  St_Set2D_Y(to, u16(s.n[4]));
  St_SetPos(to, pos);
  St_SetDir(to, St_GetDir(from));
  St_SetInfoId(to, St_GetInfoId(from));
  St_SetSwitchPos(to, St_GetSwitchPos(from));
  finish(w);
}

void DUNGEON_CMDFUNC_LOCK_OBJ(EffectScriptWork* w) {
  const Stmt& s = g_stmt;
  ProcessRecord* m = object_model(s.n[0], s.n[1]);
  const s32 e = object_entity(m);
  if (e < 0) return finish(w);
  St_SetLockStat(u16(e), u32(s.n[2]));
  const u32 st = k_dffGetStatus(m);
  // The info id follows the kind of model and the lock. Doors start at 1003, pots at 1006 and
  // boxes at 1000; a lock of 0 adds nothing, another below 32 adds 1, and 32 or more adds 2. A
  // door locked with 5 becomes 1004 and a pot locked with 40 becomes 1008. A model with none of
  // the three status bits is an error.
  u32 base = 0;
  if (st & 0x20000)
    base = 1003;
  else if (st & 0x80000)
    base = 1006;
  else if (st & 0x40000)
    base = 1000;
  else
    VOST_ASSERT_FAIL();
  const s32 lock = s.n[2];
  St_SetInfoId(u16(e), u16(base + (lock >= 32 ? 2 : lock != 0 ? 1 : 0)));
  finish(w);
}

void DUNGEON_CMDFUNC_SETATR_OBJ(EffectScriptWork* w) {
  const Stmt& s = g_stmt;
  ProcessRecord* m = object_model(s.n[0], s.n[1]);
  const s32 e = object_entity(m);
  const s32 attr = s.n[2];
  if (e < 0 || attr < 0 || attr > 5) return finish(w);
  static const u8 kSet[6] = {1, 2, 0, 0, 1, 2};  // 1 sets 0x100000, 2 sets 0x200000 (clearing 0x100000)
  // Read together with the row above, attribute 3 clears both blocking bits yet keeps the radar
  // mark, while 4 and 5 act on the model as 0 and 1 do but hide the mark.
  static const u8 kRadar[6] = {1, 1, 0, 1, 0, 0};
  auto apply = [&](ProcessRecord* model, u16 entity) {
    if (model) {
      if (kSet[attr] == 1) {
        k_dffSetStatus(model, 0x100000);
      } else if (kSet[attr] == 2) {
        k_dffResetStatus(model, 0x100000);
        k_dffSetStatus(model, 0x200000);
      } else {
        k_dffResetStatus(model, 0x300000);
      }
    }
    St_SetRadarVisible(entity, kRadar[attr]);
  };
  apply(m, u16(e));
  // Partners are entities without a model of their own, so they follow the radar mark alone.
  each_partner(u16(e), [&](u16 p) { apply(nullptr, p); });
  finish(w);
}

void DUNGEON_CMDFUNC_O_LPOS(EffectScriptWork* w) {
  const Stmt& s = g_stmt;
  const s32 e = object_entity(object_model(s.n[0], s.n[1]));
  const CheckupEvent& ev = wk()->event;
  // Two things must agree: the examination record names this object with the new and the old
  // direction, and the object's entity stands on the given cell now. The entity check comes first
  // because the casts after it need an id of 0 or more.
  const bool cond = e >= 0 && event_on(5, s.n[0], s.n[1]) && St_GetLocalMapId(u16(e)) == s.n[2] &&
                    St_Get2D_X(u16(e)) == s.n[3] && St_Get2D_Y(u16(e)) == s.n[4] && ev.dirAfter == s.n[5] &&
                    ev.dirBefore == s.n[6];
  event_test(w, cond);
}

void DUNGEON_CMDFUNC_PRECT_POS(EffectScriptWork* w) {
  const Stmt& s = g_stmt;
  // The corners may be written in either order. Corners (5, 2) and (3, 7) give x from 3 to 5 and y
  // from 2 to 7, with the edges included.
  const s32 x0 = s.n[1] < s.n[3] ? s.n[1] : s.n[3], x1 = s.n[1] < s.n[3] ? s.n[3] : s.n[1];
  const s32 y0 = s.n[2] < s.n[4] ? s.n[2] : s.n[4], y1 = s.n[2] < s.n[4] ? s.n[4] : s.n[2];
  const s32 x = St_Get2D_X(0), y = St_Get2D_Y(0);
  test(w, St_GetLocalMapId(0) == s.n[0] && St_GetDir(0) == s.n[5] && x >= x0 && x <= x1 && y >= y0 && y <= y1);
}

void DUNGEON_CMDFUNC_SET_PT(EffectScriptWork* w) { place_particle(w, false); }
void DUNGEON_CMDFUNC_OFSSET_PT(EffectScriptWork* w) { place_particle(w, true); }

void DUNGEON_CMDFUNC_SET_CAMERA(EffectScriptWork* w) {
  const s32 n = g_stmt.n[0];
  if (n < 0 || n >= DNG_EVENT_CAMERAS) {
    Y_EffTrace(w, "SET_CAMERA: camera %d is not one of 0 to %d\n", n, DNG_EVENT_CAMERAS - 1);
    return finish(w);
  }
  RwCamera* cam = getVostCameraA();
  RwFrame* f = cam ? RwCameraGetFrame(cam) : nullptr;
  if (!f) return finish(w);
  // Camera 0 is not a stored view: it gives the camera back to the dungeon's own frame.
  if (n == 0) {
    camera_attach_back();
    return finish(w);
  }
  // The camera is detached once, at the first event camera. Further SET_CAMERA words find it
  // without a parent and just replace its matrix, so the start of the free camera is not repeated
  // before camera_attach_back ends it.
  if (RwFrameGetParent(f)) {
    if (wk()->nego) k_negoSetActive(wk()->nego, NEGO_CAMERA);
    RwFrameRemoveChild(f);
    D_UPSTAT_StartFreeCamera();
  }
  *RwFrameGetMatrix(f) = dungeonEventCamera[n];
  RwFrameUpdateObjects(f);
  finish(w);
}

void DUNGEON_CMDFUNC_REQ_EFF(EffectScriptWork* w) {
  const Stmt& s = g_stmt;
  void* inst = k_dngEffSlot(s.n[0]);
  RwV3d pos{};
  if (s.n[0] < 0 || s.n[0] >= DNG_EFF_SLOTS) {
    Y_EffTrace(w, "REQ_EFF: slot %d is not one of 0 to %d\n", s.n[0], DNG_EFF_SLOTS - 1);
    return finish(w);
  }
  if (!cell_pos(&pos, s.n[2], s.n[3], s.n[4])) {
    Y_EffTrace(w, "REQ_EFF: cell (%d, %d, %d) is not on the map, skipped\n", s.n[2], s.n[3], s.n[4]);
    return finish(w);
  }
  pos.x += f32(s.n[5]) / 100.0f;
  pos.y += f32(s.n[6]) / 100.0f;
  pos.z += f32(s.n[7]) / 100.0f;
  // The matrix is created for this one request and destroyed straight after it. An empty slot
  // makes the word finish without an effect.
  if (RwMatrix* m = RwMatrixCreate()) {
    k_dngEffMatrix(m, s.n[8], &pos);
    if (inst) D_EFFCTL_Request(inst, s.n[1], nullptr, m);
    RwMatrixDestroy(m);
  }
  finish(w);
}

void DUNGEON_CMDFUNC_OSYNC_ALLENEMY(EffectScriptWork* w) {
  wait_while(w, [] {
    // Without battles or without a battle work there is nobody to wait for. Otherwise one target
    // of type 1 that still reports as busy keeps the script waiting.
    if (battles_unlinked()) return true;
    BtlCtlWork* c = D_BTLCTL_GetCtlWork();
    if (!c) return true;
    for (BtlTarget* t : c->slot)
      if (t && t->type == 1 && D_BTLTRG_Sync(t)) return false;
    return true;
  });
}

void DUNGEON_CMDFUNC_CK_BADDY(EffectScriptWork* w) { test(w, buddy_in(g_stmt.n[0]) && buddy_in(g_stmt.n[1])); }
// This test needs flag 0x100 and counts one turn ahead, so a script's 1 matches while the count is
// 0. E_TARNEND needs 0x200 to be off and T_TARNEND needs 0x400 to be on, both with the count as it
// stands.
void DUNGEON_CMDFUNC_CK_P_TARNEND(EffectScriptWork* w) { test(w, turn_end(g_stmt.n[0], 0x100, 0, 1)); }
void DUNGEON_CMDFUNC_CK_E_TARNEND(EffectScriptWork* w) { test(w, turn_end(g_stmt.n[0], 0, 0x200, 0)); }
void DUNGEON_CMDFUNC_T_TARNEND(EffectScriptWork* w) { test(w, turn_end(g_stmt.n[0], 0x400, 0, 0)); }

void DUNGEON_CMDFUNC_CK_BAG(EffectScriptWork* w) {
  bool full = true;
  // The bag is slots 5 to 19, fifteen in all, and 0xFFFF marks an empty one. A single empty slot
  // makes the test fail.
  for (s32 slot = 5; slot <= 19; ++slot) full = full && St_GetItemId(slot) != 0xFFFF;
  test(w, full);
}

void DUNGEON_CMDFUNC_CK_PUT_ITEM(EffectScriptWork* w) {
  const Stmt& s = g_stmt;
  CheckupEvent& ev = wk()->event;
  // The record packs two signed halves into one word: 0x00030001 is type 1 in the low half and
  // index 3 in the high half.
  const s32 type = s16(ev.item & 0xFFFF), index = s16(u32(ev.item) >> 16);
  const bool cond = event_on(7, s.n[0], s.n[1]) && s32(M_DngItemUse_GetItemId(type, index)) == s.n[2];
  // An item of type 1 is used up when the test holds. With 3 left the count becomes 2; with 1 left
  // it becomes 0 and the slot is marked empty with 0xFFFF.
  if (cond && type == 1 && index >= 0) {
    const u16 left = St_GetItemNum(index);
    St_SetItemNum(index, left > 0 ? u16(left - 1) : 0);
    if (left <= 1) St_SetItemId(index, 0xFFFF);
  }
  event_test(w, cond);
}

// ---------------------------------------------------------------------------------------------
// Words carried out in the dispatcher's own namespace, a family at a time

namespace {

// Objects: their info, place, look, animation, fade and links.
void object_info_word(EffectScriptWork* w, s32 k) {
  const Stmt& s = g_stmt;
  const s32 e = object_entity(object_model(s.n[0], s.n[1]));
  if (e >= 0) {
    if (k == W_SET_OBJINF) {
      St_SetInfoId(u16(e), u16(s.n[2]));
      if (switch_kind(u32(u16(s.n[2])))) St_SetSwitchPos(u16(e), 0);
    } else if (k == W_SET2_OBJINF) {
      // The casts keep the low byte, so the value must lie between -128 and 127: 200 would be
      // stored as -56.
      St_SetInfoSkillId(u16(e), u8(s.n[2]));
      St_SetInfoSkillVal(u16(e), s8(s.n[3]));
      St_SetInfoId2(u16(e), u16(s.n[4]));
    } else if (s.n[2] >= 0) {  // W_SET_SWPOS
      // A number of 0 or more is a position, of which the low 12 bits are kept. Below zero, -1 and
      // -2 set a forced direction of 1 and 2, and lower numbers change nothing.
      St_SetSwitchPos(u16(e), u16(s.n[2] & 0xFFF));
    } else if (s.n[2] == -1 || s.n[2] == -2) {
      St_SetSwitchForceDir(u16(e), s16(-s.n[2]));
    }
  }
  finish(w);
}

void object_place_word(EffectScriptWork* w, s32 k) {
  const Stmt& s = g_stmt;
  ProcessRecord* m = object_model(s.n[0], s.n[1]);
  if (k == W_MOVE_OBJ3D) {
    if (m) {
      // The offsets are hundredths of a unit, so 50 is 0.5. MOVE_OBJ3D shifts the model alone: the
      // entity keeps its cell and position, and tests such as O_POS do not notice the move.
      const RwV3d off{f32(s.n[2]) / 100.0f, f32(s.n[3]) / 100.0f, f32(s.n[4]) / 100.0f};
      k_dffTrans(m, &off);
    }
    return finish(w);
  }
  if (k == W_O_POS) {
    const s32 e = object_entity(m);
    return test(w, e >= 0 && St_GetLocalMapId(u16(e)) == s.n[2] && St_Get2D_X(u16(e)) == s.n[3] &&
                       St_Get2D_Y(u16(e)) == s.n[4] && St_GetDir(u16(e)) == s.n[5]);
  }
  // W_RESET_OBJ
  const s32 e = object_entity(m);
  RwV3d pos{};
  // RESET_OBJ moves the model and its entity together, so that what is drawn and what the tests
  // read stay in agreement. If the cell is not on the map, neither is touched.
  if (e >= 0 && cell_pos(&pos, s.n[2], s.n[3], s.n[4])) {
    k_dffSetRotate2(m, s.n[5] & 3);
    k_dffSetTrans(m, &pos);
    place_entity(u16(e), s.n[2], s.n[3], s.n[4], s.n[5], pos);
  }
  finish(w);
}

void object_presence_word(EffectScriptWork* w, s32 k) {
  const Stmt& s = g_stmt;
  ProcessRecord* m = object_model(s.n[0], s.n[1]);
  const s32 e = object_entity(m);
  if (k == W_LOST_OBJ) {
    // The entity's id was read from the model above, so it is still known here. Clearing its
    // existence gives it back to the placing words.
    if (e >= 0) St_SetExist(u16(e), 0);
    if (m) k_destroyDngDff(m);
    return finish(w);
  }
  if (e < 0) return finish(w);
  const u16 id = u16(e);
  if (k == W_VIS_OBJ) {
    D_BTLWK_RegisterTrans(1, St_GetLocalMapId(id), St_Get2D_X(id), St_Get2D_Y(id), 1);
    St_SetExist(id, 1);
    St_SetRadarVisible(id, 1);
    k_dffSetStatus(m, 0x8000);
  } else {
    // INVIS_OBJ hides the model and its radar mark but leaves the entity existing, so the entity
    // is not handed to another object and VIS_OBJ can bring this one back.
    D_BTLWK_RegisterTrans(0, St_GetLocalMapId(id), St_Get2D_X(id), St_Get2D_Y(id), 1);
    St_SetRadarVisible(id, 0);
    k_dffResetStatus(m, 0x8000);
    D_CMDPNL_UpdatePanelStat();
  }
  finish(w);
}

void object_motion_word(EffectScriptWork* w, s32 k) {
  const Stmt& s = g_stmt;
  ProcessRecord* m = object_model(s.n[0], s.n[1]);
  switch (k) {
    // Moves and turns are started with the model as their parent, so the model having no child
    // process means that they have ended. The three waits come before the null check below because
    // they treat a missing model as finished.
    case W_MSYNC_OBJ: return wait_while(w, [m] { return !m || !m->child; });
    // 0x800 is DFF_ST_ANIM, which ANM_OBJ and ANMREV_OBJ set. ANMLOOP_OBJ does not set it, as a
    // loop has no end to wait for.
    case W_ASYNC_OBJ: return wait_while(w, [m] { return !m || !(k_dffGetStatus(m) & 0x800); });
    case W_FSYNC_OBJ: return wait_while(w, [m] { return !m || k_dffCheckFadeMaterialAlpha(m) != 1; });
    default: break;
  }
  if (!m) return finish(w);
  if (k == W_MOVE_OBJ) {
    if (s.n[2] < 0 || s.n[2] > 5) {
      Y_EffTrace(w, "MOVE_OBJ: direction %d is not one of 0 to 5, not moved\n", s.n[2]);
      return finish(w);
    }
    // The fourth and fifth numbers of the statement are passed in the opposite order, and both are
    // held to at least 1.
    k_startMovePosition(m, m, s.n[2], s.n[4] < 1 ? 1 : s.n[4], s.n[3] < 1 ? 1 : s.n[3]);
  } else if (k == W_RND_OBJ) {
    k_startTurnPosition(m, m, s.n[2] ? 1 : 0, s.n[3] < 1 ? 1 : s.n[3]);
  } else if (k == W_SETAF_OBJ) {
    k_dffSetCurrentAnim(m, s.n[3]);
    // The key frame is written in 32nds of the animation: 16 gives the fraction 0.5.
    k_dffSetAnimKeyFrame(m, f32(s.n[2]) * 0.03125f);
  } else if (k == W_FOUT_OBJ || k == W_FIN_OBJ) {
    const f32 target = k == W_FOUT_OBJ ? 0.0f : 1.0f;
    // Zero frames sets the alpha at once, without starting a fade.
    if (s.n[2] == 0)
      k_dffSetMaterialAlphaRatio(m, target);
    else
      k_dffFadeMaterialAlpha(m, s.n[2], target);
  } else if (k == W_ANMLOOP_OBJ && s.n[2] == -1) {
    // An index of -1 ends the looping and leaves the current animation selected.
    k_dffResetStatus(m, 0x40);
  } else {  // W_ANM_OBJ, W_ANMREV_OBJ, W_ANMLOOP_OBJ
    k_dffSetCurrentAnim(m, s.n[2]);
    // The three values all contain DFF_ST_DRAW, so playing an animation also makes a hidden model
    // visible. 0x8800 adds DFF_ST_ANIM, 0x9800 adds DFF_ST_REVERSE to that, and 0x8040 adds
    // DFF_ST_LOOP instead.
    k_dffSetStatus(m, k == W_ANM_OBJ ? 0x8800 : k == W_ANMREV_OBJ ? 0x9800 : 0x8040);
  }
  finish(w);
}

void object_link_word(EffectScriptWork* w, s32 k) {
  const Stmt& s = g_stmt;
  // The child is named by the third and fourth numbers in both words. UNLINK_OBJ therefore reads
  // the same places as LINK_OBJ and does not use the first two.
  ProcessRecord* child = object_model(s.n[2], s.n[3]);
  if (k == W_LINK_OBJ) {
    ProcessRecord* parent = object_model(s.n[0], s.n[1]);
    if (parent && child) k_dffSetLink(child, parent);
  } else if (child) {
    k_dffSetUnlink(child);
  }
  finish(w);
}

// The battle: enemies and traps placed, battles started and ended, their resources.
void battle_place_word(EffectScriptWork* w, s32 k) {
  const Stmt& s = g_stmt;
  if (!battles_unlinked()) {
    // The battle takes the script's second number before its first; the other four keep their
    // order. The same holds for the two words below.
    if (k == W_SET_ENEMY) D_BTLCTL_SetEnemy(s.n[1], s.n[0], s.n[2], s.n[3], s.n[4], s.n[5]);
    if (k == W_ENTER_ENEMY) D_BTLCTL_EnterEnemy(s.n[1], s.n[0], s.n[2], s.n[3], s.n[4], s.n[5]);
    if (k == W_SET_TRAP) D_BTLCTL_SetTrap(s.n[1], s.n[0], s.n[2], s.n[3], s.n[4], s.n[5]);
  }
  finish(w);
}

void battle_enter_word(EffectScriptWork* w, s32 k) {
  if (battles_unlinked()) return finish(w);
  // The battle is started from inside the polled condition, so that it waits until the room name
  // has gone. Returning true right after the start ends the polling, so the start is not repeated.
  wait_for(w, [] {}, [k] {
    if (k_roomNameShown()) return false;
    if (k == W_ENTER_BATTLE) {
      if (!D_BTLCTL_RunningBattle()) D_BTLCTL_StartBattle();
    } else {
      D_BTLCTL_StartTrap();
    }
    return true;
  });
}

void release_traps() {
  BtlCtlWork* c = D_BTLCTL_GetCtlWork();
  if (!c) return;
  // Traps hold no battle slot: they are found in the target list.
  for (BtlTargetNode* n = c->head->next; n != c->tail;) {
    // The next node is taken before the release, since the current one may no longer be usable
    // after it.
    BtlTargetNode* next = n->next;
    if (n->target->type == BTLTRG_TRAP) D_BTLCTL_ReleaseTarget(n->target);
    n = next;
  }
}

void battle_end_word(EffectScriptWork* w, s32 k) {
  const Stmt& s = g_stmt;
  if (!battles_unlinked()) {
    switch (k) {
      case W_END_BATTLE: D_BTLCTL_EndBattle(); break;
      case W_LOST_TRAP: D_BTLCTL_CanselTrap(); break;
      case W_LOAD_EMRES: D_BTLCTL_LoadResourcesExtra(s.n[0]); break;
      case W_REL_EMRES: D_BTLCTL_ReleaseResources(); break;
      case W_DEL_TRG:
        if (BtlTarget* t = D_BTLCTL_SearchTarget(u8(s.n[0]))) D_BTLCTL_ReleaseTarget(t);
        break;
      case W_DEL_ALLTRAP: release_traps(); break;
      default: break;
    }
  }
  finish(w);
}

void battle_enemy_word(EffectScriptWork* w, s32 k) {
  if (k == W_SET_QUEST_ENEMY) {
    u16 map = 0, lmap = 0, x = 0, y = 0;
    // Of the area read request only the map is used. This word also works with battles switched
    // off, unlike the other one handled here.
    k_getAreaReadRequest(wk()->areaCtl, &map, &lmap, &x, &y);
    M_QstSet_SetEnemy(map);
    return finish(w);
  }
  // W_SETENTER_ALLENEMY
  if (!battles_unlinked())
    if (BtlCtlWork* c = D_BTLCTL_GetCtlWork())
      for (BtlTarget* t : c->slot)
        if (t && t->type == 1 && !(t->flags & 1)) D_BTLTRG_RequestAction(t, 11, 0, 0);
  finish(w);
}

// The player: placed, moved and turned.
void player_word(EffectScriptWork* w, s32 k) {
  const Stmt& s = g_stmt;
  ProcessRecord* f = wk()->frameCtl;
  switch (k) {
    case W_P_POS_SET:
      // The store is written before the frame controller is told, because the look-at direction
      // below is read back from entity 0.
      St_SetLocalMapId(0, u16(s.n[0]));
      St_Set2D_X(0, u16(s.n[1]));
      St_Set2D_Y(0, u16(s.n[2]));
      St_SetDir(0, u16(s.n[3] & 3));
      if (f) {
        k_frameAdjustV3d(f);
        k_frameSetStatus(f, 0x80000000u);
        k_frameSetLookat(f, St_GetDir(0));
        k_frameSetPositionLog(f, current_map(), u16(s.n[0]), u16(s.n[1]), u16(s.n[2]));
      }
      D_UPSTAT_SetHeroPosition(s.n[0], s.n[1], s.n[2], s.n[3]);
      break;
    case W_P_MOVE:
      // The low half of the command is 22 and the high half is the direction plus 1, so direction
      // 2 gives 0x30016. Directions outside 0-3 are dropped. P_RND uses 11 and 12 in the high
      // half, clear of the moves' 1 to 4.
      if (s.n[0] >= 0 && s.n[0] <= 3 && f) k_frameRegistCommand(f, u32(s.n[0] + 1) << 16 | 22, 1);
      break;
    case W_P_RND:
      if (f) k_frameRegistCommand(f, (s.n[0] == 1 ? 12u : 11u) << 16 | 22, 1);
      break;
    default: return wait_while(w, [f] { return !f || k_frameGetMoveStat(f) == 14; });  // W_P_MSYNC
  }
  finish(w);
}

// Particles and effects.
void particle_word(EffectScriptWork* w, s32 k) {
  const Stmt& s = g_stmt;
  ProcessRecord* p = particle(s.n[0], s.n[1]);
  if (!p) return finish(w);
  if (k == W_START_PT) {
    T_tsk_StartParticle(p);
    T_tsk_SetVisibleParticle(p, 1);
  } else if (k == W_STOP_PT) {
    T_tsk_StopParticle(p);
  } else {  // W_FIN_PT, W_FOUT_PT
    // The fade goes into waitProc, where FSYNC_PT looks for it. Bags, memos, confirmations and
    // scenes share that one place, so a sync word must come before the next word that starts
    // something there.
    wk()->waitProc = k_createPtFade(p, s.n[2], k == W_FIN_PT ? 255.0f : 0.0f);
  }
  finish(w);
}

void effect_slot_word(EffectScriptWork* w, s32 k) {
  const Stmt& s = g_stmt;
  if (s.n[0] < 0 || s.n[0] >= DNG_EFF_SLOTS) {
    Y_EffTrace(w, "%s: slot %d is not one of 0 to %d\n", kTable[k].word, s.n[0], DNG_EFF_SLOTS - 1);
    return finish(w);
  }
  void*& slot = g_effSlot[s.n[0]];
  if (k == W_CREATE_EFF) {
    // The slot is the instance's holder: "RELEASE_EFFECT" of the last reference releases the
    // effect's instances with it, and the slot is then found empty, not naming freed memory.
    if (slot) D_EFFCTL_HoldInstance(slot, nullptr);
    slot = D_EFFCTL_CreateInstance(s.n[1], s.n[2]);
    D_EFFCTL_HoldInstance(slot, &slot);
  }
  if (k == W_CSYNC_EFF) {
    // The instance is read from the slot again at each run, so a slot emptied in the meantime ends
    // the wait.
    void* inst = slot;
    return wait_while(w, [inst] { return !inst || D_EFFCTL_SyncInstance(inst) == 0; });
  }
  if (k == W_DELETE_EFF && slot) {
    // The slot forgets the instance with it: a later command on the slot finds it empty
    // instead of playing, stopping or releasing freed memory.
    D_EFFCTL_ReleaseInstance(slot);
    slot = nullptr;
  }
  if ((k == W_STOP_EFF || k == W_SYNC_EFF) && slot) D_EFFCTL_Command(slot, s.n[1], 0);
  // The effect is tied to the frame in front of the battle camera; REQ_EFF passes a fixed matrix
  // instead and no frame.
  if (k == W_REQ_HERO_EFF && slot) D_EFFCTL_Request(slot, s.n[1], D_BTLCTL_CameraFrontFrame(), nullptr);
  finish(w);
}

// The game counters.
void counter_test_word(EffectScriptWork* w, s32 k) {
  const Stmt& s = g_stmt;
  // The comparison leaves its result for the GameCount calls below to read, so nothing that
  // compares another counter may come between them.
  CmpGameCounter(u16(s.n[0]), s.n[1]);
  const s32 r = k == W_CNT_CC   ? GameCountCC()
                : k == W_CNT_GT ? GameCountGT()
                : k == W_CNT_CS ? GameCountCS()
                : k == W_CNT_LT ? GameCountLT()
                : k == W_CNT_EQ ? GameCountEQ()
                                : GameCountNE();
  test(w, r != 0);
}

// Messages, scenes and the screen.
void system_message_word(EffectScriptWork* w) {
  const Stmt& s = g_stmt;
  // The dialog must outlive one call, because the word is entered again each frame while it waits.
  // It is shared, so it serves one message at a time.
  static ProcessRecord* dialog;
  const s32 msg = s.n[1];
  if (msg < 0 || msg >= DNG_SYSTEM_MESSAGES) {
    Y_EffTrace(w, "SYS_MES: message %d is not one of 0 to %d\n", msg, DNG_SYSTEM_MESSAGES - 1);
    return finish(w);
  }
  switch (w->dngSubStep) {
    case 0:
      dialog = startH_MsgDialogDraw(wk()->areaCtl, u16(s.n[0]), 0, k_systemMessage[msg], 100.0f);
      return Y_ScriptPhaseChange(w, 1);
    // The wait also ends when the dialog's process has gone by other means, which avoids asking a
    // dead process. The closing run kills it if it is still alive.
    case 1: return Y_ScriptPhaseChange(w, !process_alive(dialog) || H_SyncMsgDialog(dialog) ? 11 : 1);
    default:
      if (process_alive(dialog)) killProcess(dialog);
      dialog = nullptr;
      return finish(w);
  }
}

void scene_word(EffectScriptWork* w, s32 k) {
  DngWk* d = wk();
  if (k == W_EXE_ADV) {
    const s32 chapter = g_stmt.n[0], scene = g_stmt.n[1];
    // The scene starts once the room name has gone, by the same pattern as the battles. Its
    // process is kept in waitProc for SYNC_ADV.
    return wait_for(w, [] {}, [d, chapter, scene] {
      if (k_roomNameShown()) return false;
      d->waitProc = start_Y_ScenarioScriptProc(nullptr, 5, chapter, scene);
      return true;
    });
  }
  // W_SYNC_ADV
  ProcessRecord* p = d->waitProc;
  wait_while(w, [p] {
    if (p && !Y_ScenarioScriptEndCheck(p)) return false;
    // The finished scene is deleted in the same poll that ends the wait, so the deletion is not
    // repeated at sub-step 11.
    if (p) Y_ScenarioScriptDellProc(p);
    return true;
  });
}

void screen_fade_word(EffectScriptWork* w, s32 k) {
  H_SetFadeType(1);
  H_SetFadeFrame(g_stmt.n[0]);
  if (k == W_FOUT_SCREEN)
    H_ReqFadeOut();
  else
    H_ReqFadeIn();
  finish(w);
}

void command_panel_word(EffectScriptWork* w, s32 k) {
  DngWk* d = wk();
  const s32 in = k == W_FIN_CMDPNL ? 1 : 0;
  H_PopBtlVitalDraw(d->vital, in);
  if (in)
    H_SrideInCmdIconDraw(d->cmdIcon);
  else
    H_SrideOutCmdIconDraw(d->cmdIcon);
  H_DispBuddyDraw(d->buddyPanel, in);
  H_PopVoiceDraw(d->voice, in);
  // Taking the panel away also calls D_ARMCTL_TakeArms and switches the goggle off if it is on.
  // Bringing the panel back does not undo either.
  if (!in) {
    D_ARMCTL_TakeArms();
    if (d->goggle) k_switchGoggle(0);
  }
  finish(w);
}

void check_pad_word(EffectScriptWork* w, s32 k) {
  // The process is found by its name; if it is not running, both words finish without effect.
  if (ProcessRecord* p = searchProcessName("checkup object")) {
    if (k == W_DISABLE_CPAD)
      setProcessFlag(p, PROC_FLAG_NEUTRAL_PAD, 0);
    else
      resetProcessFlag(p, PROC_FLAG_NEUTRAL_PAD, 0);
  }
  finish(w);
}

// The camera.
void camera_shake_word(EffectScriptWork* w, s32 k) {
  const Stmt& s = g_stmt;
  DngWk* d = wk();
  RwFrame* f = nullptr;
  // SHAKE_CAMERA shakes the camera's second frame around this fixed resting position.
  // SHAKE2_CAMERA shakes the camera's own frame around where it stands, which suits a camera that
  // SET_CAMERA has placed.
  RwV3d base{0.0f, 0.9f, -1.0f};
  if (k == W_SHAKE_CAMERA) {
    f = k_cameraGetSecondFrame(d->cameraCtl);
  } else if (RwCamera* cam = getVostCameraA()) {
    f = RwCameraGetFrame(cam);
    if (f) base = RwFrameGetMatrix(f)->pos;
  }
  if (f && d->observer) {
    createShakeCamera__(d->observer, f, s.n[0], s.n[1], s.n[2], s.n[3], 1, base.x, base.y, base.z);
    d->shakeCamera = 1;
  }
  finish(w);
}

void camera_move_word(EffectScriptWork* w, s32 k) {
  const Stmt& s = g_stmt;
  ProcessRecord* c = wk()->cameraCtl;
  // Camera moves are created with the camera controller as parent, so the wait ends when it has no
  // child left.
  if (k == W_SYNC_CAMERA) return wait_while(w, [c] { return !c || !c->child; });
  if (k == W_RND_CAMERA) {
    if (c) k_createRoundCamera(c, s.n[3] < 1 ? 1 : s.n[3], f32(s.n[0]), f32(s.n[1]), f32(s.n[2]));
  } else if (s.n[0] < 0 || s.n[0] >= DNG_EVENT_CAMERAS) {  // W_MOV_CAMERA
    Y_EffTrace(w, "MOV_CAMERA: camera %d is not one of 0 to %d\n", s.n[0], DNG_EVENT_CAMERAS - 1);
  } else if (c) {
    k_createMoveCamera(c, s.n[0], s.n[1] < 1 ? 1 : s.n[1]);
  }
  finish(w);
}

// Words whose whole work is one call.
void one_call_word(EffectScriptWork* w, s32 k) {
  const Stmt& s = g_stmt;
  DngWk* d = wk();
  switch (k) {
    case W_PUT_BAGBUFF: SetGetItemBuff(u16(s.n[0]), u16(s.n[1])); break;
    case W_TALK_BDY:
      if (s.n[0] < 0 || s.n[0] > 600)
        Y_EffTrace(w, "TALK_BDY: talk %d is not one of 0 to 600\n", s.n[0]);
      else
        H_ExecTalkBuddyTask(d->buddyPanel, s.n[0]);
      break;
    case W_SE_PLAY: Y_AdvSePlay(s.n[0]); break;
    case W_SE_STOP: Y_AdvSeStop(s.n[0]); break;
    case W_BGM_PLAY: ReqBgm(s.n[0]); break;
    case W_BGM_STOP: StopBgm(); break;
    case W_BGM_RETURN: k_returnBGM = s.n[0]; break;
    case W_VOICE_PLAY: ReqVoiceNaviSe(s.n[0]); break;
    case W_DUALSHOCK: h_req_pad_act(s.n[0], s.n[1], s.n[2], s.n[3]); break;
    case W_LOAD_EFFECT: D_EFFCTL_Load(s.n[0]); break;
    case W_RELEASE_EFFECT: D_EFFCTL_Release(s.n[0]); break;
    case W_CNT_SET: SetGameCounter(u16(s.n[0]), s.n[1]); break;
    case W_CNT_INC: IncGameCounter(u16(s.n[0])); break;
    case W_CNT_DEC: DecGameCounter(u16(s.n[0])); break;
    case W_SET_IMPASS: k_AddImpass(u16(s.n[0]), u16(s.n[1]), u16(s.n[2]), s.n[3]); break;
    case W_CLR_IMPASS: k_deleteImpass(u16(s.n[0]), u16(s.n[1]), u16(s.n[2])); break;
    case W_PUT_BAG: d->waitProc = _startH_ItemGetDraw(d->areaCtl, 1); break;
    case W_SET_FOG:
      d->fogLevel = s.n[0];
      k_fogSetStage(current_map(), s.n[0]);
      break;
    case W_MEMO: d->waitProc = startM_PDA_MemoGetProc(d->areaCtl, s.n[0]); break;
    case W_CONFIRM_EITEM: d->waitProc = startM_ObjGetDraw(nullptr, u16(s.n[0])); break;
    case W_FIN_RADAR:
    case W_FOUT_RADAR: H_PopRadar(d->radar, k == W_FIN_RADAR ? 1 : 0); break;
    case W_CANCEL_HOLD: d->event.abort = 1; break;
    case W_SET_PDA: SetPDAContWork_Get(s.n[0], s.n[1], s.n[2]); break;
    case W_PDA: d->waitProc = startM_PDA_AutoProc(d->areaCtl, s.n[0], s.n[1], s.n[2]); break;
    case W_DSET_PDA: SetMailWork(s.n[2], s.n[3]); break;
    case W_ADD_ZORUZUVO: AddBuddyZoruzuvo(); break;
    case W_DEL_ZORUZUVO: ClrBuddyZoruzuvo(); break;
    case W_DNG_END:
      // The number selects the way out, 0 for DNG_LEAVE_SCHOOL and another for DNG_LEAVE_HOME, and
      // also becomes the script's run state. DUNGEON_COMMAND reads that state right after the word
      // to decide whether the script goes on.
      w->runState = u8(s.n[0]);
      k_dngeonSetStatus(s.n[0] ? DNG_LEAVE_HOME : DNG_LEAVE_SCHOOL);
      break;
    default: break;
  }
  finish(w);
}

// Tests of the checkup's event record and of the store.
void event_word(EffectScriptWork* w, s32 k) {
  const Stmt& s = g_stmt;
  const CheckupEvent& ev = wk()->event;
  switch (k) {
    case W_GET_ITEM: return event_test(w, event_on(6, s.n[0], s.n[1]));
    case W_OPEN_BOX: return event_test(w, event_on(3, s.n[0], s.n[1]));
    case W_OPEN_DOOR: return event_test(w, event_on(2, s.n[0], s.n[1]));
    case W_MOVE_LSWITCH:
      return event_test(w, event_on(4, s.n[0], s.n[1]) && ev.swNew == s.n[2] && ev.swOld == s.n[3]);
    case W_MADAME: return event_test(w, ev.kind == 8);
    case W_MOVE_SWITCH: {
      const s32 e = object_entity(object_model(s.n[0], s.n[1]));
      // This asks where the switch stands now, not what the record says, yet a test that holds
      // still clears the record.
      return event_test(w, e >= 0 && St_GetSwitchPos(u16(e)) == s.n[2]);
    }
    default:  // W_OBJECT: a History too low leaves the record for a later test.
      if (event_on(9, s.n[0], s.n[1]) && St_GetSkillParam(kPlayer, 4) >= s.n[2]) return event_test(w, true);
      return finish(w);
  }
}

void store_test_word(EffectScriptWork* w, s32 k) {
  const Stmt& s = g_stmt;
  switch (k) {
    case W_P_POSPAD:
      // One pressed button out of the mask is enough. A mask of 0 makes the test fail.
      return test(w, player_on(s.n[0], s.n[1], s.n[2], s.n[3]) && (padinfo[0].held & u16(s.n[4])) != 0);
    case W_P_POS: return test(w, player_on(s.n[0], s.n[1], s.n[2], s.n[3]));
    case W_P_PARAM: return test(w, St_GetParam(kPlayer, s.n[0]) >= s.n[1]);
    case W_P_SKILL: return test(w, s16(St_GetSkillParam(kPlayer, s.n[0])) >= s.n[1]);
    // A target that cannot be found counts as defeated, so the test also holds for an enemy that
    // has not been placed.
    case W_E_DES: return test(w, !battles_unlinked() && !D_BTLCTL_SearchTarget(u8(s.n[0])));
    case W_ALLE_DES: return test(w, !battles_unlinked() && D_BTLCTL_ExistEnemy() == 0);
    default: return test(w, GetGeneralGameDataPtr()->day == s.n[0]);  // W_STORY_CNT
  }
}

// ---------------------------------------------------------------------------------------------
// The dispatcher

void run_word(EffectScriptWork* w, s32 k) {
  // Expects g_stmt to hold the statement of word k. A new word needs a case here unless
  // one_call_word handles it: the default passes it there, and without a case of its own it would
  // finish without doing anything.
  switch (k) {
    case W_SET_OBJCPY: return DUNGEON_CMDFUNC_SET_OBJCPY(w);
    case W_SET_OBJ: return DUNGEON_CMDFUNC_SET_OBJ(w);
    case W_SET_BOX: return DUNGEON_CMDFUNC_SET_BOX(w);
    case W_SET_POT: return DUNGEON_CMDFUNC_SET_POT(w);
    case W_LOCK_OBJ: return DUNGEON_CMDFUNC_LOCK_OBJ(w);
    case W_SETATR_OBJ: return DUNGEON_CMDFUNC_SETATR_OBJ(w);
    case W_SET_OBJINF:
    case W_SET2_OBJINF:
    case W_SET_SWPOS: return object_info_word(w, k);
    case W_MOVE_OBJ3D:
    case W_O_POS:
    case W_RESET_OBJ: return object_place_word(w, k);
    case W_VIS_OBJ:
    case W_INVIS_OBJ:
    case W_LOST_OBJ: return object_presence_word(w, k);
    case W_MOVE_OBJ:
    case W_RND_OBJ:
    case W_MSYNC_OBJ:
    case W_ANM_OBJ:
    case W_ANMREV_OBJ:
    case W_ANMLOOP_OBJ:
    case W_SETAF_OBJ:
    case W_ASYNC_OBJ:
    case W_FOUT_OBJ:
    case W_FIN_OBJ:
    case W_FSYNC_OBJ: return object_motion_word(w, k);
    case W_LINK_OBJ:
    case W_UNLINK_OBJ: return object_link_word(w, k);

    case W_SET_ENEMY:
    case W_ENTER_ENEMY:
    case W_SET_TRAP: return battle_place_word(w, k);
    case W_ENTER_BATTLE:
    case W_ENTER_TRAP: return battle_enter_word(w, k);
    case W_END_BATTLE:
    case W_LOST_TRAP:
    case W_DEL_ALLTRAP:
    case W_DEL_TRG:
    case W_LOAD_EMRES:
    case W_REL_EMRES: return battle_end_word(w, k);
    case W_LSYNC_EMRES:
      if (battles_unlinked()) return finish(w);
      return wait_while(w, [] { return D_BTLCTL_SystemSync() == 0; });
    case W_SET_QUEST_ENEMY:
    case W_SETENTER_ALLENEMY: return battle_enemy_word(w, k);
    case W_OSYNC_ALLENEMY: return DUNGEON_CMDFUNC_OSYNC_ALLENEMY(w);
    case W_E_POS:
    case W_E_HP:
    case W_MOVE_ENEMY:
    case W_RND_ENEMY:
    case W_MSYNC_ENEMY:
    case W_LOST_ENEMY:
    case W_LSYNC_ENEMY:
      if (battles_unlinked()) return finish(w);
      return inert(w, k);
    case W_O_HP:
    case W_O_USEITEM:
    case W_O_SCAN:
    case W_OFFERING:
    case W_READ_SPLINE:
    case W_RSYNC_SPLINE:
    case W_PLAY_SPLINE:
    case W_PSYNC_SPLINE:
    case W_DEL_SPLINE:
    case W_QST_SLIDE:
    case W_QST_DASH:
    case W_QST_SDASH:
    case W_QST_JUMP:
    case W_QST_ROUND:
    case W_QST_WAIT:
    case W_QST_WEPON:
    case W_QST_WEPOFF:
    case W_QST_CMDPNL: return inert(w, k);

    case W_P_POSPAD:
    case W_P_POS:
    case W_P_PARAM:
    case W_P_SKILL:
    case W_E_DES:
    case W_ALLE_DES:
    case W_STORY_CNT: return store_test_word(w, k);
    case W_O_LPOS: return DUNGEON_CMDFUNC_O_LPOS(w);
    case W_PRECT_POS: return DUNGEON_CMDFUNC_PRECT_POS(w);
    case W_GET_ITEM:
    case W_OPEN_BOX:
    case W_OPEN_DOOR:
    case W_MOVE_LSWITCH:
    case W_MADAME:
    case W_MOVE_SWITCH:
    case W_OBJECT: return event_word(w, k);
    case W_PUT_ITEM: return DUNGEON_CMDFUNC_CK_PUT_ITEM(w);
    case W_BAG: return DUNGEON_CMDFUNC_CK_BAG(w);
    case W_BADDY: return DUNGEON_CMDFUNC_CK_BADDY(w);
    case W_P_TARNEND: return DUNGEON_CMDFUNC_CK_P_TARNEND(w);
    case W_E_TARNEND: return DUNGEON_CMDFUNC_CK_E_TARNEND(w);
    case W_T_TARNEND: return DUNGEON_CMDFUNC_T_TARNEND(w);
    case W_CNT_CC:
    case W_CNT_GT:
    case W_CNT_CS:
    case W_CNT_LT:
    case W_CNT_EQ:
    case W_CNT_NE: return counter_test_word(w, k);

    case W_P_POS_SET:
    case W_P_MOVE:
    case W_P_RND:
    case W_P_MSYNC: return player_word(w, k);

    case W_SET_PT: return DUNGEON_CMDFUNC_SET_PT(w);
    case W_OFSSET_PT: return DUNGEON_CMDFUNC_OFSSET_PT(w);
    case W_START_PT:
    case W_STOP_PT:
    case W_FIN_PT:
    case W_FOUT_PT: return particle_word(w, k);
    case W_FSYNC_PT:
    case W_SYNC_MEMO:
    case W_SYNC_CONFIRM:
    case W_SYNC_BAG: {
      // These four words wait for whatever process was stored last in waitProc. Null or a process
      // that has ended lets the script go on.
      ProcessRecord* p = wk()->waitProc;
      return wait_while(w, [p] { return !process_alive(p); });
    }
    case W_LSYNC_EFFECT: {
      const s32 e = g_stmt.n[0];
      return wait_while(w, [e] { return D_EFFCTL_SyncLoad(e) == 0; });
    }
    case W_CREATE_EFF:
    case W_CSYNC_EFF:
    case W_DELETE_EFF:
    case W_STOP_EFF:
    case W_SYNC_EFF:
    case W_REQ_HERO_EFF: return effect_slot_word(w, k);
    case W_REQ_EFF: return DUNGEON_CMDFUNC_REQ_EFF(w);

    case W_SYS_MES: return system_message_word(w);
    case W_EXE_ADV:
    case W_SYNC_ADV: return scene_word(w, k);
    case W_ADD_PARAM: return add_param(w, false);
    case W_ADD_SKILL: return add_param(w, true);
    case W_FOUT_SCREEN:
    case W_FIN_SCREEN: return screen_fade_word(w, k);
    case W_FSYNC_SCREEN: return wait_while(w, [] { return H_SyncFade() != 0; });
    case W_FIN_CMDPNL:
    case W_FOUT_CMDPNL: return command_panel_word(w, k);
    case W_DISABLE_CPAD:
    case W_ENABLE_CPAD: return check_pad_word(w, k);

    case W_SET_CAMERA: return DUNGEON_CMDFUNC_SET_CAMERA(w);
    case W_SHAKE_CAMERA:
    case W_SHAKE2_CAMERA: return camera_shake_word(w, k);
    case W_MOV_CAMERA:
    case W_RND_CAMERA:
    case W_SYNC_CAMERA: return camera_move_word(w, k);

    default: return one_call_word(w, k);  // sound, counters, the fog, the PDA, the visit's end and the rest
  }
}

}  // namespace

// Entry point for both keywords: looks the word up, reads its statement into g_stmt, runs its
// handler and then sets the steps from dngDone. This runs in full at each call, so a waiting word
// has its arguments parsed again and is told apart from a new one by dngSubStep alone.
void DUNGEON_COMMAND(EffectScriptWork* w, u8) {
  // Kept because the look-up moves the cursor, while the unknown-word branch still needs the start
  // of the word.
  const char* word = w->dngCursor;
  const s32 k = GetDngScriptCommand(w, word, &w->dngEnd, nullptr);
  if (k < 0) {
    // An unknown word is stepped over: the script goes on with the next statement.
    char shown[24] = {};
    for (s32 i = 0; word && word[i] && i < 23 && word[i] != ','; ++i) shown[i] = word[i];
    Y_EffTrace(w, "unknown dungeon word \"%s\" at text offset %ld, skipped\n", shown,
               long(w->stmtStart - w->textBase));
    // The failed look-up has set dngEnd to null, so the next statement is found before the word is
    // finished.
    w->dngEnd = Y_EffNextStatement(word ? word : w->stmtStart);
    finish(w);
  } else {
    read_statement(w, k, &g_stmt);
    run_word(w, k);
  }
  w->secondStep = 0;
  // A finished word or a taken jump leaves 0, so the next statement can be read in this frame. A
  // waiting word leaves 11, which holds the script until the next one.
  w->firstStep = w->dngDone ? 0 : 11;
  // A script that has left the dungeon is not stepped any further, not even in this frame.
  if (k == W_DNG_END && w->runState != 4) w->firstStep = 11;
}

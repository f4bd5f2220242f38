/*
 * Examines the cell ahead of the player, advancing one state machine per process call. The entries
 * on that cell form a ring that state 2 browses, and act() turns the confirmed entry's examine
 * kind into the next state: levers, moved objects, locks, item use, doors, the exit or a
 * sub-screen. Results leave through the shared event in the dungeon work: record() clears the old
 * result first, then the caller adds its details. The detail screen's handle is shared by these
 * steps and nulled once the screen is told to end. checkupDell frees the ring and the work.
 */
#include "dungeon/k_check.h"
#include "dungeon/h_allmap.h"

#include <cstdio>
#include <cstring>

#include "adventure/y_advmes.h"
#include "battle/d_btlctl.h"
#include "battle/d_btlwk.h"
#include "battle/d_btltrg.h"
#include "battle/pending.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "dungeon/k_area.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngobj.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_fade3d.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/k_movepos.h"
#include "dungeon/k_nego.h"
#include "dungeon/k_spline.h"
#include "dungeon/pending.h"
#include "items/h_item.h"
#include "items/h_shops.h"
#include "items/pending.h"
#include "pda/m_pda_dat.h"
#include "state/st_dngobj.h"
#include "state/vost_dat.h"

s32 k_debug_switchpos;

namespace {

constexpr u16 kPlayer = 0x8000;
constexpr u32 kLastId = DNG_CBUFF_LAST;

DngWk* wk() { return k_getDngWk(); }
CheckupWork* work(ProcessRecord* p) { return p ? static_cast<CheckupWork*>(p->data) : nullptr; }

ProcessRecord* model_of(u32 id) {
  if (id < DNG_CBUFF_FIRST || id > kLastId) return nullptr;
  DngObjEntry* e = k_searchDngObject_fromcbufid(u16(id));
  return e ? e->first : nullptr;
}

// The side the player stands on is the reverse of the player's facing. Bits 0-3 of dirs name sides
// relative to the object's own facing, bits 4-7 name fixed directions, and one match is enough.
// With the player facing 0, from is 2; an object facing 1 then accepts through bit 1 (1 + 1 = 2)
// or through bit 6.
bool approach_allowed(const DngObjectInfo& info, u16 id) {
  const s32 from = (St_GetDir(0) + 2) & 3, facing = St_GetDir(id) & 3;
  for (s32 k = 0; k < 4; ++k) {
    if ((info.dirs & (1u << k)) && ((facing + k) & 3) == from) return true;
    if ((info.dirs & (1u << (4 + k))) && k == from) return true;
  }
  return false;
}

// The status position is tried first, then the battle's list of cells for the enemy, of which at
// most the nine that fit the array are read.
bool enemy_on(u16 id, u16 map, u16 x, u16 y) {
  if (St_GetLocalMapId(id) == map && St_Get2D_X(id) == x && St_Get2D_Y(id) == y) return true;
  BtlCellPos cells[9];
  s32 n = 0;
  D_BTLCTL_GetEnemyPositionList(id, cells, &n);
  for (s32 i = 0; i < n && i < 9; ++i)
    if (cells[i].lmap == map && cells[i].x == x && cells[i].y == y) return true;
  return false;
}

// The model of the entry, while it is there: a script may remove it during the examination.
bool alive(const CheckupWork* w) { return w->model && existProcess(w->model); }

// The start node is counted up front and ends the walk when met again; the cap of 100 bounds it.
s32 list_count(const CheckupNode* n) {
  if (!n) return 0;
  s32 c = 1;
  for (const CheckupNode* p = n->next; p && p != n && c < 100; p = p->next) ++c;
  return c;
}

// The info the screen shows for an entry, and its examine kind.
u32 shown_info(CheckupWork* w, u32 id, s32* kind, bool browsing) {
  DngObjectInfo e{};
  u32 info = k_getCheckupObjectTable(&e, id);
  *kind = e.kind;
  if (id < DNG_CBUFF_FIRST) return u32(St_GetECharId(u16(id)));
  const u8 skill = St_GetInfSkillId(u16(id));
  // A player skill at or above the entry's required value swaps in the second info id and its
  // kind; skill 0 means the entry has no such second view.
  if (skill && St_GetSkillParam(kPlayer, skill) >= St_GetInfSkillVal(u16(id))) {
    info = St_GetInfoId2(u16(id));
    *kind = k_dngObjectInfo(info)->kind;
  }
  // While browsing, a kind 11 entry with no used slot in buffer 2 is shown as info 1042 with kind
  // 0, which act() answers by staying in state 2.
  if (browsing && *kind == 11) {
    bool any = false;
    for (s32 i = 0; i < 64 && !any; ++i)
      if (const GetItemEntry* g = GetPtrGetItemBuff2(i)) any = g->used == 1;
    if (!any) {
      info = 1042;
      *kind = 0;
    }
  }
  (void)w;
  return info;
}

void banner(ProcessRecord* model) {
  const auto* usr = static_cast<const s32*>(k_dffGetUsrData(model));
  std::printf("***************************************************\n");
  std::printf("*                                                 *\n");
  std::printf("*  major id = %d(dec)                             *\n", k_dffGetId(model));
  std::printf("*  minor id = %d(dec)                             *\n", usr ? usr[0] : 0);
  std::printf("*                                                 *\n");
  std::printf("*                                                 *\n");
  std::printf("***************************************************\n");
}

// The current entry's info, kind, cursor and model; the screen opened or switched.
void show_entry(CheckupWork* w, bool open, bool browsing) {
  // The cursor box must be filled before the screen call that takes it. Enemies get no model here,
  // so alive() is false for them and record() leaves their model and user numbers at zero.
  const u32 id = w->node->id;
  s32 kind = 0;
  const u32 info = shown_info(w, id, &kind, browsing);
  k_checkupCursor(w->cursor, id);
  const s32 enemy = id < DNG_CBUFF_FIRST ? 1 : 0;
  w->model = enemy ? nullptr : model_of(id);
  if (w->model) banner(w->model);
  const ObjDtlRect box = k_cursorRect(w->cursor);
  if (open)
    w->detail = startM_ObjDtlDraw(nullptr, enemy, kind, s32(info), &box, list_count(w->node) > 1 ? 1 : 0);
  else
    M_ObjDtlDraw_Change(w->detail, enemy, kind, s32(info), &box);
}

s32 current_kind(CheckupWork* w, bool browsing) {
  s32 kind = 0;
  shown_info(w, w->node->id, &kind, browsing);
  return kind;
}

// Starts from an empty event so that details of an earlier result do not linger; callers therefore
// set swNew, dirBefore, item and the like after this call. A pending abort is carried over,
// otherwise it would be lost before abort_seen() reads it.
void record(CheckupWork* w, s32 kind) {
  CheckupEvent& e = wk()->event;
  const s32 abort = e.abort;
  e = CheckupEvent{};
  e.abort = abort;
  e.kind = kind;
  if (alive(w)) {
    e.modelId = k_dffGetId(w->model);
    const auto* usr = static_cast<const s32*>(k_dffGetUsrData(w->model));
    e.userNo = usr ? usr[0] : 0;
  }
}

// Nulling the handle makes a second call harmless, which matters because checkupDell calls this
// again after the states have done so.
void end_detail(CheckupWork* w) {
  if (w->detail) M_ObjDtlDraw_SetEnd(w->detail);
  w->detail = nullptr;
}

bool battle_running() { return D_BTLCTL_RunningBattle() != 0; }

// A cell that an object may be moved onto.
bool cell_free(u16 l, u16 x, u16 y) {
  const Hit2DCell* c = k_hit2dGetHitCell(l, x, y);
  if (!c || (c->type & 0x4101)) return false;
  if (searchEnemyArea(l, x, y)) return false;
  if (k_searchDngObjectImpass(l, x, y, 0)) return false;
  return k_searchImpass(l, x, y, 0) == nullptr;
}

// The limit of 10 matches what state 16 deducts once the move is done. Outside a battle this is
// false, so moving objects is free there.
bool short_of_ap() {
  if (!battle_running() || !St_GetExist(0)) return false;
  BtlCtlWork* c = D_BTLCTL_GetCtlWork();
  return c && c->hero && D_BTLTRG_GetAp(c->hero) < 10;
}

// Each axis is a signed byte: 0 means no such axis, n > 0 gives positions 0 to n with stops at
// both ends, n < 0 gives 0 to -n with wraparound. For 0x02FD the up-down axis is -3 (0-3,
// wrapping) and the left-right axis is 2 (0-2, stopping).
s8 updown(const DngObjectInfo& e) { return s8(e.positions & 0xFF); }
s8 leftright(const DngObjectInfo& e) { return s8(e.positions >> 8); }

void changed_position(CheckupWork* w, s32 p, s32 arrow) {
  const u16 id = u16(w->node->id);
  St_SetSwitchPos(id, u16(p));
  M_ObjDtlDraw_InputGrab(w->detail, arrow);
  std::printf("position %d\n", p);
  if (k_debug_switchpos == 1) {
    char text[32];
    std::snprintf(text, sizeof text, "switch pos = %d", p);
    k_createWarning(wk()->areaCtl, 0, 128, text);
  }
}

// Lever input; 1 when the lever moved.
bool lever_input(CheckupWork* w, u16 pressed) {
  const u16 id = u16(w->node->id);
  DngObjectInfo e{};
  k_getCheckupObjectTable(&e, id);
  const s32 u = updown(e), l = leftright(e), f = St_GetSwitchForceDir(id);
  s32 p = St_GetSwitchPos(id);
  struct Axis {
    u16 back, forward;
    // Each row holds the two pad bits, the axis range and the two grab arrows. The first row that
    // accepts the input returns, so one call moves the lever by one step at most.
    s32 n, backArrow, forwardArrow;
  } axes[2] = {{0x1000, 0x4000, u, 1, 2}, {0x8000, 0x2000, l, 4, 8}};
  for (const Axis& a : axes) {
    // Force direction 2 forbids stepping back. A wrapping axis can step back from any position, a
    // stopping one needs a position above 0.
    if ((pressed & a.back) && f != 2 && a.n != 0 && (a.n < 0 || p > 0)) {
      w->previous = s16(p);
      // With n = -3, position 0 wraps to 3; otherwise the position drops by one. The animation is
      // chosen by the new position here but by the old one when going forward, so the steps 1 to 2
      // and 2 to 1 both use animation 1, with different status words.
      p = a.n < 0 && p == 0 ? -a.n : p - 1;
      // A model without that animation does not hold the examination in its wait.
      if (alive(w) && k_dffSetCurrentAnim(w->model, p)) k_dffSetStatus(w->model, 0x9800);
      ReqSe(125);
      changed_position(w, p, a.backArrow);
      return true;
    }
    if ((pressed & a.forward) && f != 1 && a.n != 0 && !(a.n > 0 && p == a.n)) {
      if (alive(w) && k_dffSetCurrentAnim(w->model, p)) k_dffSetStatus(w->model, 0x8800);
      w->previous = s16(p);
      // With n = -3, position 3 gives 4 > 3 and wraps to 0. A stopping axis already at n was
      // refused by the condition above.
      p = a.n < 0 && p + 1 > -a.n ? 0 : p + 1;
      ReqSe(125);
      changed_position(w, p, a.forwardArrow);
      return true;
    }
  }
  return false;
}

// Movable-object input: the next state, or -1 when nothing happened.
s32 movable_input(CheckupWork* w, u16 pressed) {
  const u16 id = u16(w->node->id);
  DngObjectInfo e{};
  k_getCheckupObjectTable(&e, id);
  const s32 u = updown(e), l = leftright(e), f = St_GetSwitchForceDir(id);
  const s32 facing = St_GetDir(0) & 3;
  ProcessRecord* frame = wk()->frameCtl;
  if ((pressed & 0x1000) && f != 2 && u != 0) {
    u16 cl = St_GetLocalMapId(id), cx = St_Get2D_X(id), cy = St_Get2D_Y(id);
    // Steps the object's own cell one further in the player's facing, overwriting the three
    // coordinates with the cell the object would enter.
    k_hit2dGetRelativePos(facing, 1, &cl, &cx, &cy);
    if (!cell_free(cl, cx, cy)) return -1;
    // Tested after the cell, so the voice is heard just for moves that action points alone
    // prevent.
    if (short_of_ap()) {
      ReqVoiceNaviSe(29);
      return -1;
    }
    ReqSe(150);
    k_startMovePosition(w->model, w->model, facing, 1, 60);
    // The player's frame gets its own command so that it goes along with the object; without a
    // frame only the object moves.
    if (frame) k_frameRegistCommand(frame, 20u << 16 | 59, 1);
    w->previous = s16(St_GetDir(id));
    M_ObjDtlDraw_InputGrab(w->detail, 1);
    return 16;
  }
  if ((pressed & 0x4000) && f != 1 && u != 0) {
    // When pulling, the object enters the player's cell and the player the one behind. The
    // player's cell is checked by its type bits alone, while the cell behind must pass the full
    // cell_free() test.
    const Hit2DCell* own = k_hit2dGetHitCell(St_GetLocalMapId(0), St_Get2D_X(0), St_Get2D_Y(0));
    u16 bl = 0, bx = 0, by = 0;
    k_frameGetRelativePos(frame, 2, 1, &bl, &bx, &by);
    if (!own || (own->type & 0x4101) || !cell_free(bl, bx, by)) return -1;
    if (short_of_ap()) {
      ReqVoiceNaviSe(29);
      return -1;
    }
    ReqSe(150);
    k_startMovePosition(w->model, w->model, (facing + 2) & 3, 1, 60);
    if (frame) k_frameRegistCommand(frame, 21u << 16 | 59, 1);
    // Keeps the direction before the move; states 16 and 17 report it as dirBefore.
    w->previous = s16(St_GetDir(id));
    M_ObjDtlDraw_InputGrab(w->detail, 2);
    return 16;
  }
  // Turning uses the switch position as its counter, with the same stop and wrap rules as a lever.
  // It tests neither cells nor action points, and state 17 deducts none.
  s32 p = St_GetSwitchPos(id);
  if ((pressed & 0x8000) && f != 2 && l != 0 && !(l > 0 && p == 0)) {
    ReqSe(150);
    k_startTurnPosition(w->model, w->model, 1, 60);
    w->previous = s16(St_GetDir(id));
    p = l < 0 && p == 0 ? -l : p - 1;
    changed_position(w, p, 4);
    return 17;
  }
  if ((pressed & 0x2000) && f != 1 && l != 0 && !(l > 0 && p == l)) {
    ReqSe(150);
    k_startTurnPosition(w->model, w->model, 0, 60);
    w->previous = s16(St_GetDir(id));
    p = l < 0 && p + 1 > -l ? 0 : p + 1;
    changed_position(w, p, 8);
    return 17;
  }
  return -1;
}

// This state has no case of its own: it falls to the default branch, which refreshes the icon and
// ends the process.
constexpr s32 kEnd = 25;
// Doors leading to these maps start at state 4 instead of 11, which delays the opening by seven
// calls while the state counts up.
const s32 kPauseMaps[] = {113, 109, 100, 89, 115, 70, 61, 50, 41, 35, 92, 15};

// Circle on the current entry: the next state.
s32 act(ProcessRecord* self, CheckupWork* w) {
  const s32 kind = current_kind(w, !w->firstShow);
  const u16 id = u16(w->node->id);
  DngObjectInfo e{};
  k_getCheckupObjectTable(&e, id);
  switch (kind) {
    // Marks the object as held. The registration with 0 and the start call made here are matched
    // by the registration with 1 and the end call when state 15 is left.
    case 1:
      M_ObjDtlDraw_SetGrab(w->detail, 0);
      updateSwitch(w);
      ReqSe(147);
      h_req_pad_act(20, 140, 20, 0);
      D_BTLWK_RegisterTrans(0, St_GetLocalMapId(id), St_Get2D_X(id), St_Get2D_Y(id), 1);
      D_UPSTAT_StartMoveObject();
      return 14;
    case 2:
      M_ObjDtlDraw_SetGrab(w->detail, 0);
      updateSwitch(w);
      ReqSe(147);
      h_req_pad_act(20, 140, 20, 0);
      return 12;
    case 3: record(w, 6); return kEnd;
    case 5:
      end_detail(w);
      record(w, 3);
      return kEnd;
    case 13: record(w, 8); return kEnd;
    case 7: ReqVoiceNaviSe(38); return 2;
    case 4: {
      const Hit2DCell* c = k_frameGetSideCell_L(wk()->frameCtl, 0);
      s32 next = 11;
      if (c && (c->type & 0x80)) {
        // Bits 20-27 of the cell's parameter are the destination map: 0x07100000 gives 0x71 = 113,
        // which is in the list, so the door waits.
        const s32 map = s32((c->param >> 20) & 0xFF);
        for (s32 m : kPauseMaps)
          if (m == map) next = 4;
      }
      record(w, 2);
      return next;
    }
    case 6: {
      const u32 st = alive(w) ? k_dffGetStatus(w->model) : 0;
      // All ones stands for no lock: without lock bits in the model's status the number below
      // stays far above 31 and the player remains in state 2.
      u32 lock = 0xFFFFFFFFu;
      if (st & 0xE0000) lock = St_GetLockStat(id) | ((st & 0xC0000) ? 0x40000000u : 0u);
      w->lockKind = (lock & 0x40000000u) ? 1 : 2;
      const u32 n = lock & 0x0FFFFFFFu;
      // Lock numbers 1 to 31 open the unlock screen, and 31 is handed over as 0. The number is the
      // low 28 bits, so the flag that selects lockKind 1 does not disturb it.
      if (n == 0 || n >= 32) return 2;
      end_detail(w);
      w->unlock = startM_UnlockDraw(self, n == 31 ? 0 : s32(n), f32(w->cursor[0]), f32(w->cursor[1]));
      return 3;
    }
    case 8: {
      end_detail(w);
      bool normal = true;
      // The signed reading turns 0xFFFF into -1, so an empty slot does not stop the entry from
      // counting as normal.
      for (u16 item : e.item) normal = normal && s16(item) < 400;
      w->chooser = startM_DngItemUseDraw(self);
      M_DngItemUse_SetInitType(w->chooser, normal ? 1 : 0);
      return 18;
    }
    case 9:
      // The spline is still loading when this returns; state 20 waits for it before attaching the
      // player's frame.
      wk()->exitSpline = k_createSplineCTL(self, "3D/spline/pack/spline01.bin");
      H_ChgFlickerCmdIconDraw(wk()->cmdIcon, 1, 0);
      if (wk()->nego) k_negoSetActive(wk()->nego, NEGO_FREEZE);
      return 20;
    case 10:
      w->sub = startH_HouseItemScreen(self);
      end_detail(w);
      return 21;
    case 11: {
      // Checked again because shown_info() keeps kind 11 for an empty buffer until the first
      // display has finished.
      bool any = false;
      for (s32 i = 0; i < 64 && !any; ++i)
        if (const GetItemEntry* g = GetPtrGetItemBuff2(i)) any = g->used == 1;
      if (!any) return 2;
      for (s32 q = 0; q < 6; ++q)
        if (ChkSetQstWork(q) && ChkGetItemQstWork(q)) SetGetWellQstWork(q);
      GetItemBuff2toBuff();
      w->sub = _startH_ItemGetDraw(self, 0);
      end_detail(w);
      return 21;
    }
    case 12:
      w->fade = startFade3dProc(self);
      fade3dOut(w->fade, 30, 255);
      end_detail(w);
      return 22;
    default: return 2;
  }
}

// Consumes the request, so one abort ends one examination, and closes the detail screen for the
// caller.
bool abort_seen(CheckupWork* w) {
  if (wk()->event.abort != 1) return false;
  wk()->event.abort = 0;
  end_detail(w);
  return true;
}

ProcWord checkup(ProcessRecord* self) {
  CheckupWork* w = work(self);
  if (!w) return PROC_END;
  DngWk* d = wk();
  const u16 pressed = padinfo[0].pressed;
  switch (w->state) {
    case 0: {
      u16 l = 0, x = 0, y = 0;
      k_frameGetRelativePos(d->frameCtl, 0, 1, &l, &x, &y);
      w->node = createCheckupList(l, x, y);
      if (!w->node) {
        w->state = kEnd;
        break;
      }
      // The ring already exists at this point and is left to checkupDell. Returning directly skips
      // the icon refresh that an empty cell gets through the end state.
      if ((St_GetBadStatus(0) & 0x40) || (d->frameCtl && (k_frameGetStatus(d->frameCtl) & 0x28000000u)))
        return PROC_END;
      SetPlayerSpMatter(35);
      drawTargetCursor(self);
      H_ChgFlickerCmdIconDraw(d->cmdIcon, 1, 1);
      // In battle, opening the examination costs 10 action points once, whatever is done
      // afterwards.
      if (battle_running()) D_BTLWK_HeroMinusAp2(10);
      show_entry(w, true, false);
      if (w->node->id >= DNG_CBUFF_FIRST) w->firstShow = 1;
      w->state = 2;
      break;
    }
    case 2:
      // Event 9 is reported once, when the screen is fully displayed, and only if the first entry
      // was an object. Clearing firstShow also makes later kind lookups use the browsing rules.
      if (w->firstShow == 1 && M_ObjDtlDraw_ChkAllDisp(w->detail)) {
        record(w, 9);
        w->firstShow = 0;
      }
      // Directions come first, so a direction pressed together with confirm or cancel wins, even
      // on a one-entry ring where it changes nothing.
      if (pressed & (0x0008 | 0x2000 | 0x4000)) {
        if (list_count(w->node) > 1) {
          w->node = w->node->prev;
          show_entry(w, false, true);
        }
      } else if (pressed & (0x0004 | 0x8000 | 0x1000)) {
        if (list_count(w->node) > 1) {
          w->node = w->node->next;
          show_entry(w, false, true);
        }
      } else if (pressed & 0x0020) {
        w->state = act(self, w);
      } else if (pressed & 0x0040) {
        w->state = kEnd;
      }
      break;
    case 3: {
      s32 r = 0;
      if (w->unlock && !syncM_UnlockDraw(w->unlock, &r)) break;
      w->unlock = nullptr;
      // Any result but 1 ends the examination. After success, lockKind 1 only reports event 3,
      // while the other kind reports event 2 and goes on to open the door.
      if (r != 1) {
        w->state = kEnd;
      } else if (w->lockKind == 1) {
        record(w, 3);
        w->state = kEnd;
      } else {
        record(w, 2);
        w->state = 11;
      }
      break;
    }
    case 4: case 5: case 6: case 7: case 8: case 9: case 10: ++w->state; break;
    case 11:
      openDoor();
      w->state = kEnd;
      break;
    case 12:
      if (abort_seen(w)) {
        w->state = kEnd;
      } else if (pressed & 0x0040) {
        end_detail(w);
        w->state = kEnd;
      } else if (lever_input(w, pressed)) {
        const s32 p = St_GetSwitchPos(u16(w->node->id));
        record(w, 4);
        d->event.swNew = p;
        d->event.swOld = w->previous;
        w->state = 13;
      }
      break;
    case 13:
      if (abort_seen(w)) {
        // Both status words used by lever_input() contain 0x800, and the next input waits until
        // that bit is gone. A removed model counts as finished, so the state cannot hang on it.
        w->state = kEnd;
      } else if (!alive(w) || !(k_dffGetStatus(w->model) & 0x800)) {
        updateSwitch(w);
        w->state = 12;
      }
      break;
    case 14:
      if (D_BTLWK_EnebleHeroMove()) w->state = 15;
      break;
    case 15: {
      const u16 id = u16(w->node->id);
      if (abort_seen(w) || (pressed & 0x0040)) {
        end_detail(w);
        D_BTLWK_RegisterTrans(1, St_GetLocalMapId(id), St_Get2D_X(id), St_Get2D_Y(id), 1);
        D_UPSTAT_EndMoveObject();
        w->state = kEnd;
        break;
      }
      // Once the model is gone no more moves are accepted, but abort and cancel above still work.
      if (!alive(w)) break;
      const s32 next = movable_input(w, pressed);
      if (next > 0) w->state = next;
      break;
    }
    case 16:
      // The move is over when the model has no child process left; a vanished model counts as over
      // too. State 17 waits in the same way.
      if (alive(w) && w->model->child) break;
      if (battle_running()) D_BTLWK_HeroMinusAp2(10);
      updateSwitch(w);
      record(w, 5);
      d->event.dirBefore = w->previous;
      w->state = 15;
      break;
    case 17:
      if (alive(w) && w->model->child) break;
      updateSwitch(w);
      record(w, 5);
      d->event.dirAfter = St_GetDir(u16(w->node->id));
      d->event.dirBefore = w->previous;
      w->state = 15;
      break;
    case 18: {
      if (!syncM_DngItemUseDraw(w->chooser, &w->itemType, &w->itemIndex)) break;
      w->chooser = nullptr;
      // Index -1 means that nothing was chosen, which ends the examination.
      if (w->itemIndex == -1 || !w->node) {
        w->state = kEnd;
        break;
      }
      DngObjectInfo e{};
      k_getCheckupObjectTable(&e, w->node->id);
      const u16 item = M_DngItemUse_GetItemId(w->itemType, w->itemIndex);
      bool ok = false;
      // Excluding 0xFFFF keeps an empty slot of the entry from matching an item id of the same
      // value.
      for (u16 a : e.item) ok = ok || (a == item && a != 0xFFFF);
      const ObjDtlRect box = k_cursorRect(w->cursor);
      w->itemShow = startM_DngItemUseDraw2(self, item, &box, ok ? 1 : 0, 0);
      w->state = 19;
      break;
    }
    case 19: {
      DngObjectInfo e{};
      k_getCheckupObjectTable(&e, w->node->id);
      const u16 item = M_DngItemUse_GetItemId(w->itemType, w->itemIndex);
      bool ok = false;
      for (u16 a : e.item) ok = ok || (a == item && a != 0xFFFF);
      // Confirm works only for a matching item; with a wrong one it is ignored and the player has
      // to cancel.
      if ((pressed & 0x0020) && ok) {
        if (w->itemShow) killProcess(w->itemShow);
        w->itemShow = nullptr;
        record(w, 7);
        // The item type goes into the low half and the index into the high half: type 1 and index
        // 3 give 0x00030001.
        d->event.item = s32(u32(u16(w->itemType)) | u32(u16(w->itemIndex)) << 16);
        h_req_pad_act(20, 100, 20, 0);
        w->state = kEnd;
      } else if (pressed & 0x0040) {
        if (w->itemShow) killProcess(w->itemShow);
        w->itemShow = nullptr;
        w->state = kEnd;
      }
      break;
    }
    case 20:
      if (!k_splineCheckReadEnd(d->exitSpline)) break;
      if (d->frameCtl) k_splineAttachFrame(d->exitSpline, k_frameGetRwFrame(d->frameCtl), 480);
      k_splineSetStatus(d->exitSpline, 0x20000000u);
      end_detail(w);
      k_dngeonSetStatus(DNG_LEAVE_HOME);
      w->state = kEnd;
      break;
    case 21:
      if (!w->sub || !existProcess(w->sub)) w->state = kEnd;
      break;
    case 22:
      // fade3dCheck() is nonzero while the fade runs, so the save screen opens after the fade-out,
      // and state 23 starts the fade-in once that screen is gone.
      if (fade3dCheck(w->fade)) break;
      w->sub = vostClosedScreen(self, "save screen");
      w->state = 23;
      break;
    case 23:
      if (w->sub && existProcess(w->sub)) break;
      fade3dIn(w->fade, 30, 0);
      w->state = 24;
      break;
    case 24:
      if (!fade3dCheck(w->fade)) w->state = kEnd;
      break;
    default:
      k_changeIcon2D(d->frameCtl);
      return PROC_END;
  }
  return PROC_CONTINUE;
}

// Also covers runs that ended early: a detail screen still open is told to end and the ring is
// freed from whichever node is current.
void checkupDell(ProcessRecord* self) {
  CheckupWork* w = work(self);
  if (!w) return;
  end_detail(w);
  deleteCheckupList(w->node);
  H_ChgFlickerCmdIconDraw(wk()->cmdIcon, 1, 0);
  custom_free(w);
  self->data = nullptr;
}

s8 map_deps(s32 map, s32 k) { return k_map_deps[map][k]; }

}  // namespace

// The zeroed work starts in state 0 with empty handles. It is freed here if registration fails;
// afterwards it belongs to the process and checkupDell.
ProcessRecord* k_createCheckup(ProcessRecord* parent) {
  auto* w = static_cast<CheckupWork*>(custom_calloc(1, sizeof(CheckupWork), MEM_CATEGORY_GAME, "k_check", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 10, "checkup object", checkup, checkupDell, w);
  if (!p) custom_free(w);
  return p;
}

// Ids are visited in ascending order and the highest match is returned. With enemy 3 and object 20
// on the cell the result is 20, whose next is 3. If memory runs out, the entries found so far are
// returned.
CheckupNode* createCheckupList(u16 map, u16 x, u16 y) {
  CheckupNode* last = nullptr;
  for (u32 id = 1; id <= kLastId; ++id) {
    if (!St_GetExist(u16(id))) continue;
    bool counts = false;
    if (id < DNG_CBUFF_FIRST) {
      counts = enemy_on(u16(id), map, x, y);
    } else if (St_GetLocalMapId(u16(id)) == map && St_Get2D_X(u16(id)) == x && St_Get2D_Y(u16(id)) == y) {
      ProcessRecord* m = model_of(id);
      DngObjectInfo e{};
      k_getCheckupObjectTable(&e, id);
      // An object counts when its model is present with status bit 0x8000 set and the player
      // stands on a side it accepts.
      counts = m && (k_dffGetStatus(m) & 0x8000) && approach_allowed(e, u16(id));
    }
    if (!counts) continue;
    auto* n = static_cast<CheckupNode*>(custom_calloc(1, sizeof(CheckupNode), MEM_CATEGORY_GAME, "k_check", __LINE__));
    if (!n) break;
    n->id = id;
    if (!last) {
      n->prev = n->next = n;
    } else {
      n->prev = last;
      n->next = last->next;
      last->next->prev = n;
      last->next = n;
    }
    last = n;
  }
  return last;
}

// The given node is freed last because the loop compares against it; any node of the ring may be
// passed.
void deleteCheckupList(CheckupNode* node) {
  if (!node) return;
  CheckupNode* n = node->next;
  while (n && n != node) {
    CheckupNode* next = n->next;
    custom_free(n);
    n = next;
  }
  custom_free(node);
}

u32 k_getCheckupObjectTable(DngObjectInfo* out, u32 id) {
  if (id < DNG_CBUFF_FIRST) {
    if (out) *out = dungeon_enemy;
    return 0;
  }
  const u32 info = id <= kLastId ? St_GetInfoId(u16(id)) : 0xFFFFu;
  if (out) *out = *k_dngObjectInfo(info);
  return info;
}

// Object ids lie above enemy ids and the list returns its highest, so this one id tells whether
// any object is there, even beside an enemy.
s32 k_checkPutItem() {
  u16 l = 0, x = 0, y = 0;
  k_frameGetRelativePos(wk()->frameCtl, 0, 1, &l, &x, &y);
  CheckupNode* n = createCheckupList(l, x, y);
  const u32 id = n ? n->id : 0;
  deleteCheckupList(n);
  return id >= DNG_CBUFF_FIRST ? 1 : 0;
}

s32 k_getMapDeps(s32 map, s32 k) {
  if (map < 0 || map >= 141 || k < 0 || k >= 16) return -1;
  return map_deps(map, k);
}

s32 updateSwitch(CheckupWork* w) {
  if (!w || !w->node) return 0;
  const u16 id = u16(w->node->id);
  DngObjectInfo e{};
  k_getCheckupObjectTable(&e, id);
  const s32 u = updown(e), l = leftright(e), p = St_GetSwitchPos(id), f = St_GetSwitchForceDir(id);
  s32 a = 0;
  // A stopping axis offers just the directions with room left: range 2 at position 2 gives 1
  // alone. A wrapping axis offers both.
  if (u > 0) a |= (p > 0 ? 1 : 0) | (p < u ? 2 : 0);
  if (u < 0) a |= 1 | 2;
  if (l > 0) a |= (p > 0 ? 4 : 0) | (p < l ? 8 : 0);
  if (l < 0) a |= 4 | 8;
  // 0xF5 clears the forward arrows 2 and 8, 0xFA the back arrows 1 and 4, matching the directions
  // the input functions refuse.
  if (f == 1) a &= 0xF5;
  if (f == 2) a &= 0xFA;
  M_ObjDtlDraw_UpdateGrab(w->detail, a);
  return a;
}

void k_checkupCursor(s32* out, u32 id) {
  // The default box serves enemies and objects whose model is missing.
  const s32* box = k_defaultCursorBox;
  if (id >= DNG_CBUFF_FIRST) {
    if (ProcessRecord* m = model_of(id)) box = k_dngModelCursor(k_dffGetId(m), (k_dffGetStatus(m) & 0x20000) != 0);
  }
  std::memcpy(out, box, 4 * sizeof(s32));
}

void drawTargetCursor(ProcessRecord* process) {
  CheckupWork* w = work(process);
  if (!w || !w->node) return;
  ObjDtlRect rects[20];
  s32 n = 0;
  const CheckupNode* c = w->node;
  do {
    s32 box[4];
    k_checkupCursor(box, c->id);
    rects[n++] = ObjDtlRect{box[0], box[1], box[2], box[3]};
    // Goes once round the ring from the current entry and stops at 20, the size of the array.
    c = c->next;
  } while (c && c != w->node && n < 20);
  startM_ObjDtlTrgProc(process, rects, n, 0);
}

void openDoor() {
  DngWk* d = wk();
  const Hit2DCell* c = k_frameGetSideCell_L(d->frameCtl, 0);
  // Nothing happens unless the side cell is a door and the player's move state is 14.
  if (!c || !(c->type & 0x80) || !d->frameCtl || k_frameGetMoveStat(d->frameCtl) != 14) return;
  ProcessRecord* door = k_searchDngDrDff_key(c->param, d->worldSlot);
  d->waitProc = door;
  // The door model only adds animation and sound; the area is requested below even when it is
  // missing.
  if (door && k_dffSetCurrentAnim(door, 0)) {
    k_dffSetStatus(door, 0x8800);
    ReqSe(177);
  }
  // The cell parameter that found the door also holds the destination: 0x07120A05 requests map
  // 113, then 2, 5 and 10.
  k_reqAreaRead_(d->areaCtl, s32((c->param >> 20) & 0xFF), s32((c->param >> 16) & 0xF), s32(c->param & 0xFF),
                 s32((c->param >> 8) & 0xFF), 0);
  if (d->nego) k_negoSetActive(d->nego, NEGO_FREEZE);
}

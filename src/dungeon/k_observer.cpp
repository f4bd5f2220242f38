/*
 * Decides, once per step, what follows the player's last action, using a small state machine in
 * ObserverWork. State 0 is the only one that looks for something new; the other states wait for a
 * script, a quest effect or a skill display to finish and then fall back to 0. In state 0 the
 * frame controller's move stat, or the forced flag, selects either the full check after an action
 * or a lighter one between actions. The quest effect and the skill raise NEGO_EVENT on the
 * negotiator as they begin, and states 3 and 4 lower it again.
 */
#include "dungeon/k_observer.h"

#include <cstring>

#include "adventure/h_fade.h"
#include "battle/pending.h"
#include "core/h_snd.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "dungeon/k_area.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_frame.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/k_nego.h"
#include "dungeon/pending.h"
#include "engine/plugins/rprandom.h"
#include "scripts/y_effscript.h"
#include "state/vost_dat.h"

s32 talven_event_debug_sw = 1;
s32 talven_event_debug_get() { return talven_event_debug_sw; }

// Indexed by skill level less one: how many leading entries of the item table can be drawn. Level
// 3 gives 6, so the draw stops at item 191. No limit may exceed the 16 entries of that table.
const s32 g_skill_passive_gendo_reflimit_tbl[8] = {2, 4, 6, 8, 10, 12, 14, 16};
const u16 g_skill_passive_gendo_item_tbl[16] = {180, 128, 129, 131, 86, 191, 81, 153,
                                                136, 127, 160, 179, 192, 232, 163, 157};

namespace {

constexpr u16 kFinderBuddy = 0x8014;

ObserverWork* work_of(ProcessRecord* p) { return p && p->data && existProcess(p) ? static_cast<ObserverWork*>(p->data) : nullptr; }

// n counts halfwords from the start of the record, so n = 8 reads bytes 16 and 17. The copy avoids
// alignment and aliasing trouble; n is not range checked.
u16 quest_half(const QstWork* q, s32 n) {
  u16 v = 0;
  std::memcpy(&v, reinterpret_cast<const u8*>(q) + 2 * n, 2);
  return v;
}

void clear_request() { k_getDngWk()->event = CheckupEvent{}; }

ProcWord observerProc(ProcessRecord* self) {
  ObserverWork* w = static_cast<ObserverWork*>(self->data);
  if (!w) return PROC_END;
  DngWk* wk = k_getDngWk();
  switch (w->state) {
    case 1:
      // A script that has gone away leaves state 0 and breaks, so the idle checks below still run
      // in this same step. A script that ends with status 5 returns instead, and those checks wait
      // for the next step.
      if (!Y_ReExistenceStat()) {
        w->state = 0;
        break;
      }
      Y_AdvEffectScriptMainLoop();
      if (Y_AdvEffectScriptStat() == 5) {
        clear_request();
        w->state = 0;
      }
      return PROC_CONTINUE;
    case 2:
      // The sync is waited for twice: here before the effect is started, and in state 3 before it
      // is killed.
      if (!k_questEffectSync(w->questEffect)) return PROC_CONTINUE;
      k_questEffectStart(w->questEffect);
      w->state = 3;
      return PROC_CONTINUE;
    case 3: {
      if (!k_questEffectSync(w->questEffect)) return PROC_CONTINUE;
      killProcess(w->questEffect);
      w->questEffect = nullptr;
      // The slot is reset only after the buff and SetGetItemQstWork have used it.
      if (const QstWork* q = GetQstWork(w->questSlot)) SetGetItemBuffQuest(quest_half(q, 8), 1);
      k_negoSetDeactive(wk->nego, NEGO_EVENT);
      SetGetItemQstWork(w->questSlot);
      w->questSlot = -1;
      w->state = 0;
      return PROC_CONTINUE;
    }
    case 4:
      if (D_BDYCTL_SyncStack() != 0) return PROC_CONTINUE;
      k_negoSetDeactive(wk->nego, NEGO_EVENT);
      w->state = 0;
      break;
    default: break;
  }
  if (w->state != 0) return PROC_CONTINUE;

  s32 slot = -1;
  // Between actions a pending event goes first, and no quest is looked at in that step. The quest
  // check here uses mode 1, which leaves kinds 19 to 24 to the branch after an action.
  if (k_frameGetMoveStat(wk->frameCtl) < 210 && !w->forced) {
    if (wk->event.kind != 0) {
      k_eventRunCurrentScript(self);
      return PROC_CONTINUE;
    }
    slot = checkKeyActionQuest(1);
  } else {
    slot = checkKeyActionQuest(0);
    // One flag per quest slot, 1159 + slot. They are cleared only after checkKeyActionQuest has
    // read them; clearing them first would keep kinds 16 to 18 from being met here.
    for (u16 f = 1159; f <= 1164; ++f) ClrGameFlag(f, "k_event", __LINE__);
    const Hit2DCell* own = k_frameGetSideCell_L(wk->frameCtl, -1);
    // This return and the one for a refused area read leave forced set, so a forced check is
    // repeated on the next step.
    if (!own) return PROC_CONTINUE;
    if (own->type & HIT2D_EXIT) {
      // The exit's destination is packed in param: 0x07230504 gives area 114, then 3, 4 and 5 for
      // the following arguments. Area 114 is also the first that plays sound 43.
      const u32 p = own->param;
      const s32 area = s32((p >> 20) & 0xFF);
      if (!k_reqAreaRead_(wk->areaCtl, area, s32((p >> 16) & 0xF), s32(p & 0xFF), s32((p >> 8) & 0xFF), 1))
        return PROC_CONTINUE;
      if (area >= 114) ReqSe(43);
      k_frameResetStatus(wk->frameCtl, FRAME_GRAVITY);
      k_negoSetActive(wk->nego, NEGO_FREEZE);
      H_ReqFadeOut();
      H_SetFadeType(1);
    }
    k_eventRunCurrentScript(self);
    // The state is tested first because checkSkill has side effects: it resets the walk count and
    // may add an item. It also keeps state 4 from overwriting a script that has just started.
    if (w->state != 1 && checkSkill()) {
      k_negoSetActive(wk->nego, NEGO_EVENT);
      D_BDYCTL_RegisterSkill(1, 20);
      w->state = 4;
    }
    if ((RpRandom() & 63u) == 0) H_TrgTalkBuddyTask();
    w->forced = 0;
  }
  if (slot >= 0) {
    // A script started in this step wins over the quest, whose slot is then dropped.
    if (w->state != 1) {
      w->questSlot = slot;
      w->questEffect = k_createQuestEffect(self, St_GetLocalMapId(0), St_Get2D_X(0), St_Get2D_Y(0));
      k_negoSetActive(wk->nego, NEGO_EVENT);
      w->state = 2;
    } else {
      w->questSlot = -1;
    }
  }
  return PROC_CONTINUE;
}

void observerDell(ProcessRecord* self) {
  custom_free(self->data);
  self->data = nullptr;
}

}  // namespace

// The work block belongs to the process and is freed by observerDell; if registration fails it is
// freed here instead.
ProcessRecord* k_createDungeonEventObserver(ProcessRecord* parent) {
  auto* w = static_cast<ObserverWork*>(custom_calloc(1, sizeof(ObserverWork), MEM_CATEGORY_GAME, "k_event", __LINE__));
  if (!w) return nullptr;
  w->questSlot = -1;
  ProcessRecord* p = regProcess__(parent, 10, "dungeon event observer", observerProc, observerDell, w);
  if (!p) custom_free(w);
  return p;
}

// The flag stays set until an idle step completes the check after an action, so a request made
// while a script or effect runs is kept until then.
void k_eventForceGlobalJump(ProcessRecord* observer) {
  if (ObserverWork* w = work_of(observer)) w->forced = 1;
}

s32 k_eventRunCurrentScript(ProcessRecord* observer) {
  if (talven_event_debug_sw != 1) return 0;
  DngWk* wk = k_getDngWk();
  // A one-shot skip: it swallows a single start and clears itself.
  if (wk->skipScript) {
    wk->skipScript = 0;
    return 0;
  }
  if (!Y_ReExistenceStat()) return 0;
  const u8 run = Y_AdvEffectScriptStat();
  // Only statuses 2, 3 and 5 upwards go on to start the script.
  if (run != 2 && run != 3 && run < 5) return 0;
  Y_AdvEffectScriptStartCom();
  // The first step runs at once. Status 4 afterwards means the script needs more steps, which
  // state 1 supplies; with any other status the request is cleared here.
  Y_AdvEffectScriptMainLoop();
  if (Y_AdvEffectScriptStat() == 4) {
    if (ObserverWork* w = work_of(observer)) w->state = 1;
    return 1;
  }
  clear_request();
  return 0;
}

// Bits 2 and 16, 4 and 32, and 8 and 64 are pairs in which setting one clears the other: a word of
// 3 given 16 becomes 17. This holds for single bits only; a combined value such as 6 takes the
// default and clears nothing. Zero empties the word.
void k_commandPanelAction(u32 bits) {
  DngWk* wk = k_getDngWk();
  u32 word = u32(wk->panelAction);
  switch (bits) {
    case 0: word = 0; break;
    case 2: word = (word & ~16u) | 2u; break;
    case 16: word = (word & ~2u) | 16u; break;
    case 4: word = (word & ~32u) | 4u; break;
    case 32: word = (word & ~4u) | 32u; break;
    case 8: word = (word & ~64u) | 8u; break;
    case 64: word = (word & ~8u) | 64u; break;
    default: word |= bits; break;
  }
  wk->panelAction = s32(word);
}

// Goes through all six slots without stopping at a match, so the highest matching slot wins.
s32 checkKeyActionQuest(s32 mode) {
  if (St_GetExist(0)) return -1;
  DngWk* wk = k_getDngWk();
  ProcessRecord* frame = wk->frameCtl;
  const u32 key = k_frameGetKeyAction(frame);
  const u32 panel = u32(wk->panelAction);
  // Without a negotiator the mode counts as normal, which lets the kinds that need NEGO_PANEL_MOVE
  // or above pass.
  const s32 active = wk->nego ? k_negoGetActive(wk->nego) : NEGO_NORMAL;
  const u16 facing = St_GetDir(0);
  s32 found = -1;
  for (s32 slot = 0; slot < 6; ++slot) {
    const QstWork* q = GetQstWork(slot);
    if (!q || quest_half(q, 0) == 0 || ChkGetItemQstWork(slot)) continue;
    if (quest_half(q, 16) != St_GetGlobalMapId(0) || quest_half(q, 17) != St_GetLocalMapId(0) ||
        quest_half(q, 18) != St_Get2D_X(0) || quest_half(q, 19) != St_Get2D_Y(0))
      continue;
    const u16 kind = quest_half(q, 11);
    if (mode == 1 && kind >= 19 && kind <= 24) continue;
    bool met = false;
    switch (kind) {
      case 16: case 17: case 18:
        met = ChkGameFlag(u16(1159 + slot), "k_event", __LINE__) && active >= NEGO_PANEL_MOVE;
        break;
      case 19: met = key & 8u; break;
      case 20: met = key & 16u; break;
      case 21: met = key & 32u; break;
      case 22: met = key & 64u; break;
      case 23: met = key & 128u; break;
      case 24: met = key & 256u; break;
      case 25: case 26: case 27: case 28:
        // Kinds 25 to 28 stand for facings 0 to 3: kind 27 needs facing 2, held without action for
        // at least 120.
        met = k_frameGetNoActionTime(frame) >= 120 && facing == kind - 25 && active >= NEGO_PANEL_MOVE;
        break;
      case 29: met = panel & (2u | 4u | 8u); break;
      case 30: met = !(panel & (2u | 4u | 8u)) && (panel & (16u | 32u | 64u)); break;
      case 31: met = panel & 1u; break;
      default: break;
    }
    if (met) found = slot;
  }
  return found;
}

s32 checkSkill() {
  ProcessRecord* frame = k_getDngWk()->frameCtl;
  if (St_GetBuddy(0x8000, 0) != kFinderBuddy && St_GetBuddy(0x8000, 1) != kFinderBuddy) return 0;
  if (k_frameGetWalkCount(frame) < 200) return 0;
  // The count is spent before the bag is searched, so a full bag costs the player these steps.
  k_frameSetWalkCount(frame, 0);
  for (s32 slot = 5; slot <= 19; ++slot) {
    // Only slots 5 to 19 are searched, and a slot is free when its id is 0xFFFF or its number is
    // 0.
    if (St_GetItemId(slot) != 0xFFFF && St_GetItemNum(slot) != 0) continue;
    s32 level = St_GetBuddySkillLv(kFinderBuddy, 1);
    // Held to 1 to 8 so that level - 1 stays inside the limit table. Level 2 then draws one of the
    // first 4 items.
    level = level < 1 ? 1 : level > 8 ? 8 : level;
    const s32 n = g_skill_passive_gendo_reflimit_tbl[level - 1];
    const u16 item = g_skill_passive_gendo_item_tbl[RpRandom() % u32(n)];
    H_SetItemToBag(item, 1);
    ReqSe(26);
    return 1;
  }
  return 0;
}

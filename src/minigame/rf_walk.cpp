// Walking the dungeon one cell per key press, what a step costs, random encounters, arrival events and
// pits, and the five-command menu with the prompts its commands raise.
#include "core/hh_pad.h"
#include "engine/plugins/pending.h"
#include "minigame/rf_work.h"
#include "platform/text/sjis.h"

// Walking runs in rf_GameScreen: it tests the current cell for pits and events, then reads the
// pad, moves or turns the player and rolls for an encounter. Checks go through _CheckNowPlace,
// which names what is at hand, and _CheckAfterActivate, which raises a prompt by setting rf->mode;
// rf_CommandMenu answers that prompt in later frames. This flag is 0 while the cell's arrival
// checks are still due and 1 once one has fired, so an event does not restart while the player
// stands there.
s32 _nowPcheckEve;
u8 rf_activateDone;

namespace {
bool is_lock_family(u32 c) { return (c & 0xFFCEu) == 0x0102u; }

void step_back(s32 x, s32 y) {
  rf->pl->x = s8(x);
  rf->pl->y = s8(y);
}

// Bit 0x8000 blocks a cell, and these four codes let one heading through: 0x8101 while y grows,
// 0x8102 while y falls, 0x8104 while x falls, 0x8108 while x grows.
bool is_one_way_pass(u32 code, s32 dir) {
  return (code == 0x8101 && dir == 2) || (code == 0x8102 && dir == 0) || (code == 0x8104 && dir == 3) ||
         (code == 0x8108 && dir == 1);
}

// Arrival: pits first, then the event records of the cell; true when an event has started.
bool arrival_checks() {
  RfPlayerPara* p = rf->pl;
  for (RfPitfall& pit : rf->pit) {
    if (pit.floor < 0 || pit.floor != p->floor || pit.x != p->x || pit.y != p->y) continue;
    // The pit is put on the map and marked as sprung, so a continue shows it too. It fires on
    // arrival whatever its state, and the cell's event records are then not looked at.
    rf_map_set(p->floor, p->x, p->y, 0x0140);
    pit.state = 1;
    rf_SetPitfall();
    rf_MapConvert(p->floor);
    _nowPcheckEve = 1;
    return true;
  }
  bool started = false;
  for (s32 e = 0; e < s32(RF_EVE_COUNT); ++e) {
    if (rf_eve_s8(e, 0) != p->floor + 1 || rf_eve_s8(e, 1) != p->x + 1 || rf_eve_s8(e, 2) != p->y + 1) continue;
    if (rf_eve_s8(e, 40) != 0 || rf_eve_s8(e, 41) != 0) continue;
    // 0 accepts any heading; otherwise the byte is the heading plus 1, so 2 needs dir 1. Because
    // the checks repeat until something fires, turning on the spot can start such an event.
    s32 face = u8(rf_eve_s8(e, 4));
    if (face != 0 && face != (p->dir & 3) + 1) continue;
    if (!rf_EventConditionOk(e)) continue;
    auto prm = [&](u32 k) { return rf_eve_s8(e, 58 + k); };
    switch (rf_eve_s8(e, 56)) {
      case 2: rf_InitMessageEvent(rf_eve_text(e), e); started = true; break;
      case 4:
        rf_Battle_Encount_EventScene(e, prm(0), prm(1), prm(2), prm(3), prm(4), prm(5), prm(6), 0);
        rf->mode = 256;
        started = true;
        break;
      case 7: rf_InitItemGetEvent(prm(0), prm(1), prm(2), e); started = true; break;
      case 8: rf_InitADVEvent(0, prm(0), e); break;
      case 9: rf_InitDamageEvent(prm(0), prm(1), prm(2), prm(3), prm(4), prm(5), e); started = true; break;
      // Other kinds skip the flag below, so a cell holding nothing else is tested again on the
      // next pass.
      default: continue;
    }
    _nowPcheckEve = 1;
  }
  return started;
}
}  // namespace

// Charges one step to the running status effects: bits 1, 2 and 8 count down in cnt[0], cnt[1] and
// cnt[3], and bit 1 also costs a hit point. The bits that run out are gathered in ended so that
// one message can cover them all.
void _GoAhead() {
  RfPlayerPara* p = rf->pl;
  rfPLAY_SE(16, 0);
  s32 ended = 0;
  bool died = false;
  if (p->status & 1) {
    --p->cnt[0];
    --p->hp;
    rf->flash |= 2;
    if (p->hp <= 0) {
      p->hp = 0;
      died = true;
    }
    if (p->cnt[0] <= 0) rf_MyStatusSub(1), ended |= 1;
  }
  if (p->status & 2) {
    if (--p->cnt[1] <= 0) rf_MyStatusSub(2), ended |= 2;
  }
  if (p->status & 8) {
    if (--p->cnt[3] <= 0) rf_MyStatusSub(8), ended |= 8;
  }
  if (ended) {
    rf->timer[8] = 0;
    // Indexed by the bits that ended: 1 and 8 together give index 9 and message 20129. Indices
    // containing bit 4 cannot occur and hold 0.
    static const s32 kMsg[16] = {0, 20121, 20122, 20123, 0, 0, 0, 0, 20128, 20129, 20130, 20131};
    rf_SetMessage(kMsg[ended & 11]);
    rf_InitPushAnyKey();
    rf_SetEventNo(-1);
    rf->mode = 1024;
    rf->timer[9] = 0;
    // With a message waiting for a key, the death is only noted here; without one, rf_GameOverFlag
    // is called at once.
    if (died) rf_trapDeath = 1;
  } else if (died) {
    rf_GameOverFlag(0);
  }
}

void rf_GameScreen() {
  RfPlayerPara* p = rf->pl;
  if (rf->explain) {
    if (rf_pad_new() & PAD_SELECT) {
      rfPLAY_SE(1, 0);
      rf->explain = 0;
      rf_pad_drop();
    }
    return;
  }
  if (rf->timer[0] < 60) return;
  const s32 ox = p->x, oy = p->y, odir = p->dir;
  bool encounter = false;
  if (_nowPcheckEve == 0 && arrival_checks()) {
    // The rest of the frame's input waits for the event.
  } else if (rf->mode == 1) {
    // Status bit 4 has no step counter in _GoAhead; it is cleared on each frame of mode 1 instead.
    rf_MyStatusSub(4);
    const u16 neu = rf_pad_new(), rep = rf_pad_rep();
    bool forward = false;
    if (neu & PAD_CIRCLE) {
      rf->cmdCursor = 1;
      _CheckAfterActivate(_CheckNowPlace(), 0);
    } else if (neu & PAD_TRIANGLE) {
      rf->timer[10] = 0;
      rf_SetMessage(1000 + rf->cmdCursor);
      rf->mode = 16;
    } else if (rep & PAD_UP) {
      forward = encounter = true;
      rf_ClearMessage();
    } else if (rep & (PAD_DOWN | PAD_RIGHT | PAD_LEFT)) {
      p->dir = s8(p->dir + ((rep & PAD_DOWN) ? 2 : (rep & PAD_RIGHT) ? 1 : -1));
      rfPLAY_SE(16, 0);
      rf_ClearMessage();
      encounter = true;
    } else if (rf->timer[8] >= 61) {
      rf_ClearMessage();
    }
    // Brings the turn back into 0 to 3: left from 0 gives -1, which becomes 3, and turning round
    // from 3 gives 5, which becomes 1.
    p->dir = s8(p->dir & 3);
    if (p->dir != odir) rf_ScreenPartsGet();
    if (forward) {
      s32 li = rf_HitCheckLockdoorInfo();
      s32 place = _CheckNowPlace();
      // A door not yet opened raises its prompt in place of the step, before the wall bit of the
      // cell is looked at.
      if (li >= 0 && rf->lock[li].state != 2) {
        rf->msgShown = -1;
        rf->cmdCursor = 1;
        _CheckAfterActivate(5, 0);
      } else if (place == 3 || place == 6) {
        _CheckAfterActivate(place, 0);
      } else {
        static const s32 kDx[4] = {0, 1, 0, -1}, kDy[4] = {-1, 0, 1, 0};
        s32 nx = p->x + kDx[p->dir], ny = p->y + kDy[p->dir];
        u32 code = rf_map_cell(p->floor, nx, ny);
        // The new position is stored before the wall bit is tested; the blocked branch below puts
        // ox and oy back.
        if (rf_in_grid(nx, ny)) step_back(nx, ny);
        if (!rf_in_grid(nx, ny)) {
          rf->msgShown = -1;
          rf_SetMessage(1);
          rfPLAY_SE(20, 0);
          rf->timer[8] = 0;
        } else if (!(code & 0x8000)) {
          _GoAhead();
          _nowPcheckEve = 0;
        } else if (is_one_way_pass(code, p->dir)) {
          _GoAhead();
        } else {
          step_back(ox, oy);
          rf->msgShown = -1;
          rf_SetMessage(1);
          rfPLAY_SE(20, 0);
          rf->timer[8] = 0;
        }
      }
      rf_ScreenPartsGet();
    }
  }
  // Remainders 96 to 99 start a battle, so 4 in 100. Turning counts as well as stepping, even a
  // step into a wall, and status bit 8 prevents it.
  if (encounter && !(p->status & 8) && rf->btl.encount == 1 && RpRandom() % 100 >= 96) {
    rf_Battle_Encount();
    rf->mode = 256;
  }
  if (rf_pad_new() & PAD_SELECT) {
    rfPLAY_SE(1, 0);
    rf->explain = 1;
  }
  if (p->x != ox || p->y != oy || p->dir != odir) {
    p->px = s8(ox);
    p->py = s8(oy);
    p->pfloor = p->floor;
    rf_activateDone = 0;
  }
}

// The order of the tests is the priority: facing a locked door while standing on a treasure gives
// 5, not 4. The result is the kind that _CheckAfterActivate and _OpenAfterActivate take, and 0
// means nothing was found.
s32 _CheckNowPlace() {
  RfPlayerPara* p = rf->pl;
  u32 own = rf_map_cell(p->floor, p->x, p->y), front = rf_GetFrontMapParts();
  if (own == 0x0150) return 1;
  if (own == 0x0160) return 2;
  if (front == 0x0180) return 3;
  if (front == 0x0800) return 6;
  s32 li = rf_HitCheckLockdoorInfo();
  if (li >= 0 && rf->lock[li].state != 2) return 5;
  if (rf_HitCheckTreasureInfo() >= 0) return 4;
  if (rf_HitCheckEventInfo(8) >= 0) return 7;
  if (rf_HitCheckEventInfo(2) >= 0) return 8;
  return 0;
}

static s32 lock_family_msg(u32 code) { return 40001 + s32((code >> 4) & 3); }

// m is 1 for a check from the command menu and 0 for one made while walking. It picks one mode of
// a pair, from which rf_CommandMenu later knows where to return. The prompts use rf_YesNoInit(0,
// 1), so the cursor starts on yes and the cross button means no.
void _CheckAfterActivate(s32 kind, s32 m) {
  RfPlayerPara* p = rf->pl;
  rf_activateDone = 1;
  auto nothing = [&]() {
    rf_SetMessage(40100);
    rf_InitPushAnyKey();
    rf->mode = 144 + (1 - m);
  };
  switch (kind) {
    case 0: nothing(); break;
    case 1:
      rf_SetMessage(40400);
      rf->mode = m ? 0x8033 : 0x8034;
      rf_YesNoInit(0, 1);
      break;
    case 2:
      rf_SetMessage(40401);
      rf->mode = m ? 0x8031 : 0x8032;
      rf_YesNoInit(0, 1);
      break;
    case 3: {
      s32 before = p->hp;
      s32 L = p->level >= 1 && p->level <= 100 ? p->level : 1;
      p->hp = s16(rf_nExpHP_Data[L - 1][2]);
      rf_MyStatusClear(0);
      if (p->hp != before) rfPLAY_SE(6, 0);
      rf_SetMessage(p->hp != before ? 40505 : 40500);
      rf->mode = m ? 0x803D : 0x803E;
      rf_YesNoInit(0, 1);
      break;
    }
    case 4: {
      s32 t = rf_HitCheckTreasureInfo();
      if (t < 0) {
        nothing();
        break;
      }
      rf_SetTreasure();
      if (rf->tre[t].state == 2) {
        rf_SetMessage(41002);
        rf_InitPushAnyKey();
        rf->mode = m ? 0x8038 : 0x8039;
        break;
      }
      // The first check reveals the treasure. States run 0 hidden, 1 found, 2 opened, and a
      // continue hides it again only in state 0.
      if (rf->tre[t].state == 0) {
        rf->tre[t].state = 1;
        rf_map_set(p->floor, p->x, p->y, 0x0400);
        rf_MapConvert(p->floor);
      }
      rf_SetMessage(41001);
      rf->mode = m ? 0x8035 : 0x8036;
      rf_YesNoInit(0, 1);
      break;
    }
    case 5: {
      s32 li = rf_HitCheckLockdoorInfo();
      if (li < 0 || rf->lock[li].state == 2) {
        nothing();
        break;
      }
      // Set-up left code - 2 on the map, so the first try puts the original code back and the door
      // shows as locked from then on.
      if (rf->lock[li].state == 0) {
        rf->lock[li].state = 1;
        rf_SetFrontMapParts(rf->lock[li].code);
        rf_ScreenPartsGet();
      }
      rf_SetMessage(lock_family_msg(rf->lock[li].code));
      rf_YesNoInit(0, 1);
      rf->mode = m ? 0x8041 : 0x8042;
      break;
    }
    case 6: {
      if (p->floor == 5 && p->x == 9 && p->dir == 3) {
        static const s32 kY[4] = {23, 21, 19, 17};
        // On this floor four sphinxes refuse until event flags 40 to 43 are set: at y 21, k is 1,
        // so flag 41 is needed and message 41511 is shown without it.
        for (s32 k = 0; k < 4; ++k)
          if (p->y == kY[k] && !rf_ChkEventFlag(40 + k)) {
            rf_SetMessage(41510 + k);
            rf_InitPushAnyKey();
            rf->mode = 144 + (1 - m);
            return;
          }
      }
      s32 si = rf_HitCheckSphinxInfo();
      if (si < 0) {
        nothing();
        break;
      }
      rf_SetMessage(rf->sph[si].state == 1 ? 41501 : 41500);
      rf->mode = m ? 0x803A : 0x803B;
      rf_YesNoInit(0, 1);
      break;
    }
    case 7: {
      // Kinds 7 and 8 rely on _CheckNowPlace having just found the record, so they must not be
      // passed in without that look-up.
      s32 e = rf_HitCheckEventInfo(8);
      rf_InitADVEvent(0, rf_eve_s8(e, 58), e);
      _nowPcheckEve = 1;
      break;
    }
    case 8: {
      s32 e = rf_HitCheckEventInfo(2);
      rf->mode = 1024;
      rf_InitMessageEvent(rf_eve_text(e), e);
      _nowPcheckEve = 1;
      break;
    }
    default: break;
  }
}

void _OpenAfterActivate(s32 kind) {
  s32 li = rf_HitCheckLockdoorInfo();
  if (kind == 5 && li >= 0 && rf->lock[li].state != 2) {
    rf_SetMessage(lock_family_msg(rf->lock[li].code));
    rf_YesNoInit(0, 1);
    rf->mode = 0x8041;
    return;
  }
  rf_SetMessage(40000);
  rf_InitPushAnyKey();
  rf->mode = 144;
}

// Runs one frame of the menu and of the prompt or sub-screen open over it. The caller's state
// comes back unchanged except when the system menu's question is answered yes: 3 for its first
// row, 6 for its second. While rf_WindowPut returns nonzero, no names are drawn and no input is
// read.
s32 rf_CommandMenu(s32 state) {
  const s32 ox = rf->offX, oy = rf->offY;
  if (rf_WindowPut(ox + 176, oy + 10, 9, 9, 1, s32(rf->timer[10]) + 1)) return state;
  static const char* const kNames[5] = {"ｱｹﾙ"_sj, "ｼﾗﾍﾞﾙ"_sj, "@kｱｲﾃﾑ"_sj, "@kﾏｯﾌﾟ"_sj, "@kｼｽﾃﾑ"_sj};
  for (s32 n = 0; n < 5; ++n) rf_FontBlt(ox + 192, oy + 17 + 12 * n, 0, "%s", kNames[n]);
  rf_CursorPut(ox + 182, oy + 17 + 12 * rf->cmdCursor, rf->mode < 0x8000 && !rf->pushKey);
  const u16 neu = rf_pad_new(), rep = rf_pad_rep();
  // A copy, because calls below may change rf->mode before the old value is needed to choose the
  // return path.
  const s32 m = rf->mode;
  // This holds for the pairs 0x8031 to 0x8036. For 0x8038, 0x803A, 144 and 160 the menu's value is
  // the even one, so those cases compare m directly.
  const bool fromMenu = (m & 1) != 0;  // the lower (odd) value of a prompt pair came from the menu
  auto back = [&](bool menu) {
    if (menu) rf_Set_SUB_GM_COMMAND_to_GM_COMMAND();
    else rf_Set_SUB_GM_COMMAND_to_GM_START();
  };
  switch (m) {
    case 16:
      if (neu & PAD_CIRCLE) {
        rfPLAY_SE(1, 0);
        switch (rf->cmdCursor) {
          case 0: rf->mode = 32; break;
          case 1: rf->mode = 48; break;
          case 2: rf->timer[11] = 0; rf->itemMsgTimer = 0; rf->mode = 80; break;
          case 3: rf->timer[11] = 0; rf->mode = 96; break;
          default: rf->timer[11] = 0; rf->mode = 0x8070; rf_SetMessage(1010 + rf->sysCursor); break;
        }
      } else if (neu & PAD_CROSS) {
        rfPLAY_SE(2, 0);
        rf_Set_SUB_GM_COMMAND_to_GM_START();
      } else if (rep & (PAD_UP | PAD_DOWN)) {
        rfPLAY_SE(0, 0);
        rf->timer[1] = 0;
        rf->cmdCursor = (rf->cmdCursor + ((rep & PAD_UP) ? 4 : 1)) % 5;
        rf_SetMessage(1000 + rf->cmdCursor);
      }
      break;
    case 32: _OpenAfterActivate(_CheckNowPlace()); break;
    case 48: _CheckAfterActivate(_CheckNowPlace(), 1); break;
    case 0x8031: case 0x8032: case 0x8033: case 0x8034: {
      s32 r = rf_YesNoPut();
      if (r == 1) {
        rf_ClearMessage();
        rf_SetLadder(m >= 0x8033 ? 1 : 0);
      } else if (r == -1) {
        back(fromMenu);
      }
      break;
    }
    case 0x8035: case 0x8036: {
      rf_ProcTreasure();
      s32 r = rf_YesNoPut();
      if (r == 1) {
        rf_OpenTreasure();
        rf_InitPushAnyKey_Treasure();
        rf->mode = m == 0x8035 ? 160 : 161;
      } else if (r == -1) {
        back(fromMenu);
      }
      break;
    }
    case 0x8037:
      rf_ProcTreasure();
      rf_Set_SUB_GM_COMMAND_to_GM_START();
      break;
    case 0x8038: case 0x8039:
      rf_ProcTreasure();
      if (rf_ProcPushAnyKey()) back(m == 0x8038);
      break;
    case 0x803A: case 0x803B: {
      s32 r = rf_YesNoPut();
      if (r == 1) {
        s32 si = rf_HitCheckSphinxInfo();
        // Only a sphinx in state 0 with an event record passes 1; otherwise 0 is passed, with -1
        // when there is no record.
        if (si >= 0 && rf->sph[si].event != 0xFFFF && rf->sph[si].state == 0) rf_SetWordInput(1, rf->sph[si].event);
        else rf_SetWordInput(0, si >= 0 && rf->sph[si].event != 0xFFFF ? rf->sph[si].event : -1);
      } else if (r == -1) {
        back(m == 0x803A);
      }
      break;
    }
    case 0x803D: case 0x803E: {
      s32 r = rf_YesNoPut();
      if (r == 1) {
        rf_SetSavePoint();
      } else if (r == -1) {
        rf_YesNoInit(0, 0);
        rf_SetEndCheck();
      }
      break;
    }
    case 0x803F:
      if (rf_ProcSavePoint()) {
        rf_YesNoInit(0, 0);
        rf_SetEndCheck();
      }
      break;
    case 0x8040: {
      s32 r = rf_ProcEndCheck();
      if (r == -1) rf->mode = 1;
      else if (r == 1) rf->mode = 0x0FFF;
      break;
    }
    case 0x8041: case 0x8042: {
      s32 r = rf_YesNoPut();
      if (r == 1) {
        s32 li = rf_HitCheckLockdoorInfo();
        if (li >= 0) {
          RfLockDoor& d = rf->lock[li];
          if (is_lock_family(d.code)) {
            // Bits 4 and 5 of the code choose key and message: 0x0112 gives 1, so item 81 opens it
            // and message 40032 follows. Without the key the door keeps its state and can be tried
            // again.
            s32 key = 80 + s32((d.code >> 4) & 3);
            if (rf_itm_count(key) > 0) {
              rf_UseItem(key, 0, 1);
              rf_SetMessage(40031 + s32((d.code >> 4) & 3));
              d.state = 2;
              rfPLAY_SE(10, 120);
              rf_SetFrontMapParts(d.code - 2);
              rf_ScreenPartsGet();
            } else {
              rf_SetMessage(40012);
            }
          } else {
            d.state = 2;
            rf_SetFrontMapParts(d.code);
            rf_ScreenPartsGet();
          }
        }
        rf_InitPushAnyKey();
        rf->mode = m == 0x8041 ? 144 : 145;
      } else if (r == -1) {
        back(m == 0x8041);
      }
      break;
    }
    case 80:
      if (rf_ItemMenu(0) == 1) rf_Set_SUB_GM_COMMAND_to_GM_COMMAND();
      break;
    case 96:
      rf_MapPut();
      if (neu & PAD_CIRCLE) rfPLAY_SE(1, 0), rf->mode = 16;
      else if (neu & PAD_CROSS) rfPLAY_SE(2, 0), rf->mode = 16;
      break;
    case 0x8070:
      rf_SystemPut(1);
      if (rep & (PAD_UP | PAD_DOWN)) {
        rfPLAY_SE(0, 0);
        rf->timer[1] = 0;
        rf->sysCursor ^= 1;
        rf_SetMessage(1010 + rf->sysCursor);
      } else if (neu & PAD_CROSS) {
        rfPLAY_SE(2, 0);
        rf_Set_SUB_GM_COMMAND_to_GM_COMMAND();
      } else if (neu & PAD_CIRCLE) {
        rfPLAY_SE(1, 0);
        rf->timer[12] = 0;
        // Row 0 asks in mode 0x8071 and row 1 in 0x8072, with the cursor starting on no.
        rf->mode = 0x8071 + rf->sysCursor;
        rf_YesNoInit(1, 1);
        rf_SetMessage(1030 + rf->sysCursor);
      }
      break;
    case 0x8071: case 0x8072: {
      s32 r = rf_YesNoPut();
      if (r == 1) {
        if (m == 0x8071) rfTitleBGMcall();
        if (rf->gainsFlag) RF_CpyLoadRF2VOSTpara();
        else RF_ClrRF2VOSTpara();
        return m == 0x8071 ? 3 : 6;
      }
      if (r == -1) rf_Set_SUB_GM_COMMAND_to_GM_COMMAND();
      break;
    }
    case 144: case 145:
      if (rf_ProcPushAnyKey()) back(m == 144);
      break;
    case 160: case 161:
      if (rf_ProcPushAnyKey_Treasure()) back(m == 160);
      break;
    default: break;
  }
  return state;
}

// The PDA's configuration page.
//
// SAMPLE CONTENT: the ring melodies' names.
#include "pda/m_pda_cfg.h"

#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/vost_assert.h"
#include "platform/text/sjis.h"

// Changes nine settings on the page's own copy of the configuration record and draws them as
// names, gauges, texts and icons. The page process builds everything hidden in state 0, fades it
// in row by row in state 2, takes input in state 3 and ends in state 4. A LEFT or RIGHT press
// steps the copy through M_PDA_Cfg_ChgValue, then M_PDA_Cfg_SetConfig writes it to the store and
// applies it. Item numbers 0-8 index the name table, the step table and the field lookup alike, so
// their orders have to agree.
const char* const m_pda_cfg_menu_str[PDA_CFG_ITEMS] = {
    "声・効果音の音量"_sj, "ＢＧＭの音量"_sj,       "感情入力の変化速度"_sj, "歩行時のカメラ演出"_sj, "コントローラの振動"_sj,
    "音響"_sj,             "メッセージアイコン"_sj, "ボイスナビ"_sj,         "着メロ"_sj,
};
// Number of positions per item, so the highest value is one less: 8 ends at 7. For the melody,
// stepping uses the owned count instead of this 20.
const s32 m_pda_cfg_menu_stepmax[PDA_CFG_ITEMS] = {8, 8, 8, 2, 2, 2, 3, 2, 20};
const char* const m_pda_cfg_mel_str[20] = {
    "スタンダード"_sj, "ベル"_sj,       "チャイム"_sj,   "ピコピコ"_sj,   "木琴"_sj,       "口笛"_sj,     "鳥のさえずり"_sj,
    "オルゴール"_sj,   "ファンファーレ"_sj, "ワルツ"_sj,  "マーチ"_sj,     "子守歌"_sj,     "遺跡の調べ"_sj, "風の歌"_sj,
    "月夜"_sj,         "砂漠の旅"_sj,   "森の朝"_sj,     "氷の洞窟"_sj,   "炎の舞"_sj,     "黄泉の門"_sj,
};

namespace {

s16* field(PDAConfigWork* c, s32 item) {
  switch (item) {
    case 0: return &c->volumeEffect;
    case 1: return &c->volumeBGM;
    case 2: return &c->kanjyoSpeed;
    case 3: return &c->cameraEffect2walk;
    case 4: return &c->vibration;
    case 5: return &c->soundSystem;
    case 6: return &c->messageIcon;
    case 7: return &c->voiceNavi;
    case 8: return &c->arrivalMelody;
    default: return nullptr;
  }
}

}  // namespace

// Works on a position p rather than on the value. For most items the two are equal; for the melody
// p is an index into the owned list and is turned back into a melody number at the end. With an
// owned list of 0, 4, 7 and the value 4, RIGHT moves p from 1 to 2 and stores 7; RIGHT again wraps
// to p 0 and stores 0.
s32 M_PDA_Cfg_ChgValue(PDAConfigWork* c, s32 item, s32 dir) {
  s16* v = c ? field(c, item) : nullptr;
  if (!v || dir == 0) return 0;
  const PDAConfigWork* owned = AddrPDAConfigWork();
  // Item 2 has no zero setting: it runs 1-7, and RIGHT on 7 goes back to 1.
  s32 low = item == 2 ? 1 : 0;
  s32 n = m_pda_cfg_menu_stepmax[item], p = *v;
  if (item == PDA_CFG_MELODY) {
    n = owned->melodyNum > 20 ? 20 : owned->melodyNum;
    // Without an owned melody there is nothing to step to (a save never holds none: it is checked
    // on load).
    if (n <= 0) return 0;
    for (s32 i = 0; i < n; ++i)
      if (owned->melodyList[i] == *v) {
        p = i;
        break;
      }
  }
  if (dir < 0) {
    if (--p < low) p = n - 1;
  } else if (++p >= n) {
    p = low;
  }
  // A melody that is not owned (only a damaged save holds one) starts from its own number, which
  // may lie past the owned list: it steps onto the list's nearer end instead of past it.
  if (p >= n) p = dir < 0 ? n - 1 : low;
  s16 was = *v;
  *v = item == PDA_CFG_MELODY ? s16(owned->melodyList[p]) : s16(p);
  return *v != was;
}

void M_PDA_Cfg_SetConfig(const PDAConfigWork* c) {
  if (!c) {
    VOST_ASSERT_FAIL();
    return;
  }
  // Stored first, because the three sound calls below take no argument and cannot see the caller's
  // copy.
  SetPDAConfigWork(c);
  ChgSeVol();
  ChgBgmVol();
  ChgOutputMono();
  if (c->vibration == 0) h_stop_pad_act();
}

// ---- the page ----

#include <cstdio>

#include "core/memory.h"
#include "core/vosttask.h"
#include "pda/m_pda.h"
#include "pda/m_pda_dat.h"
#include "pda/m_pda_util.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/s_chrfnt.h"

const char* const m_pda_cfg_bool_str[2] = {"ＯＦＦ"_sj, "ＯＮ"_sj};
// Half the text's width at 8 per full-width character: three characters give 24, two give 16.
// Subtracted from 355, it centres the text there.
const f32 m_pda_cfg_bool_centering[2] = {24.0f, 16.0f};
// Both words have four characters, so no centring table is needed: the fixed x of 323 is already
// 355 - 32.
const char* const m_pda_cfg_snd_str[2] = {"ステレオ"_sj, "モノラル"_sj};
const char* const m_pda_cfg_lan_str[2] = {"日本語"_sj, "英語"_sj};
const f32 m_pda_cfg_lan_centering[2] = {24.0f, 16.0f};

namespace {

enum : s32 { VAL_CAMERA, VAL_VIBRATION, VAL_SOUND, VAL_VOICE, VAL_MELODY_NO, VAL_MELODY_NAME };

// Folds every non-zero value to 1, so a stored value outside 0-1 cannot index past the two-entry
// tables.
s32 bit(s16 v) { return v ? 1 : 0; }

// The melody setting comes from the save record: one outside the table previews nothing.
void preview(s16 melody, bool on) {
  if (melody < 0 || melody >= PDA_MELODIES) return;
  // Start and stop both look the sound up by melody number, so a caller has to stop the old melody
  // before the setting changes.
  if (on)
    ReqSe(GetPDAMelodySe(melody));
  else
    StopSe(GetPDAMelodySe(melody));
}

void print_values(PDACfgPageWork* w) {
  const PDAConfigWork& c = w->settings;
  auto centred = [&](s32 k, const char* text, f32 centre, f32 y) {
    if (!w->value[k]) return;
    S_CHRFNT_SjisPrintf(w->value[k], "%s", text);
    S_CHRFNT_SetXy(w->value[k], 355.0f - centre, y);
  };
  centred(VAL_CAMERA, m_pda_cfg_bool_str[bit(c.cameraEffect2walk)], m_pda_cfg_bool_centering[bit(c.cameraEffect2walk)], 189);
  centred(VAL_VIBRATION, m_pda_cfg_bool_str[bit(c.vibration)], m_pda_cfg_bool_centering[bit(c.vibration)], 210);
  if (w->value[VAL_SOUND]) S_CHRFNT_SjisPrintf(w->value[VAL_SOUND], "%s", m_pda_cfg_snd_str[bit(c.soundSystem)]);
  centred(VAL_VOICE, m_pda_cfg_lan_str[bit(c.voiceNavi)], m_pda_cfg_lan_centering[bit(c.voiceNavi)], 273);
  const bool known = c.arrivalMelody >= 0 && c.arrivalMelody < PDA_MELODIES;
  if (w->value[VAL_MELODY_NO]) S_CHRFNT_SjisPrintf(w->value[VAL_MELODY_NO], "♪%02d"_sj, c.arrivalMelody + 1);
  if (w->value[VAL_MELODY_NAME])
    S_CHRFNT_SjisPrintf(w->value[VAL_MELODY_NAME], "%s", known ? m_pda_cfg_mel_str[c.arrivalMelody] : "");
}

s16 gauge_value(const PDACfgPageWork* w, s32 k) {
  return k == 0 ? w->settings.volumeEffect : k == 1 ? w->settings.volumeBGM : w->settings.kanjyoSpeed;
}

// The pips below each gauge's value and the icon of the message icon setting are shown.
void show_values(PDACfgPageWork* w) {
  // A value of 3 shows pips 0-2 and hides 3-6; a value of 0 hides all seven.
  for (s32 k = 0; k < 3; ++k)
    for (s32 j = 0; j < 7; ++j) M_PDA_Alpha(w->pip[k][j], j < gauge_value(w, k) ? 255 : 0);
  for (s32 i = 0; i < 3; ++i) M_PDA_Alpha(w->icon[i], i == w->settings.messageIcon ? 255 : 0);
}

void place_cursor(PDACfgPageWork* w) {
  // Worked out from the base position, not from the last one, so wrapping from item 8 to 0 needs
  // no special case. Item 8 puts the first cursor at y 124 + 168 = 292.
  for (s32 i = 0; i < 3; ++i)
    if (w->cursor[i]) w->cursor[i]->x = w->base[i][0], w->cursor[i]->y = w->base[i][1] + 21.0f * f32(w->item);
}

void store(PDACfgPageWork* w) { M_PDA_Cfg_SetConfig(&w->settings); }

void create(ProcessRecord* p, PDACfgPageWork* w) {
  GetPDAConfigWork(&w->settings);
  const u16 owned = AddrPDAConfigWork()->melodyNum;
  w->melodies = owned > PDA_MELODIES ? PDA_MELODIES : owned;
  static const s32 kCursorAnim[3] = {34, 37, 38};
  static const f32 kCursorAt[3][2] = {{101, 124}, {297, 128}, {400, 128}};
  for (s32 i = 0; i < 3; ++i) {
    w->base[i][0] = kCursorAt[i][0], w->base[i][1] = kCursorAt[i][1];
    w->cursor[i] = H_CreateBlbrd(PDA_BLBRD, kCursorAnim[i], kCursorAt[i][0], kCursorAt[i][1], BLBRD_PLAY_LOOP, 21);
    M_PDA_Alpha(w->cursor[i], 0);
  }
  for (s32 k = 0; k < 3; ++k) {
    w->gauge[k] = H_CreateBlbrd(PDA_BLBRD, 39, 311, 122.0f + 21.0f * f32(k), BLBRD_PLAY_LOOP, 22);
    M_PDA_Alpha(w->gauge[k], 0);
    for (s32 j = 0; j < 7; ++j) {
      w->pip[k][j] = H_CreateBlbrd(PDA_BLBRD, 40 + j, 313.0f + 12.0f * f32(j), 125.0f + 21.0f * f32(k), BLBRD_PLAY_LOOP, 21);
      M_PDA_Alpha(w->pip[k][j], 0);
    }
  }
  for (s32 i = 0; i < 3; ++i) {
    w->icon[i] = H_CreateBlbrd(PDA_BLBRD, 55 + i, 355, 249, BLBRD_PLAY_LOOP, 22);
    M_PDA_Alpha(w->icon[i], 0);
  }
  w->header = H_CreateBlbrd(PDA_BLBRD, 58, 273, 91, BLBRD_PLAY_LOOP, 17);
  M_PDA_Alpha(w->header, 0);
  for (s32 k = 0; k < PDA_CFG_ITEMS; ++k) {
    w->name[k] = M_PDA_Canvas(p, 103, 126.0f + 21.0f * f32(k), 20, 0.0f);
    if (w->name[k]) S_CHRFNT_SjisPrintf(w->name[k], "%s", m_pda_cfg_menu_str[k]);
  }
  static const f32 kValueAt[6][2] = {{355, 189}, {355, 210}, {323, 231}, {355, 273}, {331, 294}, {119, 315}};
  for (s32 k = 0; k < 6; ++k) w->value[k] = M_PDA_Canvas(p, kValueAt[k][0], kValueAt[k][1], 20, 0.0f);
  print_values(w);
}

// The opening: one line every 6 frames, the cursor at frame 84.
void disp(ProcessRecord* p, PDACfgPageWork* w) {
  const s32 f = w->frame;
  if (f == 0) __startH_BlbrdFadeInDraw(p, w->header, 0);
  // Rows start at frames 0, 6 and so on up to 54, so k runs 0-9: the nine items plus an extra row
  // for the melody's name.
  if (f % 6 == 0 && f <= 54) {
    const s32 k = f / 6;
    if (k < PDA_CFG_ITEMS) startM_PDA_FadeInStr(p, &w->name[k], 30);
    if (k <= 2) {
      __startH_BlbrdFadeInDraw(p, w->gauge[k], 0);
      for (s32 j = 0; j < gauge_value(w, k) && j < 7; ++j) __startH_BlbrdFadeInDraw(p, w->pip[k][j], 0);
    }
    // The value canvas of each row; -1 marks the three gauge rows and row 6, which shows an icon.
    static const s32 kValue[10] = {-1, -1, -1, VAL_CAMERA, VAL_VIBRATION, VAL_SOUND, -1, VAL_VOICE, VAL_MELODY_NO,
                                   VAL_MELODY_NAME};
    if (kValue[k] >= 0) startM_PDA_FadeInStr(p, &w->value[kValue[k]], 30);
    if (k == 6 && w->settings.messageIcon >= 0 && w->settings.messageIcon < 3)
      __startH_BlbrdFadeInDraw(p, w->icon[w->settings.messageIcon], 0);
  }
  // The last row starts at frame 54, which leaves it 30 frames. ctrl does not run before state 3,
  // so no setting changes during the opening.
  if (f == 84) {
    for (BlbrdSprite* s : w->cursor) M_PDA_Alpha(s, 255);
    w->frame = 0;
    w->state = 3;
    return;
  }
  ++w->frame;
}

// Shared way out for CIRCLE, CROSS and TRIANGLE. Reached from ctrl, state 4 ends the process on
// its next call; M_PDA_ConfigProc returns PROC_END straight away.
void leave(ProcessRecord* p, PDACfgPageWork* w) {
  if (w->item == PDA_CFG_MELODY) preview(w->settings.arrivalMelody, false);
  store(w);
  startM_PDA_AccessRandomDraw(p);
  w->state = 4;
}

void ctrl(ProcessRecord* p, PDACfgPageWork* w) {
  const PadInfo& pad = padinfo[0];
  if (pad.pressed & PAD_CIRCLE) {
    leave(p, w);
    return;
  }
  // The preview stops before the defaults replace the melody number it was started with. This
  // branch does not return, so a direction key in the same frame acts on the defaults.
  if (pad.pressed & PAD_SELECT) {
    if (w->item == PDA_CFG_MELODY) preview(w->settings.arrivalMelody, false);
    SetPDAConfigWorkDefault(&w->settings);
    store(w);
    startM_PDA_AccessRandomDraw(p);
  }
  // UP wins if both are set. Leaving item 8 stops the melody preview and arriving there starts it.
  if (pad.repeat & (PAD_UP | PAD_DOWN)) {
    if (w->item == PDA_CFG_MELODY) preview(w->settings.arrivalMelody, false);
    if (pad.repeat & PAD_UP)
      w->item = s16(w->item == 0 ? PDA_CFG_ITEMS - 1 : w->item - 1);
    else
      w->item = s16(w->item == PDA_CFG_ITEMS - 1 ? 0 : w->item + 1);
    if (w->item == PDA_CFG_MELODY) preview(w->settings.arrivalMelody, true);
  }
  // The order matters: the stop needs the old melody number, which the step overwrites, and the
  // start needs the new one.
  if (pad.repeat & (PAD_LEFT | PAD_RIGHT)) {
    if (w->item == PDA_CFG_MELODY) preview(w->settings.arrivalMelody, false);
    M_PDA_Cfg_ChgValue(&w->settings, w->item, (pad.repeat & PAD_LEFT) ? -1 : 1);
    store(w);
    if (w->item == PDA_CFG_MELODY) preview(w->settings.arrivalMelody, true);
  }
  place_cursor(w);
  show_values(w);
  print_values(w);
}

ProcWord M_PDA_ConfigProc(ProcessRecord* p) {
  auto* w = static_cast<PDACfgPageWork*>(getProcessData(p));
  // State 0 is left out because leave writes the copy to the store, and until create has filled it
  // the copy holds only zeroes. CROSS and TRIANGLE do work during the opening.
  if (w->state > 0 && w->state < 4) {
    ProcessRecord* key = M_PDA_KeyOf(w->keyLink);
    PadInfo* pad = M_PDA_PadInfo(key);
    if (pad && !M_PDA_KeyInvalid(key) && (pad->pressed & (PAD_CROSS | PAD_TRIANGLE))) {
      leave(p, w);
      return PROC_END;
    }
  }
  switch (w->state) {
    case 0:
      create(p, w);
      w->title = startM_PDA_TitleDraw(p, 5);
      w->frame = 0;
      w->state = 2;
      break;
    case 2:
      disp(p, w);
      break;
    case 3:
      if (!M_PDA_KeyInvalid(M_PDA_KeyOf(w->keyLink))) ctrl(p, w);
      break;
    default:
      return PROC_END;
  }
  return PROC_CONTINUE;
}

// Releases the sprites before the record that holds their pointers. The canvases and the title
// were started with this process as their parent and are not touched here.
void M_PDA_ConfigProcDel(ProcessRecord* p) {
  auto* w = static_cast<PDACfgPageWork*>(getProcessData(p));
  if (!w) return;
  for (BlbrdSprite* s : w->cursor) H_DestroyBlbrd(s);
  for (BlbrdSprite* s : w->gauge) H_DestroyBlbrd(s);
  for (auto& row : w->pip)
    for (BlbrdSprite* s : row) H_DestroyBlbrd(s);
  for (BlbrdSprite* s : w->icon) H_DestroyBlbrd(s);
  H_DestroyBlbrd(w->header);
  custom_free(w);
}

}  // namespace

ProcessRecord* startM_PDA_ConfigProc(ProcessRecord* pda, void* keyLink) {
  auto* w = static_cast<PDACfgPageWork*>(custom_calloc(1, sizeof(PDACfgPageWork), MEM_CATEGORY_GAME, "m_pda_cfg", __LINE__));
  if (!w) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  // The record came zeroed, which is the starting position the process expects: state 0 and item
  // 0.
  w->keyLink = keyLink;
  ProcessRecord* p = regProcess__(pda, 2113, "M_PDA_ConfigProc", M_PDA_ConfigProc, M_PDA_ConfigProcDel, w);
  if (!p) {
    VOST_ASSERT_FAIL();
    // No process took the record over, so M_PDA_ConfigProcDel will not free it.
    custom_free(w);
  }
  return p;
}

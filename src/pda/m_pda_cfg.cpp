// The PDA's configuration page.
//
// SAMPLE CONTENT: the ring melodies' names.
#include "pda/m_pda_cfg.h"

#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/vost_assert.h"
#include "platform/text/sjis.h"

const char* const m_pda_cfg_menu_str[PDA_CFG_ITEMS] = {
    "声・効果音の音量"_sj, "ＢＧＭの音量"_sj,       "感情入力の変化速度"_sj, "歩行時のカメラ演出"_sj, "コントローラの振動"_sj,
    "音響"_sj,             "メッセージアイコン"_sj, "ボイスナビ"_sj,         "着メロ"_sj,
};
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

s32 M_PDA_Cfg_ChgValue(PDAConfigWork* c, s32 item, s32 dir) {
  s16* v = c ? field(c, item) : nullptr;
  if (!v || dir == 0) return 0;
  const PDAConfigWork* owned = AddrPDAConfigWork();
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
  SetPDAConfigWork(c);
  ChgSeVol();
  ChgBgmVol();
  ChgOutputMono();
  if (c->vibration == 0) h_stop_pad_act();
}

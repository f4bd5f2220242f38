// The battle banner. The bars are two immediate-mode strips redrawn every frame from states 3 to 6;
// their shapes are a function of the kind and the frame of the closing or opening only.
#include "battle/m_btleffdraw.h"

#include <cstring>

#include "ui2d/pending.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vosttask.h"
#include "dungeon/k_dngwk.h"
#include "platform/text/sjis.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/s_chrfnt.h"
#include "ui2d/ui2d_draw.h"

const char* const strM_BtlEff_msg[3] = {"ＧＥＴ　ＲＥＡＤＹ　ＦＯＲ　ＢＡＴＴＬＥ！！"_sj, "ＨＵＮＴＥＲ　ＰＨＡＳＥ"_sj,
                                        "ＥＮＥＭＹ　ＰＨＡＳＥ"_sj};
const char* const strM_SkillMsg[BTLEFF_SKILL_MSGS] = {
    "【ぁゃぅぃ踊り】　隣接スタッフのＭＰを吸収"_sj, "【道反之祝詞】　《呪い》を無効化"_sj,
    "【うとうとする】　正面からの攻撃を回避"_sj,     "【リターン】　射撃攻撃を反射"_sj,
    "【回転】　背後からの攻撃を軽減"_sj,             "【救命措置】　残りＡＰでＨＰ回復"_sj,
    "【爆発物の知識】　《爆破》攻撃を強化"_sj,       "【ほくそ笑む】　アイテム入手率上昇"_sj,
    "【俊足のオカマ】　移動の消費ＡＰ低下"_sj,       "【肉布団】　ダメージを軽減"_sj,
    "【剣術指南】　近接武器の攻撃強化"_sj,           "【練弾術】　弾薬をリロード"_sj,
    "【砂鉄の壁】　敵の攻撃を無効化"_sj,             "【口寄せ】　《死人》の攻撃を無効化"_sj,
    "【豊富な知識】　取得経験値が増加"_sj,           "【危険な香り】　隣接敵を麻痺化"_sj,
    "【来ないでー！】　隣接敵の行動力低下"_sj,       "【カウンター】　カウンターを放つ"_sj,
    "【活勁】　状態異常を治療"_sj,                   "【Ｃクロス】　側面からの攻撃を軽減"_sj,
    "【万全の備え】　アイテムを入手"_sj,             "【魂鎮】　魂を引き止める"_sj,
    "【特製ドリンク】　ＡＰ回復"_sj,                 "【個人レッスン】　スキルボーナス増加"_sj,
    "【水流尖の術】　隣接敵を弾き飛ばす"_sj,         "【癒しの水】　ターン終了時ＨＰ回復"_sj,
    "【見切り】　正面からの攻撃を回避"_sj,
};
const char* const strM_BtlEff_NoData = "注・データがありません"_sj;
const u16 arrM_BtlEff_wait[4] = {10, 20, 65535, 60};

namespace {

constexpr f32 kBandTop = 208.0f, kBandBottom = 240.0f;

// Corner order is top left, top right, bottom left, bottom right, as a four-vertex triangle strip
// needs. The four edge helpers below rely on these indices.
void quad(RwIm2DVertex* q, f32 x0, f32 y0, f32 x1, f32 y1) {
  q[0].x = x0, q[0].y = y0;
  q[1].x = x1, q[1].y = y0;
  q[2].x = x0, q[2].y = y1;
  q[3].x = x1, q[3].y = y1;
}
void top(RwIm2DVertex* q, f32 y) { q[0].y = q[1].y = y; }
void bottom(RwIm2DVertex* q, f32 y) { q[2].y = q[3].y = y; }
void left(RwIm2DVertex* q, f32 x) { q[0].x = q[2].x = x; }
void right(RwIm2DVertex* q, f32 x) { q[1].x = q[3].x = x; }
void tint(BtlEffWork* w, f32 rgb, f32 alpha) {
  for (RwIm2DVertex* q : {w->a, w->b})
    for (s32 k = 0; k < 4; ++k) q[k].r = q[k].g = q[k].b = rgb, q[k].a = alpha;
}

void draw_bars(BtlEffWork* w) {
  RwRenderStateSet(rwRENDERSTATESHADEMODE, RwRenderStateWord(rwSHADEMODEGOURAUD));
  RwRenderStateSet(rwRENDERSTATESRCBLEND, RwRenderStateWord(rwBLENDSRCALPHA));
  RwRenderStateSet(rwRENDERSTATEDESTBLEND, RwRenderStateWord(rwBLENDINVSRCALPHA));
  RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, RwRenderStateWord(TRUE));
  // A null raster makes the strips untextured, so only the vertex colour and alpha show.
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
  RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, w->a, 4);
  RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, w->b, 4);
}

s32 byte_length(const char* s) { return s32(std::strlen(s)); }

const char* message(const BtlEffWork* w) {
  switch (w->kind) {
    case 3: return M_BtlEffRoomName(w->index);
    case 2: return M_BtlEffSkillMsg(w->index);
    case 1: return strM_BtlEff_msg[w->index ? 2 : 1];
    default: return strM_BtlEff_msg[0];
  }
}

void set_up(ProcessRecord* self, BtlEffWork* w) {
  if (w->test) setVostCameraABg(128, 128, 128, 255);
  const f32 z = RwIm2DGetNearScreenZ() - 499.0f, rz = Ui2dRecipZ();
  // This wipes each vertex, so it has to run before M_BtlEffBarsStart sets positions and colours.
  for (RwIm2DVertex* q : {w->a, w->b})
    for (s32 k = 0; k < 4; ++k) q[k] = RwIm2DVertex{}, q[k].z = z, q[k].recipZ = rz;
  M_BtlEffBarsStart(w);
  f32 x = 78.0f;
  switch (w->kind) {
    case 3:
      // Centres the text at 4 units per byte: 20 full-width characters are 40 bytes in Shift-JIS,
      // so x is 256 - 160 = 96.
      x = f32(256 - 4 * byte_length(message(w)));
      w->hold = arrM_BtlEff_wait[3];
      break;
    case 2:
      x = f32(256 - 4 * byte_length(message(w)));
      // A skill message stays for as many frames as it has bytes, so longer texts are held longer:
      // 20 full-width characters give 40.
      w->hold = u16(byte_length(message(w)));
      break;
    case 1:
      x = w->index ? 165.0f : 157.0f;
      w->hold = arrM_BtlEff_wait[1];
      break;
    default: w->hold = arrM_BtlEff_wait[0]; break;
  }
  w->canvas = S_CHRFNT_CreateCanvas(self, 0, 0, 0xFFFFFFFFu, x, 214.0f, 512.0f, 448.0f, 0, 0, 498.0f, 1, 1, 1, 1);
}

void show_message(ProcessRecord* self, BtlEffWork* w) {
  if (w->kind == 1) ReqVoiceNaviSe(w->index ? 30 : 31);
  if (w->kind == 0) ReqVoiceNaviSe(w->index ? 41 : 6);
  w->text = _startM_EffStrDraw(self, &w->canvas, message(w), 1, 2);
}

// States 0 and 1 request the billboard file and wait for it, 2 builds the canvas, 3 closes the
// bars, 4 runs the text, 5 holds, 6 opens the bars while the text fades, and 7 ends. The counter
// is set to 0 on entering 3, 5 and 6, since each of them counts its own frames.
ProcWord M_BtlEffDraw(ProcessRecord* self) {
  auto* w = static_cast<BtlEffWork*>(self->data);
  // An end request cuts only the hold short. One made earlier stays set and takes effect as soon
  // as state 5 is reached, so the bars are always closed before they open.
  if (w->endRequest && w->state == 5) w->state = 6, w->counter = 0;
  switch (w->state) {
    case 0:
      _H_SetupBlbrdFile(2, "m_btleffdraw.c", __LINE__);
      w->state = 1;
      break;
    case 1:
      if (H_ChkSetupEndBlbrd(2) == 1) w->state = 2;
      break;
    case 2:
      set_up(self, w);
      w->counter = 0;
      w->state = 3;
      break;
    case 3:
      if (M_BtlEffBarsStep(w, 0, w->counter++)) {
        show_message(self, w);
        w->state = 4;
      }
      draw_bars(w);
      break;
    case 4:
      draw_bars(w);
      // The text process may already be gone, so its existence is tested before it is asked for
      // its state, and again before it is ended.
      if (!w->text || !existProcess(w->text) || syncM_EffStrDraw(w->text)) {
        if (w->text && existProcess(w->text)) endM_EffStrDraw(w->text);
        w->text = nullptr;
        w->counter = 0;
        w->state = 5;
      }
      break;
    case 5:
      draw_bars(w);
      if (w->hold == 0 && w->test) {
        if (padinfo[0].repeat & PAD_CROSS) w->state = 6, w->counter = 0;
      } else if (++w->counter >= w->hold) {
        w->state = 6, w->counter = 0;
      }
      break;
    case 6:
      // Alpha runs from 0.9 at counter 0 down to 0 at counter 9, so the text is gone before the
      // bars finish opening. It must read the counter before the next line raises it.
      if (w->counter < 10) M_CHRFNT_SetAlphaP(w->canvas, 1.0f - 0.1f * f32(w->counter + 1));
      if (M_BtlEffBarsStep(w, 1, w->counter++)) {
        M_CHRFNT_SetAlphaP(w->canvas, 0.0f);
        w->state = 7;
      }
      draw_bars(w);
      break;
    case 7:
      // Kind 0 stays alive, drawing nothing, until ChkSe returns non-zero; the other kinds end at
      // once.
      if (w->kind != 0 || ChkSe(2761)) return PROC_END;
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

void M_BtlEffDrawDell(ProcessRecord* self) {
  auto* w = static_cast<BtlEffWork*>(self->data);
  if (!w) return;
  // The file is requested in state 0, so a banner destroyed before its first run has nothing to
  // release.
  if (w->state != 0) _H_ReleaseBlbrdFile(2, "m_btleffdraw.c", __LINE__);
  // The room-name handle goes with the banner, so that nobody waits on a record given to another
  // process later.
  if (DngWk* d = k_getDngWk(); d && d->roomName == self) d->roomName = nullptr;
  custom_free(w);
  self->data = nullptr;
}

BtlBannerCall g_banner[32];
s32 g_banner_count;

ProcessRecord* start(ProcessRecord* parent, s32 kind, s32 index, s32 test) {
  // A ring of the last 32 calls, written before anything can fail, so starts that return null are
  // recorded too. It keeps the kind as passed, while the work gets 0 for a kind outside 0 to 3.
  g_banner[g_banner_count % 32] = {kind, index};
  if (g_banner_count < 0x7FFFFFFF) ++g_banner_count;
  auto* w = static_cast<BtlEffWork*>(custom_calloc(1, sizeof(BtlEffWork), MEM_CATEGORY_GAME, "m_btleffdraw.c", __LINE__));
  if (!w) return nullptr;
  w->kind = u16(kind < 0 || kind > 3 ? 0 : kind);
  w->index = u16(index);
  w->test = test;
  ProcessRecord* p = regProcess__(parent, 2113, "M_BtlEffDraw", M_BtlEffDraw, M_BtlEffDrawDell, w);
  // Without a process there is no destructor to free the work, so it is freed here.
  if (!p) custom_free(w);
  return p;
}

}  // namespace

// Exits name rooms up to 255 while the table holds 136: a number outside it reads as a missing entry.
const char* M_BtlEffRoomName(s32 room) {
  return room >= 0 && room < BTLEFF_ROOM_NAMES && strM_RoomName[room] ? strM_RoomName[room] : strM_BtlEff_NoData;
}
const char* M_BtlEffSkillMsg(s32 skill) {
  return skill >= 0 && skill < BTLEFF_SKILL_MSGS && strM_SkillMsg[skill] ? strM_SkillMsg[skill] : strM_BtlEff_NoData;
}

// Sets the shapes the closing starts from. Kind 0 has flat strips on the top and bottom edges,
// kind 3 has both strips lying on the text band, and the others have zero-width strips at the left
// and right ends of the band.
void M_BtlEffBarsStart(BtlEffWork* w) {
  switch (w->kind) {
    case 0:
      quad(w->a, 0, 0, 512, 0);
      quad(w->b, 0, 448, 512, 448);
      tint(w, 0, 64);
      break;
    case 3:
      quad(w->a, 0, kBandTop, 512, kBandBottom);
      quad(w->b, 0, kBandTop, 512, kBandBottom);
      tint(w, 0, 64);
      break;
    default:
      quad(w->a, 0, kBandTop, 0, kBandBottom);
      quad(w->b, 512, kBandTop, 512, kBandBottom);
      tint(w, 0, 64);
      break;
  }
}

// Sets the strips for frame t and returns 1 once the movement is over. Each frame moves only some
// edges and the rest keep their last values, so t must run up from 0 without gaps, and the opening
// must follow a finished closing.
s32 M_BtlEffBarsStep(BtlEffWork* w, s32 opening, s32 t) {
  const f32 ft = f32(t);
  switch (w->kind) {
    case 0:
      if (t >= 18) return 1;
      if (!opening) {
        // For t 0 to 9 the strips grow inwards until a ends at 240 and b starts at 208,
        // overlapping on the band. For t 10 to 17 the outer edges follow, 26 a frame, to 26 * 8 =
        // 208 and 448 - 208 = 240, so both end up exactly on the band.
        if (t <= 9) bottom(w->a, 24.0f * (ft + 1)), top(w->b, 448.0f - 24.0f * (ft + 1));
        else top(w->a, 26.0f * (ft - 9)), bottom(w->b, 448.0f - 26.0f * (ft - 9));
      } else {
        // The closing in reverse: eight frames take the outer edges back to 0 and 448, then ten
        // frames draw the inner edges after them until both strips are flat.
        if (t <= 7) top(w->a, kBandTop - 26.0f * (ft + 1)), bottom(w->b, kBandBottom + 26.0f * (ft + 1));
        else bottom(w->a, kBandBottom - 24.0f * (ft - 7)), top(w->b, kBandTop + 24.0f * (ft - 7));
      }
      return 0;
    case 3:
      if (t >= 16) {
        tint(w, 0, opening ? 0.0f : 64.0f);
        return 1;
      }
      // Kind 3 moves nothing and only fades: closing gives alpha 0, 4, up to 60 and then 64 at t
      // 16, and opening runs back from 64 to 0.
      tint(w, 0, opening ? 64.0f - 4.0f * ft : 4.0f * ft);
      return 0;
    default:
      if (t >= 16) return 1;
      // Sixteen frames of 32 cover the full 512, so at t 15 both strips span the whole band.
      if (!opening) right(w->a, 32.0f * (ft + 1)), left(w->b, 512.0f - 32.0f * (ft + 1));
      else right(w->a, 512.0f - 32.0f * (ft + 1)), left(w->b, 32.0f * (ft + 1));
      return 0;
  }
}

// Handles can outlive their banner, so the record must be alive and still run M_BtlEffDraw before
// its data is read as banner work.
BtlEffWork* M_BtlEffWork(ProcessRecord* banner) {
  return banner && existProcess(banner) && banner->proc == M_BtlEffDraw ? static_cast<BtlEffWork*>(banner->data)
                                                                       : nullptr;
}
ProcessRecord* startM_BtlEffDraw(ProcessRecord* parent, s32 kind, s32 index) { return start(parent, kind, index, 0); }
ProcessRecord* startM_BtlEffDraw_test(ProcessRecord* parent) { return start(parent, 3, 62, 1); }
s32 vostPendingBannerCount() { return g_banner_count; }
const BtlBannerCall* vostPendingBanner(s32 i) {
  // i counts calls from the first one, and only the newest 32 can be read: after 40 calls, 8 to 39
  // are valid and 39 lies in slot 7.
  return i >= 0 && i < g_banner_count && i >= g_banner_count - 32 ? &g_banner[i % 32] : nullptr;
}
void endM_BtlEffDraw(ProcessRecord* banner) {
  if (BtlEffWork* w = M_BtlEffWork(banner)) w->endRequest = 1;
}

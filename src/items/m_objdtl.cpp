// Object analysis in the dungeon: the target marker ("M_ObjDtlTrgProc") that marks every examinable
// target in turn, and the analysis window ("M_ObjDtlDraw") with its data panel ("M_ObjDtl_DatDraw"):
// the target's name, reading and description, a verb label for objects that can be acted on, for an
// enemy its picture, weak point and drops from the PDA enemy data, and the grab display of switches.
#include <cstdio>
#include <cstring>

#include "battle/d_btlctl.h"
#include "battle/d_btltrg.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "engine/plugins/rprandom.h"
#include "items/h_shops.h"
#include "pda/m_pda_dat.h"
#include "platform/text/sjis.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_dbprt.h"
#include "ui2d/pending.h"
#include "ui2d/s_chrfnt.h"

// ---- Texts ----

const char* const strM_ObjDtl_CmdAct[14] = {
    "",           "つかむ"_sj, "つかむ"_sj, "取る"_sj,         "開く"_sj,           "開く"_sj,   "開錠"_sj,
    "",           "アイテムを使う"_sj, "地上へ帰還する"_sj, "触れる"_sj, "開く"_sj, "記録する"_sj, "触れる"_sj,
};

namespace {

// SAMPLE CONTENT: the object texts. Rows with content cycle through these objects; the first normal
// row and additional row 1001 are the examples word for word.
const ObjDtlTextRow no_data = {"解析不能"_sj, {"　Ｎｏ　Ｄａｔａ．"_sj, "", "", ""}, "かいせきふのう"_sj};
const ObjDtlTextRow normal_example = {"蝶"_sj, {"　浮遊する蝶。"_sj, "　強度のキルリアン反応を検出。"_sj, "", ""}, "ちょう"_sj};
const ObjDtlTextRow add_example = {"宝箱"_sj, {"　貴重品を保管しておく為の箱。"_sj, "　単純な構造の鍵でロックされている。"_sj, "　現在は開閉できない状態にある。"_sj, ""}, "たからばこ"_sj};
const ObjDtlTextRow objects[] = {
    {"石柱"_sj, {"　古い時代の石の柱。"_sj, "", "", ""}, "せきちゅう"_sj},
    {"扉"_sj, {"　重い石の扉。"_sj, "　奥に空間の反応がある。"_sj, "", ""}, "とびら"_sj},
    {"レバー"_sj, {"　仕掛けを動かすレバー。"_sj, "　前後に倒すことができる。"_sj, "", ""}, "ればー"_sj},
    {"壁画"_sj, {"　色あせた壁画。"_sj, "　人の姿が描かれている。"_sj, "　年代は不明。"_sj, ""}, "へきが"_sj},
    {"燭台"_sj, {"　古びた燭台。"_sj, "", "", ""}, "しょくだい"_sj},
    {"石像"_sj, {"　人をかたどった石像。"_sj, "　微弱な熱反応を検出。"_sj, "", ""}, "せきぞう"_sj},
    {"瓦礫"_sj, {"　崩れた天井の一部。"_sj, "", "", ""}, "がれき"_sj},
    {"祭壇"_sj, {"　儀式に使われた祭壇。"_sj, "　表面に文字が刻まれている。"_sj, "", ""}, "さいだん"_sj},
    {"水路"_sj, {"　澄んだ水が流れている。"_sj, "", "", ""}, "すいろ"_sj},
    {"石板"_sj, {"　文字の刻まれた石板。"_sj, "　解読には知識が必要。"_sj, "", ""}, "せきばん"_sj},
};

// Empty until build_rows has run, so read them through M_ObjDtl_TextRow.
ObjDtlTextRow normal_rows[400];
ObjDtlTextRow add_rows[200];
bool rows_built = false;

// Normal rows 0 to 199 cycle through the ten objects and the rest say no data; additional rows do
// so up to 169, shifted by three. Row 23 is objects[3] in the normal table and objects[6] in the
// additional one.
void build_rows() {
  const s32 n = s32(sizeof objects / sizeof objects[0]);
  for (s32 i = 0; i < 400; ++i) normal_rows[i] = i < 200 ? objects[i % n] : no_data;
  for (s32 i = 0; i < 200; ++i) add_rows[i] = i < 170 ? objects[(i + 3) % n] : no_data;
  // The two examples overwrite rows filled by the loops, so they must come after them.
  normal_rows[0] = normal_example;
  add_rows[1] = add_example;
  rows_built = true;
}

// SAMPLE CONTENT: the enemy names and readings (types 18 and 45-48 have no reading).
const char* const enemy_names[50] = {
    "采女"_sj,   "石守"_sj,     "影蝙蝠"_sj, "泥人形"_sj, "鬼火"_sj,   "骨兵"_sj,     "大百足"_sj, "岩蟹"_sj,
    "木霊"_sj,   "氷狼"_sj,     "炎狐"_sj,   "毒蛾"_sj,   "土蜘蛛"_sj, "雷獣"_sj,     "水蛇"_sj,   "砂蟲"_sj,
    "鉄甲虫"_sj, "霧人"_sj,     "Ｘ－０１"_sj, "餓鬼"_sj, "牛鬼"_sj,   "河童"_sj,     "天狗"_sj,   "夜雀"_sj,
    "鎌鼬"_sj,   "一つ目"_sj,   "海坊主"_sj, "雪女"_sj,   "山彦"_sj,   "ぬりかべ"_sj, "火車"_sj,   "鵺"_sj,
    "狒々"_sj,   "大蝦蟇"_sj,   "管狐"_sj,   "以津真天"_sj, "絡新婦"_sj, "朧車"_sj,   "大蛇"_sj,   "狛犬"_sj,
    "石人"_sj,   "守護像"_sj,   "黒騎士"_sj, "白騎士"_sj, "番人"_sj,   "機兵Ａ"_sj,   "機兵Ｂ"_sj, "機兵Ｃ"_sj,
    "機兵Ｄ"_sj, "古の王"_sj,
};
// Runs parallel to enemy_names: the same index names the same enemy.
const char* const enemy_readings[50] = {
    "ウネメ"_sj,   "イシモリ"_sj,   "カゲコウモリ"_sj, "ドロニンギョウ"_sj, "オニビ"_sj,     "ホネヘイ"_sj,
    "オオムカデ"_sj, "イワガニ"_sj, "コダマ"_sj,       "ヒョウロウ"_sj,     "エンコ"_sj,     "ドクガ"_sj,
    "ツチグモ"_sj, "ライジュウ"_sj, "ミズヘビ"_sj,     "スナムシ"_sj,       "テッコウチュウ"_sj, "キリビト"_sj,
    "",            "ガキ"_sj,       "ウシオニ"_sj,     "カッパ"_sj,         "テング"_sj,     "ヨスズメ"_sj,
    "カマイタチ"_sj, "ヒトツメ"_sj, "ウミボウズ"_sj,   "ユキオンナ"_sj,     "ヤマビコ"_sj,   "ヌリカベ"_sj,
    "カシャ"_sj,   "ヌエ"_sj,       "ヒヒ"_sj,         "オオガマ"_sj,       "クダギツネ"_sj, "イツマデ"_sj,
    "ジョロウグモ"_sj, "オボログルマ"_sj, "オロチ"_sj, "コマイヌ"_sj,       "セキジン"_sj,   "シュゴゾウ"_sj,
    "クロキシ"_sj, "シロキシ"_sj,   "バンニン"_sj,     "",                  "",              "",
    "",            "イニシエノオウ"_sj,
};

}  // namespace

// One number range for both tables: 0 to 49 are names, 50 to 99 the readings of the same types, so
// type 7 has its reading at 57. Anything else gives an empty text.
const char* strM_ObjDtl_EnmName(s32 n) {
  if (n < 0 || n >= 100) return "";
  return n < 50 ? enemy_names[n] : enemy_readings[n - 50];
}

// Fills the tables on first use and gives a valid row for any id: 0 to 399 normal, 1000 to 1199
// additional, the no-data row otherwise. The rows are static, so the pointer may be kept.
const ObjDtlTextRow* M_ObjDtl_TextRow(s32 id) {
  if (!rows_built) build_rows();
  if (id >= 0 && id < 400) return &normal_rows[id];
  if (id >= 1000 && id < 1200) return &add_rows[id - 1000];
  return &no_data;  // the debug viewer's ids run past both tables
}

// Each row is group, animation, x, y. Group -1 ends the list; another negative group, like the
// second row's, is skipped but still counts as a row.
const ObjDtlPictRow m_objdtl_enm_blb_0000[3] = {{2, 148, 336, 124}, {-2, 23, 6, 124}, {-1, -1, -1, -1}};
// The list ends at the null text, not at an empty one. For an enemy these texts are replaced by
// M_ObjDtl_ChrFntDraw, and the rows supply place and colour.
const ObjDtlCaptionRow m_objdtl_enm_chr_0000[7] = {
    {"", 351, 158, 0x3ACC13}, {"", 351, 204, 0x3ACC13}, {"", 351, 224, 0x3ACC13}, {"", 351, 244, 0x3ACC13},
    {"", 351, 264, 0x3ACC13}, {"", 351, 284, 0x3ACC13}, {nullptr, 0, 0, 0},
};

// out must have room for 32 bytes. A null text is treated as empty.
void M_ObjDtl_CopyCaption(char* out, const char* text) {
  // At most 31 bytes, never half a two-byte character.
  size_t n = 0;
  const u8* p = reinterpret_cast<const u8*>(text ? text : "");
  while (p[n]) {
    // The two ranges are the lead bytes of two-byte Shift-JIS characters. A lead byte right before
    // the terminator counts as one byte, so the scan cannot step over the end.
    const bool lead = (p[n] >= 0x81 && p[n] <= 0x9F) || (p[n] >= 0xE0 && p[n] <= 0xFC);
    const size_t len = lead && p[n + 1] ? 2 : 1;
    // With 30 bytes taken and a two-byte character next, 32 is over the limit, so the copy stops
    // at 30.
    if (n + len > 31) break;
    n += len;
  }
  std::memcpy(out, p, n);
  out[n] = 0;
}

// Keeps the panel off the target: for a target starting above 280 it is placed low, otherwise
// high.
s32 M_ObjDtl_FramePosY(const ObjDtlRect& r) { return r.y < 280 ? 256 : -32; }
// Rounds to the 24-pixel grid, going up once a size is more than a fifth of a cell over. 28 gives
// 1.97, cut to 1, so 24; 29 gives 2.01, so 48.
s32 M_ObjDtl_GridRound(s32 v) { return s32(f32(v) / 24.0f + 0.8f) * 24; }

namespace {

bool alive(ProcessRecord* p) { return p && existProcess(p); }
// Takes the handle by reference and clears it, so ending the same one twice does nothing.
void end_proc(ProcessRecord*& p) {
  if (alive(p)) killProcess(p);
  p = nullptr;
}
// Clamps to 0 to 255, which lets the fades add steps without watching the limit. Null sprites are
// ignored.
void alpha(BlbrdSprite* s, s32 a) {
  if (!s) return;
  for (auto& c : s->fade) c.a = u8(a < 0 ? 0 : a > 255 ? 255 : a);
}
// Red is the lowest byte, then green, then blue; the top byte is ignored. 0xFF3ACC13 gives red
// 0x13, green 0xCC, blue 0x3A.
void colour(BlbrdSprite* s, u32 c) {
  if (!s) return;
  for (auto& k : s->colour) k.r = u8(c), k.g = u8(c >> 8), k.b = u8(c >> 16);
}
// Counts characters, not bytes, as centring the name needs. A two-byte Shift-JIS character counts
// once.
s32 sjis_chars(const char* s) {
  s32 n = 0;
  for (const u8* p = reinterpret_cast<const u8*>(s); *p; ++p, ++n)
    if (((*p >= 0x81 && *p <= 0x9F) || (*p >= 0xE0 && *p <= 0xFC)) && p[1]) ++p;
  return n;
}

// ---- the target marker ----

ProcWord M_ObjDtlTrgProc(ProcessRecord* self) {
  auto* w = static_cast<ObjDtlTrgWork*>(self->data);
  switch (w->state) {
    case 0:
      _H_SetupBlbrdFile(2, "m_objdtl.c", __LINE__);
      w->groups = 1;
      w->state = 1;
      break;
    case 1:
      if (H_ChkSetupEndBlbrd(2) == 1) w->state = 2, w->frame = 0;
      break;
    case 2:
      if (w->frame == 0) {
        w->marker = H_CreateBlbrd(2, 136, 0, 468, BLBRD_PLAY_LOOP, 299);
        // Runs from y = 468 below the screen to -20 above it in 10 frames, the length of this
        // state.
        if (w->marker) startH_MoveBlbrd(self, w->marker, 0, 0, -20, 10);
        alpha(w->marker, 102);
        ReqSe(136);
      }
      if (++w->frame >= 10) w->state = 3;
      break;
    case 3: {
      // Catches an empty list, which reaches this state with nothing to mark.
      if (w->index >= w->count) {
        w->state = 5;
        break;
      }
      ObjDtlRect& r = w->rect[w->index];
      // Changes the process's own copy of the rectangles, so the caller's are left alone.
      if (w->grid == 1) r.w = M_ObjDtl_GridRound(r.w), r.h = M_ObjDtl_GridRound(r.h);
      w->square = startM_ObjEffSquareDraw(self, 0, &r);
      ReqSe(32);
      w->state = 4;
      break;
    }
    case 4:
      // A square that is gone or could not be started has no work and counts as finished, so the
      // sequence goes on to the next target.
      if (M_ObjEffSquareWork(w->square) && !syncM_ObjEffSquareDraw(w->square)) break;
      ++w->index;
      w->state = u8(w->index < w->count ? 3 : 5);
      break;
    case 5:
      // The squares are started with this process as parent, so it stays until the last one has
      // gone.
      if (alive(w->square)) break;
      return PROC_END;
    default: break;
  }
  return PROC_CONTINUE;
}

void M_ObjDtlTrgProcDel(ProcessRecord* self) {
  auto* w = static_cast<ObjDtlTrgWork*>(self->data);
  if (!w) return;
  H_DestroyBlbrd(w->marker);
  if (w->groups) _H_ReleaseBlbrdFile(2, "m_objdtl.c", __LINE__);
  custom_free(w->rect);
  custom_free(w);
  self->data = nullptr;
}

// Checks the process function before the cast, so a stale or foreign handle gives null.
ObjDtlTrgWork* trg_of(ProcessRecord* p) {
  return alive(p) && p->proc == M_ObjDtlTrgProc ? static_cast<ObjDtlTrgWork*>(p->data) : nullptr;
}

// ---- the data panel ----

ObjDtlDatWork* dat_of(ProcessRecord* p);

// Gathers all texts in one place for both kinds: an enemy's from the PDA data by type, category
// and entry, an object's from the text rows.
void panel_texts(ObjDtlDatWork* d, const char** name, const char** reading, const char* lines[4]) {
  if (d->kind == 1) {
    *name = strM_ObjDtl_EnmName(d->pdaType);
    *reading = strM_ObjDtl_EnmName(50 + d->pdaType);
    for (s32 i = 0; i < 4; ++i) lines[i] = StrPDAEnm_Detail(d->pdaCategory, d->pdaEntry, i);
    return;
  }
  // The id was stored without its 1000 for the additional table, so it is added back: table 1, id
  // 5 reads row 1005.
  const ObjDtlTextRow* row = M_ObjDtl_TextRow(d->table == 1 ? 1000 + d->id : d->id);
  *name = row->name;
  *reading = row->reading;
  for (s32 i = 0; i < 4; ++i) lines[i] = row->line[i];
}

// Commands 0 and 7 have empty labels. M_ObjDtlDraw applies the same test when it starts the
// cursor, so both must agree.
bool has_verb(const ObjDtlDatWork* d) { return d->kind == 0 && d->cmd != 0 && d->cmd != 7; }

// Creates every part up front, frozen, transparent or without text. M_ObjDtl_Disp then only has to
// reveal them in order.
void M_ObjDtl_ObjCreate(ProcessRecord* self, ObjDtlDatWork* d) {
  const f32 fx = 256, fy = f32(M_ObjDtl_FramePosY(d->rect));
  d->fx = fx, d->fy = fy;
  for (s32 i = 0; i < 3; ++i) d->frame[i] = H_CreateBlbrd(2, 145 + i, fx, fy, BLBRD_PLAY_FROZEN, f32(110 + i));
  if (has_verb(d)) {
    d->verb[0] = H_CreateBlbrd(2, 156, d->x, d->y, BLBRD_PLAY_LOOP, 120);
    d->verb[1] = H_CreateBlbrd(2, 157, d->x, d->y, BLBRD_PLAY_LOOP, 121);
    alpha(d->verb[0], 0), alpha(d->verb[1], 0);
  }
  if (d->cmd == 1 || d->cmd == 2) {
    // One row for each grab command, 1 and 2. Sprite 0 is the base shown in any case; sprites 1 to
    // 4 stand for bits 0 to 3 of the grab mask.
    static const s32 anims[2][5] = {{17, 18, 19, 20, 21}, {16, 12, 13, 14, 15}};
    const f32 gy = d->cmd == 1 ? 147.0f : 215.0f;
    for (s32 i = 0; i < 5; ++i) {
      d->grab[i] = H_CreateBlbrd(2, anims[d->cmd - 1][i], 415, gy, BLBRD_PLAY_LOOP, 110);
      alpha(d->grab[i], 0);
    }
  }
  d->name = S_CHRFNT_CreateCanvas(self, 0, 0, 0xFF2BABFDu, fx - 64, fy + 65, 512, 448, 0, 0, 108, 1, 1, 1, 1);
  d->reading = S_CHRFNT_CreateCanvas(self, 1, 0, 0xFF2BABFDu, fx - 64, fy + 51, 512, 448, 0, 0, 108, 1, 1, 1, 1);
  for (s32 i = 0; i < 4; ++i)
    d->line[i] = S_CHRFNT_CreateCanvas(self, 0, 0, 0xFF3ACC13u, fx - 168, fy + f32(92 + 18 * i), 512, 448, 0, 0, 108, 1, 1, 1, 1);
  // Created even when there is no verb, because M_ObjDtl_DatClear sets its alpha regardless.
  d->verbCanvas = S_CHRFNT_CreateCanvas(self, 0, 0, 0xFF3ACC13u, d->x + 112, d->y - 8, 512, 448, 0, 0, 119, 1, 1, 1, 1);
}

void M_ObjDtl_DatCreate(ProcessRecord* self, ObjDtlDatWork* d) {
  d->pictures = 0;
  if (d->pict) {
    for (s32 i = 0; d->pict[i].group != -1 && d->pictures < 16; ++i) {
      const ObjDtlPictRow& r = d->pict[i];
      // Skipped rows leave no gap in picture[], so pictureRow keeps the original row number. The
      // enemy table gives one picture, from row 0.
      if (r.group < 0) continue;
      BlbrdSprite* s = H_CreateBlbrd(r.group, r.anim, f32(r.x), f32(r.y), BLBRD_PLAY_LOOP, i < 2 ? 131.0f : 130.0f);
      alpha(s, 0);
      d->picture[d->pictures] = s;
      d->pictureRow[d->pictures] = s16(i);
      ++d->pictures;
    }
  }
  d->captions = 0;
  if (d->caption) {
    // For an enemy, caption 0 is the weak point and the drops follow. A maximum of 3 drops
    // therefore makes row 3 the last, four captions in all.
    const s32 last = d->kind == 1 ? GetPDAEnmDropItemMax(d->pdaType) : 9;
    for (s32 i = 0; i <= last && d->captions < 10 && d->caption[i].text; ++i) {
      const ObjDtlCaptionRow& c = d->caption[i];
      const u32 rgba = 0xFF000000u | (c.colour & 0xFFFFFFu);
      d->capCanvas[d->captions++] =
          S_CHRFNT_CreateCanvas(self, 0, 0, rgba, f32(c.x), f32(c.y), 512, 448, 0, 0, 129, 1, 1, 1, 1);
    }
  }
}

// Ends a text effect still running in the same slot before starting the new one, so one slot holds
// at most one effect.
void start_text(ProcessRecord* self, ProcessRecord*& task, ProcessRecord** canvas, const char* text) {
  end_proc(task);
  task = _startM_EffStrDraw(self, canvas, text, 0, 0);
}

// The display sequence; true once it has shown everything.
bool M_ObjDtl_Disp(ProcessRecord* self, ObjDtlDatWork* d) {
  // f is the frame within the step. next() clears the counter, so the following step starts with f
  // = 0 on the next call.
  const s32 f = d->counter++;
  auto next = [&] { ++d->step, d->counter = 0; };
  const char *name = "", *reading = "", *lines[4] = {};
  panel_texts(d, &name, &reading, lines);
  switch (d->step) {
    case 0:
      // Without a verb this step passes at once. Otherwise the label gains 25 alpha on each of ten
      // frames, reaching 250, and is set to 255 on the next as its text starts.
      if (!has_verb(d)) {
        next();
        return false;
      }
      if (f < 10) {
        for (auto* s : d->verb) alpha(s, (s ? s->fade[0].a : 0) + 25);
      } else {
        for (auto* s : d->verb) alpha(s, 255);
        start_text(self, d->verbText, &d->verbCanvas, strM_ObjDtl_CmdAct[d->cmd]);
        next();
      }
      return false;
    case 1:
      if (d->frame[0]) d->frame[0]->playMode = BLBRD_PLAY_HOLD;
      next();
      return false;
    case 2:
      if (f == 18) {
        ReqSe(148);
        // Centres the name on x = 256 with 8 to each side per character: two characters start at
        // 240.
        S_CHRFNT_SetXy(d->name, 256.0f - 8.0f * f32(sjis_chars(name)), d->fy + 65);
        // The effect runs over several frames. The branch below polls it from frame 19 on and goes
        // ahead once it is finished or gone.
        start_text(self, d->nameText, &d->name, name);
      } else if (f > 18 && (!alive(d->nameText) || syncM_EffStrDraw(d->nameText))) {
        end_proc(d->nameText);
        // Centred by bytes here, 3 to each side: a reading of four two-byte characters has 8 bytes
        // and starts at 232.
        S_CHRFNT_SetXy(d->reading, 256.0f - 3.0f * f32(std::strlen(reading)), d->fy + 51);
        S_CHRFNT_SjisPrintf(d->reading, "%s", reading);
        M_CHRFNT_SetAlphaP(d->reading, 1.0f);
        for (s32 i = 1; i < 3; ++i)
          if (d->frame[i]) d->frame[i]->playMode = BLBRD_PLAY_HOLD;
        for (s32 k = 0; k < d->pictures; ++k) {
          // Just rows 0 and 1 take part in the flight from the target; further pictures stay
          // transparent until step 4.
          if (d->pictureRow[k] > 1 || !d->picture[k]) continue;
          BlbrdSprite* s = d->picture[k];
          const ObjDtlPictRow& r = d->pict[d->pictureRow[k]];
          alpha(s, 255);
          s->x = d->x, s->y = d->y;
          // The picture starts at the target with no size and moves to its place in 10 frames,
          // while step 3 enlarges it.
          s->scaleX = s->scaleY = 0;
          startH_MoveBlbrd(self, s, 0, f32(r.x), f32(r.y), 10);
        }
        next();
      }
      return false;
    case 3:
      for (s32 k = 0; k < d->pictures; ++k) {
        if (d->pictureRow[k] > 1 || !d->picture[k]) continue;
        if (f < 10) d->picture[k]->scaleX += 0.1f, d->picture[k]->scaleY += 0.1f;
        // Ten additions of 0.1 need not make exactly 1 in floating point, so the final scale is
        // set outright.
        if (f == 14) d->picture[k]->scaleX = d->picture[k]->scaleY = 1.0f;
      }
      if (f == 14) next();
      return false;
    case 4:
      if (f == 0) {
        for (s32 k = 0; k < d->pictures; ++k) alpha(d->picture[k], 255);
        M_ObjDtl_ChrFntDraw(self, d);
      }
      if (f >= 1) next();
      return false;
    case 5: {
      // Collects the lines that have text. lineOf keeps each one's original number, so a blank
      // line in between leaves its gap on the screen.
      if (f == 0) {
        d->lines = 0;
        for (s32 i = 0; i < 4; ++i)
          if (lines[i] && *lines[i]) d->lineOf[d->lines++] = s16(i);
      }
      // Starts one line every third frame: three lines start at frames 0, 3 and 6.
      if (f % 3 == 0 && f / 3 < d->lines) {
        const s32 k = f / 3, i = d->lineOf[k];
        start_text(self, d->lineText[i], &d->line[i], lines[i]);
      }
      // Three lines hold the sequence here up to frame 8. With no lines at all the step is
      // finished on its first frame.
      if (f / 3 < d->lines) return false;
      bool all = true;
      for (s32 k = 0; k < d->lines; ++k) {
        const s32 i = d->lineOf[k];
        if (alive(d->lineText[i]) && !syncM_EffStrDraw(d->lineText[i])) all = false;
        else end_proc(d->lineText[i]);
      }
      return all;
    }
    default: return true;
  }
}

// Hides everything at once but keeps the sprites and canvases, as the grab display reuses the grab
// sprites. Running text effects are ended too, so they don't go on working on hidden canvases.
void M_ObjDtl_DatClear(ObjDtlDatWork* d) {
  for (auto* s : d->frame) alpha(s, 0);
  for (auto* s : d->verb) alpha(s, 0);
  for (auto* s : d->grab) alpha(s, 0);
  for (s32 k = 0; k < d->pictures; ++k) alpha(d->picture[k], 0);
  for (ProcessRecord* c : {d->name, d->reading, d->verbCanvas}) M_CHRFNT_SetAlphaP(c, 0.0f);
  for (auto* c : d->line) M_CHRFNT_SetAlphaP(c, 0.0f);
  for (s32 k = 0; k < d->captions; ++k) M_CHRFNT_SetAlphaP(d->capCanvas[k], 0.0f);
  end_proc(d->nameText), end_proc(d->verbText);
  for (auto& t : d->lineText) end_proc(t);
  for (auto& t : d->capText) end_proc(t);
}

// States: 0 and 2 load, 3 creates, 4 waits for the window's signal, 5 plays the display, 6 rests
// fully shown. The grab display goes from 5 or 6 to 7, a short countdown, and 8, where input and
// updates are served. 9 and 11 end the panel.
ProcWord M_ObjDtl_DatDraw(ProcessRecord* self) {
  auto* d = static_cast<ObjDtlDatWork*>(self->data);
  // While the groups are still loading the request stays pending. It then acts in state 3, before
  // anything has been created.
  if (d->end && d->state >= 3 && d->state <= 8) d->state = 9;
  // The running colour change of a grab arrow.
  if (d->flashLeft > 0) {
    --d->flashLeft;
    // Runs from 1 to 40, so the last frame gives exactly colour b.
    const s32 k = 40 - d->flashLeft;
    const u32 a = 0xFF2BABFDu, b = 0xFF3ACC13u;
    // Blends one channel. For red, 253 goes towards 19: halfway, at k = 20, it is 253 - 234 * 20 /
    // 40 = 136.
    auto mix = [&](s32 sh) { return u32(((a >> sh) & 0xFF) + (s32((b >> sh) & 0xFF) - s32((a >> sh) & 0xFF)) * k / 40) & 0xFF; };
    colour(d->flashSprite, mix(0) | mix(8) << 8 | mix(16) << 16);
  }
  if (d->grabFade > 0) {
    --d->grabFade;
    // Ten steps from 26 to 255: with 9 left it is 255 - 229 = 26, with 0 left it is 255.
    const s32 a = 255 - 255 * d->grabFade / 10;
    alpha(d->grab[0], a);
    for (s32 i = 1; i < 5; ++i)
      if (d->grabMask & (1 << (i - 1))) alpha(d->grab[i], a);
  }
  switch (d->state) {
    case 0:
      d->groups = 1;
      _H_SetupBlbrdFile(2, "m_objdtl.c", __LINE__);
      // Lists the groups the pictures need beyond group 2, each once and at most 16.
      // M_ObjDtl_DatDrawDel releases from the same list, so requests and releases stay paired.
      d->extra = 0;
      if (d->pict)
        for (s32 i = 0; d->pict[i].group != -1; ++i) {
          const s32 g = d->pict[i].group;
          if (g < 0 || g == 2 || g >= BLBRD_GROUPS) continue;
          bool listed = false;
          for (s32 k = 0; k < d->extra; ++k) listed = listed || d->extraGroup[k] == g;
          if (!listed && d->extra < 16) d->extraGroup[d->extra++] = s16(g);
        }
      for (s32 k = 0; k < d->extra; ++k) _H_SetupBlbrdFile(d->extraGroup[k], "m_objdtl.c", __LINE__);
      d->state = 2;
      break;
    case 2: {
      bool ready = H_ChkSetupEndBlbrd(2) == 1;
      for (s32 k = 0; k < d->extra; ++k) ready = ready && H_ChkSetupEndBlbrd(d->extraGroup[k]) == 1;
      if (ready) d->state = 3;
      break;
    }
    case 3:
      M_ObjDtl_ObjCreate(self, d);
      M_ObjDtl_DatCreate(self, d);
      d->state = 4;
      break;
    case 4:
      // The window sets this once the cursor is ready as well, so both appear together.
      if (d->startDisplay) d->state = 5, d->step = 0, d->counter = 0;
      break;
    case 5:
      if (M_ObjDtl_Disp(self, d)) d->state = 6;
      break;
    case 7:
      // The 15 frames outlast the 10-frame fade of the grab sprites, so input and updates begin
      // when that fade is over.
      if (d->countdown > 0) --d->countdown;
      if (d->countdown <= 0) d->state = 8;
      break;
    case 8:
      // Each request stays set until its function returns 1, so one that arrives during a colour
      // change is tried again on the next frame.
      if (d->input && M_ObjDtl_DatMoveInput(d)) d->input = 0;
      if (d->update && M_ObjDtl_DatMoveUpdate(d)) d->update = 0;
      break;
    case 9:
      d->state = 11;
      break;
    case 11:
      return PROC_END;
    default: break;
  }
  return PROC_CONTINUE;
}

void M_ObjDtl_DatDrawDel(ProcessRecord* self) {
  auto* d = static_cast<ObjDtlDatWork*>(self->data);
  if (!d) return;
  // The sprites are destroyed before the groups they were made from are released.
  for (auto* s : d->frame) H_DestroyBlbrd(s);
  for (auto* s : d->verb) H_DestroyBlbrd(s);
  for (auto* s : d->grab) H_DestroyBlbrd(s);
  for (auto* s : d->picture) H_DestroyBlbrd(s);
  if (d->groups) {
    _H_ReleaseBlbrdFile(2, "m_objdtl.c", __LINE__);
    for (s32 k = 0; k < d->extra; ++k) _H_ReleaseBlbrdFile(d->extraGroup[k], "m_objdtl.c", __LINE__);
  }
  custom_free(d);
  self->data = nullptr;
}

ObjDtlDatWork* dat_of(ProcessRecord* p) {
  return alive(p) && p->proc == M_ObjDtl_DatDraw ? static_cast<ObjDtlDatWork*>(p->data) : nullptr;
}

// Copies the rectangle, so the caller's need not last. For an object, id picks a text row; for an
// enemy it is a battle target's number, from which the PDA type, category and entry are worked out
// once.
ProcessRecord* startM_ObjDtlDatDraw(ProcessRecord* parent, s32 kind, s32 cmd, s32 id, const ObjDtlRect* rect) {
  auto* d = static_cast<ObjDtlDatWork*>(custom_calloc(1, sizeof(ObjDtlDatWork), MEM_CATEGORY_GAME, "m_objdtl.c", __LINE__));
  if (!d) return nullptr;
  d->kind = s16(kind);
  d->cmd = s16(cmd);
  d->id = id;
  if (rect) d->rect = *rect;
  d->x = f32(d->rect.x), d->y = f32(d->rect.y);
  if (kind == 0) {
    d->table = id >= 1000 ? 1 : 0;
    // From 1000 on the additional table is meant: id 1001 is stored as table 1, id 1.
    if (id >= 1000) d->id = id - 1000;
  } else {
    BtlTarget* t = D_BTLCTL_SearchTarget(u8(id));
    // The first byte of the target's type work is read as the enemy kind. A missing target or work
    // leaves it 0, which raises the assert below.
    const s32 enemyKind = t && t->typeWork ? *static_cast<const u8*>(t->typeWork) : 0;
    if (enemyKind <= 0) VOST_ASSERT_FAIL();
    d->enemyKind = enemyKind;
    if (ChkEquipItemAddParam(57)) {
      // Recorded with the weak point known, without the navigator's voice.
      PDAWork* pda = St_GetPDAWork();
      const u32 saved = pda->announce;
      // Silenced just for this call; the old value is put back straight after, whatever it was.
      pda->announce = 0;
      M_PDA_Flag_KillEnemy(enemyKind, 1, 0);
      pda->announce = saved;
    }
    s32 type = 0, level = 0;
    GetPDAEnmCnvId(enemyKind, &type, &level);
    d->pdaType = type, d->pdaLevel = level;
    GetPDAEnm_No(type, &d->pdaCategory, &d->pdaEntry);
    // Objects don't come through here and keep null tables from the zeroed work, so they get no
    // pictures and no captions.
    d->pict = m_objdtl_enm_blb_0000;
    d->caption = m_objdtl_enm_chr_0000;
  }
  ProcessRecord* p = regProcess__(parent, 2113, "M_ObjDtl_DatDraw", M_ObjDtl_DatDraw, M_ObjDtl_DatDrawDel, d);
  if (!p) custom_free(d);
  return p;
}

// ---- the window ----

ProcWord M_ObjDtlDraw(ProcessRecord* self) {
  auto* w = static_cast<ObjDtlWork*>(self->data);
  // An end request overrides whatever the window is doing. The limit keeps a closing window from
  // being thrown back to state 9 each frame.
  if (w->endReq && w->state <= 8) w->state = 9;
  ObjDtlDatWork* d = dat_of(w->panel);
  switch (w->state) {
    case 0:
      _H_SetupBlbrdFile(2, "m_objdtl.c", __LINE__);
      w->groups = 1;
      w->state = 1;
      break;
    case 1:
      if (H_ChkSetupEndBlbrd(2) == 1) w->state = 2;
      break;
    case 2:
      w->cursor = startM_DngObjCurDraw(self, &w->rect, w->others, w->kind == 0 && w->cmd != 0 && w->cmd != 7);
      w->panel = startM_ObjDtlDatDraw(self, w->kind, w->cmd, w->id, &w->rect);
      w->fully = 0;
      w->state = 3;
      break;
    case 3:
      // Panel state 4 means created and waiting. Neither part is shown until the other is ready.
      if (!rwaitM_DngObjCurDraw(w->cursor) || !d || d->state != 4) break;
      dispM_DngObjCurDraw(w->cursor);
      d->startDisplay = 1;
      w->state = 4;
      break;
    case 4:
      if (waitM_DngObjCurDraw(w->cursor)) w->state = 5;
      break;
    case 5:
      if (d && d->state == 6) w->fully = 1;
      if (w->grabStart) {
        // The panel accepts the grab display in states 5 and 6. Until then grabStart stays set and
        // the request waits.
        if (!d || (d->state != 5 && d->state != 6)) break;
        w->grabStart = 0;
        // The analysis must be hidden first: the clear also makes the grab sprites transparent,
        // and M_ObjDtl_DatMoveDisp then starts their fade.
        M_ObjDtl_DatClear(d);
        M_ObjDtl_DatMoveDisp(w->panel, w->grabMask);
        dispselM_DngObjCurDraw(w->cursor);
        w->state = 7;
      } else if (w->change) {
        w->change = 0;
        // The pending values are taken over here, in state 5. Several changes requested before
        // that leave the last one standing.
        w->kind = w->pendKind, w->cmd = w->pendCmd, w->id = w->pendId, w->rect = w->pendRect;
        endM_DngObjCurDraw(w->cursor);
        if (d) d->end = 1;
        w->state = 6;
      }
      break;
    case 6:
      // The old cursor and panel must be gone before state 2 starts new ones in the same two
      // handles.
      if (alive(w->cursor) || alive(w->panel)) break;
      w->cursor = w->panel = nullptr;
      w->state = 2;
      break;
    case 7:
      if (d && d->state == 8) w->state = 8;
      break;
    case 8:
      if (!d) break;
      // Passed on once the panel is in its own state 8; requests made earlier keep their flags
      // until then.
      if (w->grabUpdate) w->grabUpdate = 0, d->newMask = w->grabMask, d->update = 1;
      if (w->grabInputReq) w->grabInputReq = 0, d->inputBit = w->grabInput, d->input = 1;
      break;
    case 9:
      if (alive(w->cursor)) endM_DngObjCurDraw(w->cursor);
      // Asks the panel to end by itself rather than killing it; state 10 waits until panel and
      // cursor are both gone.
      if (d) d->end = 1;
      w->state = 10;
      break;
    case 10:
      if (!alive(w->cursor) && !alive(w->panel)) w->state = 11;
      break;
    case 11:
      return PROC_END;
    default: break;
  }
  return PROC_CONTINUE;
}

void M_ObjDtlDrawDel(ProcessRecord* self) {
  auto* w = static_cast<ObjDtlWork*>(self->data);
  if (!w) return;
  if (w->groups) _H_ReleaseBlbrdFile(2, "m_objdtl.c", __LINE__);
  custom_free(w);
  self->data = nullptr;
}

ObjDtlWork* window_of(ProcessRecord* p) {
  return alive(p) && p->proc == M_ObjDtlDraw ? static_cast<ObjDtlWork*>(p->data) : nullptr;
}

// ---- the debug viewers ----

struct ObjDtlTestWork {
  s32 x, y, id;
  ProcessRecord* window;
  ProcessRecord* goggles;
  RwIm2DVertex v[4];
};

// The held direction buttons move the cross-hair within 0 to 511 and 0 to 447, the shoulder
// buttons change the id, start switches the goggles, and circle opens the window with a random
// command and size.
ProcWord M_ObjDtlDraw_test(ProcessRecord* self) {
  auto* t = static_cast<ObjDtlTestWork*>(self->data);
  const u16 prs = padinfo[0].pressed, rep = padinfo[0].repeat, fold = padinfo[0].foldHeld;
  if (fold & PAD_LEFT) t->x = t->x > 0 ? t->x - 1 : 0;
  if (fold & PAD_RIGHT) t->x = t->x < 511 ? t->x + 1 : 511;
  if (fold & PAD_UP) t->y = t->y > 0 ? t->y - 1 : 0;
  if (fold & PAD_DOWN) t->y = t->y < 447 ? t->y + 1 : 447;
  s32 d = 0;
  if (rep & PAD_L1) d = -10;
  if (rep & PAD_R1) d = 10;
  if (rep & PAD_L2) d = -1000;
  if (rep & PAD_R2) d = 1000;
  // Wraps in both directions within 0 to 1200. Adding 1201 mends the negative remainder: 0 - 10
  // becomes 1191.
  t->id = ((t->id + d) % 1201 + 1201) % 1201;
  H_DbgPrint(2, 2, "\nNo.%d\n\n(%3d, %3d)\n", t->id, t->x, t->y);
  // The cross-hair.
  for (s32 i = 0; i < 4; ++i) {
    t->v[i] = RwIm2DVertex{};
    t->v[i].z = RwIm2DGetNearScreenZ() - 100.0f;
    t->v[i].r = t->v[i].g = t->v[i].b = t->v[i].a = 255;
  }
  t->v[0].x = 0, t->v[0].y = f32(t->y), t->v[1].x = 512, t->v[1].y = f32(t->y);
  t->v[2].x = f32(t->x), t->v[2].y = 0, t->v[3].x = f32(t->x), t->v[3].y = 448;
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
  RwIm2DRenderLine(t->v, 4, 0, 1);
  RwIm2DRenderLine(t->v, 4, 2, 3);
  if (prs & PAD_START) {
    if (alive(t->goggles)) endM_GogglesDraw(t->goggles), t->goggles = nullptr;
    else t->goggles = startM_GogglesDraw(self);
  }
  if ((prs & PAD_CIRCLE) && !alive(t->window)) {
    // A square target of 100 to 200 pixels a side.
    const s32 size = 100 + s32(RpRandom() % 101);
    const ObjDtlRect r{t->x, t->y, size, size};
    t->window = startM_ObjDtlDraw(self, 0, s32(RpRandom() % 14), t->id, &r, 0);
  }
  if (prs & PAD_CROSS) {
    // The first press closes an open window; with none open, cross ends the viewer.
    if (alive(t->window)) M_ObjDtlDraw_SetEnd(t->window);
    else return PROC_END;
  }
  return PROC_CONTINUE;
}

void M_ObjDtlTestDel(ProcessRecord* self) {
  custom_free(self->data);
  self->data = nullptr;
}

struct TrgTestWork {
  ProcessRecord* marker;
};
ProcWord M_ObjDtlTrgProc_test(ProcessRecord* self) {
  auto* t = static_cast<TrgTestWork*>(self->data);
  return alive(t->marker) ? PROC_CONTINUE : PROC_END;
}

}  // namespace

ObjDtlTrgWork* M_ObjDtlTrgWork(ProcessRecord* marker) { return trg_of(marker); }
ObjDtlWork* M_ObjDtlWork(ProcessRecord* window) { return window_of(window); }
ObjDtlDatWork* M_ObjDtlDatWork(ProcessRecord* panel) { return dat_of(panel); }

// Copies the rectangles, so the caller may pass a local array. A count of 0 is allowed and needs
// no copy; a null pointer or a negative count is refused with null.
ProcessRecord* startM_ObjDtlTrgProc(ProcessRecord* parent, const ObjDtlRect* rects, s32 count, s32 grid) {
  if (!rects || count < 0) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  auto* w = static_cast<ObjDtlTrgWork*>(custom_calloc(1, sizeof(ObjDtlTrgWork), MEM_CATEGORY_GAME, "m_objdtl.c", __LINE__));
  if (!w) return nullptr;
  if (count > 0) {
    w->rect = static_cast<ObjDtlRect*>(custom_calloc(size_t(count), sizeof(ObjDtlRect), MEM_CATEGORY_GAME, "m_objdtl.c", __LINE__));
    if (!w->rect) {
      custom_free(w);
      return nullptr;
    }
    std::memcpy(w->rect, rects, sizeof(ObjDtlRect) * size_t(count));
  }
  w->count = count;
  w->grid = grid;
  ProcessRecord* p = regProcess__(parent, 2113, "M_ObjDtlTrgProc", M_ObjDtlTrgProc, M_ObjDtlTrgProcDel, w);
  if (!p) {
    custom_free(w->rect);
    custom_free(w);
  }
  return p;
}

void M_ObjDtlTrg_SetDrawGrid(ProcessRecord* marker, s32 on) {
  ObjDtlTrgWork* w = trg_of(marker);
  // Ignored once marking has begun, as state 3 already rounds the first rectangle according to
  // this flag.
  if (w && w->state < 3) w->grid = on;
}

ProcessRecord* startM_ObjDtlDraw(ProcessRecord* parent, s32 kind, s32 cmd, s32 id, const ObjDtlRect* rect, s32 others) {
  if (kind != 0 && kind != 1) VOST_ASSERT_FAIL();
  auto* w = static_cast<ObjDtlWork*>(custom_calloc(1, sizeof(ObjDtlWork), MEM_CATEGORY_GAME, "m_objdtl.c", __LINE__));
  if (!w) return nullptr;
  w->kind = s16(kind == 1 ? 1 : 0);
  // Enemies have no command, and a value outside 0 to 13 becomes 0, which keeps the later index
  // into the 14 verb labels in range.
  w->cmd = s16(kind == 1 || cmd < 0 || cmd > 13 ? 0 : cmd);
  w->id = id;
  if (rect) w->rect = *rect;
  w->others = others;
  ProcessRecord* p = regProcess__(parent, 2113, "M_ObjDtlDraw", M_ObjDtlDraw, M_ObjDtlDrawDel, w);
  if (!p) custom_free(w);
  return p;
}

// Stores the new target beside the current one, because the old panel and cursor are still using
// theirs. The same limits on kind and command apply as at the start.
void M_ObjDtlDraw_Change(ProcessRecord* window, s32 kind, s32 cmd, s32 id, const ObjDtlRect* rect) {
  ObjDtlWork* w = window_of(window);
  if (!w) return;
  w->pendKind = s16(kind == 1 ? 1 : 0);
  w->pendCmd = s16(kind == 1 || cmd < 0 || cmd > 13 ? 0 : cmd);
  w->pendId = id;
  if (rect) w->pendRect = *rect;
  w->change = 1;
}
void M_ObjDtlDraw_SetEnd(ProcessRecord* window) {
  if (ObjDtlWork* w = window_of(window)) w->endReq = 1;
}
void M_ObjDtlDraw_SetGrab(ProcessRecord* window, u8 mask) {
  ObjDtlWork* w = window_of(window);
  // Commands 1 and 2 are the ones for which grab sprites are created; for others the call does
  // nothing.
  if (w && (w->cmd == 1 || w->cmd == 2)) w->grabMask = mask, w->grabStart = 1;
}
void M_ObjDtlDraw_UpdateGrab(ProcessRecord* window, u8 mask) {
  if (ObjDtlWork* w = window_of(window)) w->grabMask = mask, w->grabUpdate = 1;
}
void M_ObjDtlDraw_InputGrab(ProcessRecord* window, u8 bit) {
  if (ObjDtlWork* w = window_of(window)) w->grabInput = bit, w->grabInputReq = 1;
}
// Goes back to 0 when a change of target starts a new panel, so it speaks for the target now
// shown.
s32 M_ObjDtlDraw_ChkAllDisp(ProcessRecord* window) {
  ObjDtlWork* w = window_of(window);
  return w && w->fully ? 1 : 0;
}

void M_ObjDtl_ChrFntDraw(ProcessRecord* panel, ObjDtlDatWork* d) {
  for (s32 i = 0; i < d->captions; ++i) {
    const char* text = d->caption[i].text;
    // For an enemy the table's own text is ignored: caption 0 is the weak point, caption i is drop
    // i - 1.
    if (d->kind == 1) text = i == 0 ? StrPDAEnmWeakPoint(d->pdaType) : StrPDAEnmDropItem(d->pdaType, i - 1);
    // The text is copied into the panel's own buffer, which lasts as long as the panel, since the
    // effect goes on over later frames.
    M_ObjDtl_CopyCaption(d->capBuf[i], text);
    start_text(panel, d->capText[i], &d->capCanvas[i], d->capBuf[i]);
  }
}

// Bit i of the mask belongs to sprite i + 1: a mask of 5 fades in the base and sprites 1 and 3.
// Ignored unless the panel is in state 5 or 6.
void M_ObjDtl_DatMoveDisp(ProcessRecord* panel, u8 mask) {
  ObjDtlDatWork* d = dat_of(panel);
  if (!d || (d->state != 5 && d->state != 6)) return;
  d->grabMask = mask;
  for (auto* s : d->grab) colour(s, 0xFF3ACC13u), alpha(s, 0);
  d->grabFade = 10;
  d->countdown = 15;
  d->state = 7;
}

// Returns 1 once the input has been dealt with. If a colour change is running, it is cut off, the
// sprite gets its normal colour back, and 0 asks for another try next frame.
s32 M_ObjDtl_DatMoveInput(ObjDtlDatWork* d) {
  if (d->flashLeft > 0) {
    d->flashLeft = 0;
    colour(d->flashSprite, 0xFF3ACC13u);
    return 0;
  }
  for (s32 i = 1; i < 5; ++i)
    if (d->inputBit == (1 << (i - 1)) && (d->grabMask & d->inputBit)) {
      d->flashSprite = d->grab[i];
      colour(d->flashSprite, 0xFF2BABFDu);
      d->flashLeft = 40;
    }
  return 1;
}

// Waits for a running colour change, so its sprite is not hidden halfway; the panel repeats the
// call until it returns 1.
s32 M_ObjDtl_DatMoveUpdate(ObjDtlDatWork* d) {
  if (d->flashLeft > 0) return 0;
  d->grabMask = d->newMask;
  for (s32 i = 1; i < 5; ++i) alpha(d->grab[i], (d->grabMask & (1 << (i - 1))) ? 255 : 0);
  return 1;
}

ProcessRecord* startM_ObjDtlDraw_test(ProcessRecord* parent) {
  auto* t = static_cast<ObjDtlTestWork*>(custom_calloc(1, sizeof(ObjDtlTestWork), MEM_CATEGORY_GAME, "m_objdtl.c", __LINE__));
  if (!t) return nullptr;
  t->x = 256, t->y = 224;
  ProcessRecord* p = regProcess__(parent, 2113, "M_ObjDtlDraw_test", M_ObjDtlDraw_test, M_ObjDtlTestDel, t);
  if (!p) custom_free(t);
  return p;
}

// Makes four random targets, with corners from (128, 128) to (383, 319) and sides of 64 to 191,
// and marks them without the grid. The wrapper process ends when the marker has.
ProcessRecord* startM_ObjDtlTrgProc_test(ProcessRecord* parent) {
  auto* t = static_cast<TrgTestWork*>(custom_calloc(1, sizeof(TrgTestWork), MEM_CATEGORY_GAME, "m_objdtl.c", __LINE__));
  if (!t) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "M_ObjDtlTrgProc_test", M_ObjDtlTrgProc_test, M_ObjDtlTestDel, t);
  if (!p) {
    custom_free(t);
    return nullptr;
  }
  ObjDtlRect r[4];
  for (auto& k : r)
    k = ObjDtlRect{s32(128 + RpRandom() % 256), s32(128 + RpRandom() % 192), s32(64 + RpRandom() % 128), s32(64 + RpRandom() % 128)};
  // The array is local, which is fine because the marker keeps its own copy. If the start fails,
  // the null handle ends the wrapper on its first run.
  t->marker = startM_ObjDtlTrgProc(p, r, 4, 0);
  return p;
}

// The guild's tips window.
//
// SAMPLE CONTENT: the tips' wording is ours; the table keeps its 66 lines, its heading and the
// seven questions the site answers.
#include "pda/m_gldtips.h"

#include "platform/text/sjis.h"

// Shows a long text in a window that scrolls by single lines, using a sprite of the calling page
// as the scroll thumb. startM_GldTipsProc checks its input and fills the work; M_GldTipsProc then
// loads, creates the parts invisible, fades them in, glides the thumb to the bar, reads the keys
// and undoes it all in reverse. The shown text follows from the first line alone, which ctrl
// changes through M_GldTips_Scroll. A table such as this one ends with a null pointer, while an
// empty string is an ordinary blank line.
const char* const m_gldtips_str[] = {
    "『ＴＩＰＳ』"_sj,
    ""_sj,
    "Ｑ１．依頼を見るのにお金がかかるの？"_sj,
    "Ａ．依頼の詳細を見るには、報酬の"_sj,
    "　５％を手数料としていただきます。"_sj,
    "　依頼を受けなくても手数料は"_sj,
    "　お返しできません。"_sj,
    "　所持金が足りないときは"_sj,
    "　詳細を見ることができません。"_sj,
    ""_sj,
    "Ｑ２．依頼人はどうやって決まるの？"_sj,
    "Ａ．依頼人はハンターランキングで"_sj,
    "　あなたの最高順位を見ています。"_sj,
    "　順位が上がるほど、多くの"_sj,
    "　依頼人が依頼を出してくれます。"_sj,
    "　いつでも依頼を出す依頼人も"_sj,
    "　います。"_sj,
    ""_sj,
    "Ｑ３．依頼品はどうなるの？"_sj,
    "Ａ．依頼人が大切に使います。"_sj,
    "　研究に役立てる人もいれば、"_sj,
    "　贈り物にする人もいます。"_sj,
    "　依頼品は自宅の倉庫からでも"_sj,
    "　手持ちからでも送れます。"_sj,
    "　装備中の品も送れます。"_sj,
    ""_sj,
    "Ｑ４．依頼人の横の印は何？"_sj,
    "Ａ．依頼人があなたをどれだけ"_sj,
    "　信頼しているかを表します。"_sj,
    "　依頼を果たすと信頼が増え、"_sj,
    "　信頼が増えると依頼人から"_sj,
    "　お礼の品が届くことがあります。"_sj,
    "　お礼は自宅に届きます。"_sj,
    ""_sj,
    "Ｑ５．依頼の詩は何のため？"_sj,
    "Ａ．三つの言葉が、お宝の眠る"_sj,
    "　場所を示す鍵になっています。"_sj,
    "　場所の言葉、敵や方角の言葉、"_sj,
    "　そして倒し方や行いの言葉。"_sj,
    "　よく読んで遺跡を探して"_sj,
    "　ください。"_sj,
    ""_sj,
    "Ｑ６．依頼を断るとどうなるの？"_sj,
    "Ａ．依頼はいつでも断れますが、"_sj,
    "　依頼人の信頼が下がります。"_sj,
    "　一度届いたお礼の品が"_sj,
    "　取り消されることはありません。"_sj,
    "　受けられる依頼は同時に"_sj,
    "　六つまでです。"_sj,
    ""_sj,
    "Ｑ７．ランキングの点数は？"_sj,
    "Ａ．遺跡に入るたびに、その回の"_sj,
    "　探索で得た点数が数えられます。"_sj,
    "　依頼品を手に入れた数に応じて"_sj,
    "　ボーナスが加わります。"_sj,
    "　遺跡を出ると、その回の点数は"_sj,
    "　記録され、数え直しになります。"_sj,
    "　同じ仲間との記録は、"_sj,
    "　一番よいものが残ります。"_sj,
    ""_sj,
    "　ギルドはハンターの皆さんを"_sj,
    "　応援しています。"_sj,
    ""_sj,
    "　よい探索を！"_sj,
    ""_sj,
    ""_sj,
    nullptr,
};

// Counts up to the null pointer, so a table without one would be read past its end. A null table
// has 0 lines.
s32 M_GldTips_LineCount(const char* const* table) {
  s32 n = 0;
  while (table && table[n]) ++n;
  return n;
}

s32 M_GldTips_Scroll(s32 first, s32 count, s32 dir) {
  s32 last = count - GLDTIPS_VISIBLE;
  // A text shorter than the window would give a negative last position; 0 holds it still. With 40
  // lines the first line ranges from 0 to 24.
  if (last < 0) last = 0;
  s32 next = first + (dir < 0 ? -1 : dir > 0 ? 1 : 0);
  return next < 0 ? 0 : next > last ? last : next;
}

f32 M_GldTips_ThumbY(f32 bar_y, s32 first, s32 count) {
  // A table always holds more lines than the window; an empty one keeps the thumb at the top.
  if (count <= 0) return bar_y;
  return bar_y + f32(first * GLDTIPS_TRACK / count);
}

// ---- the window ----

#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_msgdlg.h"
#include "ui2d/s_chrfnt.h"

namespace {

constexpr s32 TIPS_COMMON_BLBRD = 0, TIPS_GUILD_BLBRD = 14;

GldTipsWork* work(ProcessRecord* p) { return static_cast<GldTipsWork*>(getProcessData(p)); }

bool move_done(GldTipsWork* w) {
  // A glide that could not be started counts as finished, so the window still opens and closes
  // without it.
  if (!w->move) return true;
  if (existProcess(w->move) && getProcessStat(w->move) != PROC_STATE_ENDING) return false;
  w->move = nullptr;
  return true;
}

void alpha_all(GldTipsWork* w, s32 op, u8 value, f32 text) {
  M_SetAlphaBLBRD(op, w->frame, value);
  M_SetAlphaBLBRD(op, w->ornament, value);
  if (u8* a = w->bar ? GetAlphaPtrM_ScrBarDraw(w->bar) : nullptr) {
    // The bar's alpha is worked out here as op 1 add, op 2 subtract, otherwise set. It is done in
    // s32 and clamped, since a u8 would wrap round.
    const s32 v = op == 1 ? *a + value : op == 2 ? *a - value : value;
    *a = u8(v < 0 ? 0 : v > 255 ? 255 : v);
  }
  for (s32 i = 0; i < w->visible; ++i) M_CHRFNT_SetAlphaP(w->canvas[i], text);
}

void show_lines(GldTipsWork* w) {
  for (s32 i = 0; i < w->visible; ++i)
    if (w->canvas[i]) S_CHRFNT_SjisPrintf(w->canvas[i], "%s", w->table[w->first + i]);
}

void create(ProcessRecord* p, GldTipsWork* w) {
  // The other depths follow the owner's: the text is level with it, the bar one further and the
  // frame two.
  const f32 d = w->owner ? w->owner->depth : 100.0f;
  w->frame = H_CreateBlbrd(TIPS_COMMON_BLBRD, 100, w->frameX, w->frameY, BLBRD_PLAY_LOOP, d + 2.0f);
  M_SetAlphaBLBRD(0, w->frame, 0);
  if (w->layout == 0) {
    w->ornament = H_CreateBlbrd(TIPS_GUILD_BLBRD, 50, w->ornX, w->ornY, BLBRD_PLAY_LOOP, d);
    M_SetAlphaBLBRD(0, w->ornament, 0);
  }
  // The colour has alpha 0, so the bar starts as invisible as the sprites and alpha_all can fade
  // them in together.
  w->bar = startH_ScrBarDraw(p, w->barX, w->barY, 0x00FFFFFFu, w->lines, 0, GLDTIPS_VISIBLE, GLDTIPS_TRACK, 1, d + 1.0f);
  for (s32 i = 0; i < w->visible; ++i)
    w->canvas[i] = S_CHRFNT_CreateCanvas(p, 0, 0, 0xFFFFFFFFu, w->textX, w->textY + 18.0f * f32(i), 512.0f, 448.0f, 0.0f,
                                         0.0f, d, 0.977f, 0.867f, 0.617f, 0.0f);
  show_lines(w);
  w->counter = 0;
  w->move = nullptr;
}

void ctrl(GldTipsWork* w) {
  const PadInfo& pad = padinfo[0];
  if (pad.pressed & PAD_CROSS) {
    w->state = 5;
    w->counter = 0;
    ReqSe(38);
    return;
  }
  const s32 dir = (pad.repeat & PAD_UP) ? -1 : (pad.repeat & PAD_DOWN) ? 1 : 0;
  if (!dir) return;
  const s16 next = s16(M_GldTips_Scroll(w->first, w->lines, dir));
  // At either end of the text the line does not change, and the redraw is skipped.
  if (next == w->first) return;
  w->first = next;
  if (s16* now = w->bar ? GetNowNumPtrH_ScrBarDraw(w->bar) : nullptr) *now = w->first;
  if (w->owner) w->owner->y = M_GldTips_ThumbY(w->barY, w->first, w->lines);
  show_lines(w);
}

ProcWord M_GldTipsProc(ProcessRecord* p) {
  GldTipsWork* w = work(p);
  switch (w->state) {
    case 0:
      _H_SetupBlbrdFile(TIPS_COMMON_BLBRD, "m_gldtips", __LINE__);
      if (w->ornamentFlag) _H_SetupBlbrdFile(TIPS_GUILD_BLBRD, "m_gldtips", __LINE__);
      w->state = 1;
      [[fallthrough]];
    case 1:
      if (H_ChkSetupEndBlbrd(TIPS_COMMON_BLBRD) == 1 && (!w->ornamentFlag || H_ChkSetupEndBlbrd(TIPS_GUILD_BLBRD) == 1))
        w->state = 2;
      break;
    case 2:
      create(p, w);
      w->state = 3;
      break;
    case 3:
      if (w->counter < 10) {
        // Ten steps of 25 bring the sprites up by 250 while the text goes from 0.0 to 0.9; the
        // next frame sets the text to 1.0.
        alpha_all(w, 1, 25, f32(w->counter) * 0.1f);
        ++w->counter;
      } else if (w->counter == 10) {
        alpha_all(w, 1, 0, 1.0f);
        if (w->owner) w->move = startM_MoveBlbrd(p, w->owner, w->barX + 6.0f, w->barY - 3.0f, 0.5f);
        // Moving the counter to 11 makes the glide start once; later frames only ask move_done.
        ++w->counter;
      } else if (move_done(w)) {
        w->state = 4;
      }
      break;
    case 4:
      ctrl(w);
      break;
    case 5:
      if (w->counter < 10) {
        alpha_all(w, 2, 25, 1.0f - f32(w->counter) * 0.1f);
        ++w->counter;
      } else if (w->counter == 10) {
        // Sets everything to 0 outright, so nothing is left over whatever the ten steps before it
        // came to.
        alpha_all(w, 0, 0, 0.0f);
        if (w->owner) w->move = startM_MoveBlbrd(p, w->owner, w->startX, w->startY, 0.5f);
        ++w->counter;
      } else if (move_done(w)) {
        // The glide ends less than a pixel short: the owner's sprite is put exactly where it was.
        if (w->owner) w->owner->x = w->startX, w->owner->y = w->startY;
        w->state = 6;
      }
      break;
    default:
      return PROC_END;
  }
  return PROC_CONTINUE;
}

void M_GldTipsProcDel(ProcessRecord* p) {
  GldTipsWork* w = work(p);
  if (!w) return;
  H_DestroyBlbrd(w->frame);
  H_DestroyBlbrd(w->ornament);
  // State 0 requests the files and moves on in one call, so from state 1 there is something to
  // release. The owner's sprite belongs to the calling page and is not destroyed here.
  if (w->state > 0) {
    _H_ReleaseBlbrdFile(TIPS_COMMON_BLBRD, "m_gldtips", __LINE__);
    if (w->ornamentFlag) _H_ReleaseBlbrdFile(TIPS_GUILD_BLBRD, "m_gldtips", __LINE__);
  }
  custom_free(w);
}

}  // namespace

ProcessRecord* startM_GldTipsProc(ProcessRecord* parent, BlbrdSprite* owner, const char* const* table, s32 layout) {
  // Refusing a table whose first entry is null means the window has at least one line to show.
  if (!owner || !table || !table[0]) {
    vostAssertFunc_("m_gldtips", __LINE__);
    return nullptr;
  }
  if (layout != 0 && layout != 1) {
    vostAssertFunc_("m_gldtips", __LINE__);
    layout = 0;
  }
  auto* w = static_cast<GldTipsWork*>(custom_calloc(1, sizeof(GldTipsWork), MEM_CATEGORY_GAME, "m_gldtips", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "M_GldTipsProc", M_GldTipsProc, M_GldTipsProcDel, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  struct Layout {
    f32 fx, fy, tx, ty;
  };
  static const Layout kLayout[2] = {{471, 89, 145, 98}, {455, 108, 133, 122}};
  const Layout& l = kLayout[layout];
  // Only the pointers are kept, so the owner's sprite and the table have to outlive the window.
  w->owner = owner;
  // Taken before the thumb glides away, as closing brings the sprite back to this place.
  w->startX = owner->x, w->startY = owner->y;
  w->table = table;
  w->layout = s16(layout);
  w->frameX = l.fx, w->frameY = l.fy;
  // The bar hangs on the frame's position: layout 0 puts it at 473, 102 and layout 1 at 457, 121.
  w->barX = l.fx + 2.0f, w->barY = l.fy + 13.0f;
  w->ornX = 416, w->ornY = 409;
  w->textX = l.tx, w->textY = l.ty;
  w->lines = s16(M_GldTips_LineCount(table));
  // A table of 16 lines or fewer fills only its own lines and does not scroll.
  w->visible = s16(w->lines < GLDTIPS_VISIBLE ? w->lines : GLDTIPS_VISIBLE);
  w->ornamentFlag = layout == 0 ? 1 : 0;
  return p;
}

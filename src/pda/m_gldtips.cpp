// The guild's tips window.
//
// SAMPLE CONTENT: the tips' wording is ours; the table keeps its 66 lines, its heading and the
// seven questions the site answers.
#include "pda/m_gldtips.h"

#include "platform/text/sjis.h"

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

s32 M_GldTips_LineCount(const char* const* table) {
  s32 n = 0;
  while (table && table[n]) ++n;
  return n;
}

s32 M_GldTips_Scroll(s32 first, s32 count, s32 dir) {
  s32 last = count - GLDTIPS_VISIBLE;
  if (last < 0) last = 0;
  s32 next = first + (dir < 0 ? -1 : dir > 0 ? 1 : 0);
  return next < 0 ? 0 : next > last ? last : next;
}

f32 M_GldTips_ThumbY(f32 bar_y, s32 first, s32 count) {
  // A table always holds more lines than the window; an empty one keeps the thumb at the top.
  if (count <= 0) return bar_y;
  return bar_y + f32(first * GLDTIPS_TRACK / count);
}

// The mail-order weapon shop ("H_ZudiDraw"): a top page of three choices, the shop page with its cart
// and payment, the questions and answers in the tips window and a help page; what is paid for is
// queued for home delivery when the visit ends.
#include <cstring>

#include "adventure/y_advmes.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "items/h_item.h"
#include "items/h_shops.h"
#include "pda/pda_calls.h"
#include "platform/text/sjis.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_msgdlg.h"
#include "ui2d/s_numfont.h"

// Runs one shopping visit as a process that steps through the modes of H_ZudiDraw: load sprites,
// open a top page, branch to the shop, question or help page and come back. The rows of this table
// that the player's English stat admits are copied into w->list, and the cart and bought counts
// run parallel to that list. The shop page edits the cart, payment turns cart into bought and
// takes the money, and the end of the visit queues what was bought. The cursor and price panels
// are processes with their own work blocks, reached through accessors that check the process
// first.
const ZudiStockRow shopsite_commodity_data[48] = {
    {5, 280000, 0},     {0, 350000, 0},   {1, 380000, 5},     {2, 420000, 10},   {3, 500000, 15},  {4, 600000, 21},
    {11, 100000, 0},    {10, 145000, 2},  {8, 220000, 3},     {13, 240000, 7},   {14, 265000, 9},  {12, 300000, 12},
    {7, 400000, 25},    {18, 450000, 8},  {19, 500000, 18},   {20, 1200000, 17}, {21, 2280000, 30}, {23, 390000, 0},
    {24, 480000, 1},    {22, 550000, 6},  {28, 610000, 22},   {25, 720000, 24},  {27, 750000, 26}, {55, 40000, 0},
    {113, 140000, 11},  {67, 500, 0},     {66, 6000, 20},     {68, 5000, 0},     {63, 8000, 16},   {263, 50000, 4},
    {334, 1000, 0},     {335, 1500, 0},   {336, 2000, 0},     {343, 3600, 0},    {342, 4400, 0},   {341, 5000, 0},
    {340, 6000, 0},     {337, 10000, 0},  {344, 12000, 0},    {339, 16000, 0},   {338, 120000, 0}, {345, 30000, 20},
    {0, 999999, 99},    {0, 999999, 99},  {0, 999999, 99},    {0, 999999, 99},   {0, 999999, 99},  {0, 999999, 99},
};

// SAMPLE CONTENT: the shop's questions and answers, 94 lines.
const char* const h_shopqa_str[95] = {
    "『Ｑ＆Ａ』"_sj,
    "通信販売ＺＵＤＩをご利用いただき、"_sj,
    "まことにありがとうございます。"_sj,
    "お客様から寄せられたご質問に"_sj,
    "お答えいたします。"_sj,
    ""_sj,
    "Ｑ１：どんな商品を扱っていますか？"_sj,
    "Ａ１：銃、刀剣、投擲武器、防具、"_sj,
    "　　　弾薬などを取りそろえております。"_sj,
    "　　　探索に必要な道具は"_sj,
    "　　　ひととおりそろいます。"_sj,
    "　　　品ぞろえは少しずつ"_sj,
    "　　　増えてまいります。"_sj,
    "　　　どうぞお楽しみに。"_sj,
    "　　　季節の限定品はございません。"_sj,
    "　　　ご了承ください。"_sj,
    "　　　在庫は十分にございます。"_sj,
    ""_sj,
    "Ｑ２：表示される商品が少ないのですが？"_sj,
    "Ａ２：当店のカタログは英語で"_sj,
    "　　　書かれております。"_sj,
    "　　　英語の力がつくほど、"_sj,
    "　　　読める商品が増えます。"_sj,
    "　　　学業にもお励みください。"_sj,
    "　　　英語の成績が上がれば、"_sj,
    "　　　より強力な商品を"_sj,
    "　　　お選びいただけます。"_sj,
    "　　　辞書のご用意もお勧めします。"_sj,
    "　　　がんばってください。"_sj,
    ""_sj,
    "Ｑ３：値段は安くなりますか？"_sj,
    "Ａ３：政治経済に明るいお客様は、"_sj,
    "　　　上手にお買い物ができます。"_sj,
    "　　　政経の力に応じて"_sj,
    "　　　お値段が下がります。"_sj,
    "　　　最大で三割引きとなります。"_sj,
    "　　　ぜひお試しください。"_sj,
    "　　　値引きはお会計に"_sj,
    "　　　そのまま反映されます。"_sj,
    "　　　お得にお買い物ください。"_sj,
    "　　　よろしくお願いいたします。"_sj,
    ""_sj,
    "Ｑ４：買った商品はいつ届きますか？"_sj,
    "Ａ４：お支払いの済んだ商品は、"_sj,
    "　　　お客様のご自宅へ"_sj,
    "　　　お届けいたします。"_sj,
    "　　　お部屋に戻られましたら、"_sj,
    "　　　お受け取りください。"_sj,
    "　　　カートに入れただけの商品は"_sj,
    "　　　お届けできません。"_sj,
    "　　　ＳＴＡＲＴボタンで"_sj,
    "　　　お支払いください。"_sj,
    "　　　お忘れなく。"_sj,
    ""_sj,
    "Ｑ５：いくつまで買えますか？"_sj,
    "Ａ５：一つの商品につき、"_sj,
    "　　　九十九個までお求めいただけます。"_sj,
    "　　　お手持ちのお金を超える"_sj,
    "　　　ご注文はお受けできません。"_sj,
    "　　　ご予算に合わせて"_sj,
    "　　　お選びください。"_sj,
    "　　　弾薬は箱でお届けします。"_sj,
    "　　　一箱五十発入りです。"_sj,
    "　　　まとめ買いがお得です。"_sj,
    ""_sj,
    "Ｑ６：返品はできますか？"_sj,
    "Ａ６：申し訳ございませんが、"_sj,
    "　　　お支払い後の返品は"_sj,
    "　　　お受けしておりません。"_sj,
    "　　　ご注文の前に、"_sj,
    "　　　商品の説明を"_sj,
    "　　　よくお確かめください。"_sj,
    "　　　ご不明な点は"_sj,
    "　　　ヘルプをご覧ください。"_sj,
    "　　　よろしくお願いいたします。"_sj,
    ""_sj,
    "Ｑ７：お店の名前の由来は？"_sj,
    "Ａ７：それは企業秘密です。"_sj,
    "　　　ご想像にお任せいたします。"_sj,
    "　　　いろいろな説が"_sj,
    "　　　ささやかれているようです。"_sj,
    "　　　真相は闇の中です。"_sj,
    "　　　どうかお気になさらず、"_sj,
    "　　　お買い物をお楽しみください。"_sj,
    "　　　今後ともごひいきに。"_sj,
    "　　　またのご利用を"_sj,
    "　　　お待ちしております。"_sj,
    "　　　ありがとうございました。"_sj,
    ""_sj,
    "　　　　　　　　　　　通信販売ＺＵＤＩ"_sj,
    "　　　　　　　　　　　　お客様係"_sj,
    ""_sj,
    ""_sj,
    ""_sj,
    nullptr,
};

// ne is a discount in percent: 280000 at 30 gives 280000 - 84000 = 196000. The product is formed
// before the division, so the part taken off is rounded down; dividing first would lose the last
// two digits of the price.
s32 H_ZudiUnitPrice(s32 price, s32 ne) { return price - price * ne / 100; }

namespace {

constexpr u16 PC = ST_PC_ID;
constexpr s32 ROWS = 4;

// One sprite of a page. A list ends at group -1, so a new entry must go before that one. The order
// here is depth, x, y, while H_CreateBlbrd takes x, y and then the depth.
struct Lay {
  s32 group, anim;
  f32 depth, x, y;
};
const Lay frame_lay = {8, 0, 199, 15, 10};
const Lay top_lay[] = {{8, 1, 198, 115, 108}, {8, 8, 197, 40, 210}, {8, 10, 197, 40, 230}, {8, 4, 197, 258, 421}, {-1}};
const Lay shop_lay[] = {{8, 2, 198, 115, 108}, {8, 3, 197, 19, 276}, {8, 9, 197, 40, 230}, {8, 10, 197, 40, 250},
                        {8, 5, 197, 258, 421}, {8, 17, 197, 455, 108}, {-1}};
const Lay qa_lay[] = {{8, 10, 197, 40, 250}, {8, 6, 197, 258, 421}, {-1}};
const Lay help_lay[] = {{8, 10, 197, 40, 250}, {8, 7, 197, 258, 421}, {-1}};
// Offsets from the panel's own corner, unlike the page lists above, which hold screen positions.
const Lay kakaku_lay[] = {{8, 12, 194, 0, 0}, {8, 13, 193, 80, 24}, {8, 59, 193, 3, 9}, {-1}};

// Takes the handle by reference and clears it, so a process that is already gone, or an empty
// slot, can be passed again without harm.
void end_proc(ProcessRecord*& p) {
  if (p && existProcess(p)) killProcess(p);
  p = nullptr;
}

// ---- the cursor ----

ProcWord H_ZudiCurDraw(ProcessRecord* self) {
  auto* c = static_cast<ZudiCurWork*>(self->data);
  // State 0 creates the sprites on the first run, 1 is rest and 2 is a glide of seven runs. From x
  // 276 to 368 the first step lands near 289.1 and the seventh exactly on 368.
  switch (c->state) {
    case 0:
      c->sprite[0] = H_CreateBlbrd(8, 16, c->sx, c->sy, BLBRD_PLAY_LOOP, 189);
      c->sprite[1] = H_CreateBlbrd(8, 15, c->sx - 52, c->sy + 8, BLBRD_PLAY_LOOP, 190);
      c->state = 1;
      break;
    case 2:
      ++c->frame;
      if (BlbrdSprite* a = c->sprite[0]) {
        a->x = c->sx + f32(c->frame) * (c->tx - c->sx) / 7.0f;
        a->y = c->sy + f32(c->frame) * (c->ty - c->sy) / 7.0f;
      }
      // The second sprite stays at the old place during the glide and jumps to its offset beside
      // the target on landing; only then does the state go back to rest.
      if (c->frame >= 7) {
        if (BlbrdSprite* b = c->sprite[1]) b->x = c->tx - 52, b->y = c->ty + 8;
        c->state = 1;
      }
      break;
    default: break;
  }
  return PROC_CONTINUE;
}
void H_ZudiCurDrawDell(ProcessRecord* self) {
  auto* c = static_cast<ZudiCurWork*>(self->data);
  if (!c) return;
  for (auto* s : c->sprite) H_DestroyBlbrd(s);
  custom_free(c);
  self->data = nullptr;
}
// The comparison with the step function is what makes the cast valid: a handle to another kind of
// process gives null, not a wrongly typed block.
ZudiCurWork* zudi_cur(ProcessRecord* p) {
  return p && existProcess(p) && p->proc == H_ZudiCurDraw ? static_cast<ZudiCurWork*>(p->data) : nullptr;
}

// ---- the price panel ----

s32 digits(s32 v) {
  // Zero counts as one digit, and the result stops at seven, enough for the dearest row, 2280000.
  s32 d = 1;
  while (v >= 10 && d < 7) v /= 10, ++d;
  return d;
}

ProcWord H_ZudiKakakuPanel(ProcessRecord* self) {
  auto* k = static_cast<ZudiKakakuWork*>(self->data);
  // The first run only creates the sprites; the numbers are printed from the second run on.
  if (k->state == 0) {
    for (s32 i = 0; kakaku_lay[i].group != -1; ++i)
      k->sprite[i] = H_CreateBlbrd(kakaku_lay[i].group, kakaku_lay[i].anim, k->x + kakaku_lay[i].x, k->y + kakaku_lay[i].y,
                                   BLBRD_PLAY_LOOP, kakaku_lay[i].depth);
    k->state = 1;
    return PROC_CONTINUE;
  }
  // Position is applied anew on each run, so the setters below need only write the fields.
  for (s32 i = 0; kakaku_lay[i].group != -1; ++i)
    if (k->sprite[i]) k->sprite[i]->x = k->x + kakaku_lay[i].x, k->sprite[i]->y = k->y + kakaku_lay[i].y;
  // Moves the start left by 8 for each digit so that the last digit keeps its place: six digits
  // start at offset 39, five at 47.
  S_NumFontPrint(0, 0xFFFFFFFFu, "\\%d", k->price, k->x + f32(87 - 8 * digits(k->price)), k->y + 9, 184.0f, 0.0f);
  S_NumFontPrint(0, k->highlight ? 0xFF000000u : 0xFFFF0000u, "%2d", s32(k->count), k->x + 83, k->y + 27, 184.0f, 0.0f);
  return PROC_CONTINUE;
}
void H_ZudiKakakuPanelDell(ProcessRecord* self) {
  auto* k = static_cast<ZudiKakakuWork*>(self->data);
  if (!k) return;
  for (auto* s : k->sprite) H_DestroyBlbrd(s);
  custom_free(k);
  self->data = nullptr;
}

}  // namespace

// Relies on the zeroed block for state 0 and empty sprite slots. Once registered, the process owns
// the block and its Dell function frees it; if registration fails, it must be freed here.
ProcessRecord* startH_ZudiCurDraw(ProcessRecord* parent, f32 x, f32 y) {
  auto* c = static_cast<ZudiCurWork*>(custom_calloc(1, sizeof(ZudiCurWork), MEM_CATEGORY_GAME, "h_zudi.c", __LINE__));
  if (!c) return nullptr;
  c->sx = c->tx = x;
  c->sy = c->ty = y;
  ProcessRecord* p = regProcess__(parent, 2113, "H_ZudiCurDraw", H_ZudiCurDraw, H_ZudiCurDrawDell, c);
  if (!p) custom_free(c);
  return p;
}
// The glide starts from where the sprite stands now, so a new target during a glide causes no
// jump. Call it only once the cursor has made its sprites: state 2 set over state 0 would skip
// their creation. The top page ensures this by waiting for H_SyncZudiCurDraw.
void H_MvZudiCurDraw(ProcessRecord* cursor, f32 x, f32 y) {
  ZudiCurWork* c = zudi_cur(cursor);
  if (!c) return;
  if (c->sprite[0]) c->sx = c->sprite[0]->x, c->sy = c->sprite[0]->y;
  c->tx = x, c->ty = y;
  c->frame = 0;
  c->state = 2;
}
// Gives 1 only at rest; a cursor that is missing, not yet drawn or still gliding gives 0.
s32 H_SyncZudiCurDraw(ProcessRecord* cursor) {
  ZudiCurWork* c = zudi_cur(cursor);
  return c && c->state == 1 ? 1 : 0;
}
// The sprite remains the cursor's property and goes with it; the result is also null before the
// cursor's first run.
BlbrdSprite* H_GatBlbZudiCurDraw(ProcessRecord* cursor) {
  ZudiCurWork* c = zudi_cur(cursor);
  return c ? c->sprite[0] : nullptr;
}

ProcessRecord* startH_ZudiKakakuPanel(ProcessRecord* parent, f32 x, f32 y, s32 price, s32 count) {
  auto* k = static_cast<ZudiKakakuWork*>(custom_calloc(1, sizeof(ZudiKakakuWork), MEM_CATEGORY_GAME, "h_zudi.c", __LINE__));
  if (!k) return nullptr;
  k->x = x, k->y = y, k->price = price, k->count = s16(count);
  ProcessRecord* p = regProcess__(parent, 2113, "H_ZudiKakakuPanel", H_ZudiKakakuPanel, H_ZudiKakakuPanelDell, k);
  if (!p) custom_free(k);
  return p;
}
ZudiKakakuWork* H_ZudiKakakuWork(ProcessRecord* panel) {
  return panel && existProcess(panel) && panel->proc == H_ZudiKakakuPanel ? static_cast<ZudiKakakuWork*>(panel->data)
                                                                          : nullptr;
}
// count is the total to show, paid and unpaid together; highlight only picks the colour of the
// number.
void H_SetNumZudiKakakuPanel(ProcessRecord* panel, s32 count, u32 highlight) {
  if (ZudiKakakuWork* k = H_ZudiKakakuWork(panel)) k->count = s16(count), k->highlight = highlight;
}
void H_SetPosZudiKakakuPanel(ProcessRecord* panel, f32 x, f32 y) {
  if (ZudiKakakuWork* k = H_ZudiKakakuWork(panel)) k->x = x, k->y = y;
}

// ---- the shop ----

namespace {

// i is a place in w->list, not a table row, as it is for the other helpers that take i. The
// discount is worked out from the stat on each call and not stored.
s32 unit_price(const ZudiWork* w, s32 i) {
  return H_ZudiUnitPrice(shopsite_commodity_data[w->list[i]].price, St_GetParamNE(PC));
}
// Counts the cart alone, since bought pieces are already paid for. One line can reach 99 * 2280000
// = 225720000, so the lines are summed in 64 bits.
s64 cart_total(const ZudiWork* w) {
  s64 t = 0;
  for (s32 i = 0; i < w->count; ++i) t += s64(unit_price(w, i)) * w->cart[i];
  return t;
}
u16 item_of(const ZudiWork* w, s32 i) { return u16(shopsite_commodity_data[w->list[i]].item); }

bool zoom_busy(const ZudiWork* w) { return w->zoom && existProcess(w->zoom) && getProcessStat(w->zoom) != 3; }

// w->zoom keeps just the latest zoom. Those started together get the same settings, so the last
// one stands for the whole group when zoom_busy waits. A null sprite leaves the handle as it was.
void zoom(ProcessRecord* self, ZudiWork* w, BlbrdSprite* s, f32 to) {
  if (!s) return;
  const f32 t[2] = {to, to};
  w->zoom = startH_ZoomBlbrd(self, s, 0, t, 10);
}

// Fills slots from 1 up, because slot 0 holds the frame that stays through the visit. It
// overwrites the slots without looking, so destroy_page has to run first when another page is up.
void build_page(ProcessRecord* self, ZudiWork* w, const Lay* lay) {
  for (s32 i = 0; lay[i].group != -1 && i + 1 < 20; ++i) {
    BlbrdSprite* s = H_CreateBlbrd(lay[i].group, lay[i].anim, lay[i].x, lay[i].y, BLBRD_PLAY_LOOP, lay[i].depth);
    w->sprite[i + 1] = s;
    if (!s) continue;
    if (lay == shop_lay && lay[i].anim == 17) continue;  // the list's side piece stands at once
    s->scaleX = s->scaleY = 0.1f;
    zoom(self, w, s, 1.0f);
  }
}
// Only starts the shrinking; the next mode destroys the sprites, and H_ZudiDraw does not reach
// that mode until the zoom is over.
void zoom_out_page(ProcessRecord* self, ZudiWork* w) {
  for (s32 i = 1; i < 20; ++i) zoom(self, w, w->sprite[i], 0.01f);
}
void destroy_page(ZudiWork* w) {
  for (s32 i = 1; i < 20; ++i) H_DestroyBlbrd(w->sprite[i]), w->sprite[i] = nullptr;
}

// Choices 0, 1 and 2 stand at x 276, 368 and 460; the first must agree with the position where the
// cursor is created.
void top_cursor(ZudiWork* w) { H_MvZudiCurDraw(w->cursor, f32(276 + 92 * w->choice), 55); }

// i is the place in the list and slot the row on screen, at y 108, 186, 264 or 342. A short list
// leaves the remaining slots null, which the callers store as they are.
ProcessRecord* item_panel(ProcessRecord* self, ZudiWork* w, s32 i, s32 slot) {
  if (i < 0 || i >= w->count) return nullptr;
  const u16 item = item_of(w, i);
  const ItemTblRow* row = GetItemTblPtr(item);
  ItemPanel t;
  H_InitItemPanel(&t);
  t.item = item;
  // One piece of ammunition is a box of fifty, so the panel shows 50 while cart and price still
  // count boxes.
  t.quantity = row && row->cls == ITEM_CLASS_AMMO ? 50 : 1;
  t.detail = row ? row->detail : nullptr;
  t.depth = 179;
  return startH_ItmPnl2Proc(self, 116, f32(108 + 78 * slot), &t);
}
ProcessRecord* price_panel(ProcessRecord* self, ZudiWork* w, s32 i, s32 slot) {
  if (i < 0 || i >= w->count) return nullptr;
  // The number shown is cart plus bought, but only unpaid pieces turn the highlight on.
  ProcessRecord* p = startH_ZudiKakakuPanel(self, 352, f32(108 + 78 * slot), unit_price(w, i), w->cart[i] + w->bought[i]);
  H_SetNumZudiKakakuPanel(p, w->cart[i] + w->bought[i], w->cart[i] != 0);
  return p;
}

void end_rows(ZudiWork* w) {
  for (auto& p : w->itemPanel) end_proc(p);
  for (auto& p : w->pricePanel) end_proc(p);
}

// Delivery entries that the bought lines need and that are still free.
s32 free_deliveries() {
  const ReciveData* r = St_GetReciveBuffPtr();
  s32 n = 0;
  for (s32 i = 0; i < ST_RECIVE_ENTRIES; ++i) n += r->zudi[i].used == 0;
  return n;
}

void pay(ZudiWork* w) {
  // Taken before the loop below empties the cart; afterwards it would come out as zero.
  const s64 total = cart_total(w);
  bool any = false;
  s32 lines = 0;  // lines bought once the cart is paid
  for (s32 i = 0; i < w->count; ++i) {
    any = any || w->cart[i] != 0;
    // Lines bought earlier in the visit count too, because nothing is queued until the visit ends.
    // With three free entries and two lines bought, one new line makes three and passes, two make
    // four and are refused. More of a line already bought needs no further entry.
    lines += (w->cart[i] + w->bought[i]) != 0;
  }
  // What is paid must reach the delivery list: a cart whose lines would not all find a place there is
  // refused before any money is taken.
  if (any && lines > free_deliveries()) {
    ReqSe(36);
  } else if (St_GetPcMony(PC) >= total) {
    // An empty cart also comes through here: it moves nothing, costs 0 and makes no sound.
    for (s32 i = 0; i < w->count; ++i) w->bought[i] = s16(w->bought[i] + w->cart[i]), w->cart[i] = 0;
    St_SetPcMony(PC, s32(St_GetPcMony(PC) - total));
    if (any) ReqSe(1210), ReqSe(59);
  }
  // Only the rows on screen have panels to refresh; the others read the counts when they scroll
  // in.
  for (s32 k = 0; k < ROWS; ++k) {
    const s32 i = w->top + k;
    if (i < w->count) H_SetNumZudiKakakuPanel(w->pricePanel[k], w->cart[i] + w->bought[i], 0);
  }
}

void deliver(ZudiWork* w) {
  // Called both from the closing mode and from H_ZudiDrawDell, so the flag keeps the goods from
  // being queued twice. Nothing may be bought after the first call.
  if (w->delivered) return;
  w->delivered = 1;
  for (s32 i = 0; i < w->count; ++i)
    if (w->bought[i]) St_SetZUDIReciveItem(item_of(w, i), u16(w->bought[i]));
}

void shop_page(ProcessRecord* self, ZudiWork* w) {
  const u16 prs = padinfo[0].pressed, rep = padinfo[0].repeat;
  // Kept to see afterwards whether the list scrolled or only the row moved; one call changes at
  // most one of them, by one.
  const s16 top = w->top, row = w->row;
  if (prs & PAD_START) {
    pay(w);
  } else if (prs & PAD_CROSS) {
    ReqSe(2);
    end_proc(w->bar);
    destroy_page(w);
    end_rows(w);
    H_DestroyBlbrd(w->rowFrame);
    w->rowFrame = nullptr;
    // Leaving drops what is unpaid but keeps bought, top and row, so a later return to the shop
    // opens at the same line.
    for (s32 i = 0; i < w->count; ++i) w->cart[i] = 0;
    build_page(self, w, top_lay);
    w->mode = 3;
    // The scrolling and printing below belong to a page that has just been taken down.
    return;
  } else if (rep & PAD_UP) {
    ReqSe(0);
    if (w->row > 0) --w->row;
    else if (w->top > 0) --w->top;
  } else if (rep & PAD_DOWN) {
    ReqSe(0);
    if (w->row < ROWS - 1 && w->row + 1 < w->count) ++w->row;
    else if (w->row == ROWS - 1 && w->top < w->count - ROWS) ++w->top;
  } else if (rep & PAD_LEFT) {
    ReqSe(0);
    const s32 i = w->top + w->row;
    if (w->cart[i] > 0) {
      --w->cart[i];
      H_SetNumZudiKakakuPanel(w->pricePanel[w->row], w->cart[i] + w->bought[i], w->cart[i] != 0);
    }
  }
  // Tested apart from the chain above, so Right still acts when Up, Down, Left or Start is handled
  // in the same frame.
  if (rep & PAD_RIGHT) {
    const s32 i = w->top + w->row;
    // The limit of 99 covers paid and unpaid pieces together: with 90 bought, at most 9 more fit
    // in the cart.
    if (w->cart[i] + w->bought[i] < 99) {
      ++w->cart[i];
      // The piece is added first so that cart_total judges the real new sum, then taken back if
      // the money does not cover it.
      if (cart_total(w) > St_GetPcMony(PC)) --w->cart[i], ReqSe(36);
      else ReqSe(0);
      H_SetNumZudiKakakuPanel(w->pricePanel[w->row], w->cart[i] + w->bought[i], 1);
    }
  }
  if (w->top != top) {
    const bool down = w->top > top;
    if (down) {
      // The row that leaves must be ended before the shift overwrites its handles. The other three
      // panels are reused, and the last slot holds a duplicate handle until the new panel replaces
      // it.
      end_proc(w->itemPanel[0]), end_proc(w->pricePanel[0]);
      for (s32 k = 0; k < ROWS - 1; ++k) w->itemPanel[k] = w->itemPanel[k + 1], w->pricePanel[k] = w->pricePanel[k + 1];
      w->itemPanel[ROWS - 1] = item_panel(self, w, w->top + ROWS - 1, ROWS - 1);
      w->pricePanel[ROWS - 1] = price_panel(self, w, w->top + ROWS - 1, ROWS - 1);
    } else {
      end_proc(w->itemPanel[ROWS - 1]), end_proc(w->pricePanel[ROWS - 1]);
      for (s32 k = ROWS - 1; k > 0; --k) w->itemPanel[k] = w->itemPanel[k - 1], w->pricePanel[k] = w->pricePanel[k - 1];
      w->itemPanel[0] = item_panel(self, w, w->top, 0);
      w->pricePanel[0] = price_panel(self, w, w->top, 0);
    }
    // The shift moved only the handles, so each panel still has to be sent to the place of its new
    // slot.
    for (s32 k = 0; k < ROWS; ++k) {
      H_ItmPnl2Move(w->itemPanel[k], 116, f32(108 + 78 * k), 0);
      H_SetPosZudiKakakuPanel(w->pricePanel[k], 352, f32(108 + 78 * k));
    }
    if (s16* now = GetNowNumPtrH_ScrBarDraw(w->bar)) *now = w->top;
  } else if (w->row != row && w->rowFrame) {
    startH_MoveBlbrd(self, w->rowFrame, 0, 116, f32(108 + 78 * w->row), 10);
  }
  // The cast fits because Right lets no piece in that would lift the total above the player's
  // money.
  S_NumFontPrint(0, 0xFF000000u, "%9d", s32(cart_total(w)), 37.0f, 324.0f, 184.0f, 0.0f);
  S_NumFontPrint(0, 0xFF000000u, "%9d", St_GetPcMony(PC), 37.0f, 364.0f, 184.0f, 0.0f);
}

ProcWord H_ZudiDraw(ProcessRecord* self) {
  auto* w = static_cast<ZudiWork*>(self->data);
  // Holds every mode, input included, until the running zoom ends. Thus a mode can start a zoom
  // and set the next mode at once, knowing that it begins with the zoom finished.
  if (zoom_busy(w)) return PROC_CONTINUE;
  w->zoom = nullptr;
  // Modes 0 to 2 load and open, 3 is the top page, 4 and 5 the shop, 6 and 7 the questions, 8 and
  // 9 the help, 10 and 11 the way out. In the three page pairs the even mode builds and the odd
  // one runs until the player leaves.
  switch (w->mode) {
    case 0: {
      const s32 english = St_GetParamEnglish(PC);
      w->count = 0;
      // A row is offered when the stat reaches its english value: a stat of 10 admits item 2 but
      // not item 113, which needs 11. The list is fixed here for the visit, so the cart and bought
      // indices stay valid.
      for (s32 r = 0; r < 48 && w->count < 64; ++r)
        if (english >= s16(shopsite_commodity_data[r].english)) {
          w->list[w->count] = s16(r);
          w->cart[w->count] = w->bought[w->count] = 0;
          ++w->count;
        }
      ReqSe(1201);
      for (s32 g : {0, 4, 8}) _H_SetupBlbrdFile(g, "h_zudi.c", __LINE__);
      // Marks the sprite groups as requested, so that H_ZudiDrawDell releases them even if the
      // visit ends while they are loading.
      w->groups = 1;
      w->mode = 1;
      break;
    }
    case 1:
      // Sprites come from all three groups, so none is created until each has finished loading;
      // the check repeats on every run.
      if (H_ChkSetupEndBlbrd(0) != 1 || H_ChkSetupEndBlbrd(4) != 1 || H_ChkSetupEndBlbrd(8) != 1) break;
      ReqBgm(36);
      w->sprite[0] = H_CreateBlbrd(frame_lay.group, frame_lay.anim, frame_lay.x, frame_lay.y, BLBRD_PLAY_LOOP, frame_lay.depth);
      if (w->sprite[0]) w->sprite[0]->scaleX = w->sprite[0]->scaleY = 0.1f;
      zoom(self, w, w->sprite[0], 1.0f);
      w->mode = 2;
      break;
    case 2:
      w->cursor = startH_ZudiCurDraw(self, 276, 55);
      build_page(self, w, top_lay);
      w->mode = 3;
      break;
    case 3: {
      // Buttons are ignored while the cursor glides, so choice and cursor position cannot drift
      // apart.
      if (!H_SyncZudiCurDraw(w->cursor)) break;
      const u16 prs = padinfo[0].pressed, rep = padinfo[0].repeat;
      if (prs & PAD_CROSS) {
        ReqSe(2), ReqSe(1208);
        w->mode = 10;
      } else if (prs & PAD_CIRCLE) {
        ReqSe(1);
        zoom_out_page(self, w);
        w->mode = w->choice == 0 ? 4 : w->choice == 1 ? 6 : 8;
      } else if (rep & PAD_RIGHT) {
        ReqSe(0);
        w->choice = s16(w->choice == 2 ? 0 : w->choice + 1);
        top_cursor(w);
      } else if (rep & PAD_LEFT) {
        ReqSe(0);
        w->choice = s16(w->choice == 0 ? 2 : w->choice - 1);
        top_cursor(w);
      }
      break;
    }
    case 4:
      // The cart starts empty on each entry, while bought carries over and still shows in the
      // price panels.
      for (s32 i = 0; i < w->count; ++i) w->cart[i] = 0;
      destroy_page(w);
      build_page(self, w, shop_lay);
      for (s32 k = 0; k < ROWS; ++k) {
        w->itemPanel[k] = item_panel(self, w, w->top + k, k);
        w->pricePanel[k] = price_panel(self, w, w->top + k, k);
      }
      w->rowFrame = H_CreateBlbrd(8, 11, 116, f32(108 + 78 * w->row), BLBRD_PLAY_LOOP, 174);
      w->bar = startH_ScrBarDraw(self, 457, 121, 0xFFFFFFFFu, w->count, w->top, 4, 285, 1, 195);
      w->mode = 5;
      break;
    case 5:
      shop_page(self, w);
      break;
    case 6:
      destroy_page(w);
      build_page(self, w, qa_lay);
      w->tips = startM_GldTipsProc(self, H_GatBlbZudiCurDraw(w->cursor), h_shopqa_str, 1);
      w->mode = 7;
      break;
    case 7:
      // The tips window runs its own input and ends by itself; the shop just waits for it to be
      // gone.
      if (w->tips && existProcess(w->tips)) break;
      w->tips = nullptr;
      ReqSe(2);
      destroy_page(w);
      build_page(self, w, top_lay);
      w->mode = 3;
      break;
    case 8:
      destroy_page(w);
      build_page(self, w, help_lay);
      w->help = H_CreateBlbrd(8, 64, 131, 236, BLBRD_PLAY_LOOP, 196);
      w->mode = 9;
      break;
    case 9:
      if (padinfo[0].pressed & PAD_CROSS) {
        ReqSe(2);
        destroy_page(w);
        H_DestroyBlbrd(w->help);
        w->help = nullptr;
        build_page(self, w, top_lay);
        w->mode = 3;
      }
      break;
    case 10:
      if (!ChkSe(1208)) break;  // 1 once the sound has finished
      deliver(w);
      end_proc(w->cursor);
      // Starts at slot 0, unlike zoom_out_page, so the frame shrinks as well. Mode 11 then ends
      // the process once the zoom guard lets it through.
      for (s32 i = 0; i < 20; ++i) zoom(self, w, w->sprite[i], 0.01f);
      w->mode = 11;
      break;
    case 11:
      return PROC_END;
    default: break;
  }
  return PROC_CONTINUE;
}

void H_ZudiDrawDell(ProcessRecord* self) {
  auto* w = static_cast<ZudiWork*>(self->data);
  if (!w) return;
  // Goods paid for reach the delivery list however the visit ends.
  deliver(w);
  for (auto& s : w->sprite) H_DestroyBlbrd(s);
  H_DestroyBlbrd(w->rowFrame);
  H_DestroyBlbrd(w->help);
  // Comes after the sprites are destroyed, since they were made from these groups.
  if (w->groups)
    for (s32 g : {0, 4, 8}) _H_ReleaseBlbrdFile(g, "h_zudi.c", __LINE__);
  ReqBgm(5);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

ZudiWork* H_ZudiWork(ProcessRecord* shop) {
  return shop && existProcess(shop) && shop->proc == H_ZudiDraw ? static_cast<ZudiWork*>(shop->data) : nullptr;
}

ProcessRecord* startH_ZudiDraw(ProcessRecord* parent) {
  auto* w = static_cast<ZudiWork*>(custom_calloc(1, sizeof(ZudiWork), MEM_CATEGORY_GAME, "h_zudi.c", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "H_ZudiDraw", H_ZudiDraw, H_ZudiDrawDell, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  // Done last, so a visit that could not start leaves the player's state alone.
  SetPlayerSpMatter(26);
  return p;
}

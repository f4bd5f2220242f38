// The quest detail board.
#include "pda/m_qstdtl.h"

#include <cstdio>
#include <cstring>

#include "pda/m_qst.h"
#include "platform/text/sjis.h"

const QstDtlAnchor m_qstdtl_parts[4] = {
    {{245, 245}, {74, 94}},
    {{259, 259}, {228, 248}},
    {{24, 24}, {94, 114}},
    {{4, 4}, {405, 405}},
};

namespace {


struct FntRows {
  QstDtlFnt row[QSTDTL_TEXTS];
};
constexpr FntRows make_fnt() {
  FntRows t{};
  const f32 ox[5] = {108.0f, 110.0f, 110.0f, 106.0f, 106.0f};
  const f32 oy[5] = {0.0f, 2.0f, -2.0f, 2.0f, -2.0f};
  for (s32 copy = 0; copy < 5; ++copy)
    for (s32 k = 0; k < 5; ++k)
      t.row[copy * 5 + k] = {1, 2, copy == 0 ? 1 : 7, ox[copy], f32(26 * k) + oy[copy]};
  t.row[25] = {2, 0, 5, 114.0f, 124.0f};
  t.row[26] = {2, 0, 5, 114.0f, 175.0f};
  t.row[27] = {2, 0, 5, 114.0f, 193.0f};
  t.row[28] = {2, 0, 5, 114.0f, 211.0f};
  return t;
}
constexpr FntRows kFnt = make_fnt();

// The character count the centring uses: half the bytes, kept in a signed byte as the message
// layer keeps it.
s32 chars(const char* text) { return s8(std::strlen(text) / 2); }

s32 layout_index(s32 layout) { return layout == 1 ? 1 : 0; }

void put(char* out, u32 size, const char* a, const char* b = "") {
  if (!out || size == 0) return;
  std::snprintf(out, size, "%s%s", a ? a : "", b ? b : "");
}

}  // namespace

const QstDtlFnt m_qstdtl_nmlfnt_param[QSTDTL_TEXTS] = {
#define R(i) kFnt.row[i]
    R(0),  R(1),  R(2),  R(3),  R(4),  R(5),  R(6),  R(7),  R(8),  R(9),  R(10), R(11), R(12), R(13), R(14),
    R(15), R(16), R(17), R(18), R(19), R(20), R(21), R(22), R(23), R(24), R(25), R(26), R(27), R(28),
#undef R
};

const f32 m_qst_nmlfnt_col[12][4] = {
    {1.0f, 1.0f, 1.0f, 1.0f},       {0.875f, 0.875f, 0.875f, 1.0f}, {0.75f, 0.75f, 0.75f, 1.0f},
    {0.625f, 0.625f, 0.625f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f},       {0.25f, 0.25f, 0.25f, 1.0f},
    {0.125f, 0.125f, 0.125f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f},       {1.0f, 0.953f, 0.773f, 1.0f},
    {0.977f, 0.867f, 0.617f, 1.0f}, {0.5f, 0.477f, 0.348f, 1.0f},   {0.078f, 0.051f, 0.02f, 1.0f},
};
const u32 m_qst_numfnt_col[7] = {0xFFE0E0E0, 0xFFC0C0C0, 0xFF808080, 0xFF404040, 0xFF202020, 0xFF050D14, 0xFF000000};

void M_QstDtl_MakeText(const QstWork* q, s32 row, char* out, u32 size) {
  if (!out || size == 0) return;
  out[0] = 0;
  if (!q || row < 0 || row >= QSTDTL_TEXTS) return;
  if (row < 25) {
    s32 k = row % 5;
    switch (k) {
      case 0:
      case 1:
      case 2:
        put(out, size, GetQstSent(q->client, k, q->sentence[k]));
        break;
      case 3:
        put(out, size, GetItemName(q->item), "を"_sj);
        break;
      default:
        put(out, size, GetQstSent(q->client, 3, q->sentence[3]));
        break;
    }
    return;
  }
  if (row == 25) {
    put(out, size, GetItemName(q->item));
    return;
  }
  put(out, size, GetQstWord_word(row - 26, q->word[row - 26]));
}

f32 M_QstDtl_TextX(s32 row, s32 layout, const char* text) {
  if (row < 0 || row >= QSTDTL_TEXTS) return 0.0f;
  const QstDtlFnt& f = m_qstdtl_nmlfnt_param[row];
  s32 w = row < 25 ? 24 : 16;
  return f32(m_qstdtl_parts[f.anchor].x[layout_index(layout)]) + f.x - f32(w * (text ? chars(text) : 0) / 2);
}

f32 M_QstDtl_TextY(s32 row, s32 layout) {
  if (row < 0 || row >= QSTDTL_TEXTS) return 0.0f;
  const QstDtlFnt& f = m_qstdtl_nmlfnt_param[row];
  return f32(m_qstdtl_parts[f.anchor].y[layout_index(layout)]) + f.y;
}

void M_QstDtl_RewardText(const QstWork* q, char* out, u32 size) {
  if (!out || size == 0) return;
  std::snprintf(out, size, "\x5C%d", q ? q->reward : 0);
}

f32 M_QstDtl_RewardX(s32 layout, const char* text) {
  s32 len = text ? s32(std::strlen(text)) : 0;
  return f32(m_qstdtl_parts[2].x[layout_index(layout)]) + 114.0f - f32(8 * len / 2);
}

s32 M_QstDtl_Accept(const QstWork* q) {
  if (!q) return -1;
  for (s32 s = 0; s < ST_QST_SLOTS; ++s) {
    if (ChkSetQstWork(s)) continue;
    SetQstWork(s, q);
    ClrGameFlag(u16(1159 + s), "m_qstdtl", __LINE__);
    return s;
  }
  return -1;
}

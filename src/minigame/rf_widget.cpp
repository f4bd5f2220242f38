// The computer's power-on effect and the small widgets every screen shares: the system menu, the
// yes/no box, the blinking cursor, the push-any-key marker and the damage flash.
#include "core/hh_pad.h"
#include "core/vost.h"
#include "engine/plugins/pending.h"
#include "minigame/rf_work.h"
#include "platform/text/sjis.h"

namespace {
s32 _Hzchgcode;
s32 _tit_alpha;

// A range of 0 or less gives 0, which also avoids dividing by zero.
s32 rnd(s32 m) { return m > 0 ? s32(RpRandom() % u32(m)) : 0; }

void warm_up(s32 b) {
  s32 d = 256 - b;
  s32 r = rnd(d);
  s32 j = r / 8 - (d / 8) / 2;
  rf_BltRectRA(0, 0, 42, 0, 0, 256, 128, 16 + rnd(10), 2.0f, 2.0f);
  for (s32 i = 0; i < 128; ++i) {
    // s is smallest near the middle row and k grows with it: row 64 gives k 0 or 1, row 0 gives 81
    // to 121. Each strip is drawn 2k wider and starts k further left, so it stays centred while
    // the outer rows spread.
    s32 s = i + (i - 64) * (i - 64);
    s32 k = s / 100 + s / (50 + rnd(50));
    rf_BltRectRA(0, 128 - b / 2 - k, j + 2 * i + 42, 0, i, 256, 1, b / 4, 1.0f + f32(b) / 256.0f + f32(k) / 128.0f,
                 3.0f + f32(j));
  }
}
}  // namespace

void rf_HzChange_Init() {
  _Hzchgcode = 0;
  rf->timer[9] = 0;
  rf_LoadImage_W(1, "image/reset");
}

// Advances at most one step per call and returns 1 a single time, at step 9; later calls return 0
// until rf_HzChange_Init runs again. The timer is only read and reset here, and each timed step
// clears it for the next.
s32 rf_HzChange_Loop() {
  u32& t = rf->timer[9];
  switch (_Hzchgcode) {
    case 0:
      t = 0;
      rf_BltRect_NT(0, 0, 512, 448, 128, 128, 128, 255);
      _Hzchgcode = 1;
      break;
    case 1:
      if (t >= 6) {
        t = 0;
        rfPLAY_SE(32, 0);
        _Hzchgcode = 2;
      }
      break;
    case 2:
      rf_BltRectR(1, 0, 224, 0, 0, 128, 128, 4.0f, 0.5f);
      t = 0;
      _Hzchgcode = 3;
      break;
    case 3:
      if (t >= 6) {
        t = 0;
        _Hzchgcode = 4;
      }
      break;
    case 4:
      rf_BltRectR(1, 0, 50, 0, 0, 128, 128, 4.0f, 0.05f);
      rf_BltRect_NT(0, 0, 512, 448, 128, 128, 128, 255);
      t = 0;
      _Hzchgcode = 5;
      break;
    case 5:
      if (t >= 6) {
        t = 0;
        _Hzchgcode = 6;
      }
      break;
    case 6:
      if (t >= 31) {
        t = 0;
        _tit_alpha = 0;
        _Hzchgcode = 7;
      }
      break;
    case 7:
      warm_up(_tit_alpha);
      // Steps of 4 from 0 give 64 frames, the last drawn at 252.
      _tit_alpha += 4;
      if (_tit_alpha >= 256) {
        _tit_alpha = 255;
        t = 0;
        _Hzchgcode = 8;
      }
      break;
    case 8:
      // Alpha rises from 64 on the first frame to 188 on the last, when _tit_alpha is 7.
      rf_BltRectRA(0, 0, 40 + rnd(4), 0, 0, 256, 128, (256 - _tit_alpha) / 2 + 64, 2.0f, 2.0f);
      _tit_alpha -= 8;
      if (_tit_alpha < 0) {
        _tit_alpha = 0;
        _Hzchgcode = 9;
        t = 0;
      }
      break;
    case 9:
      rfCreateScreenPoly(getVostCameraA());
      rf_ReleaseTexture(1);
      _Hzchgcode = 10;
      return 1;
    default:
      break;
  }
  return 0;
}

void rf_SystemPut(s32 blink) {
  s32 ox = rf->offX, oy = rf->offY;
  if (rf_WindowPut(ox + 176, oy + 80, 9, 5, 1, s32(rf->timer[11]) + 1)) return;
  rf_FontBlt(ox + 192, oy + 88, 0, "@kﾀｲﾄﾙ@hﾍ"_sj);
  rf_FontBlt(ox + 192, oy + 101, 0, "ﾔﾒﾙ"_sj);
  rf_CursorPut(ox + 182, oy + 88 + 13 * rf->sysCursor, blink);
}

// A cancel value of 0 makes the cross button answer yes, any other value no. Clearing timer[11]
// restarts the opening of the window.
void rf_YesNoInit(s32 cursor, s32 cancel) {
  rf->ynCursor = cursor;
  rf->ynCancel = cancel;
  rf->timer[11] = 0;
}

s32 rf_YesNoPut() {
  s32 ox = rf->offX, oy = rf->offY;
  if (rf_WindowPut(ox + 176, oy + 93, 9, 5, 1, s32(rf->timer[11]) + 1)) return 0;
  rf_FontBlt(ox + 192, oy + 101, 0, "ﾊｲ"_sj);
  rf_FontBlt(ox + 192, oy + 114, 0, "ｲｲｴ"_sj);
  rf_CursorPut(ox + 182, oy + 101 + 13 * rf->ynCursor, 1);
  u16 rep = rf_pad_rep(), neu = rf_pad_new();
  s32 result = 0;
  // A cursor move takes the frame, so a button pressed with it is not read as an answer.
  if (rf_CursorKeys(rep, &rf->ynCursor, 2)) {
  } else if (neu & PAD_CIRCLE) {
    rfPLAY_SE(1, 0);
    result = rf->ynCursor == 0 ? 1 : -1;
  } else if (neu & PAD_CROSS) {
    rfPLAY_SE(2, 0);
    result = rf->ynCancel == 0 ? 1 : -1;
  }
  return result;
}

bool rf_CursorKeys(u16 rep, s32* cursor, s32 n) {
  if (!(rep & (PAD_UP | PAD_DOWN))) return false;
  rfPLAY_SE(0, 0);
  rf->timer[1] = 0;  // the cursor shows at once
  // Both ends wrap: with n of 3, up from 0 gives 2 and down from 2 gives 0.
  if (rep & PAD_UP) {
    if (--*cursor < 0) *cursor = n - 1;
  } else if (++*cursor > n - 1) {
    *cursor = 0;
  }
  return true;
}

// With blink set, the cursor shows for 15 counts of timer[1] and is off for 15; 0 draws it
// steadily.
void rf_CursorPut(s32 x, s32 y, s32 blink) {
  if (blink && rf->timer[1] % 30 >= 15) return;
  rf_BltRect(98, x, y - 1, 240, 0, 10, 10);
}

void rf_PushAnyKeyFlagSet() { rf->pushKey = 1; }

void rf_PushAnyKeyPut(s32 dx, s32 dy) {
  if (!rf->pushKey) return;
  rf_BltRect(98, rf->offX + dx, rf->offY + dy, 218, rf->timer[1] % 60 < 31 ? 11 : 0, 11, 11);
}

// Each bit is drawn once and cleared. If both are set, bit 1 goes first and bit 2 waits for the
// next call.
void rf_DamagePut() {
  if (rf->flash & 1) {
    rf_BltRect_NT(0, 0, 256, 256, 224, 0, 0, 64);
    rf->flash &= ~1u;
  } else if (rf->flash & 2) {
    rf_BltRect_NT(0, 0, 256, 256, 0, 224, 0, 64);
    rf->flash &= ~2u;
  }
}

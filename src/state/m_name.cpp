// The name entry's main process: typing the names, converting them, typing the readings, the two
// confirmations and the storing of the four texts.
#include "state/m_name.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "adventure/h_fade.h"
#include "core/h_cdvd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/pending.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "pda/pda_calls.h"
#include "platform/text/sjis.h"
#include "state/screen_proc.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/s_chrfnt.h"

// Takes the player's names and their readings from an on-screen keyboard and stores them. States 0
// to 7 of M_NameEntryProc prepare font, pictures, dictionary and keyboard; state 8 edits the
// names, 9 asks for confirmation, 10 edits the readings, 11 asks again and stores, 12 and 13 close
// with a fade. In state 8 typed kana gather in comp, the converter offers candidates and
// M_Name_Accept copies the chosen one into the name. The texts are two bytes a character, padded
// with full-width spaces until they are stored.
const char* const m_name_keychar[7] = {
    "あいうえお　や　ゆ　よ　がぎぐげご　ＡＢＣＤＥ"_sj, "かきくけこ　らりるれろ　ざじずぜぞ　ＦＧＨＩＪ"_sj,
    "さしすせそ　わ　　　を　だぢづでど　ＫＬＭＮＯ"_sj, "たちつてと　んっゃゅょ　ばびぶべぼ　ＰＱＲＳＴ"_sj,
    "なにぬねの　ぁぃぅぇぉ　ぱぴぷぺぽ　ＵＶＷＸＹ"_sj, "はひふへほ　０１２３４　＃＄％＆＊　Ｚ＋－×÷"_sj,
    "まみむめも　５６７８９　々ー　　　　＝・？！　"_sj,
};
const char* const m_name_msg[8] = {
    "苗字を入力して下さい。"_sj,         "名前を入力して下さい。"_sj,
    "苗字の読み仮名を入力して下さい。"_sj, "名前の読み仮名を入力して下さい。"_sj,
    "これでよろしいですか？"_sj,         "は　い／いいえ"_sj,
    "ライセンスＩＤを照合中です…。"_sj,  "ＩＤの確認を完了しました。"_sj,
};
const f32 m_name_rgba_p[4][4] = {
    {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.875f, 0.125f, 0.125f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}};

namespace {

// Default names (padded to three characters) and readings (to six), without and with flag 842.
const char* const m_name_def[2][4] = {
    {"汐坂　"_sj, "澪司　"_sj, "しおさか　　"_sj, "れいじ　　　"_sj},
    {"霞丘　"_sj, "透真　"_sj, "かすみおか　"_sj, "とうま　　　"_sj},
};
// The Shift-JIS full-width space. The casts matter where char is signed: the byte 0x81 then reads
// as a negative number and would not equal a plain 0x81.
constexpr char kSpace0 = char(0x81), kSpace1 = char(0x40);

NameEntryWork* work_of(ProcessRecord* p) { return static_cast<NameEntryWork*>(p->data); }

bool is_space(const char* c) { return c[0] == kSpace0 && c[1] == kSpace1; }

// True when all `n` characters are full-width spaces (or missing).
bool blank(const char* text, s32 n) {
  for (s32 i = 0; i < n; ++i)
    if (text[2 * i] && !is_space(text + 2 * i)) return false;
  return true;
}

// Shifts the text left until its first character is not a space, filling the end with spaces.
void strip_leading(char* text, s32 n) {
  // guard ends the loop for a text of spaces alone, where each shift brings in another space and
  // the first character never changes.
  for (s32 guard = 0; guard < n && is_space(text); ++guard) {
    std::memmove(text, text + 2, size_t(2 * (n - 1)));
    text[2 * (n - 1)] = kSpace0;
    text[2 * (n - 1) + 1] = kSpace1;
  }
}

// Removes character i of an n-character text: the rest moves left, the last becomes a space.
void delete_at(char* text, s32 n, s32 i) {
  std::memmove(text + 2 * i, text + 2 * (i + 1), size_t(2 * (n - 1 - i)));
  text[2 * (n - 1)] = kSpace0;
  text[2 * (n - 1) + 1] = kSpace1;
}

// Trailing spaces become zeros, from the last character back, never the first.
void strip_trailing(char* text, s32 n) {
  for (s32 i = n - 1; i >= 1 && is_space(text + 2 * i); --i) text[2 * i] = text[2 * i + 1] = 0;
}

// Each row has a spacer between its groups of five keys, which col / 5 skips: column 7 reads
// character 8. Columns run from 0 to 19.
const char* key_at(s32 row, s32 col) { return m_name_keychar[row] + 2 * (col + col / 5); }

// Positions 0 to 2 lie in lname and 3 to 5 in fname, 16 units a character: position 4 is at 280 +
// 16 = 296.
f32 field_x(s32 pos) { return (pos < 3 ? 196.0f : 280.0f) + 16.0f * f32(pos % 3); }

void show_comp(ProcessRecord* self, NameEntryWork* w) {
  M_Name_DrawCanvas(self, 4, w->comp);
  S_CHRFNT_SetXy(w->compCanvas, field_x(w->pos), 214.0f);
  if (BlbrdSprite* bar = w->compBar) {
    bar->x = field_x(w->pos);
    bar->scaleX = f32(w->compLen);
  }
  M_SetAlphaBLBRD(0, w->compBar, w->compLen ? 255 : 0);
}

void prompt_mode(NameEntryWork* w, u16 mode) {
  auto* p = w->prompt ? static_cast<NamePromptWork*>(w->prompt->data) : nullptr;
  if (!p) return;
  p->mode = mode;
  // Moves the prompt away from state 3, which states 9, 11 and 12 take as finished; otherwise they
  // could accept the answer to an earlier question.
  p->state = 1;
}
const NamePromptWork* prompt_of(NameEntryWork* w) {
  return w->prompt ? static_cast<NamePromptWork*>(w->prompt->data) : nullptr;
}

void new_pos_cursor(ProcessRecord* self, NameEntryWork* w, u16 kind) {
  if (w->posCur && getProcessStat(w->posCur) != PROC_STATE_ENDING) killProcess(w->posCur);
  w->posCur = startM_Name_PosCurDraw(self, kind);
}

void print_names(ProcessRecord* self, NameEntryWork* w) {
  M_Name_DrawCanvas(self, 0, w->lname);
  M_Name_DrawCanvas(self, 1, w->fname);
}
void print_readings(ProcessRecord* self, NameEntryWork* w) {
  M_Name_DrawCanvas(self, 2, w->lread);
  M_Name_DrawCanvas(self, 3, w->fread);
}

void ask(NameEntryWork* w, s32 state) {
  prompt_mode(w, 2);
  w->state = state;
  ReqSe(40);
}

void name_keys(ProcessRecord* self, NameEntryWork* w) {
  const u16 trg = padinfo[0].pressed, rep = padinfo[0].repeat;
  if (trg & PAD_START) {
    // Typed kana must be accepted or deleted first; START does nothing until then.
    if (w->compLen) return;
    // A blank name gets the default together with the default reading, so the two match. A name
    // with any character keeps the reading it has.
    if (blank(w->lname, 3)) {
      std::memcpy(w->lname, w->defaults[0], 6);
      std::memcpy(w->lread, w->defaults[2], 12);
    }
    strip_leading(w->lname, 3);
    if (blank(w->fname, 3)) {
      std::memcpy(w->fname, w->defaults[1], 6);
      std::memcpy(w->fread, w->defaults[3], 12);
    }
    strip_leading(w->fname, 3);
    print_names(self, w);
    ask(w, 9);
    return;
  }
  if (rep & (PAD_UP | PAD_DOWN | PAD_LEFT | PAD_RIGHT)) {
    if (rep & PAD_UP) w->keyRow = w->keyRow == 0 ? 6 : w->keyRow - 1;
    if (rep & PAD_DOWN) w->keyRow = w->keyRow == 6 ? 0 : w->keyRow + 1;
    if (rep & PAD_LEFT) w->keyCol = w->keyCol == 0 ? 19 : w->keyCol - 1;
    if (rep & PAD_RIGHT) w->keyCol = w->keyCol == 19 ? 0 : w->keyCol + 1;
    return;
  }
  // The position stays put while kana are typed, because M_Name_Accept writes at pos.
  if ((trg & (PAD_L1 | PAD_R1)) && !w->compLen) {
    if ((trg & PAD_L1) && w->pos > 0) --w->pos;
    if ((trg & PAD_R1) && w->pos < 5) ++w->pos;
    return;
  }
  if (trg & PAD_CIRCLE) {
    if (w->compLen < 6) {
      const char* k = key_at(w->keyRow, w->keyCol);
      w->keyChar[0] = k[0];
      w->keyChar[1] = k[1];
      w->comp[2 * w->compLen] = k[0];
      w->comp[2 * w->compLen + 1] = k[1];
      ++w->compLen;
      show_comp(self, w);
    }
    ReqSe(40);
    return;
  }
  if (trg & PAD_CROSS) {
    // Typed kana go first, one at a time; only without them does the key delete from the name at
    // pos, closing the gap from the right.
    if (w->compLen) {
      --w->compLen;
      w->comp[2 * w->compLen] = w->comp[2 * w->compLen + 1] = 0;
      show_comp(self, w);
    } else {
      delete_at(w->pos < 3 ? w->lname : w->fname, 3, w->pos % 3);
      print_names(self, w);
    }
    ReqSe(41);
    return;
  }
  if ((trg & PAD_SQUARE) && w->compLen) {
    auto* c = w->conv ? static_cast<NameConvWork*>(w->conv->data) : nullptr;
    // The conversion starts only from the converter's state 1. sub = 1 then sends the keys to
    // M_Name_CnvKeys; M_Name_Accept sets it back to 0.
    if (c && c->state == 1) {
      c->state = 2;
      w->sub = 1;
      ReqSe(39);
    }
  }
}

void reading_keys(ProcessRecord* self, NameEntryWork* w) {
  const u16 trg = padinfo[0].pressed, rep = padinfo[0].repeat;
  if (trg & PAD_SELECT) {
    // Back to the names. The readings are hidden by their alpha and not cleared, so they keep
    // their text.
    new_pos_cursor(self, w, 0);
    M_CHRFNT_SetAlphaP(w->field[2], 0.0f);
    M_CHRFNT_SetAlphaP(w->field[3], 0.0f);
    prompt_mode(w, 0);
    w->pos = 0;
    w->state = 8;
    ReqSe(41);
    return;
  }
  if (rep & (PAD_UP | PAD_DOWN | PAD_LEFT | PAD_RIGHT)) {
    // Only part of the keyboard is open here: columns 0 to 4 have rows 0 to 6, columns 5 to 14
    // rows 0 to 4. Up from row 0 goes to 6 in column 2 but to 4 in column 7.
    if (rep & PAD_UP) w->keyRow = w->keyRow > 0 ? w->keyRow - 1 : (w->keyCol < 5 ? 6 : 4);
    if (rep & PAD_DOWN) {
      ++w->keyRow;
      if ((w->keyCol < 5 && w->keyRow > 6) || (w->keyCol >= 5 && w->keyRow > 4)) w->keyRow = 0;
    }
    // The same shape sideways: left from column 0 goes to 14 in row 3 and to 4 in row 6.
    if (rep & PAD_LEFT) w->keyCol = w->keyCol > 0 ? w->keyCol - 1 : (w->keyRow < 5 ? 14 : 4);
    if (rep & PAD_RIGHT) {
      ++w->keyCol;
      if ((w->keyRow < 5 && w->keyCol > 14) || (w->keyRow >= 5 && w->keyCol > 4)) w->keyCol = 0;
    }
    return;
  }
  if (trg & (PAD_L1 | PAD_R1)) {
    if ((trg & PAD_L1) && w->pos > 0) --w->pos;
    if ((trg & PAD_R1) && w->pos < 11) ++w->pos;
    return;
  }
  // Positions 0 to 5 lie in lread and 6 to 11 in fread; position 8 is the third character of
  // fread.
  char* reading = w->pos < 6 ? w->lread : w->fread;
  if (trg & PAD_CIRCLE) {
    const char* k = key_at(w->keyRow, w->keyCol);
    // Overwrites in place, then steps on; at position 11 further keys replace the last character.
    reading[2 * (w->pos % 6)] = k[0];
    reading[2 * (w->pos % 6) + 1] = k[1];
    print_readings(self, w);
    if (w->pos < 11) ++w->pos;
    ReqSe(40);
    return;
  }
  if (trg & PAD_CROSS) {
    delete_at(reading, 6, w->pos % 6);
    print_readings(self, w);
    ReqSe(41);
    return;
  }
  if (trg & PAD_START) {
    if (blank(w->lread, 6)) std::memcpy(w->lread, w->defaults[2], 12);
    strip_leading(w->lread, 6);
    if (blank(w->fread, 6)) std::memcpy(w->fread, w->defaults[3], 12);
    strip_leading(w->fread, 6);
    print_readings(self, w);
    ask(w, 11);
  }
}

}  // namespace

// Accepting the candidate under the list cursor.
void M_Name_Accept(ProcessRecord* self) {
  NameEntryWork* w = work_of(self);
  const s32 at = w->pos % 3;
  char* name = w->pos < 3 ? w->lname : w->fname;
  const s32 len = s32(std::strlen(w->chosen) / 2);
  // Characters past the third are dropped: a two-character candidate at place 2 writes one.
  for (s32 i = 0; i < len && at + i < 3; ++i) {
    name[2 * (at + i)] = w->chosen[2 * i];
    name[2 * (at + i) + 1] = w->chosen[2 * i + 1];
  }
  print_names(self, w);
  if (M_Char_ChkHira(w->comp) == 0) {
    // Two kana a name character: the typed reading goes under the characters it names.
    char* reading = w->pos < 3 ? w->lread : w->fread;
    // Four bytes, two kana, for each name character. At place 1 the reading starts at byte 4 with
    // room for 8, so ten typed bytes are cut to eight.
    const s32 from = 4 * at, room = 4 * (3 - at);
    const s32 n = std::min(s32(std::strlen(w->comp)), room);
    for (s32 i = 0; i < n && from + i < 12; ++i) reading[from + i] = w->comp[i];
  }
  const s32 before = w->pos;
  w->pos += len;
  if (w->pos > 5) w->pos = 5;
  if (before < 3 && w->pos >= 3) prompt_mode(w, 0);
  std::memset(w->comp, 0, sizeof w->comp);
  std::memset(w->chosen, 0, sizeof w->chosen);
  w->compLen = 0;
  show_comp(self, w);
  if (auto* c = w->conv ? static_cast<NameConvWork*>(w->conv->data) : nullptr) c->state = 4;
  w->sub = 0;
  ReqSe(40);
}

ProcessRecord* startM_NameEntryProc(ProcessRecord* parent) {
  ProcessRecord* p = startScreenProcess<NameEntryWork>(parent, 10, "M_NameEntryProc", M_NameEntryProc,
                                                       M_NameEntryProcDel, "m_name", __LINE__);
  if (!p) vostAssertFunc_("m_name", __LINE__);
  return p;
}

intptr_t M_NameEntryProc(ProcessRecord* self) {
  NameEntryWork* w = work_of(self);
  switch (w->state) {
    case 0: {
      const s32 set = ChkGameFlag(842, "m_name", __LINE__) ? 1 : 0;
      for (s32 i = 0; i < 4; ++i) w->defaults[i] = m_name_def[set][i];
      // The entry starts filled with the defaults, not blank; START on untouched names takes them
      // as they are.
      std::memcpy(w->lname, w->defaults[0], 6);
      std::memcpy(w->fname, w->defaults[1], 6);
      std::memcpy(w->lread, w->defaults[2], 12);
      std::memcpy(w->fread, w->defaults[3], 12);
      w->keyCol = w->keyRow = w->compLen = w->pos = 0;
      // Without the font preparation the entry goes on with the glyphs it has.
      if (!OriginalFontDatInit(0)) std::printf("m_name : the player-name font was not prepared\n");
      w->state = 1;
      break;
    }
    case 1:
      if (OriginalFontEntryStat() == 3 || OriginalFontEntryStat() == 1) w->state = 2;
      break;
    case 2:
      _H_SetupBlbrdFile(2, "m_name", __LINE__);
      _H_SetupBlbrdFile(19, "m_name", __LINE__);
      w->guild = startM_GldAccsProc(self);
      w->state = 3;
      break;
    case 3:
      w->dicReq = H_ReqCDvdRead("name/namedic.bin", 0);
      w->state = 4;
      break;
    case 4:
      // The converter, bar, keyboard and prompt are started only after both picture files are in.
      // A guild process that did not start is not waited for.
      if ((w->guild && !M_SyncGldAccsEnd(w->guild)) || H_ChkSetupEndBlbrd(2) != 1 || H_ChkSetupEndBlbrd(19) != 1) break;
      w->conv = startM_Name_CnvDraw(self);
      w->compBar = H_CreateBlbrd(2, 138, 196.0f, 214.0f, BLBRD_PLAY_FROZEN, 114.0f);
      M_SetAlphaBLBRD(0, w->compBar, 0);
      w->keyboard = startM_Name_KeyBoardDraw(self);
      w->prompt = startM_Name_ChkProc(self, 0);
      w->state = 5;
      break;
    case 5:
      if (w->dicReq && !H_ReqCdvdReadSync(w->dicReq)) break;
      w->dic = H_NameToPtrCDvd("name/namedic.bin", &w->dicSize);
      if (!w->dic) {
        vostAssertFunc_("m_name", __LINE__);
        // The size is set to 0 to match the null dictionary pointer.
        w->dicSize = 0;
      }
      w->state = 6;
      break;
    case 6:
      if (!w->keyboard || static_cast<NameKeyboardWork*>(w->keyboard->data)->state == 4) {
        w->frames = startM_Name_CurFrmDraw(self);
        w->state = 7;
      }
      break;
    case 7:
      ++w->intro;
      if (w->intro == 10) {
        print_names(self, w);
        show_comp(self, w);
      }
      // Ten steps of fade-in: 0.1 at 10, 0.5 at 14, 1.0 at 19. The cursors follow at 20, when the
      // keys start to count.
      if (w->intro >= 10 && w->intro <= 19) {
        M_CHRFNT_SetAlphaP(w->field[0], f32(w->intro - 9) / 10.0f);
        M_CHRFNT_SetAlphaP(w->field[1], f32(w->intro - 9) / 10.0f);
      }
      if (w->intro == 20) {
        w->keyCur = startM_Name_KeyCurDraw(self);
        new_pos_cursor(self, w, 0);
        w->intro = 0;
        w->state = 8;
      }
      break;
    case 8:
      if (w->sub == 0) name_keys(self, w);
      else M_Name_CnvKeys(self);
      break;
    case 9:
    case 11: {
      const NamePromptWork* p = prompt_of(w);
      if (p && p->state != 3) break;
      const bool yes = p && p->answer == 1;
      const bool names = w->state == 9;
      // Without a yes the entry goes back to the editor the question came from: 9 to the names, 11
      // to the readings, with the texts unchanged.
      if (!yes) {
        prompt_mode(w, names ? 0 : 1);
        new_pos_cursor(self, w, names ? 0 : 1);
        w->state = names ? 8 : 10;
        break;
      }
      w->pos = 0;
      w->keyCol = w->keyRow = 0;
      if (names) {
        print_readings(self, w);
        prompt_mode(w, 1);
        new_pos_cursor(self, w, 1);
        w->state = 10;
        break;
      }
      w->state = 12;
      // Done last, since the editing code counts on space-padded texts of fixed length.
      strip_trailing(w->lname, 3);
      strip_trailing(w->fname, 3);
      strip_trailing(w->lread, 6);
      strip_trailing(w->fread, 6);
      // The chain stops at the first store that fails; the later texts are then not stored.
      if (!St_Set1StName(0x8000, w->fname) || !St_SetName(0x8000, w->lname) || !St_SetRubi1StName(0x8000, w->fread) ||
          !St_SetRubiName(0x8000, w->lread))
        vostAssertFunc_("m_name", __LINE__);
      if (OriginalFontEntryStat() == 3) OriginalFontDatCreateCom();
      prompt_mode(w, 3);
      ReqSe(3);
      break;
    }
    case 10: reading_keys(self, w); break;
    case 12: {
      const NamePromptWork* p = prompt_of(w);
      if (p && p->state != 3) break;
      H_ReqFadeOut();
      H_SetFadeType(1);
      H_SetFadeFrame(30);
      if (OriginalFontEntryStat() == 2) ForeignLanguegeDataFreeCom();
      w->state = 13;
      break;
    }
    case 13:
      if (H_SyncFade() != 1) break;
      // The fade-out is over at this point, so the fade-in is requested just as the process ends,
      // for whatever comes next.
      H_ReqFadeIn();
      H_SetFadeType(1);
      H_SetFadeFrame(10);
      return PROC_END;
    default: break;
  }
  return PROC_CONTINUE;
}

void M_NameEntryProcDel(ProcessRecord* self) {
  NameEntryWork* w = work_of(self);
  if (!w) return;
  if (OriginalFontEntryStat() == 1) OrigianlFontDatFree();
  H_DestroyBlbrd(w->compBar);
  // Both files are requested in state 2, which moves on to 3; before that there is nothing to
  // release.
  if (w->state >= 3) {
    _H_ReleaseBlbrdFile(2, "m_name", __LINE__);
    _H_ReleaseBlbrdFile(19, "m_name", __LINE__);
  }
  if (w->dicReq) H_CDvdFree(w->dicReq);
  custom_free(w);
  self->data = nullptr;
}

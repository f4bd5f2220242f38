// The scenario commands: the word list, the look-up by first prefix match, the argument parse, the
// dispatch and the handlers of the text-flow and scene-control commands. Handlers of the picture,
// sound, item and log commands live with their own units.
#include <cstdio>
#include <cstring>

#include "adventure/pending.h"
#include "adventure/y_advcmdfunc.h"
#include "adventure/y_advmes.h"
#include "adventure/y_advscript.h"
#include "core/h_cdvd.h"
#include "core/pending.h"
#include "core/vosttask.h"
#include "platform/text/sjis.h"
#include "state/h_gmseq.h"
#include "state/vost_dat.h"

namespace {
// Reads scene text one command at a time and returns the place where reading goes on.
// Y_AdvScenarioAnalyzeCommand moves one step per call: it looks the word up, parses arguments for
// rows that ask for it, then calls the row's handler until that handler calls Y_AdvCmdFinish.
// Until then the same text position comes back, which is how a command holds the scene. The
// progress lives in Y_ASWork: cmdState is the stage, cmdNumber the row, cmdStep the handler's own
// step, and wordEnd, argEnd and argCursor mark places in the text. Handlers must finish at a point
// after their word, or the word would be read again.
constexpr const char* kSrc = "y_advcmd.c";
}

// The index of a word is its row in Y_ADV_CommandFuncTbl, so both lists must change together. The
// first match wins, hence "vow" stands before "vo" and "mailon" before "mail". Of the repeated
// "ef" and "ds" the look-up finds rows 46 and 48; the argument parse then moves cmdNumber to the
// row that the keys call for.
const char* const AdvScrCommand[ADV_COMMANDS + 1] = {
    "edon",  "sn",      "bt",     "day",    "mr",       "mi",      "mo",     "ms",      "mp",     "mt",
    "si",    "so",      "sbr",    "sbi",    "sbo",      "vow",     "vo",     "_",       "[",      "r",
    "w",     "w",       "c",      "(",      "pm",       "pn",      "pm1",    "pmy1",    "pn1",    "pnyh",
    "pr",    "fs",      "fq",     "fx",     "fc",       "{",       "on",     "op",      "ans",    "ane",
    "gft",   "gc",      "gmny",   "iget",   "ig",       "ec",      "ef",     "ef",      "ds",     "ds",
    "ds",    "ds",      "ds",     "ds",     "escf",     "escoff",  "escstop", "esc",    "mailon", "mailoff",
    "mail",  "vr",      "td",     "tf",     "vz",       "vg",      "va",     "kc",      "kj",     "st",
    "ss",    "fla",     "flo",    "edoff",  "nw",       "gbaddy",  "ku",     "kc",      "sclon",  "scloff",
    "gword", "atmail",  "afew",   "trade",  "shop",     "nvo",     "dialog", "entryvo", "exitvo", "sfmail",
    "sw",    "madmst",  "madmend", "allclend", "gotitle", "envew", "exvew",  "bara",    "enbara", "frock",
    "enrock", "type",   "fans",   "dgc",    "ensnow",   nullptr,
};

// The index is the case number in effect_keys. Keys 1 to 5 also pick their place in its value
// array, as index - 1, so they must keep this order.
const char* const EfCommand_Id[18] = {"|",  "x",  "y",  "w",  "h",  "s",  "ci", "co", "cn",
                                      "ch", "bi", "bo", "bn", "bg", "is", "ie", "vt", nullptr};

#define ROW(flag, fn) {0x42, flag, fn}
// A row with 1 in the second column has Y_AdvComFuncAnalyze run before its handler. Handlers of
// the other rows read their own numbers from wordEnd. Changing the column without changing the
// handler leaves its fields at old values.
const AdvCommandRow Y_ADV_CommandFuncTbl[ADV_COMMANDS] = {
    ROW(-1, Y_ADV_CMDFUNC_END),
    ROW(-1, Y_ADV_CMDFUNC_SCENARIO_NUM),
    ROW(-1, Y_ADV_CMDFUNC_SETBTLNUM),
    ROW(-1, Y_ADV_CMDFUNC_DAY),
    ROW(-1, Y_ADV_CMDFUNC_BGM_READ),
    ROW(-1, Y_ADV_CMDFUNC_BGM_PLAY),
    ROW(-1, Y_ADV_CMDFUNC_BGM_STOP),
    ROW(-1, Y_ADV_CMDFUNC_BGM_PAUSE),
    ROW(-1, Y_ADV_CMDFUNC_BGM_REPLAY),
    ROW(-1, Y_ADV_CMDFUNC_BGM_TEMPO),
    ROW(1, Y_ADV_CMDFUNC_SYS_SE_PLAY),
    ROW(1, Y_ADV_CMDFUNC_SYS_SE_STOP),
    ROW(1, Y_ADV_CMDFUNC_SE_READ),
    ROW(1, Y_ADV_CMDFUNC_SE_PLAY),
    ROW(1, Y_ADV_CMDFUNC_SE_STOP),
    ROW(-1, Y_ADV_CMDFUNC_VOICE_ENDWAIT),
    ROW(-1, Y_ADV_CMDFUNC_VOICE_START),
    ROW(-1, Y_ADV_CMDFUNC_CLAUSE),
    ROW(-1, Y_ADV_CMDFUNC_NAMEMES),
    ROW(-1, Y_ADV_CMDFUNC_PARAGRAPH),
    ROW(-1, Y_ADV_CMDFUNC_WAIT),
    ROW(-1, Y_ADV_CMDFUNC_WAITNUM),
    ROW(-1, Y_ADV_CMDFUNC_CLEAN),
    ROW(-1, Y_ADV_CMDFUNC_RUBY),
    ROW(-1, Y_ADV_CMDFUNC_SURNAME),
    ROW(-1, Y_ADV_CMDFUNC_NAME),
    ROW(-1, Y_ADV_CMDFUNC_PM1),
    ROW(-1, Y_ADV_CMDFUNC_PMY1),
    ROW(-1, Y_ADV_CMDFUNC_PN1),
    ROW(-1, Y_ADV_CMDFUNC_PNYH),
    ROW(-1, Y_ADV_CMDFUNC_NAMETBL),
    ROW(-1, Y_ADV_CMDFUNC_FOGDISP),
    ROW(-1, Y_ADV_CMDFUNC_FOGNOTDISP),
    ROW(-1, Y_ADV_CMDFUNC_FOGCOLORDEPTH),
    ROW(-1, Y_ADV_CMDFUNC_MESCOLOR),
    ROW(-1, Y_ADV_CMDFUNC_PLACE),
    ROW(-1, Y_ADV_CMDFUNC_NAMEENTRY),
    ROW(-1, Y_ADV_CMDFUNC_CHARASTAT),
    ROW(1, Y_ADV_CMDFUNC_VIBRATIONON),
    ROW(-1, Y_ADV_CMDFUNC_VIBRATIONOFF),
    ROW(1, Y_ADV_CMDFUNC_ITEMHAND),
    ROW(-1, Y_ADV_CMDFUNC_MONEYCHECK),
    ROW(-1, Y_ADV_CMDFUNC_GETMONEY),
    ROW(-1, Y_ADV_CMDFUNC_ITEMGET),
    ROW(1, Y_ADV_CMDFUNC_ITEMGETS),
    ROW(-1, Y_ADV_CMDFUNC_ITEMPOSSESSIONCHECK),
    ROW(1, Y_ADV_CMDFUNC_EFFECTSTART),
    ROW(1, Y_ADV_CMDFUNC_EFFECTEND),
    ROW(1, Y_ADV_CMDFUNC_BGFADEIN),
    ROW(1, Y_ADV_CMDFUNC_BGFADEOUT),
    ROW(1, Y_ADV_CMDFUNC_BGEFFECT),
    ROW(1, Y_ADV_CMDFUNC_CHARAFADEIN),
    ROW(1, Y_ADV_CMDFUNC_CHARAFADEOUT),
    ROW(1, Y_ADV_CMDFUNC_CHARAEFFECT),
    ROW(-1, Y_ADV_CMDFUNC_SCREFFECTSEND),
    ROW(-1, Y_ADV_CMDFUNC_ADV_FLAG_OFF),
    ROW(-1, Y_ADV_CMDFUNC_SCREFFECTEND),
    ROW(-1, Y_ADV_CMDFUNC_SCREFFECTSTART),
    ROW(-1, Y_ADV_CMDFUNC_MAILOFF),
    ROW(-1, Y_ADV_CMDFUNC_MAILON),
    ROW(-1, Y_ADV_CMDFUNC_MAILGET),
    ROW(-1, Y_ADV_CMDFUNC_QTVR),
    ROW(1, Y_ADV_CMDFUNC_MESDSP),
    ROW(1, Y_ADV_CMDFUNC_MESFSP),
    ROW(-1, Y_ADV_CMDFUNC_QTVR_VZ),
    ROW(-1, Y_ADV_CMDFUNC_QTVR_VG),
    ROW(-1, Y_ADV_CMDFUNC_QTVR_VA),
    ROW(-1, Y_ADV_CMDFUNC_PLAYER_SKILL_CHECK),
    ROW(-1, Y_ADV_CMDFUNC_EMOTIONSP),
    ROW(-1, Y_ADV_CMDFUNC_SFDPLAY),
    ROW(-1, Y_ADV_CMDFUNC_SFDSTOP),
    ROW(1, Y_ADV_CMDFUNC_FLASH),
    ROW(1, Y_ADV_CMDFUNC_FLASHOUT),
    ROW(-1, Y_ADV_CMDFUNC_END_SECOND),
    ROW(-1, Y_ADV_CMDFUNC_COMPULSION_MES),
    ROW(-1, Y_ADV_CMDFUNC_BADDYGET),
    ROW(-1, Y_ADV_CMDFUNC_PLAYER_SKILLUP),
    ROW(-1, Y_ADV_CMDFUNC_PLAYER_SKILL_CHECK),
    ROW(-1, Y_ADV_CMDFUNC_SCREEN_CLEAN),
    ROW(-1, Y_ADV_CMDFUNC_SCREEN_RECLEAN),
    ROW(1, Y_ADV_CMDFUNC_GET_WORD),
    ROW(1, Y_ADV_CMDFUNC_AUTO_MAIL_GET),
    ROW(1, Y_ADV_CMDFUNC_ADV_EFF_WAIT),
    ROW(-1, Y_ADV_CMDFUNC_TRADE),
    ROW(-1, Y_ADV_CMDFUNC_SHOP),
    ROW(-1, Y_ADV_CMDFUNC_NAVI_VOICE),
    ROW(1, Y_ADV_CMDFUNC_DIALOG_DISP),
    ROW(-1, Y_ADV_CMDFUNC_ENTRY_VO),
    ROW(-1, Y_ADV_CMDFUNC_EXIT_VO),
    ROW(-1, Y_ADV_CMDFUNC_RMAILGET),
    ROW(-1, Y_ADV_CMDFUNC_SE_END_CHECK),
    ROW(-1, Y_ADV_CMDFUNC_MADAME_START),
    ROW(-1, Y_ADV_CMDFUNC_MADAME_END),
    ROW(-1, Y_ADV_EFFCMDFUNC_CLEAR_END),
    ROW(-1, Y_ADV_EFFCMDFUNC_NEXT_TITLE),
    ROW(-1, Y_ADV_CMDFUNC_ENTRY_VO_END),
    ROW(-1, Y_ADV_CMDFUNC_EXIT_VO_END),
    ROW(-1, Y_ADV_EFFCMDFUNC_ROSE),
    ROW(-1, Y_ADV_EFFCMDFUNC_END_ROSE),
    ROW(-1, Y_ADV_EFFCMDFUNC_ROCK),
    ROW(-1, Y_ADV_EFFCMDFUNC_END_ROCK),
    ROW(-1, Y_ADV_EFFCMDFUNC_TYPEWRITER),
    ROW(1, Y_ADV_CMDFUNC_LOOP_VIBRATIONON),
    ROW(-1, Y_ADV_EFFCMDFUNC_DG_BLACK),
    ROW(-1, Y_ADV_CMDFUNC_SNOW_END_WAIT),
};
#undef ROW

// ---------------------------------------------------------------------------------------------
// Look-up and numbers

namespace {

// On a miss `next` is set to null and the result is -1. A `name` buffer receives the closing zero
// too, so for the command list it needs at least 9 bytes, for "allclend".
s32 prefix_lookup(const char* const* list, const char* text, const char** next, char* name) {
  for (s32 i = 0; list[i]; ++i) {
    size_t n = std::strlen(list[i]);
    if (std::strncmp(text, list[i], n) == 0) {
      if (next) *next = text + n;
      if (name) std::memcpy(name, list[i], n + 1);
      return i;
    }
  }
  if (next) *next = nullptr;
  return -1;
}

}  // namespace

s32 GetAdvCommandNumber(const char* text, const char** next, char* name) {
  return prefix_lookup(AdvScrCommand, text, next, name);
}
s32 GetEffectCommand(const char* text, const char** next, char* name) {
  return prefix_lookup(EfCommand_Id, text, next, name);
}

// Copies at most 15 characters of the number (the destination holds 16 bytes); every digit of it is
// consumed, so an overlong number cannot leave digits behind to be read as a new command.
s32 StrWordCpy(char* dst, const char* text) {
  s32 i = 0, o = 0;
  // The result counts the characters used in the text, sign included, and 0 means no number: "+12"
  // stores "12" and returns 3. A sign without a digit behind it is not consumed and stays for
  // whatever is read next.
  if (text[0] == '+' || text[0] == '-') {
    if (text[1] < '0' || text[1] > '9') {
      dst[0] = 0;
      return 0;
    }
    if (text[0] == '-') dst[o++] = '-';
    i = 1;
  }
  if (text[i] < '0' || text[i] > '9') {
    dst[0] = 0;
    return 0;
  }
  while (text[i] >= '0' && text[i] <= '9') {
    if (o < 15) dst[o++] = text[i];
    ++i;
  }
  dst[o] = 0;
  return i;
}

// A null in `next` is what tells a missing number from a written 0, as both return 0. Overlong
// values are held to 2147483647 in either direction instead of wrapping.
s32 StrGet10Int(const char* text, const char** next) {
  char buf[16];
  s32 n = text ? StrWordCpy(buf, text) : 0;
  if (n == 0) {
    if (next) *next = nullptr;
    return 0;
  }
  const char* p = buf;
  bool neg = *p == '-';
  if (neg) ++p;
  s64 v = 0;
  for (; *p; ++p) {
    v = v * 10 + (*p - '0');
    if (v > 0x7FFFFFFFLL) v = 0x7FFFFFFFLL;
  }
  if (next) *next = text + n;
  return s32(neg ? -v : v);
}

// ---------------------------------------------------------------------------------------------
// Dispatch

void Y_AdvCmdFinish(Y_ASWORK* w, const char* to) {
  // Null means the text goes on right after the word. cmdStep is left alone here, as the look-up
  // of the next word resets it.
  w->cmdText = to ? to : w->wordEnd;
  w->cmdState = 0;
}

const char* Y_AdvCommandCheckMain(const char* text) { return Y_AdvScenarioAnalyzeCommand(text); }

// Trace of "w30": the first call finds row 20 and puts wordEnd at "30"; the second runs the
// handler's step 0, which stores 30 frames; the next 30 calls count down, and the last of them
// returns the text after the number. A row that wants parsed arguments spends one more call in
// state 2 before its handler runs.
const char* Y_AdvScenarioAnalyzeCommand(const char* text) {
  Y_ASWORK* w = Y_ASWork;
  w->cmdTable = Y_ADV_CommandFuncTbl;
  w->cmdText = text;
  switch (w->cmdState) {
    case 0: {
      s32 n = GetAdvCommandNumber(text, &w->argEnd, nullptr);
      if (n < 0) {
        // No word of the table: the byte is skipped, so the text cannot stall on it.
        // Named by its scene file, as the disc layer names its files.
        char file[CDVD_PATH_MAX] = "";
        if (!w->mtxName[0] || !H_ConvCDvdFileName(file, w->mtxName)) std::snprintf(file, sizeof file, "%s", "(no scene file)");
        std::fprintf(stderr, "vost: scene: %s: unknown command word at \"%.8s\", byte skipped\n", file, text);
        w->cmdText = text + 1;
        break;
      }
      w->cmdNumber = s16(n);
      // wordEnd is kept apart because argEnd is overwritten with the end of the number, or with
      // null, once a handler reads its own.
      w->wordEnd = w->argEnd;
      w->cmdStep = 0;
      w->cmdState = Y_ADV_CommandFuncTbl[n].argMode == 1 ? 2 : 1;
      break;
    }
    case 2:
      // A refused argument finishes the command after its arguments without running it.
      if (Y_AdvComFuncAnalyze())
        w->cmdState = 1;
      else
        Y_AdvCmdFinish(w, w->argCursor);
      break;
    case 1:
      if (w->cmdNumber >= 0 && w->cmdNumber < ADV_COMMANDS) Y_ADV_CommandFuncTbl[w->cmdNumber].func(w, w->cmdStep);
      break;
    default: w->cmdState = 0; break;
  }
  return w->cmdText;
}

// ---------------------------------------------------------------------------------------------
// Argument parse

namespace {

// Reads a number at the argument cursor; the field gets 0 when there is none.
s32 read_n(Y_ASWORK* w) {
  // Without a number the cursor does not move, so a following key test looks at the same place.
  char buf[16];
  s32 n = StrWordCpy(buf, w->argCursor);
  s32 v = 0;
  if (n) {
    w->argScan = w->argCursor + n;
    v = StrGet10Int(w->argCursor, nullptr);
  } else {
    w->argScan = nullptr;
  }
  if (w->argScan) w->argCursor = w->argScan;
  return v;
}

bool key(Y_ASWORK* w, const char* k) {
  // A key that does not match consumes nothing, so the caller can test for another one or leave
  // the text to the next command.
  size_t n = std::strlen(k);
  if (std::strncmp(w->argCursor, k, n) != 0) return false;
  w->argCursor += n;
  return true;
}

}  // namespace

// Both ends of the range are allowed. The caller must keep its old value when this returns false;
// a -1 meant for a byte is refused here instead of turning into 255. The message takes the word
// from cmdNumber, which therefore has to be a valid row.
bool Y_AdvCmdFits(const char* what, s32 v, s32 lo, s32 hi) {
  if (v >= lo && v <= hi) return true;
  std::fprintf(stderr, "vost: scene: command \"%s\": %s%s%d out of range, ignored\n",
               AdvScrCommand[Y_ASWork->cmdNumber], what, *what ? " " : "", v);
  return false;
}

namespace {

bool fits_u8(const char* what, s32 v) { return Y_AdvCmdFits(what, v, 0, 0xFF); }
bool fits_u16(const char* what, s32 v) { return Y_AdvCmdFits(what, v, 0, 0xFFFF); }
bool fits_s16(const char* what, s32 v) { return Y_AdvCmdFits(what, v, -0x8000, 0x7FFF); }

// The keys of the display and weather commands ("ds", "ef"). Without `apply` the keys are only read
// and checked: nothing is written, and `ok` is cleared by a value its field cannot keep.
const char* effect_keys(Y_ASWORK* w, const char* cursor, bool apply, bool* ok) {
  // Leaving both pointers null in the checking pass turns off the record writes below with one
  // test; writes to `w` test `apply` themselves.
  AdvChBgRecord* const ch = apply ? AdvChBg : nullptr;
  AdvBgDatRecord* const bg = apply ? AdvBgDat : nullptr;
  const char* next = nullptr;
  s32 L = StrGet10Int(cursor, &next);
  if (next) cursor = next;
  if (!fits_s16("display number", L)) *ok = false;
  s16 eff[5] = {};  // x, y, w, h, s
  // A second "x", "w" or "s" ends the command with the cursor on the repeated key, while "y" and
  // "h" may repeat and the later value counts.
  bool seenX = false, seenW = false, seenS = false;
  // Every way out goes through here, so all five values are written together and a key that was
  // not given leaves 0, not the value of an earlier command.
  auto done = [&](const char* end) {
    if (apply) {
      w->effX = eff[0];
      w->effY = eff[1];
      w->effW = eff[2];
      w->effH = eff[3];
      w->effS = eff[4];
    }
    return end;
  };
  // Changing the row here decides which handler the dispatcher runs next, since the look-up cannot
  // tell one "ds" from another.
  auto set_cmd = [&](s16 n) {
    if (apply) w->cmdNumber = n;
  };
  // Trace of "ds3ci30ch1205": the opening number 3 becomes the effect, "ci" stores 30 fade frames,
  // picks row 51 and reads on, then "ch" splits 1205 into picture 12 and pose 5 and ends the
  // command.
  for (;;) {
    const char* K = nullptr;
    s32 k = GetEffectCommand(cursor, &K, nullptr);
    if (k < 0) break;
    const char* after = nullptr;
    auto num = [&](s32* v) {
      *v = StrGet10Int(K, &after);
      return after != nullptr;
    };
    s32 v = 0;
    switch (k) {
      case 0: cursor = K; break;
      case 1: case 2: case 3: case 4: case 5: {
        if (k != 2 && k != 4) {
          bool& seen = k == 1 ? seenX : k == 3 ? seenW : seenS;
          if (seen) return done(cursor);
          seen = true;
        }
        bool got = num(&v);
        if (!fits_s16(EfCommand_Id[k], v)) *ok = false;
        // The narrowing can lose digits only in the checking pass, whose values are thrown away;
        // the applying pass runs after every value was found to fit.
        eff[k - 1] = s16(v);
        cursor = got ? after : K;
        break;
      }
      // Reading goes on after "ci", since a "ch" may follow, while "co" with a number ends the
      // command. If the number is missing, both keys are passed over without changing the row or
      // the fade length.
      case 6:  // ci
        if (num(&v)) {
          if (ch) ch->fadeFrames = v;
          if (apply) {
            w->portraitFade[0] = w->portraitFade[0] ? 0 : 2;
            w->portraitFade[1] = 1;
          }
          set_cmd(51);
          if (ch) ch->effect = s16(L);
          cursor = after;
        } else {
          cursor = K;
        }
        break;
      case 7:  // co
        if (num(&v)) {
          if (ch) {
            ch->fadeFrames = v;
            ch->effect = s16(L);
          }
          if (apply) w->portraitFade[0] = w->portraitFade[1] = 1;
          set_cmd(52);
          return done(after);
        }
        cursor = K;
        break;
      case 8:  // cn
        if (ch) ch->effect = s16(L);
        set_cmd(53);
        if (apply && ChName) Y_AdvCharaNameTaskDellProc(ChName->plate);
        return done(K);
      case 9:  // ch
        if (num(&v)) {
          if (apply) {
            w->portraitNumber = u16(v);
            w->portraitToggle ^= 1;
          }
          if (ch) {
            ch->reqChara = v / 100;
            ch->reqPose = v % 100;
            ch->effect = s16(L);
          }
          return done(after);
        }
        cursor = K;
        break;
      case 10:  // bi
        // The return value is not tested, so a missing number stores 0 frames here, unlike "ci",
        // which would keep the old length.
        num(&v);
        if (bg) {
          bg->fadeFrames = v;
          bg->effect = s16(L);
        }
        cursor = after ? after : K;
        break;
      case 11:  // bo
        {
          bool got = num(&v);
          if (bg) {
            bg->fadeFrames = v;
            bg->effect = s16(L);
          }
          set_cmd(49);
          if (got) return done(after);
          cursor = K;
        }
        break;
      case 12:  // bn
        set_cmd(50);
        if (bg) bg->effect = s16(L);
        return done(K);
      case 13:  // bg
        num(&v);
        if (bg) {
          bg->bgNumber = v;
          bg->effect = s16(L);
        }
        cursor = after ? after : K;
        break;
      case 14:
      case 15:
        // The kind is the number that opens the command, not one behind the key, and the key only
        // chooses between starting (row 46) and ending (row 47).
        if (!fits_u8("weather kind", L)) *ok = false;
        if (apply) w->imageValue = w->weatherKind = u8(L);
        set_cmd(k == 14 ? 46 : 47);
        return done(K);
      case 16:  // vt
        // Puts the row back to 48 even if an earlier key of the same command had picked another.
        set_cmd(48);
        if (num(&v)) {
          if (!fits_u8("stored view", v)) *ok = false;
          if (bg) bg->viewPreset = u8(v);
          return done(after);
        }
        cursor = K;
        break;
      default: return done(cursor);
    }
  }
  return done(cursor);
}

}  // namespace

// False refuses the whole command. Values are read into locals and stored after all of them have
// passed, so a refusal leaves the fields as they were, and argCursor already stands behind what
// was read, where the text then goes on.
bool Y_AdvComFuncAnalyze() {
  Y_ASWORK* w = Y_ASWork;
  w->argScan = w->argCursor = w->argEnd;
  if (!w->argCursor) return true;
  switch (w->cmdNumber) {
    case 86: {
      const s32 n = read_n(w);
      if (!fits_u8("dialog", n)) return false;
      w->dialogArg = u8(n);
      break;
    }
    // This and the other frame and mail arguments keep the low byte instead of refusing: 300
    // becomes 44.
    case 82: w->flagWait = u16(read_n(w) & 0xFF); break;
    case 81: w->autoMailArg = u16(read_n(w) & 0xFF); break;
    case 80: {
      const s32 row = read_n(w);
      const s32 word = key(w, "n") ? read_n(w) : w->wordArg[1];
      if (!fits_u8("glossary row", row) || !fits_u8("glossary word", word)) return false;
      w->wordArg[0] = u8(row);
      w->wordArg[1] = u8(word);
      break;
    }
    case 72: w->flashFrames = u16(read_n(w) & 0xFF); break;
    case 71: {
      // A key that is absent leaves its field and those after it as they were.
      s32 c[3] = {w->flashR, w->flashG, w->flashB};
      s32 frames = w->flashFrames;
      c[0] = read_n(w);
      if (key(w, "g")) {
        c[1] = read_n(w);
        if (key(w, "b")) {
          c[2] = read_n(w);
          if (key(w, "f")) frames = read_n(w) & 0xFF;
        }
      }
      if (!fits_u8("red", c[0]) || !fits_u8("green", c[1]) || !fits_u8("blue", c[2])) return false;
      w->flashR = u8(c[0]);
      w->flashG = u8(c[1]);
      w->flashB = u8(c[2]);
      w->flashFrames = u16(frames);
      break;
    }
    case 40: {
      const s32 item = read_n(w);
      const s32 k = key(w, "k") ? read_n(w) : w->giftKey;
      if (!fits_u16("hand-over row", item) || !fits_u8("list", k)) return false;
      w->giftItem = u16(item);
      w->giftKey = u8(k);
      break;
    }
    case 38:
    case 102: {
      // The first value has no key, hence the empty entry. The others must come in this order, and
      // the first absent one ends the reading: in "ans2f5" the missing "t" stops it after 2, the
      // other three values stay as they were, and "f5" is left in the text.
      static const char* const kKeys[4] = {"", "t", "b", "f"};
      s32 v[4] = {w->vibArg[0], w->vibArg[1], w->vibArg[2], w->vibArg[3]};
      v[0] = read_n(w);
      for (s32 i = 1; i < 4 && key(w, kKeys[i]); ++i) v[i] = read_n(w);
      for (s32 i = 0; i < 4; ++i)
        if (!fits_u16(i == 0 ? "depth" : kKeys[i], v[i])) return false;
      for (s32 i = 0; i < 4; ++i) w->vibArg[i] = u16(v[i]);
      break;
    }
    case 46: case 47: case 48: case 49: case 50: case 51: case 52: case 53: {
      bool ok = true;
      // This case returns on its own because argScan still points at the start of the arguments;
      // the shared ending below would move the cursor back there.
      w->argCursor = Y_AdvScenarioEffectAnalyzeCommand(w->argCursor, &ok);
      return ok;
    }
    default: break;
  }
  if (w->argScan) w->argCursor = w->argScan;
  return true;
}

// The keys are read once to check them; only keys whose values all fit are then applied.
const char* Y_AdvScenarioEffectAnalyzeCommand(const char* cursor, bool* ok) {
  // Which keys are met depends on the text alone, so both passes stop at the same place. That end
  // is returned for a refused command too, letting the text continue behind it.
  bool fit = true;
  const char* end = effect_keys(Y_ASWork, cursor, false, &fit);
  if (fit) effect_keys(Y_ASWork, cursor, true, &fit);
  if (ok) *ok = fit;
  return end;
}

// ---------------------------------------------------------------------------------------------
// Handlers of the text flow and scene control

namespace {

// The number after the word; a missing number finishes the command right after its word.
s32 own_number(Y_ASWORK* w) {
  // Reads from wordEnd each time, so a handler may call it again in a later step and get the same
  // number. argEnd keeps the end for finish_num, possibly several calls later.
  const char* next = nullptr;
  s32 v = StrGet10Int(w->wordEnd, &next);
  w->argEnd = next;
  return v;
}
const char* after_number(Y_ASWORK* w) {
  // Relies on own_number having run for this command. Without that call argEnd still equals
  // wordEnd from the look-up, so the digits would be taken for the next command and no message
  // would appear.
  if (!w->argEnd)
    std::fprintf(stderr, "vost: scene: command \"%s\" without its number, continued after the word\n",
                 AdvScrCommand[w->cmdNumber]);
  return w->argEnd ? w->argEnd : w->wordEnd;
}
void finish_num(Y_ASWORK* w) { Y_AdvCmdFinish(w, after_number(w)); }

}  // namespace

s32 Y_AdvCmdNumber(Y_ASWORK* w) { return own_number(w); }
void Y_AdvCmdFinishNumber(Y_ASWORK* w) { finish_num(w); }

// `values` needs room for nkeys + 1 numbers, the first being the one without a key. With the
// single key "n", the text "5n7" gives 5 and 7 and returns 1. Keys must follow the given order and
// reading stops at the first absent one; the rest become 0 instead of keeping older values. A key
// without a number still counts as found.
s32 Y_AdvCmdKeyedArgs(Y_ASWORK* w, const char* const* keys, s32 nkeys, s32* values, const char** end) {
  const char* next = nullptr;
  values[0] = StrGet10Int(w->wordEnd, &next);
  const char* p = next ? next : w->wordEnd;
  s32 found = 0;
  for (s32 i = 0; i < nkeys; ++i) values[1 + i] = 0;
  for (s32 i = 0; i < nkeys; ++i) {
    size_t n = std::strlen(keys[i]);
    if (std::strncmp(p, keys[i], n) != 0) break;
    values[1 + i] = StrGet10Int(p + n, &next);
    p = next ? next : p + n;
    ++found;
  }
  *end = p;
  return found;
}

// Runs for "edon"; "edoff" runs Y_ADV_CMDFUNC_END_SECOND, which clears the same flag. Despite the
// names, neither ends the scene here.
void Y_ADV_CMDFUNC_END(Y_ASWORK* w, s8) {
  w->inputPending = 1;
  Y_AdvCmdFinish(w, nullptr);
}
void Y_ADV_CMDFUNC_END_SECOND(Y_ASWORK* w, s8) {
  w->inputPending = 0;
  Y_AdvCmdFinish(w, nullptr);
}

void Y_ADV_CMDFUNC_SCENARIO_NUM(Y_ASWORK* w, s8) {
  s32 n = own_number(w);
  GeneralGameData* g = GetGeneralGameDataPtr();
  // Both halves are kept in 16 bits (and saved): a number whose halves do not fit is refused, not
  // kept as another scene.
  if (Y_AdvCmdFits("scene", n, 0, 0xFFFF * 100 + 99)) {
    // Scene 12345 is kept as 123 and 45. The largest number accepted, 6553599, gives 65535 and 99.
    g->scnHi = u16(n / 100);
    g->scnLo = u16(n % 100);
  }
  finish_num(w);
}

// Chooses the next game sequence from a fixed set of numbers. Any other number leaves the choice
// as it was, and 800 also sets the part of the day.
void Y_AdvSetBtlNum(s32 n) {
  switch (n) {
    case 900: H_SetNextGmSeq(8); break;
    case 800:
      H_SetNextGmSeq(3);
      GetGeneralGameDataPtr()->daypart = 1;
      break;
    case 700: H_SetNextGmSeq(2); break;
    case 600: H_SetNextGmSeq(10); break;
    case 500: H_SetNextGmSeq(6); break;
    case 400: H_SetNextGmSeq(0); break;
    case 300: H_SetNextGmSeq(13); break;
    default: break;
  }
}

void Y_ADV_CMDFUNC_SETBTLNUM(Y_ASWORK* w, s8 step) {
  if (step == 0) {
    Y_AdvSetBtlNum(own_number(w));
    // Any step other than 0 finishes the command on the next call. argEnd from the read above must
    // survive until then.
    w->cmdStep = 11;
    return;
  }
  finish_num(w);
}

// Moves the calendar on by one day. The day is raised before the test, so 30 April becomes 31,
// exceeds 30 and turns into 1 May; 31 December wraps to month 1. February has 29 days whatever the
// year, and no year is counted here.
void Y_ADV_CMDFUNC_DAY(Y_ASWORK* w, s8) {
  GeneralGameData* g = GetGeneralGameDataPtr();
  s32 m = g->month;
  s32 len = (m == 4 || m == 6 || m == 9 || m == 11) ? 30 : m == 2 ? 29 : 31;
  ++g->mday;
  if (g->mday > len) {
    g->mday = 1;
    ++g->month;
    if (g->month >= 13) g->month = 1;
  }
  Y_AdvCmdFinish(w, nullptr);
}

// Takes two calls: the first only sets the step, the second starts the line count of the page
// again and hands over to phase 1.
void Y_ADV_CMDFUNC_CLAUSE(Y_ASWORK* w, s8 step) {
  if (step == 0) {
    w->cmdStep = 11;
    return;
  }
  w->phaseState = 1;
  w->pageLine = 0;
  Y_AdvCmdFinish(w, nullptr);
}

// "[" and "(" only trace; they move past their word so that a text holding one cannot stall.
void Y_ADV_CMDFUNC_NAMEMES(Y_ASWORK* w, s8) {
  std::printf("%s[\n", "名前"_sj.c_str());
  Y_AdvCmdFinish(w, nullptr);
}
void Y_ADV_CMDFUNC_RUBY(Y_ASWORK* w, s8) {
  std::printf("%s", "ルビ\n"_sj.c_str());
  Y_AdvCmdFinish(w, nullptr);
}

void Y_ADV_CMDFUNC_PARAGRAPH(Y_ASWORK* w, s8) {
  ++w->pageLine;
  Y_AdvCmdFinish(w, nullptr);
}

void Y_ADV_CMDFUNC_WAIT(Y_ASWORK* w, s8 step) {
  if (step == 0) {
    s32 n = own_number(w);
    if (n >= 1) {
      // waitFrames has 16 bits, so a longer wait is held to 32767 frames instead of turning
      // negative and ending at once.
      w->waitFrames = s16(n > 0x7FFF ? 0x7FFF : n);
      w->cmdStep = 2;
    } else {
      w->cmdStep = 1;
    }
    return;
  }
  // Reached when the number is missing or below 1: the phase goes to 11 and no frames are counted.
  // The command is finished by hand because finish_num would report a bare "w" as lacking its
  // number.
  if (step == 1) {
    w->phaseState = 11;
    Y_AdvCmdFinish(w, w->argEnd ? w->argEnd : w->wordEnd);
    return;
  }
  if (--w->waitFrames < 1) Y_AdvCmdFinish(w, w->argEnd);
}
void Y_ADV_CMDFUNC_WAITNUM(Y_ASWORK* w, s8 step) { Y_ADV_CMDFUNC_WAIT(w, step); }

void Y_ADV_CMDFUNC_CLEAN(Y_ASWORK* w, s8 step) {
  if (step == 0) {
    w->bgEffectFlag = 0;
    w->cmdStep = 11;
    return;
  }
  Y_AdvCmdFinish(w, nullptr);
}

namespace {
// Prints the word and moves past it; the words using this change no other scene state.
void trace_only(Y_ASWORK* w, const char* what) {
  std::printf("%s\n", what);
  Y_AdvCmdFinish(w, nullptr);
}
}  // namespace
void Y_ADV_CMDFUNC_SURNAME(Y_ASWORK* w, s8) { trace_only(w, "pm"); }
void Y_ADV_CMDFUNC_NAME(Y_ASWORK* w, s8) { trace_only(w, "pn"); }
void Y_ADV_CMDFUNC_PM1(Y_ASWORK* w, s8) { trace_only(w, "pm1"); }
void Y_ADV_CMDFUNC_PMY1(Y_ASWORK* w, s8) { trace_only(w, "pmy1"); }
void Y_ADV_CMDFUNC_PN1(Y_ASWORK* w, s8) { trace_only(w, "pn1"); }
void Y_ADV_CMDFUNC_PNYH(Y_ASWORK* w, s8) { trace_only(w, "pnyh"); }
void Y_ADV_CMDFUNC_NAMETBL(Y_ASWORK* w, s8) { trace_only(w, "pr"); }
void Y_ADV_CMDFUNC_PLACE(Y_ASWORK* w, s8) { trace_only(w, "{"); }

void Y_ADV_CMDFUNC_FOGDISP(Y_ASWORK* w, s8) {
  w->backdropState = 2;
  Y_AdvCmdFinish(w, nullptr);
}
// Asks for backdrop state 4, then holds the text until the state reads 5. This handler does not
// write 5 itself, so whatever runs the backdrop has to get there for the scene to go on.
void Y_ADV_CMDFUNC_FOGNOTDISP(Y_ASWORK* w, s8 step) {
  if (step == 0) {
    w->backdropState = 4;
    w->cmdStep = 1;
  } else if (step == 1) {
    if (w->backdropState == 5) w->cmdStep = 11;
  } else {
    Y_AdvCmdFinish(w, nullptr);
  }
}
void Y_ADV_CMDFUNC_FOGCOLORDEPTH(Y_ASWORK* w, s8) {
  s32 n = u8(own_number(w));
  // Must compare before the level is overwritten on the next line. From level 80, a 40 gives state
  // 2, while 80 or more gives state 1. The number is cut to a byte first.
  w->backdropState = n < w->backdropLevel ? 2 : 1;
  w->backdropLevel = w->backdropTarget = s16(n);
  std::printf("フォグの濃さを調整 = %d\n"_sj, n);
  finish_num(w);
}
void Y_ADV_CMDFUNC_MESCOLOR(Y_ASWORK* w, s8) {
  w->msgColour = u8(own_number(w));
  if (w->msgColour > 2) w->msgColour = 0;  // three colours in the table
  std::printf("メッセージカラー変更 : %d\n"_sj, w->msgColour);
  finish_num(w);
}
// Prints the value and goes on after it without storing it; the handler for "tf" below works the
// same way.
void Y_ADV_CMDFUNC_MESDSP(Y_ASWORK* w, s8) {
  s32 n = s8(own_number(w));
  std::printf("メッセージのディレイスピード = %d\n"_sj, n);
  finish_num(w);
}
void Y_ADV_CMDFUNC_MESFSP(Y_ASWORK* w, s8) {
  s32 n = s8(own_number(w));
  std::printf("メッセージのフェードスピード = %d\n"_sj, n);
  finish_num(w);
}
void Y_ADV_CMDFUNC_COMPULSION_MES(Y_ASWORK* w, s8) {
  // Just the low byte counts, so 256 acts like 0. A nonzero value holds input and turns auto mode
  // off; 0 releases the input but does not turn auto mode on again.
  w->forcedText = s16(own_number(w) & 0xFF);
  if (w->forcedText) {
    w->forcedTextOn = 1;
    w->inputPending = 1;
    w->autoMode = 0;
  } else {
    w->forcedTextOn = 0;
    w->inputPending = 0;
  }
  finish_num(w);
}
// Sets the same backdrop state as "fq" but does not wait for it to be reached.
// Y_ADV_CMDFUNC_SCREEN_RECLEAN clears the flag alone and leaves the backdrop state as it is.
void Y_ADV_CMDFUNC_SCREEN_CLEAN(Y_ASWORK* w, s8) {
  w->screenClean = 1;
  w->backdropState = 4;
  Y_AdvCmdFinish(w, nullptr);
}
void Y_ADV_CMDFUNC_SCREEN_RECLEAN(Y_ASWORK* w, s8) {
  w->screenClean = 0;
  Y_AdvCmdFinish(w, nullptr);
}
// The row of "mailon" runs the handler named MAILOFF and the other way round; both move past their
// word so that the text goes on.
void Y_ADV_CMDFUNC_MAILOFF(Y_ASWORK* w, s8) {
  w->mailIconHold = 1;
  Y_AdvCmdFinish(w, nullptr);
}
void Y_ADV_CMDFUNC_MAILON(Y_ASWORK* w, s8) {
  w->mailIconHold = 0;
  Y_AdvCmdFinish(w, nullptr);
}
void Y_ADV_CMDFUNC_SCREFFECTSEND(Y_ASWORK* w, s8) {
  s32 n = own_number(w);
  // Tested before the narrowing to 16 bits, which would turn 65537 into flag 1. A number outside
  // the flags is skipped, and the text still goes on after it.
  if (n >= 0 && n < ST_GAME_FLAGS) SetGameFlag(u16(n), kSrc, __LINE__);
  finish_num(w);
}
void Y_ADV_CMDFUNC_ADV_FLAG_OFF(Y_ASWORK* w, s8) {
  s32 n = own_number(w);
  if (n >= 0 && n < ST_GAME_FLAGS) ClrGameFlag(u16(n), kSrc, __LINE__);
  finish_num(w);
}

namespace {
// A slot counts as free once its process no longer exists, whatever effSlotActive says, so a
// script that ended by itself makes room without "escstop". The result is -1 when both are
// running.
s32 EffectTaskSearch(Y_ASWORK* w) {
  for (s32 i = 0; i < 2; ++i)
    if (!existProcess(static_cast<ProcessRecord*>(w->effSlotProc[i]))) return i;
  return -1;
}
}  // namespace

void Y_ADV_CMDFUNC_SCREFFECTSTART(Y_ASWORK* w, s8) {
  s32 n = own_number(w);
  ClrGameFlag(2800, kSrc, __LINE__);
  w->effSlot = s16(EffectTaskSearch(w));
  if (w->effSlot >= 0) {
    s32 s = w->effSlot;
    // This number is what "escstop" later searches by. With both slots taken, the script is not
    // started and the text goes on after a trace.
    w->effSlotNumber[s] = n;
    ProcessRecord* p = start_Y_AdvEffectScriptProc(nullptr, n);
    w->effSlotProc[s] = p;
    if (p && Y_ReScriptReadStat(p) == 0) Y_ScriptReadCommand(p);
    w->effSlotActive[s] = 1;
  } else {
    std::printf("%s", "エフェクトタスクに空きがありません\n"_sj.c_str());
  }
  finish_num(w);
}

void Y_ADV_CMDFUNC_SCREFFECTEND(Y_ASWORK* w, s8) {
  s32 n = own_number(w);
  for (s32 s = 0; s < 2; ++s) {
    // Stops the first slot holding this number, so a script started twice needs two "escstop"
    // commands. A script that has already ended is not killed, but its slot is still cleared.
    if (w->effSlotNumber[s] != n) continue;
    if (existProcess(static_cast<ProcessRecord*>(w->effSlotProc[s])))
      killProcess(static_cast<ProcessRecord*>(w->effSlotProc[s]));
    w->effSlotProc[s] = nullptr;
    w->effSlotNumber[s] = 0;
    w->effSlotActive[s] = 0;
    break;
  }
  finish_num(w);
}

void Y_ADV_CMDFUNC_ADV_EFF_WAIT(Y_ASWORK* w, s8) {
  // The flag is cleared as it is seen, so a later wait on the same flag waits for a new signal.
  // Since arguments were parsed beforehand, the text goes on from argCursor, not from argEnd.
  if (ChkGameFlag(w->flagWait, kSrc, __LINE__)) {
    ClrGameFlag(w->flagWait, kSrc, __LINE__);
    Y_AdvCmdFinish(w, w->argCursor);
    w->cmdStep = 0;
    return;
  }
  // Only a running effect script sets the flag: with none left the wait could never end.
  bool running = false;
  for (void* p : w->effSlotProc) running = running || existProcess(static_cast<ProcessRecord*>(p));
  if (!running) {
    std::fprintf(stderr, "vost: scene: afew %d waits with no effect script running, continued\n", w->flagWait);
    Y_AdvCmdFinish(w, w->argCursor);
  }
}

// Takes four calls, through steps 0, 2, 3 and 11. Step 2 stores the number as the input kind; step
// 3 reads it again to fill the answer map. Without AdvEmo the steps still pass, so the text does
// not stall.
void Y_ADV_CMDFUNC_EMOTIONSP(Y_ASWORK* w, s8 step) {
  static const u8 kAll[9] = {0, 8, 1, 6, 4, 7, 5, 2, 3};
  static const u8 kDefault[8] = {8, 1, 2, 3, 7, 5, 6, 4};
  if (step == 0) {
    w->cmdStep = 2;
  } else if (step == 2) {
    s32 n = own_number(w);
    if (AdvEmo) AdvEmo->inputKind = s8(n);
    w->cmdStep = 3;
  } else if (step == 3) {
    const char* next = nullptr;
    s32 n = StrGet10Int(w->wordEnd, &next);
    if (AdvEmo) {
      // 0 copies the default order, while 1 to 8 fill all eight places with a single answer: 3
      // gives eight times kAll[3], which is 6. Other numbers leave the map alone. Entry 0 of kAll
      // is not used, as 0 is handled first.
      if (n == 0)
        std::memcpy(AdvEmo->answerMap, kDefault, 8);
      else if (n >= 1 && n <= 8)
        std::memset(AdvEmo->answerMap, kAll[n], 8);
    }
    w->cmdStep = 11;
  } else {
    finish_num(w);
  }
}

void Y_ADV_EFFCMDFUNC_CLEAR_END(Y_ASWORK* w, s8 step) {
  if (step == 0) {
    w->screenClean = 1;
    w->backdropState = 4;
    w->inputPending = 1;
    if (ChName) Y_AdvCharaNameTaskDellProc(ChName->plate);
    // cmdTask holds a single handle, so a task still running there is ended before the handle is
    // replaced.
    if (existProcess(static_cast<ProcessRecord*>(w->cmdTask))) killProcess(static_cast<ProcessRecord*>(w->cmdTask));
    w->cmdTask = startH_ClearDataSave(nullptr);
    w->cmdStep = 1;
  } else if (step == 1) {
    // The text is held here until the save task has ended by itself. The last step then drops the
    // handle, releases the input and lifts the clean screen, but leaves the backdrop state set in
    // step 0.
    if (!existProcess(static_cast<ProcessRecord*>(w->cmdTask))) w->cmdStep = 11;
  } else {
    w->cmdTask = nullptr;
    w->inputPending = 0;
    w->screenClean = 0;
    Y_AdvCmdFinish(w, nullptr);
    w->cmdStep = 0;
  }
}

// The word holds the text and does nothing else; a scene that reached it could never go on, so it
// moves past its word with a trace and the owner of the scene decides what follows.
void Y_ADV_EFFCMDFUNC_NEXT_TITLE(Y_ASWORK* w, s8) {
  std::fprintf(stderr, "vost: scene: gotitle holds the text for ever, continued after it\n");
  Y_AdvCmdFinish(w, nullptr);
}

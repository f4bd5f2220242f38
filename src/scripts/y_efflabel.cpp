// Labels, jumps and conditions of the effect scripts: label statements and jumps through the label
// cache, the one-action flag test, flag statements, the jumps armed on a button or a game flag and the
// jump to one of several labels at random.
#include <cstring>

#include "adventure/y_advscript.h"
#include "core/hh_pad.h"
#include "scripts/y_effscript.h"
#include "state/vost_dat.h"

u8 RandomJumpPick;

namespace {
const char kSrc[] = "y_efflabel.c";

// Characters of the name at p up to the stop character (or the text's end).
s32 name_length(const char* p, char stop) {
  s32 n = 0;
  while (p && p[n] && p[n] != stop) ++n;
  return n;
}

// Moves the command cursor by n characters, never past the text's end.
void advance(EffectScriptWork* w, s32 n) {
  while (n-- > 0 && *w->cmd) ++w->cmd;
}

// The name at the command cursor copied into the work's buffer; its length in the text in *len.
const char* read_name(EffectScriptWork* w, char stop, s32* len) {
  *len = name_length(w->cmd, stop);
  return ReJumpName(w, stop == '}');
}

// Label number of a name as long as it stands in the text (a name longer than any label matches none).
s32 label_of(const EffectScriptWork* w, const char* name, s32 len) {
  if (len > EFF_LABEL_MAX) return -1;
  return Y_EffLabelNumber(w, name);
}

const u16 kKeyMask[11] = {
    PAD_CIRCLE | PAD_CROSS | PAD_TRIANGLE | PAD_SQUARE | PAD_L1 | PAD_R1 | PAD_L2 | PAD_R2 | PAD_START | PAD_SELECT,
    PAD_START,
    PAD_SELECT,
    PAD_CIRCLE,
    PAD_TRIANGLE,
    PAD_SQUARE,
    PAD_CROSS,
    PAD_R1,
    PAD_L1,
    PAD_R2,
    PAD_L2,
};

#define KW(s) {s, s32(sizeof(s) - 1)}
const EffKeyword ConditinalSentence[3] = {KW("JMP#"), KW("FLAG_ON"), KW("FLAG_OFF")};
#undef KW

// A flag number of the flag table. Numbers have 32 bits and flags 16: one past the table, also one
// that would wrap to a flag of it, is no flag.
bool game_flag(EffectScriptWork* w, s32 n, const char* tag) {
  if (n >= 0 && n < ST_GAME_FLAGS) return true;
  Y_EffTrace(w, "%s: flag %d is not in the flag table (0 to %d)\n", tag, n, ST_GAME_FLAGS - 1);
  return false;
}

void jump_to(EffectScriptWork* w, const char* at) {
  w->cmd = w->stmtStart = at;
  w->firstStep = 0;
  w->secondStep = 0;
  w->state = 0;
}

}  // namespace

char* ReJumpName(EffectScriptWork* w, u8 ifFlag) {
  std::memset(w->labelBuf, 0, sizeof w->labelBuf);
  const char stop = ifFlag ? '}' : ',';
  for (s32 i = 0; w->cmd && w->cmd[i] && w->cmd[i] != stop && i < EFF_LABEL_MAX; ++i) w->labelBuf[i] = w->cmd[i];
  return w->labelBuf;
}

s32 Y_EffLabelNumber(const EffectScriptWork* w, const char* name) {
  if (!w->esfFirst) return -1;
  const size_t len = std::strlen(name);
  for (u32 i = 0; i < w->labelCount; ++i) {
    const u8* e = ReEsfHeaderTop(w->esfFirst, s32(i));
    if (e[0] == len && std::memcmp(e + 1, name, len) == 0) return s32(i);
  }
  return -1;
}

const char* Y_EffFindLabelText(const EffectScriptWork* w, const char* name) {
  if (!w->textBase) return nullptr;
  const size_t len = std::strlen(name);
  if (len == 0) return nullptr;
  // The text ends at its first zero byte, checked when it was loaded: the search ends there.
  for (const char* p = w->textBase; (p = std::strchr(p, ':')) != nullptr; ++p) {
    if (std::strncmp(p + 1, name, len) != 0) continue;
    if (size_t(name_length(p + 1, ',')) == len) return p;
  }
  return nullptr;
}

s32 Y_IF_MATTER_CHECK(EffectScriptWork* w, const char* text, const char** arg, char* copy) {
  for (s32 i = 0; i < 3; ++i)
    if (text && std::strncmp(text, ConditinalSentence[i].word, size_t(ConditinalSentence[i].length)) == 0) {
      w->cmd = text + ConditinalSentence[i].length;
      if (arg) *arg = w->cmd;
      if (copy) std::memcpy(copy, ConditinalSentence[i].word, size_t(ConditinalSentence[i].length) + 1);
      return i;
    }
  if (arg) *arg = nullptr;
  return -1;
}

void Y_ADV_CMDFUNC_EFFECT_JUMPOS(EffectScriptWork* w, u8) {
  s32 len = 0;
  const char* name = read_name(w, ',', &len);
  const s32 n = label_of(w, name, len);
  if (n >= 0) {
    w->labels[n].passed = 1;
    advance(w, ReEsfHeaderTop(w->esfFirst, n)[0] + 1);
    w->labels[n].pos = u32(w->cmd - w->textBase);
  } else {
    // A label the index lacks marks nothing; the text goes on after its name.
    Y_EffTrace(w, "label \"%s\" is not in the label index\n", name);
    advance(w, len + 1);
  }
  Y_EffFinish(w);
}

void Y_ADV_CMDFUNC_EFFECT_JUMP(EffectScriptWork* w, u8) {
  const char stop = w->ifJump ? '}' : ',';
  s32 len = 0;
  const char* name = read_name(w, stop, &len);
  const s32 n = label_of(w, name, len);
  if (n < 0) {
    Y_EffTrace(w, "jump to \"%s\", which is not in the label index, not taken\n", name);
    advance(w, len + 1);
    Y_EffFinish(w);
    return;
  }
  if (!w->labels[n].passed) {
    // The text does not change: a label searched for in vain is not searched for again.
    const char* at = w->labels[n].absent ? nullptr : Y_EffFindLabelText(w, name);
    if (!at) {
      w->labels[n].absent = 1;
      Y_EffTrace(w, "jump to \"%s\", which is not in the text, not taken\n", name);
      advance(w, len + 1);
      Y_EffFinish(w);
      return;
    }
    w->labels[n].pos = u32(at - w->textBase);
  }
  jump_to(w, w->textBase + w->labels[n].pos);
}

void Y_ADV_CMDFUNC_EFFECT_IF(EffectScriptWork* w, u8) {
  if (std::strncmp(w->cmd, "(F", 2) == 0) {
    advance(w, 2);
    const s32 flag = Y_EffNum(w);
    Y_EffSep(w);
    s32 cond = -1;
    // A flag past the table reads as clear, as the table's own test has it.
    if (std::strncmp(w->cmd, "ON)", 3) == 0) {
      advance(w, 4);
      cond = game_flag(w, flag, "IF") && ChkGameFlag(u16(flag), kSrc, __LINE__) ? 1 : 0;
    } else if (std::strncmp(w->cmd, "OFF)", 4) == 0) {
      advance(w, 5);
      cond = game_flag(w, flag, "IF") && ChkGameFlag(u16(flag), kSrc, __LINE__) ? 0 : 1;
    }
    if (cond >= 0) {
      const s32 action = Y_IF_MATTER_CHECK(w, w->cmd, nullptr, nullptr);
      if (cond == 1) {
        if (action == 0) {
          w->ifJump = 1;
          Y_ADV_CMDFUNC_EFFECT_JUMP(w, 0);
          w->ifJump = 0;
          return;
        }
        if (action == 1 || action == 2) {
          const s32 n = Y_EffNum(w);
          if (w->arg && game_flag(w, n, action == 1 ? "IF FLAG_ON" : "IF FLAG_OFF")) {
            if (action == 1)
              SetGameFlag(u16(n), kSrc, __LINE__);
            else
              ClrGameFlag(u16(n), kSrc, __LINE__);
          }
          // The action's closing brace is part of the IF.
          if (*w->cmd == '}') ++w->cmd;
        }
      } else {
        while (*w->cmd && *w->cmd != '}') ++w->cmd;
        if (*w->cmd == '}') ++w->cmd;
      }
    }
  }
  Y_EffFinish(w);
}

void Y_ADV_CMDFUNC_EFFECT_FLAG_ON(EffectScriptWork* w, u8) {
  const s32 n = Y_EffNum(w);
  if (game_flag(w, n, "FLAG_ON")) SetGameFlag(u16(n), kSrc, __LINE__);
  Y_EffFinish(w);
}

void Y_ADV_CMDFUNC_EFFECT_FLAG_OFF(EffectScriptWork* w, u8) {
  const s32 n = Y_EffNum(w);
  if (game_flag(w, n, "FLAG_OFF")) ClrGameFlag(u16(n), kSrc, __LINE__);
  Y_EffFinish(w);
}

void Y_ADV_CMDFUNC_EFFECT_KEY_SET(EffectScriptWork* w, u8) {
  s32 len = 0;
  const char* name = read_name(w, ',', &len);
  if (label_of(w, name, len) >= 0) {
    if (const char* at = Y_EffFindLabelText(w, name)) w->keyTarget = at;
  } else {
    Y_EffTrace(w, "KEY_SET# to \"%s\", which is not in the label index; the earlier target stays\n", name);
  }
  advance(w, len + 1);
  w->keyArmed = 1;
  // A code past 8 bits is no button (its low byte would be one).
  const s32 code = Y_EffNum(w);
  w->keyCode = code >= 0 && code <= 0xFF ? u8(code) : u8(0xFF);
  Y_EffFinish(w);
}

void Y_ADV_CMDFUNC_RANDOM_LJUMP(EffectScriptWork* w, u8) {
  const char* cand[5] = {};
  for (s32 i = 0; i < 5; ++i) {
    s32 len = 0;
    const char* name = read_name(w, ',', &len);
    if (label_of(w, name, len) >= 0) cand[i] = Y_EffFindLabelText(w, name);
    advance(w, len + (i < 4 ? 2 : 1));
  }
  const s32 count = Y_EffNum(w);
  if (count < 1 || count > 5) {
    Y_EffTrace(w, "R_JUMP# with %d labels to choose from (1 to 5), not taken\n", count);
    Y_EffFinish(w);
    return;
  }
  RandomJumpPick = u8(EffRand() % count);
  if (!cand[RandomJumpPick]) {
    Y_EffTrace(w, "R_JUMP# chose label %u, which is not in the label index or the text, not taken\n", RandomJumpPick);
    Y_EffFinish(w);
    return;
  }
  jump_to(w, cand[RandomJumpPick]);
}

void Y_ADV_CMDFUNC_COMPULSION_JUMP(EffectScriptWork* w, u8) {
  s32 len = 0;
  const char* name = read_name(w, ',', &len);
  const char* at = len <= EFF_LABEL_MAX ? Y_EffFindLabelText(w, name) : nullptr;
  advance(w, len + 1);
  const s32 flag = Y_EffNum(w);
  if (at && !game_flag(w, flag, "COMP_SET#")) {
    // Not armed; an earlier target stays, as for a label not in the text.
  } else if (at) {
    w->compTarget = at;
    w->compFlag = s16(flag);
  } else {
    Y_EffTrace(w, "COMP_SET# to \"%s\", which is not in the text, not armed\n", name);
  }
  Y_EffFinish(w);
}

void KeySetJumpAction(EffectScriptWork* w) {
  if (w->state >= 5 || !w->keyArmed || !w->keyTarget || w->keyCode > 10) return;
  if (padinfo[0].pressed & kKeyMask[w->keyCode]) jump_to(w, w->keyTarget);
}

// Once the script has ended its text may be gone: the armed jump fires only while it runs.
void Y_EffCompulsionJumpAction(EffectScriptWork* w) {
  if (w->compFlag < 0 || w->state >= 5 || !w->compTarget) return;
  if (ChkGameFlag(u16(w->compFlag), kSrc, __LINE__) == 1) {
    jump_to(w, w->compTarget);
    w->compFlag = -1;
  }
}

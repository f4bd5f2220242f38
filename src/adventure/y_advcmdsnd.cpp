// The scene commands that are heard and felt: music, system sounds, the six scene sound slots,
// voices with their waits, greeting and parting voices, movies and controller vibration.
#include <cstdio>

#include "adventure/y_advcmdfunc.h"
#include "adventure/y_advmes.h"
#include "adventure/y_advscript.h"
#include "adventure/y_advse.h"
#include "core/h_sfdplay.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/vosttask.h"
#include "dungeon/pending.h"
#include "state/vost_dat.h"

namespace {

constexpr const char* kSrc = "y_advcmdsnd.c";
constexpr s32 SE_BANK_SLOTS = 6;
constexpr u16 FLAG_MOVIE = 2500;

ProcessRecord* proc(void* p) { return static_cast<ProcessRecord*>(p); }

void hide_plate() {
  if (ChName) Y_AdvCharaNameTaskDellProc(ChName->plate);
}

// The music commands do their work in the first call and move on in the second. A number past the
// byte its field keeps (`lo` to `hi`) is refused with a line, not wrapped to another music or fade.
template <typename F>
void music_command(Y_ASWORK* w, s8 step, s32 lo, s32 hi, F work) {
  if (step == 0) {
    const s32 n = Y_AdvCmdNumber(w);
    if (!Y_AdvCmdFits("", n, lo, hi)) {
      Y_AdvCmdFinishNumber(w);
      return;
    }
    work(n);
    w->cmdStep = 11;
    return;
  }
  Y_AdvCmdFinishNumber(w);
}
constexpr s32 S8_LO = -0x80, S8_HI = 0x7F;

// A keyed argument that a command needs is missing: the scene would stand still on the command for
// good, so the text goes on after what could be read.
void missing_key(Y_ASWORK* w, const char* key, const char* end) {
  std::fprintf(stderr, "vost: scene: command \"%s\" without \"%s\", continued after it\n", AdvScrCommand[w->cmdNumber],
               key);
  Y_AdvCmdFinish(w, end);
}

bool bank_slot_ok(Y_ASWORK* w, s32 slot, const char* end) {
  if (slot >= 0 && slot < SE_BANK_SLOTS) return true;
  std::fprintf(stderr, "vost: scene: command \"%s\" names sound slot %d of 0-5, ignored\n", AdvScrCommand[w->cmdNumber],
               slot);
  Y_AdvCmdFinish(w, end);
  return false;
}

// A number, then `key` and its value ("si"/"so": slot, "se" sound; "sbi"/"sbo": frames, "bk" slot).
bool number_and_key(Y_ASWORK* w, const char* key, s32* first, s32* second, const char** end) {
  const char* const keys[] = {key};
  s32 v[2];
  if (Y_AdvCmdKeyedArgs(w, keys, 1, v, end) < 1) {
    missing_key(w, key, *end);
    return false;
  }
  *first = v[0];
  *second = v[1];
  return true;
}

// The system sound commands read their slot and sound in the second call and finish there.
template <typename F>
void sys_se_command(Y_ASWORK* w, s8 step, F work) {
  if (step == 0) {
    w->cmdStep = 1;
    return;
  }
  s32 slot, sound;
  const char* end;
  if (!number_and_key(w, "se", &slot, &sound, &end)) return;
  work(slot, sound);
  Y_AdvCmdFinish(w, end);
}

bool bank_args(Y_ASWORK* w, s32* frames, s32* slot, const char** end) {
  return number_and_key(w, "bk", frames, slot, end) && bank_slot_ok(w, *slot, *end);
}

// Waits until the scene sound `number` has ended.
void wait_sound(Y_ASWORK* w, s32 number, const char* end) {
  if (ChkSe(NumTOSeNum(number))) Y_AdvCmdFinish(w, end);
}

}  // namespace

// ---- music ----

void Y_ADV_CMDFUNC_BGM_READ(Y_ASWORK* w, s8 step) {
  music_command(w, step, S8_LO, S8_HI, [w](s32 n) { w->bgmNumber = s8(n); });
}
void Y_ADV_CMDFUNC_BGM_PLAY(Y_ASWORK* w, s8 step) {
  music_command(w, step, S8_LO, S8_HI, [w](s32 n) {
    w->bgmFadeIn = s8(n);
    FadeInBgm(w->bgmNumber, w->bgmFadeIn);
    w->bgmPlaying = 1;
  });
}
void Y_ADV_CMDFUNC_BGM_STOP(Y_ASWORK* w, s8 step) {
  music_command(w, step, S8_LO, S8_HI, [w](s32 n) {
    w->bgmFadeOut = s8(n);
    if (w->bgmPlaying == 1) {
      FadeOutBgm(w->bgmFadeOut);
      w->bgmPlaying = 0;
    }
  });
}
void Y_ADV_CMDFUNC_BGM_PAUSE(Y_ASWORK* w, s8 step) {
  music_command(w, step, S8_LO, S8_HI, [w](s32 n) {
    w->bgmFadeOut = s8(n);
    PauseBgm();
  });
}
void Y_ADV_CMDFUNC_BGM_REPLAY(Y_ASWORK* w, s8 step) {
  music_command(w, step, S8_LO, S8_HI, [w](s32 n) {
    w->bgmFadeIn = s8(n);
    RePlayBgm();
  });
}
void Y_ADV_CMDFUNC_BGM_TEMPO(Y_ASWORK* w, s8 step) {
  music_command(w, step, 0, 0xFF, [w](s32 n) { w->bgmTempo = u8(n); });
}

// ---- system sounds and scene sound slots ----

void Y_ADV_CMDFUNC_SYS_SE_PLAY(Y_ASWORK* w, s8 step) {
  sys_se_command(w, step, [w](s32 slot, s32 sound) {
    w->sysSePlaySlot = u8(slot);
    w->sysSeNumber = s8(sound);
    ReqSe(u8(sound));
  });
}

void Y_ADV_CMDFUNC_SYS_SE_STOP(Y_ASWORK* w, s8 step) {
  sys_se_command(w, step, [w](s32 slot, s32 sound) {
    w->sysSeStopSlot = u8(slot);
    w->sysSeNumber = s8(sound);
    StopSe(w->sysSeNumber);
  });
}

void Y_ADV_CMDFUNC_SE_READ(Y_ASWORK* w, s8 step) {
  static const char* const kKeys[] = {"se"};
  s32 v[2];
  const char* end;
  s32 found = Y_AdvCmdKeyedArgs(w, kKeys, 1, v, &end);
  if (step == 0) {
    if (found == 1 && bank_slot_ok(w, v[0], end)) w->seBank[v[0]] = v[1];
    if (w->cmdState == 0) return;  // refused: already finished
    w->cmdStep = 11;
    return;
  }
  Y_AdvCmdFinish(w, end);
}

namespace {
// "sbi" and "sbo": the slot's sound faded in or out over the frames, in the second call.
void slot_sound(Y_ASWORK* w, s8 step, void (*fade)(s32 number, s32 frames)) {
  s32 frames, slot;
  const char* end;
  if (step == 0) {
    w->cmdStep = 1;
  } else if (step == 1) {
    if (!bank_args(w, &frames, &slot, &end)) return;
    fade(w->seBank[slot], frames);
    w->cmdStep = 11;
  } else if (bank_args(w, &frames, &slot, &end)) {
    Y_AdvCmdFinish(w, end);
  }
}
}  // namespace

void Y_ADV_CMDFUNC_SE_PLAY(Y_ASWORK* w, s8 step) { slot_sound(w, step, Y_AdvSeFadePlay); }
void Y_ADV_CMDFUNC_SE_STOP(Y_ASWORK* w, s8 step) { slot_sound(w, step, Y_AdvSeFadeStop); }

// Only slot 0 is waited for, whichever slot played last.
void Y_ADV_CMDFUNC_SE_END_CHECK(Y_ASWORK* w, s8) { wait_sound(w, w->seBank[0], nullptr); }

// ---- voices ----

void Y_ADV_CMDFUNC_VOICE_START(Y_ASWORK* w, s8) {
  w->voiceNumber = Y_AdvCmdNumber(w);
  Y_AdvSePlay(w->voiceNumber);
  Y_AdvCmdFinishNumber(w);
}

void Y_ADV_CMDFUNC_VOICE_ENDWAIT(Y_ASWORK* w, s8) { wait_sound(w, w->voiceNumber, nullptr); }

void Y_ADV_CMDFUNC_NAVI_VOICE(Y_ASWORK* w, s8) {
  ReqVoiceNaviSe(Y_AdvCmdNumber(w));
  Y_AdvCmdFinishNumber(w);
}

namespace {

// Scene sound numbers of the characters' first greeting voices; the parting voice is the next one.
constexpr s32 kEntryVoiceBase[34] = {
    0,     40000, 40025, 40050, 40075, 40100, 40126, 40151, 40176, 40201, 40226, 40251,
    40276, 40301, 40326, 40351, 40376, 40401, 40427, 40452, 40478, 40505, 40530, 40555,
    40580, 40940, 40630, 40655, 40680, 40705, 40948, 40755, 40780, 40808,
};

bool has_voices(s32 character) { return character >= 1 && character <= 33; }

}  // namespace

s32 CharaEntryVoiceNumber(s32 character, s32 parting) {
  if (!has_voices(character)) return -1;
  s16 sum = 0;
  for (s32 k = 0; k < 3; ++k) sum = s16(sum + St_GetEtcCharKanjo(u16(character), k));
  const s32 average = sum / 3;
  const s32 offset = average >= 1500 ? 6 : average >= 1000 ? 8 : 10;
  return kEntryVoiceBase[character] + offset + (parting ? 1 : 0);
}

void CharaCallEntryVoice(s32 character, s32 parting) {
  const s32 voice = CharaEntryVoiceNumber(character, parting);
  if (voice >= 0) Y_AdvSePlay(voice);
}

s32 CharaCallEntryVoiceEndStat(s32 character, s32 parting) {
  const s32 voice = CharaEntryVoiceNumber(character, parting);
  if (voice < 0) return 1;
  return ChkSe(NumTOSeNum(voice)) ? 0 : 1;
}

namespace {

void entry_voice(Y_ASWORK* w, s32 parting) {
  CharaCallEntryVoice(Y_AdvCmdNumber(w), parting);
  Y_AdvCmdFinishNumber(w);
}

// A character without voices would hold the text for good: the wait ends at once with a trace.
void entry_voice_wait(Y_ASWORK* w, s32 parting) {
  const s32 c = Y_AdvCmdNumber(w);
  if (!has_voices(c)) {
    std::fprintf(stderr, "vost: scene: character %d has no greeting or parting voice to wait for\n", c);
    Y_AdvCmdFinishNumber(w);
    return;
  }
  if (CharaCallEntryVoiceEndStat(c, parting) == 0) Y_AdvCmdFinishNumber(w);
}

}  // namespace

void Y_ADV_CMDFUNC_ENTRY_VO(Y_ASWORK* w, s8) { entry_voice(w, 0); }
void Y_ADV_CMDFUNC_EXIT_VO(Y_ASWORK* w, s8) { entry_voice(w, 1); }
void Y_ADV_CMDFUNC_ENTRY_VO_END(Y_ASWORK* w, s8) { entry_voice_wait(w, 0); }
void Y_ADV_CMDFUNC_EXIT_VO_END(Y_ASWORK* w, s8) { entry_voice_wait(w, 1); }

// ---- movies ----

void Y_ADV_CMDFUNC_SFDPLAY(Y_ASWORK* w, s8 step) {
  static const char* const kKeys[] = {"t"};
  s32 v[2];
  const char* end;
  const s32 found = Y_AdvCmdKeyedArgs(w, kKeys, 1, v, &end);
  if (step == 0) {
    SetGameFlag(FLAG_MOVIE, kSrc, __LINE__);
    w->movieTask = startH_SfdPlay(nullptr, v[0]);
    if (found == 1) w->movieWait = s16(v[1]);
    w->movieFrame = 0;
    hide_plate();
    w->cmdStep = 1;
  } else if (step == 1) {
    // The hold counts frames, not the movie: a hold of 0 or less lets the text go on at once.
    if (++w->movieFrame >= w->movieWait) w->cmdStep = 11;
  } else {
    Y_AdvCmdFinish(w, end);
  }
}

void Y_ADV_CMDFUNC_SFDSTOP(Y_ASWORK* w, s8 step) {
  static const char* const kKeys[] = {"t"};
  s32 v[2];
  const char* end;
  const s32 found = Y_AdvCmdKeyedArgs(w, kKeys, 1, v, &end);
  if (step == 0) {
    if (found == 1) w->movieStop = s16(v[1]);
    w->cmdStep = 1;
  } else if (step == 1) {
    if (!existProcess(proc(w->movieTask))) w->cmdStep = 11;
  } else {
    w->movieTask = nullptr;
    ClrGameFlag(FLAG_MOVIE, kSrc, __LINE__);
    Y_AdvCmdFinish(w, end);
  }
}

void Y_ADV_CMDFUNC_MADAME_START(Y_ASWORK* w, s8 step) {
  switch (step) {
    case 0:
      w->inputPending = 1;
      if (existProcess(proc(w->cmdTask))) killProcess(proc(w->cmdTask));
      w->cmdTask = k_createEnterMadame(nullptr);
      w->cmdStep = 2;
      break;
    case 2:
      if (!existProcess(proc(w->cmdTask))) {
        w->cmdTask = nullptr;
        w->cmdStep = 3;
      }
      break;
    case 3:
      w->movieTask = startH_SfdPlay(nullptr, 3);
      w->cmdStep = 4;
      break;
    case 4:
      if (!existProcess(proc(w->movieTask))) w->cmdStep = 11;
      break;
    default:
      w->inputPending = 0;
      Y_AdvCmdFinish(w, nullptr);
      w->cmdStep = 0;
      break;
  }
}

void Y_ADV_CMDFUNC_MADAME_END(Y_ASWORK* w, s8 step) {
  if (step == 0) {
    w->inputPending = 1;
    hide_plate();
    w->movieTask = startH_SfdPlay(nullptr, 4);
    w->cmdStep = 2;
  } else if (step == 2) {
    if (!existProcess(proc(w->movieTask))) w->cmdStep = 11;
  } else {
    w->inputPending = 0;
    Y_AdvCmdFinish(w, nullptr);
    w->cmdStep = 0;
  }
}

// ---- vibration ----

void Y_ADV_CMDFUNC_VIBRATIONON(Y_ASWORK* w, s8) {
  h_req_pad_act(w->vibArg[1], w->vibArg[0], w->vibArg[2], w->vibArg[3]);
  Y_AdvCmdFinish(w, w->argCursor);
}

void Y_ADV_CMDFUNC_LOOP_VIBRATIONON(Y_ASWORK* w, s8 step) {
  Y_ADV_CMDFUNC_VIBRATIONON(w, step);
  w->vibLoop = 1;
  w->vibCounter = 0;
}

void Y_ADV_CMDFUNC_VIBRATIONOFF(Y_ASWORK* w, s8) {
  h_stop_pad_act();
  w->vibLoop = 0;
  Y_AdvCmdFinish(w, nullptr);
}

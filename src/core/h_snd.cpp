// Music and streamed sound effects.
#include "core/h_snd.h"

#include "core/h_cdvd.h"
#include "core/h_sound_com.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "platform/sound/sk.h"
#include "state/vost_dat.h"

SeVoice H_SeVoice[SE_VOICES];
SeReadCb H_SeReadCb[SE_READ_SLOTS];
u8 h_snd_adx_work[3][SND_ADX_WORK_STEREO];
u8 h_snd_adx_work_ch4[SND_ADX_WORK_MONO];

namespace {

constexpr s32 kBgmLevel[8] = {-999, -100, -80, -60, -50, -40, -30, -15};
constexpr s32 kSeLevel[8] = {-999, -80, -60, -50, -40, -30, -15, 0};
constexpr s32 kMonoRecord = 3;

bool row_ok(s32 n) { return n >= 0 && n < SE_TBL_ROWS; }
bool is_bank(s32 n) { return row_ok(n) && SeTbl[n].kind == SE_KIND_BANK; }
// The record that plays sound row n; 0 when the row is not in the table or has no record.
s32 record_of(s32 n) {
  if (!row_ok(n)) return 0;
  const s32 r = SeTbl[n].voice;
  return r >= 1 && r < SE_VOICES ? r : 0;
}

// Stops and destroys a record's player.
void release_stream(SeVoice* v) {
  if (!v->stream) return;
  ADXT_Stop(v->stream);
  ADXT_Destroy(v->stream);
  v->stream = nullptr;
}

// Stops what record r plays, by the kind of the sound it plays, and marks it inactive.
void stop_record(s32 r) {
  SeVoice* v = &H_SeVoice[r];
  if (is_bank(v->number)) {
    const SeEntry& e = SeTbl[v->number];
    H_StopSeSndCom(e.slot, r, e.sound);
  }
  release_stream(v);
  v->active = 0;
  v->state = 0;
}

// Creates record r's player on its own work area and starts a file on it, looping.
void start_stream(s32 r, const char* path) {
  SeVoice* v = &H_SeVoice[r];
  if (r == kMonoRecord) {
    v->stream = ADXT_Create(1, h_snd_adx_work_ch4, SND_ADX_WORK_MONO);
    ADXT_SetAmpWork(v->stream, v->amp_work, ADXT_CalcAmpWork(1));
  } else {
    v->stream = ADXT_Create(2, h_snd_adx_work[r], SND_ADX_WORK_STEREO);
  }
  H_ADXT_StartFname(v->stream, path);
  ADXT_SetLpFlg(v->stream, 1);
}

void start_bgm(s32 n, s32 level) {
  SeVoice* v = &H_SeVoice[0];
  start_stream(0, BgmTbl[n].path);
  v->active = 1;
  v->number = u16(n);
  if (level != 0) ADXT_SetOutVol(v->stream, level);
}

// Plays row n on its record; with `fade` frames above 0 an ADX sound starts silent and fades in.
s32 play_se(s32 n, s32 fade) {
  const s32 r = record_of(n);
  if (!r) return 1;
  const SeEntry& e = SeTbl[n];
  SeVoice* v = &H_SeVoice[r];
  if (v->active) stop_record(r);
  v->state = 0;
  const bool adx = e.kind != SE_KIND_BANK;
  if (adx) {
    // Only records 1-3 have a player's work area.
    if (r > kMonoRecord) return 1;
    char path[32];
    H_SeFileName(e.file, path);
    start_stream(r, path);
  } else {
    H_ReqSeSndCom(e.slot, r, e.sound);
  }
  v->active = 1;
  v->number = u16(n);
  v->state = 0;
  if (adx && fade > 0) {
    v->state = SND_ST_FADEIN;
    v->fade_cnt = 0;
    v->fade_len = s16(fade);
  }
  ChgSeVol();
  // A fade-in starts silent whatever the effect level of the other sounds.
  if (adx && fade > 0) ADXT_SetOutVol(v->stream, SND_LEVEL_SILENT);
  return 1;
}

s32 bgm_target() { return H_BgmLevel(GetPDAConfig_volumeBGM()); }
s32 se_target() { return H_SeLevel(GetPDAConfig_volumeEffect()); }

}  // namespace

s32 H_BgmLevel(s32 volume) { return volume >= 0 && volume < 8 ? kBgmLevel[volume] : kBgmLevel[7]; }
s32 H_SeLevel(s32 volume) { return volume >= 0 && volume < 8 ? kSeLevel[volume] : kSeLevel[7]; }

s32 H_SndFadeLevel(s32 target, s32 cnt, s32 len) {
  if (len <= 0) return target;
  return target + (SND_LEVEL_SILENT - target) * (len - cnt) / len;
}

void H_InitSndDriver() {
  for (s32 i = 0; i < SE_READ_SLOTS; ++i) H_SeReadCb[i] = SeReadCb{SE_READ_INIT, 0, u16(i), 0};
  for (SeVoice& v : H_SeVoice) v = SeVoice{};
  H_SeVoice[kMonoRecord].amp_work = custom_malloc(u32(ADXT_CalcAmpWork(1)), MEM_CATEGORY_GAME, "h_snd", __LINE__);
}

void H_SndDriver() {
  if (St_GetBadStatus(0) & 1)
    sceSkSsSOUND_Control(3, 128, 64, 64);
  else
    sceSkSsSOUND_Control(3, 128, 127, 127);

  for (s32 slot = 0; slot < SE_READ_SLOTS; ++slot) {
    SeReadCb* cb = &H_SeReadCb[slot];
    switch (cb->state) {
      case SE_READ_INIT:
        cb->state = SE_READ_LOADED;
        break;
      case SE_READ_REQUEST: {
        // The bank layer drops a request while its slot is busy; the request waits for the slot
        // instead, so that what is reported loaded is the set that was asked for.
        const H_SND_COM_CB_T& bank = H_SND_COM_CB[slot];
        if (H_SyncSndComBank(slot)) {
          H_ReqSetupSndComBank(slot, cb->set);
          cb->state = SE_READ_LOADING;
        } else if (bank.state >= SND_COM_ST_REQUEST && bank.set == cb->set) {
          cb->state = SE_READ_LOADING;
        }
        break;
      }
      case SE_READ_LOADING:
        if (H_SyncSndComBank(slot)) {
          cb->loaded = 1;
          cb->state = SE_READ_LOADED;
        }
        break;
      default:
        break;
    }
  }

  SeVoice* m = &H_SeVoice[0];
  if (m->active) {
    const s32 st = ADXT_GetStat(m->stream);
    if (st == ADXT_STAT_PLAYEND) {
      _StopBgm();
    } else if (st == ADXT_STAT_ERROR) {
      const s32 n = m->number;
      _StopBgm();
      ReqBgm(n);
    } else if (m->state == SND_ST_FADEOUT) {
      if (--m->fade_cnt <= 0)
        _StopBgm();
      else
        ADXT_SetOutVol(m->stream, H_SndFadeLevel(bgm_target(), m->fade_cnt, m->fade_len));
    } else if (m->state == SND_ST_FADEIN) {
      if (++m->fade_cnt >= m->fade_len) {
        m->fade_cnt = m->fade_len;
        m->state = SND_ST_PLAY;
      }
      ADXT_SetOutVol(m->stream, H_SndFadeLevel(bgm_target(), m->fade_cnt, m->fade_len));
    }
  }

  for (s32 r = 1; r < SE_VOICES; ++r) {
    SeVoice* v = &H_SeVoice[r];
    if (!v->active || is_bank(v->number) || !v->stream) continue;
    const s32 st = ADXT_GetStat(v->stream);
    if (st == ADXT_STAT_PLAYEND) {
      StopSe(v->number);
    } else if (st == ADXT_STAT_ERROR) {
      const s32 n = v->number;
      stop_record(r);
      play_se(n, 0);
    } else if (v->state == SND_ST_FADEOUT) {
      if (--v->fade_cnt > 0) {
        ADXT_SetOutVol(v->stream, H_SndFadeLevel(se_target(), v->fade_cnt, v->fade_len));
      } else {
        v->fade_cnt = 0;
        StopSe(v->number);
      }
    } else if (v->state == SND_ST_FADEIN) {
      if (++v->fade_cnt >= v->fade_len) {
        v->fade_cnt = v->fade_len;
        v->state = 0;
      }
      ADXT_SetOutVol(v->stream, H_SndFadeLevel(se_target(), v->fade_cnt, v->fade_len));
    }
  }
}

s32 ReqBgm(s32 n) {
  if (n < 0 || n >= BGM_TBL_ROWS) return 0;
  SeVoice* m = &H_SeVoice[0];
  if (m->active && m->number == n) return 1;
  if (m->active) _StopBgm();
  start_bgm(n, 0);
  m->state = SND_ST_PLAY;
  ChgBgmVol();
  return 1;
}

s32 FadeOutBgm(s32 frames) {
  SeVoice* m = &H_SeVoice[0];
  if (m->active && (m->state == SND_ST_PLAY || m->state == SND_ST_FADEIN)) {
    const s32 len = frames < SND_STOP_FADE_FRAMES ? SND_STOP_FADE_FRAMES : frames > 0x7FFF ? 0x7FFF : frames;
    m->state = SND_ST_FADEOUT;
    m->fade_cnt = s16(len);
    m->fade_len = s16(len);
  }
  return 1;
}

s32 StopBgm() { return FadeOutBgm(SND_STOP_FADE_FRAMES); }

s32 FadeInBgm(s32 n, s32 frames) {
  if (frames == 0) return ReqBgm(n);
  if (n < 0 || n >= BGM_TBL_ROWS) return 0;
  SeVoice* m = &H_SeVoice[0];
  if (m->active) _StopBgm();
  start_bgm(n, SND_LEVEL_SILENT);
  m->state = SND_ST_FADEIN;
  m->fade_cnt = 0;
  m->fade_len = s16(frames < 1 ? 1 : frames > 0x7FFF ? 0x7FFF : frames);
  return 1;
}

s32 _StopBgm() {
  SeVoice* m = &H_SeVoice[0];
  release_stream(m);
  m->active = 0;
  m->state = SND_ST_STOP;
  return 1;
}

void ChgBgmVol() {
  SeVoice* m = &H_SeVoice[0];
  if (m->active) ADXT_SetOutVol(m->stream, bgm_target());
}

s32 PauseBgm() {
  if (H_SeVoice[0].active) ADXT_Pause(H_SeVoice[0].stream, 1);
  return 1;
}

s32 RePlayBgm() {
  if (H_SeVoice[0].active) ADXT_Pause(H_SeVoice[0].stream, 0);
  return 1;
}

s32 ReqSe(s32 n) { return play_se(n, 0); }

s32 FadeInSe(s32 n, s32 frames) { return play_se(n, frames < 1 ? 1 : frames > 0x7FFF ? 0x7FFF : frames); }

s32 StopSe(s32 n) {
  const s32 r = record_of(n);
  if (!r) return 1;
  // What the record plays decides how it is stopped, whichever sound n is: a player left running
  // would keep its stream and its work area.
  if (H_SeVoice[r].active) stop_record(r);
  H_SeVoice[r].state = 0;
  return 1;
}

s32 FadeOutSe(s32 n, s32 frames) {
  const s32 r = record_of(n);
  if (!r) return 1;
  SeVoice* v = &H_SeVoice[r];
  if (!v->active) return 1;
  if (!v->stream) return StopSe(n);
  const s32 len = frames < 1 ? 1 : frames > 0x7FFF ? 0x7FFF : frames;
  v->state = SND_ST_FADEOUT;
  v->fade_cnt = s16(len);
  v->fade_len = s16(len);
  return 1;
}

s32 ChkSe(s32 n) {
  const s32 r = record_of(n);
  if (!r) return 1;
  SeVoice* v = &H_SeVoice[r];
  if (!v->active || !v->stream) return 1;
  if (ADXT_GetStat(v->stream) != ADXT_STAT_PLAYEND) return 0;
  release_stream(v);
  v->active = 0;
  return 1;
}

s32 ChkSe2(s32 n) {
  const s32 r = record_of(n);
  if (r && H_SeVoice[r].active && H_SeVoice[r].number != n) return 1;
  return ChkSe(n);
}

s32 ReqVoiceNaviSe(s32 v) {
  s32 base;
  switch (St_GetItemId(4)) {
    case 353: base = 3105; break;
    case 352: base = 3019; break;
    case 351: base = 2933; break;
    default: base = GetPDAConfig_voiceNavi() == 1 ? 2847 : 2761; break;
  }
  // A script's voice number may be any integer: one whose row is past the table plays nothing, and
  // is told apart before the sum, which could overflow.
  if (v < -base || v >= SE_TBL_ROWS - base) return 1;
  const s32 n = base + v;
  SeVoice* rec = &H_SeVoice[SeTbl[n].voice];
  if (rec->active && rec->number == n) {
    if (ADXT_GetStat(rec->stream) != ADXT_STAT_PLAYEND) return 1;
    StopSe(n);
  }
  return ReqSe(n);
}

void ChgSeVol() {
  const s32 level = se_target();
  for (s32 r = 1; r < SE_VOICES; ++r)
    if (H_SeVoice[r].active && H_SeVoice[r].stream) ADXT_SetOutVol(H_SeVoice[r].stream, level);
}

void ChgOutputMono() {
  const s32 mono = GetPDAConfig_soundSystem();
  ADXT_SetOutputMono(mono);
  sceSkSsHSYNTH_Control(0, 113, mono == 0 ? 1 : 0);
}

s32 GetAdxVol() {
  const SeVoice* v = &H_SeVoice[kMonoRecord];
  if (!v->stream) return 0;
  const s32 st = ADXT_GetStat(v->stream);
  if (st < ADXT_STAT_PREP || st > ADXT_STAT_DECEND) return 0;
  const s32 vol = ADXT_GetAmplitude(v->stream, 0) / 3276;
  return vol > 10 ? 10 : vol;
}

void AllSoundStop() {
  _StopBgm();
  // Every record ends inactive: one left marked active without a player would be polled as if it
  // still played, and a navigation voice asked for again would be taken as playing.
  for (s32 r = 1; r < SE_VOICES; ++r)
    if (H_SeVoice[r].active) stop_record(r);
}

s32 SetupSe(s32 slot, s32 set) {
  if (slot < 0 || slot >= SE_READ_SLOTS || set < 0 || set >= HD_BD_FILE_SETS) return 1;
  SeReadCb* cb = &H_SeReadCb[slot];
  if (cb->state == SE_READ_LOADED && cb->loaded && cb->set == set) return 1;
  if ((cb->state == SE_READ_REQUEST || cb->state == SE_READ_LOADING) && cb->set != set)
    vostAssertFunc_("h_snd", __LINE__);
  cb->set = u16(set);
  cb->state = SE_READ_REQUEST;
  return 1;
}

s32 SyncSetupSe(s32 slot) {
  return slot >= 0 && slot < SE_READ_SLOTS && H_SeReadCb[slot].state == SE_READ_LOADED ? 1 : 0;
}

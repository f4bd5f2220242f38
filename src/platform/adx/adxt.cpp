/*
 * Plays compressed streams from a fixed pool of players into the mixer's output. A start reads the
 * whole file into memory and checks its header; after that adxt_mix does the work, asking load for
 * each sample's frame and adding the scaled result to the accumulator. The control calls change
 * fields of a player that the next mix picks up, and the mix itself moves the status from PREP
 * through PLAYING to PLAYEND. A frame's decoding depends on the history left by the one before, so
 * frames must be decoded once each and in order.
 */
#include "platform/adx/adxt.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/adx/adx_stream.h"
#include "platform/disc/rofs.h"
#include "platform/sound/mixer.h"

struct AdxtObj {
  bool used;
  s32 maxnch;
  s32 stat;
  s32 vol;
  bool lp;
  bool paused;
  bool amp_on;
  std::vector<u8> file;
  AdxHeader hdr;
  u32 pos;                          // sample of cur
  u32 buf_frame;                    // frame decoded into buf, or ~0
  u32 next_frame;                   // frame the history belongs to
  AdxHistory hist[ADX_MAX_CHANNELS];
  AdxHistory loop_hist[ADX_MAX_CHANNELS];
  bool loop_saved;
  s16 buf[ADX_MAX_CHANNELS][ADX_BLOCK_SAMPLES];
  // Rate conversion remainder, below SND_RATE between output samples.
  u32 phase;
  u32 amp[ADX_MAX_CHANNELS];
  // Unlike pos, this is not wound back by a loop.
  u64 played;
};

namespace {

AdxtObj g_players[ADXT_MAX_PLAYERS];
bool g_mono;
constexpr size_t kMaxFile = 64u << 20;

// A handle is a pointer into g_players, so the range is checked before used is read through it.
bool valid(ADXT a) { return a && a >= g_players && a < g_players + ADXT_MAX_PLAYERS && a->used; }

// Drops the stream but keeps stat, vol, lp, paused and amp_on, so a level or loop flag set before
// a start still holds after it. Callers set stat themselves.
void clear_stream(AdxtObj* a) {
  a->file.clear();
  a->file.shrink_to_fit();
  a->hdr = AdxHeader{};
  a->pos = 0;
  // No frame has this number, so the first load is sure to decode.
  a->buf_frame = ~0u;
  a->next_frame = 0;
  std::memset(a->hist, 0, sizeof a->hist);
  std::memset(a->loop_hist, 0, sizeof a->loop_hist);
  a->loop_saved = false;
  a->phase = 0;
  std::memset(a->amp, 0, sizeof a->amp);
  a->played = 0;
}

// Makes buf hold the frame of a->pos; false when the stream has no sample there.
bool load(AdxtObj* a) {
  const AdxHeader& h = a->hdr;
  if (a->lp && h.loop && a->pos >= h.loop_end) {
    a->pos = h.loop_start;
    a->next_frame = h.loop_start / ADX_BLOCK_SAMPLES;
    std::memcpy(a->hist, a->loop_hist, sizeof a->hist);
    // Needed even when the loop starts in the frame already in buf: skipping the decode would
    // leave hist one frame behind for the next one.
    a->buf_frame = ~0u;
  }
  if (a->pos >= h.samples) return false;
  const u32 f = a->pos / ADX_BLOCK_SAMPLES;
  // Decoding the same frame again would advance its history twice.
  if (f == a->buf_frame) return true;
  // Frames are decoded in order; the history at the loop's first frame is kept for the jump back.
  if (h.loop && !a->loop_saved && f == h.loop_start / ADX_BLOCK_SAMPLES) {
    // Copied before the decode below moves hist past this frame.
    std::memcpy(a->loop_hist, a->hist, sizeof a->hist);
    a->loop_saved = true;
  }
  // Channels' blocks alternate: in a stereo stream frame 5 starts 10 blocks after data_offset, and
  // its second channel is block 11.
  const u8* p = a->file.data() + h.data_offset + size_t(f) * ADX_BLOCK_BYTES * h.channels;
  for (u32 c = 0; c < h.channels; ++c) adx_decode_block(p + c * ADX_BLOCK_BYTES, h.coef, &a->hist[c], a->buf[c]);
  a->buf_frame = f;
  a->next_frame = f + 1;
  return true;
}

// Ends the player with PLAYEND, not ERROR, so a poll sees an ordinary end.
void refuse(AdxtObj* a, const std::string& where, const char* why) {
  std::fprintf(stderr, "vost: sound: %s: %s\n", where.c_str(), why);
  clear_stream(a);
  a->stat = ADXT_STAT_PLAYEND;
}

}  // namespace

s32 ADXT_CalcAmpWork(s32 maxnch) { return maxnch < 1 ? 0 : 64 * maxnch; }

// The work area is only tested for presence; the player's state lives in g_players.
ADXT ADXT_Create(s32 maxnch, void* work, s32 worksize) {
  if (!work || worksize <= 0 || maxnch < 1 || maxnch > s32(ADX_MAX_CHANNELS)) return nullptr;
  for (AdxtObj& a : g_players)
    if (!a.used) {
      clear_stream(&a);
      a.used = true;
      a.maxnch = maxnch;
      a.stat = ADXT_STAT_STOP;
      a.vol = 0;
      a.lp = false;
      a.paused = false;
      a.amp_on = false;
      return &a;
    }
  return nullptr;
}

void ADXT_Destroy(ADXT adxt) {
  if (!valid(adxt)) return;
  clear_stream(adxt);
  adxt->used = false;
}

void ADXT_StartFname(ADXT adxt, const char* fname) {
  if (!valid(adxt)) return;
  clear_stream(adxt);
  adxt->paused = false;
  // Named as the disc layer names its files: "VOL:\SOUND\ADX\BGM\M01.ADX".
  std::string where;
  // A null result means success; where is filled in either way, for the messages below.
  if (const char* why = rofs_read_named(fname, kMaxFile, "too large for a stream", &adxt->file, &where))
    return refuse(adxt, where, why);
  const AdxError e = adx_read_header(adxt->file.data(), adxt->file.size(), &adxt->hdr);
  if (e != ADX_OK) return refuse(adxt, where, (std::string("damaged stream: ") + adx_error_text(e)).c_str());
  if (s32(adxt->hdr.channels) > adxt->maxnch)
    return refuse(adxt, where, "more channels than the player was made for");
  adxt->stat = ADXT_STAT_PREP;
}

void ADXT_Stop(ADXT adxt) {
  if (!valid(adxt)) return;
  clear_stream(adxt);
  adxt->stat = ADXT_STAT_STOP;
}

s32 ADXT_GetStat(ADXT adxt) { return valid(adxt) ? adxt->stat : ADXT_STAT_STOP; }

void ADXT_SetOutVol(ADXT adxt, s32 vol) {
  if (!valid(adxt)) return;
  // Clamped to the valid range: -2000 becomes -999 and 5 becomes 0.
  adxt->vol = vol < ADXT_VOL_MIN ? ADXT_VOL_MIN : vol > 0 ? 0 : vol;
}
s32 ADXT_GetOutVol(ADXT adxt) { return valid(adxt) ? adxt->vol : 0; }
void ADXT_SetLpFlg(ADXT adxt, s32 flg) {
  if (valid(adxt)) adxt->lp = flg != 0;
}
void ADXT_Pause(ADXT adxt, s32 sw) {
  if (valid(adxt)) adxt->paused = sw != 0;
}
void ADXT_SetOutputMono(s32 flag) { g_mono = flag != 0; }
void ADXT_SetAmpWork(ADXT adxt, void* work, s32 size) {
  // A two-channel player needs 128 bytes; a smaller or null area turns the analysis off.
  if (valid(adxt)) adxt->amp_on = work && size >= ADXT_CalcAmpWork(adxt->maxnch);
}
s32 ADXT_GetAmplitude(ADXT adxt, s32 ch) {
  if (!valid(adxt) || !adxt->amp_on || ch < 0 || ch >= s32(ADX_MAX_CHANNELS)) return 0;
  return s32(adxt->amp[ch]);
}

void adxt_reset() {
  for (AdxtObj& a : g_players) {
    clear_stream(&a);
    a.used = false;
  }
  g_mono = false;
}

s32 adxt_player_count() {
  s32 n = 0;
  for (const AdxtObj& a : g_players) n += a.used;
  return n;
}

u64 adxt_played(ADXT adxt) { return valid(adxt) ? adxt->played : 0; }

// Adds to acc, which holds left and right alternately, so players and other sources sum up.
void adxt_mix(s32* acc, u32 frames) {
  for (AdxtObj& a : g_players) {
    if (!a.used) continue;
    // Cleared before the status checks, so a paused or stopped player reads as amplitude 0.
    std::memset(a.amp, 0, sizeof a.amp);
    // Comes before the pause check: a paused player leaves PREP too, but its position stays put.
    if (a.stat == ADXT_STAT_PREP) a.stat = ADXT_STAT_PLAYING;
    if (a.stat != ADXT_STAT_PLAYING || a.paused) continue;
    const s32 gain = snd_level_gain(a.vol);
    const u32 rate = a.hdr.rate;
    const bool stereo = a.hdr.channels == 2;
    s32* out = acc;
    for (u32 i = 0; i < frames; ++i, out += 2) {
      if (!load(&a)) {
        a.stat = ADXT_STAT_PLAYEND;
        break;
      }
      const u32 k = a.pos % ADX_BLOCK_SAMPLES;
      s32 l = a.buf[0][k];
      s32 r = stereo ? a.buf[1][k] : l;
      // Peaks are taken before gain and mono mixing, so the output level does not affect them. A
      // sample of -32768 gives 32768, which the clamp after the loop brings to 32767.
      const u32 m0 = u32(l < 0 ? -l : l);
      if (m0 > a.amp[0]) a.amp[0] = m0;
      if (stereo) {
        const u32 m1 = u32(r < 0 ? -r : r);
        if (m1 > a.amp[1]) a.amp[1] = m1;
      }
      if (g_mono) l = r = (l + r) >> 1;
      out[0] += snd_scale(l, gain);
      out[1] += snd_scale(r, gain);
      // Streams at other rates step through their samples at their own pace (each output sample
      // takes the stream's latest one).
      a.phase += rate;
      // At half SND_RATE each stream sample is used twice; at double, pos moves two samples per
      // output sample.
      while (a.phase >= SND_RATE) {
        a.phase -= SND_RATE;
        ++a.pos;
        ++a.played;
      }
    }
    // Reports the end in the same call that used the last sample, instead of one mix later.
    // Looping streams are left to load, which jumps back.
    if (a.stat == ADXT_STAT_PLAYING && !(a.lp && a.hdr.loop) && a.pos >= a.hdr.samples) a.stat = ADXT_STAT_PLAYEND;
    if (a.amp[0] > 32767) a.amp[0] = 32767;
    if (a.amp[1] > 32767) a.amp[1] = 32767;
  }
}

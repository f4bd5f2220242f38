/*
 * Plays MPEG movies for the console from a file held whole in memory. Starting a player reads the
 * file, decodes its entire sound track to PCM and then the first picture; later pictures are
 * decoded one ahead, as the caller polls. Picture timing comes from the vertical blank count since
 * the start, while the mixer pulls sound through a callback, and both run only in the playing
 * state. Polling the status or the current frame is what moves a player from prepared to playing,
 * and polling the status is what loops or ends it. Without libav every start ends in the error
 * state.
 */
#include "platform/movie/mwply.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/disc/rofs.h"
#include "platform/kernel/kernel.h"
#include "platform/sound/mixer.h"

#ifdef VOST_HAVE_LIBAV
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}
#endif

namespace {

// The file is read into memory in one piece, so this also bounds what one player holds for it.
constexpr size_t kMaxFile = 256u << 20;
constexpr u32 kAlpha = 0x80u << 24;  // full coverage on the console's scale

MwsfdInitPrm g_param;

#ifdef VOST_HAVE_LIBAV
// A demuxer and a decoder of one stream over the file held in memory.
struct Stream {
  // Borrowed, not owned: the vector has to outlive the open stream, since read() and seek() go
  // back to it each time. The stream's own address is given to libavformat as well, so a Stream
  // must not be moved or copied while open. It has no destructor, so whoever opens one must call
  // close().
  std::vector<u8>* file = nullptr;
  s64 pos = 0;
  AVIOContext* io = nullptr;
  AVFormatContext* fmt = nullptr;
  AVCodecContext* dec = nullptr;
  AVPacket* pkt = nullptr;
  AVFrame* frame = nullptr;
  s32 index = -1;
  bool eof = false;

  // Hands libavformat the next bytes, fewer than asked for near the end. The end has to be
  // reported as AVERROR_EOF, not as a count of 0.
  static int read(void* opaque, u8* buf, int size) {
    Stream* s = static_cast<Stream*>(opaque);
    const s64 left = s64(s->file->size()) - s->pos;
    if (left <= 0) return AVERROR_EOF;
    const int n = int(left < size ? left : size);
    std::memcpy(buf, s->file->data() + s->pos, size_t(n));
    s->pos += n;
    return n;
  }
  static s64 seek(void* opaque, s64 offset, int whence) {
    Stream* s = static_cast<Stream*>(opaque);
    const s64 size = s64(s->file->size());
    // A question about the size, not a move: the position stays as it is.
    if (whence & AVSEEK_SIZE) return size;
    // The mask drops extra flag bits that libavformat may add to whence. A target equal to the
    // size is allowed, and the next read then reports the end.
    s64 to = (whence & 3) == SEEK_CUR ? s->pos + offset : (whence & 3) == SEEK_END ? size + offset : offset;
    if (to < 0 || to > size) return -1;
    s->pos = to;
    return to;
  }

  // Works on a stream that is closed or only partly opened, as each pointer is tested and is null
  // again once freed. The format context goes before the I/O context it reads through.
  void close() {
    if (dec) avcodec_free_context(&dec);
    if (fmt) avformat_close_input(&fmt);
    if (io) {
      // The buffer is freed through the context because libavformat may have replaced the one
      // passed in, and avio_context_free does not free it.
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
    if (pkt) av_packet_free(&pkt);
    if (frame) av_frame_free(&frame);
    index = -1;
    eof = false;
    pos = 0;
  }

  // Opens the file's first stream of the type; an error text, or nullptr.
  const char* open(std::vector<u8>* f, AVMediaType type) {
    close();
    file = f;
    u8* buf = static_cast<u8*>(av_malloc(4096));
    if (!buf) return "out of memory";
    io = avio_alloc_context(buf, 4096, 0, this, read, nullptr, seek);
    fmt = avformat_alloc_context();
    pkt = av_packet_alloc();
    frame = av_frame_alloc();
    if (!io || !fmt || !pkt || !frame) {
      // With no I/O context nothing owns the buffer yet; otherwise close() frees it.
      if (!io) av_free(buf);
      return "out of memory";
    }
    fmt->pb = io;
    fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    const AVInputFormat* ps = av_find_input_format("mpeg");
    if (avformat_open_input(&fmt, nullptr, ps, nullptr) < 0) {
      // On failure the library has already freed the context, so close() must not see it again.
      fmt = nullptr;
      return "not a movie stream";
    }
    if (avformat_find_stream_info(fmt, nullptr) < 0) return "its streams cannot be read";
    index = av_find_best_stream(fmt, type, -1, -1, nullptr, 0);
    if (index < 0) return type == AVMEDIA_TYPE_VIDEO ? "no picture track" : "no sound track";
    const AVCodecParameters* par = fmt->streams[index]->codecpar;
    if (type == AVMEDIA_TYPE_VIDEO && par->codec_id != AV_CODEC_ID_MPEG1VIDEO && par->codec_id != AV_CODEC_ID_MPEG2VIDEO)
      return "the pictures are not MPEG-1 or MPEG-2";
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) return "no decoder for its track";
    dec = avcodec_alloc_context3(codec);
    if (!dec || avcodec_parameters_to_context(dec, par) < 0) return "out of memory";
    // The same pictures on every machine.
    dec->flags |= AV_CODEC_FLAG_BITEXACT;
    dec->idct_algo = FF_IDCT_SIMPLE;
    dec->thread_count = 1;
    // Damage ends the movie rather than being painted over.
    dec->err_recognition = AV_EF_EXPLODE | AV_EF_BITSTREAM | AV_EF_BUFFER;
    if (avcodec_open2(dec, codec, nullptr) < 0) return "its track cannot be decoded";
    return nullptr;
  }

  // The next decoded frame into `frame`: 1, 0 at the end, or an error text through `why`.
  int next(const char** why) {
    for (;;) {
      // The decoder is emptied before it is fed: one packet may yield several frames or none, and
      // EAGAIN means it needs another.
      int r = avcodec_receive_frame(dec, frame);
      if (r == 0) return 1;
      if (r == AVERROR_EOF) return 0;
      if (r != AVERROR(EAGAIN)) {
        *why = "a damaged frame";
        return -1;
      }
      if (eof) return 0;
      r = av_read_frame(fmt, pkt);
      if (r < 0) {
        eof = true;
        // A null packet starts draining, so pictures the decoder held back for reordering still
        // come out before the end. A read error is treated as the end of the file too.
        avcodec_send_packet(dec, nullptr);
        continue;
      }
      if (pkt->stream_index == index && avcodec_send_packet(dec, pkt) < 0) {
        av_packet_unref(pkt);
        *why = "a damaged packet";
        return -1;
      }
      av_packet_unref(pkt);
    }
  }
};
#endif

}  // namespace

// One slot of g_players; its address is the handle the caller holds. The file vector feeds the
// video stream, so it must stay untouched while that is open.
struct MwPlyObj {
  bool used = false;
  MwsfdCrePrm prm{};
  u32* frame = nullptr;  // the frame handed out, in the work area
  s32 stat = MWSFD_STAT_STOP;
  bool loop = false;
  std::string where;
  std::vector<u8> file;
  u64 start = 0;     // vertical blank of the start
  s32 fno = -1;      // frame on display, -1 before the first
  // Whether the work area already holds `shown` as 32-bit pixels.
  bool converted = false;
  bool held = false;
  // Sound: 48 kHz stereo of the whole track, and the frames played.
  std::vector<s16> pcm;
  // Counts stereo pairs, so the next left sample is pcm[played * 2].
  size_t played = 0;
#ifdef VOST_HAVE_LIBAV
  Stream video;
  AVFrame* shown = nullptr;  // the frame on display
  AVFrame* ahead = nullptr;  // the next one, decoded
  bool ended = false;  // nothing after `shown`
#endif
};

namespace {

MwPlyObj g_players[MWPLY_MAX_PLAYERS];
bool g_mixing;

// The range is tested before `used` is read, so null or an address outside the table is never
// dereferenced.
bool valid(MWPLY p) { return p && p >= g_players && p < g_players + MWPLY_MAX_PLAYERS && p->used; }

// Only reports and sets the status. The file and decoder stay allocated until the player is
// stopped, started again or destroyed.
void fail(MWPLY p, const char* why) {
  std::fprintf(stderr, "vost: movie: %s: %s\n", p->where.c_str(), why);
  p->stat = MWSFD_STAT_ERROR;
}

// Adds to the accumulator, which other sources share. Once a track runs out the player adds
// nothing, while its pictures go on.
void mix(s32* acc, u32 frames) {
  for (MwPlyObj& p : g_players) {
    if (!p.used || p.stat != MWSFD_STAT_PLAYING) continue;
    for (u32 i = 0; i < frames && p.played * 2 + 1 < p.pcm.size(); ++i, ++p.played) {
      acc[2 * i] += snd_scale(p.pcm[p.played * 2], 32767);
      acc[2 * i + 1] += snd_scale(p.pcm[p.played * 2 + 1], 32767);
    }
  }
}

#ifdef VOST_HAVE_LIBAV
u8 clip(s32 v) { return u8(v < 0 ? 0 : v > 255 ? 255 : v); }

// The frame scaled to the player's size (nearest pixel) and turned to 32-bit pixels in integer
// arithmetic, into macroblocks column by column.
void convert(MwPlyObj* p) {
  const AVFrame* f = p->shown;
  const s32 W = p->prm.max_width, H = p->prm.max_height, fw = f->width, fh = f->height;
  const s32 rows = H / 16;
  const bool chroma444 = f->format == AV_PIX_FMT_YUV444P, chroma422 = f->format == AV_PIX_FMT_YUV422P;
  for (s32 y = 0; y < H; ++y) {
    const s32 sy = s32(s64(y) * fh / H);
    // 4:2:0 halves the chroma planes both ways, 4:2:2 only across, 4:4:4 not at all.
    const s32 cy = chroma444 || chroma422 ? sy : sy / 2;
    const u8* Y = f->data[0] + s64(sy) * f->linesize[0];
    const u8* U = f->data[1] + s64(cy) * f->linesize[1];
    const u8* V = f->data[2] + s64(cy) * f->linesize[2];
    for (s32 x = 0; x < W; ++x) {
      const s32 sx = s32(s64(x) * fw / W);
      const s32 cx = chroma444 ? sx : sx / 2;
      // Video-range YUV to RGB with factors scaled by 256; 128 rounds before the shift. Luma 235
      // with neutral chroma gives (298 * 219 + 128) >> 8 = 255, and luma 16 gives 0. Values
      // outside that range overshoot, hence clip().
      const s32 c = Y[sx] - 16, d = U[cx] - 128, e = V[cx] - 128;
      const u32 r = clip((298 * c + 409 * e + 128) >> 8);
      const u32 g = clip((298 * c - 100 * d - 208 * e + 128) >> 8);
      const u32 b = clip((298 * c + 516 * d + 128) >> 8);
      // Blocks are numbered down each column, then across. At 640x480 there are 30 rows, so pixel
      // (20, 35) is in block 1 * 30 + 2 = 32, at index 32 * 256 + 3 * 16 + 4 = 8244.
      const s32 block = (x / 16) * rows + y / 16;
      p->frame[size_t(block) * 256 + size_t(y % 16) * 16 + size_t(x % 16)] = r | g << 8 | b << 16 | kAlpha;
    }
  }
  p->converted = true;
}

// convert() reads three planes of 8-bit samples, so other layouts are turned away before they
// reach it.
bool frame_ok(const AVFrame* f) {
  return (f->format == AV_PIX_FMT_YUV420P || f->format == AV_PIX_FMT_YUV422P || f->format == AV_PIX_FMT_YUV444P) &&
         f->width > 0 && f->height > 0 && f->width <= 4096 && f->height <= 4096;
}

// Decodes the next frame into `ahead`; false at the end or on an error (then the status says so).
bool decode_ahead(MwPlyObj* p) {
  const char* why = nullptr;
  int r = p->video.next(&why);
  if (r < 0) return fail(p, why), false;
  if (r == 0) return false;
  if (!frame_ok(p->video.frame)) return fail(p, "pictures of a kind the player does not show"), false;
  // av_frame_move_ref overwrites its target without releasing it, so the old picture is dropped
  // first.
  av_frame_unref(p->ahead);
  av_frame_move_ref(p->ahead, p->video.frame);
  return true;
}

// The movie's frame rate: MPEG pictures come at a constant rate (29.97 a second when it says none).
AVRational frame_rate(const MwPlyObj* p) {
  AVRational fps = p->video.dec->framerate;
  if (fps.num <= 0 || fps.den <= 0) fps = p->video.fmt->streams[p->video.index]->r_frame_rate;
  // Also catches implausible rates, such as 90000/1.
  if (fps.num <= 0 || fps.den <= 0 || fps.num / fps.den > 120) fps = AVRational{30000, 1001};
  return fps;
}

// Whether frame `n` is due after `vblanks` fields: n / rate <= vblanks / 59.94.
bool due(const MwPlyObj* p, s64 n, u64 vblanks) {
  const AVRational fps = frame_rate(p);
  return __int128(n) * fps.den * 60000 <= __int128(vblanks) * 1001 * fps.num;
}

// Opens the movie from its first picture, both for a start and for each loop. The status, the
// start time and the sound position are left to the caller.
bool start_video(MwPlyObj* p) {
  if (const char* why = p->video.open(&p->file, AVMEDIA_TYPE_VIDEO)) return fail(p, why), false;
  if (!p->shown) p->shown = av_frame_alloc();
  if (!p->ahead) p->ahead = av_frame_alloc();
  av_frame_unref(p->shown);
  av_frame_unref(p->ahead);
  p->ended = false;
  p->fno = -1;
  if (!decode_ahead(p)) {
    if (p->stat != MWSFD_STAT_ERROR) fail(p, "no pictures");
    return false;
  }
  return true;
}

// The whole sound track as 48 kHz stereo: the movies are short.
bool read_sound(MwPlyObj* p) {
  p->pcm.clear();
  p->played = 0;
  Stream a;
  const char* why = a.open(&p->file, AVMEDIA_TYPE_AUDIO);
  // The error text itself tells a silent movie from a failure, so the wording in open() and in the
  // comparison below must stay the same.
  if (why) {
    a.close();
    // A movie without sound plays silently.
    if (std::strcmp(why, "no sound track") == 0) return true;
    fail(p, why);
    return false;
  }
  // Counted in single samples, two per pair. Sound past the limit is dropped, but decoding still
  // runs to the end of the track.
  const size_t limit = size_t(SND_RATE) * 2 * 600;  // ten minutes
  for (;;) {
    int r = a.next(&why);
    if (r < 0) {
      a.close();
      fail(p, why);
      return false;
    }
    if (r == 0) break;
    const AVFrame* f = a.frame;
    const s32 ch = f->ch_layout.nb_channels, rate = f->sample_rate;
    if (ch < 1 || ch > 8 || rate < 8000 || rate > 192000) {
      a.close();
      fail(p, "a sound track of a kind the player does not play");
      return false;
    }
    const bool planar = av_sample_fmt_is_planar(AVSampleFormat(f->format));
    const AVSampleFormat packed = av_get_packed_sample_fmt(AVSampleFormat(f->format));
    if (packed != AV_SAMPLE_FMT_S16 && packed != AV_SAMPLE_FMT_FLT) {
      a.close();
      fail(p, "a sound track of a kind the player does not play");
      return false;
    }
    // Mono goes to both sides, and of more than two channels only the first two are heard. Planar
    // data has one plane per channel; packed data is interleaved, so in stereo the right sample 3
    // is d[7].
    auto sample = [&](s32 c, s32 i) -> s16 {
      const s32 cc = c < ch ? c : ch - 1;
      if (packed == AV_SAMPLE_FMT_S16) {
        const s16* d = reinterpret_cast<const s16*>(planar ? f->extended_data[cc] : f->extended_data[0]);
        return planar ? d[i] : d[i * ch + cc];
      }
      const float* d = reinterpret_cast<const float*>(planar ? f->extended_data[cc] : f->extended_data[0]);
      float v = planar ? d[i] : d[i * ch + cc];
      v = v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v;
      return s16(v * 32767.0f);
    };
    // Taken to the mixer's rate by the nearest sample.
    const s64 out = s64(f->nb_samples) * SND_RATE / rate;
    for (s64 o = 0; o < out && p->pcm.size() < limit; ++o) {
      // From 44100 Hz, output 100 takes input 91 (91.875 rounded down). Rounding down here and in
      // `out` keeps the index inside the frame.
      const s32 i = s32(o * rate / SND_RATE);
      p->pcm.push_back(sample(0, i));
      p->pcm.push_back(sample(1, i));
    }
  }
  a.close();
  return true;
}
#endif

void start(MWPLY p, const char* fname, bool loop) {
  if (!valid(p)) return;
  // Releases the previous movie and clears an earlier error. The status stays stopped until
  // everything below has succeeded.
  mwPlyStop(p);
  p->loop = loop;
  if (const char* why = rofs_read_named(fname, kMaxFile, "too large for a movie", &p->file, &p->where))
    return fail(p, why);
#ifdef VOST_HAVE_LIBAV
  if (!read_sound(p) || !start_video(p)) return;
  // Read after the sound track and first picture are decoded, so that time does not count as
  // playing time.
  p->start = ee_vblank_count();
  p->stat = MWSFD_STAT_PREP;
#else
  fail(p, "this build has no movie decoder");
#endif
}

}  // namespace

void mwPlyInitSfdFx(const MwsfdInitPrm* param) {
  if (param) g_param = *param;
#ifdef VOST_HAVE_LIBAV
  // What is wrong with a movie is said once, on the kit's own line.
  av_log_set_level(AV_LOG_QUIET);
#endif
  // Every existing player is destroyed, so handles from before this call are no longer valid.
  mwply_reset();
  // Registered once however often this is called; a second registration would mix each movie
  // twice.
  if (!g_mixing) {
    snd_add_source(mix);
    g_mixing = true;
  }
}

void mwPlySwitchToIdle() { ee_wait_vsync(); }

// Returns 0 for sizes it refuses. Sides must be multiples of 16 because the picture is stored in
// whole macroblocks. 640x480 needs 640 * 480 * 4 + 256 = 1229056 bytes, the extra leaving room to
// align the frame.
s32 mwPlyCalcWorkCprmSfd(const MwsfdCrePrm* c) {
  if (!c || c->max_width < 16 || c->max_height < 16 || c->max_width > MWPLY_MAX_SIDE ||
      c->max_height > MWPLY_MAX_SIDE || c->max_width % 16 || c->max_height % 16)
    return 0;
  return c->max_width * c->max_height * 4 + 256;
}

// Returns null when the size is refused, the work area is too small or every slot is taken. The
// work area remains the caller's and must outlast the player, which writes its pictures there.
MWPLY mwPlyCreateSofdec(const MwsfdCrePrm* c) {
  const s32 need = mwPlyCalcWorkCprmSfd(c);
  if (!need || !c->work || c->wksize < need) return nullptr;
  for (MwPlyObj& p : g_players) {
    if (p.used) continue;
    p = MwPlyObj{};
    p.used = true;
    p.prm = *c;
    // The frame lies in the work area, aligned for the DMA that would read it.
    uintptr_t at = (reinterpret_cast<uintptr_t>(c->work) + 63) & ~uintptr_t(63);
    if (at + size_t(c->max_width) * size_t(c->max_height) * 4 > reinterpret_cast<uintptr_t>(c->work) + size_t(c->wksize)) {
      p.used = false;
      return nullptr;
    }
    p.frame = reinterpret_cast<u32*>(at);
    std::memset(p.frame, 0, size_t(c->max_width) * size_t(c->max_height) * 4);
    return &p;
  }
  return nullptr;
}

// The player keeps its slot and work area and can be started again. The stream is closed before
// the file it reads from is cleared, and shrink_to_fit gives back memory that clear() alone would
// keep.
void mwPlyStop(MWPLY p) {
  if (!valid(p)) return;
#ifdef VOST_HAVE_LIBAV
  p->video.close();
  if (p->shown) av_frame_free(&p->shown);
  if (p->ahead) av_frame_free(&p->ahead);
#endif
  p->file.clear();
  p->file.shrink_to_fit();
  p->pcm.clear();
  p->pcm.shrink_to_fit();
  p->stat = MWSFD_STAT_STOP;
  p->fno = -1;
  p->held = false;
}

void mwPlyDestroy(MWPLY p) {
  if (!valid(p)) return;
  // Must come before the slot is overwritten: the decoder and frames are raw pointers, and
  // resetting them unfreed would leak them.
  mwPlyStop(p);
  *p = MwPlyObj{};
}

void mwPlyStartFname(MWPLY p, const char* fname) { start(p, fname, false); }
void mwPlyStartFnameLp(MWPLY p, const char* fname) { start(p, fname, true); }

// The current pass plays on to its last frame, and then the status becomes ended.
void mwPlyReleaseLp(MWPLY p) {
  if (valid(p)) p->loop = false;
}

// More than a query: looping and ending happen only here, so a caller that asks just for frames
// stays on the last picture.
s32 mwPlyGetStat(MWPLY p) {
  if (!valid(p)) return MWSFD_STAT_STOP;
#ifdef VOST_HAVE_LIBAV
  if (p->stat == MWSFD_STAT_PREP) p->stat = MWSFD_STAT_PLAYING;
  // The last frame is shown for as long as the one before it was.
  if (p->stat == MWSFD_STAT_PLAYING && p->ended && p->fno >= 0 && due(p, p->fno + 1, ee_vblank_count() - p->start)) {
    if (p->loop) {
      p->played = 0;
      // The clock restarts after the reopening, so the new pass begins at frame 0. If it fails,
      // the status is already the error returned below.
      if (start_video(p)) p->start = ee_vblank_count();
    } else {
      p->stat = MWSFD_STAT_PLAYEND;
    }
  }
#endif
  return p->stat;
}

// The result is emptied first, so a caller that gets no new frame sees an empty one.
void mwPlyGetCurFrm(MWPLY p, MwsfdFrmObj* frm) {
  if (!frm) return;
  *frm = MwsfdFrmObj{};
  if (!valid(p)) return;
#ifdef VOST_HAVE_LIBAV
  if (p->stat == MWSFD_STAT_PREP) p->stat = MWSFD_STAT_PLAYING;
  if (p->stat != MWSFD_STAT_PLAYING) return;
  const u64 now = ee_vblank_count() - p->start;
  bool moved = false;
  // Catches up when polled late: at 29.97 frames a second, a poll at field 6 with frame 0 on
  // display steps through 1 and 2 and hands out 3. The skipped pictures are decoded but not
  // converted.
  while (!p->ended && due(p, p->fno + 1, now)) {
    av_frame_unref(p->shown);
    av_frame_move_ref(p->shown, p->ahead);
    ++p->fno;
    moved = true;
    if (!decode_ahead(p)) {
      p->ended = true;
      if (p->stat == MWSFD_STAT_ERROR) return;
    }
  }
  // Each frame is handed out once; until the next is due there is none.
  if (p->fno < 0 || !moved) return;
  {
    p->converted = false;
    // In the convert mode the work area still holds the earlier picture until the caller asks for
    // the conversion.
    if (p->prm.compo_mode != MWSFD_COMPO_CONVERT) convert(p);
  }
  const AVRational fps = frame_rate(p);
  frm->bufadr = p->frame;
  frm->fno = p->fno;
  frm->width = p->prm.max_width;
  frm->height = p->prm.max_height;
  frm->tunit = fps.num;
  // Time in units of 1/tunit second: frame 30 at 30000/1001 gives 30030, or 1.001 seconds.
  frm->time = s32(s64(p->fno) * fps.den);
  p->held = true;
#endif
}

void mwPlyRelCurFrm(MWPLY p) {
  if (valid(p)) p->held = false;
}

void mwPlyFxCnvFrmMbARGB8888(MWPLY p, MwsfdFrmObj* frm) {
  // All frames of a player share one buffer, so this tells players apart, not frames: an older
  // frame object converts the picture now on display.
  if (!valid(p) || !frm || frm->bufadr != p->frame) return;
#ifdef VOST_HAVE_LIBAV
  if (!p->converted && p->shown && p->shown->data[0]) convert(p);
#endif
}

void mwply_reset() {
  for (MwPlyObj& p : g_players)
    if (p.used) mwPlyDestroy(&p);
}

s32 mwply_player_count() {
  s32 n = 0;
  for (const MwPlyObj& p : g_players) n += p.used ? 1 : 0;
  return n;
}

// Settled when the program is built. Where it is false, players can still be created, but starting
// one fails.
bool mwply_available() {
#ifdef VOST_HAVE_LIBAV
  return true;
#else
  return false;
#endif
}

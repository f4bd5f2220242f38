// Writes movie files as the game plays them: MPEG program streams with MPEG-1 or MPEG-2 video and an
// MPEG audio track (48 kHz stereo), encoded with libavcodec from pictures and sound made here.
//
// The sample disc's six movies are abstract: a colour field that turns with time, a square that
// crosses the picture and a bar whose length counts the frames, over a tone that climbs. Everything
// is integer arithmetic and the encoders run bit-exact on one thread, so every machine writes the
// same bytes.
#pragma once
#ifdef VOST_HAVE_LIBAV
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace movie_writer {

struct MovieLook {
  int width = 128;   // multiples of 16
  int height = 112;
  int frames = 90;   // at 30000/1001 a second
  bool mpeg2 = false;
  int hue = 0;       // 0..5: the colour scheme
  int tone = 440;    // starting pitch in Hz
};

struct Rgb {
  int r, g, b;
};

// The picture of frame `n`.
inline Rgb pixel(const MovieLook& s, int n, int x, int y) {
  static const Rgb kBase[6] = {{40, 60, 150}, {150, 50, 40}, {40, 130, 70}, {140, 110, 30}, {110, 40, 130}, {30, 120, 130}};
  const Rgb b = kBase[s.hue % 6];
  // A field that grows lighter down the picture and shifts with time.
  const int shade = (y * 96 / s.height + n) % 96;
  Rgb c{b.r + shade, b.g + shade / 2, b.b + shade / 3};
  // A square crossing from left to right.
  const int side = s.height / 4;
  const int sx = (n * (s.width - side)) / (s.frames > 1 ? s.frames - 1 : 1);
  const int sy = s.height / 2 - side / 2;
  if (x >= sx && x < sx + side && y >= sy && y < sy + side) c = {235, 235, 220};
  // A bar along the bottom whose length counts the frames.
  if (y >= s.height - 8 && x < (n + 1) * s.width / s.frames) c = {250, 200, 40};
  return c;
}

inline std::uint8_t clip8(int v) { return std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

inline void fill_picture(const MovieLook& s, int n, AVFrame* f) {
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const Rgb c = pixel(s, n, x, y);
      f->data[0][y * f->linesize[0] + x] = clip8(((66 * c.r + 129 * c.g + 25 * c.b + 128) >> 8) + 16);
    }
  for (int y = 0; y < s.height / 2; ++y)
    for (int x = 0; x < s.width / 2; ++x) {
      const Rgb c = pixel(s, n, x * 2, y * 2);
      f->data[1][y * f->linesize[1] + x] = clip8(((-38 * c.r - 74 * c.g + 112 * c.b + 128) >> 8) + 128);
      f->data[2][y * f->linesize[2] + x] = clip8(((112 * c.r - 94 * c.g - 18 * c.b + 128) >> 8) + 128);
    }
}

// Sample i of the tone (both channels), a triangle wave climbing an octave over the movie.
inline std::int16_t sample(const MovieLook& s, std::int64_t i, std::int64_t total) {
  const std::int64_t f = s.tone + s.tone * i / (total ? total : 1);
  const std::int64_t phase = (f * i * 65536 / 48000) & 0xFFFF;
  const std::int64_t tri = phase < 32768 ? phase * 2 - 32768 : (65535 - phase) * 2 - 32768;
  return std::int16_t(tri / 4);
}

class Writer {
 public:
  ~Writer() { close(); }
  std::string error;

  bool write(const std::string& path, const MovieLook& s) {
    struct Quiet {
      int was = av_log_get_level();
      Quiet() { av_log_set_level(AV_LOG_ERROR); }
      ~Quiet() { av_log_set_level(was); }
    } quiet;
    if (s.width % 16 || s.height % 16 || s.width <= 0 || s.height <= 0 || s.frames <= 0) return fail("bad size");
    if (avformat_alloc_output_context2(&fmt_, nullptr, s.mpeg2 ? "vob" : "mpeg", path.c_str()) < 0 || !fmt_)
      return fail("no program-stream muxer");
    fmt_->flags |= AVFMT_FLAG_BITEXACT;
    if (!open_video(s) || !open_audio()) return false;
    if (avio_open(&fmt_->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return fail("cannot write " + path);
    if (avformat_write_header(fmt_, nullptr) < 0) return fail("cannot write the header");
    AVFrame* pic = av_frame_alloc();
    pic->format = AV_PIX_FMT_YUV420P;
    pic->width = s.width;
    pic->height = s.height;
    if (av_frame_get_buffer(pic, 0) < 0) return av_frame_free(&pic), fail("out of memory");
    AVFrame* snd = av_frame_alloc();
    snd->format = actx_->sample_fmt;
    snd->nb_samples = actx_->frame_size;
    av_channel_layout_copy(&snd->ch_layout, &actx_->ch_layout);
    snd->sample_rate = 48000;
    if (av_frame_get_buffer(snd, 0) < 0) return av_frame_free(&pic), av_frame_free(&snd), fail("out of memory");
    // The sound lasts as long as the pictures.
    const std::int64_t total = std::int64_t(s.frames) * 48000 * 1001 / 30000;
    std::int64_t done = 0;
    bool ok = true;
    for (int n = 0; ok && n < s.frames; ++n) {
      if (av_frame_make_writable(pic) < 0) ok = false;
      fill_picture(s, n, pic);
      pic->pts = n;
      ok = ok && send(vctx_, vst_, pic);
      // Sound up to the end of this picture.
      const std::int64_t until = std::int64_t(n + 1) * 48000 * 1001 / 30000;
      while (ok && done < until && done < total) {
        if (av_frame_make_writable(snd) < 0) ok = false;
        auto* d = reinterpret_cast<std::int16_t*>(snd->data[0]);
        for (int i = 0; i < snd->nb_samples; ++i) {
          const std::int16_t v = done + i < total ? sample(s, done + i, total) : 0;
          if (actx_->sample_fmt == AV_SAMPLE_FMT_S16) {
            d[2 * i] = d[2 * i + 1] = v;
          } else {
            d[i] = v;
            reinterpret_cast<std::int16_t*>(snd->data[1])[i] = v;
          }
        }
        snd->pts = done;
        done += snd->nb_samples;
        ok = send(actx_, ast_, snd);
      }
    }
    av_frame_free(&pic);
    av_frame_free(&snd);
    ok = ok && send(vctx_, vst_, nullptr) && send(actx_, ast_, nullptr);
    if (ok && av_write_trailer(fmt_) < 0) ok = fail("cannot finish the file");
    close();
    return ok;
  }

 private:
  bool fail(const std::string& why) {
    if (error.empty()) error = why;
    return false;
  }

  bool open_video(const MovieLook& s) {
    const AVCodec* c = avcodec_find_encoder(s.mpeg2 ? AV_CODEC_ID_MPEG2VIDEO : AV_CODEC_ID_MPEG1VIDEO);
    if (!c) return fail("no MPEG video encoder");
    vst_ = avformat_new_stream(fmt_, nullptr);
    vctx_ = avcodec_alloc_context3(c);
    if (!vst_ || !vctx_) return fail("out of memory");
    vctx_->width = s.width;
    vctx_->height = s.height;
    vctx_->time_base = AVRational{1001, 30000};
    vctx_->framerate = AVRational{30000, 1001};
    vctx_->pix_fmt = AV_PIX_FMT_YUV420P;
    vctx_->gop_size = 15;
    vctx_->max_b_frames = 0;
    vctx_->bit_rate = 600000;
    vctx_->rc_max_rate = 1200000;
    vctx_->rc_buffer_size = 1835008;
    vctx_->thread_count = 1;
    vctx_->flags |= AV_CODEC_FLAG_BITEXACT;
    vctx_->dct_algo = FF_DCT_INT;
    vctx_->idct_algo = FF_IDCT_SIMPLE;
    if (fmt_->oformat->flags & AVFMT_GLOBALHEADER) vctx_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(vctx_, c, nullptr) < 0) return fail("the video encoder refuses the settings");
    vst_->time_base = vctx_->time_base;
    return avcodec_parameters_from_context(vst_->codecpar, vctx_) >= 0 || fail("out of memory");
  }

  bool open_audio() {
    const AVCodec* c = avcodec_find_encoder(AV_CODEC_ID_MP2);
    if (!c) return fail("no MPEG audio encoder");
    ast_ = avformat_new_stream(fmt_, nullptr);
    actx_ = avcodec_alloc_context3(c);
    if (!ast_ || !actx_) return fail("out of memory");
    actx_->sample_rate = 48000;
    actx_->sample_fmt = AV_SAMPLE_FMT_S16;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&actx_->ch_layout, &stereo);
    actx_->bit_rate = 128000;
    actx_->time_base = AVRational{1, 48000};
    actx_->flags |= AV_CODEC_FLAG_BITEXACT;
    actx_->thread_count = 1;
    if (avcodec_open2(actx_, c, nullptr) < 0) return fail("the audio encoder refuses the settings");
    ast_->time_base = actx_->time_base;
    return avcodec_parameters_from_context(ast_->codecpar, actx_) >= 0 || fail("out of memory");
  }

  bool send(AVCodecContext* ctx, AVStream* st, AVFrame* f) {
    if (avcodec_send_frame(ctx, f) < 0) return fail("the encoder refuses a frame");
    AVPacket* pkt = av_packet_alloc();
    int r;
    while ((r = avcodec_receive_packet(ctx, pkt)) == 0) {
      av_packet_rescale_ts(pkt, ctx->time_base, st->time_base);
      pkt->stream_index = st->index;
      if (av_interleaved_write_frame(fmt_, pkt) < 0) {
        av_packet_free(&pkt);
        return fail("cannot write a packet");
      }
    }
    av_packet_free(&pkt);
    return r == AVERROR(EAGAIN) || r == AVERROR_EOF || fail("the encoder fails");
  }

  void close() {
    if (vctx_) avcodec_free_context(&vctx_);
    if (actx_) avcodec_free_context(&actx_);
    if (fmt_) {
      if (fmt_->pb) avio_closep(&fmt_->pb);
      avformat_free_context(fmt_);
      fmt_ = nullptr;
    }
  }

  AVFormatContext* fmt_ = nullptr;
  AVCodecContext* vctx_ = nullptr;
  AVCodecContext* actx_ = nullptr;
  AVStream* vst_ = nullptr;
  AVStream* ast_ = nullptr;
};

// The six movies of the sample disc, at the volume paths the movie table names, in the frame sizes
// of half the player's (the player scales them up).
struct DiscMovie {
  const char* volume_path;
  MovieLook look;
};
inline std::vector<DiscMovie> disc_movies() {
  return {
      {"TEST/WEXLIN/STAFF000.SFD", {128, 256, 90, false, 0, 330}},
      {"SOUND/EVENT001.SFD", {256, 224, 90, true, 1, 392}},
      {"SOUND/EVENT002.SFD", {256, 224, 75, false, 2, 262}},
      // The shop movies fade out over 60 frames from their 90th.
      {"SOUND/TSHOP_IN.SFD", {128, 224, 160, false, 3, 523}},
      {"SOUND/TSHOP_OUT.SFD", {128, 224, 160, true, 4, 494}},
      {"SOUND/OPEN.SFD", {256, 224, 90, true, 5, 294}},
  };
}

}  // namespace movie_writer
#endif

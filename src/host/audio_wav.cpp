/*
 * Writes 16-bit stereo samples to one WAV file held in file-level state. Opening writes a 44-byte
 * header for zero frames, each append adds little-endian sample bytes and counts the frames, and
 * closing seeks back to rewrite the header with the final sizes. A failed write sets a flag that
 * lasts until the next open, so later appends and the close report it too.
 */
#include <cstdio>

#include "host/audio.h"

namespace {

FILE* g_wav;
uint64_t g_wav_frames;
bool g_wav_failed;

void le32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// RIFF header of 16-bit stereo PCM at 48 kHz for `frames` frames.
void header(unsigned char h[44], uint64_t frames) {
  const uint64_t bytes64 = frames * 4;
  // The header's sizes are 32 bits wide, so the data size stops at 0xFFFFFFFF - 36 and bytes + 36
  // cannot wrap. One second, 48000 frames, gives 192000 bytes.
  const uint32_t bytes = bytes64 > 0xFFFFFFFFull - 36 ? 0xFFFFFFFFu - 36 : static_cast<uint32_t>(bytes64);
  const unsigned char fixed[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                   1, 0, 2, 0, 0x80, 0xBB, 0, 0, 0x00, 0xEE, 0x02, 0, 4, 0, 16, 0, 'd', 'a', 't', 'a'};
  for (int i = 0; i < 44; ++i) h[i] = fixed[i];
  le32(h + 4, bytes + 36);
  le32(h + 40, bytes);
}

}  // namespace

bool host_wav_open(const char* path, std::string* error) {
  g_wav = std::fopen(path, "wb");
  if (!g_wav) {
    *error = std::string("cannot write ") + path;
    return false;
  }
  unsigned char h[44];
  header(h, 0);
  g_wav_frames = 0;
  g_wav_failed = std::fwrite(h, 1, 44, g_wav) != 44;
  return true;
}

bool host_wav_append(const int16_t* lr, uint32_t frames) {
  if (!g_wav) return false;
  unsigned char buf[4 * 1024];
  uint32_t done = 0;
  while (done < frames) {
    uint32_t n = 0;
    for (; n < 1024 && done + n < frames; ++n)
      for (int c = 0; c < 2; ++c) {
        const uint16_t v = static_cast<uint16_t>(lr[2 * (done + n) + c]);
        buf[4 * n + 2 * c] = static_cast<unsigned char>(v);
        buf[4 * n + 2 * c + 1] = static_cast<unsigned char>(v >> 8);
      }
    if (std::fwrite(buf, 4, n, g_wav) != n) g_wav_failed = true;
    done += n;
  }
  g_wav_frames += frames;
  return !g_wav_failed;
}

bool host_wav_close() {
  if (!g_wav) return true;
  unsigned char h[44];
  header(h, g_wav_frames);
  bool ok = !g_wav_failed && std::fseek(g_wav, 0, SEEK_SET) == 0 && std::fwrite(h, 1, 44, g_wav) == 44;
  // fclose stands first so that the file is closed even after an earlier failure.
  ok = std::fclose(g_wav) == 0 && ok;
  g_wav = nullptr;
  return ok;
}

bool host_wav_is_open() { return g_wav != nullptr; }

#include "host/audio.h"

#ifdef VOST_WINDOW
#include <SDL.h>

namespace {
SDL_AudioDeviceID g_dev;
// Never queue more than this much ahead: a run that got ahead of the device drops a field rather
// than letting the sound lag behind the picture.
constexpr Uint32 kMaxQueuedBytes = 48000 * 4 / 4;
}  // namespace

bool host_audio_open(std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *error = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_S16LSB;
  want.channels = 2;
  want.samples = 1024;
  want.callback = nullptr;  // queued
  g_dev = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (!g_dev) {
    *error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(g_dev, 0);
  return true;
}

void host_audio_queue(const int16_t* lr, uint32_t frames) {
  if (!g_dev || SDL_GetQueuedAudioSize(g_dev) > kMaxQueuedBytes) return;
  SDL_QueueAudio(g_dev, lr, frames * 4);
}

void host_audio_close() {
  if (!g_dev) return;
  SDL_CloseAudioDevice(g_dev);
  g_dev = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
#else
bool host_audio_open(std::string* error) {
  *error = "this build has no audio";
  return false;
}
void host_audio_queue(const int16_t*, uint32_t) {}
void host_audio_close() {}
#endif

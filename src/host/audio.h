// The host's sound output: the console mixer's samples (48 kHz stereo, 16-bit) go to SDL audio in the
// window, and/or to a WAV file (--wav FILE).
#pragma once
#include <cstdint>
#include <string>

// SDL audio, queued: when a frame comes late the device plays silence until the next samples arrive.
bool host_audio_open(std::string* error);
void host_audio_queue(const int16_t* lr, uint32_t frames);
void host_audio_close();

// A WAV file written as the samples come; its sizes are filled in when it is closed.
bool host_wav_open(const char* path, std::string* error);
bool host_wav_append(const int16_t* lr, uint32_t frames);
bool host_wav_close();
bool host_wav_is_open();

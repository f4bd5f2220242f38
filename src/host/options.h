// Command-line options of vost.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct HostShot {
  uint64_t frame;
  std::string path;
};

struct HostOptions {
  std::string disc;
  bool headless = false;
  uint64_t frames = 0;  // 0: run until the window closes
  std::string input;
  std::vector<HostShot> shots;
  std::string wav;  // write the sound as a WAV file
  std::string card;  // the memory card's folder (default: the user's data folder)
  std::string host0;  // the developer tools' host folder (none by default)
  uint64_t gs_threads = 0;  // the threads the GS draws on (0: VOST_GS_THREADS, else the cores up to 8)
  bool help = false;
};

// Parses argv; on a bad option returns false with a one-line message in `error`.
bool host_parse_options(int argc, char** argv, HostOptions* out, std::string* error);
const char* host_usage();

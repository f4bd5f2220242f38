/*
 * Turns argv into a HostOptions from left to right, stopping at the first bad argument with a
 * one-line message. Options with a value take the following argument through a shared lambda that
 * advances the loop index, so `--frames 60` uses up two arguments. Numbers go through one strict
 * decimal parser, and each option then checks its own range. A repeated option overwrites its
 * earlier value, except --shot, which adds to a list.
 */
#include "host/options.h"

#include <cerrno>
#include <cstdlib>

namespace {
// Accepts decimal digits only: no sign, no space, no empty string. At most 18 digits keeps the
// value below 10^18, so strtoull cannot overflow 64 bits and errno needs no check. Leading zeros
// count towards the 18.
bool parse_count(const std::string& s, uint64_t* out) {
  if (s.empty() || s.size() > 18) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  *out = std::strtoull(s.c_str(), nullptr, 10);
  return true;
}
}  // namespace

const char* host_usage() {
  return "usage: vost [--disc DIR] [--headless] [--frames N] [--input FILE] [--shot N:FILE.png]... [--wav FILE] [--card DIR] [--host0 DIR] [--gs-threads N] [--help]\n"
         "  --disc DIR        the disc volume folder (default: the sample disc next to the program)\n"
         "  --headless        no window and no real-time pacing\n"
         "  --frames N        end after N frames with exit code 0\n"
         "  --input FILE      replay a pad script\n"
         "  --shot N:FILE.png write the picture of frame N (may be given more than once)\n"
         "  --wav FILE        write everything the console sounds as a WAV file\n"
         "  --card DIR        the memory card's folder (default: $XDG_DATA_HOME/vost/card0)\n"
         "  --host0 DIR       the developer tools' host folder (host0:/qrt604/data; none by default)\n"
         "  --gs-threads N    draw on N threads, 1 to 8 (default: $VOST_GS_THREADS, else one fewer than the cores, up to 8)\n";
}

bool host_parse_options(int argc, char** argv, HostOptions* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument whatever it looks like, so `--wav --headless` names a file
    // `--headless`. Advancing i here keeps the loop from reading the value as an option.
    auto value = [&](std::string* v) {
      if (i + 1 >= argc) {
        *error = "option " + a + " needs a value";
        return false;
      }
      *v = argv[++i];
      // An empty value is a slip (an unset shell variable), never a request for the default.
      if (v->empty()) {
        *error = "option " + a + " needs a value, not an empty one";
        return false;
      }
      return true;
    };
    if (a == "--help" || a == "-h") {
      o->help = true;
    } else if (a == "--headless") {
      o->headless = true;
    } else if (a == "--disc") {
      if (!value(&o->disc)) return false;
    } else if (a == "--card") {
      if (!value(&o->card)) return false;
    } else if (a == "--host0") {
      if (!value(&o->host0)) return false;
    } else if (a == "--wav") {
      if (!value(&o->wav)) return false;
    } else if (a == "--input") {
      if (!value(&o->input)) return false;
    } else if (a == "--frames") {
      std::string v;
      if (!value(&v)) return false;
      if (!parse_count(v, &o->frames) || o->frames == 0) {
        *error = "--frames needs a positive number, not '" + v + "'";
        return false;
      }
    } else if (a == "--gs-threads") {
      std::string v;
      if (!value(&v)) return false;
      if (!parse_count(v, &o->gs_threads) || o->gs_threads == 0 || o->gs_threads > 8) {
        *error = "--gs-threads needs a number from 1 to 8, not '" + v + "'";
        return false;
      }
    } else if (a == "--shot") {
      std::string v;
      if (!value(&v)) return false;
      auto colon = v.find(':');
      HostShot s;
      // The first colon splits the value, so the path may hold colons itself: `60:a:b.png` gives
      // frame 60 and path `a:b.png`. `60:` is refused because colon + 1 equals the size, 3.
      if (colon == std::string::npos || !parse_count(v.substr(0, colon), &s.frame) || colon + 1 >= v.size()) {
        *error = "--shot needs N:FILE.png, not '" + v + "'";
        return false;
      }
      if (s.frame == 0) {
        *error = "--shot frames count from 1, not '" + v + "'";
        return false;
      }
      s.path = v.substr(colon + 1);
      o->shots.push_back(s);
    } else {
      *error = "unknown option '" + a + "' (see --help)";
      return false;
    }
  }
  return true;
}

// The PC front end: options, the disc folder, the window or the headless run, and the frame hook
// through which the virtual console hands each frame to the host.
#include "host/frontend.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/vost.h"
#include "core/vostharness.h"
#include "host/audio.h"
#include "host/options.h"
#include "host/png.h"
#include "host/terminal.h"
#include "platform/gs/gs.h"
#include "platform/kernel/kernel.h"
#include "platform/disc/disc.h"
#include "platform/host0/host0.h"
#include "platform/mc/mc.h"
#include "platform/pad/pad.h"
#include "platform/pad/pad_script.h"
#include "platform/sound/mixer.h"
#ifdef VOST_WINDOW
#include "host/window.h"
#endif

namespace {

HostOptions g_opt;
PadScript g_script;
size_t g_vibrations_shown = 0;
bool g_window = false;
#ifdef VOST_WINDOW
std::chrono::steady_clock::time_point g_next;
#endif
int g_exit_code = 0;
constexpr int kWidth = 512, kHeight = 448;

// SIGINT or SIGTERM ends the run at the next frame as a close of the window does: the run shuts down
// and its output is flushed. A second one ends it at once (the handler resets itself).
volatile std::sig_atomic_t g_stop_signal = 0;

void on_stop_signal(int sig) { g_stop_signal = sig; }

void catch_stop_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART | SA_RESETHAND;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

bool set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// A picture is written to its folder only when its frame comes: whether it can be is found out
// before the run starts, by creating (and removing) a file there.
bool shot_writable(const std::string& path, std::string* why) {
  auto slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) {
    *why = "folder " + dir + " does not exist";
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *why = dir + " is not a folder";
    return false;
  }
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    *why = "it is a folder";
    return false;
  }
  std::string probe = dir + "/.vost-shot-XXXXXX";
  int fd = mkstemp(probe.data());
  if (fd < 0) {
    *why = "folder " + dir + " is not writable";
    return false;
  }
  close(fd);
  unlink(probe.c_str());
  return true;
}

// The card's folder is made at start-up when it is missing, so that a folder that cannot be made
// (under a file, too long a path, on a read-only mount) ends the run before the game begins instead
// of leaving it without a card. One that is there but cannot be written is a protected card: it
// loads, and the card refuses the saves.
bool card_usable(const std::string& dir, std::string* why) {
  struct stat st {};
  // Too long a path would be made in part before it failed.
  if (dir.size() >= PATH_MAX) {
    *why = "card folder cannot be made: " + dir + ": " + std::strerror(ENAMETOOLONG);
    return false;
  }
  if (lstat(dir.c_str(), &st) != 0) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || lstat(dir.c_str(), &st) != 0) {
      *why = "card folder cannot be made: " + dir + ": " + (ec ? ec.message() : std::string(std::strerror(errno)));
      return false;
    }
  }
  if (S_ISLNK(st.st_mode)) {
    *why = "card folder is a link: " + dir;
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *why = "card is not a folder: " + dir;
    return false;
  }
  if (access(dir.c_str(), R_OK | X_OK) != 0) {
    *why = "card folder cannot be read: " + dir;
    return false;
  }
  return true;
}

std::string default_disc() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "disc";
  buf[n] = 0;
  std::string exe(buf);
  auto slash = exe.rfind('/');
  return (slash == std::string::npos ? std::string(".") : exe.substr(0, slash)) + "/disc";
}

// The frame is the picture the display circuits give: what a player sees on the television. While
// nothing is displayed yet (before the device sets the circuits up) the picture is black.
const GsPicture& current_picture() {
  static GsPicture pic;
  if (!gs_display_picture(&pic) || pic.width == 0 || pic.height == 0) {
    pic.width = kWidth;
    pic.height = kHeight;
    pic.rgba.assign(size_t(kWidth) * kHeight, 0xFF000000u);
  }
  return pic;
}

void write_shots(u64 vblank) {
  bool any = false;
  for (const auto& s : g_opt.shots) any |= s.frame == vblank;
  if (!any) return;
  const GsPicture& pic = current_picture();
  for (const auto& s : g_opt.shots) {
    if (s.frame != vblank) continue;
    if (!png_write_rgba(s.path.c_str(), pic.width, pic.height, pic.rgba.data())) {
      std::fprintf(stderr, "vost: cannot write %s\n", s.path.c_str());
      g_exit_code = 1;
      ee_request_exit(1);
    }
  }
}

// Vibration has no picture: the headless trace shows each motor change instead.
void show_vibrations() {
  const auto& trace = pad_vibration_trace();
  for (; g_vibrations_shown < trace.size(); ++g_vibrations_shown)
    std::printf("%s\n", pad_vibration_line(trace[g_vibrations_shown]).c_str());
}

bool g_audio = false;

// Each field's mixed sound goes to the window's audio and to the WAV file.
void on_sound(const s16* lr, u32 frames, void*) {
  if (g_audio) host_audio_queue(lr, frames);
  if (host_wav_is_open() && !host_wav_append(lr, frames) && !ee_exit_requested()) {
    std::fprintf(stderr, "vost: cannot write %s\n", g_opt.wav.c_str());
    g_exit_code = 1;
    ee_request_exit(1);
  }
}

void on_frame(u64 vblank) {
  write_shots(vblank);
  if (!g_window) show_vibrations();
  if (g_stop_signal) {
    ee_request_exit(0);
    return;
  }
#ifdef VOST_WINDOW
  if (g_window) {
    if (!host_window_poll()) {
      ee_request_exit(0);
      return;
    }
    if (g_opt.input.empty()) pad_host_set_state(0, host_window_buttons(), 128, 128, 128, 128);
    const GsPicture& pic = current_picture();
    host_window_present(pic.rgba.data(), int(pic.width), int(pic.height));
    // Pace the virtual vertical blanks against the real clock: one NTSC field each.
    g_next += std::chrono::microseconds(16683);
    auto now = std::chrono::steady_clock::now();
    if (g_next > now)
      std::this_thread::sleep_until(g_next);
    else if (now - g_next > std::chrono::milliseconds(100))
      g_next = now;
  }
#endif
  if (g_opt.frames && vblank >= g_opt.frames && !ee_exit_requested()) ee_request_exit(g_exit_code);
  // What a headless run prints is read by scripts and people as it comes, frame by frame.
  if (!g_window) std::fflush(stdout);
}

}  // namespace

int vost_host_main(int argc, char** argv) {
  std::string error;
  if (!host_parse_options(argc, argv, &g_opt, &error)) {
    std::fprintf(stderr, "vost: %s\n", error.c_str());
    return 2;
  }
  if (g_opt.help) {
    std::fputs(host_usage(), stdout);
    return 0;
  }
  if (g_opt.disc.empty()) g_opt.disc = default_disc();
  struct stat st{};
  if (stat(g_opt.disc.c_str(), &st) != 0) {
    std::fprintf(stderr, "vost: disc folder not found: %s\n", g_opt.disc.c_str());
    return 1;
  }
  if (!S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "vost: disc is not a folder: %s\n", g_opt.disc.c_str());
    return 1;
  }
  if (access(g_opt.disc.c_str(), R_OK | X_OK) != 0) {
    std::fprintf(stderr, "vost: disc folder cannot be read: %s\n", g_opt.disc.c_str());
    return 1;
  }
  if (!g_opt.card.empty() && !card_usable(g_opt.card, &error)) {
    std::fprintf(stderr, "vost: %s\n", error.c_str());
    return 1;
  }
  // The developer tools read and write below the host0 folder: it must be there, and be a folder they
  // can read and write, before the game starts.
  if (!g_opt.host0.empty()) {
    if (stat(g_opt.host0.c_str(), &st) != 0) {
      std::fprintf(stderr, "vost: host0 folder not found: %s\n", g_opt.host0.c_str());
      return 1;
    }
    if (!S_ISDIR(st.st_mode)) {
      std::fprintf(stderr, "vost: host0 is not a folder: %s\n", g_opt.host0.c_str());
      return 1;
    }
    if (access(g_opt.host0.c_str(), R_OK | W_OK | X_OK) != 0 || !host0_set_root(g_opt.host0.c_str())) {
      std::fprintf(stderr, "vost: host0 folder cannot be read and written: %s\n", g_opt.host0.c_str());
      return 1;
    }
  }
  for (const auto& shot : g_opt.shots) {
    std::string why;
    if (!shot_writable(shot.path, &why)) {
      std::fprintf(stderr, "vost: cannot write %s: %s\n", shot.path.c_str(), why.c_str());
      return 1;
    }
  }
  if (!g_opt.input.empty()) {
    PadScriptError perr;
    if (!pad_script_load(g_opt.input.c_str(), &g_script, &perr)) {
      std::fprintf(stderr, "vost: %s\n", pad_script_error_text(g_opt.input.c_str(), perr).c_str());
      return 1;
    }
    pad_host_play_script(&g_script);
  }
  disc_set_root(g_opt.disc.c_str());
  // The GS draws on the threads asked for, else on those VOST_GS_THREADS names, else on one fewer
  // than the cores this process may use (at most 8): a frame is the same bit for bit on any number.
  if (g_opt.gs_threads)
    gs_set_threads(u32(g_opt.gs_threads));
  else if (!set("VOST_GS_THREADS"))
    gs_set_threads(0);
  // The default card's folder is made when the game first looks at the card.
  mc_set_card_dir(g_opt.card.empty() ? mc_default_card_dir() : g_opt.card);
  // From here on a stop is caught: opening the window may take a while, and a stop asked for
  // meanwhile ends the run at its first frame.
  catch_stop_signals();
  if (!g_opt.headless) {
#ifdef VOST_WINDOW
    // Without a display the window system would fall back to an invisible window and the run would
    // go on unseen; a chosen video driver is the user's to judge.
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
      std::fprintf(stderr, "vost: no display to open a window on (DISPLAY is not set); use --headless\n");
      return 1;
    }
    if (!host_window_open(kWidth, kHeight, &error)) {
      std::fprintf(stderr, "vost: %s\n", error.c_str());
      return 1;
    }
    g_window = true;
    g_next = std::chrono::steady_clock::now();
#else
    std::fprintf(stderr, "vost: this build has no window; use --headless\n");
    return 1;
#endif
  }
  if (!g_opt.wav.empty() && !host_wav_open(g_opt.wav.c_str(), &error)) {
    std::fprintf(stderr, "vost: %s\n", error.c_str());
#ifdef VOST_WINDOW
    if (g_window) host_window_close();
#endif
    return 1;
  }
#ifdef VOST_WINDOW
  // A machine without a sound device still plays, silently. Looking for one may take a while, so
  // a stop asked for meanwhile is already caught.
  if (g_window) {
    g_audio = host_audio_open(&error);
    if (!g_audio) std::fprintf(stderr, "vost: no sound: %s\n", error.c_str());
  }
#endif
  vostConsoleUp();
  ee_set_frame_hook(on_frame);
  host_terminal_begin();
  snd_set_output(on_sound, nullptr);
  try {
    vost_main();
  } catch (const EeExit& e) {
    g_exit_code = e.code;
  }
  host_terminal_end();
  for (const auto& shot : g_opt.shots)
    if (shot.frame > ee_vblank_count())
      std::fprintf(stderr, "vost: frame %llu was never reached; %s not written\n",
                   static_cast<unsigned long long>(shot.frame), shot.path.c_str());
  std::fflush(stdout);
  snd_set_output(nullptr, nullptr);
  if (!host_wav_close()) {
    std::fprintf(stderr, "vost: cannot write %s\n", g_opt.wav.c_str());
    if (g_exit_code == 0) g_exit_code = 1;
  }
  ee_kernel_shutdown();
#ifdef VOST_WINDOW
  if (g_audio) host_audio_close();
  if (g_window) host_window_close();
#endif
  return g_exit_code;
}

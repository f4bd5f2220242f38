// The pad script parser. One event per line:
//   FRAME [port=N] (- | unplugged | BUTTON...) [lx=N] [ly=N] [rx=N] [ry=N]
// Frames never go back; '#' starts a comment.
#include "platform/pad/pad_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

struct ButtonName {
  const char* name;
  u16 bit;
};

const ButtonName kButtons[] = {
    {"L2", 0x0001},     {"R2", 0x0002},    {"L1", 0x0004},     {"R1", 0x0008},  {"TRIANGLE", 0x0010},
    {"CIRCLE", 0x0020}, {"CROSS", 0x0040}, {"SQUARE", 0x0080}, {"SELECT", 0x0100}, {"L3", 0x0200},
    {"R3", 0x0400},     {"START", 0x0800}, {"UP", 0x1000},     {"RIGHT", 0x2000}, {"DOWN", 0x4000},
    {"LEFT", 0x8000},
};

// Takes decimal digits only, with no sign or blanks, and leaves *out alone on failure. The limit
// is tested before each multiplication, so v cannot overflow. With max 255, "256" fails at its
// last digit: v is 25, but (255 - 6) / 10 is 24. The d > max test keeps max - d from wrapping.
bool parse_uint(std::string_view s, u64 max, u64* out) {
  if (s.empty() || s.size() > 20) return false;
  u64 v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    u64 d = u64(c - '0');
    if (d > max || v > (max - d) / 10) return false;
    v = v * 10 + d;
  }
  *out = v;
  return true;
}

// Script text shown in a message: bytes outside printable ASCII (terminal control sequences, a NUL
// and what follows it) are shown as \xNN, so a message can neither hide nor act on them.
std::string shown(std::string_view t) {
  // The backslash is escaped as well, as \x5C, so script text that spells out an escape cannot be
  // mistaken for an escaped byte.
  std::string s;
  for (char c : t) {
    u8 b = u8(c);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      s += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      s += hex;
    }
  }
  return s;
}

// Returns false so that a parser can report and leave in one statement; err may be null.
bool fail(PadScriptError* err, s32 line, std::string msg) {
  if (err) {
    err->line = line;
    err->message = std::move(msg);
  }
  return false;
}

}  // namespace

// Events gather in a local script, so *out changes only when the whole text is good. Parsing stops
// at the first fault.
bool pad_script_parse(std::string_view text, PadScript* out, PadScriptError* err) {
  PadScript script;
  u64 last_frame = 0;
  s32 line_no = 0;
  size_t pos = 0;
  // pos may equal the size: text that is empty or ends in a newline gets one last empty line,
  // which leaves the loop through the tok.empty() branch.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_no;
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);

    std::vector<std::string_view> tok;
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
      size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
      if (j > i) tok.push_back(line.substr(i, j - i));
      i = j;
    }
    if (tok.empty()) {
      if (end == text.size()) break;
      continue;
    }

    // Each event is a whole state, not a change to the one before: whatever the line leaves out
    // falls back to port 0, connected, no buttons and centred sticks.
    PadScriptEvent ev{0, 0, true, 0, 128, 128, 128, 128};
    if (!parse_uint(tok[0], ~u64(0), &ev.frame))
      return fail(err, line_no, "expected a frame number, got \"" + shown(tok[0]) + "\"");
    // Equal frames are allowed, so both ports can change on the same blank. run_script relies on
    // this order, as it stops at the first event not yet due.
    if (ev.frame < last_frame) return fail(err, line_no, "frame " + shown(tok[0]) + " goes back in time");
    last_frame = ev.frame;
    bool state_given = false;
    for (size_t k = 1; k < tok.size(); ++k) {
      std::string_view t = tok[k];
      // Settings do not count as a state: "10 lx=0" is refused at the end of the line, while "10 -
      // lx=0" moves the stick with no button held.
      if (size_t eq = t.find('='); eq != std::string_view::npos) {
        std::string_view key = t.substr(0, eq), val = t.substr(eq + 1);
        u64 v = 0;
        if (key == "port") {
          if (!parse_uint(val, 1, &v)) return fail(err, line_no, "port must be 0 or 1");
          ev.port = s32(v);
          continue;
        }
        u8* stick = key == "lx" ? &ev.lx : key == "ly" ? &ev.ly : key == "rx" ? &ev.rx : key == "ry" ? &ev.ry : nullptr;
        if (!stick) return fail(err, line_no, "unknown setting \"" + shown(key) + "\"");
        if (!parse_uint(val, 255, &v))
          return fail(err, line_no, "stick value of " + shown(key) + " must be 0 to 255");
        *stick = u8(v);
        continue;
      }
      if (t == "-") {
        state_given = true;
        continue;
      }
      if (t == "unplugged") {
        ev.connected = false;
        state_given = true;
        continue;
      }
      bool known = false;
      for (const ButtonName& b : kButtons)
        if (t == b.name) {
          // Buttons add up, so "UP CROSS" gives 0x1000 | 0x0040 = 0x1040, and a repeated name
          // changes nothing.
          ev.buttons |= b.bit;
          known = true;
        }
      if (!known) return fail(err, line_no, "unknown button \"" + shown(t) + "\"");
      state_given = true;
    }
    if (!state_given) return fail(err, line_no, "no buttons given (use - for none)");
    script.events.push_back(ev);
    // The last line may lack a newline; its event is already stored.
    if (end == text.size()) break;
  }
  if (out) *out = std::move(script);
  return true;
}

bool pad_script_load(const char* path, PadScript* out, PadScriptError* err) {
  // Only a regular file has an end: a device or a pipe named by mistake could be read for ever.
  int fd = open(path ? path : "", O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(err, 0, "cannot be read");
  struct stat st {};
  // The checks use the open descriptor, not the path, so they apply to the very file that is read,
  // even if the name is pointed elsewhere meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return fail(err, 0, "not a regular file");
  }
  if (u64(st.st_size) > PAD_SCRIPT_MAX_BYTES) {
    close(fd);
    return fail(err, 0, "larger than " + std::to_string(PAD_SCRIPT_MAX_BYTES >> 20) + " MB");
  }
  // The file may change under us: the read stops at the size it had, whatever it does.
  std::string text(size_t(st.st_size), '\0');
  size_t got = 0;
  bool bad = false;
  while (got < text.size()) {
    ssize_t n = read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) bad = true;
    // Zero means the file ended before the size it had; what was read is still parsed.
    if (n <= 0) break;
    got += size_t(n);
  }
  close(fd);
  if (bad) return fail(err, 0, "cannot be read");
  // Cuts off the zero bytes left by a short read, which the parser would otherwise take for script
  // text.
  text.resize(got);
  return pad_script_parse(text, out, err);
}

std::string pad_script_error_text(const char* path, const PadScriptError& err) {
  char buf[64];
  std::string s = "pad script ";
  s += path ? path : "";
  if (err.line > 0) {
    std::snprintf(buf, sizeof buf, ":%d", err.line);
    s += buf;
  }
  s += ": " + err.message;
  return s;
}

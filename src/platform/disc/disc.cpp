#include "platform/disc/disc.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

std::string g_root;
u32 g_read_polls = DISC_READ_POLLS_DEFAULT;

char fold(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool same_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// A component of a volume path must name an entry of its folder: nothing that climbs or stays put.
bool acceptable(std::string_view c) {
  if (c.empty() || c == "." || c == "..") return false;
  for (char ch : c)
    if (ch == '/' || ch == '\\' || ch == '\0') return false;
  return true;
}

// The entry of host folder `dir` named `want` in any case. An exact match wins; among several
// case-folded matches the smallest name wins, so the choice does not depend on the folder's order.
bool find_entry(const std::string& dir, std::string_view want, std::string* out) {
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  std::string best;
  bool found = false;
  while (dirent* e = readdir(d)) {
    std::string_view n(e->d_name);
    if (n == want) {
      best.assign(n);
      found = true;
      break;
    }
    if (same_folded(n, want) && (!found || n < best)) {
      best.assign(n);
      found = true;
    }
  }
  closedir(d);
  if (found) *out = dir + "/" + best;
  return found;
}

// The canonical form of a host path, "" when it cannot be resolved.
std::string canonical(const std::string& p) {
  char buf[PATH_MAX];
  if (!realpath(p.c_str(), buf)) return {};
  return buf;
}

bool within_root(const std::string& canon) {
  return !g_root.empty() && (canon == g_root || (canon.size() > g_root.size() &&
                                                  canon.compare(0, g_root.size(), g_root) == 0 &&
                                                  canon[g_root.size()] == '/'));
}

// Walks the components of a volume directory down from the root.
bool walk_dir(const char* dir, std::string* host) {
  if (g_root.empty() || !dir) return false;
  std::string cur = g_root;
  std::string_view rest(dir);
  while (!rest.empty()) {
    size_t sep = rest.find('\\');
    std::string_view comp = rest.substr(0, sep);
    rest = sep == std::string_view::npos ? std::string_view() : rest.substr(sep + 1);
    if (comp.empty()) continue;  // the leading and trailing separators
    if (!acceptable(comp) || !find_entry(cur, comp, &cur)) return false;
  }
  *host = cur;
  return true;
}

}  // namespace

bool disc_set_root(const char* path) {
  g_root.clear();
  if (!path || !*path) return false;
  std::string canon = canonical(path);
  if (canon.empty()) return false;
  struct stat st;
  if (stat(canon.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (access(canon.c_str(), R_OK | X_OK) != 0) return false;
  g_root = canon;
  return true;
}

const std::string& disc_root() { return g_root; }
bool disc_present() { return !g_root.empty(); }

bool disc_find_dir(const char* dir, std::string* host_path) {
  std::string host;
  if (!walk_dir(dir, &host)) return false;
  std::string canon = canonical(host);
  struct stat st;
  if (!within_root(canon) || stat(canon.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (host_path) *host_path = canon;
  return true;
}

DiscFileStatus disc_look_up_file(const char* dir, const char* name, std::string* host_path) {
  if (!name || !acceptable(name)) return DISC_FILE_MISSING;
  std::string folder;
  if (!walk_dir(dir, &folder)) return DISC_FILE_MISSING;
  std::string file;
  if (!find_entry(folder, name, &file)) return DISC_FILE_MISSING;
  // Links are followed only while they stay on the disc.
  std::string canon = canonical(file);
  if (canon.empty()) return DISC_FILE_MISSING;  // a link to nothing
  struct stat st;
  if (!within_root(canon) || canon == g_root) return DISC_FILE_UNREADABLE;
  if (stat(canon.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return DISC_FILE_UNREADABLE;
  if (host_path) *host_path = canon;
  return DISC_FILE_FOUND;
}

bool disc_find_file(const char* dir, const char* name, std::string* host_path) {
  return disc_look_up_file(dir, name, host_path) == DISC_FILE_FOUND;
}

void disc_set_read_polls(u32 polls) { g_read_polls = polls ? polls : 1; }
u32 disc_read_polls() { return g_read_polls; }

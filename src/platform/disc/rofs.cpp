/*
 * Keeps the table of mounted volumes, each with its current directory, and reads whole files by
 * volume and name. ROFS_Init empties the table and sets its capacity, so it belongs before
 * rofs_mount, and ROFS_SetDir needs a mounted volume. A directory is not checked against the disc
 * when it is set, only when a file is looked up.
 */
#include "platform/disc/rofs.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/disc/disc.h"


namespace {

struct Volume {
  std::string name;
  std::string image;
  std::string dir;
};

std::vector<Volume> g_vols;
// One volume can be mounted even before ROFS_Init.
size_t g_max_vols = 1;
s32 g_cond[3];

bool same_name(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
  }
  return true;
}

// The pointer goes into g_vols, so adding a volume or ROFS_Init invalidates it.
Volume* find(const char* name) {
  if (!name) return nullptr;
  for (Volume& v : g_vols)
    if (same_name(v.name, name)) return &v;
  return nullptr;
}

}  // namespace

s32 ROFS_Init(s32, s32 max_volume, s32, void*) {
  g_vols.clear();
  g_max_vols = max_volume > 0 ? size_t(max_volume) : 1;
  return ROFS_ERR_OK;
}

s32 ROFS_SetCond(s32 retry, s32 speed, s32 errmode) {
  g_cond[0] = retry;
  g_cond[1] = speed;
  g_cond[2] = errmode;
  return ROFS_ERR_OK;
}

s32 ROFS_SetDir(const char* volname, const void* dirrec) {
  if (!volname || !dirrec) return ROFS_ERR_PARAM;
  RofsDirRec rec;
  // Copied out, so dirrec needs no particular alignment.
  std::memcpy(&rec, dirrec, sizeof rec);
  if (std::memcmp(rec.tag, ROFS_DIRREC_TAG, sizeof rec.tag) != 0) return ROFS_ERR_PARAM;
  // The name must end within its field before it is used as a C string below.
  if (std::memchr(rec.name, 0, sizeof rec.name) == nullptr || rec.name[0] != '\\') return ROFS_ERR_PARAM;
  Volume* v = find(volname);
  if (!v) return ROFS_ERR_NOVOL;
  v->dir = rec.name;
  return ROFS_ERR_OK;
}

s32 rofs_mount(const char* volname, const char* image) {
  if (!volname || !*volname) return ROFS_ERR_PARAM;
  // The volume stands for whatever folder is in the drive when a file is opened: mounting never
  // waits for a disc, so start-up without one cannot hang on a retry loop.
  Volume* v = find(volname);
  if (!v) {
    if (g_vols.size() >= g_max_vols) return ROFS_ERR_FULL;
    v = &g_vols.emplace_back();
    v->name = volname;
  }
  // Mounting a known name again reuses its entry, even in a full table, and returns it to the root
  // directory.
  v->image.assign(image ? image : "");
  v->dir.assign(1, '\\');
  return ROFS_ERR_OK;
}

bool rofs_mounted(const char* volname) { return find(volname) != nullptr; }

// The text belongs to the volume and may change or go away with the next mount, ROFS_SetDir or
// ROFS_Init.
const char* rofs_current_dir(const char* volname) {
  Volume* v = find(volname);
  return v ? v->dir.c_str() : nullptr;
}

const char* rofs_read_named(const char* fname, size_t max, const char* too_large, std::vector<u8>* out,
                            std::string* where) {
  std::string vol = "VOL";
  const char* name = fname ? fname : "";
  if (const char* colon = std::strchr(name, ':')) {
    vol.assign(name, size_t(colon - name));
    name = colon + 1;
  }
  const char* dir = rofs_current_dir(vol.c_str());
  *where = vol + ":" + (dir ? dir : "") + name;
  for (char& c : *where)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  std::string host;
  if (!dir || !disc_find_file(dir, name, &host)) return "not on the disc";
  std::ifstream in(host, std::ios::binary);
  if (!in) return "cannot be read";
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // A failed tellg gives -1, which must be caught before the cast to size_t.
  if (size < 0 || size_t(size) > max) return too_large;
  in.seekg(0);
  out->resize(size_t(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(out->data()), size)) return "cannot be read";
  return nullptr;
}

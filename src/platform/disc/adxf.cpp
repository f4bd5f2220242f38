/*
 * Gives out handles from a fixed table over host file descriptors and reads whole sectors in two
 * steps. ADXF_ReadNw only records the request and moves the current sector; ADXF_GetStat counts
 * down the polls and copies the data on the last one, so the caller's buffer must stay valid until
 * then. ADXF_Open finds the host file through the volume's current directory, so the volume has to
 * be mounted first. The reason for a failed open is kept in globals for adxf_open_error.
 */
#include "platform/disc/adxf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/disc/disc.h"
#include "platform/disc/rofs.h"
#include "platform/kernel/kernel.h"

struct AdxfObj {
  bool used;
  int fd;
  s64 size;      // bytes
  // Moves on when a read is issued, which is why first keeps the read's own start.
  s32 sector;    // current sector
  s32 stat;
  u8* buf;       // the read in progress
  s32 first;     // its first sector
  s32 nsct;      // its sector count
  u32 polls;     // polls left until it completes
};

namespace {

AdxfObj g_obj[ADXF_OBJ_MAX];
std::string g_defdev;
std::string g_dvd_root;
bool g_rofs;
u32 g_fail_reads;
AdxfOpenError g_open_error = ADXF_OPEN_MISSING;
s64 g_open_bytes;
std::string g_open_log;

// Returns null so that ADXF_Open can record the reason and leave in one statement. The byte count
// goes back to 0 for reasons other than size.
AdxfObj* fail_open(AdxfOpenError why, s64 bytes = 0) {
  g_open_error = why;
  g_open_bytes = bytes;
  return nullptr;
}

void log_open(const std::string& host) {
  if (g_open_log.empty()) return;
  const std::string& root = disc_root();
  // The extra 1 drops the slash after the root: with root /d/disc, /d/disc/A/B.BIN is logged as
  // A/B.BIN.
  std::string rel = host.compare(0, root.size(), root) == 0 ? host.substr(root.size() + 1) : host;
  if (FILE* f = std::fopen(g_open_log.c_str(), "a")) {
    std::fprintf(f, "%s\t%llu\n", rel.c_str(), static_cast<unsigned long long>(ee_vblank_count()));
    std::fclose(f);
  }
}

bool valid(ADXF a) { return a && a >= g_obj && a < g_obj + ADXF_OBJ_MAX && a->used; }

// Rounds up: 2049 bytes take 2 sectors, 0 bytes take none.
s32 sectors_of(s64 bytes) { return s32((bytes + ADXF_SECTOR_SIZE - 1) / ADXF_SECTOR_SIZE); }

// Carries out the read in progress: the sectors' bytes, zeros past the end of the file.
bool transfer(AdxfObj* a) {
  size_t want = size_t(a->nsct) * ADXF_SECTOR_SIZE;
  s64 off = s64(a->first) * ADXF_SECTOR_SIZE;
  size_t done = 0;
  // pread may return fewer bytes than asked, so it is repeated until the request or the file's
  // recorded size is reached.
  while (done < want && off + s64(done) < a->size) {
    ssize_t n = pread(a->fd, a->buf + done, want - done, off_t(off + s64(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += size_t(n);
  }
  // The file shrank under us: the sectors the handle promised cannot be delivered.
  s64 expect = a->size - off;
  // For a 5000-byte file, reading sector 2 starts at byte 4096: 904 bytes are expected and the
  // other 1144 are zeroed.
  if (expect > s64(want)) expect = s64(want);
  if (expect > 0 && s64(done) < expect) return false;
  std::memset(a->buf + done, 0, want - done);
  return true;
}

}  // namespace

void ADXPS2_SetupDvdFs(void* param) {
  g_dvd_root.clear();
  if (param) {
    const char* root = *static_cast<const char* const*>(param);
    if (root) g_dvd_root = root;
  }
}

void ADXF_SetupRofs(void*) {
  g_rofs = true;
  if (const char* log = std::getenv("VOST_DISC_OPEN_LOG")) adxf_log_opens(log);
}

s32 ADXF_AddRofsVol(const char* volname, const char* imgname, void*) {
  s32 r = rofs_mount(volname, imgname);
  return r == ROFS_ERR_OK ? 0 : ADXF_ERR_FATAL;
}

s32 ADXF_SetDefDev(const char* volname) {
  if (!volname) return ADXF_ERR_PRM;
  g_defdev = volname;
  return 0;
}

ADXF ADXF_Open(const char* fname, void*) {
  if (!fname) return fail_open(ADXF_OPEN_MISSING);
  // The part before the first colon names the volume; without a colon the default volume is used.
  std::string vol = g_defdev;
  const char* name = fname;
  if (const char* colon = std::strchr(fname, ':')) {
    vol.assign(fname, size_t(colon - fname));
    name = colon + 1;
  }
  const char* dir = rofs_current_dir(vol.c_str());
  if (!dir) return fail_open(ADXF_OPEN_MISSING);
  std::string host;
  switch (disc_look_up_file(dir, name, &host)) {
    case DISC_FILE_FOUND: break;
    case DISC_FILE_MISSING: return fail_open(ADXF_OPEN_MISSING);
    default: return fail_open(ADXF_OPEN_UNREADABLE);
  }
  AdxfObj* a = nullptr;
  // The slot is only picked here and claimed after the last check, so the failures below need to
  // close the descriptor but not free a slot.
  for (AdxfObj& o : g_obj)
    if (!o.used) {
      a = &o;
      break;
    }
  if (!a) return fail_open(ADXF_OPEN_NO_HANDLE);
  // Non-blocking: a file that turned into a pipe since the look-up must not stop the console.
  int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail_open(ADXF_OPEN_UNREADABLE);
  struct stat st;
  // Checks the opened descriptor, not the path, so the answer holds for the file that will be
  // read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return fail_open(ADXF_OPEN_UNREADABLE);
  }
  // Sizes are 32-bit words in the kit's interface: a larger file cannot be opened.
  if (st.st_size > s64(INT_MAX) - ADXF_SECTOR_SIZE) {
    close(fd);
    return fail_open(ADXF_OPEN_TOO_LARGE, st.st_size);
  }
  *a = AdxfObj{};
  a->used = true;
  a->fd = fd;
  a->size = st.st_size;
  a->stat = ADXF_STAT_STOP;
  log_open(host);
  return a;
}

// A read in progress is dropped without touching the caller's buffer.
void ADXF_Close(ADXF adxf) {
  if (!valid(adxf)) return;
  close(adxf->fd);
  *adxf = AdxfObj{};
}

void ADXF_Stop(ADXF adxf) {
  if (!valid(adxf)) return;
  // Nothing has been copied yet, as the transfer happens on the last poll. The current sector
  // stays where the read moved it, and a finished or failed status is kept.
  if (adxf->stat == ADXF_STAT_READING) adxf->stat = ADXF_STAT_STOP;
  adxf->buf = nullptr;
}

s32 ADXF_ReadNw(ADXF adxf, s32 nsct, void* buf) {
  if (!valid(adxf) || nsct < 0 || !buf) return ADXF_ERR_PRM;
  if (adxf->stat == ADXF_STAT_READING) return ADXF_ERR_PRM;
  s32 left = sectors_of(adxf->size) - adxf->sector;
  if (left < 0) left = 0;
  // A 5000-byte file has 3 sectors: asking for 4 at sector 2 accepts 1 and moves to sector 3. At
  // the end 0 are accepted, yet the read still passes through READING and completes.
  s32 n = nsct < left ? nsct : left;
  adxf->buf = static_cast<u8*>(buf);
  adxf->first = adxf->sector;
  adxf->nsct = n;
  adxf->sector += n;
  // At least 1, as disc_set_read_polls ensures, so the countdown in ADXF_GetStat cannot wrap below
  // zero.
  adxf->polls = disc_read_polls();
  adxf->stat = ADXF_STAT_READING;
  return n;
}

s32 ADXF_GetStat(ADXF adxf) {
  if (!valid(adxf)) return ADXF_STAT_ERROR;
  ee_interrupt_point();
  // With 3 polls set, the third call does the copy; the first two just report READING.
  if (adxf->stat == ADXF_STAT_READING && --adxf->polls == 0) {
    bool ok = transfer(adxf);
    // A forced failure still fills the buffer; only the status differs.
    if (g_fail_reads) {
      --g_fail_reads;
      ok = false;
    }
    adxf->stat = ok ? ADXF_STAT_READEND : ADXF_STAT_ERROR;
    adxf->buf = nullptr;
  }
  return adxf->stat;
}

s32 ADXF_GetFsizeSct(ADXF adxf) { return valid(adxf) ? sectors_of(adxf->size) : ADXF_ERR_PRM; }
// The cast cannot overflow, since ADXF_Open refuses sizes above INT_MAX less one sector.
s32 ADXF_GetFsizeByte(ADXF adxf) { return valid(adxf) ? s32(adxf->size) : ADXF_ERR_PRM; }

s32 ADXF_Seek(ADXF adxf, s32 pos, s32 type) {
  if (!valid(adxf) || adxf->stat == ADXF_STAT_READING) return ADXF_ERR_PRM;
  // An unknown type gives -1, which is refused below.
  s64 base = type == ADXF_SEEK_SET ? 0 : type == ADXF_SEEK_CUR ? adxf->sector
           : type == ADXF_SEEK_END ? sectors_of(adxf->size) : -1;
  if (base < 0) return ADXF_ERR_PRM;
  // Added in 64 bits so a large pos cannot overflow, then clamped: in a 3-sector file, 1 past the
  // end gives 3 and 5 before sector 2 gives 0.
  s64 to = base + pos;
  if (to < 0) to = 0;
  if (to > sectors_of(adxf->size)) to = sectors_of(adxf->size);
  adxf->sector = s32(to);
  return adxf->sector;
}

s32 ADXF_Tell(ADXF adxf) { return valid(adxf) ? adxf->sector : ADXF_ERR_PRM; }

AdxfOpenError adxf_open_error(s64* bytes) {
  if (bytes) *bytes = g_open_bytes;
  return g_open_error;
}

void adxf_log_opens(const char* host_file) { g_open_log.assign(host_file ? host_file : ""); }

void adxf_fail_reads(u32 n) { g_fail_reads = n; }

s32 adxf_open_count() {
  s32 n = 0;
  for (AdxfObj& o : g_obj) n += o.used ? 1 : 0;
  return n;
}

// The open log and the last open error are left as they are.
void adxf_reset() {
  for (AdxfObj& o : g_obj)
    if (o.used) ADXF_Close(&o);
  g_defdev.clear();
  g_fail_reads = 0;
}

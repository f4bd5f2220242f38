// Disc read requests: a queue of shared, reference-counted requests, one file read at a time.
#include <cstdio>
#include <cstring>

#include "core/h_cdvd.h"
#include "core/h_cdvd_report.h"
#include "core/memory.h"
#include "platform/disc/adxf.h"
#include "platform/ee/memory.h"
#include "platform/disc/libcdvd.h"
#include "platform/disc/rofs.h"

// The volume's directories, in the order of its table of directories. Files are looked up only in
// these: the program carries one directory record for each, so opening a file never searches the disc.
#define CDVD_DIRS(X) \
  X(000000, "\\") \
  X(000001, "\\3D\\") \
  X(000002, "\\3D\\BATTLE\\") \
  X(000003, "\\3D\\DUNGEON\\") \
  X(000004, "\\3D\\DUNGEON\\PACK\\") \
  X(000005, "\\3D\\ETC\\") \
  X(000006, "\\3D\\ETC\\PACK\\") \
  X(000007, "\\3D\\RADAR\\") \
  X(000008, "\\3D\\SHADOW\\") \
  X(000009, "\\3D\\SHADOW\\PACK\\") \
  X(000010, "\\3D\\SPLINE\\") \
  X(000011, "\\3D\\SPLINE\\PACK\\") \
  X(000012, "\\3D\\TRAP\\") \
  X(000013, "\\3D\\TRAP\\PACK\\") \
  X(000014, "\\AA\\") \
  X(000015, "\\ADV\\") \
  X(000016, "\\ADV\\BG\\") \
  X(000017, "\\ADV\\DG\\") \
  X(000018, "\\ADV\\FD\\") \
  X(000019, "\\ADV\\FN\\") \
  X(000020, "\\ADV\\ID\\") \
  X(000021, "\\ADV\\MS\\") \
  X(000022, "\\ADV\\RF\\") \
  X(000023, "\\ADV\\RF\\IMAGE\\") \
  X(000024, "\\ADV\\RF\\SCENARIO\\") \
  X(000025, "\\ADV\\VR\\") \
  X(000026, "\\BLBRD\\") \
  X(000027, "\\BLBRD\\BD_FACE\\") \
  X(000028, "\\BLBRD\\EVITEM\\") \
  X(000029, "\\BLBRD\\FMOV_DAY\\") \
  X(000030, "\\BLBRD\\FMOV_NIG\\") \
  X(000031, "\\BLBRD\\HEKIGA\\") \
  X(000032, "\\BLBRD\\INIT_MES\\") \
  X(000033, "\\BLBRD\\ITEM\\") \
  X(000034, "\\BLBRD\\LETTER\\") \
  X(000035, "\\BLBRD\\LOGO\\") \
  X(000036, "\\BLBRD\\MEMO\\") \
  X(000037, "\\BLBRD\\PDASAVER\\") \
  X(000038, "\\BLBRD\\PURIKURA\\") \
  X(000039, "\\BLBRD\\QUE_FACE\\") \
  X(000040, "\\CHAR\\") \
  X(000041, "\\EFFECT\\") \
  X(000042, "\\EFFECT\\MODELS\\") \
  X(000043, "\\EFFECT\\TEXTURES\\") \
  X(000044, "\\EFFECT\\WEAPON\\") \
  X(000045, "\\FONTS\\") \
  X(000046, "\\FONTS\\SIZE12\\") \
  X(000047, "\\IRX\\") \
  X(000048, "\\NAME\\") \
  X(000049, "\\SOUND\\") \
  X(000050, "\\SOUND\\ADX\\") \
  X(000051, "\\SOUND\\ADX\\BGM\\") \
  X(000052, "\\SOUND\\ADX\\SE1\\") \
  X(000053, "\\SOUND\\ADX\\SE2\\") \
  X(000054, "\\SOUND\\ADX\\SE3\\") \
  X(000055, "\\SOUND\\ADX\\SE4\\") \
  X(000056, "\\SOUND\\ADX\\SE5\\") \
  X(000057, "\\TEST\\") \
  X(000058, "\\TEST\\ORBIN\\") \
  X(000059, "\\TEST\\PELIQUAR\\") \
  X(000060, "\\TEST\\PELIQUAR\\SCENARIO\\") \
  X(000061, "\\TEST\\PELIQUAR\\TEXTURES\\") \
  X(000062, "\\TEST\\TALVEN\\") \
  X(000063, "\\TEST\\TALVEN\\3D\\") \
  X(000064, "\\TEST\\TALVEN\\3D\\TEXTURES\\") \
  X(000065, "\\TEST\\BROMEL\\") \
  X(000066, "\\TEST\\WEXLIN\\")

#define CDVD_DIR_RECORD(n, name) constexpr RofsDirRec rodir_data_##n = rofs_make_dirrec(name, 1##n - 1000000);
CDVD_DIRS(CDVD_DIR_RECORD)
#undef CDVD_DIR_RECORD

#define CDVD_DIR_NAME(n, name) name,
const char* const path[CDVD_DIR_COUNT + 1] = {CDVD_DIRS(CDVD_DIR_NAME) ""};
#undef CDVD_DIR_NAME

#define CDVD_DIR_REF(n, name) &rodir_data_##n,
const void* const dir_list[CDVD_DIR_COUNT] = {CDVD_DIRS(CDVD_DIR_REF)};
#undef CDVD_DIR_REF

CDvdReadReq H_TopCDVD;

namespace {

constexpr char CDVD_VOLUME[] = "VOL";
constexpr u32 CDVD_DOT_MAX = 252;

bool is_sep(char c) { return c == '\\' || c == '/'; }

void unlink_req(CDvdReadReq* r) {
  if (r->prev) r->prev->next = r->next;
  if (r->next) r->next->prev = r->prev;
  r->prev = r->next = nullptr;
}

// Requests freed so far: a blocking wait tells by it whether a step gave memory back.
u32 g_freed;

void destroy_req(CDvdReadReq* r) {
  ++g_freed;
  unlink_req(r);
  custom_free(r->block);
  r->block = nullptr;
  r->data = nullptr;
  H_DelFileList(r);
  if (r->handle) ADXF_Close(r->handle);
  r->handle = nullptr;
  custom_free(r);
}

// Back to the open step: the file is closed and its buffer given back.
void restart_req(CDvdReadReq* r) {
  if (r->handle) ADXF_Close(r->handle);
  r->handle = nullptr;
  custom_free(r->block);
  r->block = nullptr;
  r->data = nullptr;
  r->state = CDVD_ST_OPEN;
}

// A file that is not on the disc can never be read: retrying it would stall every request queued
// behind it. The request completes without data, and its holders find nothing by its path.
void fail_req(CDvdReadReq* r, const char* why) {
  restart_req(r);
  r->missing = 1;
  r->files = 0;
  r->fsize = 0;
  r->state = CDVD_ST_DONE;
  H_CDvdRefuseReq(r, "%s", why);
}

// The read buffer of a file, as the queue allocates it.
u64 buffer_bytes(const CDvdReadReq* r) {
  s32 nsct = ADXF_GetFsizeSct(r->handle);
  return u64(nsct < 0 ? 0 : nsct) * ADXF_SECTOR_SIZE + 64;
}

// Whether a buffer of that size could be had at all, were every other block given back: the
// allocator's own bookkeeping comes on top of the bytes.
bool could_ever_fit(u64 bytes) { return bytes + 256 <= EE_RAM_SIZE; }

// The first request in the queue that is not complete: the only one a step works on.
CDvdReadReq* first_incomplete() {
  for (CDvdReadReq* r = H_TopCDVD.next; r; r = r->next)
    if (r->state != CDVD_ST_DONE) return r;
  return nullptr;
}

}  // namespace

// ---- path forms ----

bool H_ConvCDvdFileName(char* out, const char* in) {
  static const char prefix[] = "VOL:\\";
  u32 n = 0;
  for (; prefix[n]; ++n) out[n] = prefix[n];
  bool fits = in != nullptr;
  for (const char* p = in; p && *p; ++p) {
    if (p - in >= s32(CDVD_CALLER_PATH_MAX)) {
      fits = false;
      break;
    }
    char c = *p;
    if (c == '/') c = '\\';
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    out[n++] = c;
  }
  out[n] = 0;
  return fits;
}

void H_ConvCDvdFileName2(const char* canon, char* name, char* dir) {
  const char* last = std::strrchr(canon, '\\');
  const char* base = last ? last + 1 : canon;
  std::snprintf(name, CDVD_PATH_MAX, "VOL:%s", base);
  size_t n = last ? size_t(last - canon) + 1 : 0;
  if (n >= CDVD_PATH_MAX) n = CDVD_PATH_MAX - 1;
  std::memcpy(dir, canon, n);
  dir[n] = 0;
}

void CnvUpRootDir(char* out, const char* in) {
  u32 kept = 0;
  for (u32 i = 0; i < CDVD_DOT_MAX && in[i];) {
    char c = in[i];
    if (c == '.' && in[i + 1] == '.' && is_sep(in[i + 2])) {
      // ".." drops the last kept component: back to just after the separator in front of the last
      // kept separator. At the root there is nothing to drop.
      if (kept >= 3) {
        s32 last = -1, before = -1;
        for (u32 k = 0; k < kept; ++k)
          if (is_sep(out[k])) {
            before = last;
            last = s32(k);
          }
        if (before >= 0) kept = u32(before) + 1;
      }
      i += 3;
      continue;
    }
    if (c == '.' && is_sep(in[i + 1])) {
      i += 2;
      continue;
    }
    out[kept++] = c;
    ++i;
  }
  out[kept] = 0;
}

s32 H_SetDirCDvd(const char* dir) {
  char res[CDVD_PATH_MAX];
  CnvUpRootDir(res, dir);
  if (std::strlen(res) < 4) return -1;
  for (u32 i = 0; path[i][0]; ++i) {
    if (std::strcmp(res + 4, path[i]) != 0) continue;
    // The file system may be busy on the console; any other refusal would not go away by asking again.
    s32 r;
    do {
      r = ROFS_SetDir(CDVD_VOLUME, dir_list[i]);
    } while (r == ROFS_ERR_BUSY);
    return r == ROFS_ERR_OK ? s32(i) : -1;
  }
  return -1;
}

// ---- requests ----

s32 H_CDvdInit() {
  sceCdInit(SCECdINIT);
  sceCdMmode(SCECdDVD);
  s32 ready = sceCdDiskReady(0);
  while (CDvdReadReq* r = H_TopCDVD.next) destroy_req(r);
  H_TopCDVD.prev = H_TopCDVD.next = nullptr;
  std::memset(h_file_list, 0, sizeof(H_FILE_LIST) * H_FILE_LIST_MAX);
  return ready;
}

CDvdReadReq* H_ReqCDvdRead(const char* file, u32 pack) {
  char canon[CDVD_PATH_MAX];
  bool fits = H_ConvCDvdFileName(canon, file);
  CDvdReadReq* tail = &H_TopCDVD;
  for (CDvdReadReq* r = H_TopCDVD.next; r; r = r->next) {
    if (fits && !r->missing && std::strcmp(r->path, canon) == 0) {
      ++r->ref;
      return r;
    }
    tail = r;
  }
  auto* r = static_cast<CDvdReadReq*>(custom_calloc(1, sizeof(CDvdReadReq), MEM_CATEGORY_GAME, "h_cdvd", __LINE__));
  if (!r) {
    // Callers never test for a failed request; the null request reads as complete and empty.
    std::fprintf(stderr, "vost: disc: no memory for the request of %s\n", canon);
    return nullptr;
  }
  std::strcpy(r->path, canon);
  H_ConvCDvdFileName2(canon, r->name, r->dir);
  r->pack = pack;
  r->ref = 1;
  r->state = CDVD_ST_OPEN;
  r->prev = tail;
  tail->next = r;
  if (!fits) fail_req(r, "path too long");
  return r;
}

s32 H_ReqCdvdReadSync(CDvdReadReq* req) { return (!req || req->state == CDVD_ST_DONE) ? 1 : 0; }

s32 H_CDvdFree(CDvdReadReq* req) {
  if (!req) return 1;
  if (req->state == CDVD_ST_OPEN) {
    // Nothing is open or allocated yet: the release takes effect at once.
    if (--req->ref <= 0) destroy_req(req);
  } else {
    ++req->pending;
  }
  return 1;
}

void H_CDvdSeq() {
  CDvdReadReq* r = H_TopCDVD.next;
  while (r) {
    CDvdReadReq* next = r->next;
    if (r->state == CDVD_ST_OPEN) {
      if (H_SetDirCDvd(r->dir) < 0) {
        fail_req(r, "not in a directory of the volume");
      } else if (!(r->handle = ADXF_Open(r->name, nullptr))) {
        // Without a disc in the drive, or with every handle in use, the open is tried again next
        // frame; with a disc, a file that is not there or cannot be read will not become readable
        // by asking again.
        if (sceCdDiskReady(1) != SCECdComplete) return;
        s64 bytes = 0;
        switch (adxf_open_error(&bytes)) {
          case ADXF_OPEN_NO_HANDLE:
            if (!r->waiting) H_CDvdRefuseReq(r, "waiting for a free file handle");
            r->waiting = 1;
            return;
          case ADXF_OPEN_UNREADABLE: fail_req(r, "cannot be read"); break;
          case ADXF_OPEN_TOO_LARGE: {
            char why[96];
            std::snprintf(why, sizeof why, "too large (%lld bytes)", static_cast<long long>(bytes));
            fail_req(r, why);
            break;
          }
          default: fail_req(r, "not on the disc"); break;
        }
      } else {
        r->waiting = 0;
        r->fsize = u32(ADXF_GetFsizeByte(r->handle));
        r->state = CDVD_ST_READ;
        // Waiting for memory that can never be had would hold the queue for good.
        if (!could_ever_fit(buffer_bytes(r))) {
          char why[96];
          std::snprintf(why, sizeof why, "%u bytes do not fit in memory", r->fsize);
          fail_req(r, why);
        }
      }
    }
    if (r->state == CDVD_ST_READ) {
      s32 nsct = ADXF_GetFsizeSct(r->handle);
      if (!r->data) {
        u64 bytes = buffer_bytes(r);
        r->block = custom_malloc(u32(bytes), MEM_CATEGORY_GAME, "h_cdvd", __LINE__);
        if (!r->block) {
          // Memory that other requests hold comes back when they are released: tried again next
          // frame. Said once, so that a file that never loads is not a silent one.
          if (!r->waiting) H_CDvdRefuseReq(r, "waiting for %llu bytes of free memory", static_cast<unsigned long long>(bytes));
          r->waiting = 1;
          return;
        }
        r->waiting = 0;
        r->data = reinterpret_cast<u8*>((reinterpret_cast<uintptr_t>(r->block) + 63) & ~uintptr_t(63));
      }
      if (ADXF_ReadNw(r->handle, nsct, r->data) != nsct) {
        restart_req(r);
        return;
      }
      r->state = CDVD_ST_READING;
    }
    if (r->state == CDVD_ST_READING) {
      s32 st = ADXF_GetStat(r->handle);
      if (st == ADXF_STAT_READEND)
        r->state = CDVD_ST_REGISTER;
      else if (st == ADXF_STAT_ERROR)
        restart_req(r);
      return;
    }
    if (r->state == CDVD_ST_REGISTER) {
      H_MakeFileList(r);
      r->state = CDVD_ST_DONE;
      ADXF_Close(r->handle);
      r->handle = nullptr;
    }
    r->ref = s16(r->ref - r->pending);
    r->pending = 0;
    if (r->ref <= 0) destroy_req(r);
    r = next;
  }
}

void H_ReadEndWaitCDvd(CDvdReadReq* req) {
  while (req && req->state != CDVD_ST_DONE) {
    // A drive without a disc never finishes anything: waiting for it would never end.
    if (sceCdDiskReady(1) != SCECdComplete) {
      std::fprintf(stderr, "vost: disc: no disc while waiting for %s\n", req->path);
      return;
    }
    u32 freed = g_freed;
    H_CDvdSeq();
    // Nothing runs during this wait but the queue: when a step could not get the memory or the
    // file handle it waits for and gave no request back, no later step will get them either.
    CDvdReadReq* stuck = first_incomplete();
    if (stuck && stuck->waiting && g_freed == freed) {
      H_CDvdRefuseReq(req, "the wait for it cannot end: %s waits for %s that nothing will free; going on without it",
                      stuck->path, stuck->state == CDVD_ST_OPEN ? "a file handle" : "memory");
      return;
    }
  }
}

s32 H_CDVD_END_CHK() {
  for (CDvdReadReq* r = H_TopCDVD.next; r; r = r->next)
    if (r->state != CDVD_ST_DONE) return 0;
  return 1;
}

s32 H_CDveExistSub(const char* file) {
  char canon[CDVD_PATH_MAX], name[CDVD_PATH_MAX], dir[CDVD_PATH_MAX];
  if (!H_ConvCDvdFileName(canon, file)) return 0;
  H_ConvCDvdFileName2(canon, name, dir);
  // A directory outside the volume's table holds nothing, whatever directory is current.
  if (H_SetDirCDvd(dir) < 0) return 0;
  ADXF h = ADXF_Open(name, nullptr);
  if (!h) return 0;
  ADXF_Close(h);
  return 1;
}

s32 H_CDvdExist(const char* file, s32 where) {
  if (where == 0) return H_CDveExistSub(file);
  if (where == 1) return H_FindFileList(file) >= 0 ? 1 : 0;
  return (H_CDveExistSub(file) || H_FindFileList(file) >= 0) ? 1 : 0;
}

// ---- streams started by path ----

s32 H_CDvdStreamName(const char* file, char* canon, char* name, char* dir) {
  H_ConvCDvdFileName(canon, file ? file : "");
  H_ConvCDvdFileName2(canon, name, dir);
  return H_SetDirCDvd(dir);
}

void H_ADXT_StartFname(ADXT adxt, const char* file) {
  // The stream goes on reading its name after the start: the forms live in static buffers.
  static char filename[CDVD_PATH_MAX], f_name[CDVD_PATH_MAX], f_path[CDVD_PATH_MAX];
  H_CDvdStreamName(file, filename, f_name, f_path);
  ADXT_StartFname(adxt, f_name);
}

void _H_mwPlyStartFname(MWPLY ply, const char* file, s32 loop) {
  static char filename[CDVD_PATH_MAX], f_name[CDVD_PATH_MAX], f_path[CDVD_PATH_MAX];
  H_CDvdStreamName(file, filename, f_name, f_path);
  if (loop == 0)
    mwPlyStartFname(ply, f_name);
  else
    mwPlyStartFnameLp(ply, f_name);
}

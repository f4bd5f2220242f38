/*
 * Lends the engine a set of file functions that work on console file handles, and uses them to
 * write out the current texture dictionary. Opening a file measures it and takes a SkyFile from a
 * shared free list; small reads go through a read-ahead buffer, while writes go straight to the
 * device. Callers see the logical position pos, and the device stands at pos plus the unread bytes
 * of the buffer, a relation that reads, writes and seeks must keep. Files have to be closed before
 * the outermost end call, which destroys the free list.
 */
#include "core/k_texdic.h"

#include <cstdio>
#include <cstring>

#include "core/h_cdvd.h"
#include "engine/core/rwerror.h"
#include "engine/core/rwmemory.h"
#include "engine/core/rwstream.h"
#include "engine/core/rwtexstream.h"
#include "engine/core/rwtexture.h"
#include "platform/host0/host0.h"

s32 skyOpenFiles;

namespace {

RwFreeList* g_records;
s32 g_depth;
RwFileFunctions g_saved;
u32 g_saved_chg;

SkyFile* as_file(void* fp) { return static_cast<SkyFile*>(fp); }
bool buffered(const SkyFile* f) { return f->bufPos < f->bufLen; }
void empty(SkyFile* f) { f->bufPos = f->bufLen = 0; }

// Puts the device where the logical position is, dropping what the buffer holds ahead of it.
bool settle(SkyFile* f) {
  // With nothing unread in the buffer, the device already stands at pos.
  if (!buffered(f)) return true;
  empty(f);
  return sceLseek64(f->fd, f->pos, SCE_SEEK_SET) == f->pos;
}

}  // namespace

bool k_texdicHostFilesBegin() {
  // A nested call only counts: saving again would take these functions for the ones to put back.
  if (g_depth > 0) {
    ++g_depth;
    return true;
  }
  g_records = RwFreeListCreate(sizeof(SkyFile), 5, 4, 0x40000);
  if (!g_records) return false;
  RwFileFunctions* fi = RwOsGetFileInterface();
  g_saved = *fi;
  g_saved_chg = H_FILE_SYS_CHG;
  fi->rwfexist = skyFexist;
  fi->rwfopen = skyFopen;
  fi->rwfclose = skyFclose;
  fi->rwfread = skyFread;
  fi->rwfwrite = skyFwrite;
  fi->rwfgets = skyFgets;
  fi->rwfputs = skyFputs;
  fi->rwfeof = skyFeof;
  fi->rwfseek = skyFseek;
  fi->rwfflush = skyFflush;
  fi->rwftell = skyFtell;
  H_FILE_SYS_CHG = 0;
  g_depth = 1;
  return true;
}

void k_texdicHostFilesEnd() {
  if (g_depth <= 0 || --g_depth > 0) return;
  *RwOsGetFileInterface() = g_saved;
  H_FILE_SYS_CHG = g_saved_chg;
  RwFreeListDestroy(g_records);
  g_records = nullptr;
}

// The plus sign is tested first, so that "r+" gives read and write rather than read only. "w+"
// gives SCE_RDWR with SCE_CREAT and SCE_TRUNC; a letter such as b is passed over.
s32 skyTransMode(const char* mode) {
  if (!mode) return -1;
  s32 flags;
  if (std::strchr(mode, '+')) flags = SCE_RDWR;
  else if (std::strchr(mode, 'r')) flags = SCE_RDONLY;
  else if (std::strchr(mode, 'w') || std::strchr(mode, 'a')) flags = SCE_WRONLY;
  else return -1;
  if (std::strchr(mode, 'w')) flags |= SCE_CREAT | SCE_TRUNC;
  if (std::strchr(mode, 'a')) flags |= SCE_CREAT;
  if (std::strchr(mode, 'n')) flags |= SCE_NOWAIT;
  if (std::strchr(mode, 'd')) flags |= 0x20000000;
  return flags;
}

void* trySkyFopen(const char* name, const char* mode) {
  const s32 flags = skyTransMode(mode);
  if (!name || flags < 0 || !g_records) return nullptr;
  // A name without a device is a file of the disc; a name too long for the device is refused
  // rather than cut, which would open another file.
  char path[HOST0_PATH_MAX];
  int n;
  if (std::strchr(name, ':')) {
    n = std::snprintf(path, sizeof path, "%s", name);
  } else {
    // For example, tex/a.txd ends up as cdrom0:\TEX\A.TXD;1 once the slashes are turned below.
    // Upper-casing starts after the seven characters of the device name, which stays in lower
    // case.
    n = std::snprintf(path, sizeof path, "cdrom0:\\%s%s", name, std::strchr(name, ';') ? "" : ";1");
    for (char* c = path + 7; *c; ++c)
      if (*c >= 'a' && *c <= 'z') *c = char(*c - 'a' + 'A');
  }
  if (n < 0 || size_t(n) >= sizeof path) {
    std::fprintf(stderr, "vost: devtools: %.255s: longer than 255 bytes\n", name);
    return nullptr;
  }
  for (char* c = path; *c; ++c)
    if (*c == '/') *c = '\\';
  auto* f = static_cast<SkyFile*>(RwFreeListAlloc(g_records, 0x40000));
  if (!f) return nullptr;
  f->fd = sceOpen(path, flags);
  if (f->fd < 0) {
    RwFreeListFree(g_records, f);
    return nullptr;
  }
  f->size = sceLseek64(f->fd, 0, SCE_SEEK_END);
  // SCE_CREAT without SCE_TRUNC means append, so the device is left at the end; in the other modes
  // it goes back to 0.
  f->pos = (flags & SCE_CREAT) && !(flags & SCE_TRUNC) ? f->size : sceLseek64(f->fd, 0, SCE_SEEK_SET);
  if (f->size < 0 || f->pos < 0) {
    sceClose(f->fd);
    RwFreeListFree(g_records, f);
    return nullptr;
  }
  empty(f);
  ++skyOpenFiles;
  return f;
}

void* skyFopen(const char* name, const char* mode) { return trySkyFopen(name, mode); }

// Goes through whichever open and close functions are installed at the time, and counts a file as
// existing when it can be opened for reading.
int skyFexist(const char* name) {
  RwFileFunctions* fi = RwOsGetFileInterface();
  void* f = fi->rwfopen(name, "r");
  if (!f) return 0;
  fi->rwfclose(f);
  return 1;
}

int skyFclose(void* fp) {
  SkyFile* f = as_file(fp);
  if (!f || skyOpenFiles <= 0 || !g_records) return -1;
  const s32 r = sceClose(f->fd);
  // The record goes back even when the close fails, so fp must not be used again in either case.
  RwFreeListFree(g_records, f);
  --skyOpenFiles;
  return r < 0 ? -1 : 0;
}

size_t skyFread(void* addr, size_t size, size_t count, void* fp) {
  SkyFile* f = as_file(fp);
  if (!f || !addr || size == 0 || f->pos >= f->size) return 0;
  size_t want;
  // An overflowing product is taken as the largest size, and the next step cuts it to what is left
  // of the file.
  if (__builtin_mul_overflow(size, count, &want)) want = SIZE_MAX;
  const u64 left = u64(f->size - f->pos);
  if (want > left) want = size_t(left);
  u8* out = static_cast<u8*>(addr);
  size_t got = 0;
  if (buffered(f)) {
    const size_t n = std::min<size_t>(want, f->bufLen - f->bufPos);
    std::memcpy(out, f->buffer + f->bufPos, n);
    f->bufPos += u32(n);
    got = n;
  }
  const size_t rest = want - got;
  // Here the buffer is used up, so a refill may overwrite it. With 40 bytes buffered, a read of
  // 100 takes the other 60 from a refill, while a read of 20000 puts the other 19960 straight into
  // the caller's memory.
  if (rest > 0 && rest < SKYF_BUFFER) {
    const s32 n = sceRead(f->fd, f->buffer, s32(SKYF_BUFFER));
    f->bufPos = 0;
    f->bufLen = n > 0 ? u32(n) : 0;
    const size_t take = std::min<size_t>(rest, f->bufLen);
    std::memcpy(out + got, f->buffer, take);
    f->bufPos = u32(take);
    got += take;
  } else if (rest > 0) {
    for (size_t done = 0; done < rest;) {
      const size_t chunk = std::min<size_t>(rest - done, 0x40000000);
      const s32 n = sceRead(f->fd, out + got, s32(chunk));
      if (n <= 0) break;
      got += size_t(n);
      done += size_t(n);
    }
  }
  f->pos += s64(got);
  // Whole items are counted, but pos moves by bytes: three items of 4 with 10 bytes left return 2
  // and leave pos at the end.
  return got / size;
}

size_t skyFwrite(const void* addr, size_t size, size_t count, void* fp) {
  SkyFile* f = as_file(fp);
  size_t want;
  if (!f || !addr || size == 0 || __builtin_mul_overflow(size, count, &want) || want > 0x7FFFFFFF) return 0;
  // Without this the data would land after the bytes read ahead instead of at pos.
  if (!settle(f)) return 0;
  const s32 n = sceWrite(f->fd, addr, s32(want));
  if (n <= 0) return 0;
  f->pos += n;
  if (f->pos > f->size) f->size = f->pos;
  return size_t(n) / size;
}

char* skyFgets(char* buffer, int n, void* fp) {
  SkyFile* f = as_file(fp);
  if (!f || !buffer || n <= 0) return nullptr;
  if (n == 1) {
    buffer[0] = 0;
    return buffer;
  }
  // Reads as much as fits, then seeks back over what follows the line feed. With n = 256 and a
  // line of 11 bytes, 255 are read and 244 given back. A CR LF pair is stored as a single line
  // feed.
  const size_t got = skyFread(buffer, 1, size_t(n - 1), f);
  if (got == 0) return nullptr;
  size_t len = got;
  if (const void* lf = std::memchr(buffer, '\n', got)) {
    const size_t at = size_t(static_cast<const char*>(lf) - buffer);
    len = at + 1;
    if (got > len) skyFseek(f, -long(got - len), SEEK_CUR);
    if (at > 0 && buffer[at - 1] == '\r') {
      buffer[at - 1] = '\n';
      len = at;
    }
  }
  buffer[len] = 0;
  return buffer;
}

int skyFputs(const char* buffer, void* fp) {
  if (!buffer) return -1;
  const size_t len = std::strlen(buffer);
  if (len == 0) return 0;
  return skyFwrite(buffer, 1, len, fp) == len ? int(len) : -1;
}

int skyFeof(void* fp) {
  SkyFile* f = as_file(fp);
  return f && f->pos >= f->size ? 1 : 0;
}

int skyFseek(void* fp, long offset, int origin) {
  SkyFile* f = as_file(fp);
  if (!f) return -1;
  const s64 old = f->pos;
  s64 target;
  if (origin == SEEK_SET) target = offset;
  else if (origin == SEEK_END) target = f->size + offset;
  else if (origin == SEEK_CUR) target = old + offset;
  else return -1;
  // A move inside what the buffer holds does not touch the device.
  if (origin == SEEK_CUR && buffered(f)) {
    // With pos 100, bufPos 40 and bufLen 10240 the buffer covers 60 to 10300. Landing exactly on
    // the end is allowed, since the device stands there and the buffer then counts as empty.
    const s64 start = old - f->bufPos, end = start + f->bufLen;
    if (target >= start && target <= end) {
      f->bufPos = u32(target - start);
      f->pos = target;
      return 0;
    }
  }
  empty(f);
  if (target < 0 || sceLseek64(f->fd, target, SCE_SEEK_SET) != target) {
    // The buffer has been dropped by now, so the device must return to the old logical position.
    sceLseek64(f->fd, old, SCE_SEEK_SET);
    f->pos = old;
    return -1;
  }
  f->pos = target;
  return 0;
}

// Writes are not buffered, so there is nothing to flush.
int skyFflush(void*) { return 0; }

// The logical position: the device's runs ahead of it by what the buffer holds.
long skyFtell(void* fp) {
  SkyFile* f = as_file(fp);
  return f ? long(f->pos) : -1;
}

s32 k_texDictionaryWrite(const char* name) {
  if (!k_texdicHostFilesBegin()) return 0;
  std::printf("fName=%s\n", name ? name : "");
  bool ok = false;
  if (RwStream* s = name ? RwStreamOpen(rwSTREAMFILENAME, rwSTREAMWRITE, name) : nullptr) {
    ok = RwTexDictionaryStreamWrite(RwTexDictionaryGetCurrent(), s) != nullptr;
    // The close comes first in the expression so that it runs even after a failed write. It also
    // has to happen before the end call, while these file functions are still installed.
    ok = RwStreamClose(s, nullptr) && ok;
  }
  k_texdicHostFilesEnd();
  return ok ? 1 : 0;
}

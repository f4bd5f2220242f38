// Pack files, the in-memory file list and the engine's file functions over it.
#include <cstdio>
#include <cstring>

#include "core/h_cdvd.h"
#include "core/h_cdvd_report.h"
#include "core/memory.h"
#include "engine/core/rwerror.h"
#include "ui2d/h_dbprt.h"
#include "ui2d/s_numfont.h"

H_FILE_LIST h_file_list[H_FILE_LIST_MAX];
u32 H_FILE_SYS_CHG;

namespace {

// Each entry's name with its dot segments removed, and a hash of it: look-ups compare these instead
// of resolving every registered name again on every open.
char g_key[H_FILE_LIST_MAX][H_FILE_NAME_MAX];
u32 g_hash[H_FILE_LIST_MAX];

u32 name_hash(const char* s) {
  u32 h = 2166136261u;
  for (; *s; ++s) h = (h ^ u8(*s)) * 16777619u;
  return h;
}

u32 rd32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

struct PakEntry {
  const char* name;
  u32 size;
  u8* data;
  u64 next;  // offset of the following entry
};

// The entry at `off` of a pack of `size` bytes: 1 with the entry, 0 at the end entry, or a PAK_ERR_*
// code when the entry does not lie wholly inside the file.
s32 pak_entry(u8* pak, u32 size, u64 off, PakEntry* e) {
  if (off >= size) return PAK_ERR_NO_END;
  if (pak[off] == 0) return 0;
  if (off + PAK_HEADER_SIZE > size) return PAK_ERR_SHORT_HEADER;
  const u8* h = pak + off;
  if (!std::memchr(h, 0, PAK_NAME_SIZE)) return PAK_ERR_NAME;
  // Such a member could never be asked for by a loader: the name is damaged, and so is what follows.
  for (const u8* c = h; *c; ++c)
    if (*c < 0x20 || *c > 0x7E) return PAK_ERR_NAME_BYTES;
  u32 n = rd32(h + PAK_NAME_SIZE);
  if (u64(n) > size - (off + PAK_HEADER_SIZE)) return PAK_ERR_SIZE;
  e->name = reinterpret_cast<const char*>(h);
  e->size = n;
  e->data = pak + off + PAK_HEADER_SIZE;
  e->next = off + PAK_HEADER_SIZE + ((u64(n) + PAK_ALIGN - 1) & ~u64(PAK_ALIGN - 1));
  return 1;
}

H_FILE_LIST* as_file(void* fp) { return static_cast<H_FILE_LIST*>(fp); }

}  // namespace

const char* H_PakErrorText(s32 err) {
  switch (err) {
    case PAK_OK: return "ok";
    case PAK_ERR_NO_END: return "no end entry before the end of the file";
    case PAK_ERR_SHORT_HEADER: return "entry header cut off by the end of the file";
    case PAK_ERR_NAME: return "member name without a terminator";
    case PAK_ERR_SIZE: return "member size past the end of the file";
    case PAK_ERR_COUNT: return "too many members";
    case PAK_ERR_NAME_BYTES: return "member name with a byte no disc path holds";
  }
  return "unknown error";
}

s32 H_SetFileList(CDvdReadReq* owner, u8* data, u32 size, const char* name) {
  size_t len = std::strlen(name);
  if (len >= H_FILE_NAME_MAX) return -1;
  for (u32 i = 0; i < H_FILE_LIST_MAX; ++i) {
    H_FILE_LIST& f = h_file_list[i];
    if (f.use) continue;
    f.use = 1;
    f.owner = owner;
    std::memcpy(f.name, name, len + 1);
    f.data = data;
    f.size = size;
    f.pos = 0;
    CnvUpRootDir(g_key[i], f.name);
    g_hash[i] = name_hash(g_key[i]);
    return s32(i);
  }
  return -1;
}

void H_DelFileList(CDvdReadReq* owner) {
  for (H_FILE_LIST& f : h_file_list)
    if (f.use && f.owner == owner) f = H_FILE_LIST{};
}

s32 H_MakeFileList(CDvdReadReq* req) {
  if (!req->pack) {
    req->files = 1;
    if (H_SetFileList(req, req->data, req->fsize, req->path) < 0 && std::strlen(req->path) >= H_FILE_NAME_MAX)
      H_CDvdRefuseReq(req, "path too long for the file list");
    return PAK_OK;
  }
  char dir[CDVD_PATH_MAX];
  const char* last = std::strrchr(req->path, '\\');
  size_t dlen = last ? size_t(last - req->path) + 1 : 0;
  std::memcpy(dir, req->path, dlen);
  dir[dlen] = 0;

  req->files = 0;
  u64 off = 0;
  s32 err = PAK_OK;
  for (;;) {
    PakEntry e;
    s32 r = pak_entry(req->data, req->fsize, off, &e);
    if (r <= 0) {
      err = r;
      break;
    }
    if (req->files == 0xFFFF) {
      err = PAK_ERR_COUNT;
      break;
    }
    ++req->files;
    // The full name: the pack's directory, then the member's name, in upper case with '\' separators.
    char full[CDVD_PATH_MAX];
    std::snprintf(full, sizeof full, "%s%s", dir, e.name);
    for (char* p = full; *p; ++p) {
      if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
      if (*p == '/') *p = '\\';
    }
    // A longer name would not fit the list: cutting it could make it match another file.
    if (std::strlen(full) >= H_FILE_NAME_MAX)
      H_CDvdRefuseReq(req, "member %u name too long for the file list: %s", unsigned(req->files - 1), full);
    else
      H_SetFileList(req, e.data, e.size, full);
    off = e.next;
  }
  if (err != PAK_OK)
    H_CDvdRefuseReq(req, "bad pack: %s at offset %llu (%u members kept)", H_PakErrorText(err),
                    static_cast<unsigned long long>(off), unsigned(req->files));
  return err;
}

u8* H_PosToFileName(CDvdReadReq* req, u32 n) {
  if (!req || !req->pack || !req->data || n >= req->files) return nullptr;
  u64 off = 0;
  for (u32 i = 0;; ++i) {
    PakEntry e;
    if (pak_entry(req->data, req->fsize, off, &e) <= 0) return nullptr;
    if (i == n) return req->data + off;
    off = e.next;
  }
}

s32 H_FindFileList(const char* file) {
  if (!file) return -1;
  char canon[CDVD_PATH_MAX], key[CDVD_PATH_MAX];
  if (!H_ConvCDvdFileName(canon, file)) return -1;
  CnvUpRootDir(key, canon);
  if (std::strlen(key) >= H_FILE_NAME_MAX) return -1;
  u32 h = name_hash(key);
  for (u32 i = 0; i < H_FILE_LIST_MAX; ++i)
    if (h_file_list[i].use && g_hash[i] == h && std::strcmp(g_key[i], key) == 0) return s32(i);
  return -1;
}

u8* H_NameToPtrCDvd(const char* file, u32* size) {
  s32 i = H_FindFileList(file);
  if (i < 0) return nullptr;
  if (size) *size = h_file_list[i].size;
  return h_file_list[i].data;
}

// ---- the engine's file functions ----

void H_SetFileFunctions() {
  RwFileFunctions* fi = RwOsGetFileInterface();
  fi->rwfopen = H_PakFOpen;
  fi->rwfclose = H_PakFClose;
  fi->rwfread = H_PakFRead;
  fi->rwfgets = H_PakFGets;
  fi->rwfeof = H_PakFEof;
  fi->rwfseek = H_PakFSeek;
  H_FILE_SYS_CHG = 1;
}

void* H_PakFOpen(const char* file, const char*) {
  s32 i = H_FindFileList(file);
  if (i < 0) return nullptr;
  auto* f = static_cast<H_FILE_LIST*>(custom_malloc(sizeof(H_FILE_LIST), MEM_CATEGORY_GAME, "h_cdvd", __LINE__));
  if (!f) {
    H_DbgPrint(4.0f, 4.0f, "PAK OPEN EMPTY");
    std::printf(" pak open empty \n");
    return nullptr;
  }
  *f = h_file_list[i];
  f->pos = 0;
  return f;
}

int H_PakFClose(void* fp) {
  custom_free(fp);
  return 0;
}

size_t H_PakFRead(void* buf, size_t size, size_t count, void* fp) {
  H_FILE_LIST* f = as_file(fp);
  if (!f || f->pos >= f->size) return 0;
  size_t want;
  if (__builtin_mul_overflow(size, count, &want)) want = SIZE_MAX;
  size_t left = f->size - f->pos;
  size_t n = want < left ? want : left;
  if (n) std::memcpy(buf, f->data + f->pos, n);
  f->pos += u32(n);
  return n;
}

char* H_PakFGets(char* buf, int n, void* fp) {
  H_FILE_LIST* f = as_file(fp);
  if (!f || !buf || n < 1 || f->pos >= f->size) return nullptr;
  u32 k = 0;
  while (k < u32(n - 1) && f->pos + k < f->size) {
    char c = char(f->data[f->pos + k]);
    buf[k++] = c;
    if (c == '\n') break;
  }
  buf[k] = 0;
  f->pos += k;
  if (k >= 2 && buf[k - 2] == '\r' && buf[k - 1] == '\n') {
    buf[k - 2] = '\n';
    buf[k - 1] = 0;
  }
  return buf;
}

int H_PakFEof(void* fp) {
  H_FILE_LIST* f = as_file(fp);
  return (!f || f->pos >= f->size) ? -1 : 0;
}

int H_PakFSeek(void* fp, long offset, int origin) {
  H_FILE_LIST* f = as_file(fp);
  if (!f) return 0;
  u32 off = u32(offset);
  switch (origin) {
    case 0:
      f->pos = off < f->size ? off : f->size;
      break;
    case 1: {
      u64 p = u64(f->pos) + (off < f->size ? off : f->size);
      f->pos = p > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(p);
      break;
    }
    case 2: {
      u32 p = f->size + off;
      // Past the end it stops on the last byte; an empty file has none, so it stays at its end.
      if (p > f->size) p = f->size ? f->size - 1 : 0;
      f->pos = p;
      break;
    }
    default:
      break;
  }
  return 0;
}

// EE address space: RAM window with its mirrors, scratch pad, and the standard heap inside the window.
#include "platform/ee/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define VOST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOST_ASAN 1
#endif
#endif
#ifdef VOST_ASAN
#include <sanitizer/asan_interface.h>
#define POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

bool g_ready = false;

[[noreturn]] void fail_map(const char* what, u32 addr) {
  std::fprintf(stderr, "vost: cannot map the console's %s at 0x%08x: %s\n", what, addr, std::strerror(errno));
  std::exit(70);
}

void* map_fixed(u32 addr, size_t size, int prot, int flags, int fd) {
  void* want = ee_ptr(addr);
  void* got = mmap(want, size, prot, flags | MAP_FIXED_NOREPLACE, fd, 0);
  if (got == MAP_FAILED) return nullptr;
  if (got != want) {  // kernels without MAP_FIXED_NOREPLACE treat it as a hint
    munmap(got, size);
    errno = EEXIST;
    return nullptr;
  }
  return got;
}

// ---- The standard heap: segregated free lists with boundary tags. ----
//
// Every block starts with a 16-byte header: the size of the block before it (kept up to date for
// every block, so coalescing needs no footer) and its own size with two flag bits. Free blocks keep
// their list links in the first 16 bytes after the header. Sizes are multiples of 16, so payloads
// are 16-byte aligned. Under AddressSanitizer every byte the caller does not own is poisoned, the
// headers included, so an overrun into a neighbour is caught where it happens.

struct Blk {
  u64 prev_size;
  u64 size_flags;
  Blk* next;
  Blk* prev;
};

constexpr u64 INUSE = 1;
constexpr u64 HDR = 16;
constexpr u64 MIN_BLOCK = 32;
constexpr int SUB = 4;  // sub-bins per power of two
constexpr int NBINS = 128;

Blk* g_bins[NBINS];
u64 g_binmap[2];
u8* g_heap_lo;
u8* g_heap_hi;  // the end sentinel header lives here
size_t g_used;

inline void open_hdr(Blk* b) { UNPOISON(b, MIN_BLOCK); }
inline void close_hdr(Blk* b) {
  // Free blocks hide their links too; in-use blocks keep the caller's payload visible.
  if (b->size_flags & INUSE) {
    POISON(b, HDR);
  } else {
    POISON(b, MIN_BLOCK);
  }
}
inline u64 bsize(Blk* b) { return b->size_flags & ~u64(15); }

int bin_of(u64 size) {
  int lg = 63 - __builtin_clzll(size);
  int sub = lg >= 2 ? int((size >> (lg - 2)) & 3) : 0;
  int idx = (lg - 5) * SUB + sub;  // MIN_BLOCK = 2^5
  if (idx < 0) idx = 0;
  if (idx >= NBINS) idx = NBINS - 1;
  return idx;
}

void bin_insert(Blk* b) {
  int i = bin_of(bsize(b));
  b->prev = nullptr;
  b->next = g_bins[i];
  if (b->next) {
    open_hdr(b->next);
    b->next->prev = b;
    close_hdr(b->next);
  }
  g_bins[i] = b;
  g_binmap[i >> 6] |= u64(1) << (i & 63);
}

void bin_remove(Blk* b) {
  int i = bin_of(bsize(b));
  if (b->prev) {
    open_hdr(b->prev);
    b->prev->next = b->next;
    close_hdr(b->prev);
  } else {
    g_bins[i] = b->next;
    if (!g_bins[i]) g_binmap[i >> 6] &= ~(u64(1) << (i & 63));
  }
  if (b->next) {
    open_hdr(b->next);
    b->next->prev = b->prev;
    close_hdr(b->next);
  }
}

inline Blk* next_blk(Blk* b) { return reinterpret_cast<Blk*>(reinterpret_cast<u8*>(b) + bsize(b)); }

void set_prev_size_of_next(Blk* b) {
  Blk* n = next_blk(b);
  open_hdr(n);
  n->prev_size = bsize(b);
  close_hdr(n);
}

void heap_init() {
  g_heap_lo = ee_ptr<u8>(EE_RAM_BASE);
  g_heap_hi = g_heap_lo + EE_RAM_SIZE - HDR;
  std::memset(g_bins, 0, sizeof g_bins);
  g_binmap[0] = g_binmap[1] = 0;
  g_used = 0;
  POISON(g_heap_lo, EE_RAM_SIZE);
  Blk* first = reinterpret_cast<Blk*>(g_heap_lo);
  open_hdr(first);
  first->prev_size = 0;
  first->size_flags = u64(g_heap_hi - g_heap_lo);
  Blk* end = reinterpret_cast<Blk*>(g_heap_hi);
  UNPOISON(end, HDR);
  end->prev_size = bsize(first);
  end->size_flags = INUSE;  // size 0: the walk stops here
  POISON(end, HDR);
  bin_insert(first);
  close_hdr(first);
}

Blk* find_fit(u64 need) {
  int i = bin_of(need);
  for (Blk* b = g_bins[i]; b;) {
    open_hdr(b);
    Blk* nx = b->next;
    if (bsize(b) >= need) return b;  // left open
    close_hdr(b);
    b = nx;
  }
  for (int j = i + 1; j < NBINS; ++j) {
    u64 word = g_binmap[j >> 6] >> (j & 63);
    if (!word) {
      j = (j | 63);
      continue;
    }
    j += __builtin_ctzll(word);
    if (j >= NBINS) break;
    Blk* b = g_bins[j];
    open_hdr(b);
    return b;
  }
  return nullptr;
}

}  // namespace

void ee_memory_init() {
  if (g_ready) return;
  int fd = memfd_create("vost-ee-ram", 0);
  if (fd < 0) fail_map("main memory", EE_RAM_BASE);
  if (ftruncate(fd, EE_RAM_SIZE) != 0) fail_map("main memory", EE_RAM_BASE);
  const int prot = PROT_READ | PROT_WRITE;
  if (!map_fixed(EE_RAM_BASE, EE_RAM_SIZE, prot, MAP_SHARED, fd)) fail_map("main memory", EE_RAM_BASE);
  if (!map_fixed(EE_RAM_BASE | EE_UNCACHED, EE_RAM_SIZE, prot, MAP_SHARED, fd))
    fail_map("uncached mirror", EE_RAM_BASE | EE_UNCACHED);
  if (!map_fixed(EE_RAM_BASE | EE_UNCACHED_ACCEL, EE_RAM_SIZE, prot, MAP_SHARED, fd))
    fail_map("uncached-accelerated mirror", EE_RAM_BASE | EE_UNCACHED_ACCEL);
  close(fd);
  if (!map_fixed(EE_SPR_BASE, EE_SPR_SIZE, prot, MAP_PRIVATE | MAP_ANONYMOUS, -1)) fail_map("scratch pad", EE_SPR_BASE);
  g_ready = true;
  heap_init();
}

bool ee_memory_ready() { return g_ready; }

bool ee_in_spr(u32 addr, u32 size) {
  return addr >= EE_SPR_BASE && size <= EE_SPR_SIZE && addr - EE_SPR_BASE <= EE_SPR_SIZE - size;
}

u8* ee_scratchpad() { return ee_ptr<u8>(EE_SPR_BASE); }

void* ee_heap_alloc(size_t size) {
  if (!g_ready) ee_memory_init();
  if (size > EE_RAM_SIZE) return nullptr;
  u64 need = (u64(size) + HDR + 15) & ~u64(15);
  if (need < MIN_BLOCK) need = MIN_BLOCK;
  Blk* b = find_fit(need);
  if (!b) return nullptr;
  bin_remove(b);
  u64 have = bsize(b);
  if (have - need >= MIN_BLOCK) {
    Blk* rest = reinterpret_cast<Blk*>(reinterpret_cast<u8*>(b) + need);
    open_hdr(rest);
    rest->prev_size = need;
    rest->size_flags = have - need;
    set_prev_size_of_next(rest);
    bin_insert(rest);
    close_hdr(rest);
    b->size_flags = need | INUSE;
  } else {
    b->size_flags = have | INUSE;
  }
  g_used += bsize(b);
  close_hdr(b);
  u8* p = reinterpret_cast<u8*>(b) + HDR;
  UNPOISON(p, size);
  return p;
}

void ee_heap_free(void* p) {
  if (!p) return;
  Blk* b = reinterpret_cast<Blk*>(static_cast<u8*>(p) - HDR);
  open_hdr(b);
  if (!(b->size_flags & INUSE)) {
    std::fprintf(stderr, "vost: heap block %p freed twice\n", p);
    std::abort();
  }
  u64 size = bsize(b);
  g_used -= size;
  POISON(reinterpret_cast<u8*>(b) + HDR, size - HDR);
  open_hdr(b);
  b->size_flags = size;  // free
  // Merge with the following block.
  Blk* n = next_blk(b);
  open_hdr(n);
  if (!(n->size_flags & INUSE)) {
    bin_remove(n);
    size += bsize(n);
    b->size_flags = size;
  }
  close_hdr(n);
  // Merge with the preceding block.
  if (reinterpret_cast<u8*>(b) > g_heap_lo) {
    Blk* pv = reinterpret_cast<Blk*>(reinterpret_cast<u8*>(b) - b->prev_size);
    open_hdr(pv);
    if (!(pv->size_flags & INUSE)) {
      bin_remove(pv);
      pv->size_flags = bsize(pv) + size;
      POISON(b, MIN_BLOCK);
      b = pv;
    } else {
      close_hdr(pv);
    }
  }
  set_prev_size_of_next(b);
  bin_insert(b);
  close_hdr(b);
}

size_t ee_heap_used() { return g_used; }

size_t ee_heap_largest_free() {
  size_t best = 0;
  for (int i = NBINS - 1; i >= 0 && !best; --i) {
    for (Blk* b = g_bins[i]; b;) {
      open_hdr(b);
      if (bsize(b) > best) best = bsize(b);
      Blk* nx = b->next;
      close_hdr(b);
      b = nx;
    }
  }
  return best > HDR ? best - HDR : 0;
}

void ee_heap_reset() {
  if (!g_ready) {
    ee_memory_init();
    return;
  }
  heap_init();
}

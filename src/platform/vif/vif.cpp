// VIF1 code decoding and UNPACK. See vif.h for the choices made where the console leaves results open.
#include "platform/vif/vif.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gif/gif.h"
#include "platform/kernel/kernel.h"
#include "platform/vif/vif_wide.h"
#include "platform/vu1/vu1.h"

namespace {

struct Vif {
  Vif1State r{};
  u32 err = 0;
  u32 fbrst = 0;
  // The command being collected.
  u32 cmd_code = 0;
  u32 need = 0;                 // data words still due for it
  std::vector<u32> data;
  bool direct = false;          // DIRECT/DIRECTHL data streams straight to PATH2
  u32 qbuf[4] = {};
  u32 qfill = 0;
  u32 fifo[4] = {};
  bool quiet = false;  // the code being collected changes nothing outside the VIF and VU1 memory
};

Vif g_v;
u32 g_vif0_regs[0x40];
bool g_reference = false;  // every UNPACK through the general field-by-field loop
bool g_wide = vif_wide_available();  // the vertex clusters' UNPACKs in AVX2

u32 unpack_writes(u32 code) {
  u32 num = (code >> 16) & 0xFF;
  return num ? num : 256;
}

u32 cyc_cl() { return g_v.r.cl ? g_v.r.cl : 256; }
u32 cyc_wl() { return g_v.r.wl ? g_v.r.wl : 256; }

// Vectors read from the stream for `writes` vectors written.
u32 unpack_reads(u32 writes) {
  u32 cl = cyc_cl(), wl = cyc_wl();
  if (wl <= cl) return writes;
  u32 full = writes / wl, rem = writes % wl;
  return full * cl + (rem < cl ? rem : cl);
}

u32 unpack_words(u32 code) {
  u32 cmd = (code >> 24) & 0x7F;
  u32 vn = (cmd >> 2) & 3, vl = cmd & 3;
  u32 reads = unpack_reads(unpack_writes(code));
  u32 bits = vl == 3 ? 16u : (vn + 1) * (32u >> vl);
  return (reads * bits + 31) / 32;
}

// Fields of one mask row for whole 32-bit vectors in the plain mode: a field takes the data, keeps
// what memory holds, or takes a constant (ROW or COL), so a write is (in & take) | (old & keep) | put.
struct MaskRow {
  u32 take[4], keep[4], put[4];
};

MaskRow mask_row(u32 row) {
  MaskRow m;
  for (u32 f = 0; f < 4; ++f) {
    u32 sel = (g_v.r.mask >> (row * 8 + f * 2)) & 3;
    m.take[f] = sel == 0 ? ~0u : 0u;
    m.keep[f] = sel == 3 ? ~0u : 0u;
    m.put[f] = sel == 1 ? g_v.r.row[f] : sel == 2 ? g_v.r.col[row] : 0u;
  }
  return m;
}

// Whole 32-bit vectors in the plain mode, read one per write (WL <= CL): what nearly every packet
// sends, vertices and matrices alike. Returns false for anything else.
bool unpack_v4_32(u32 addr, u32 writes, bool masked, const u32* d, size_t nwords) {
  if (g_reference || g_v.r.mode != 0 || nwords < size_t(writes) * 4) return false;
  u32 cl = cyc_cl(), wl = cyc_wl();
  if (wl > cl) return false;
  u8* mem = vu1_data_mem();
  if (!masked) {
    if (wl == cl) {  // one run, cut only where data memory wraps
      u32 done = 0;
      while (done < writes) {
        u32 at = (addr + done) & 0x3FF;
        u32 n = std::min(writes - done, 0x400 - at);
        std::memcpy(mem + at * 16, d + size_t(done) * 4, size_t(n) * 16);
        done += n;
      }
      return true;
    }
    for (u32 i = 0; i < writes; ++i)
      std::memcpy(mem + ((addr + (i / wl) * cl + i % wl) & 0x3FF) * 16, d + size_t(i) * 4, 16);
    return true;
  }
  MaskRow rows[4];
  for (u32 r = 0; r < 4; ++r) rows[r] = mask_row(r);
  u32 pos = 0, base = addr;
#if defined(__SSE2__)
  __m128i take[4], keep[4], put[4];
  for (u32 r = 0; r < 4; ++r) {
    take[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r].take));
    keep[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r].keep));
    put[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r].put));
  }
  u32 i = 0;
  if (wl == 4 && cl == 4 && (addr & 0x3FF) + writes <= 0x400) {
    // Cycles of four vectors written where they are read, none past the end of data memory (the
    // 2D batches): one mask row each, four at a time.
    __m128i* q = reinterpret_cast<__m128i*>(mem + (addr & 0x3FF) * 16);
    const u32* s = d;
    auto put4 = [&](u32 r) {
      const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * r));
      _mm_storeu_si128(q + r, _mm_or_si128(_mm_or_si128(_mm_and_si128(in, take[r]),
                                                        _mm_and_si128(_mm_loadu_si128(q + r), keep[r])),
                                           put[r]));
    };
    for (; i + 4 <= writes; i += 4, q += 4, s += 16) {
      put4(0);
      put4(1);
      put4(2);
      put4(3);
    }
    base = addr + i;
  }
  for (; i < writes; ++i) {
    const u32 r = pos < 3 ? pos : 3;
    __m128i* q = reinterpret_cast<__m128i*>(mem + ((base + pos) & 0x3FF) * 16);
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + size_t(i) * 4));
    const __m128i out = _mm_or_si128(_mm_or_si128(_mm_and_si128(in, take[r]), _mm_and_si128(_mm_loadu_si128(q), keep[r])),
                                     put[r]);
    _mm_storeu_si128(q, out);
    if (++pos == wl) {
      pos = 0;
      base += cl;
    }
  }
#else
  for (u32 i = 0; i < writes; ++i) {
    const MaskRow& m = rows[pos < 3 ? pos : 3];
    u8* q = mem + ((base + pos) & 0x3FF) * 16;
    u32 in[4], old[4], out[4];
    std::memcpy(in, d + size_t(i) * 4, 16);
    std::memcpy(old, q, 16);
    for (u32 f = 0; f < 4; ++f) out[f] = (in[f] & m.take[f]) | (old[f] & m.keep[f]) | m.put[f];
    std::memcpy(q, out, 16);
    if (++pos == wl) {
      pos = 0;
      base += cl;
    }
  }
#endif
  return true;
}

// The other formats with 8, 16 or 32-bit elements, read one per write (WL <= CL), with their data
// all here: each vector widened as the general loop does it, then written in the plain mode through
// the mask, or field by field in the offset and difference modes. Returns false for anything else.
// One vector of the stream widened to four words.
#if defined(__SSE2__)
// Colours and normals: four bytes (V4-8) or three (V3-8) widened to words in a register, zero- or
// sign-extended. FOUR: a V3-8 vector read as four bytes, where another follows in the stream.
template <u32 VN, bool USN, bool FOUR = (VN == 3)>
inline __m128i widen_bytes(const u8* src) {
  // Three bytes are put together in a register: stored piecemeal and read back whole they would
  // stall the load behind the stores.
  u32 bytes;
  if constexpr (FOUR)
    std::memcpy(&bytes, src, 4);
  else
    bytes = u32(src[0]) | u32(src[1]) << 8 | u32(src[2]) << 16;
  __m128i v = _mm_cvtsi32_si128(s32(bytes));
  if constexpr (USN) {
    v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(v, _mm_setzero_si128()), _mm_setzero_si128());
  } else {
    v = _mm_srai_epi32(_mm_unpacklo_epi16(_mm_unpacklo_epi8(v, v), _mm_unpacklo_epi8(v, v)), 24);
  }
  if constexpr (VN == 2) v = _mm_and_si128(v, _mm_set_epi32(0, -1, -1, -1));
  return v;
}
#endif

template <u32 VN, u32 VL, bool USN>
inline void widen(const u8* src, u32 in[4]) {
  constexpr u32 elems = VN + 1;
#if defined(__SSE2__)
  if constexpr (VL == 2 && VN >= 2) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(in), widen_bytes<VN, USN>(src));
    return;
  }
#endif
  u32 e[4] = {0, 0, 0, 0};
  for (u32 k = 0; k < elems; ++k) {
    if constexpr (VL == 0) {
      std::memcpy(&e[k], src + k * 4, 4);
    } else if constexpr (VL == 1) {
      u16 h;
      std::memcpy(&h, src + k * 2, 2);
      e[k] = USN ? u32(h) : u32(s32(s16(h)));
    } else {
      e[k] = USN ? u32(src[k]) : u32(s32(s8(src[k])));
    }
  }
  if constexpr (VN == 0) {
    in[0] = in[1] = in[2] = in[3] = e[0];
  } else if constexpr (VN == 1) {
    in[0] = e[0], in[1] = e[1], in[2] = e[0], in[3] = e[1];
  } else if constexpr (VN == 2) {
    in[0] = e[0], in[1] = e[1], in[2] = e[2], in[3] = 0;
  } else {
    in[0] = e[0], in[1] = e[1], in[2] = e[2], in[3] = e[3];
  }
}

// One vector written a cycle (WL = 1), unmasked in the plain mode: the vertex clusters, CL quadwords
// apart. FLAT: no write wraps past the end of data memory, so the writes step through it as they stand.
template <u32 VN, u32 VL, bool USN, bool FLAT>
void unpack_one_a_cycle(u8* mem, u32 addr, u32 writes, u32 cl, const u8* src) {
  constexpr u32 step = (VN + 1) * (4u >> VL);
  u8* q = mem + (addr & 0x3FF) * 16;
  const std::size_t stride = std::size_t(cl) * 16;
  // Where the write at `addr` goes (q when FLAT).
  auto at = [&]() { return FLAT ? q : mem + (addr & 0x3FF) * 16; };
  u32 in[4];
  u32 i = 0;
#if defined(__SSE2__)
  auto put = [&](__m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at()), v); };
  // Positions, normals, colours and texture coordinates two at a time where the writes step through
  // memory as they stand, the last vector left to the loops below (a vector read whole here has
  // another behind it in the stream).
  constexpr bool pairs = (VN == 2 && VL != 1) || (VN == 3 && VL == 2) || (VN == 1 && VL == 0);
  if constexpr (FLAT && pairs) {
    auto vec = [](const u8* p) {
      if constexpr (VN == 2 && VL == 0)
        return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set_epi32(0, -1, -1, -1));
      else if constexpr (VL == 2)
        return widen_bytes<VN, USN, true>(p);
      else
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    };
    for (; i + 2 < writes; i += 2, src += 2 * step, addr += 2 * cl, q += 2 * stride) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(q), vec(src));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(q + stride), vec(src + step));
    }
  }
  if constexpr (VN == 2 && VL != 1) {
    // Three elements read as four where another vector follows in the stream, the fourth then
    // dropped: positions and normals.
    const __m128i three = _mm_set_epi32(0, -1, -1, -1);
    for (; i + 1 < writes; ++i, src += step, addr += cl, q += stride) {
      __m128i v;
      if constexpr (VL == 0) {
        v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
      } else {
        widen<3, VL, USN>(src, in);
        v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
      }
      put(_mm_and_si128(v, three));
    }
  }
  if constexpr (VN == 1 && VL == 0) {  // texture coordinates: x, y, x, y
    for (; i < writes; ++i, src += step, addr += cl, q += stride) {
      const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
      put(_mm_unpacklo_epi64(v, v));
    }
  }
#endif
  for (; i < writes; ++i, src += step, addr += cl, q += stride) {
    widen<VN, VL, USN>(src, in);
    std::memcpy(at(), in, 16);
  }
}

// Unmasked in the plain mode (the vertex clusters): vectors widened straight into memory.
template <u32 VN, u32 VL, bool USN>
void unpack_plain(u8* mem, u32 addr, u32 writes, u32 cl, u32 wl, const u8* src) {
  constexpr u32 step = (VN + 1) * (4u >> VL);
  if (wl == 1) {
    if ((addr & 0x3FF) + std::size_t(writes - 1) * cl < 0x400)
      unpack_one_a_cycle<VN, VL, USN, true>(mem, addr, writes, cl, src);
    else
      unpack_one_a_cycle<VN, VL, USN, false>(mem, addr, writes, cl, src);
    return;
  }
  u32 in[4];
  u32 pos = 0;
  for (u32 i = 0; i < writes; ++i, src += step) {
    widen<VN, VL, USN>(src, in);
    std::memcpy(mem + ((addr + pos) & 0x3FF) * 16, in, 16);
    if (++pos == wl) {
      pos = 0;
      addr += cl;
    }
  }
}

template <u32 VN, u32 VL>
bool unpack_elems(u32 addr, u32 writes, bool masked, bool usn, const u32* d, size_t nwords) {
  constexpr u32 elems = VN + 1, bytes = 4u >> VL;
  u32 cl = cyc_cl(), wl = cyc_wl();
  if (g_reference || wl > cl || size_t(nwords) * 4 < size_t(writes) * elems * bytes) return false;
  const u8* src = reinterpret_cast<const u8*>(d);
  u8* mem = vu1_data_mem();
  const u32 mode = g_v.r.mode == 3 ? 0 : g_v.r.mode;  // mode 3 writes as the plain mode does
  if (mode == 0 && !masked) {
    if (usn)
      unpack_plain<VN, VL, true>(mem, addr, writes, cl, wl, src);
    else
      unpack_plain<VN, VL, false>(mem, addr, writes, cl, wl, src);
    return true;
  }
  MaskRow rows[4];
  if (masked)
    for (u32 r = 0; r < 4; ++r) rows[r] = mask_row(r);
  u32 pos = 0, base = addr;
  for (u32 i = 0; i < writes; ++i, src += elems * bytes) {
    u32 in[4];
    if (usn)
      widen<VN, VL, true>(src, in);
    else
      widen<VN, VL, false>(src, in);
    u8* q = mem + ((base + pos) & 0x3FF) * 16;
    const u32 row = pos < 3 ? pos : 3;
    if (mode == 0 && !masked) {
      std::memcpy(q, in, 16);
    } else if (mode == 0) {
      const MaskRow& m = rows[row];
      u32 old[4], out[4];
      std::memcpy(old, q, 16);
      for (u32 f = 0; f < 4; ++f) out[f] = (in[f] & m.take[f]) | (old[f] & m.keep[f]) | m.put[f];
      std::memcpy(q, out, 16);
    } else {
      for (u32 f = 0; f < 4; ++f) {
        const u32 m = masked ? (g_v.r.mask >> (row * 8 + f * 2)) & 3 : 0;
        u32 out;
        if (m == 3) continue;
        if (m == 1) {
          out = g_v.r.row[f];
        } else if (m == 2) {
          out = g_v.r.col[row];
        } else {
          out = in[f] + g_v.r.row[f];
          if (mode == 2) g_v.r.row[f] = out;
        }
        std::memcpy(q + f * 4, &out, 4);
      }
    }
    if (++pos == wl) {
      pos = 0;
      base += cl;
    }
  }
  return true;
}

bool unpack_shortcut(u32 vn, u32 vl, u32 addr, u32 writes, bool masked, bool usn, const u32* d, size_t nwords) {
  switch (vn << 2 | vl) {
    case 0x0: return unpack_elems<0, 0>(addr, writes, masked, usn, d, nwords);
    case 0x1: return unpack_elems<0, 1>(addr, writes, masked, usn, d, nwords);
    case 0x2: return unpack_elems<0, 2>(addr, writes, masked, usn, d, nwords);
    case 0x4: return unpack_elems<1, 0>(addr, writes, masked, usn, d, nwords);
    case 0x5: return unpack_elems<1, 1>(addr, writes, masked, usn, d, nwords);
    case 0x6: return unpack_elems<1, 2>(addr, writes, masked, usn, d, nwords);
    case 0x8: return unpack_elems<2, 0>(addr, writes, masked, usn, d, nwords);
    case 0x9: return unpack_elems<2, 1>(addr, writes, masked, usn, d, nwords);
    case 0xA: return unpack_elems<2, 2>(addr, writes, masked, usn, d, nwords);
    case 0xC: return unpack_elems<3, 0>(addr, writes, masked, usn, d, nwords);
    case 0xD: return unpack_elems<3, 1>(addr, writes, masked, usn, d, nwords);
    case 0xE: return unpack_elems<3, 2>(addr, writes, masked, usn, d, nwords);
    default: return false;
  }
}

void unpack_general(u32 vn, u32 vl, u32 addr, u32 writes, bool masked, bool usn, const u32* d, size_t nwords);

// The UNPACKs the clusters' loop in AVX2 does not take.
__attribute__((noinline)) void unpack_other(u32 code, u32 addr, u32 writes, const u32* d, size_t nwords) {
  u32 cmd = (code >> 24) & 0x7F;
  u32 vn = (cmd >> 2) & 3, vl = cmd & 3;
  bool masked = (cmd & 0x10) != 0;
  bool usn = (code >> 14) & 1;
  if (vl == 3 && vn != 3) {
    std::fprintf(stderr, "vost: vif1: UNPACK format %02X does not exist; data skipped\n", cmd & 0xF);
    return;
  }
  if (vn == 3 && vl == 0 && unpack_v4_32(addr, writes, masked, d, nwords)) return;
  if (unpack_shortcut(vn, vl, addr, writes, masked, usn, d, nwords)) return;
  unpack_general(vn, vl, addr, writes, masked, usn, d, nwords);
}

void do_unpack(u32 code, const u32* d, size_t nwords) {
  u32 addr = code & 0x3FF;
  if ((code >> 15) & 1) addr += g_v.r.tops;
  const u32 writes = unpack_writes(code);
  g_v.r.num = 0;
  // A vertex cluster (one vector a cycle, unmasked, in the plain mode, none past the end of data
  // memory, its data all here) in AVX2 where the processor has it; the loop takes no other format.
  const u32 cl = g_v.r.cl;
  if (g_wide && !(code & 0x10000000) && g_v.r.wl == 1 && cl != 0 && (g_v.r.mode == 0 || g_v.r.mode == 3) &&
      !g_reference && (addr & 0x3FF) + (writes - 1) * cl < 0x400 &&
      vif_wide_one_a_cycle((code >> 26) & 3, (code >> 24) & 3, (code >> 14) & 1, vu1_qw(addr), std::size_t(cl) * 16,
                           reinterpret_cast<const u8*>(d), writes, nwords * 4))
    return;
  unpack_other(code, addr, writes, d, nwords);
}

// Any UNPACK field by field, as the console defines it: what the shortcuts above leave, and every
// UNPACK on the reference path.
__attribute__((noinline)) void unpack_general(u32 vn, u32 vl, u32 addr, u32 writes, bool masked, bool usn, const u32* d,
                                              size_t nwords) {
  u32 cl = cyc_cl(), wl = cyc_wl();
  const u8* bytes = reinterpret_cast<const u8*>(d);
  size_t nbytes = nwords * 4;
  u32 elem_bits = vl == 3 ? 16u : (32u >> vl);
  u32 elems = vl == 3 ? 1u : vn + 1;
  u32 read_index = 0;
  u8* mem = vu1_data_mem();
  for (u32 i = 0; i < writes; ++i) {
    u32 pos = i % wl;
    u32 qaddr = wl <= cl ? addr + (i / wl) * cl + pos : addr + i;
    bool fill = wl > cl && pos >= cl;
    u32 row = pos < 3 ? pos : 3;
    u32 in[4] = {0, 0, 0, 0};
    if (!fill) {
      u32 e[4] = {0, 0, 0, 0};
      for (u32 k = 0; k < elems; ++k) {
        size_t bit = (size_t(read_index) * elems + k) * elem_bits;
        size_t off = bit / 8;
        u32 v = 0;
        if (off + elem_bits / 8 <= nbytes) {
          if (elem_bits == 32) std::memcpy(&v, bytes + off, 4);
          else if (elem_bits == 16) { u16 h; std::memcpy(&h, bytes + off, 2); v = h; }
          else v = bytes[off];
        }
        e[k] = v;
      }
      ++read_index;
      if (vl == 3) {
        u32 c = e[0];
        in[0] = (c & 0x1F) << 3;
        in[1] = ((c >> 5) & 0x1F) << 3;
        in[2] = ((c >> 10) & 0x1F) << 3;
        in[3] = ((c >> 15) & 1) << 7;
      } else {
        for (u32 k = 0; k < elems; ++k) {
          u32 v = e[k];
          if (elem_bits == 16) v = usn ? v : u32(s32(s16(u16(v))));
          if (elem_bits == 8) v = usn ? v : u32(s32(s8(u8(v))));
          e[k] = v;
        }
        switch (vn) {
          case 0: in[0] = in[1] = in[2] = in[3] = e[0]; break;
          case 1: in[0] = e[0]; in[1] = e[1]; in[2] = e[0]; in[3] = e[1]; break;
          case 2: in[0] = e[0]; in[1] = e[1]; in[2] = e[2]; in[3] = 0; break;
          default: for (u32 k = 0; k < 4; ++k) in[k] = e[k]; break;
        }
      }
    }
    u8* q = mem + (qaddr & 0x3FF) * 16;
    for (u32 f = 0; f < 4; ++f) {
      u32 m = masked ? (g_v.r.mask >> (row * 8 + f * 2)) & 3 : 0;
      u32 out;
      if (m == 3) continue;  // write-protected
      if (m == 1) {
        out = g_v.r.row[f];
      } else if (m == 2) {
        out = g_v.r.col[row];
      } else if (fill) {
        out = g_v.r.row[f];
      } else if (g_v.r.mode == 1) {
        out = in[f] + g_v.r.row[f];
      } else if (g_v.r.mode == 2) {
        out = in[f] + g_v.r.row[f];
        g_v.r.row[f] = out;
      } else {
        out = in[f];
      }
      std::memcpy(q + f * 4, &out, 4);
    }
  }
}

void start_program(u32 addr) {
  g_v.r.top = g_v.r.tops;
  g_v.r.itop = g_v.r.itops;
  g_v.r.dbf ^= 1;
  g_v.r.tops = g_v.r.base + (g_v.r.dbf ? g_v.r.ofst : 0);
  vu1_set_top(g_v.r.top, g_v.r.itop);
  if (addr == ~0u)
    vu1_continue();
  else
    vu1_start(addr);
}

void run_command(u32 code, const u32* d, size_t nwords) {
  u32 cmd = (code >> 24) & 0x7F;
  u32 imm = code & 0xFFFF;
  if (cmd >= 0x60) {
    do_unpack(code, d, nwords);
    return;
  }
  switch (cmd) {
    case VIF_STMASK: g_v.r.mask = d[0]; break;
    case VIF_STROW: for (int i = 0; i < 4; ++i) g_v.r.row[i] = d[i]; break;
    case VIF_STCOL: for (int i = 0; i < 4; ++i) g_v.r.col[i] = d[i]; break;
    case VIF_MPG: {
      u32 num = (code >> 16) & 0xFF;
      if (!num) num = 256;
      u8* micro = vu1_micro_mem();
      for (u32 i = 0; i < num; ++i) std::memcpy(micro + ((imm + i) & 0x7FF) * 8, &d[i * 2], 8);
      break;
    }
    default: break;
  }
}

// The codes with no data that set only VIF registers: their registers set; false for any other.
[[gnu::always_inline]] inline bool set_registers(u32 cmd, u32 imm) {
  switch (cmd) {
    case VIF_NOP: break;
    case VIF_STCYCL: g_v.r.cl = imm & 0xFF; g_v.r.wl = (imm >> 8) & 0xFF; break;
    case VIF_OFFSET:
      g_v.r.ofst = imm & 0x3FF;
      g_v.r.dbf = 0;
      g_v.r.tops = g_v.r.base;
      break;
    case VIF_BASE_CMD: g_v.r.base = imm & 0x3FF; break;
    case VIF_ITOP_CMD: g_v.r.itops = imm & 0x3FF; break;
    case VIF_STMOD: g_v.r.mode = imm & 3; break;
    case VIF_MARK_CMD: g_v.r.mark = imm; break;
    // VU1 and the paths finish at once here: nothing to wait for.
    case VIF_FLUSHE: case VIF_FLUSH: case VIF_FLUSHA: break;
    default: return false;
  }
  return true;
}

// The code now being run: its register and its data not yet begun.
inline void open_code(u32 code) {
  g_v.r.code = g_v.cmd_code = code;
  g_v.data.clear();
}

// A code with no data, or the head of one with data.
void begin_code(u32 code) {
  open_code(code);
  if (code >> 31) ee_raise_intc(INTC_VIF1);
  u32 cmd = (code >> 24) & 0x7F;
  u32 imm = code & 0xFFFF;
  u32 num = (code >> 16) & 0xFF;
  g_v.need = 0;
  if (cmd >= 0x60) {
    g_v.need = unpack_words(code);
    g_v.r.num = unpack_writes(code) & 0xFF;
    if (!g_v.need) do_unpack(code, nullptr, 0);
    return;
  }
  if (set_registers(cmd, imm)) return;
  switch (cmd) {
    case VIF_MSKPATH3: gif_set_vif_mask((imm & 0x8000) != 0); break;
    case VIF_MSCAL: case VIF_MSCALF: start_program(imm); break;
    case VIF_MSCNT: start_program(~0u); break;
    case VIF_STMASK: g_v.need = 1; break;
    case VIF_STROW: case VIF_STCOL: g_v.need = 4; break;
    case VIF_MPG: g_v.need = (num ? num : 256) * 2; break;
    case VIF_DIRECT: case VIF_DIRECTHL:
      g_v.need = (imm ? imm : 65536u) * 4;
      g_v.direct = true;
      g_v.qfill = 0;
      break;
    default:
      std::fprintf(stderr, "vost: vif1: unknown VIF code 0x%08X; taken as NOP\n", code);
      break;
  }
}

void feed_word(u32 w) {
  if (g_v.need == 0) {
    begin_code(w);
    return;
  }
  --g_v.need;
  if (g_v.direct) {
    g_v.qbuf[g_v.qfill++] = w;
    if (g_v.qfill == 4) {
      g_v.qfill = 0;
      gif_feed(GIF_PATH2, g_v.qbuf);
    }
    if (g_v.need == 0) g_v.direct = false;
    return;
  }
  g_v.data.push_back(w);
  if (g_v.need == 0) run_command(g_v.cmd_code, g_v.data.data(), g_v.data.size());
}

// A code with no data that sets only VIF registers (cmd with the interrupt bit, which is none of
// them), taken at once when no code is being collected: false (nothing done) for any other.
[[gnu::always_inline]] inline bool register_code(u32 code) {
  if (g_v.need != 0 || !set_registers(code >> 24, code & 0xFFFF)) return false;
  open_code(code);
  g_v.quiet = true;
  return true;
}

// True for a code that changes nothing outside the VIF and VU1 memory (no interrupt, no VU1 program,
// nothing sent to the GIF): after it the DMA channel is as it was, so the feed need not look at it.
bool quiet(u32 code) {
  if (code >> 31) return false;
  const u32 cmd = (code >> 24) & 0x7F;
  if (cmd >= 0x60) return true;  // UNPACK
  switch (cmd) {
    case VIF_NOP: case VIF_STCYCL: case VIF_OFFSET: case VIF_BASE_CMD: case VIF_ITOP_CMD: case VIF_STMOD:
    case VIF_MARK_CMD: case VIF_FLUSHE: case VIF_FLUSH: case VIF_FLUSHA: case VIF_STMASK: case VIF_STROW:
    case VIF_STCOL: case VIF_MPG:
      return true;
    default:
      return false;
  }
}

// Feeds words until `count`, or until `running` (when given) turns false after a code has run: then
// up to the end of that quadword, as the DMA hands the VIF whole quadwords. Returns the words taken.
u32 feed(const u32* words, u32 count, bool (*running)()) {
  u32 i = 0, limit = count;
  auto ran = [&] {
    if (running && limit == count && !g_v.quiet && !running()) limit = std::min(count, (i + 3) & ~3u);
  };
  while (i < limit) {
    if (g_v.need == 0) {
      const u32 code = words[i++];
      if (code == 0) {
        // NOPs, which pad the packets' tags and data to whole quadwords: a run of them at once (each
        // leaves only itself as the code last run).
        while (i < limit && words[i] == 0) ++i;
        open_code(0);
        g_v.quiet = true;
        continue;
      }
      const u32 cmd = code >> 24;  // with the interrupt bit: those go the long way
      // The codes that head every cluster of a batch and the flushes between batches, set here at
      // once: they change only VIF registers.
      if (register_code(code)) continue;
      if (cmd >= 0x60 && cmd < 0x80) {
        // An UNPACK (without the interrupt bit) whose data is all here: unpacked from where it lies.
        const u32 need = unpack_words(code);
        if (need && limit - i >= need) {
          open_code(code);
          g_v.r.num = unpack_writes(code) & 0xFF;
          // What follows in the packet (most often the next cluster's data) on its way to the cache.
          // (Addresses, not pointers: the kilobyte may run past the packet's end.)
          const uintptr_t next = reinterpret_cast<uintptr_t>(words + i + need);
          for (u32 k = 0; k < 16; ++k) __builtin_prefetch(reinterpret_cast<const void*>(next + 64 * k));
          do_unpack(code, words + i, need);
          i += need;
          g_v.quiet = true;
          continue;
        }
      }
      begin_code(code);
      g_v.quiet = quiet(code);
      ran();
      continue;
    }
    if (g_v.direct) {
      // Whole quadwords of a DIRECT packet go to PATH2 as they stand.
      if (g_v.qfill == 0 && g_v.need >= 4 && limit - i >= 4) {
        // IMAGE data goes on in one piece, as far as this code and the tag reach.
        const u32 whole = std::min(g_v.need, limit - i) / 4;
        u32 took = gif_feed_image(GIF_PATH2, words + i, whole);
        // PACKED data (a tag's registers) likewise, as far as the tag reaches.
        if (!took) took = gif_feed_packed(GIF_PATH2, words + i, whole);
        if (!took) {
          gif_feed(GIF_PATH2, words + i);
          took = 1;
        }
        i += 4 * took;
        g_v.need -= 4 * took;
        if (g_v.need == 0) g_v.direct = false;
      } else {
        feed_word(words[i++]);
      }
      continue;
    }
    // A code's data: used where it lies when it is all here, else collected.
    u32 avail = limit - i;
    if (g_v.data.empty() && avail >= g_v.need) {
      const u32* d = words + i;
      u32 n = g_v.need;
      i += n;
      g_v.need = 0;
      run_command(g_v.cmd_code, d, n);
      ran();
      continue;
    }
    u32 n = std::min(g_v.need, avail);
    g_v.data.insert(g_v.data.end(), words + i, words + i + n);
    g_v.need -= n;
    i += n;
    if (g_v.need == 0) {
      run_command(g_v.cmd_code, g_v.data.data(), g_v.data.size());
      ran();
    }
  }
  return i;
}

u32 vif1_read(u32 addr) {
  u32 off = addr - VIF1_BASE;
  const Vif1State& r = g_v.r;
  if (off >= VIF_R0 && off < VIF_R0 + 0x40) return r.row[(off - VIF_R0) >> 4];
  if (off >= VIF_C0 && off < VIF_C0 + 0x40) return r.col[(off - VIF_C0) >> 4];
  switch (off) {
    case VIF_STAT: return r.dbf << 7 | (g_v.need ? 1u : 0u);  // VPS 1: waiting for data
    case VIF_ERR: return g_v.err;
    case VIF_MARK: return r.mark;
    case VIF_CYCLE: return r.cl | r.wl << 8;
    case VIF_MODE: return r.mode;
    case VIF_NUM: return r.num;
    case VIF_MASK: return r.mask;
    case VIF_CODE: return r.code;
    case VIF_ITOPS: return r.itops;
    case VIF_BASE: return r.base;
    case VIF_OFST: return r.ofst;
    case VIF_TOPS: return r.tops;
    case VIF_ITOP: return r.itop;
    case VIF_TOP: return r.top;
    default: return 0;
  }
}

void vif1_write(u32 addr, u32 v) {
  u32 off = addr - VIF1_BASE;
  if (off >= VIF_R0 && off < VIF_R0 + 0x40) { g_v.r.row[(off - VIF_R0) >> 4] = v; return; }
  if (off >= VIF_C0 && off < VIF_C0 + 0x40) { g_v.r.col[(off - VIF_C0) >> 4] = v; return; }
  switch (off) {
    case VIF_FBRST: if (v & 1) vif1_reset(); break;
    case VIF_ERR: g_v.err = v & 7; break;
    case VIF_MARK: g_v.r.mark = v & 0xFFFF; break;
    default: break;
  }
}

u32 vif0_read(u32 addr) { return g_vif0_regs[((addr - VIF0_BASE) >> 4) & 0x3F]; }
void vif0_write(u32 addr, u32 v) {
  // VIF0 feeds VU0, which runs in macro mode in this system: its registers are only kept.
  u32 i = ((addr - VIF0_BASE) >> 4) & 0x3F;
  if (i == VIF_FBRST / 16 && (v & 1)) {
    std::memset(g_vif0_regs, 0, sizeof g_vif0_regs);
    return;
  }
  g_vif0_regs[i] = v;
}

void fifo_write32(u32 addr, u32 v) {
  u32 i = (addr >> 2) & 3;
  g_v.fifo[i] = v;
  if (i == 3) vif1_feed_words(g_v.fifo, 4);
}
void fifo_write64(u32 addr, u64 v) {
  fifo_write32(addr & ~7u, u32(v));
  fifo_write32((addr & ~7u) + 4, u32(v >> 32));
}

}  // namespace

void vif1_reset() {
  g_v.r = Vif1State{};
  g_v.err = 0;
  g_v.need = 0;
  g_v.direct = false;
  g_v.qfill = 0;
  g_v.data.clear();
  gif_set_vif_mask(false);
}

void vif1_abort() {
  if (g_v.direct) gif_abort_path(GIF_PATH2);
  g_v.need = 0;
  g_v.direct = false;
  g_v.qfill = 0;
  g_v.data.clear();
}

void vif1_feed_words(const u32* words, u32 count) { feed(words, count, nullptr); }

u32 vif1_feed_dma(const u32* qws, u32 count, bool (*running)()) { return feed(qws, count * 4, running) / 4; }

void vif1_set_reference_path(bool on) { g_reference = on; }
void vif1_set_wide_path(bool on) { g_wide = on && vif_wide_available(); }

void vif1_feed_qw(const u32 qw[4], bool is_tag) {
  if (!is_tag) {
    vif1_feed_words(qw, 4);
    return;
  }
  // A tag's upper half: most often two codes that only set VIF registers (NOP, ITOP, STCYCL ahead
  // of a batch), set here as the feed would set them; anything else, and what follows it, takes the
  // feed.
  if (register_code(qw[2])) {
    if (!register_code(qw[3])) vif1_feed_words(qw + 3, 1);
  } else {
    vif1_feed_words(qw + 2, 2);
  }
}

Vif1State vif1_state() { return g_v.r; }

void vif_map_registers() {
  ee_bus_map(VIF1_BASE, 0x180, vif1_read, vif1_write);
  ee_bus_map(VIF0_BASE, 0x180, vif0_read, vif0_write);
  ee_bus_map(VIF1_FIFO, 0x10, nullptr, fifo_write32, nullptr, fifo_write64);
}

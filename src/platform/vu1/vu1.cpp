// VU1 memories, the program registry and the loadable program chunks.
#include "platform/vu1/vu1.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "platform/dma/dma.h"
#include "platform/gif/gif.h"
#include "platform/vif/vif.h"

namespace vu1_detail {
alignas(16) u8 g_data[VU1_MEM_SIZE];
}

namespace {

using vu1_detail::g_data;
alignas(16) u8 g_micro[VU1_MEM_SIZE];
u32 g_top = 0, g_itop = 0;
u32 g_tpc = 0;           // where MSCNT goes on (instruction address)
bool g_tpc_valid = false;
u64 g_runs = 0;
u64 g_registry_gen = 1;  // moves with every registration
u64 g_last_gen = 0;
u32 g_last_id = 0;
Vu1Routine g_last_routine = nullptr;

std::map<u32, std::pair<std::string, Vu1Routine>>& registry() {
  static std::map<u32, std::pair<std::string, Vu1Routine>> r;
  return r;
}

constexpr u32 kPairs = VU1_MEM_SIZE / 8;

u32 word_at(u32 pair, u32 half) {
  u32 w;
  std::memcpy(&w, g_micro + (pair % kPairs) * 8 + half * 4, 4);
  return w;
}

void run_at(u32 addr) {
  addr %= kPairs;
  // The program the address lies in: the nearest signature at or below it whose length covers it.
  for (u32 back = 0; back <= addr; ++back) {
    u32 s = addr - back;
    if (word_at(s, 0) != VU1_SIGNATURE_MAGIC) continue;
    u32 len = word_at(s + 1, 0);
    if (back >= len && back != 0) break;
    u32 id = word_at(s, 1);
    // The routine of the program run last, kept until the registry changes: a batch after batch
    // starts the same program.
    if (id != g_last_id || g_last_gen != g_registry_gen || !g_last_routine) {
      auto it = registry().find(id);
      if (it == registry().end()) {
        std::fprintf(stderr, "vost: vu1: program 0x%08X at 0x%X is not registered; nothing run\n", id, s);
        return;
      }
      g_last_id = id;
      g_last_gen = g_registry_gen;
      g_last_routine = it->second.second;
    }
    Vu1Run run{s, back, g_top, g_itop, id};
    ++g_runs;
    u32 next = g_last_routine(run);
    g_tpc = (s + next) % kPairs;
    g_tpc_valid = true;
    return;
  }
  std::fprintf(stderr, "vost: vu1: no program at 0x%X; nothing run\n", addr);
}

}  // namespace

u32 vu1_program_id(const char* name) {
  u32 h = 2166136261u;
  for (const char* p = name; *p; ++p) h = (h ^ u8(*p)) * 16777619u;
  return h;
}

u32 vu1_register_program(const char* name, Vu1Routine routine) {
  u32 id = vu1_program_id(name);
  registry()[id] = {name, routine};
  ++g_registry_gen;
  return id;
}

std::vector<u8> vu1_program_chunk(const char* name, u32 pairs, u32 load_addr) {
  if (pairs < 2) pairs = 2;
  std::vector<u32> code(pairs * 2, 0);
  code[0] = VU1_SIGNATURE_MAGIC;
  code[1] = vu1_program_id(name);
  code[2] = pairs;
  // The VIF stream after the tag's upper half: MPG codes of at most 256 pairs each. The first MPG
  // rides in the tag; later ones take a quadword (NOP, NOP, NOP, MPG) ahead of their payload so that
  // the payload stays 64-bit aligned.
  std::vector<u32> words;
  u32 done = 0;
  u32 first_mpg = 0;
  while (done < pairs) {
    u32 n = pairs - done < 256 ? pairs - done : 256;
    u32 mpg = vif_code(VIF_MPG, n & 0xFF, load_addr + done);
    if (done == 0) {
      first_mpg = mpg;
    } else {
      words.insert(words.end(), {0, 0, 0, mpg});
    }
    words.insert(words.end(), code.begin() + done * 2, code.begin() + (done + n) * 2);
    done += n;
  }
  while (words.size() % 4) words.push_back(0);
  u32 qwc = u32(words.size() / 4);
  std::vector<u8> out(16 + words.size() * 4);
  u32 tag[4] = {u32(dma_tag(DMA_TAG_RET, qwc, 0)), 0, 0, first_mpg};
  std::memcpy(out.data(), tag, 16);
  std::memcpy(out.data() + 16, words.data(), words.size() * 4);
  return out;
}

void vu1_reset() {
  std::memset(g_data, 0, sizeof g_data);
  std::memset(g_micro, 0, sizeof g_micro);
  g_top = g_itop = 0;
  g_tpc = 0;
  g_tpc_valid = false;
  g_runs = 0;
}

u8* vu1_data_mem() { return g_data; }
u8* vu1_micro_mem() { return g_micro; }

void vu1_store_giftag(u32 qaddr, u32 nloop, bool eop, bool pre, u32 prim, u32 flg, u32 nreg, u64 regs) {
  u64 lo = u64(nloop & 0x7FFF) | u64(eop ? 1 : 0) << 15 | u64(pre ? 1 : 0) << 46 | u64(prim & 0x7FF) << 47 |
           u64(flg & 3) << 58 | u64(nreg & 0xF) << 60;
  u32 w[4] = {u32(lo), u32(lo >> 32), u32(regs), u32(regs >> 32)};
  vu1_store(qaddr, w);
}

void vu1_set_top(u32 top, u32 itop) {
  g_top = top & 0x3FF;
  g_itop = itop & 0x3FF;
}

void vu1_start(u32 instr_addr) { run_at(instr_addr); }

void vu1_continue() {
  if (!g_tpc_valid) {
    std::fprintf(stderr, "vost: vu1: MSCNT with no program run before; nothing run\n");
    return;
  }
  run_at(g_tpc);
}

void vu1_xgkick(u32 qaddr) { gif_xgkick(g_data, qaddr & 0x3FF); }

u64 vu1_runs() { return g_runs; }

u32 vu_vpu_stat() { return 0; }

void vu_write_fbrst(u32 value) {
  if (value & 0x200) {
    g_top = g_itop = 0;
    g_tpc_valid = false;
  }
}

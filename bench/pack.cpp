// Registering a 64 MB pack of 10,000 members, and finding members by name in the file list.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/h_cdvd.h"
#include "core/memory.h"
#include "pack/pack_writer.h"
#include "platform/ee/memory.h"

namespace {

// The benches time registering a pack in the file list and finding its members by name. They share
// one pack, built on first use, and each bench registers its request, measures, then takes it off
// the list again, so the next one starts from an unregistered pack.
constexpr int kMembers = 10000;
constexpr size_t kPackBytes = size_t(64) << 20;

// Five padded digits keep the names equally long: 42 gives MDL/M00042.DFF.
std::string member_name(int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "MDL/M%05d.DFF", i);
  return buf;
}

// The pack as a finished disc read would hold it: in the RAM window, 64-byte aligned.
struct BigPack {
  BigPack() {
    ee_memory_init();
    H_CDvdInit();
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kPackBytes + 4096);
    // Member sizes spread evenly so the whole pack is 64 MB.
    size_t per = kPackBytes / kMembers - pack::HEADER_SIZE;
    std::vector<std::uint8_t> data(per, 0x5A);
    for (int i = 0; i < kMembers; ++i) {
      // The sizes run from per down to per - 63 and repeat every 64 members, so member 65 is one
      // byte shorter than member 64.
      size_t n = per - size_t(i % 64);
      pack::append(bytes, member_name(i), data.data(), n);
    }
    pack::finish(bytes);
    size = bytes.size();
    // Rounding up to 64 moves the start by at most 63 bytes, so the 64 spare ones keep the copy
    // inside the block: an address ending in 0x10 moves on 48 bytes to 0x40.
    block = custom_malloc(u32(size + 64), MEM_CATEGORY_GAME, "bench", __LINE__);
    if (!block) std::abort();
    req.data = reinterpret_cast<u8*>((reinterpret_cast<uintptr_t>(block) + 63) & ~uintptr_t(63));
    std::memcpy(req.data, bytes.data(), size);
    std::strcpy(req.path, "VOL:\\3D\\DUNGEON\\PACK\\BIG.BIN");
    req.pack = 1;
    req.fsize = u32(size);
    req.ref = 1;
    // Look-ups use the folder of req.path in lower case, with forward slashes and no volume. Entry
    // i must stay member i, as the benches take the first entries for the registered ones.
    for (int i = 0; i < kMembers; ++i) paths.push_back("3d/dungeon/pack/" + member_name(i));
  }
  CDvdReadReq req{};
  void* block = nullptr;
  size_t size = 0;
  std::vector<std::string> paths;
};

BigPack& big() {
  static BigPack p;
  return p;
}

void BM_RegisterPack(benchmark::State& state) {
  BigPack& p = big();
  for (auto _ : state) {
    s32 err = H_MakeFileList(&p.req);
    benchmark::DoNotOptimize(err);
    state.PauseTiming();
    // The request counts all 10,000 members, though the list holds only H_FILE_LIST_MAX of them.
    if (err != PAK_OK || p.req.files != kMembers) state.SkipWithError("registration failed");
    // Untimed, so that each pass registers into a list without this pack.
    H_DelFileList(&p.req);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.size));
  state.counters["members"] = kMembers;
}
BENCHMARK(BM_RegisterPack)->Unit(benchmark::kMicrosecond);

// Every member by name: the first 256 are in the list, the rest walk the whole list and miss.
void BM_FindEachMember(benchmark::State& state) {
  BigPack& p = big();
  H_MakeFileList(&p.req);
  int found = 0;
  for (auto _ : state) {
    // Reset on each pass, so the check after the loop sees the hits of the last pass alone.
    found = 0;
    for (const std::string& path : p.paths) {
      u32 size = 0;
      found += H_NameToPtrCDvd(path.c_str(), &size) != nullptr;
    }
  }
  H_DelFileList(&p.req);
  if (found != int(H_FILE_LIST_MAX)) state.SkipWithError("wrong number of members found");
  state.SetItemsProcessed(int64_t(state.iterations()) * kMembers);
  // The inverted rate is seconds per look-up: a pass of 10,000 in 20 ms gives 0.000002.
  state.counters["ns_per_lookup"] =
      benchmark::Counter(double(state.iterations()) * kMembers, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["found"] = found;
}
BENCHMARK(BM_FindEachMember)->Unit(benchmark::kMillisecond);

// Only the registered members: every look-up hits.
void BM_FindRegistered(benchmark::State& state) {
  BigPack& p = big();
  H_MakeFileList(&p.req);
  int found = 0;
  for (auto _ : state) {
    found = 0;
    for (u32 i = 0; i < H_FILE_LIST_MAX; ++i) {
      u32 size = 0;
      found += H_NameToPtrCDvd(p.paths[i].c_str(), &size) != nullptr;
    }
  }
  H_DelFileList(&p.req);
  if (found != int(H_FILE_LIST_MAX)) state.SkipWithError("a registered member was not found");
  state.SetItemsProcessed(int64_t(state.iterations()) * H_FILE_LIST_MAX);
  state.counters["ns_per_lookup"] = benchmark::Counter(double(state.iterations()) * H_FILE_LIST_MAX,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FindRegistered)->Unit(benchmark::kMicrosecond);

}  // namespace

// A screen's frame for the GS alone: one frame of the game recorded as the GS is handed it (register
// writes, packed vertices, transfer data), then handed over again and again with nothing else
// running, so that a change to the drawing is measured without the game's own share of the frame
// and its noise. A screen that draws the same every frame leaves the GS at the end of the frame as
// it found it, so each replay draws what the game's next frame would.
#pragma once

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "game_frames.h"
#include "platform/gs/gs.h"

class GsFrameRecord {
 public:
  // The next frame of the game (Idle) recorded, drawn as it is recorded.
  void record() {
    items_.clear();
    words_.clear();
    const GsTap tap{on_reg, on_vertices, on_image, on_read, this};
    gs_set_tap(&tap);
    benchFrame();
    gs_set_tap(nullptr);
    gs_finish();
  }

  // The recorded frame handed to the GS once more (SIGNAL, FINISH and LABEL left out: they raise the
  // console's interrupts and draw nothing).
  void replay() const {
    std::vector<u64> scratch;
    for (const Item& it : items_) {
      switch (it.kind) {
        case REG: gs_write_reg(it.n, it.value); break;
        case VERTICES: gs_write_packed_vertices(reinterpret_cast<const u8*>(words_.data() + it.at), it.n); break;
        case IMAGE: gs_write_image(words_.data() + it.at, it.n); break;
        case READ:
          scratch.resize(it.n);
          gs_read_image(scratch.data(), it.n);
          break;
      }
    }
  }

  size_t size() const { return items_.size(); }

 private:
  enum Kind : u8 { REG, VERTICES, IMAGE, READ };
  struct Item {
    Kind kind;
    u32 n;     // the register, or the count of vertices or words
    u64 value;
    size_t at;  // where its data starts in words_
  };
  std::vector<Item> items_;
  std::vector<u64> words_;

  size_t keep(const void* p, size_t bytes) {
    const size_t at = words_.size();
    words_.resize(at + (bytes + 7) / 8);
    std::memcpy(words_.data() + at, p, bytes);
    return at;
  }
  static void on_reg(void* u, u32 reg, u64 v) {
    if (reg == GS_SIGNAL || reg == GS_FINISH || reg == GS_LABEL) return;
    static_cast<GsFrameRecord*>(u)->items_.push_back({REG, reg, v, 0});
  }
  static void on_vertices(void* u, const u8* qws, u32 count) {
    auto* r = static_cast<GsFrameRecord*>(u);
    r->items_.push_back({VERTICES, count, 0, r->keep(qws, size_t(count) * 48)});
  }
  static void on_image(void* u, const u64* data, u32 count) {
    auto* r = static_cast<GsFrameRecord*>(u);
    r->items_.push_back({IMAGE, count, 0, r->keep(data, size_t(count) * 8)});
  }
  static void on_read(void* u, u32 count) { static_cast<GsFrameRecord*>(u)->items_.push_back({READ, count, 0, 0}); }
};

// Records the game's next frame and measures it replayed to the GS alone, as benchRunFrames reports.
// The counter replay_exact is 1 when a replay leaves local memory as the game's frame left it.
inline void benchReplayFrames(benchmark::State& state) {
  GsFrameRecord rec;
  rec.record();
  const std::vector<u8> drawn(gs_local_memory(), gs_local_memory() + GS_LOCAL_MEMORY_SIZE);
  rec.replay();
  gs_finish();
  state.counters["replay_exact"] = std::memcmp(drawn.data(), gs_local_memory(), drawn.size()) == 0;
  benchFrames(state, [&](u64) { rec.replay(); });
}

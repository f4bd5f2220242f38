// A GIF sink that keeps the GS register writes of a VU1 program under test, in order, instead of
// drawing them.
#pragma once
#include <utility>
#include <vector>

#include "platform/gif/gif.h"

inline std::vector<std::pair<u32, u64>> g_writes;

namespace gs_writes_sink {
inline void record(u32 reg, u64 v) { g_writes.emplace_back(reg, v); }
inline void no_image(const u64*, u32) {}
inline u32 no_read(u64*, u32) { return 0; }
inline u64 no_priv_read(u32) { return 0; }
inline void no_priv_write(u32, u64) {}
}  // namespace gs_writes_sink

inline const GifSink kSink = {gs_writes_sink::record,       gs_writes_sink::no_image,      gs_writes_sink::no_read,
                              gs_writes_sink::no_priv_read, gs_writes_sink::no_priv_write, nullptr};

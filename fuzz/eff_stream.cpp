// Feeds arbitrary bytes to the effect command stream reader; a stream it takes is run: its create
// label on the object, its init and main labels on a sub-instance without model, signalled now and
// then, for a bounded number of frames. The reader must refuse what does not hold together and the
// machine must never leave its tables.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "battle/d_effstd.h"
#include "core/memory.h"
#include "platform/ee/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static bool ready = [] {
    ee_memory_init();
    return true;
  }();
  (void)ready;
  if (size > (1u << 16)) return 0;
  // Exactly the input's size, so that a read past the member is caught.
  std::unique_ptr<u8[]> buf(new u8[size ? size : 1]);
  if (size) std::memcpy(buf.get(), bytes, size);
  D_EFFSTD o;
  std::memset(&o, 0, sizeof o);
  const char* why = nullptr;
  if (!D_EFFSTD_ParseCommand(&o.cmd, buf.get(), u32(size), &why)) {
    if (o.cmd.cmds || o.cmd.count || !why) __builtin_trap();
    return 0;
  }
  o.flags = EFFSTD_COMMAND;
  auto fresh = [](u16 pc) {
    EffThread t{};
    t.flags = 1;
    t.pc = pc;
    t.selEffect = 0xFFFF;
    t.selSub = t.selFrame = t.selAtomic = t.selMaterial = 255;
    return t;
  };
  if (o.cmd.create != EFFCMD_NO_LABEL) {
    EffThread t = fresh(o.cmd.create);
    D_EFFSTD_ThreadWork(&o, nullptr, &t);
  }
  // The child table is never past what the create label allocated.
  if (o.numChild > o.childCap) __builtin_trap();
  EffSub s;
  std::memset(&s, 0, sizeof s);
  if (o.cmd.init != EFFCMD_NO_LABEL) {
    EffThread t = fresh(o.cmd.init);
    D_EFFSTD_ThreadWork(&o, &s, &t);
  }
  if (o.cmd.main != EFFCMD_NO_LABEL && s.threads && s.threadCount) {
    s.threads[0] = fresh(o.cmd.main);
    s.state = EFFSUB_PLAYING;
    for (int frame = 0; frame < 200; ++frame) {
      if (frame % 7 == 3) s.state |= EFFSUB_COMMAND;
      if (frame % 11 == 5) s.state &= ~u32(EFFSUB_HANIM_LOOP | EFFSUB_DMORPH_LOOP | EFFSUB_UVANIM_LOOP);
      if (D_EFFSTD_ThreadWork(&o, &s, &s.threads[0]) == 1) break;
      if (s.threads[0].pc > o.cmd.count) __builtin_trap();
    }
  }
  if (s.threads) custom_free(s.threads);
  if (o.children) custom_free(o.children);
  D_EFFSTD_SweepCommand(&o.cmd);
  return 0;
}

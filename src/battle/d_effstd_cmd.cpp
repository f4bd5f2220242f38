// The effect command stream: its reader and the script machine that runs one thread of a sub-instance.
#include <cstdio>
#include <cstring>

#include "battle/d_effctl.h"
#include "battle/d_effstd.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "engine/core/rpclump.h"
#include "engine/core/rpgeometry.h"
#include "engine/core/rpmaterial.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwmatrix.h"
#include "engine/plugins/rpdmorph.h"
#include "engine/plugins/rphanim.h"
#include "engine/plugins/rpmorph.h"
#include "engine/plugins/rprandom.h"
#include "particles/rpprtstd.h"

namespace {

// Operand layouts by opcode.
enum Layout : u8 { L_NONE, L_U8, L_U16, L_U16U8, L_U16U16, L_SCALE, L_COLOUR };

// Indexed by opcode, in step with kHandlers: a handler may read only the operands its layout
// fills, so a change in one table needs the matching change in the other. Opcode 12, for instance,
// is L_SCALE here and opScale there, which reads w0, w1 and w2.
constexpr Layout kLayout[EFFCMD_OPCODES] = {
    L_U16,  L_NONE, L_U16, L_U8,  L_U8,   L_U16U8, L_U16,    L_NONE, L_NONE,  L_U8,   L_U8,   L_NONE,
    L_SCALE, L_U8,  L_COLOUR, L_NONE, L_NONE, L_U8,  L_U8,     L_U8,   L_U8,    L_U8,   L_NONE, L_NONE,
    L_U8,   L_U8,   L_U8,  L_NONE, L_NONE, L_NONE, L_U16,    L_NONE, L_U16U16, L_NONE, L_NONE, L_NONE,
};

// Indexed by Layout, so the order must follow the enum. L_SCALE is three u16 (6 bytes); L_COLOUR
// is four bytes and a u16 (also 6).
constexpr u32 kOperandBytes[] = {0, 1, 2, 3, 4, 6, 6};

// A little-endian cursor whose failure sticks: once a read runs short, ok stays false and later
// reads give 0 without moving, so several reads can share one check. at never passes size, which
// keeps size - at from wrapping.
struct Bytes {
  const u8* p;
  u32 size;
  u32 at = 0;
  bool ok = true;
  bool need(u32 n) {
    if (!ok || n > size - at) ok = false;
    return ok;
  }
  u8 u8v() { return need(1) ? p[at++] : 0; }
  u16 u16v() {
    if (!need(2)) return 0;
    const u16 v = u16(p[at] | (p[at + 1] << 8));
    at += 2;
    return v;
  }
  u32 u32v() {
    if (!need(4)) return 0;
    const u32 v = u32(p[at]) | u32(p[at + 1]) << 8 | u32(p[at + 2]) << 16 | u32(p[at + 3]) << 24;
    at += 4;
    return v;
  }
};

const char* const kEntryNames[3] = {"create", "init", "main"};

}  // namespace

// Expects three u32 (label count, byte code size, command count), then the labels, then the byte
// code up to the end of the data. The block is overwritten without being freed, so it must not own
// commands on entry; sweep a used one first.
bool D_EFFSTD_ParseCommand(EffCmdBlock* block, const u8* data, u32 size, const char** reason) {
  *block = {nullptr, 0, EFFCMD_NO_LABEL, EFFCMD_NO_LABEL, EFFCMD_NO_LABEL};
  // Frees whatever was built so far and resets the block, so a failure halfway leaves neither
  // commands nor entry labels behind.
  auto fail = [&](const char* why) {
    if (block->cmds) custom_free(block->cmds);
    *block = {nullptr, 0, EFFCMD_NO_LABEL, EFFCMD_NO_LABEL, EFFCMD_NO_LABEL};
    *reason = why;
    return false;
  };
  Bytes r{data, size};
  const u32 labels = r.u32v();
  const u32 codeSize = r.u32v();
  const u32 count = r.u32v();
  if (!r.ok) return fail("command header cut short");
  // Each label takes at least 9 bytes, each command at least one.
  if (labels > (size - r.at) / 9) return fail("label count past the member");
  // Command indices are kept in u16. With at most 0xFFFF commands the highest index is 0xFFFE, so
  // EFFCMD_NO_LABEL can never be a real command.
  if (count > 0xFFFF) return fail("command count too large");
  u16 entry[3] = {EFFCMD_NO_LABEL, EFFCMD_NO_LABEL, EFFCMD_NO_LABEL};
  for (u32 i = 0; i < labels; ++i) {
    const u32 index = r.u32v();
    // The second u32 of a label is skipped; only the index and the name are used.
    r.u32v();
    const u8 n = r.u8v();
    if (!r.need(n)) return fail("label cut short");
    const char* name = reinterpret_cast<const char*>(r.p + r.at);
    r.at += n;
    // The name has no terminator, so its length is compared before its bytes. Labels with other
    // names are passed over, and if an entry name occurs twice the last one counts.
    for (s32 k = 0; k < 3; ++k)
      if (std::strlen(kEntryNames[k]) == n && std::memcmp(name, kEntryNames[k], n) == 0) {
        if (index >= count) return fail("entry label past the commands");
        entry[k] = u16(index);
      }
  }
  if (codeSize != size - r.at) return fail("byte code size does not match the member");
  // Each command takes at least its opcode byte, so this bounds the allocation below by the real
  // size of the data.
  if (count > codeSize) return fail("command count past the byte code");
  block->create = entry[0];
  block->init = entry[1];
  block->main = entry[2];
  if (count) {
    // Zeroed memory matters: operands that a command's layout does not fill read as 0.
    block->cmds = static_cast<EffCmd*>(custom_calloc(count, sizeof(EffCmd), MEM_CATEGORY_GAME, "d_effstd", __LINE__));
    if (!block->cmds) return fail("no memory for the commands");
  }
  block->count = count;
  for (u32 i = 0; i < count; ++i) {
    EffCmd& c = block->cmds[i];
    c.op = r.u8v();
    if (!r.ok) return fail("byte code ends before its last command");
    if (c.op >= EFFCMD_OPCODES) {
      std::printf("unkown command : %03d\n", c.op);
      return fail("unknown opcode");
    }
    const Layout l = kLayout[c.op];
    // All the operand bytes are checked at once here, so the reads in the switch cannot fail.
    if (!r.need(kOperandBytes[l])) return fail("operands cut short");
    switch (l) {
      case L_NONE: break;
      case L_U8: c.b0 = r.u8v(); break;
      case L_U16: c.w0 = r.u16v(); break;
      case L_U16U8: c.w0 = r.u16v(); c.b0 = r.u8v(); break;
      case L_U16U16: c.w0 = r.u16v(); c.w1 = r.u16v(); break;
      case L_SCALE: c.w0 = r.u16v(); c.w1 = r.u16v(); c.w2 = r.u16v(); break;
      case L_COLOUR:
        for (u8& b : c.rgba) b = r.u8v();
        c.w0 = r.u16v();
        break;
    }
    // Opcodes 0 and 30 are the two whose handlers copy w0 into the program counter. The total is
    // known beforehand, so forward jumps can be checked as soon as they are read.
    if ((c.op == 0 || c.op == 30) && c.w0 >= count) return fail("jump target past the commands");
  }
  if (r.at != size) return fail("byte code does not end at its last command");
  *reason = nullptr;
  return true;
}

// Collects the stream in a buffer that starts at 4096 bytes and doubles when full, because the
// size is not known beforehand. A null stream reads as empty and is then refused by the parser as
// a header cut short.
bool D_EFFSTD_StreamReadCommand(EffCmdBlock* block, RwStream* stream, const char* file, s32 member) {
  constexpr u32 kMax = 1u << 20;
  u32 cap = 4096, size = 0;
  u8* buf = static_cast<u8*>(custom_calloc(1, cap, MEM_CATEGORY_GAME, "d_effstd", __LINE__));
  const char* reason = nullptr;
  bool ok = buf != nullptr;
  while (ok) {
    if (size == cap) {
      if (cap >= kMax) {
        reason = "command stream larger than 1 MB";
        ok = false;
        break;
      }
      u8* more = static_cast<u8*>(custom_calloc(1, cap * 2, MEM_CATEGORY_GAME, "d_effstd", __LINE__));
      if (!more) break;
      std::memcpy(more, buf, size);
      custom_free(buf);
      buf = more;
      cap *= 2;
    }
    // A short read is no end: reading goes on until a read returns 0.
    const u32 got = stream ? RwStreamRead(stream, buf + size, cap - size) : 0;
    if (got == 0) break;
    size += got;
  }
  if (ok && buf) ok = D_EFFSTD_ParseCommand(block, buf, size, &reason);
  else *block = {nullptr, 0, EFFCMD_NO_LABEL, EFFCMD_NO_LABEL, EFFCMD_NO_LABEL};
  // The parser copies operands into the block's own commands, so nothing points into this buffer
  // afterwards.
  if (buf) custom_free(buf);
  if (!ok) std::fprintf(stderr, "vost: battle: %s: member %d: %s\n", file ? file : "?", member, reason ? reason : "no memory");
  return ok;
}

// Leaves the block empty, so sweeping it again does nothing and a thread run on it ends at once.
void D_EFFSTD_SweepCommand(EffCmdBlock* block) {
  if (block->cmds) custom_free(block->cmds);
  *block = {nullptr, 0, EFFCMD_NO_LABEL, EFFCMD_NO_LABEL, EFFCMD_NO_LABEL};
}

// ---- the machine ----
namespace {

// The context handed to each handler. s is null when the create label runs without a sub-instance,
// so handlers check it before use; o, t and c are taken as present.
struct Run {
  D_EFFSTD* o;
  EffSub* s;
  EffThread* t;
  const EffCmd* c;
};

// What a command does with the program counter: go on with the next, yield, end, or it set the counter.
enum Step { NEXT, YIELD, END, JUMPED };

// Selection 255 means none and needs no test of its own: a u8 index of 255 can never be below a u8
// count. The entry may still hold a null frame, which callers must check, whereas selAtomic and
// selMaterial refuse entries without an object.
EffFrameEntry* selFrame(const Run& r) {
  return r.s && r.s->frames && r.t->selFrame < r.o->numFrameTag ? &r.s->frames[r.t->selFrame] : nullptr;
}
EffAtomicEntry* selAtomic(const Run& r) {
  EffAtomicEntry* e = r.s && r.s->atomics && r.t->selAtomic < r.o->numAtomicTag ? &r.s->atomics[r.t->selAtomic] : nullptr;
  return e && e->atomic ? e : nullptr;
}
EffMaterialEntry* selMaterial(const Run& r) {
  EffMaterialEntry* e =
      r.s && r.s->materials && r.t->selMaterial < r.o->numMaterialTag ? &r.s->materials[r.t->selMaterial] : nullptr;
  return e && e->material ? e : nullptr;
}
// 0xFFFF, the value for no selection, is above any u8 child count and so gives null.
EffInstance* selChild(const Run& r) {
  return r.s && r.s->children && r.t->selEffect < r.o->numChild ? r.s->children[r.t->selEffect] : nullptr;
}

// JUMPED keeps ThreadWork from adding one to the counter, which would skip the target command.
Step opJump(Run& r) {
  r.t->pc = r.c->w0;
  return JUMPED;
}
Step opEnd(Run&) { return END; }
// Yields w0 times, then resets the counter for the next wait. With w0 = 3 it yields at counts 0, 1
// and 2 and goes on at the fourth run; with w0 = 0 it never yields.
Step opWait(Run& r) {
  if (r.t->wait < r.c->w0) {
    ++r.t->wait;
    return YIELD;
  }
  r.t->wait = 0;
  return NEXT;
}
Step opThreads(Run& r) {
  if (!r.s) return NEXT;
  if (r.s->threads) custom_free(r.s->threads);
  r.s->threads = nullptr;
  r.s->threadCount = 0;
  if (r.c->b0) {
    r.s->threads = static_cast<EffThread*>(custom_calloc(r.c->b0, sizeof(EffThread), MEM_CATEGORY_GAME, "d_effstd", __LINE__));
    // The count is raised only once the array exists, so a failed allocation leaves no threads
    // rather than a count without memory. The new threads are zeroed and therefore inactive.
    if (r.s->threads) r.s->threadCount = r.c->b0;
  }
  return NEXT;
}
// The table belongs to the effect object, not to a sub-instance, so this also works when s is
// null. childCap stays 0 if the allocation fails, which makes opChildAdd skip its entries.
Step opChildTable(Run& r) {
  if (r.o->children) {
    VOST_ASSERT_FAIL();
    custom_free(r.o->children);
  }
  r.o->children = nullptr;
  r.o->numChild = 0;
  r.o->childCap = 0;
  if (r.c->b0) {
    r.o->children = static_cast<EffChild*>(custom_calloc(r.c->b0, sizeof(EffChild), MEM_CATEGORY_GAME, "d_effstd", __LINE__));
    if (r.o->children) r.o->childCap = r.c->b0;
  }
  return NEXT;
}
Step opChildAdd(Run& r) {
  // No more children than the table was made for.
  if (r.o->numChild < r.o->childCap && r.c->w0 < EFFSTD_HEADS) r.o->children[r.o->numChild++] = {r.c->w0, r.c->b0};
  return NEXT;
}
// An unknown id selects nothing, and the play, signal and wait commands that follow then pass over
// without effect.
Step opSelectChild(Run& r) {
  const s32 i = D_EFFSTD_GetEffectIndexID(r.o, r.c->w0);
  r.t->selEffect = i < 0 ? 0xFFFF : u16(i);
  return NEXT;
}
// The selected frame, if there is one, becomes the parent the child is played on; otherwise null
// is passed.
Step opPlayChild(Run& r) {
  EffInstance* c = selChild(r);
  if (c && r.t->selSub < c->count) {
    EffFrameEntry* f = selFrame(r);
    D_EFFCTL_Request(c, r.t->selSub, f ? f->frame : nullptr, nullptr);
  }
  return NEXT;
}
Step opSignalChild(Run& r) {
  EffInstance* c = selChild(r);
  if (c && r.t->selSub < c->count) D_EFFCTL_Command(c, r.t->selSub);
  return NEXT;
}
Step opSelectFrame(Run& r) {
  const s32 i = D_EFFSTD_GetFrameIndexID(r.o, r.c->b0);
  r.t->selFrame = i < 0 ? 255 : u8(i);
  return NEXT;
}
Step opSelectAtomic(Run& r) {
  const s32 i = D_EFFSTD_GetAtomicIndexID(r.o, r.c->b0);
  r.t->selAtomic = i < 0 ? 255 : u8(i);
  return NEXT;
}
// Yields while D_EFFCTL_Sync returns non-zero. Without a valid child and sub-instance it goes
// straight on, so a missing child cannot hold the thread.
Step opWaitChild(Run& r) {
  EffInstance* c = selChild(r);
  return c && r.t->selSub < c->count && D_EFFCTL_Sync(c, r.t->selSub) ? YIELD : NEXT;
}
Step opScale(Run& r) {
  EffFrameEntry* f = selFrame(r);
  if (!f) return NEXT;
  // The two halves are the bit pattern of a float, low half first: w0 = 0x0000 and w1 = 0x4000
  // give 0x40000000, which is 2.0.
  const u32 bits = u32(r.c->w0) | u32(r.c->w1) << 16;
  f32 target;
  std::memcpy(&target, &bits, 4);
  f->target = target;
  f->left = r.c->w2;
  if (r.c->w2 == 0) {
    // The scale is multiplied onto the frame's existing matrix, so the factor is relative: from
    // 2.0 to 3.0 it is 1.5. A current scale of 0 has no such factor and is kept out of the
    // division.
    if (f->frame && f->current != 0.0f) {
      const f32 k = target / f->current;
      const RwV3d v = {k, k, k};
      RwFrameScale(f->frame, &v, rwCOMBINEPOSTCONCAT);
    }
    f->current = target;
  }
  return NEXT;
}
Step opSelectMaterial(Run& r) {
  const s32 i = D_EFFSTD_GetMaterialIndexID(r.o, r.c->b0);
  r.t->selMaterial = i < 0 ? 255 : u8(i);
  return NEXT;
}
// Starts from the material's live colour, so a new fade continues from wherever the last one
// stood. With 0 frames the colour is set at once; otherwise cur, target and left are stored for
// the per-frame progress.
Step opColour(Run& r) {
  EffMaterialEntry* m = selMaterial(r);
  if (!m) return NEXT;
  const RwRGBA& now = m->material->color;
  m->cur[0] = now.red;
  m->cur[1] = now.green;
  m->cur[2] = now.blue;
  m->cur[3] = now.alpha;
  std::memcpy(m->target, r.c->rgba, 4);
  m->left = r.c->w0;
  if (r.c->w0 == 0) {
    m->material->color = {r.c->rgba[0], r.c->rgba[1], r.c->rgba[2], r.c->rgba[3]};
    for (s32 k = 0; k < 4; ++k) m->cur[k] = r.c->rgba[k];
  }
  return NEXT;
}
// Waits for a loop: the first run raises the wait and loop bits, later runs yield until the loop
// callback clears the loop bit.
Step waitLoop(Run& r, u32 wait, u32 loop) {
  if (!r.s) return NEXT;
  // The wait bit tells the first run from later ones; a cleared loop bit alone could mean either
  // not yet waiting or loop reached. Both bits are in the sub-instance's state, so its threads
  // share them.
  if (!(r.s->state & wait)) {
    r.s->state |= wait | loop;
    return YIELD;
  }
  if (r.s->state & loop) return YIELD;
  r.s->state &= ~wait;
  return NEXT;
}
Step opWaitHAnim(Run& r) { return waitLoop(r, EFFSUB_WAIT_HANIM, EFFSUB_HANIM_LOOP); }
Step opWaitDMorph(Run& r) { return waitLoop(r, EFFSUB_WAIT_DMORPH, EFFSUB_DMORPH_LOOP); }
Step opWaitUVAnim(Run& r) { return waitLoop(r, EFFSUB_WAIT_UVANIM, EFFSUB_UVANIM_LOOP); }

// Declared here because the handler table names them before their definitions.
Step opSetHAnim(Run& r);
Step opSetDMorph(Run& r);
// Operand 0 starts, 1 stops, and other values change nothing. Starting also sets each frame's
// current scale to 1.0, so the next opScale works out its factor from there.
Step opPlayHAnim(Run& r) {
  if (!r.s) return NEXT;
  if (r.c->b0 == 0) {
    r.s->state |= EFFSUB_HANIM;
    if (r.s->frames)
      for (u8 i = 0; i < r.o->numFrameTag; ++i) r.s->frames[i].current = 1.0f;
  } else if (r.c->b0 == 1) {
    r.s->state &= ~EFFSUB_HANIM;
  }
  return NEXT;
}
Step opPlayDMorph(Run& r) {
  if (!r.s) return NEXT;
  if (r.c->b0 == 0) r.s->state |= EFFSUB_DMORPH;
  else if (r.c->b0 == 1) r.s->state &= ~EFFSUB_DMORPH;
  return NEXT;
}
Step opSelectSub(Run& r) {
  r.t->selSub = r.c->b0;
  return NEXT;
}
Step opMorphOn(Run& r) {
  if (EffAtomicEntry* a = selAtomic(r)) a->flags |= 1;
  return NEXT;
}
// The operand is checked against the number of morph targets because opMorphTime sets up one
// interpolator per target. Setting the time to 0 starts the chosen interpolator from its
// beginning.
Step opMorphInterp(Run& r) {
  EffAtomicEntry* a = selAtomic(r);
  RpGeometry* g = a ? RpAtomicGetGeometry(a->atomic) : nullptr;
  if (g && r.c->b0 < g->numMorphTargets && g->numMorphTargets >= 2) {
    RpMorphAtomicSetCurrentInterpolator(a->atomic, r.c->b0);
    RpMorphAtomicSetTime(a->atomic, 0.0f);
  }
  return NEXT;
}
Step opMorphTime(Run& r) {
  EffAtomicEntry* a = selAtomic(r);
  RpGeometry* g = a ? RpAtomicGetGeometry(a->atomic) : nullptr;
  if (g && g->numMorphTargets >= 2) {
    const s32 t = g->numMorphTargets;
    // A time of 0 would make an interpolator without length, which a morph's advance never leaves:
    // it is taken as one frame.
    const f32 secs = f32(r.c->b0 ? r.c->b0 : 1) / 60.0f;
    // Makes a ring of interpolators, each leading to the next target and the last back to the
    // first: three targets give 0 to 1, 1 to 2, 2 to 0. The operand counts sixtieths of a second,
    // so 30 gives 0.5 seconds for each.
    for (s32 k = 0; k < t; ++k) RpMorphGeometrySetInterpolator(g, k, k, (k + 1) % t, secs);
  }
  return NEXT;
}
// The first run raises waiting (4) and pending (2) and records the interpolator. No handler clears
// the pending bit, so the thread goes on only after code outside the machine has done so.
Step opMorphWait(Run& r) {
  EffAtomicEntry* a = selAtomic(r);
  if (!a) return NEXT;
  if (!(a->flags & 4)) {
    a->flags |= 4 | 2;
    a->target = r.c->b0;
    return YIELD;
  }
  if (a->flags & 2) return YIELD;
  a->flags &= u8(~4);
  return NEXT;
}

// on is only tested for null and never dereferenced, which is why opEmitStart can pass a bare 1.
// Returning the emitter keeps the iteration going.
RpPrtStdEmitter* emitterStart(RpAtomic*, RpPrtStdEmitter* e, void* on) {
  if (on) e->flag |= 0x08;
  else e->flag &= ~0x08u;
  return e;
}
RpPrtStdEmitter* emitterCount(RpAtomic*, RpPrtStdEmitter* e, void* sum) {
  *static_cast<s32*>(sum) += e->prtActive;
  return e;
}
Step opEmitStart(Run& r) {
  EffAtomicEntry* a = selAtomic(r);
  if (a && RpAtomicIsParticleEmitter(a->atomic)) {
    RpPrtStdAtomicForAllEmitter(a->atomic, emitterStart, reinterpret_cast<void*>(1));
    RpRandom();  // the emitter's seed is drawn afresh
  }
  return NEXT;
}
Step opEmitStop(Run& r) {
  EffAtomicEntry* a = selAtomic(r);
  if (a && RpAtomicIsParticleEmitter(a->atomic)) RpPrtStdAtomicForAllEmitter(a->atomic, emitterStart, nullptr);
  return NEXT;
}
// Adds up the active particles of all the atomic's emitters and yields while there are any. The
// start flag is not looked at, so an emitter that has no particles yet lets the thread through.
Step opEmitWait(Run& r) {
  EffAtomicEntry* a = selAtomic(r);
  s32 live = 0;
  if (a && RpAtomicIsParticleEmitter(a->atomic)) RpPrtStdAtomicForAllEmitter(a->atomic, emitterCount, &live);
  return live > 0 ? YIELD : NEXT;
}
// Tests for a signal without waiting. Taking the branch clears it, so one signal is used up by the
// first thread that sees it, here or in opWaitSignal.
Step opBranchSignal(Run& r) {
  if (r.s && (r.s->state & EFFSUB_COMMAND)) {
    r.s->state &= ~EFFSUB_COMMAND;
    r.t->pc = r.c->w0;
    return JUMPED;
  }
  return NEXT;
}
// Without a sub-instance no signal can arrive, so this yields on every run.
Step opWaitSignal(Run& r) {
  if (!r.s || !(r.s->state & EFFSUB_COMMAND)) return YIELD;
  r.s->state &= ~EFFSUB_COMMAND;
  return NEXT;
}
Step opCallBack(Run& r) {
  // The callback runs in the middle of ThreadWork, which still uses the thread and the command
  // block afterwards, so it must free neither.
  if (r.s && r.s->signal) r.s->signal(r.c->w0, r.c->w1, r.s->signalData);
  return NEXT;
}
Step opUVOn(Run& r) {
  if (EffMaterialEntry* m = selMaterial(r)) m->flags |= 1;
  return NEXT;
}
Step opUVOff(Run& r) {
  if (EffMaterialEntry* m = selMaterial(r)) m->flags &= u8(~1);
  return NEXT;
}

using Handler = Step (*)(Run&);
// Entry n handles opcode n. ThreadWork indexes this table unchecked, relying on the parser having
// refused opcodes outside it.
constexpr Handler kHandlers[EFFCMD_OPCODES] = {
    opJump,        opEnd,          opWait,       opThreads,      opChildTable,   opChildAdd,
    opSelectChild, opPlayChild,    opSignalChild, opSelectFrame, opSelectAtomic, opWaitChild,
    opScale,       opSelectMaterial, opColour,   opWaitHAnim,    opWaitDMorph,   opSetHAnim,
    opSetDMorph,   opPlayHAnim,    opPlayDMorph, opSelectSub,    opMorphOn,      opMorphOn,
    opMorphInterp, opMorphTime,    opMorphWait,  opEmitStart,    opEmitStop,     opEmitWait,
    opBranchSignal, opWaitSignal,  opCallBack,   opUVOn,         opUVOff,        opWaitUVAnim,
};

RpAtomic* setDMorph(RpAtomic* a, void* anim) {
  RpDMorphAtomicSetAnimation(a, static_cast<RpDMorphAnimation*>(anim));
  return a;
}
// Puts the animation on every atomic of the model. An index out of range or an empty slot leaves
// the present animation in place.
Step opSetDMorph(Run& r) {
  if (r.s && r.s->clump && r.c->b0 < r.o->numDMorph && r.o->dmorphs[r.c->b0])
    RpClumpForAllAtomics(r.s->clump, setDMorph, r.o->dmorphs[r.c->b0]);
  return NEXT;
}
Step opSetHAnim(Run& r) {
  if (r.s && r.s->clump && r.c->b0 < r.o->numAnim && r.o->anims[r.c->b0]) D_EFFSTD_SetAnim(r.o, r.s, r.c->b0);
  return NEXT;
}

}  // namespace

// A yield leaves the counter on the yielding command, so the next call runs that same command
// again; the wait handlers depend on this to test their condition anew. The result 1 is
// unambiguous because opcode 1 ends the thread and never yields.
s32 D_EFFSTD_ThreadWork(D_EFFSTD* o, EffSub* s, EffThread* t) {
  // A loop without a yield would hold the frame for ever: a thread runs at most this many commands
  // in one call and then yields where it stands.
  constexpr u32 kBudget = 4096;
  const EffCmdBlock& b = o->cmd;
  for (u32 n = 0; n < kBudget; ++n) {
    // Also covers a thread started at a missing label: 0xFFFF is never below the command count, so
    // it ends at once.
    if (t->pc >= b.count) return 1;  // ran off the end: ended
    Run r{o, s, t, &b.cmds[t->pc]};
    switch (kHandlers[r.c->op](r)) {
      case NEXT: ++t->pc; break;
      case JUMPED: break;
      case YIELD: return s32(r.c->op);
      case END: return 1;
    }
  }
  // The budget ran out. 0 cannot be mistaken for a waiting command, since opcode 0 is the jump and
  // never yields; the counter is kept, so the next call carries on from there.
  return 0;
}

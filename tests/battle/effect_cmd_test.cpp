// The effect command stream: what the reader refuses, and each opcode of the machine on a small stream
// over a sub-instance whose lists are built here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "battle/d_effctl.h"
#include "battle/d_effstd.h"
#include "core/vostharness.h"
#include "effect/fxasm.h"
#include "engine/core/rpclump.h"
#include "engine/core/rpmaterial.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwmatrix.h"

namespace {

// An error in the source fails the test here with the first message, yet the helper still returns,
// because gtest's fatal ASSERT macros cannot be used in a function that returns a value. The
// caller then goes on with the empty bytes the assembler gives for a bad source.
std::vector<u8> assemble(const std::string& src) {
  const fxasm::Result r = fxasm::assemble(src);
  EXPECT_TRUE(r.errors.empty()) << (r.errors.empty() ? "" : r.errors[0]);
  return r.bytes;
}

// Overwrites four bytes in place, lowest byte first, so 0x10000000 is stored as 00 00 00 10. The
// vector does not grow, so at + 3 must already lie inside it.
void put32(std::vector<u8>& b, size_t at, u32 v) {
  for (int k = 0; k < 4; ++k) b[at + size_t(k)] = u8(v >> (8 * k));
}

TEST(EffectStream, TheReaderTakesAWholeStreamAndRefusesDamagedOnes) {
  // Commands are numbered through the whole stream, not per label: children 0, child 1, end 2,
  // wait 3, jump 4. That is why main is 3 and why the jump's operand reads back as 3.
  const std::vector<u8> good = assemble("create: children 1\n child 20 1\n end\nmain: wait 2\n jump main\n");
  EffCmdBlock b;
  const char* why = nullptr;
  ASSERT_TRUE(D_EFFSTD_ParseCommand(&b, good.data(), u32(good.size()), &why)) << why;
  EXPECT_EQ(b.count, 5u);
  EXPECT_EQ(b.create, 0);
  EXPECT_EQ(b.init, EFFCMD_NO_LABEL);
  EXPECT_EQ(b.main, 3);
  EXPECT_EQ(b.cmds[1].op, 5u);
  EXPECT_EQ(b.cmds[1].w0, 20);
  EXPECT_EQ(b.cmds[1].b0, 1);
  EXPECT_EQ(b.cmds[4].w0, 3) << "the jump's target";
  // The accepted block holds a command array that must be given back. The refused blocks further
  // down are checked to hold none, so they need no sweep.
  D_EFFSTD_SweepCommand(&b);

  // The three counts at 0, 4 and 8, the labels create (at 0) and main (at 3), then 13 bytes of code.
  const size_t code = good.size() - 13;
  struct Case {
    const char* name;
    void (*damage)(std::vector<u8>&, size_t code);
    const char* reason;
  };
  // The good stream has 5 commands, so a count of 6 runs out of code and 4 leaves code over. A
  // count of 3 would leave code over too, but main still points at command 3, so the expected
  // reason also fixes that the labels are checked first. Code byte 6 is the opcode of the first
  // end, after 2 bytes of children and 4 of child; the second byte from the end is the low byte of
  // the jump's target.
  const Case cases[] = {
      {"cut in the header", [](std::vector<u8>& s, size_t) { s.resize(10); }, "command header cut short"},
      {"label count past the member", [](std::vector<u8>& s, size_t) { put32(s, 0, 0x10000000); }, "label count past the member"},
      {"code size short", [](std::vector<u8>& s, size_t) { put32(s, 4, 5); }, "byte code size does not match the member"},
      {"trailing byte", [](std::vector<u8>& s, size_t) { s.push_back(1); }, "byte code size does not match the member"},
      {"more commands than the code holds",
       [](std::vector<u8>& s, size_t) { put32(s, 8, 6); }, "byte code ends before its last command"},
      {"fewer commands than the code holds",
       [](std::vector<u8>& s, size_t) { put32(s, 8, 4); }, "byte code does not end at its last command"},
      {"entry label past the commands", [](std::vector<u8>& s, size_t) { put32(s, 8, 3); },
       "entry label past the commands"},
      {"unknown opcode", [](std::vector<u8>& s, size_t c) { s[c + 6] = 36; }, "unknown opcode"},
      {"jump past the commands", [](std::vector<u8>& s, size_t) { s[s.size() - 2] = 9; }, "jump target past the commands"},
      {"label name past the end", [](std::vector<u8>& s, size_t) { s[20] = 200; }, "label cut short"},
  };
  for (const Case& c : cases) {
    // Each case damages its own copy, so one damage cannot hide another.
    std::vector<u8> s = good;
    c.damage(s, code);
    EffCmdBlock d;
    const char* r = nullptr;
    EXPECT_FALSE(D_EFFSTD_ParseCommand(&d, s.data(), u32(s.size()), &r)) << c.name;
    EXPECT_STREQ(r, c.reason) << c.name;
    // A refusal has to leave the block empty, even when it comes after some commands were already
    // read.
    EXPECT_EQ(d.cmds, nullptr) << c.name;
    EXPECT_EQ(d.count, 0u) << c.name;
  }
}

TEST(EffectStream, TheAssemblerLintsWhatTheReaderWouldRefuseOrAScriptMustNotDo) {
  // The expected text includes the source line number, so both the check that fired and the place
  // it blames are tested. Wait takes a 16-bit operand, which is why 70000 is out of range.
  struct Case {
    const char* src;
    const char* error;
  } cases[] = {
      {"main: jump nowhere\n", "line 1: jump to unknown label nowhere"},
      {"main: wait 70000\n end\n", "line 1: operand out of range: 70000"},
      {"main: frob\n", "line 1: unknown command frob"},
      {"create: children 1\n child 20 1\n child 21 1\nmain: end\n", "line 3: more children than the children table holds"},
      {"init: end\n", "line 1: no main label"},
      {"main: scale -1 3\n end\n", "line 1: scale must be a positive number: -1"},
  };
  for (const Case& c : cases) {
    const fxasm::Result r = fxasm::assemble(c.src);
    // This has to be fatal, since the next line reads the first error. A source with an error must
    // give no bytes at all, not the part that assembled.
    ASSERT_FALSE(r.errors.empty()) << c.src;
    EXPECT_EQ(r.errors[0], c.error) << c.src;
    EXPECT_TRUE(r.bytes.empty());
  }
}

// ---- the machine ----
class EffectMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    // The game's engine: atomics carry the particle and morph plugins' extensions. Brought down after
    // each test, so that no emulated thread outlives the program.
    ASSERT_TRUE(vostHarnessUp({.root = false}));
    // Zeroing gives the null pointers the rest of the fixture counts on: an empty command block
    // that can be swept before the first load, and null children and threads, which TearDown tests
    // before freeing.
    std::memset(&o, 0, sizeof o);
    std::memset(&s, 0, sizeof s);
    o.flags = EFFSTD_COMMAND;
    // Tags: frames 5 and 6, atomic 3, material 4.
    o.numFrameTag = 2;
    // A command names a tag, while a thread's selection holds the tag's index in its table. Tag 5
    // is selected as frame 0, and atomic 3 and material 4 each as index 0.
    o.frameTags[0] = 5;
    o.frameTags[1] = 6;
    o.numAtomicTag = 1;
    o.atomicTags[0] = 3;
    o.numMaterialTag = 1;
    o.materialTags[0] = 4;
    frame = RwFrameCreate();
    atomic = RpAtomicCreate();
    material = RpMaterialCreate();
    frames[0] = {frame, 1.0f, 0.0f, 0};
    frames[1] = {nullptr, 1.0f, 0.0f, 0};
    atomics[0] = {0, 0, atomic};
    materials[0] = {};
    materials[0].material = material;
    // The lists are the fixture's own arrays, so they are not freed. What the commands allocate,
    // the children and thread tables, is freed in TearDown.
    s.frames = frames;
    s.atomics = atomics;
    s.materials = materials;
    s.state = EFFSUB_PLAYING;
  }
  // The engine objects are destroyed while the engine is still up, so the harness goes down last.
  void TearDown() override {
    D_EFFSTD_SweepCommand(&o.cmd);
    if (o.children) custom_free(o.children);
    if (s.threads) custom_free(s.threads);
    RpMaterialDestroy(material);
    RpAtomicDestroy(atomic);
    RwFrameDestroy(frame);
    vostHarnessDown();
  }
  // Loads the source and starts a thread at main.
  void Load(const std::string& src) {
    // The new block is written over o.cmd, so a test that loads a second source sweeps the first
    // one beforehand or its commands are lost.
    const std::vector<u8> bytes = assemble(src);
    const char* why = nullptr;
    ASSERT_TRUE(D_EFFSTD_ParseCommand(&o.cmd, bytes.data(), u32(bytes.size()), &why)) << why;
    t = {};
    t.flags = 1;
    t.pc = o.cmd.main;
    // 0xFFFF for the effect and 255 for the others mean that nothing is selected, which is also
    // what a command naming an unknown id leaves behind.
    t.selEffect = 0xFFFF;
    t.selSub = t.selFrame = t.selAtomic = t.selMaterial = 255;
  }
  // One call stands for one frame of the thread. The tests expect 1 when it has ended, the opcode
  // of the command it is held at when it yields (2 for wait, 31 for waitsignal), and 0 when it is
  // stopped in a loop that never yields.
  s32 Run() { return D_EFFSTD_ThreadWork(&o, &s, &t); }
  std::vector<s32> Runs(int n) {
    std::vector<s32> out;
    for (int i = 0; i < n; ++i) out.push_back(Run());
    return out;
  }
  D_EFFSTD o;
  EffSub s;
  EffThread t;
  RwFrame* frame;
  RpAtomic* atomic;
  RpMaterial* material;
  EffFrameEntry frames[2];
  EffAtomicEntry atomics[1];
  EffMaterialEntry materials[1];
};

TEST_F(EffectMachine, ControlFlowYieldsEndsAndBranches) {
  struct Case {
    const char* name;
    const char* src;
    bool signal;  // the owner's signal is pending before the first run
    std::vector<s32> results;
    bool signalAfter;
  } cases[] = {
      {"end at once", "main: end\n", false, {1}, false},
      {"wait 3 yields three times", "main: wait 3\n end\n", false, {2, 2, 2, 1}, false},
      {"jump goes on in the same call", "main: jump b\n end\nb: wait 1\n end\n", false, {2, 1}, false},
      {"branch without a signal goes on", "main: branch x\n wait 1\n end\nx: end\n", false, {2, 1}, false},
      {"branch with a signal jumps and takes it", "main: branch x\n wait 1\n end\nx: end\n", true, {1}, false},
      {"waitsignal holds until the signal", "main: waitsignal\n end\n", false, {31, 31, 31}, false},
      {"waitsignal takes a pending signal", "main: waitsignal\n end\n", true, {1}, false},
      {"a loop without a yield gives the frame back", "main: jump main\n", false, {0, 0}, false},
      {"running off the last command ends", "main: wait 1\n", false, {2, 1}, false},
      {"waitchild without a child goes on", "main: waitchild\n end\n", false, {1}, false},
  };
  for (const Case& c : cases) {
    D_EFFSTD_SweepCommand(&o.cmd);
    Load(c.src);
    // The state is rebuilt for each case, so a signal left pending by one cannot reach the next.
    s.state = EFFSUB_PLAYING | (c.signal ? u32(EFFSUB_COMMAND) : 0u);
    // The expected list also sets the number of calls. For wait 3 that is four: three that yield
    // with 2, and a fourth that reaches the end and gives 1.
    EXPECT_EQ(Runs(int(c.results.size())), c.results) << c.name;
    EXPECT_EQ((s.state & EFFSUB_COMMAND) != 0, c.signalAfter) << c.name;
  }
}

TEST_F(EffectMachine, ScaleSelectsItsFrameAndFadesOverItsFrames) {
  Load("main: frame 5\n scale 2.0 0\n scale 8.0 3\n end\n");
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(t.selFrame, 0);
  EXPECT_FLOAT_EQ(RwFrameGetMatrix(frame)->right.x, 2.0f) << "n = 0 scales at once";
  EXPECT_EQ(frames[0].left, 3);
  // Running the thread only starts the fade; the list update moves it one step per call, so three
  // calls use up the 3 frames.
  for (int i = 0; i < 3; ++i) D_EFFSTD_UpdateLists(&o, &s);
  EXPECT_NEAR(RwFrameGetMatrix(frame)->right.x, 8.0f, 1e-4f);
  EXPECT_NEAR(frames[0].current, 8.0f, 1e-4f);
  EXPECT_EQ(frames[0].left, 0);
  // A frame id the model lacks selects nothing, and the scale that follows does nothing.
  D_EFFSTD_SweepCommand(&o.cmd);
  Load("main: frame 9\n scale 4.0 0\n end\n");
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(t.selFrame, 255);
  EXPECT_NEAR(RwFrameGetMatrix(frame)->right.x, 8.0f, 1e-4f);
  // playanim 0 puts every scale factor back to 1.0, so the next scale measures from 1.0.
  D_EFFSTD_SweepCommand(&o.cmd);
  // The reset changes the stored factor and not the matrix, which is still at 8. Scaling to 2.0
  // from a factor of 1.0 doubles it to 16; had the factor stayed at 8, the result would be 2.
  Load("main: playanim 0\n frame 5\n scale 2.0 0\n playanim 1\n end\n");
  EXPECT_EQ(Run(), 1);
  EXPECT_NEAR(RwFrameGetMatrix(frame)->right.x, 16.0f, 1e-3f);
  EXPECT_EQ(s.state & EFFSUB_HANIM, 0u) << "playanim 1 stops it again";
}

TEST_F(EffectMachine, ColourFadesFromThePresentColour) {
  material->color = {0, 0, 0, 255};
  Load("main: material 4\n colour 200 100 40 55 4\n end\n");
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(materials[0].left, 4);
  D_EFFSTD_UpdateLists(&o, &s);
  D_EFFSTD_UpdateLists(&o, &s);
  // Each step closes a 1/n of what is left: after 2 of 4 steps, half way.
  EXPECT_EQ(material->color.red, 100);
  // Red goes 0, 50, 100: first 200 / 4, then 150 / 3. Alpha falls from 255 by the same rule to 205
  // and then 155. The last step divides by 1, so the fade lands exactly on its goal.
  EXPECT_EQ(material->color.green, 50);
  EXPECT_EQ(material->color.alpha, 155);
  D_EFFSTD_UpdateLists(&o, &s);
  D_EFFSTD_UpdateLists(&o, &s);
  EXPECT_EQ(material->color.red, 200);
  EXPECT_EQ(material->color.alpha, 55);
  D_EFFSTD_SweepCommand(&o.cmd);
  Load("main: material 4\n colour 1 2 3 4 0\n uvon\n end\n");
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(material->color.red, 1) << "n = 0 sets it at once";
  EXPECT_EQ(material->color.alpha, 4);
  EXPECT_EQ(materials[0].flags & 1, 1);
  D_EFFSTD_SweepCommand(&o.cmd);
  // Selecting the unknown material 7 drops the earlier selection of 4. If it were kept, the colour
  // command would turn red to 9.
  Load("main: material 4\n uvoff\n material 7\n colour 9 9 9 9 0\n end\n");
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(materials[0].flags & 1, 0);
  EXPECT_EQ(material->color.red, 1) << "an unknown material id selects nothing";
}

TEST_F(EffectMachine, LoopWaitsRaiseTheirBitsAndGoOnWhenTheLoopCallbackClearsThem) {
  struct Case {
    const char* op;
    s32 opcode;
    u32 wait, loop;
  } cases[] = {{"waitanim", 15, EFFSUB_WAIT_HANIM, EFFSUB_HANIM_LOOP},
               {"waitdmorph", 16, EFFSUB_WAIT_DMORPH, EFFSUB_DMORPH_LOOP},
               {"waituv", 35, EFFSUB_WAIT_UVANIM, EFFSUB_UVANIM_LOOP}};
  // The first run raises the wait and loop bits together, and the second still finds the loop bit
  // set and yields again. Once that bit is cleared, the third run drops the wait bit and goes on
  // to the end within the same call.
  for (const Case& c : cases) {
    D_EFFSTD_SweepCommand(&o.cmd);
    Load(std::string("main: ") + c.op + "\n end\n");
    s.state = EFFSUB_PLAYING;
    EXPECT_EQ(Run(), c.opcode) << c.op;
    EXPECT_EQ(s.state & (c.wait | c.loop), c.wait | c.loop) << c.op;
    EXPECT_EQ(Run(), c.opcode) << c.op;
    s.state &= ~c.loop;  // the loop callback
    EXPECT_EQ(Run(), 1) << c.op;
    EXPECT_EQ(s.state & c.wait, 0u) << c.op;
  }
}

TEST_F(EffectMachine, AtomicCommandsActOnTheSelectedAtomicOnly) {
  // The bare atomic emits nothing, so waitparticles does not hold the thread and a single run
  // reaches the end.
  Load("main: atomic 3\n morphon\n interp 1\n morphtime 30\n emit\n stopemit\n waitparticles\n end\n");
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(t.selAtomic, 0);
  EXPECT_EQ(atomics[0].flags & 1, 1);
  D_EFFSTD_SweepCommand(&o.cmd);
  // Sweeping the commands leaves the atomic's entry alone, so the morph bit from the first stream
  // is cleared by hand.
  atomics[0].flags = 0;
  Load("main: atomic 8\n morphon2\n atomic 3\n morphon2\n waitinterp 2\n end\n");
  EXPECT_EQ(Run(), 26);
  EXPECT_EQ(atomics[0].flags, 1 | 2 | 4) << "morph on, target pending, waiting";
  EXPECT_EQ(atomics[0].target, 2);
  EXPECT_EQ(Run(), 26);
  // The cast cuts the inverted int back to a byte, 0xFD, so the target bit alone goes: 7 becomes
  // 5. The next run then drops the waiting bit, 4, and leaves 1.
  atomics[0].flags &= u8(~2);  // the morph reached interpolator 2
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(atomics[0].flags, 1);
}

TEST_F(EffectMachine, ThreadsChildrenSubInstancesAndTheSignalCallBack) {
  struct Seen {
    int calls = 0;
    u16 a = 0, b = 0;
  } seen;
  // The callback is a plain function pointer and cannot capture, so the record reaches it through
  // signalData.
  s.signal = [](u16 a, u16 b, void* d) {
    auto* x = static_cast<Seen*>(d);
    ++x->calls;
    x->a = a;
    x->b = b;
  };
  s.signalData = &seen;
  Load("create: children 3\n child 20 1\n child 44 3\n child 86 1\n end\n"
       "init: threads 3\n end\n"
       "main: effect 44\n sub 2\n play\n send\n effect 99\n signal 7 513\n anim 4\n dmorph 4\n playdmorph 0\n end\n");
  // A third child past a table of two (the linter would refuse it) is not taken.
  o.cmd.cmds[0].b0 = 2;
  t.pc = o.cmd.create;
  // The create label runs without a sub-instance, because the children table belongs to the
  // effect. The init label below needs one, since it gives the sub-instance its threads.
  EXPECT_EQ(D_EFFSTD_ThreadWork(&o, nullptr, &t), 1);
  ASSERT_EQ(o.numChild, 2);
  EXPECT_EQ(o.children[1].id, 44);
  EXPECT_EQ(o.children[1].subs, 3);
  t.pc = o.cmd.init;
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(s.threadCount, 3);
  ASSERT_NE(s.threads, nullptr);
  t.pc = o.cmd.main;
  // No child instances exist here: play and send do nothing; the selections are kept.
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(t.selEffect, 0xFFFF) << "effect 99 is no child";
  EXPECT_EQ(t.selSub, 2);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.a, 7);
  // 513 is 0x0201, so it shows that both bytes of the operand arrive in the right order; swapped
  // they would give 258.
  EXPECT_EQ(seen.b, 513);
  EXPECT_NE(s.state & EFFSUB_DMORPH, 0u);
}

}  // namespace

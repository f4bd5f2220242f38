// The enemy actor's script machine: the command stream reader, the thread scheduler, the entry
// labels and their end callbacks, and the opcodes on small scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "battle/emref_fixture.h"

namespace {

// Every thread logs through the impact callback: the x of the impact offset it set names it.
std::vector<int> g_em_log;
// Pushes keep the order of the calls, so one comparison of the log checks both which threads ran
// and in what order. The x is cut to an int, so the scripts name their threads with whole numbers.
void em_log(EmRefActor*, const RwV3d* p, void*) { g_em_log.push_back(int(p->x)); }

// A script that every opcode appears in, once, with operands that differ byte from byte.
const char* const kEveryOpcode = R"(
create:
  threads 4
  sprites 2
  frames 2
  effects 2
  addeffect 20 1
  request 0 1
  return
init:
  jump next
next:
  wait 3
  sprite 7
  model 0 1
  texindex 2
  texture
  nop 9
  alpha 128
  fade 200 300
  spare 5
  release
  selsprite 7
  start 9 20 next
  place 1.5 -2.25 3.0
  velocity 60.0 0.0 -60.0
  accel 3600.0 0.0 0.0
  move 10 1.0 2.0 3.0
  leap 98.0 12 4.0 5.0 6.0
  push 513
  pop
  call next
  waitstack
  pushid 3
  popid
  startid 17 next
  oninterrupt next
  arc 7 -1.0 -2.0 -3.0
  frame 4
  selframe 4
  hang
  clearframe
  attach 255
  remove 0
  scale 2.0 2.0 2.0
  validate 1
  invalidate
  selpart 1
  hangpart
  markpart
  turnpart 1
  spriteid 8
  frameid 5
  effectpos 0.5 1.0 1.5
  effectdir 0.0 0.0 1.0
  effect 16 20 0
  ifeffect next
  waiteffect
  selslot 3
  signal
  sound 1027
  impact
  impactoffset 0.0 2.0 0.0
  height 1.75
  shake 10.0 20.0 30.0 45
  return
)";

// The reader's checks: each case breaks a good stream in one way.
struct BadStream {
  const char* name;
  // Edits a copy of the good stream in place. It may shorten the copy as well as overwrite bytes.
  void (*spoil)(std::vector<u8>& s);
  // Looked for directly behind the "member 3: " prefix, so it has to be the start of the reader's
  // message, not just a word from it.
  const char* reason;
};

// Overwrites four bytes, low byte first, and does not grow the stream: `at + 4` must not pass its
// size. 1000 is written as E8 03 00 00.
void put32(std::vector<u8>& s, size_t at, u32 v) {
  for (int i = 0; i < 4; ++i) s[at + size_t(i)] = u8(v >> (8 * i));
}
// The top byte is cast before its shift, so a value of 0x80 or more does not shift into the sign
// bit of an int.
u32 get32(const std::vector<u8>& s, size_t at) {
  return u32(s[at] | s[at + 1] << 8 | s[at + 2] << 16 | u32(s[at + 3]) << 24);
}
// The byte code of the two-label stream below starts here.
size_t code_at(const std::vector<u8>& s) { return s.size() - get32(s, 4); }

// Four commands: threads is 0, jump is 1, wait is 2 and return is 3, with "done" at index 2. The
// spoiled counts and indexes below are chosen around that 4.
const char* const kSmall = R"(
create:
  threads 2
  jump done
done:
  wait 2
  return
)";

// The words patched here are the label count at 0, the byte code size at 4, the command count at 8
// and the first label's command index at 12. With four commands, index 4 is the first one out of
// range, a count of 5 runs out of bytes, and a count of 3 leaves the return over. The jump case
// writes its target 9 at byte 3 of the code, behind the two bytes of "threads 2" and the jump's
// opcode. The last case turns the final return into an opcode whose operands would lie past the
// end.
const BadStream kBadStreams[] = {
    {"short header", [](std::vector<u8>& s) { s.resize(10); }, "command stream shorter than its header"},
    {"label count past the member", [](std::vector<u8>& s) { put32(s, 0, 1000); }, "label count beyond the member"},
    {"no commands", [](std::vector<u8>& s) { put32(s, 8, 0); }, "command count out of range"},
    {"label index past the commands", [](std::vector<u8>& s) { put32(s, 12, 4); }, "label beyond the command count"},
    {"label name past the member", [](std::vector<u8>& s) { s.resize(12 + 9 + 2); put32(s, 0, 1); }, "label record past the member's end"},
    {"code size not the member's rest", [](std::vector<u8>& s) { put32(s, 4, get32(s, 4) + 1); }, "byte code size does not end at the member's end"},
    {"more commands than bytes", [](std::vector<u8>& s) { put32(s, 8, 500); }, "command count beyond the byte code"},
    {"code ends early", [](std::vector<u8>& s) { put32(s, 8, 5); }, "byte code ends before the command count"},
    {"code goes on", [](std::vector<u8>& s) { put32(s, 8, 3); }, "byte code goes on past the last command"},
    {"unknown opcode", [](std::vector<u8>& s) { s[code_at(s)] = 61; }, "unknown opcode"},
    {"jump past the commands", [](std::vector<u8>& s) { s[code_at(s) + 3] = 9; }, "jump target beyond the command count"},
    {"operand past the code", [](std::vector<u8>& s) { s[s.size() - 1] = 2; }, "operands past the byte code's end"},
};

TEST(EmRefStream, RefusedStreamsLeaveTheSetEmptyAndSayWhy) {
  const emasm::Result good = emasm::assemble(kSmall);
  ASSERT_TRUE(good.errors.empty()) << good.errors.front();
  {
    EmRefCommandSet set{};
    // The unspoiled stream has to load first. If it were refused too, the refusals below would say
    // nothing about the one change each case makes.
    ASSERT_TRUE(D_EMREF_ReadCommand(&set, good.stream.data(), u32(good.stream.size()), "F", 3));
    EXPECT_EQ(set.count, 4u);
    D_EMREF_SweepCommand(&set);
  }
  for (const BadStream& c : kBadStreams) {
    // A fresh copy for each case, so that the changes do not add up and hide which check refused
    // the stream.
    std::vector<u8> s = good.stream;
    c.spoil(s);
    EmRefCommandSet set{};
    // Some cases break the stream behind commands that already expanded well. The count is taken
    // just before the read, so equality afterwards means that whatever was allocated on the way
    // was given back.
    const u32 before = gnAllocSize;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(D_EMREF_ReadCommand(&set, s.data(), u32(s.size()), "3D/BATTLE/BTL0000.BIN", 3)) << c.name;
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(std::string("vost: battle: 3D/BATTLE/BTL0000.BIN: member 3: ") + c.reason), std::string::npos)
        << c.name << ": " << err;
    EXPECT_EQ(set.commands, nullptr) << c.name;
    EXPECT_EQ(set.count, 0u) << c.name;
    // An empty entry has to be EMREF_NO_LABEL and not 0, because 0 is a valid command index:
    // "create" stands there in the good stream.
    for (u16 l : set.label) EXPECT_EQ(l, EMREF_NO_LABEL) << c.name;
    EXPECT_EQ(gnAllocSize, before) << c.name << ": the refused commands' blocks were not freed";
  }
}

// Each label here has one command, so the indexes are create 0, other 1, init 2 and attack1 3. The
// entry table is ordered by the engine's own label numbers (create 16, init 0, attack1 10), not by
// place in the script, and "other" gets no entry.
TEST(EmRefStream, NamedLabelsBecomeEntriesAndTheRestStayMissing) {
  const emasm::Result r = emasm::assemble("create:\n nop 0\nother:\n nop 1\ninit:\n nop 2\nattack1:\n return\n");
  ASSERT_TRUE(r.errors.empty());
  EmRefCommandSet set{};
  ASSERT_TRUE(D_EMREF_ReadCommand(&set, r.stream.data(), u32(r.stream.size()), "F", 0));
  for (s32 e = 0; e < EMREF_LABELS; ++e) {
    const u16 want = e == 16 ? 0 : e == 0 ? 2 : e == 10 ? 3 : EMREF_NO_LABEL;
    EXPECT_EQ(set.label[e], want) << d_emref_lbl_name[e];
  }
  D_EMREF_SweepCommand(&set);
}

// The fields of a command's operand block.
std::vector<f32> em_block(const EmRefCommand& c) {
  // The opcode alone tells the type of the block, so a new opcode with another layout needs its
  // own case or it is read as three floats. Frame counts are widened to floats so that one vector
  // comparison covers blocks of different lengths. The block must not be null.
  switch (c.op) {
    case 18: case 29: {
      const auto* m = static_cast<const EmRefMoveBlock*>(c.block);
      return {f32(m->frames), m->x, m->y, m->z};
    }
    case 19: {
      const auto* p = static_cast<const EmRefParabolaBlock*>(c.block);
      return {f32(p->frames), p->x, p->y, p->z, p->gravity};
    }
    case 60: {
      const auto* h = static_cast<const EmRefShakeBlock*>(c.block);
      return {h->x, h->y, h->z, f32(h->frames)};
    }
    default: {
      const auto* v = static_cast<const EmRefVecBlock*>(c.block);
      return {v->x, v->y, v->z};
    }
  }
}

// The same commands expanded from an even and an odd byte give the same operands.
TEST(EmRefStream, ExpansionFromOddAndEvenStartsAgrees) {
  const emasm::Result r = emasm::assemble(kEveryOpcode);
  ASSERT_TRUE(r.errors.empty()) << r.errors.front();
  // The code is cut from the end of the stream by its stored size, which skips the header and the
  // labels without parsing them.
  const std::vector<u8> code(r.stream.end() - long(get32(r.stream, 4)), r.stream.end());
  // One filler byte in front moves each operand to an address of the other parity. The second
  // cursor starts at 1 to step over it.
  std::vector<u8> odd(1, 0xEE);
  odd.insert(odd.end(), code.begin(), code.end());
  u32 ea = 0, oa = 1;
  std::vector<u32> seen;
  for (u32 i = 0; i < r.commands; ++i) {
    EmRefCommand e{}, o{};
    ASSERT_TRUE(D_EMREF_InputCmd(&e, code.data(), u32(code.size()), &ea)) << i;
    ASSERT_TRUE(D_EMREF_InputCmd(&o, odd.data(), u32(odd.size()), &oa)) << i;
    EXPECT_EQ(e.op, o.op);
    EXPECT_EQ(0, std::memcmp(e.b, o.b, 4)) << "opcode " << e.op;
    // This has to stop the test on a mismatch, since the comparison below reads both blocks when
    // the even one is set.
    ASSERT_EQ(e.block == nullptr, o.block == nullptr);
    if (e.block) {
      EXPECT_EQ(em_block(e), em_block(o)) << "opcode " << e.op;
    }
    // What the operands read as, for the commands whose layout is easy to get wrong.
    if (e.op == 10) {
      // "fade 200 300": the alpha fits a byte, but 300 does not, so the frames are read from the
      // halfword.
      EXPECT_EQ(e.b[0], 200);
      EXPECT_EQ(e.h6(), 300);
    }
    if (e.op == 14) {
      EXPECT_EQ(e.b[0], 9);
      EXPECT_EQ(e.b[1], 20);
      // "next" is command 8: the create label has seven commands (0 to 6) and the jump under init
      // is 7. The label operand is that index, not a byte offset.
      EXPECT_EQ(e.h6(), 8);
    }
    if (e.op == 19) {
      const auto* p = static_cast<const EmRefParabolaBlock*>(e.block);
      EXPECT_EQ(p->gravity, 98.0f);
      EXPECT_EQ(p->frames, 12);
      EXPECT_EQ(p->z, 6.0f);
    }
    if (e.op == 20) {
      // 513 is 0x0201, two different bytes. Read in the wrong order it would give 258.
      EXPECT_EQ(e.h4(), 513);
    }
    if (e.op == 26) {
      EXPECT_EQ(e.b[1], 17);
      EXPECT_EQ(e.h6(), 8);
      // startid is written with a priority and a label but no id, so the id's byte stays 0 while
      // the other two sit where start has them.
      EXPECT_EQ(e.b[0], 0);
    }
    if (e.op == 49) {
      EXPECT_EQ(e.b[0], 16);
      EXPECT_EQ(e.h6(), 20);
      EXPECT_EQ(e.b[1], 0);
    }
    if (e.op == 51) {
      EXPECT_EQ(e.h4(), 20);
      EXPECT_EQ(e.b[2], 1);
    }
    if (e.op == 59) {
      // The float is kept in the command as its raw bits, without a block, so it has to be
      // reinterpreted and not converted.
      EXPECT_EQ(std::bit_cast<f32>(e.word()), 1.75f);
    }
    if (e.op == 60) {
      EXPECT_EQ(static_cast<const EmRefShakeBlock*>(e.block)->frames, 45);
    }
    seen.push_back(e.op);
    // These commands belong to no command set, so no sweep frees their blocks and the loop does it
    // itself.
    for (EmRefCommand* c : {&e, &o})
      if (c->block) custom_free(c->block);
  }
  // Both cursors must end exactly at their ends. As the odd one began at 1 in a buffer one byte
  // longer, the two walks took the same number of bytes.
  EXPECT_EQ(ea, code.size());
  EXPECT_EQ(oa, odd.size());
  // Keeps the script above complete: an opcode below EMREF_OPCODES that it does not use fails here
  // by its number.
  for (u32 op = 0; op < EMREF_OPCODES; ++op) EXPECT_NE(std::find(seen.begin(), seen.end(), op), seen.end()) << op;
}

// ---- the scheduler ----

class EmRefThreads : public EmRefTest {
 protected:
  // The log is a global and would otherwise still hold what the previous test logged.
  void SetUp() override {
    EmRefTest::SetUp();
    g_em_log.clear();
  }
  // Cleared before go() by a test whose script fails its searches on purpose.
  bool lint_ = true;
  // The script has to be read before the actor is made, because making it already runs the create
  // label. The callback is set before any update, so the init label's threads are logged from
  // their first frame. This does not update the actor: each test counts its own frames.
  void go(const std::string& source) {
    script(source, lint_);
    ASSERT_NE(create(), nullptr);
    D_EMREF_SetImpactCallback(actor_, em_log, nullptr);
    D_EMREF_Initialize(actor_);
  }
};

// A looping thread that logs n once a frame.
std::string em_loop(const char* label, int n) {
  // The wait of 1 is what ends the thread's turn: it stops once, so n is logged once per update,
  // and the jump follows in the next one. Without it the loop would run until the scheduler cuts
  // it off.
  return std::string(label) + ":\n impactoffset " + std::to_string(n) + ".0 0.0 0.0\n impact\n wait 1\n jump " + label + "\n";
}

TEST_F(EmRefThreads, HigherPriorityRunsFirstAndEqualOnesInRegistrationOrder) {
  go("create:\n threads 4\n return\ninit:\n start 1 16 a\n start 2 20 b\n start 3 16 c\n return\n" + em_loop("a", 1) +
     em_loop("b", 2) + em_loop("c", 3));
  update(2);
  // b has 20 and goes first. a and c share 16 and keep the order of their start commands, in the
  // second frame as in the first.
  EXPECT_EQ(g_em_log, (std::vector<int>{2, 1, 3, 2, 1, 3}));
}

TEST_F(EmRefThreads, AStartedThreadRunsInTheSameFrameByItsPriority) {
  // a (16) starts b (20): b runs at once, then a goes on after its start; then a starts c (10),
  // which runs after a in that frame.
  go("create:\n threads 4\n return\ninit:\n start 1 16 a\n return\n"
     "a:\n start 2 20 b\n impactoffset 1.0 0.0 0.0\n impact\n start 3 10 c\n impactoffset 4.0 0.0 0.0\n impact\n wait 9\n return\n"
     "b:\n impactoffset 2.0 0.0 0.0\n impact\n return\n"
     "c:\n impactoffset 3.0 0.0 0.0\n impact\n return\n");
  update();
  // The 4 before the 3 shows that starting c (10) does not break into a (16): c gets its turn when
  // a reaches its wait.
  EXPECT_EQ(g_em_log, (std::vector<int>{2, 1, 4, 3}));
}

TEST_F(EmRefThreads, RemovedThreadsFreeTheirRecordAndRunOrderEntry) {
  go("create:\n threads 2\n return\ninit:\n start 1 16 a\n start 2 16 b\n return\n"
     "a:\n impactoffset 1.0 0.0 0.0\n impact\n return\n" + em_loop("b", 2));
  update();
  EXPECT_EQ(g_em_log, (std::vector<int>{1, 2}));
  EXPECT_FALSE(actor_->threads[0].flags & EMREF_TH_ACTIVE) << "a ended";
  // The run order holds indexes into the thread records. When a (record 0) ends, b's index 1 moves
  // up to the front.
  EXPECT_EQ(actor_->order[0], 1);
  EXPECT_EQ(actor_->order[1], 2) << "the freed run-order entry is empty (the thread count)";
  // The freed record is taken by the next registration.
  EmRefThread* t = D_EMREF_RegistThread(actor_, 5, 30, actor_->threads[1].pc);
  EXPECT_EQ(t, &actor_->threads[0]);
  EXPECT_EQ(actor_->order[0], 0) << "priority 30 runs first";
  testing::internal::CaptureStdout();
  // Both records are taken again, by b and by the new thread, so a third registration gives null
  // and a message instead of pushing out a thread of lower priority.
  EXPECT_EQ(D_EMREF_RegistThread(actor_, 6, 1, 0), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("emref : over thread."), std::string::npos);
}

// Two threads may share an id: removing one takes its own entry out of the run order, not the
// first thread's of that id.
TEST_F(EmRefThreads, RemovingAThreadTakesItsOwnEntry) {
  go("create:\n threads 3\n return\n" + em_loop("a", 1));
  const u16 pc = 0;
  // The threads are registered directly and no update is run, so the run order holds just these
  // two: record 0 (priority 20), then record 1 (priority 10).
  EmRefThread* first = D_EMREF_RegistThread(actor_, 7, 20, pc);
  EmRefThread* second = D_EMREF_RegistThread(actor_, 7, 10, pc);
  ASSERT_NE(second, nullptr);
  D_EMREF_RemoveThread(actor_, second);
  EXPECT_TRUE(first->flags & EMREF_TH_ACTIVE);
  // A removal that looked for id 7 would meet record 0 first and leave the removed thread's index
  // in the order.
  EXPECT_EQ(actor_->order[0], 0) << "the first stays in the run order";
  EXPECT_EQ(actor_->order[1], 3) << "the second's entry is the one that went";
}

TEST_F(EmRefThreads, WaitsStopTheirCountAndTheStackWaitTakesTheValue) {
  go("create:\n threads 2\n return\ninit:\n start 1 16 a\n return\n"
     "a:\n wait 0\n impactoffset 1.0 0.0 0.0\n impact\n wait 3\n impactoffset 2.0 0.0 0.0\n impact\n"
     " push 2\n waitstack\n impactoffset 3.0 0.0 0.0\n impact\n wait 50\n return\n");
  // Frame 1 passes wait 0, logs 1 and stops at wait 3. Frames 2 and 3 are its second and third
  // stops. Frame 4 logs 2, pushes 2 and stops at waitstack, frame 5 is the second stop there, and
  // frame 6 logs 3.
  update();
  EXPECT_EQ(g_em_log, (std::vector<int>{1})) << "wait 0 does not stop";
  update(2);
  EXPECT_EQ(g_em_log, (std::vector<int>{1})) << "wait 3 stops three times";
  update();
  EXPECT_EQ(g_em_log, (std::vector<int>{1, 2})) << "and goes on in the fourth frame";
  update();
  EXPECT_EQ(g_em_log, (std::vector<int>{1, 2})) << "the pushed 2 is the stack wait's count";
  update();
  EXPECT_EQ(g_em_log, (std::vector<int>{1, 2, 3}));
}

// The stack wait's command is shared by the kind's actors: each waits its own value all the same.
TEST_F(EmRefThreads, TwoActorsOfAKindWaitTheirOwnStackValues) {
  go("create:\n threads 2\n return\nattack0:\n waitstack\n impact\n wait 100\n return\n");
  EmRefActor* other = D_EMREF_Create(0);
  ASSERT_NE(other, nullptr);
  D_EMREF_SetImpactCallback(other, em_log, nullptr);
  // The script sets no impact offset, so the value given here stays and tells the two actors apart
  // in the shared log.
  actor_->impactOffset.x = 2.0f;
  other->impactOffset.x = 5.0f;
  EmRefThread* a = D_EMREF_RunDefCmds(actor_, EMREF_LBL_ATTACK0);
  EmRefThread* b = D_EMREF_RunDefCmds(other, EMREF_LBL_ATTACK0);
  // valueTop is the index of the top entry, so 0 means one value on the stack, at value[0].
  a->value[0] = 2, a->valueTop = 0;
  b->value[0] = 5, b->valueTop = 0;
  std::vector<int> when;
  for (int f = 1; f <= 8; ++f) {
    const size_t before = g_em_log.size();
    update();
    D_EMREF_Update(other);
    // Puts frame and actor into one number. The first actor stops in frames 1 and 2 and logs its 2
    // in frame 3, giving 32; the other stops in frames 1 to 5 and logs its 5 in frame 6, giving
    // 65.
    for (size_t i = before; i < g_em_log.size(); ++i) when.push_back(f * 10 + g_em_log[i]);
  }
  // The fixture's teardown releases just actor_, so the second actor has to go here or its memory
  // would count as a leak.
  D_EMREF_Release(other);
  EXPECT_EQ(when, (std::vector<int>{32, 65})) << "2 frames of wait, then 5";
}

TEST_F(EmRefThreads, CallsNestFourDeepAndAFifthIsNotMade) {
  go("create:\n threads 2\n return\ninit:\n start 1 16 a\n return\n"
     "a:\n call f1\n impactoffset 9.0 0.0 0.0\n impact\n wait 50\n return\n"
     "f1:\n call f2\n impactoffset 1.0 0.0 0.0\n impact\n return\n"
     "f2:\n call f3\n impactoffset 2.0 0.0 0.0\n impact\n return\n"
     "f3:\n call f4\n impactoffset 3.0 0.0 0.0\n impact\n return\n"
     "f4:\n call f5\n impactoffset 4.0 0.0 0.0\n impact\n return\n"
     "f5:\n impactoffset 5.0 0.0 0.0\n impact\n return\n");
  update();
  // The calls to f1, f2, f3 and f4 fill the four levels. In f4 the call to f5 is passed over and
  // the next command runs, so 4 is logged and 5 is not. The returns then unwind through 3, 2 and 1
  // to 9, in one frame because nothing waits on the way.
  EXPECT_EQ(g_em_log, (std::vector<int>{4, 3, 2, 1, 9})) << "the fifth call is skipped, every return comes back";
}

TEST_F(EmRefThreads, InterruptLeavesTheWaitLoop) {
  go("create:\n threads 2\n return\nwait_front:\nloop:\n oninterrupt out\n wait 1\n jump loop\n"
     "out:\n impactoffset 7.0 0.0 0.0\n impact\n return\n");
  update();
  ASSERT_NE(D_EMREF_RunDefCmds(actor_, 1), nullptr);
  update(3);
  EXPECT_TRUE(g_em_log.empty());
  // This does not move the thread by itself: the script's oninterrupt takes the jump in the next
  // update, which is why the log is checked after one.
  D_EMREF_BreakWait(actor_);
  update();
  EXPECT_EQ(g_em_log, (std::vector<int>{7}));
  // The request is used up once it has been taken; left standing, it would end the next wait loop
  // as well.
  EXPECT_FALSE(actor_->flags & EMREF_INTERRUPT);
}

TEST_F(EmRefThreads, RunDefCmdsRestartsAWaitingMainThreadAtOnce) {
  go("create:\n threads 2\n return\nwait_front:\n wait 100\n return\n"
     "attack0:\n impactoffset 5.0 0.0 0.0\n impact\n wait 100\n return\n");
  update();
  EmRefThread* m = D_EMREF_RunDefCmds(actor_, 1);
  update(3);
  // The count goes up, one for each update spent waiting, and does not count down from 100.
  EXPECT_EQ(m->wait, 3);
  EXPECT_EQ(D_EMREF_RunDefCmds(actor_, EMREF_LBL_ATTACK0), m) << "the same main thread";
  // The count has to go back with the restart, or the new label's first wait would begin with
  // three frames already spent.
  EXPECT_EQ(m->wait, 0);
  update();
  EXPECT_EQ(g_em_log, (std::vector<int>{5}));
  EXPECT_EQ(D_EMREF_CurrentEntry(actor_), EMREF_LBL_ATTACK0);
}

// What a main thread does at its outermost return, by its destructor.
struct EndCase {
  const char* name;
  s32 result;       // -1: no destructor
  bool startsLabel;  // the destructor starts "wait_front"
  bool active;       // the main thread is still active afterwards
  std::vector<int> log;
};
// The callback is a plain function, so each test hands it its answer through these globals. They
// keep their values from test to test, so a test sets them before the update that may call it.
s32 g_end_result;
bool g_end_starts;
int g_end_calls;
s32 em_end(EmRefActor* a, u32, void*) {
  ++g_end_calls;
  // Called from within the main thread's own return: the label is started on the thread that is
  // just ending, and the result then decides whether it goes on there.
  if (g_end_starts) D_EMREF_RunDefCmds(a, 1);
  return g_end_result;
}

TEST_F(EmRefThreads, OutermostReturnsAskTheDestructor) {
  const EndCase cases[] = {
      {"no destructor: the thread ends", -1, false, false, {5}},
      {"1 after starting a label: goes on there", 1, true, true, {5, 6}},
      {"1 without a label: ends (it would return again and again)", 1, false, false, {5}},
      {"0 ends", 0, true, false, {5}},
      {"2 ends", 2, false, false, {5}},
  };
  script("create:\n threads 2\n return\nattack0:\n impactoffset 5.0 0.0 0.0\n impact\n return\n"
         "wait_front:\n impactoffset 6.0 0.0 0.0\n impact\n wait 100\n return\n");
  for (const EndCase& c : cases) {
    g_em_log.clear();
    g_end_calls = 0;
    g_end_result = c.result;
    g_end_starts = c.startsLabel;
    // A new actor for each case, so that no thread state or destructor is left from the one
    // before. In the first round actor_ is still null.
    D_EMREF_Release(actor_);
    ASSERT_NE(create(), nullptr);
    D_EMREF_SetImpactCallback(actor_, em_log, nullptr);
    if (c.result >= 0) D_EMREF_SetMainThreadDestructor(actor_, em_end, nullptr);
    EmRefThread* m = D_EMREF_RunDefCmds(actor_, EMREF_LBL_ATTACK0);
    // One update is enough for each case. With result 1 and a started label the thread goes on
    // within that same update, so both 5 and 6 are logged, and then rests at wait 100, which keeps
    // the end count at 1.
    update();
    EXPECT_EQ(g_em_log, c.log) << c.name;
    EXPECT_EQ(bool(m->flags & EMREF_TH_ACTIVE), c.active) << c.name;
    EXPECT_EQ(g_end_calls, c.result >= 0 ? 1 : 0) << c.name;
  }
}

// Labels the script lacks: a wait label waits until the interrupt, the others end at once, so the
// battle's end callbacks still come.
TEST_F(EmRefThreads, MissingLabelsEndOrWaitForTheInterrupt) {
  go("create:\n threads 2\n return\n");
  g_end_calls = 0;
  g_end_result = 1;
  g_end_starts = true;  // after the attack, the (missing) wait label
  D_EMREF_SetMainThreadDestructor(actor_, em_end, nullptr);
  EmRefThread* m = D_EMREF_RunDefCmds(actor_, EMREF_LBL_ATTACK0);
  // The attack ends in the first update, and its callback starts the missing wait label. Were that
  // label to end at once too, the callback would start it again and the count would pass 1.
  update(3);
  EXPECT_EQ(g_end_calls, 1) << "the attack ended once, and the wait label waits";
  EXPECT_TRUE(m->flags & EMREF_TH_ACTIVE);
  // Changed before the interrupt, so that the second end finishes the thread instead of starting
  // the wait label once more.
  g_end_starts = false;
  g_end_result = 2;
  D_EMREF_BreakWait(actor_);
  update();
  EXPECT_EQ(g_end_calls, 2) << "the interrupt ends the wait";
  EXPECT_FALSE(m->flags & EMREF_TH_ACTIVE);
}

TEST_F(EmRefThreads, AScriptWithoutCreateOrThreadsDrawsNothingAndEndsItsLabels) {
  // No script at all for the kind.
  ASSERT_NE(create(), nullptr);
  D_EMREF_Initialize(actor_);
  update();
  EXPECT_EQ(D_EMREF_Sync(actor_), 0);
  g_end_calls = 0;
  g_end_result = 1;
  g_end_starts = false;
  D_EMREF_SetMainThreadDestructor(actor_, em_end, nullptr);
  // The main thread is not one of the records the script declares with "threads", so it is there
  // even when none are declared.
  ASSERT_NE(D_EMREF_RunDefCmds(actor_, EMREF_LBL_MOVE_FORWARD), nullptr) << "a main thread all the same";
  update();
  EXPECT_EQ(g_end_calls, 1) << "the label ends at the next update";
  EXPECT_EQ(actor_->spriteNum, 0);
  EXPECT_EQ(actor_->modelNum, 0);
}

TEST_F(EmRefThreads, ALoopWithoutAWaitIsCutOff) {
  go("create:\n threads 1\n return\ninit:\n start 1 16 a\n return\na:\n jump a\n");
  testing::internal::CaptureStderr();
  update();
  // The jump goes to itself, so without this limit the update would not return. The thread ends
  // with the message and its record is free again.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("runs 16384 commands without waiting; it ends"), std::string::npos);
  EXPECT_FALSE(actor_->threads[0].flags & EMREF_TH_ACTIVE);
}

// ---- opcodes of the body ----

TEST_F(EmRefThreads, CreateDeclaresWhatTheActorNeeds) {
  go("create:\n threads 3\n sprites 2\n frames 4\n effects 2\n addeffect 20 1\n addeffect 44 2\n request 0 2\n"
     " impactoffset 0.0 1.5 0.0\n height 2.25\n return\n");
  EXPECT_EQ(actor_->threadNum, 3);
  EXPECT_EQ(actor_->spriteNum, 2);
  EXPECT_EQ(actor_->frameNum, 4);
  EXPECT_EQ(actor_->effectNum, 2);
  EXPECT_EQ(actor_->effects[1].id, 44);
  EXPECT_EQ(actor_->effects[1].parts, 2);
  EXPECT_EQ(actor_->modelNum, 2) << "two requests of resource 0";
  EXPECT_EQ(actor_->height, 2.25f);
  EXPECT_EQ(actor_->impactOffset.y, 1.5f);
  // The load is asked for while the actor is being made, so it is pending before any update. The
  // instances come later, one for each of the two effects, once the loading is over.
  EXPECT_EQ(D_EFFCTL_PendingLoaded(44), 1) << "the effects start loading";
  EXPECT_EQ(D_EMREF_Sync(actor_), 1) << "the actor waits for its effects";
  ASSERT_TRUE(ready());
  EXPECT_EQ(D_EFFCTL_PendingInstances(), 2) << "one instance per effect once loaded";
  D_EMREF_Release(actor_);
  // Stops the teardown from releasing the same actor a second time.
  actor_ = nullptr;
  EXPECT_EQ(D_EFFCTL_PendingLoaded(44), 0);
  EXPECT_EQ(D_EFFCTL_PendingInstances(), 0);
}

TEST_F(EmRefThreads, ACreateLabelThatWaitsStopsThere) {
  script("create:\n threads 1\n wait 1\n sprites 2\n return\n");
  testing::internal::CaptureStdout();
  // The capture has to surround the creation, because the create label runs inside it. No
  // scheduler would come back to that label after a wait, so it stops there and "sprites 2" behind
  // it has no effect.
  create();
  EXPECT_NE(testing::internal::GetCapturedStdout().find("+------------------------- ??? ----------------------------+"),
            std::string::npos);
  EXPECT_EQ(actor_->spriteNum, 0) << "the rest of the label is not run";
}

TEST_F(EmRefThreads, FailedSearchesSelectNothing) {
  // The script searches for a sprite, a frame and an effect it did not declare, which is the point
  // of the test, so it is assembled without the lint.
  lint_ = false;
  go("create:\n threads 1\n sprites 1\n frames 1\n effects 1\n addeffect 20 1\n return\n"
     "init:\n sprite 3\n alpha 255\n selsprite 4\n alpha 0\n frame 6\n selframe 9\n scale 5.0 5.0 5.0\n"
     " effect 2 44 0\n return\n");
  ASSERT_TRUE(ready());
  // "alpha 255" went to sprite 3. The search for sprite 4 then cleared the selection; had it kept
  // the old one, the alpha would be 0 here.
  EXPECT_EQ(actor_->sprites[0]->alpha, 1.0f) << "alpha 0 went to no sprite";
  EXPECT_EQ(actor_->frames[0].scale.x, 1.0f) << "scale went to no frame";
  EXPECT_EQ(actor_->slot[2][0], EMREF_NONE) << "an effect the list lacks plays nothing";
}

TEST_F(EmRefThreads, FadesStepAndSnapToTheirTarget) {
  go("create:\n threads 1\n sprites 1\n return\ninit:\n sprite 1\n alpha 0\n fade 255 30\n return\n");
  update();  // init, then the first step
  const EmRefSprite* s = actor_->sprites[0];
  update(29);
  EXPECT_EQ(s->fadeFrames, 30) << "30 steps taken, the fade still runs";
  // Thirty float steps from 0 add up to about 1, hence the tolerance. The snap one update later
  // sets the target itself, so the check after it can be exact.
  EXPECT_NEAR(s->alpha, 1.0f, 1e-5f);
  update();
  EXPECT_EQ(s->alpha, 1.0f) << "the 31st update snaps to the target";
  // -1 marks that no fade is running; 0 could be a fade about to start.
  EXPECT_EQ(s->fadeFrames, -1);
  EXPECT_EQ(actor_->colour[3], 255);
}

TEST(EmRefBody, ParabolaReachesItsTargetAcrossAndFallsBy) {
  ASSERT_TRUE(vostHarnessKeepUp({.what = VOST_HARNESS_ENGINE, .attach = EmRefPluginsAttach}));
  EmRefFrame f;
  D_EMREF_CreateFrame(&f);
  const RwV3d target{3.0f, 0.0f, -1.5f};
  // Straight without acceleration.
  D_EMREF_SetParabola(&f, 10, &target);
  EXPECT_FLOAT_EQ(f.velocity.x, 0.3f);
  EXPECT_FLOAT_EQ(f.velocity.z, -0.15f);
  // Under gravity it rises and comes down on the target's height after its frames.
  f.acceleration = {0.0f, -98.0f / 3600.0f, 0.0f};
  D_EMREF_SetParabola(&f, 30, &target);
  EXPECT_GT(f.velocity.y, 0.0f);
  RwV3d p{0, 0, 0};
  f32 top = 0;
  for (int i = 0; i < 30; ++i) {
    // Gravity is added before the move, so over 30 steps the fall is larger than the continuous
    // one by half a step's gravity for each step: 98 / 3600 is about 0.0272, times 15 is about
    // 0.41. That is where the 0.5 allowed for the landing height comes from.
    f.velocity.y += f.acceleration.y;
    p = {p.x + f.velocity.x, p.y + f.velocity.y, p.z + f.velocity.z};
    top = std::max(top, p.y);
  }
  EXPECT_NEAR(p.x, 3.0f, 1e-4f);
  EXPECT_NEAR(p.z, -1.5f, 1e-4f);
  // The arc is solved in continuous time and stepped per frame: it lands within one frame's fall.
  EXPECT_LT(std::fabs(p.y), 0.5f);
  EXPECT_GT(top, 2.5f);
  D_EMREF_ReleaseFrame(&f);
}

}  // namespace

namespace {

// An enemy target shown on its cell: the actor's root stands on the cell, facing the viewer, and its
// init label runs once loading is over; the drawing goes through the actor.
TEST_F(EmRefThreads, AShownEnemyStandsOnItsCellAndRunsItsInit) {
  // The four wait labels name the same loop, so the wait loop runs whichever of them the target's
  // direction selects.
  script("create:\n threads 2\n return\ninit:\n height 3.0\n return\nwait_front:\nwait_back:\nwait_left:\nwait_right:\n"
         "w:\n oninterrupt e\n wait 1\n jump w\ne:\n return\n");
  BtlTarget* t = D_BTLTRG_CreateEnemy(3, 0);
  ASSERT_NE(t, nullptr);
  t->lmap = 0, t->x = 3, t->y = 2, t->dir = 0;
  D_BTLCTL_RegistTarget(t);
  D_BTLTRG_Disp(t);
  D_BTLTRG_Update(t);
  auto* ew = static_cast<BtlEnemyWork*>(t->typeWork);
  s32 gx = 0, gy = 0;
  D_BTLCTL_GetGlobalPos(&gx, &gy, 0, 3, 2);
  // At the origin the position checks below would also pass for an actor that was not moved at
  // all.
  ASSERT_NE(gx, 0) << "a cell away from the world's origin";
  const RwV3d& p = RwFrameGetLTM(ew->actor->root)->pos;
  // A cell is 2 units wide, so the world position is twice the global cell number on both axes.
  EXPECT_FLOAT_EQ(p.x, 2.0f * f32(gx));
  EXPECT_FLOAT_EQ(p.z, 2.0f * f32(gy));
  // The script declares no effects or models, so there is nothing to wait for and a single update
  // of the target gets as far as init.
  EXPECT_EQ(ew->actor->height, 3.0f) << "init ran";
  EXPECT_TRUE(ew->actor->main && (ew->actor->main->flags & EMREF_TH_ACTIVE)) << "the wait loop runs";
  D_BTLTRG_Render(t);  // nothing to draw yet, and nothing breaks
  // The target leaves the control before it is released, so the control does not hold on to a
  // target that is gone.
  D_BTLCTL_RemoveTarget(t);
  D_BTLTRG_Release(t);
}

}  // namespace

namespace {

// Filled by a render callback, a plain function pointer that can capture nothing.
std::vector<int> g_em_drawn;

// The draw list as the game builds it: each later sprite goes after the first entry that has a
// successor and is nearer than it, else at the end; so 10, 20 draw in that order and 10, 20, 5 too.
TEST_F(EmRefThreads, SpritesDrawInTheGamesListOrder) {
  // The actor is not initialized or updated here, so no script touches the sprites and the test
  // can fill them by hand.
  script("create:\n threads 1\n sprites 3\n request 0 3\n return\n");
  ASSERT_NE(create(), nullptr);
  ASSERT_EQ(actor_->modelNum, 3);
  struct Case {
    std::vector<f32> z;
    // With 10 and 20 listed, 5 finds no place: 10 has a successor but is not nearer, and 20 has
    // none, so 5 goes to the end. The three results all equal the sprite order, yet no plain depth
    // sort gives them: one direction fails on 10, 20 and the other on 10, 20, 5.
    std::vector<int> order;
  } cases[] = {{{10, 20}, {10, 20}}, {{10, 20, 5}, {10, 20, 5}}, {{20, 10, 5}, {20, 10, 5}}};
  for (u8 m = 0; m < 3; ++m) {
    actor_->models[m].clump = em_read_clump(rwwrite::clumpFile(emsample::boxClump({0, 0, 0}, {0.1f, 0.1f, 0.1f}, {1, 2, 3, 255})));
    RpClumpForAllAtomics(
        actor_->models[m].clump,
        [](RpAtomic* a, void*) {
          // Takes the place of drawing: it notes the atomic's world z, which names the sprite, and
          // puts nothing on screen.
          a->renderCallBack = [](RpAtomic* atomic) {
            g_em_drawn.push_back(int(RwFrameGetLTM(RpAtomicGetFrame(atomic))->pos.z));
            return atomic;
          };
          return a;
        },
        nullptr);
  }
  for (const Case& c : cases) {
    // The first case uses two sprites and the others three, so flags left set would add a sprite
    // that the case does not list.
    for (u8 i = 0; i < 3; ++i) actor_->sprites[i]->flags = 0;
    for (size_t i = 0; i < c.z.size(); ++i) {
      EmRefSprite* s = actor_->sprites[i];
      s->flags = EMREF_SPR_USED;
      s->model = u8(i);
      const RwV3d at{0, 0, c.z[i]};
      // Replacing matters because the clumps are kept from case to case: added up, the first
      // sprite's 10 would be 20 in the second case.
      RwFrameTranslate(RpClumpGetFrame(actor_->models[i].clump), &at, rwCOMBINEREPLACE);
    }
    g_em_drawn.clear();
    testing::internal::CaptureStdout();
    D_EMREF_Render(actor_);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_em_drawn, c.order);
  }
}

}  // namespace

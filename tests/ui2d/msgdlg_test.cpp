// The message dialog, its picture-only variant and the choice frame: their state machines, sprites,
// texts and answers.
#include "core/hh_pad.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_msgdlg.h"
#include "ui2d_fixture.h"

namespace {

// Dialogs and choice frames are started as children of owner, so ending that one process in
// TearDown also ends whatever a test left running.
class MsgDialogTest : public Ui2dTest {
 protected:
  ProcessRecord* owner = nullptr;

  void SetUp() override {
    Ui2dTest::SetUp();
    H_InitBlbrd();
    // The sprite slots and pad state are globals shared by the tests, so both are emptied here to
    // keep one test's sprites or buttons out of the next.
    for (BlbrdSprite& s : blbrd_block) s = BlbrdSprite{};
    std::memset(pADiNFO, 0, sizeof pADiNFO);
    owner = startProcess("dialog test owner", 2113, nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner);
  }
  void TearDown() override {
    std::memset(pADiNFO, 0, sizeof pADiNFO);
    killProcess(owner);
    // An ended process and its children are gone only after further frames, so these two run
    // before the next test starts.
    Frames(2);
  }
  // The sprite loader is not stepped here: a requested group is made ready at once.
  static void GroupsReady() {
    // Group 0 serves the message dialog, 1 the choice frame and 3 the picture dialog. A group
    // nobody has requested stays untouched, so only a real request lets a dialog go on.
    for (s32 g : {0, 1, 3})
      if (h_blbrd_file[g].ref > 0) h_blbrd_file[g].state = BLBRD_READY;
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      // Groups are made ready before the frame runs, so a request made in one step is first seen
      // as loaded in the next.
      GroupsReady();
      Frames(1);
    }
  }
  void Press(u16 buttons) {
    // The button counts as pressed for exactly one frame. Without the reset below, the following
    // Step would act on the same press again.
    pADiNFO[0].pressed = buttons;
    Step();
    pADiNFO[0].pressed = 0;
  }
  static MsgDialogWork* W(ProcessRecord* p) { return static_cast<MsgDialogWork*>(p->data); }
  // Runs a new dialog up to its input state: request, opening, 5 frames, layout and the text fade.
  ProcessRecord* Open(u16 kind, u16 frameType = 0) {
    ProcessRecord* d = startH_MsgDialogDraw(owner, frameType, kind, "テスト"_sj, 200);
    EXPECT_TRUE(d);
    // The 37 frames are 1 for the request, 1 for the opening sprite, 5 until the layout and 30 for
    // the text fade.
    Step(8 + 29);
    EXPECT_EQ(W(d)->state, MSGDLG_ST_INPUT);
    return d;
  }
  static std::string Text(ProcessRecord* canvas) { return canvas ? S_CHRFNT_Work(canvas)->kept : ""; }
  static u32 Colour(ProcessRecord* canvas) { return S_CHRFNT_Work(canvas)->colour; }
};

// Red is the lowest byte and alpha the highest, so Rgba(255, 255, 255, 8) is 0x08FFFFFF.
u32 Rgba(u32 r, u32 g, u32 b, u32 a) { return r | g << 8 | b << 16 | a << 24; }

TEST_F(MsgDialogTest, OpensWithItsSpritesAndFadesTheTextsIn) {
  ProcessRecord* d = startH_MsgDialogDraw(owner, 1, MSGDLG_KIND_YESNO, "テスト"_sj, 200);
  ASSERT_TRUE(d);
  EXPECT_STREQ(d->name, "H MSG DIALOG Draw");
  MsgDialogWork* w = W(d);
  // Plain Frames leaves the group unready, which Step would not, so the dialog can be held in its
  // waiting state.
  Frames(1);
  EXPECT_EQ(w->state, 1);
  EXPECT_EQ(h_blbrd_file[0].ref, 1);
  EXPECT_EQ(w->x, 254.0f);
  EXPECT_EQ(w->y, 206.0f);
  Frames(3);  // the group is not ready: it waits
  EXPECT_EQ(w->state, 1);
  Step();
  ASSERT_TRUE(w->opening);
  EXPECT_EQ(w->opening->anim, 38);
  // Depths count down from the 200 passed in: frame 200, opening and main sprite 199, texts 198,
  // cursor 197.
  EXPECT_EQ(w->opening->depth, 199.0f);
  // The pointer is kept so that the sprite's state can still be read once the layout has replaced
  // the opening.
  BlbrdSprite* opening = w->opening;
  Step(4);
  EXPECT_EQ(w->state, 2);
  Step();  // the fifth frame lays the dialog out
  EXPECT_EQ(w->state, 10);
  EXPECT_EQ(opening->state, BLBRD_ST_DESTROY);
  ASSERT_TRUE(w->frame && w->main && w->cursor);
  EXPECT_EQ(w->frame->anim, 16);
  EXPECT_EQ(w->frame->depth, 200.0f);
  EXPECT_EQ(w->main->anim, 12);
  EXPECT_EQ(w->main->depth, 199.0f);
  EXPECT_EQ(w->cursor->anim, 30);
  EXPECT_EQ(w->cursor->x, 237.0f);
  EXPECT_EQ(w->cursor->y, 258.0f);
  EXPECT_EQ(w->cursor->depth, 197.0f);
  EXPECT_EQ(Text(w->canvas[0]), std::string("テスト"_sj));
  EXPECT_EQ(Text(w->canvas[1]), std::string("はい"_sj));
  EXPECT_EQ(Text(w->canvas[2]), std::string("いいえ"_sj));
  const ChrFntCanvas* msg = S_CHRFNT_Work(w->canvas[0]);
  EXPECT_EQ(msg->x, 155.0f);
  EXPECT_EQ(msg->y, 145.0f);
  EXPECT_EQ(msg->depth, 198.0f);
  EXPECT_EQ(S_CHRFNT_Work(w->canvas[1])->x, 213.0f);
  EXPECT_EQ(S_CHRFNT_Work(w->canvas[2])->x, 316.0f);
  EXPECT_EQ(S_CHRFNT_Work(w->canvas[2])->y, 249.0f);
  // The texts are invisible until the fade raises them over 30 frames.
  EXPECT_EQ(Colour(w->canvas[0]), 0u);
  Step();
  // One of 30 fade frames gives 255 / 30 = 8.5, cut to 8. Only the alpha differs from the final
  // colours.
  EXPECT_EQ(Colour(w->canvas[0]), Rgba(255, 255, 255, 8));
  EXPECT_EQ(Colour(w->canvas[1]), Rgba(255, 253, 196, 8));
  EXPECT_EQ(Colour(w->canvas[2]), Rgba(255, 226, 196, 8));
  // This reaches frame 29 of the fade, one short of the end, so input must still be closed.
  Step(28);
  EXPECT_EQ(w->state, 10);
  Step();
  EXPECT_EQ(w->state, MSGDLG_ST_INPUT);
  EXPECT_EQ(Colour(w->canvas[0]), Rgba(255, 255, 255, 255));
  EXPECT_EQ(H_SyncMsgDialog(d), 0);
}

// One dialog run: the buttons are pressed one per frame, and an empty list means the dialog must
// answer without any.
struct AnswerCase {
  u16 kind;
  std::vector<u16> presses;
  bool answered;
  // Checked for unanswered dialogs too, where it is the current selection. 0 and 1 are the first
  // and second answer; 2 is a save/load dialog left with cross.
  s16 answer;
  bool textsStay;  // the canvases are still there once answered
};

TEST_F(MsgDialogTest, AnswersByKind) {
  // Cross depends on the kind: it answers 1 on yes/no, gives 2 on save/load and is ignored by the
  // must kind. The no/yes kind starts on its second answer, so circle alone gives 1 there and left
  // is needed to reach 0.
  const AnswerCase cases[] = {
      {MSGDLG_KIND_PLAIN, {PAD_CIRCLE}, true, 0, false},
      {MSGDLG_KIND_PLAIN, {PAD_RIGHT, PAD_CROSS}, true, 1, false},
      {MSGDLG_KIND_YESNO, {PAD_CIRCLE}, true, 0, false},
      {MSGDLG_KIND_YESNO, {PAD_RIGHT, PAD_CIRCLE}, true, 1, false},
      {MSGDLG_KIND_YESNO, {PAD_RIGHT, PAD_LEFT, PAD_CIRCLE}, true, 0, false},
      {MSGDLG_KIND_YESNO, {PAD_CROSS}, true, 1, false},
      {MSGDLG_KIND_SAVELOAD, {PAD_RIGHT, PAD_CIRCLE}, true, 1, false},
      {MSGDLG_KIND_SAVELOAD, {PAD_CROSS}, true, 2, true},
      {MSGDLG_KIND_MESSAGE, {}, true, 0, true},
      {MSGDLG_KIND_NOYES, {PAD_CIRCLE}, true, 1, false},
      {MSGDLG_KIND_NOYES, {PAD_LEFT, PAD_CIRCLE}, true, 0, false},
      {MSGDLG_KIND_MUST, {PAD_CROSS}, false, 0, true},
      {MSGDLG_KIND_MUST, {PAD_CROSS, PAD_RIGHT, PAD_CROSS, PAD_CIRCLE}, true, 1, false},
  };
  for (const AnswerCase& k : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << k.kind << " after " << k.presses.size() << " presses");
    ProcessRecord* d = Open(k.kind);
    for (u16 b : k.presses) Press(b);
    if (k.presses.empty()) Step();  // a plain message answers in the frame after its fade
    EXPECT_EQ(H_SyncMsgDialog(d), k.answered ? 1 : 0);
    EXPECT_EQ(H_GetCurMsgDialog(d), k.answer);
    // The texts are looked at one frame after the answer, when those ended by it are gone.
    Step();
    for (s32 i = 0; i < 3; ++i)
      if (W(d)->canvas[i] || !k.textsStay) {
        // A null canvas passes where the texts should stay, since a kind may have fewer than
        // three. Where they should go, either a null pointer or an ended process will do.
        EXPECT_EQ(W(d)->canvas[i] && existProcess(W(d)->canvas[i]), k.textsStay) << "canvas " << i;
      }
    if (k.answered) {
      EXPECT_EQ(W(d)->cursor, nullptr);
    }
    H_FrameOutMsgDialog(d);
    Step(2);
    EXPECT_FALSE(existProcess(d));
  }
  // Every dialog above requested the group once, so a count other than 0 means a release was
  // missed or doubled.
  EXPECT_EQ(h_blbrd_file[0].ref, 0);
}

TEST_F(MsgDialogTest, TheCursorMovesBetweenTheAnswers) {
  ProcessRecord* d = Open(MSGDLG_KIND_NOYES);
  MsgDialogWork* w = W(d);
  EXPECT_EQ(w->cursor->x, 340.0f);
  Press(PAD_LEFT);
  EXPECT_EQ(w->cursor->x, 237.0f);
  EXPECT_EQ(w->cursor->y, 258.0f);
  // The selection does not wrap: a second left stays on the first answer.
  Press(PAD_LEFT);
  EXPECT_EQ(w->cursor->x, 237.0f);
  Press(PAD_RIGHT);
  EXPECT_EQ(w->cursor->x, 340.0f);
  // Moving the selection leaves the answers' colours as the layout gave them.
  EXPECT_EQ(Colour(w->canvas[1]), Rgba(255, 226, 196, 255));
  // The 253 green marks the answer selected at layout. Here that is the second one, so the two
  // colours are swapped compared with a yes/no dialog.
  EXPECT_EQ(Colour(w->canvas[2]), Rgba(255, 253, 196, 255));
  EXPECT_EQ(H_SyncMsgDialog(d), 0);
}

TEST_F(MsgDialogTest, ANewTextOnAnAnsweredDialogIsLaidOutWithoutASecondFade) {
  ProcessRecord* d = Open(MSGDLG_KIND_YESNO, 2);
  MsgDialogWork* w = W(d);
  // Kept to show that the new text reuses the main sprite instead of making another.
  BlbrdSprite* main = w->main;
  Press(PAD_CIRCLE);
  ASSERT_EQ(H_SyncMsgDialog(d), 1);
  H_ChgMsgMsgDialog(d, "つぎ"_sj, MSGDLG_KIND_SAVELOAD);
  // The change only sets the state; the next frame lays the texts out and opens input at once, so
  // they must already be at full alpha.
  EXPECT_EQ(w->state, 9);
  Step();
  EXPECT_EQ(w->state, MSGDLG_ST_INPUT);
  EXPECT_EQ(w->main, main);
  EXPECT_EQ(Text(w->canvas[0]), std::string("つぎ"_sj));
  EXPECT_EQ(Text(w->canvas[1]), std::string("セーブ"_sj));
  EXPECT_EQ(Text(w->canvas[2]), std::string("ロード"_sj));
  EXPECT_EQ(Colour(w->canvas[0]), Rgba(255, 255, 255, 255));
  EXPECT_EQ(Colour(w->canvas[1]), Rgba(255, 253, 196, 255));
  ASSERT_TRUE(w->cursor);
  // Cross gives 2 only if the new kind took effect, as the yes/no kind would answer 1.
  Press(PAD_CROSS);
  EXPECT_EQ(H_GetCurMsgDialog(d), 2);
}

TEST_F(MsgDialogTest, EndingTheDialogDestroysItsSpritesAndReleasesItsGroup) {
  ProcessRecord* d = Open(MSGDLG_KIND_YESNO);
  MsgDialogWork* w = W(d);
  // Copied before the kill, because the dialog's work is not read after its process has ended.
  BlbrdSprite* sprites[3] = {w->frame, w->main, w->cursor};
  ProcessRecord* canvas = w->canvas[0];
  // Ending the parent, not the dialog itself, shows that the end reaches the dialog and its
  // canvases.
  killProcess(owner);
  Frames(2);
  for (BlbrdSprite* s : sprites) EXPECT_EQ(s->state, BLBRD_ST_DESTROY);
  EXPECT_FALSE(existProcess(canvas));
  EXPECT_EQ(h_blbrd_file[0].ref, 0);
  owner = startProcess("dialog test owner", 2113, nullptr, nullptr, nullptr);
  // A dialog ended before its first frame has requested nothing and releases nothing.
  h_blbrd_file[0].ref = 1;
  ProcessRecord* e = startH_MsgDialogDraw(owner, 0, 0, "", 10);
  killProcess(e);
  Frames(2);
  EXPECT_EQ(h_blbrd_file[0].ref, 1);
}

TEST_F(MsgDialogTest, PictureDialog) {
  ProcessRecord* d = startH_MsgDialogDraw2(owner, 2, 1, "unused", 50);
  ASSERT_TRUE(d);
  Frames(1);
  EXPECT_EQ(h_blbrd_file[3].ref, 1);
  // With the group ready, this variant reaches input in one frame, with no opening sprite and no
  // text fade.
  Step();
  MsgDialogWork* w = W(d);
  EXPECT_EQ(w->state, MSGDLG_ST_INPUT);
  ASSERT_TRUE(w->main && w->cursor);
  EXPECT_EQ(w->main->group, 3);
  EXPECT_EQ(w->main->anim, 61);
  EXPECT_EQ(w->main->x, 184.0f);
  EXPECT_EQ(w->cursor->anim, 62);
  EXPECT_EQ(w->cursor->x, 232.0f);
  EXPECT_EQ(w->cursor->y, 269.0f);
  EXPECT_EQ(w->cursor->depth, 49.0f);
  EXPECT_EQ(w->canvas[0], nullptr);
  Press(PAD_RIGHT);
  EXPECT_EQ(w->cursor->x, 333.0f);
  // The selection can be read before it is confirmed; H_SyncMsgDialog tells whether it is final.
  EXPECT_EQ(H_GetCurMsgDialog(d), 1);
  Press(PAD_LEFT);
  EXPECT_EQ(w->cursor->x, 232.0f);
  Press(PAD_CIRCLE);
  EXPECT_EQ(H_SyncMsgDialog(d), 1);
  EXPECT_EQ(H_GetCurMsgDialog(d), 0);
  H_FrameOutMsgDialog(d);
  Step(2);
  EXPECT_FALSE(existProcess(d));
  EXPECT_EQ(h_blbrd_file[3].ref, 0);
}

TEST_F(MsgDialogTest, ChoiceFrameForThreeLinesAndItsMove) {
  ProcessRecord* c = startH_AdvCur(owner, 100, 60, 3, 40);
  ASSERT_TRUE(c);
  EXPECT_STREQ(c->name, "H_AdvCur");
  auto* w = static_cast<AdvCurWork*>(c->data);
  Step(2);
  ASSERT_TRUE(w->opening);
  EXPECT_EQ(w->opening->group, 1);
  EXPECT_EQ(w->opening->anim, 108);
  EXPECT_EQ(w->opening->playMode, 1);
  EXPECT_EQ(w->opening->x, 112.0f);
  EXPECT_EQ(w->opening->y, 96.0f);
  EXPECT_FLOAT_EQ(w->opening->scaleY, 108.0f / 56.0f);
  // Eleven frames have now run since the start, and the twelfth puts up the four sprites.
  Step(9);
  EXPECT_EQ(H_SyncH_AdvCur(c), 0);
  Step();
  ASSERT_EQ(H_SyncH_AdvCur(c), 1);
  const s32 anim[4] = {104, 107, 105, 106};
  // Relative to the frame's (100, 60) the pieces sit at (0, 0), (0, 52), (-9, 17) and (25, 9). A
  // move must keep these offsets, hence 141 and 175 at x = 150.
  const f32 pos[4][2] = {{100, 60}, {100, 112}, {91, 77}, {125, 69}};
  const f32 scale[4] = {1, 1, 2, 2};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(w->sprite[i]);
    EXPECT_EQ(w->sprite[i]->anim, anim[i]);
    EXPECT_EQ(w->sprite[i]->x, pos[i][0]);
    EXPECT_EQ(w->sprite[i]->y, pos[i][1]);
    EXPECT_EQ(w->sprite[i]->scaleY, scale[i]);
  }
  EXPECT_EQ(w->sprite[1]->y - w->sprite[0]->y, 52.0f);
  // A move to x = 150 in five equal steps; the target's y is not used.
  H_MovH_AdvCur(c, 150, 999);
  std::vector<f32> xs;
  for (int i = 0; i < 5; ++i) {
    // Read before each step, so the frame must report itself busy from the move call on, not from
    // the next frame.
    EXPECT_EQ(H_SyncH_AdvCur(c), 0);
    Step();
    xs.push_back(w->sprite[0]->x);
  }
  EXPECT_EQ(xs, (std::vector<f32>{110, 120, 130, 140, 150}));
  EXPECT_EQ(H_SyncH_AdvCur(c), 1);
  EXPECT_EQ(w->sprite[2]->x, 141.0f);
  EXPECT_EQ(w->sprite[3]->x, 175.0f);
  EXPECT_EQ(w->sprite[0]->y, 60.0f);
  killProcess(c);
  Frames(2);
  EXPECT_EQ(h_blbrd_file[1].ref, 0);
}

}  // namespace

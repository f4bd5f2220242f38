// The memory-card test menu: a developer tool that runs the card layer's sequences from the debug
// menu, with a card directory browser and an unformat command of its own.
#include "core/h_memcrd_test.h"

#include <cstdio>
#include <cstring>

#include "core/h_memcrd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "platform/mc/mc.h"
#include "ui2d/h_dbprt.h"

// The mode that mode 9 moves on to once the card operation under way has ended. A step that starts
// an operation sets it together with mode 9.
u16 mem_card_next_mode;
// The result of the last directory request: the number of entries, or a negative value on failure.
s32 mem_card_dir_count;
s16 mem_card_dir_cursor;
sceMcTblGetDir mem_card_dir_tbl[MEMCRD_DIR_MAX];

namespace {

constexpr u32 kCategory = 0x40000;
constexpr s32 kDirShown = 21;

const char* const kCommands[9] = {"SAVE", "LOAD", "FORMAT", "UNFORMAT", "GET DIR",
                                  "WRITE 7499", "WRITE 7498", "DEL VOST 1FILE", "EXIT"};

MemCrdTestWork* work_of(ProcessRecord* p) { return static_cast<MemCrdTestWork*>(p->data); }

// Polls without waiting. A finished operation counts as idle as well as none at all, and its
// command and result are dropped here, so a caller that needs the result must call sceMcSync
// itself.
bool no_card_operation() {
  s32 cmd, r;
  return sceMcSync(1, &cmd, &r) != MC_EXEC_RUN;
}

void draw_menu(const MemCrdTestWork* w) {
  H_DbgPrint(4, 3, "MEMORY CARD TEST ");
  for (s32 i = 0; i < 9; ++i) H_DbgPrint(4, f32(5 + i), "%c%s", i == w->cursor ? '#' : ' ', kCommands[i]);
}

// Points the save sequence at the process's own buffer. Both test sizes, 7617536 and 7616512, fit
// in its 7680000 bytes; a larger size would read past the work block.
void start_write_test(MemCrdTestWork* w, s32 size) {
  mcard_data = w->data;
  mcrd_size = size;
  save_mem_crd_num = MEMCRD_TEST_SLOT;
  mem_card_mode = 0;
}

}  // namespace

// The block comes zeroed, so the process starts in state 0 with the cursor on the first command.
// It holds the whole test buffer, so the allocation is large and its failure is reported as
// nullptr. Once registered, the process owns the block and H_MemCrdTestDell frees it.
ProcessRecord* startH_MrmCrdTest(ProcessRecord* parent) {
  auto* w = static_cast<MemCrdTestWork*>(custom_calloc(1, sizeof(MemCrdTestWork), kCategory, "h_memcrd_test", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "H_MemCrdTest", H_MemCrdTest, H_MemCrdTestDell, w);
  if (!p) custom_free(w);
  return p;
}

void H_MemCrdTestDell(ProcessRecord* self) {
  MemCrdTestWork* w = work_of(self);
  if (!w) return;
  // A sequence cut off mid-way must not go on writing from the freed buffer.
  if (mcard_data == w->data) H_ResetMemCard();
  custom_free(w);
  self->data = nullptr;
}

// Runs as a loop of card requests: mode 0 asks for the card's info, 1 for the listing, 2 checks
// the count, 3 shows the entries, 4 enters the chosen one and 5 asks for its entry space, then
// back to 0. After each accepted request mode 9 waits for the card. The caller must set
// mem_card_mode to 0 first and call until 1 comes back.
s32 H_SeqMemcrdGetDir() {
  const u16 pressed = padinfo[0].pressed, rep = padinfo[0].repeat;
  switch (mem_card_mode) {
    case 0: {
      mem_card_dir_cursor = 0;
      // Static because the library fills these after this call has returned; locals would be gone
      // by then.
      static s32 type, free, format;
      sceMcGetInfo(0, 0, &type, &free, &format);
      mem_card_next_mode = 1;
      mem_card_mode = 9;
      break;
    }
    case 1:
      // Set before the request, so a refused request or one that brings no result reads as a
      // failure in mode 2 and ends the browser.
      mem_card_dir_count = -1;
      if (sceMcGetDir(0, 0, "*", 0, MEMCRD_DIR_MAX, mem_card_dir_tbl) != 0) {
        mem_card_mode = 2;
        break;
      }
      mem_card_next_mode = 2;
      mem_card_mode = 9;
      break;
    case 2:
      if (mem_card_dir_count < 0) {
        std::printf("ret = %d\n", mem_card_dir_count);
        mem_card_mode = 10;
      } else {
        mem_card_mode = 3;
      }
      break;
    case 3: {
      // The table can hold 29 entries but 21 rows are drawn. With 25 entries, shown is 21 and the
      // cursor runs from 0 to 20.
      const s32 shown = mem_card_dir_count < kDirShown ? mem_card_dir_count : kDirShown;
      H_DbgPrint(4, 3, "DIR");
      for (s32 i = 0; i < shown; ++i) {
        // One byte longer than the field and zeroed, so a name that fills the whole field still
        // ends in a zero.
        char name[sizeof mem_card_dir_tbl[0].EntryName + 1] = {};
        std::memcpy(name, mem_card_dir_tbl[i].EntryName, sizeof mem_card_dir_tbl[i].EntryName);
        H_DbgPrint(4, f32(5 + i), "%c%s", i == mem_card_dir_cursor ? '#' : ' ', name);
      }
      if (pressed & PAD_START) {
        mem_card_mode = 10;
      } else if ((pressed & PAD_CIRCLE) && shown > 0) {
        mem_card_mode = 4;
      } else if ((rep & PAD_UP) && mem_card_dir_cursor > 0) {
        --mem_card_dir_cursor;
      } else if ((rep & PAD_DOWN) && mem_card_dir_cursor < shown - 1) {
        // The cursor stays on a listed entry, so CIRCLE never takes one the listing did not fill.
        ++mem_card_dir_cursor;
      }
      break;
    }
    case 4: {
      char name[sizeof mem_card_dir_tbl[0].EntryName + 1] = {};
      std::memcpy(name, mem_card_dir_tbl[mem_card_dir_cursor].EntryName, sizeof mem_card_dir_tbl[0].EntryName);
      sceMcChdir(0, 0, name, nullptr);
      mem_card_next_mode = 5;
      mem_card_mode = 9;
      break;
    }
    case 5:
      sceMcGetEntSpace(0, 0, ".");
      // Going back to mode 0 lists the directory just entered, with the cursor at the top again.
      mem_card_next_mode = 0;
      mem_card_mode = 9;
      break;
    case 9: {
      s32 cmd = 0, r = 0;
      // A poll: while the card is still running neither branch is taken and the mode stays 9. Idle
      // means no operation was registered, and the sequence goes on regardless.
      const s32 s = sceMcSync(1, &cmd, &r);
      if (s == MC_EXEC_IDLE) {
        std::printf("no memcard function\n");
        mem_card_mode = mem_card_next_mode;
      } else if (s == MC_EXEC_FINISH) {
        // Other requests pass through here too, and their results must not overwrite the entry
        // count.
        if (cmd == MC_FUNC_GET_DIR) mem_card_dir_count = r;
        mem_card_mode = mem_card_next_mode;
      }
      break;
    }
    case 10:
      return 1;
    default:
      mem_card_mode = 10;
      break;
  }
  return 0;
}

// Asks first, then acts: START goes on, any of the four face buttons leaves. Needs mem_card_mode
// at 0 on the first call and returns 1 when it is over.
s32 H_SeqMemcrdUnFormat() {
  const u16 pressed = padinfo[0].pressed;
  switch (mem_card_mode) {
    case 0:
      H_DbgPrint(3, 3, "UnFormat Ok?\n Yes = START No = Any Key\n");
      if (pressed & PAD_START) mem_card_mode = 1;
      else if (pressed & (PAD_TRIANGLE | PAD_CIRCLE | PAD_CROSS | PAD_SQUARE)) mem_card_mode = 5;
      break;
    case 1: {
      s32 type, free, format, cmd, r;
      // Unlike the other sequences, this one waits inside the call (sync mode 0), so plain locals
      // can take the answers. The wait is entered only when the request was accepted.
      if (sceMcGetInfo(0, 0, &type, &free, &format) == 0) sceMcSync(0, &cmd, &r);
      if (sceMcUnformat(0, 0) == 0) sceMcSync(0, &cmd, &r);
      mem_card_mode = 2;
      break;
    }
    case 2:
      H_DbgPrint(3, 3, "UnFormat End");
      if (pressed & PAD_CIRCLE) mem_card_mode = 5;
      break;
    case 5:
      return 1;
    default:
      mem_card_mode = 5;
      break;
  }
  return 0;
}

// Commands run as pairs of states: the first puts mem_card_mode back to 0, the second calls the
// sequence each frame until it returns non-zero, then state 0 leads back to the menu. Saving has
// extra states, 4 to 7, that offer to format the card.
intptr_t H_MemCrdTest(ProcessRecord* self) {
  MemCrdTestWork* w = work_of(self);
  const u16 pressed = padinfo[0].pressed, rep = padinfo[0].repeat;
  switch (w->state) {
    case 0:
      w->state = 1;
      break;
    case 1:
      draw_menu(w);
      if ((rep & PAD_UP) && w->cursor > 0) --w->cursor;
      else if ((rep & PAD_DOWN) && w->cursor < 8) ++w->cursor;
      if (!(pressed & PAD_CIRCLE)) break;
      mem_card_mode = 0;
      switch (w->cursor) {
        case 0: w->state = 2; break;
        case 1: w->state = 9; break;
        case 2: w->state = 11; break;
        case 3: w->state = 13; break;
        case 4:
        case 7: w->state = 15; break;
        case 5: w->state = 17; break;
        case 6: w->state = 19; break;
        default: return PROC_END;
      }
      break;
    case 2:
      mem_card_mode = 0;
      w->state = 3;
      break;
    case 3: {
      s32 r = H_SeqMemcrdSave();
      // A result of 2 leads to the format question; any other non-zero result goes back to the
      // menu.
      if (r == 2) w->state = 4;
      else if (r != 0) w->state = 0;
      break;
    }
    case 4: {
      if (!no_card_operation()) break;
      static s32 type, free, format;
      w->answer = 0;
      // A refused request shows the card message of state 6 instead of the question.
      w->state = sceMcGetInfo(0, 0, &type, &free, &format) != 0 ? 6 : 5;
      break;
    }
    case 5:
      H_DbgPrint(4, 3, "FORMAT ?");
      H_DbgPrint(4, 5, "%cNO", w->answer == 0 ? '#' : ' ');
      H_DbgPrint(4, 6, "%cYES", w->answer == 1 ? '#' : ' ');
      if (pressed & PAD_UP) w->answer = 0;
      if (pressed & PAD_DOWN) w->answer = 1;
      if (w->answer == 1 && (pressed & PAD_CIRCLE)) w->state = 7;
      else if (w->answer == 0 && (pressed & PAD_CIRCLE)) w->answer = 2;  // leaving once the card is idle
      if (w->answer == 2 && no_card_operation()) w->state = 0;
      break;
    case 6:
      H_DbgPrint(4, 3, "CHK MEMCARD EXIST ?");
      if ((pressed & PAD_CIRCLE) && no_card_operation()) w->state = 0;
      break;
    case 7:
      // The card's answer to the look before the question is not needed any more.
      if (!no_card_operation()) break;
      mem_card_mode = 0;
      w->state = 11;
      break;
    case 9:
      mem_card_mode = 0;
      w->state = 10;
      break;
    case 10:
      if (H_SeqMemcrdLoad() != 0) w->state = 0;
      break;
    case 11:
      mem_card_mode = 0;
      w->state = 12;
      break;
    case 12:
      if (H_SeqMemcrdFormat() != 0) w->state = 0;
      break;
    case 13:
      mem_card_mode = 0;
      w->state = 14;
      break;
    case 14:
      if (H_SeqMemcrdUnFormat() != 0) w->state = 0;
      break;
    case 15:
      mem_card_mode = 0;
      w->state = 16;
      break;
    case 16:
      if (H_SeqMemcrdGetDir() != 0) w->state = 0;
      break;
    case 17:
    case 19:
      // The size is chosen from the state before the increment below turns 17 into 18 or 19 into
      // 20.
      start_write_test(w, w->state == 17 ? MEMCRD_TEST_WRITE_A : MEMCRD_TEST_WRITE_B);
      ++w->state;
      break;
    case 18:
    case 20:
      if (H_SeqMemcrdSave() != 0) w->state = 0;
      break;
    default:
      w->state = 0;
      break;
  }
  return PROC_CONTINUE;
}

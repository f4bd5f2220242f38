/*
 * Saves, loads and formats the memory card at port 0, slot 0 in small steps. H_SeqMemcrdSave,
 * H_SeqMemcrdLoad and H_SeqMemcrdFormat are state machines over the shared mem_card_mode: the
 * caller starts them at mode 0 and calls again while they return 0. Requests are mostly started in
 * one mode and polled through H_MemCardSync in a later one. The save runs a second machine,
 * H_SeqMemcrdWrite, for each file, and save and load turn to H_SeqErrorMemCard when a step fails.
 * Since they all share these globals, one sequence must end, or be cleared by H_ResetMemCard,
 * before another begins.
 */
#include "core/h_memcrd.h"

#include <cstdio>
#include <cstring>

#include "core/h_cdvd.h"
#include "core/memory.h"
#include "platform/mc/mc.h"
#include "platform/text/sjis.h"

u16 mem_card_mode;
u16 write_mem_crd_mode;
// An index into kFiles, not a slot. The load takes its file from here as well, so slot 0 is loaded
// with the number 2.
u16 write_mem_crd_num;
// Together with the size below this is a cursor: both move on chunk by chunk while a file is
// written.
const u8* write_mem_crd_data;
s32 write_mem_crd_size;
s32 write_mem_crd_fd;
u16 save_mem_crd_num;
// The caller's buffer of mcrd_size bytes: the save writes from it and the load reads into it. It
// is not freed here.
u8* mcard_data;
s32 mcrd_size;
u16 err_mem_card_mode;
u16 err_mem_cnt;
CDvdReadReq* MEMCRD_CDVD;

namespace {

constexpr u32 kCategory = 0x40000;
constexpr const char* kIconPack = "test/wexlin/icon.bin";
constexpr const char* kIconMember = "test/wexlin/test.ico";

// Card information of each sequence: card type, free space, format state.
struct McInfo {
  s32 type, free, format;
};
// The library fills these in while the request runs, which may be several calls after it was
// started, so they cannot be locals.
McInfo err_info;
McInfo save_info;
McInfo load_info;
McInfo format_info;
s32 save_result;
s32 load_result;
// How often a save has started over after the card was found fine, and how often it may.
u16 save_restarts;
constexpr u16 kSaveRestarts = 3;
u16 save_slot_cnt;
// Must outlive the calls of modes 16 and 17, since the running write reads from it.
u8* save_zero_block;
u8 icon_sys_buf[MEMCRD_ICON_SYS_SIZE];

// Entries 0 and 1 are the icon files and 2 to 7 the slots, so slot n is entry n + 2. Entries 10 to
// 12 are the same kinds of file for the test slot. The code uses these positions as plain numbers,
// so the order must stay.
const char* const kFiles[] = {
    "/DEZIDU-70382Save/icon.sys",          "/DEZIDU-70382Save/test.ico",          "/DEZIDU-70382Save/DEZIDU-70382Save",
    "/DEZIDU-70382Save/DEZIDU-70382Save1", "/DEZIDU-70382Save/DEZIDU-70382Save2", "/DEZIDU-70382Save/DEZIDU-70382Save3",
    "/DEZIDU-70382Save/DEZIDU-70382Save4", "/DEZIDU-70382Save/DEZIDU-70382Save5", nullptr,
    nullptr,                               "/DEZIDU-99999Save/icon.sys",          "/DEZIDU-99999Save/test.ico",
    "/DEZIDU-99999Save/99999-70382Save",
};

// Lowest byte first: 96 is stored as 60 00 00 00 in hex.
void put32(u8* p, u32 v) {
  for (int i = 0; i < 4; ++i) p[i] = u8(v >> (8 * i));
}
void putf(u8* p, f32 v) {
  u32 u;
  std::memcpy(&u, &v, 4);
  put32(p, u);
}

void release_icon_pack() {
  if (MEMCRD_CDVD) H_CDvdFree(MEMCRD_CDVD);
  MEMCRD_CDVD = nullptr;
}

// Starts the chunked write of a file.
void start_write(u16 num, const u8* data, s32 size) {
  write_mem_crd_num = num;
  write_mem_crd_data = data;
  write_mem_crd_size = size;
  write_mem_crd_mode = 0;
}

// Cleared on every call of H_SeqMemcrdWrite, so it belongs to the call that has just returned 2.
// It stays 0 when an open request could not even be started.
s32 write_fail_code;
// The code of the save's last failing step: a card that refuses the save's files (5) is reported so.
s32 save_fail_code;
// The library's result of the last ExistFileMemCard.
s32 exist_result;
// The last load: the bytes it read, and whether the file held more than the caller asked for.
s32 load_got;
bool load_past;
u8 load_probe;

// A write that failed with its file open gives the file back, so a retry finds a free handle; the
// card drops what was written to it.
s32 write_fail(s32 code) {
  write_fail_code = code;
  // From mode 3 on the file is open. The close is waited for here, so no request is left running
  // when the failure is returned.
  if (write_mem_crd_mode >= 3 && sceMcClose(write_mem_crd_fd) == 0) {
    s32 cmd, r;
    sceMcSync(0, &cmd, &r);
  }
  // No case handles mode 10, so further calls keep returning 2 until start_write sets up a new
  // file.
  write_mem_crd_mode = 10;
  return 2;
}

bool write_mode_is_close() { return write_mem_crd_mode == 8; }

bool card_usable(const McInfo& i) { return i.type == MC_TYPE_PS2 && i.format == 1; }

// Where a failed write of the save goes: a full card stays full however often it is checked, so
// that is reported at once; anything else is checked again.
u16 save_write_failed(s32* result) {
  // A result other than 0 ends the save at once. Otherwise it stays 0, and the returned mode 11
  // leads into the card check.
  if (write_fail_code == MEMCRD_FULL) *result = MEMCRD_FULL;
  save_fail_code = write_fail_code;
  return 11;
}

}  // namespace

// Gives null for the two empty entries as well as for numbers outside the table, so callers test
// the name before they open it.
const char* H_MemCardFileName(s32 num) {
  if (num < 0 || num >= s32(sizeof kFiles / sizeof kFiles[0])) return nullptr;
  return kFiles[num];
}

// Fills the blocks of icon.sys at fixed offsets: colours from 16, light directions from 80, light
// colours from 128, ambient light from 176, title from 192. The clearing at the start also
// supplies the NULs behind the title and the icon names.
void H_MakeIconSysMemCard(u8* buf) {
  std::memset(buf, 0, MEMCRD_ICON_SYS_SIZE);
  std::memcpy(buf, "PS2D", 4);
  buf[6] = 12;
  put32(buf + 12, 96);
  static const u32 kBg[4][4] = {{128, 0, 0, 0}, {0, 128, 0, 0}, {0, 0, 128, 0}, {128, 128, 128, 0}};
  // Sixteen values of four bytes fill 16 to 79; colour 2, component 1 lands at 16 + 9 * 4 = 52.
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < 4; ++i) put32(buf + 16 + (c * 4 + i) * 4, kBg[c][i]);
  static const f32 kDir[3][4] = {{0.5f, 0.5f, 0.5f, 0}, {0, -0.4f, -0.1f, 0}, {-0.5f, -0.5f, 0.5f, 0}};
  static const f32 kCol[3][4] = {{0.48f, 0.48f, 0.03f, 0}, {0.5f, 0.33f, 0.2f, 0}, {0.14f, 0.14f, 0.38f, 0}};
  for (int l = 0; l < 3; ++l)
    for (int i = 0; i < 4; ++i) {
      putf(buf + 80 + (l * 4 + i) * 4, kDir[l][i]);
      putf(buf + 128 + (l * 4 + i) * 4, kCol[l][i]);
    }
  for (int i = 0; i < 3; ++i) putf(buf + 176 + i * 4, 0.5f);
  const char* title = "白砂迷宮探訪記　　　　"_sj;
  std::memcpy(buf + 192, title, std::strlen(title));
  for (u32 at : {260u, 324u, 388u}) std::memcpy(buf + at, "test.ico", 8);
}

// Polls without waiting: 0 while the request runs, 1 when it succeeded, otherwise a failure code.
// The raw result goes to the caller too, because on success it may be the file handle or the byte
// count.
s32 H_MemCardSync(s32* result) {
  s32 cmd = 0, r = 0;
  s32 s = sceMcSync(1, &cmd, &r);
  if (s == MC_EXEC_RUN) return 0;
  if (s == MC_EXEC_IDLE) {
    std::printf("no memcard function\n");
    return MEMCRD_NO_FUNC;
  }
  if (result) *result = r;
  // The same library result means different things for different commands: -4 becomes 7 after an
  // open (2) or a folder creation (11), but 3 after a read (5) or a write (6).
  switch (cmd) {
    case 1:
      // For the card information -1 is no error: the library reports a newly inserted formatted
      // card that way.
      if (r == 0 || r == -1) return 1;
      if (r == -2) return 2;
      if (r == -5) return 5;
      return 3;
    case 2:
      if (r >= 0) return 1;
      if (r == -2) return 2;
      if (r == -3) return 4;
      if (r == -4) return 7;
      if (r == -5) return 5;
      return 3;
    case 5:
    case 6:
      if (r >= 0) return 1;
      if (r == -2) return 2;
      if (r == -3) return 4;
      if (r == -5) return 5;
      return 3;
    case 11:
      if (r == 0) return 1;
      if (r == -2) return 2;
      if (r == -4) return 7;
      if (r == -5) return 5;
      return 3;
    case 13:
      if (r >= 0) return 1;
      if (r == -2) return 2;
      if (r == -5) return 5;
      return 3;
    case 16:
    case 17:
      if (r == 0) return 1;
      if (r == -5) return 5;
      return 3;
    case 18:
      if (r >= 0) return 1;
      if (r == -2) return 2;
      if (r == -5) return 5;
      return 3;
    case 20:
    case 21:
      return r == 0 ? 1 : 3;
    case 3:
    case 4:
    case 10:
    case 12:
    case 14:
    case 15:
    case 19:
      if (r == 0) return 1;
      if (r == -2) return 2;
      if (r == -5) return 5;
      return 3;
    default:
      return 0;
  }
}

// Finds out what is wrong with the card after a failed step: 1 a usable card, 2 an unformatted
// one, 5 another kind of card, 6 none, 3 anything else. It returns 0 while it is still looking,
// and the caller must zero err_mem_card_mode and err_mem_cnt first.
s32 H_SeqErrorMemCard() {
  s32 res = 0;
  switch (err_mem_card_mode) {
    case 0:
      if (sceMcGetInfo(0, 0, &err_info.type, &err_info.free, &err_info.format) != 0) res = 3;
      else err_mem_card_mode = 1;
      break;
    case 1: {
      s32 r = 0;
      switch (H_MemCardSync(&r)) {
        case 0: break;
        case 5: res = 5; break;
        case 8:
        case 3: res = 3; break;
        case 2:
          switch (err_info.type) {
            case 0: res = 6; break;
            case 1:
            case 3: res = 5; break;
            case 2: res = 2; break;
            default: res = 3; break;
          }
          break;
        case 1:
          switch (err_info.type) {
            case 2: if (err_info.format == 1) err_mem_card_mode = 2; else res = 2; break;
            case 1:
            case 3: res = 5; break;
            case 0: res = 6; break;
            // Not a card the game knows: look again.
            default: err_mem_card_mode = 0; break;
          }
          break;
        default: res = 3; break;
      }
      break;
    }
    case 2:
      res = 1;
      break;
    default:
      res = 3;
      break;
  }
  if (res == 0) return 0;
  // Even a good verdict is thrown away three times and the look repeated; the fourth one is
  // returned. This gives a card that was just pulled or inserted time to settle.
  if (err_mem_cnt < 3) {
    ++err_mem_cnt;
    err_mem_card_mode = 0;
    return 0;
  }
  std::printf("Memcerd Error %d\n", res);
  return res;
}

// Writes the file set up by start_write: open, write and poll chunk by chunk, flush, close.
// Returns 0 while busy, 1 when the file is closed, and 2 on failure with the reason in
// write_fail_code.
s32 H_SeqMemcrdWrite() {
  s32 r = 0;
  write_fail_code = 0;
  switch (write_mem_crd_mode) {
    case 0: {
      const char* name = H_MemCardFileName(write_mem_crd_num);
      // Each write makes the whole file: whatever it held past the new data goes.
      if (!name || sceMcOpen(0, 0, name, MC_O_RDWR | MC_O_TRUNC) != 0) return 2;
      write_mem_crd_mode = 1;
      return 0;
    }
    case 1:
    case 2: {
      s32 code = H_MemCardSync(&r);
      if (code == 0) return 0;
      if (code == 1) {
        write_mem_crd_fd = r;
        write_mem_crd_mode = 3;
        return 0;
      }
      // The file does not exist yet, so it is opened again with the create flag. This is tried
      // from mode 1 only, so a second 7 fails instead of going round for ever.
      if (code == 7 && write_mem_crd_mode == 1) {
        if (sceMcOpen(0, 0, H_MemCardFileName(write_mem_crd_num), MC_O_RDWR | MC_O_CREAT | MC_O_TRUNC) != 0) return 2;
        write_mem_crd_mode = 2;
        return 0;
      }
      write_fail_code = code;
      return 2;
    }
    case 3: {
      // Two and a half chunks go out as a full one, a full one and a half. A size of 0 still sends
      // one empty write and then goes on to the flush.
      s32 n = write_mem_crd_size < MEMCRD_CHUNK ? write_mem_crd_size : MEMCRD_CHUNK;
      if (sceMcWrite(write_mem_crd_fd, write_mem_crd_data, n) != 0) return write_fail(MEMCRD_FAILED);
      if (write_mem_crd_size > MEMCRD_CHUNK) {
        // The cursor moves while the request is still running, so the source data must stay in
        // place until mode 4 sees it done.
        write_mem_crd_data += MEMCRD_CHUNK;
        write_mem_crd_size -= MEMCRD_CHUNK;
      } else {
        write_mem_crd_size = 0;
      }
      write_mem_crd_mode = 4;
      return 0;
    }
    case 4: {
      s32 code = H_MemCardSync(&r);
      if (code == 0) return 0;
      if (code != 1) return write_fail(code);
      write_mem_crd_mode = write_mem_crd_size > 0 ? 3 : 5;
      return 0;
    }
    case 5:
      if (sceMcFlush(write_mem_crd_fd) != 0) return write_fail(MEMCRD_FAILED);
      write_mem_crd_mode = 6;
      return 0;
    case 6:
    case 8: {
      s32 code = H_MemCardSync(&r);
      if (code == 0) return 0;
      // A failed close is not passed to write_fail, which would try to close the same handle
      // again.
      if (code != 1) return write_mode_is_close() ? (write_fail_code = code, 2) : write_fail(code);
      write_mem_crd_mode = write_mem_crd_mode == 6 ? 7 : 9;
      return 0;
    }
    case 7:
      if (sceMcClose(write_mem_crd_fd) != 0) return write_fail(MEMCRD_FAILED);
      write_mem_crd_mode = 8;
      return 0;
    case 9:
      return 1;
    default:
      return 2;
  }
}

// Unlike the sequences, this waits for the card. It returns 1 when the file opens, 0 when the
// library refuses the open with -1 to -9, and -1 when the request cannot be made.
s32 ExistFileMemCard(s32 num) {
  const char* name = H_MemCardFileName(num);
  if (!name || sceMcOpen(0, 0, name, MC_O_RDONLY) != 0) return -1;
  s32 cmd = 0, r = 0;
  sceMcSync(0, &cmd, &r);
  // Kept before the close overwrites r, so the save can tell a refused file from a missing one.
  exist_result = r;
  if (r >= 0) {
    if (sceMcClose(r) == 0) sceMcSync(0, &cmd, &r);
    return 1;
  }
  return (r <= -1 && r >= -9) ? 0 : -1;
}

// The modes do not run in numerical order: 0 to 8 prepare the card, the folder and the icon, 14 to
// 18 fill missing slots, 9 and 10 write the data, 19 and 20 write icon.sys, and 13 ends it. Any
// failure that may pass goes through 11 and 12.
s32 H_SeqMemcrdSave() {
  // Cleared on each call, so the caller must stop at the first result that is not 0; after a full
  // card the mode is already 11, and another call would start the card check.
  save_result = 0;
  const bool test = save_mem_crd_num == MEMCRD_TEST_SLOT;
  s32 r = 0;
  switch (mem_card_mode) {
    case 0:
      // A restart goes back to mode 1, not here, so the count of restarts and the loaded icon pack
      // survive it.
      save_restarts = 0;
      save_fail_code = 0;
      release_icon_pack();
      MEMCRD_CDVD = H_ReqCDvdRead(kIconPack, 1);
      mem_card_mode = 1;
      break;
    case 1: {
      s32 cmd, res;
      // The next request may start only when the card is idle and the icon pack has arrived.
      if (sceMcSync(1, &cmd, &res) == MC_EXEC_RUN) break;
      if (!MEMCRD_CDVD || !H_ReqCdvdReadSync(MEMCRD_CDVD)) break;
      mem_card_mode = sceMcGetInfo(0, 0, &save_info.type, &save_info.free, &save_info.format) != 0 ? 11 : 2;
      break;
    }
    case 2: {
      s32 code = H_MemCardSync(&r);
      if (code == 0) break;
      if (code != 1) std::printf(" err = %d\n", code);
      mem_card_mode = code == 1 && card_usable(save_info) ? 3 : 11;
      break;
    }
    case 3:
      mem_card_mode = sceMcMkdir(0, 0, test ? "/DEZIDU-99999Save" : "/DEZIDU-70382Save") != 0 ? 11 : 4;
      break;
    case 4: {
      s32 code = H_MemCardSync(&r);
      if (code == 0) break;
      if (code != 1 && code != 7) save_fail_code = code;
      // Code 7 passes like success: the folder is already there from an earlier save.
      mem_card_mode = code == 1 || code == 7 ? 5 : 11;
      break;
    }
    case 5:
      mem_card_mode = 6;
      break;
    case 6:
      mem_card_mode = 7;
      break;
    case 7: {
      u32 size = 0;
      const u8* icon = H_NameToPtrCDvd(kIconMember, &size);
      // Without its icon the save cannot be made, however often the card is checked.
      if (!icon) {
        save_result = 3;
        break;
      }
      start_write(test ? 11 : 1, icon, s32(size));
      mem_card_mode = 8;
      break;
    }
    case 8: {
      s32 w = H_SeqMemcrdWrite();
      if (w == 1) mem_card_mode = 14;
      else if (w == 2) mem_card_mode = save_write_failed(&save_result);
      break;
    }
    // A normal save first makes sure that every slot has a file; the test slot has just one and
    // skips this.
    case 14:
      if (test) {
        mem_card_mode = 9;
      } else {
        save_slot_cnt = 0;
        mem_card_mode = 15;
      }
      break;
    case 15: {
      s32 e = ExistFileMemCard(save_slot_cnt + 2);
      // Another slot's file that the card refuses (a folder or a link in its place) is left as it is:
      // it would refuse the zeros too, and the save into this slot does not need it.
      if (e == 0 && exist_result == MC_RES_DENIED_PERMIT && save_slot_cnt != save_mem_crd_num) e = 1;
      // A present file is passed over, a missing one is filled with zeros, and a request that
      // could not be made sends the save to the card check.
      mem_card_mode = e == 1 ? 18 : e == 0 ? 16 : 11;
      break;
    }
    case 16:
      // Asks for at least one byte, so a size of 0 is not mistaken for a failed allocation.
      save_zero_block = static_cast<u8*>(custom_calloc(1, u32(mcrd_size > 0 ? mcrd_size : 1), kCategory, "h_memcrd", __LINE__));
      if (!save_zero_block) {
        mem_card_mode = 11;
        break;
      }
      start_write(u16(save_slot_cnt + 2), save_zero_block, mcrd_size);
      mem_card_mode = 17;
      break;
    case 17: {
      s32 w = H_SeqMemcrdWrite();
      // The block is freed as soon as the write has ended, whether it succeeded or not; a restart
      // makes a new one.
      if (w == 0) break;
      custom_free(save_zero_block);
      save_zero_block = nullptr;
      mem_card_mode = w == 1 ? 18 : save_write_failed(&save_result);
      break;
    }
    case 18:
      ++save_slot_cnt;
      mem_card_mode = save_slot_cnt >= MEMCRD_SLOTS ? 9 : 15;
      break;
    case 9:
      // Slot 3 goes to entry 5, the file ending in "Save3".
      start_write(test ? 12 : u16(save_mem_crd_num + 2), mcard_data, mcrd_size);
      mem_card_mode = 10;
      break;
    case 10: {
      s32 w = H_SeqMemcrdWrite();
      if (w == 1) mem_card_mode = 19;
      else if (w == 2) mem_card_mode = save_write_failed(&save_result);
      break;
    }
    case 19:
      H_MakeIconSysMemCard(icon_sys_buf);
      start_write(test ? 10 : 0, icon_sys_buf, s32(MEMCRD_ICON_SYS_SIZE));
      mem_card_mode = 20;
      break;
    case 20: {
      s32 w = H_SeqMemcrdWrite();
      if (w == 1) mem_card_mode = 13;
      else if (w == 2) mem_card_mode = save_write_failed(&save_result);
      break;
    }
    case 13:
      release_icon_pack();
      return 1;
    case 11:
      // H_SeqErrorMemCard keeps its place and its count in these two, so each new check has to
      // begin with both at 0.
      err_mem_card_mode = 0;
      err_mem_cnt = 0;
      mem_card_mode = 12;
      break;
    case 12: {
      // The first three good verdicts start the save over and the fourth ends it, so at most four
      // attempts are made.
      s32 e = H_SeqErrorMemCard();
      if (e == 0) break;
      // With the card found fine, what failed was the save's own files: a card that refuses them
      // (a folder or a damaged file in their place) refuses them again however often it starts over.
      if (e == 1 && ++save_restarts > kSaveRestarts) save_result = save_fail_code == MEMCRD_DENIED ? MEMCRD_DENIED : MEMCRD_FAILED;
      else if (e == 1) mem_card_mode = 1;
      else save_result = e == 2 || e == 5 ? e : 3;
      break;
    }
    default:
      save_result = 3;
      break;
  }
  // Every failing end gives the icon pack back here, as mode 13 does after a success.
  if (save_result != 0) release_icon_pack();
  return save_result;
}

// Opens entry write_mem_crd_num, reads up to mcrd_size bytes and closes it. Failures that checking
// the card may cure set `fail`, which leads to mode 9; a missing or refused file ends the load
// directly.
s32 H_SeqMemcrdLoad() {
  load_result = 0;
  s32 r = 0;
  bool fail = false;
  switch (mem_card_mode) {
    case 0:
      load_got = 0;
      load_past = false;
      mem_card_mode = 1;
      break;
    case 1: {
      s32 cmd, res;
      if (sceMcSync(1, &cmd, &res) == MC_EXEC_RUN) break;
      if (sceMcGetInfo(0, 0, &load_info.type, &load_info.free, &load_info.format) == 0) mem_card_mode = 2;
      else fail = true;
      break;
    }
    case 2: {
      s32 code = H_MemCardSync(&r);
      if (code == 0) break;
      if (code == 1 && card_usable(load_info)) mem_card_mode = 3;
      else fail = true;
      break;
    }
    case 3: {
      // Only the first eight entries can be loaded, which leaves out the test folder; any higher
      // number is answered as a missing file.
      const char* name = write_mem_crd_num < 8 ? H_MemCardFileName(write_mem_crd_num) : nullptr;
      if (name && sceMcOpen(0, 0, name, MC_O_RDONLY) == 0) mem_card_mode = 4;
      else if (!name) load_result = MEMCRD_NO_FILE;
      else fail = true;
      break;
    }
    case 4: {
      s32 code = H_MemCardSync(&r);
      if (code == 0) break;
      if (code == 1) {
        write_mem_crd_fd = r;
        mem_card_mode = 5;
      } else if (code == MEMCRD_NO_FILE || code == MEMCRD_DENIED) {
        // A file that is not there, or that the card refuses as damaged, stays so however often the
        // card is checked.
        load_result = code;
      } else {
        fail = true;
      }
      break;
    }
    case 5:
      if (sceMcRead(write_mem_crd_fd, mcard_data, mcrd_size) == 0) mem_card_mode = 6;
      else fail = true;
      break;
    case 6: {
      s32 code = H_MemCardSync(&r);
      if (code == 0) break;
      if (code != 1) {
        fail = true;
        break;
      }
      // With mcrd_size 1000, a file of 600 bytes gives 600 and goes straight to the close. One of
      // 1000 or more fills the read, and the probe then gets 0 bytes or 1.
      load_got = r;
      load_past = false;
      // A file that filled the read may hold more: one byte more tells.
      if (r < mcrd_size) mem_card_mode = 7;
      else if (sceMcRead(write_mem_crd_fd, &load_probe, 1) == 0) mem_card_mode = 12;
      else fail = true;
      break;
    }
    case 12: {
      s32 code = H_MemCardSync(&r);
      if (code == 0) break;
      if (code == 1) {
        load_past = r > 0;
        mem_card_mode = 7;
      } else {
        fail = true;
      }
      break;
    }
    case 7:
      if (sceMcClose(write_mem_crd_fd) != 0) return -1;
      mem_card_mode = 8;
      break;
    case 8: {
      s32 code = H_MemCardSync(&r);
      if (code == 0) break;
      if (code == 1) mem_card_mode = 11;
      else fail = true;
      break;
    }
    case 11:
      return 1;
    case 9:
      err_mem_card_mode = 0;
      err_mem_cnt = 0;
      mem_card_mode = 10;
      break;
    case 10: {
      s32 e = H_SeqErrorMemCard();
      if (e == 0) break;
      // Once the card is found usable, the load starts over at mode 1; unlike the save, it reports
      // a missing card as 6.
      if (e == 1) mem_card_mode = 1;
      else load_result = e == 2 || e == 5 || e == 6 ? e : 3;
      break;
    }
    default:
      load_result = 3;
      break;
  }
  if (fail) mem_card_mode = 9;
  return load_result;
}

// A load returns 1 for a file that is too short or too long as well, so this has to be asked after
// it. It says nothing before a load has finished.
bool H_MemCardLoadedWhole() { return load_got == mcrd_size && !load_past; }

s32 H_SeqMemcrdFormat() {
  s32 cmd = 0, r = 0;
  switch (mem_card_mode) {
    case 0:
      mem_card_mode = 1;
      return 0;
    case 1:
      // The information is waited for because the format request needs an idle card, but its
      // content decides nothing: the format is requested either way.
      if (sceMcGetInfo(0, 0, &format_info.type, &format_info.free, &format_info.format) == 0) sceMcSync(0, &cmd, &r);
      if (sceMcFormat(0, 0) != 0) return 3;
      mem_card_mode = 2;
      return 0;
    case 2: {
      s32 s = sceMcSync(1, &cmd, &r);
      if (s == MC_EXEC_RUN) return 0;
      // An idle library means that no format is running, so there is no result to wait for.
      if (s == MC_EXEC_IDLE) return 3;
      if (r == -5) return 5;
      if (r != 0) return 3;
      mem_card_mode = 3;
      return 0;
    }
    case 3:
      // Success is reported two calls after the format's result was seen.
      mem_card_mode = 5;
      return 0;
    case 5:
      return 1;
    default:
      return 3;
  }
}

void H_ResetMemCard() {
  // A request still running is seen through, so the card starts the next sequence idle.
  s32 cmd, r;
  sceMcSync(0, &cmd, &r);
  // Freed after the wait above, since a write still running could be reading from it.
  if (save_zero_block) custom_free(save_zero_block);
  save_zero_block = nullptr;
  release_icon_pack();
  mem_card_mode = write_mem_crd_mode = write_mem_crd_num = 0;
  write_mem_crd_data = nullptr;
  write_mem_crd_size = 0;
  write_mem_crd_fd = 0;
  save_mem_crd_num = 0;
  // The buffer is only forgotten; it still belongs to the caller, who must set it and the size
  // again before the next save or load.
  mcard_data = nullptr;
  mcrd_size = 0;
  err_mem_card_mode = err_mem_cnt = 0;
  save_result = load_result = 0;
  save_fail_code = exist_result = load_got = 0;
  load_past = false;
}

// Sound-bank effects.
#include "core/h_sound_com.h"

#include <cstdio>

#include "core/h_cdvd.h"
#include "platform/kernel/kernel.h"
#include "platform/sif/sif.h"
#include "platform/sound/sk.h"
#include "state/vost_dat.h"

// Loads sound banks into sound memory, one per slot, and starts and stops their sounds on numbered
// voices. A request only records the set and moves the slot out of idle; h_sound_com_loop then
// advances each slot by at most one state per call, reading the header, moving it to IOP memory,
// reading the body, sending it to the slot's area and binding the two. Sounds play only on a slot
// that is both idle and bound, so h_sound_com_init must run first, then the loop repeatedly. The
// voice records remember which slot and sound each voice last started.
H_SND_COM_CB_T H_SND_COM_CB[H_SND_COM_SLOTS];
H_SND_COM_VOICE_T H_SND_COM_VOICE[H_SND_COM_VOICES];
// Bytes of sound memory reserved for each slot, in slot order; a set's body must fit the area of
// the slot it is loaded into.
const u32 H_SND_COM_AREA[H_SND_COM_SLOTS] = {512000, 118748, 0x92000, 0x28000, 0x24000, 0x24000, 0x24000};

#define HD_BD_SET(name) {"sound/" name ".hd", "sound/" name ".bd", "sound/" name ".sq"}
// Nine sets sharing a tens digit: "1" gives SE08_11 to SE08_19. The round numbers are listed
// separately.
#define HD_BD_SET8(a) HD_BD_SET("SE08_" a "1"), HD_BD_SET("SE08_" a "2"), HD_BD_SET("SE08_" a "3"), \
    HD_BD_SET("SE08_" a "4"), HD_BD_SET("SE08_" a "5"), HD_BD_SET("SE08_" a "6"), HD_BD_SET("SE08_" a "7"), \
    HD_BD_SET("SE08_" a "8"), HD_BD_SET("SE08_" a "9")
// The set number is the index. Sets 0 and 1 name the same files, and SE08_nn is at nn + 7, so
// SE08_01 is set 8 and SE08_88 is set 95.
const HdBdFile HD_BD_FILE_LIST[HD_BD_FILE_SETS] = {
    HD_BD_SET("BSE"), HD_BD_SET("BSE"), HD_BD_SET("SE01"), HD_BD_SET("SE02"), HD_BD_SET("SE03"),
    HD_BD_SET("SE04"), HD_BD_SET("SE05"), HD_BD_SET("SE06"),
    // SE08_01 .. SE08_88
    HD_BD_SET("SE08_01"), HD_BD_SET("SE08_02"), HD_BD_SET("SE08_03"), HD_BD_SET("SE08_04"), HD_BD_SET("SE08_05"),
    HD_BD_SET("SE08_06"), HD_BD_SET("SE08_07"), HD_BD_SET("SE08_08"), HD_BD_SET("SE08_09"),
    HD_BD_SET("SE08_10"), HD_BD_SET8("1"), HD_BD_SET("SE08_20"), HD_BD_SET8("2"), HD_BD_SET("SE08_30"),
    HD_BD_SET8("3"), HD_BD_SET("SE08_40"), HD_BD_SET8("4"), HD_BD_SET("SE08_50"), HD_BD_SET8("5"),
    HD_BD_SET("SE08_60"), HD_BD_SET8("6"), HD_BD_SET("SE08_70"), HD_BD_SET8("7"), HD_BD_SET("SE08_80"),
    HD_BD_SET("SE08_81"), HD_BD_SET("SE08_82"), HD_BD_SET("SE08_83"), HD_BD_SET("SE08_84"), HD_BD_SET("SE08_85"),
    HD_BD_SET("SE08_86"), HD_BD_SET("SE08_87"), HD_BD_SET("SE08_88"),
};
#undef HD_BD_SET8
#undef HD_BD_SET

namespace {

// Sized for the count of 8 that h_sound_com_init gives sceSpu2MemInit; the two must change
// together.
u8 spu2mem_table[(8 + 1) * 16];

// A bank file as the disc layer names its files: "VOL:\SOUND\SE01.HD".
struct Label {
  explicit Label(const char* path) { H_ConvCDvdFileName(text, path); }
  char text[CDVD_PATH_MAX];
};

// Moves a file that the disc queue has read into a new block of IOP memory by SIF DMA; the block's
// IOP address (0 for an empty file, or when IOP memory has no room: then `size` is 0 too).
u32 to_iop(const char* path, u32* size) {
  u32 n = 0;
  const u8* data = H_NameToPtrCDvd(path, &n);
  if (!data) n = 0;
  const u32 buf = n ? sceSifAllocSysMemory(1, n, 0) : 0;
  if (n && !buf) {
    std::fprintf(stderr, "vost: sound: %s: no room for %u bytes in IOP memory\n", Label(path).text, n);
    n = 0;
  }
  if (n) {
    // Writes the data cache back first, since the DMA reads main memory and would otherwise send
    // stale bytes.
    FlushCache(0);
    const SifDmaTransfer t{data, buf, s32(n), 0};
    const u32 id = sceSifSetDma(&t, 1);
    // Waits until the transfer has ended, because the callers release the disc buffer soon after.
    // An id of 0 means that no transfer was queued, so there is nothing to wait for.
    while (id && sceSifDmaStat(id) >= 0) {
    }
  }
  *size = n;
  return buf;
}

// A set that cannot be bound leaves the slot idle and unbound: its sounds play nothing.
void leave_unbound(H_SND_COM_CB_T* cb) {
  // The slot keeps its sound memory address, so a later request can load another set into the same
  // area.
  if (cb->hd_buf) sceSifFreeSysMemory(cb->hd_buf);
  cb->hd_buf = 0;
  cb->hd_size = 0;
  cb->bd_size = 0;
  cb->bound = 0;
  cb->state = SND_COM_ST_IDLE;
}

// Last step of a load, run once the body has been read. Every path out leaves the slot idle, with
// `bound` telling whether the set can play.
void load_body(s32 slot, H_SND_COM_CB_T* cb) {
  const HdBdFile& f = HD_BD_FILE_LIST[cb->set];
  u32 size = 0;
  const u32 buf = to_iop(f.bd, &size);
  H_CDvdFree(cb->req);
  cb->req = nullptr;
  // A body that does not fit the slot's area would run into the next slot's sounds.
  if (size > H_SND_COM_AREA[slot]) {
    std::fprintf(stderr, "vost: sound: %s: %u bytes do not fit the %u bytes of bank slot %d\n", Label(f.bd).text,
                 size, H_SND_COM_AREA[slot], slot);
    sceSifFreeSysMemory(buf);
    return leave_unbound(cb);
  }
  if (size) sceSkSsSOUND_Send(1, buf, cb->spu2, size);
  // The body's IOP copy is only a stopover on the way to sound memory. The header's block stays
  // allocated while the set is bound, and H_ReleaseSndComBank frees it.
  if (buf) sceSifFreeSysMemory(buf);
  cb->bd_size = size;
  // A set whose header is not on the disc was reported by the disc queue already.
  if (cb->hd_size == 0) return leave_unbound(cb);
  cb->synth = sceSkSsHSYNTH_Bind(3, -1, cb->hd_buf, cb->hd_size, cb->spu2, cb->bd_size);
  if (cb->synth < 0) {
    // A body shorter than its header says may be a cut body or a damaged header: both are named.
    if (sk_error_in_body())
      std::fprintf(stderr, "vost: sound: %s: %s (header %s)\n", Label(f.bd).text, sk_error_text(), Label(f.hd).text);
    else
      std::fprintf(stderr, "vost: sound: %s: %s\n", Label(f.hd).text, sk_error_text());
    return leave_unbound(cb);
  }
  cb->port = sceSkSsHSYNTH_Bind(5, -1, u32(cb->synth), u32(slot));
  cb->msin = sceSkSsMSIN_Bind(0, -1, 0, 0);
  sceSkSsMSIN_Bind(5, cb->port, cb->msin);
  cb->bound = 1;
  cb->state = SND_COM_ST_IDLE;
}

bool slot_ok(s32 slot) { return slot >= 0 && slot < H_SND_COM_SLOTS; }
bool voice_ok(s32 voice) { return voice >= 0 && voice < H_SND_COM_VOICES; }

}  // namespace

void h_sound_com_init() {
  sceSkInit(0);
  sceSkSsInit(32);
  sceSpu2MemInit(spu2mem_table, 8, 1);
  sceSkSsSOUND_Control(0, 143, 0);
  sceSkSsSOUND_Control(3, 131, 0, 0, 0);
  sceSkSsSOUND_Control(3, 130, 0);
  sceSkSsSOUND_Control(3, 132, 63, 63);
  sceSkSsSOUND_Control(3, 128, 127, 127);
  // Clearing comes before the allocation below, which stores each slot's address in the cleared
  // records.
  for (H_SND_COM_CB_T& cb : H_SND_COM_CB) cb = H_SND_COM_CB_T{};
  for (H_SND_COM_VOICE_T& v : H_SND_COM_VOICE) v = H_SND_COM_VOICE_T{};
  for (s32 i = 0; i < H_SND_COM_SLOTS; ++i) H_SND_COM_CB[i].spu2 = u32(sceSpu2MemAllocate(H_SND_COM_AREA[i]));
}

void h_sound_com_loop() {
  for (s32 slot = 0; slot < H_SND_COM_SLOTS; ++slot) {
    H_SND_COM_CB_T* cb = &H_SND_COM_CB[slot];
    switch (cb->state) {
      case SND_COM_ST_INIT:
        cb->state = SND_COM_ST_IDLE;
        break;
      case SND_COM_ST_REQUEST:
        cb->req = H_ReqCDvdRead(HD_BD_FILE_LIST[cb->set].hd, 0);
        cb->state = SND_COM_ST_READ_HD;
        break;
      case SND_COM_ST_READ_HD:
        if (H_ReqCdvdReadSync(cb->req)) {
          cb->hd_buf = to_iop(HD_BD_FILE_LIST[cb->set].hd, &cb->hd_size);
          // A header that is not on the disc was reported by the disc queue; an empty one is said here.
          u32 read = 0;
          // The size is asked for again because hd_size is also 0 when IOP memory had no room,
          // which to_iop has already reported.
          H_NameToPtrCDvd(HD_BD_FILE_LIST[cb->set].hd, &read);
          if (!cb->req->missing && H_FindFileList(HD_BD_FILE_LIST[cb->set].hd) >= 0 && read == 0)
            std::fprintf(stderr, "vost: sound: %s: an empty file, not a sound-bank header\n",
                         Label(HD_BD_FILE_LIST[cb->set].hd).text);
          // Freed only after the checks above, which still use the request and the data it read.
          H_CDvdFree(cb->req);
          cb->req = nullptr;
          cb->state = SND_COM_ST_HD_MOVED;
        }
        break;
      case SND_COM_ST_HD_MOVED:
        cb->req = H_ReqCDvdRead(HD_BD_FILE_LIST[cb->set].bd, 0);
        cb->state = SND_COM_ST_READ_BD;
        break;
      case SND_COM_ST_READ_BD:
        if (H_ReqCdvdReadSync(cb->req)) load_body(slot, cb);
        break;
      default:
        break;
    }
  }
}

// Ignored unless the slot is idle, so a caller that must not lose a request checks
// H_SyncSndComBank first, as H_SndDriver does.
void H_ReqSetupSndComBank(s32 slot, s32 set) {
  if (!slot_ok(slot) || set < 0 || set >= HD_BD_FILE_SETS) return;
  H_SND_COM_CB_T* cb = &H_SND_COM_CB[slot];
  if (cb->state != SND_COM_ST_IDLE) return;
  // Must come before the state changes, as the release unbinds and frees only on an idle slot.
  H_ReleaseSndComBank(slot);
  cb->set = u16(set);
  cb->state = SND_COM_ST_REQUEST;
}

// 1 means that no load is pending, not that the set can play: a failed load also ends idle.
s32 H_SyncSndComBank(s32 slot) { return slot_ok(slot) && H_SND_COM_CB[slot].state == SND_COM_ST_IDLE ? 1 : 0; }

void H_ReleaseSndComBank(s32 slot) {
  if (!slot_ok(slot)) return;
  H_SND_COM_CB_T* cb = &H_SND_COM_CB[slot];
  if (cb->state == SND_COM_ST_IDLE && cb->bound) {
    // Undone in the reverse order of the binding in load_body; the header's memory goes last, once
    // the synth no longer uses it.
    sceSkSsMSIN_Unbind(5, cb->port);
    sceSkSsMSIN_Unbind(0, cb->msin);
    sceSkSsHSYNTH_Unbind(5, cb->port);
    sceSkSsHSYNTH_Unbind(3, cb->synth);
    sceSifFreeSysMemory(cb->hd_buf);
    cb->hd_buf = 0;
  }
  cb->bound = 0;
}

s32 H_SndComVelocity(s32 volume) {
  static const s32 kVelocity[7] = {0, 32, 64, 80, 90, 100, 110};
  // Setting 7 and anything out of range give full velocity, 127; setting 0 gives 0.
  return volume >= 0 && volume < 7 ? kVelocity[volume] : 127;
}

void H_ReqSeSndCom(s32 slot, s32 voice, s32 sound) {
  if (!slot_ok(slot) || !voice_ok(voice)) return;
  const H_SND_COM_CB_T* cb = &H_SND_COM_CB[slot];
  if (cb->state != SND_COM_ST_IDLE || !cb->bound) return;
  H_SND_COM_VOICE_T* v = &H_SND_COM_VOICE[voice];
  // A voice holds one sound. The old one is stopped before its slot and sound are overwritten,
  // since the stop needs both.
  if (v->active) H_StopSeSndCom(v->slot, voice, v->sound);
  sceSkSsMIDI_Control(cb->port, 48, 0, 127);
  v->slot = u16(slot);
  v->sound = u16(sound);
  v->active = 1;
  // The volume setting is read as the sound starts and sent with it.
  const s32 velocity = H_SndComVelocity(GetPDAConfig_volumeEffect());
  sceSkSsMSIN_Control(cb->port, 17, voice, slot, sound, 0, 60, velocity, 64);
}

// The sound argument is ignored: the voice's own record says what to stop. An inactive voice, or a
// slot that is loading or unbound, is left as it is.
void H_StopSeSndCom(s32 slot, s32 voice, s32) {
  if (!slot_ok(slot) || !voice_ok(voice)) return;
  const H_SND_COM_CB_T* cb = &H_SND_COM_CB[slot];
  H_SND_COM_VOICE_T* v = &H_SND_COM_VOICE[voice];
  if (cb->state != SND_COM_ST_IDLE || !cb->bound || !v->active) return;
  // A sound that has already ended needs no stop message, but its record is still cleared below.
  if (sceSkSsMSIN_Status(cb->port, 17, voice)) {
    const s32 own = slot_ok(v->slot) ? v->slot : slot;
    sceSkSsMSIN_Control(H_SND_COM_CB[own].port, 19, voice, v->slot, v->sound, 0, 60, 0, 0);
  }
  v->active = 0;
}

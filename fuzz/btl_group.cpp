// Battle 0's resource group from a damaged pack: the pack's entries stand for the group's members
// in order; the battle owner decides what each is, its command stream is read through the owner's
// stream callback, its clumps are parsed, and an enemy actor of the kind is then created from the
// set and stepped until its labels are done (wait, a move, the attack, a death), its collision
// parts tested by a line, before everything is released.
//
// Input: a pack file (256-byte entry headers, data padded to 64 bytes, an empty name ending it).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "battle/d_btlctl.h"
#include "battle/d_btlres.h"
#include "battle/d_collis.h"
#include "battle/d_effctl.h"
#include "battle/d_emref.h"
#include "battle/d_resctl.h"
#include "battle/pending.h"
#include "core/h_cdvd.h"
#include "core/memory.h"
#include "core/vostharness.h"
#include "core/vosttask.h"
#include "dungeon/k_dngwk.h"
#include "engine/core/rpclump.h"
#include "engine/plugins/rpcollis.h"
#include "engine/plugins/rphanim.h"
#include "engine/plugins/rpskin.h"
#include "engine/plugins/rtanim.h"
#include "state/vost_dat.h"

namespace {

RpClump* parse_clump(const u8* data, u32 size) {
  RwMemory m{const_cast<RwUInt8*>(data), size};
  RwStream* s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &m);
  RpClump* c = nullptr;
  if (s && RwStreamFindChunk(s, rwID_CLUMP, nullptr, nullptr)) c = RpClumpStreamRead(s);
  if (s) RwStreamClose(s, nullptr);
  return c;
}

void load(BtlResourceSet* set, const uint8_t* bytes, size_t size) {
  BtlResWork w{0, BTLRES_LOADING, set, nullptr, 0, 0};
  static ResCtlParsedHead head;
  if (!D_RESCTL_CreateHead(&head, d_btlres_head[0], BTLRES_HEAD_BYTES)) return;
  size_t at = 0;
  for (u32 m = 0; m < head.members && at + 256 <= size && bytes[at]; ++m) {
    const u32 len = u32(bytes[at + 252] | bytes[at + 253] << 8 | bytes[at + 254] << 16 | u32(bytes[at + 255]) << 24);
    if (len > size - at - 256) return;
    const u8* data = bytes + at + 256;
    at += 256 + (size_t(len) + 63) / 64 * 64;
    const ResCtlTriple& t = head.triple[m];
    ResCtlMember e{};
    const s32 d = D_BTLRES_AssignCallBack(&t, &e, &w);
    if (d == RESCTL_STREAM && e.callback) {
      RwMemory mem{const_cast<RwUInt8*>(data), len};
      RwStream* s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
      e.callback(e.dest, t.group, t.index, s, "FUZZ", s32(m));
      if (s) RwStreamClose(s, nullptr);
    } else if (d == RESCTL_RAW) {
      // The model's raw data: parsed here (the actor's own reads go through the reader thread).
      if (RpClump* c = parse_clump(data, len)) RpClumpDestroy(c);
    } else if (d == RESCTL_OBJECT && t.kind == 1 && e.dest) {
      *reinterpret_cast<RpClump**>(e.dest) = parse_clump(data, len);
    }
  }
}

s32 next_label(EmRefActor* a, u32, void* user) {
  auto* step = static_cast<int*>(user);
  static const s32 labels[] = {EMREF_LBL_MOVE_FORWARD, EMREF_LBL_ATTACK0, EMREF_LBL_DAMAGE_FRONT, EMREF_LBL_DEATH_FRONT};
  if (*step >= 4) return 2;
  D_EMREF_RunDefCmds(a, labels[(*step)++]);
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static ProcessRecord* ctl = [] {
    vostHarnessUp({.what = VOST_HARNESS_ENGINE, .attach = [] {
                     RpCollisionPluginAttach();
                     RtAnimInitialize();
                     RpHAnimPluginAttach();
                     RpSkinPluginAttach();
                   }});
    Init_StBuff();
    k_clearDngWkAll();
    // The effect manager: the kind's effects are not on this disc, and are ready with nothing to play.
    D_EFFCTL_Init();
    D_EFFCTL_StartProc(nullptr);
    return D_BTLCTL_StartProc(nullptr);
  }();
  if (!ctl || size > (1u << 18)) return 0;
  BtlResourceSet* set = D_BTLRES_CreateSet(0);
  if (!set) return 0;
  load(set, bytes, size);
  BtlCtlWork* c = D_BTLCTL_GetCtlWork();
  c->res = set;
  c->flags |= BTLCTL_RES_LOADED;
  EmRefActor* a = D_EMREF_Create(0);
  if (a) {
    D_EMREF_Initialize(a);
    int step = 0;
    D_EMREF_SetMainThreadDestructor(a, next_label, &step);
    D_EMREF_RunDefCmds(a, 1);
    // Until the labels are done, or for at most 400 frames.
    for (int f = 0; f < 400 && step < 4; ++f) {
      if (f % 5 == 4) D_EMREF_BreakWait(a);
      H_CDvdSeq();
      processMain();
      D_EMREF_Update(a);
      CollisQuery q{};
      q.type = COLLIS_LINE;
      q.start = {0.0f, 1.0f, 5.0f};
      q.end = {0.0f, 1.0f, -5.0f};
      q.callback = D_COLLIS_NearestCallBack;
      D_EMREF_HitCheck(a, &q);
    }
    D_EMREF_Release(a);
  }
  c->res = nullptr;
  c->flags &= ~BTLCTL_RES_LOADED;
  D_BTLRES_ReleaseResources(set);
  return 0;
}

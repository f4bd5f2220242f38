// The examine icon of the player: grey while nothing stands in front or examining is not possible,
// with a sound when something new comes in front.
#include "battle/d_btlctl.h"
#include "battle/d_btltrg.h"
#include "core/h_snd.h"
#include "dungeon/h_cmdicon.h"
#include "dungeon/k_check.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_frame.h"
#include "dungeon/pending.h"
#include "state/vost_dat.h"

namespace {

constexpr s32 kExamineIcon = 1;

// Examining is possible unless a battle leaves the hero under 10 AP, the player has bad status
// 0x40, or the controller is in a jump or waits for a fall.
bool usable(const FrameCtrl* f) {
  if (St_GetExist(0)) {
    const BtlCtlWork* c = D_BTLCTL_GetCtlWork();
    if (c && c->hero && D_BTLTRG_GetAp(c->hero) < 10) return false;
  }
  if (St_GetBadStatus(0) & 0x40u) return false;
  return !(f->status & (FRAME_JUMPING | FRAME_FALL_EXPECTED));
}

}  // namespace

void k_changeIcon2D(ProcessRecord* frame) {
  FrameCtrl* f = k_frameGetCtrl(frame);
  if (!f || f->entity != 0) return;
  ProcessRecord* icons = k_getDngWk()->cmdIcon;
  u16 map = 0, x = 0, y = 0;
  k_frameGetRelativePos(frame, 0, 1, &map, &x, &y);
  CheckupNode* list = createCheckupList(map, x, y);
  const bool can = usable(f);
  const u32 kind = f->lastCommand >> 16;
  if (kind == 20 || kind == 21) {
    // After a push or pull the thing in front is the one just moved.
    H_ChgColorCmdIconDraw(icons, kExamineIcon, can ? 0 : 1);
  } else if (!list || !can) {
    H_ChgColorCmdIconDraw(icons, kExamineIcon, 1);
    f->iconFirst = 0;
  } else {
    H_ChgColorCmdIconDraw(icons, kExamineIcon, 0);
    const u32 first = list->next->id;
    if (first != f->iconFirst) ReqSe(143);
    f->iconFirst = first;
  }
  deleteCheckupList(list);
}

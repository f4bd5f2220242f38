// Scene icons and the mail and level icons.
#include "adventure/y_advicon.h"

#include "adventure/pending.h"

void Y_AdvIconInit() {}
void Y_AdvIconFree() {}
ProcessRecord* Y_AdvIconProcess(ProcessRecord*) {
  vostNotBuilt("Y_AdvIconProcess");
  return nullptr;
}
ProcessRecord* Y_AdvIconTask() { return nullptr; }
void Y_AdvIconDisp(ProcessRecord*, s32, f32, f32, s32, f32) {}
void Y_AdvIconUnDisp(ProcessRecord*, s32) {}
void Y_AutoMessageScrollBarDisp(ProcessRecord*) {}
void Y_AdvMessageEndIconDisp(ProcessRecord*, s32) {}
void Y_AdvDicKindIconDisp(ProcessRecord*, f32, f32, s32, s32) {}
void Y_MessageScrollBarDisp(ProcessRecord*, f32, f32, f32) {}
void Y_MessageMoveProc(ProcessRecord*, f32) {}

ProcessRecord* Y_MailLevelIconInit(ProcessRecord*) { return nullptr; }
void Y_MailLevelIconFree() {}
void Y_MLIconDispCom() {}
void Y_MLIconUnDispCom() {}
void Y_MailIconAppearCom() {}
void Y_LavelIconAppearCom() {}
void Y_MLIconDepth(f32) {}
void H_ChgPosIcon(s32) {}
void Y_AdvMailLevelIconDisp() {}

void Y_AdvItemTradeInit() {}
ProcessRecord* Y_AdvItemTradeProcess(ProcessRecord*) {
  vostNotBuilt("Y_AdvItemTradeProcess");
  return nullptr;
}
void Y_AdvItemTradeAllFree() {}

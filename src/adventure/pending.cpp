#include "adventure/pending.h"

#include <cstring>

#include "state/vost_dat.h"

void H_InitCharDisp() {}
void H_FadeSeq() {}
void Y_MailLevelIconInit(ProcessRecord*) {}
void Y_MailLevelIconFree() {}

void Y_MailIconAppearCom() {}
void Y_LavelIconAppearCom() {}

const char* GetPlayerSpMatter() {
  static const char kTrait[] = "TRAIT";
  GeneralGameData* g = GetGeneralGameDataPtr();
  if (g->spMatter >= 49 || g->spMatter < 0) g->spMatter = 0;
  return kTrait;
}

void InitPlayerSpMatter() {
  GeneralGameData* g = GetGeneralGameDataPtr();
  std::memset(g->spCount, 0, sizeof g->spCount);
}

// Fades finish at once.
void Y_MLIconDispCom() {}
void Y_MLIconUnDispCom() {}
void H_ReqFadeIn() {}
void H_ReqFadeOut() {}
s32 H_ChkFadeActive() { return 0; }
s32 H_SyncFade() { return 1; }

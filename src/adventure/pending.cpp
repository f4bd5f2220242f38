#include "adventure/pending.h"

#include <cstdio>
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

// The name codes are not expanded yet: the text comes back as it was.
char* ReFontChangeCode(s32, const char* text) {
  static char buf[512];
  std::snprintf(buf, sizeof buf, "%s", text ? text : "");
  return buf;
}
s32 ReAppointWordCheck(const char* text, const char* character) {
  if (!text || !character) return 0;
  for (size_t i = 0; text[i] && text[i + 1]; i += 2)
    if (text[i] == character[0] && text[i + 1] == character[1]) return 1;
  return 0;
}

// No character pictures yet.
void H_SeqCharDisp() {}

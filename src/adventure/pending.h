// Adventure-scene services that are not built yet.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

void H_InitCharDisp();
void H_FadeSeq();
void Y_MailLevelIconInit(ProcessRecord* parent);
void Y_MailLevelIconFree();

// Announce a newly obtained mail or a level-up to the adventure screen.
void Y_MailIconAppearCom();
void Y_LavelIconAppearCom();
// The player's current personality trait text; clearing the 48 trait counters.
const char* GetPlayerSpMatter();
void InitPlayerSpMatter();

// The mail and level icons; the global fade.
void Y_MLIconDispCom();
void Y_MLIconUnDispCom();
void H_ReqFadeIn();
void H_ReqFadeOut();
s32 H_ChkFadeActive();
s32 H_SyncFade();

// Replaces the player's ASCII name codes in a text by the speaker's forms of the names; returns a
// static buffer with the result.
char* ReFontChangeCode(s32 speaker, const char* text);
// 1 when the double-byte text holds the two-byte character at an even byte position, else 0.
s32 ReAppointWordCheck(const char* text, const char* character);

// Draws the adventure character pictures (the 2D sprite pass puts them between depth 310 and the
// nearer sprites).
void H_SeqCharDisp();

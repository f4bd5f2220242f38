// The handlers of the scenario command table: (scenario work, handler step), called once a frame
// while the command runs.
#pragma once
#include "platform/types.h"

struct Y_ASWORK;

void Y_ADV_CMDFUNC_END(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_SCENARIO_NUM(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_SETBTLNUM(Y_ASWORK* w, s8 step);
// What "setbtlnum" does with its number: chooses the game sequence's next mode (numbers 300-900 in
// hundreds); any other number changes nothing.
void Y_AdvSetBtlNum(s32 n);
void Y_ADV_CMDFUNC_DAY(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_BGM_READ(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_BGM_PLAY(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_BGM_STOP(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_BGM_PAUSE(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_BGM_REPLAY(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_BGM_TEMPO(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_SYS_SE_PLAY(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_SYS_SE_STOP(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_SE_READ(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_SE_PLAY(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_SE_STOP(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_VOICE_ENDWAIT(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_VOICE_START(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_CLAUSE(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_NAMEMES(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_PARAGRAPH(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_WAIT(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_WAITNUM(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_CLEAN(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_RUBY(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_SURNAME(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_NAME(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_PM1(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_PMY1(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_PN1(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_PNYH(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_NAMETBL(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_FOGDISP(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_FOGNOTDISP(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_FOGCOLORDEPTH(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_MESCOLOR(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_PLACE(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_NAMEENTRY(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_CHARASTAT(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_VIBRATIONON(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_VIBRATIONOFF(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_ITEMHAND(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_MONEYCHECK(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_GETMONEY(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_ITEMGET(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_ITEMGETS(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_ITEMPOSSESSIONCHECK(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_EFFECTSTART(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_EFFECTEND(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_BGFADEIN(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_BGFADEOUT(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_BGEFFECT(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_CHARAFADEIN(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_CHARAFADEOUT(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_CHARAEFFECT(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_SCREFFECTSEND(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_ADV_FLAG_OFF(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_SCREFFECTEND(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_SCREFFECTSTART(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_MAILOFF(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_MAILON(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_MAILGET(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_QTVR(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_MESDSP(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_MESFSP(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_QTVR_VZ(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_QTVR_VG(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_QTVR_VA(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_PLAYER_SKILL_CHECK(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_EMOTIONSP(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_SFDPLAY(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_SFDSTOP(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_FLASH(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_FLASHOUT(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_END_SECOND(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_COMPULSION_MES(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_BADDYGET(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_PLAYER_SKILLUP(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_SCREEN_CLEAN(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_SCREEN_RECLEAN(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_GET_WORD(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_AUTO_MAIL_GET(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_ADV_EFF_WAIT(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_TRADE(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_SHOP(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_NAVI_VOICE(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_DIALOG_DISP(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_ENTRY_VO(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_EXIT_VO(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_RMAILGET(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_SE_END_CHECK(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_MADAME_START(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_MADAME_END(Y_ASWORK* w, s8 step);
void Y_ADV_EFFCMDFUNC_CLEAR_END(Y_ASWORK* w, s8 step);
void Y_ADV_EFFCMDFUNC_NEXT_TITLE(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_ENTRY_VO_END(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_EXIT_VO_END(Y_ASWORK* w, s8 step);
void Y_ADV_EFFCMDFUNC_ROSE(Y_ASWORK* w, s8 step);
void Y_ADV_EFFCMDFUNC_END_ROSE(Y_ASWORK* w, s8 step);
void Y_ADV_EFFCMDFUNC_ROCK(Y_ASWORK* w, s8 step);
void Y_ADV_EFFCMDFUNC_END_ROCK(Y_ASWORK* w, s8 step);
void Y_ADV_EFFCMDFUNC_TYPEWRITER(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_LOOP_VIBRATIONON(Y_ASWORK* w, s8 step);
void Y_ADV_EFFCMDFUNC_DG_BLACK(Y_ASWORK* w, s8 step);
void Y_ADV_CMDFUNC_SNOW_END_WAIT(Y_ASWORK* w, s8 step);

// Greeting (parting 0) and parting (1) voices of characters 1-33, chosen by the character's
// feelings towards the player: the scene sound number, or -1 for a character without voices.
s32 CharaEntryVoiceNumber(s32 character, s32 parting);
void CharaCallEntryVoice(s32 character, s32 parting);
// 1 while the voice plays or when the character has none, else 0.
s32 CharaCallEntryVoiceEndStat(s32 character, s32 parting);

// The texts of "dialog" and the money dialog's two endings (gained, lost).
constexpr s32 ADV_DIALOG_TEXTS = 43;
extern const char* const SetDialogMes[ADV_DIALOG_TEXTS];
extern const char* const Dialog[2];
// Hand-over rows of "gft": seven pairs {game flag, item}: (82, 999) the declined answer, (80, item)
// the wanted items ((0, -1) unused), (81, -2) any other item.
constexpr s32 ADV_TRADE_ROWS = 31;
struct TradePair {
  u16 flag;
  s16 item;
};
extern const TradePair TradeTbl[ADV_TRADE_ROWS][7];
// The state of the money dialog process of "gmny" (5 once it has closed, also when it is gone).
struct ProcessRecord;
s32 ReGetMoneyProcStat(ProcessRecord* process);

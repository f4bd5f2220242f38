// The PDA's mail page: the stored mails newest first, ten rows at a time, opened in the content
// viewer with CIRCLE and deleted with SELECT.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct BlbrdSprite;

constexpr s32 PDA_MAIL_ROWS = 10;

extern const char* const m_pda_mail_empty_str;
extern const u32 m_pda_numfnt_col;  // red in the low byte; the alpha byte is the caller's

struct M_PDA_MailProcWork {
  ProcessRecord* title;
  ProcessRecord* viewer;
  ProcessRecord* bar;
  void* keyLink;
  BlbrdSprite* cursor;
  BlbrdSprite* envelope[PDA_MAIL_ROWS][2];  // unread, read
  BlbrdSprite* mark[PDA_MAIL_ROWS];
  BlbrdSprite* barSprite;
  BlbrdSprite* header;
  ProcessRecord* row[PDA_MAIL_ROWS];
  ProcessRecord* headerText;
  u16 state;  // 0-6
  s32 select;
  s32 line;
  s32 top;
  s32 frame;
  f32 cursorY;
  s32 visible;
  s32 result;
  s32 returning;
  s32 countAtOpen;
};

ProcessRecord* startM_PDA_MailProc(ProcessRecord* pda, void* keyLink);
s32 M_PDA_Mail_SyncWait(ProcessRecord* page);
// The mails stored, as the page counts them (the order list's length, at most 255).
s32 M_PDA_Mail_Count();

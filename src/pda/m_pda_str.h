// The PDA's compiled-in contents: the text of every mail, glossary word, enemy entry and help page,
// and the picture lists; each text is a list of lines ended by "EOF".
#pragma once
#include "platform/types.h"

constexpr s32 PDA_MAIL_TEXTS = 101;
constexpr s32 PDA_MAIL_SUBJECTS = 104;
constexpr s32 PDA_LINE_BYTES = 42;

extern const char kPDA_EOF[];

// The text of (kind, list, entry); callers pass valid addresses. Kinds without a text (memos) and
// entries beyond the texts (mails 101 and on) give an empty text.
const char* const* AddrM_PDA_ContString(s32 kind, s32 list, s32 entry);
// The number of lines before "EOF".
s32 M_PDA_ContLines(const char* const* text);
// The name of help topic (list, entry); "準備中" for the entries without a topic.
const char* M_PDA_HelpMenuStr(s32 list, s32 entry);
// The subject of mail 0-103 (the empty text for another number).
const char* M_PDA_MailTitleStr(s32 mail);

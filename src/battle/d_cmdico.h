// The command-icon process ("D_CMDICO"): the hero-turn icon during the hero's move phase (kind 0, kept
// until its owner ends it), or the one-shot flash of a buddy's icon when that buddy's passive skill
// fires (kind 1 party slot 0, kind 2 party slot 1), which ends itself once played.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct BlbrdSprite;

struct CmdIcoWork {
  s32 kind;
  s32 state;  // 0 waiting for the billboard group, 1 shown
  BlbrdSprite* sprite;
};

ProcessRecord* D_CMDICO_StartProc(ProcessRecord* parent, s32 kind);
CmdIcoWork* D_CMDICO_Work(ProcessRecord* icon);

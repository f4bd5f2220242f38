// Adventure-scene services that are not built yet.
#pragma once

struct ProcessRecord;

void H_InitCharDisp();
void H_FadeSeq();
void Y_MailLevelIconInit(ProcessRecord* parent);
void Y_MailLevelIconFree();

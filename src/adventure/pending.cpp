#include "adventure/pending.h"

void H_InitCharDisp() {}
void H_FadeSeq() {}
void Y_MailLevelIconInit(ProcessRecord*) {}
void Y_MailLevelIconFree() {}

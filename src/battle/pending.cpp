#include "battle/pending.h"

void D_EFFCTL_Init() {}
ProcessRecord* D_EFFCTL_StartProc(ProcessRecord*) { return nullptr; }

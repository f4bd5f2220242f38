// Battle services that are not built yet.
#pragma once

struct ProcessRecord;

void D_EFFCTL_Init();
ProcessRecord* D_EFFCTL_StartProc(ProcessRecord* parent);

// Game-state services that are not built yet.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

ProcessRecord* startH_GameSeqDraw(ProcessRecord* parent);

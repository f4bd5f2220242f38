// The scenario selector ("ADV SCENARIO") and the font test ("FONT TEST WORLD") of the staff debug menu.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

ProcessRecord* start_Y_AdvScenarioProc(ProcessRecord* parent);
ProcessRecord* start_Y_FontTestProc();

// The guild site's two child pages that the top page starts and waits for: the quest list and the
// report-and-refuse page of accepted quests.
#pragma once
struct ProcessRecord;

ProcessRecord* startM_GldLstProc(ProcessRecord* parent);
ProcessRecord* startM_GldRfsProc(ProcessRecord* parent);

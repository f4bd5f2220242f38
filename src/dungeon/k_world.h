// Loading an area: its pack, the textures merged into the current dictionary, the drawn world and
// the collision world read on the reader thread, and the hit map; the breakable-wall pack of a visit.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct RpWorld;
struct Hit2DMap;
struct CDvdReadReq;

// A texture the area added to the current dictionary.
struct DngTexMerge {
  char name[64];
  DngTexMerge* next;
};

ProcessRecord* k_loadDungeon(ProcessRecord* parent, s32 area);
s32 k_checkDungeonReadEnd(ProcessRecord* loader);
// The worlds and the hit map pass to the caller; the pack request stays with the loader.
RpWorld* k_getDungeonWorld(ProcessRecord* loader);
RpWorld* k_getDungeonCollis(ProcessRecord* loader);
Hit2DMap* k_getDungeonHit2D(ProcessRecord* loader);
CDvdReadReq* k_getDungeonCDVD(ProcessRecord* loader);
DngTexMerge* k_getTexDictionaryMergeList(ProcessRecord* loader);

// Moves the dictionary member's textures that the current dictionary lacks into it and lists them;
// `pack` names the pack in messages. 0 when nothing was merged.
DngTexMerge* k_loadTexDictionary(const char* path, const char* pack);
// Drops the current dictionary's reference to each listed texture and frees the list.
void k_decRefTexDictionary(DngTexMerge* list);

// "dungeon stage reading": the breakable-wall pack and its debris model; ends when loaded.
ProcessRecord* k_loadDungeonStageMaterial(ProcessRecord* parent);

// The dungeon pad process ("dungeon pad proc") under the player frame controller.
#pragma once
struct ProcessRecord;
ProcessRecord* k_createDungeonPad(ProcessRecord* frame);

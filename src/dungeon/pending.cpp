// Placeholders for dungeon exploration: each does the least that its callers rely on.
#include "dungeon/pending.h"
#include "scripts/y_effscript.h"

#include <cstdio>

#include "core/d_sysm.h"
#include "core/memory.h"
#include "core/vost.h"
#include "dungeon/k_area.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/k_nego.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwmatrix.h"
#include "core/vosttask.h"
#include "platform/notbuilt.h"
#include "state/h_gmseq.h"
#include "state/vost_dat.h"



// ---- what battle asks of the dungeon ----
s32 k_returnBGM = -1;
s32 k_soundSwitch = 1;

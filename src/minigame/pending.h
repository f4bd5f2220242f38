// Calls into the retro mini-game (kept under this name for the units that include it).
#pragma once
#include "minigame/rf_main.h"

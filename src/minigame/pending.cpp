// Placeholders for the retro mini-game.
#include "minigame/pending.h"

rf_sa_fmt rf_sa;

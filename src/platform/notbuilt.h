// A placeholder that is called says so, once per name, on stderr ("vost: not built yet: NAME"), so a
// run shows what it did not do. Every function of a subsystem's pending.cpp calls it first.
#pragma once

void vostNotBuilt(const char* name);

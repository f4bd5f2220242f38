// What the engine's device asks of the virtual console itself. On the console the device drives
// registers and libraries only, and those it uses here as there (platform/dma, gif, gs, vif, vu1,
// kernel). Three questions have no register behind them, because here the hardware is a program
// that runs when it is called: they go through this interface and nothing else.
#pragma once

// The program is leaving: no further vertical blank will come, so nothing may wait for one.
bool vcon_leaving();
// The graphics paths have gone quiet: VU1 stopped and the GIF's paths 1 and 2 between packets
// (the DMA channels the device checks through their own registers).
bool vcon_graphics_paths_idle();
// Lets the console's time go on while the device spins: pending interrupts are delivered here.
void vcon_let_time_pass();

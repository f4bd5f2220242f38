/*
 * Passes each question straight to the emulated kernel, VU1 and GIF, keeping no state of its own.
 */
#include "platform/vcon.h"

#include "platform/gif/gif.h"
#include "platform/kernel/kernel.h"
#include "platform/vu1/vu1.h"

bool vcon_leaving() { return ee_exit_requested(); }

bool vcon_graphics_paths_idle() {
  return vu_vpu_stat() == 0 && gif_path_idle(GIF_PATH1) && gif_path_idle(GIF_PATH2);
}

void vcon_let_time_pass() { ee_interrupt_point(); }

// The SDL2 window of the interactive front end.
#pragma once
#include <cstdint>
#include <string>

bool host_window_open(int width, int height, std::string* error);
// Shows a picture of w × h RGBA pixels (R in the low byte), scaled to the window.
void host_window_present(const uint32_t* rgba, int w, int h);
// Handles pending events; false once the window was closed.
bool host_window_poll();
// Buttons of the keyboard and the first game controller, in the pad's button bits.
uint16_t host_window_buttons();
void host_window_close();

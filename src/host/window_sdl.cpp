/*
 * Opens one SDL window and renderer, copies each given picture into a streaming texture scaled to
 * the window, and turns keys and controller inputs into a 16-bit button mask. The functions share
 * the window, renderer, texture, controller and open flag as file-level state. Events need regular
 * polling, since SDL refreshes the keyboard and controller state as it handles them, and the poll
 * also notes a close. After that presenting does nothing, and the close call releases the objects
 * and shuts SDL down.
 */
#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include "host/window.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro and Clang through __has_feature, so both are asked.
#define VOST_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOST_LEAK_CHECKED 1
#endif
#endif

namespace {
SDL_Window* g_window;
SDL_Renderer* g_renderer;
SDL_Texture* g_texture;
SDL_GameController* g_pad;
int g_tw, g_th;
bool g_open;

struct KeyMap {
  SDL_Scancode key;
  uint16_t bit;
};
// Bits 0x0200 and 0x0400 have no key; they come only from the controller's stick buttons.
const KeyMap kKeys[] = {
    {SDL_SCANCODE_E, 0x0001},     {SDL_SCANCODE_R, 0x0002},      {SDL_SCANCODE_Q, 0x0004},
    {SDL_SCANCODE_W, 0x0008},     {SDL_SCANCODE_S, 0x0010},      {SDL_SCANCODE_X, 0x0020},
    {SDL_SCANCODE_Z, 0x0040},     {SDL_SCANCODE_A, 0x0080},      {SDL_SCANCODE_BACKSPACE, 0x0100},
    {SDL_SCANCODE_RETURN, 0x0800}, {SDL_SCANCODE_UP, 0x1000},    {SDL_SCANCODE_RIGHT, 0x2000},
    {SDL_SCANCODE_DOWN, 0x4000},  {SDL_SCANCODE_LEFT, 0x8000},
};
struct PadMap {
  SDL_GameControllerButton button;
  uint16_t bit;
};
// Bits 0x0001 and 0x0002 are absent because SDL reports the triggers as axes, which
// host_window_buttons tests separately.
const PadMap kPad[] = {
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0x0004}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0x0008},
    {SDL_CONTROLLER_BUTTON_Y, 0x0010},            {SDL_CONTROLLER_BUTTON_B, 0x0020},
    {SDL_CONTROLLER_BUTTON_A, 0x0040},            {SDL_CONTROLLER_BUTTON_X, 0x0080},
    {SDL_CONTROLLER_BUTTON_BACK, 0x0100},         {SDL_CONTROLLER_BUTTON_LEFTSTICK, 0x0200},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 0x0400},   {SDL_CONTROLLER_BUTTON_START, 0x0800},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, 0x1000},      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0x2000},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x4000},    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0x8000},
};
#ifdef VOST_LEAK_CHECKED
// The leak checker names a library by where it is mapped when the program ends. The window system
// unloads the drivers it loaded for itself when it shuts down, and their own leaks would then be
// told by no name at all: every library stays mapped instead, so that the suppressions, which name
// libraries, sort their leaks from ours.
void keep_libraries_mapped() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        // RTLD_NOLOAD finds only a library that is already loaded, and RTLD_NODELETE keeps later
        // closes from unmapping it. Entries with an empty name, such as the main program, are
        // skipped.
        if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}
#endif

}  // namespace

bool host_window_open(int width, int height, std::string* error) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
    *error = std::string("cannot start the window system: ") + SDL_GetError();
    return false;
  }
  // A driver that shows nothing stands in when there is no display; only a user who asked for it
  // gets it.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && (!SDL_strcmp(driver, "offscreen") || !SDL_strcmp(driver, "dummy")) && !(chosen && *chosen)) {
    *error = std::string("no display to open a window on (only the '") + driver + "' video driver works)";
    SDL_Quit();
    return false;
  }
  g_window = SDL_CreateWindow("vost", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * 2, height * 2,
                              SDL_WINDOW_RESIZABLE);
  if (!g_window) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    SDL_Quit();
    return false;
  }
  g_renderer = SDL_CreateRenderer(g_window, -1, 0);
  if (!g_renderer) g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_SOFTWARE);
  if (!g_renderer) {
    *error = std::string("cannot draw into the window: ") + SDL_GetError();
    SDL_DestroyWindow(g_window);
    SDL_Quit();
    return false;
  }
  // Drawing uses width × height units, which SDL scales to the window in proportion, leaving bars
  // where the shapes differ.
  SDL_RenderSetLogicalSize(g_renderer, width, height);
  for (int i = 0; i < SDL_NumJoysticks() && !g_pad; ++i)
    if (SDL_IsGameController(i)) g_pad = SDL_GameControllerOpen(i);
  g_open = true;
  return true;
}

void host_window_present(const uint32_t* rgba, int w, int h) {
  if (!g_open) return;
  if (!g_texture || g_tw != w || g_th != h) {
    if (g_texture) SDL_DestroyTexture(g_texture);
    // ABGR8888 names the packed word from its high byte down, so R is in the low byte as in the
    // caller's pixels: 0xFF0000FF is opaque red.
    g_texture = SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    g_tw = w;
    g_th = h;
  }
  if (g_texture && rgba) SDL_UpdateTexture(g_texture, nullptr, rgba, w * 4);
  SDL_SetRenderDrawColor(g_renderer, 0, 0, 0, 255);
  SDL_RenderClear(g_renderer);
  if (g_texture && rgba) SDL_RenderCopy(g_renderer, g_texture, nullptr, nullptr);
  SDL_RenderPresent(g_renderer);
}

bool host_window_poll() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) g_open = false;
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) g_open = false;
  }
  return g_open;
}

uint16_t host_window_buttons() {
  uint16_t b = 0;
  const Uint8* keys = SDL_GetKeyboardState(nullptr);
  for (auto& k : kKeys)
    if (keys[k.key]) b |= k.bit;
  if (g_pad) {
    for (auto& p : kPad)
      if (SDL_GameControllerGetButton(g_pad, p.button)) b |= p.bit;
    // A trigger axis runs from 0 to 32767, so it counts as pressed from about half way: 16001 sets
    // the bit, 16000 does not.
    if (SDL_GameControllerGetAxis(g_pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > 16000) b |= 0x0001;
    if (SDL_GameControllerGetAxis(g_pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > 16000) b |= 0x0002;
  }
  return b;
}

// Objects go before SDL itself, and the texture and renderer before their window. Clearing the
// pointers matters if the window is opened again: the search for a controller runs only while
// g_pad is null, and presenting would reuse a freed texture of the same size.
void host_window_close() {
  if (g_pad) SDL_GameControllerClose(g_pad);
  if (g_texture) SDL_DestroyTexture(g_texture);
  if (g_renderer) SDL_DestroyRenderer(g_renderer);
  if (g_window) SDL_DestroyWindow(g_window);
  g_pad = nullptr;
  g_texture = nullptr;
  g_renderer = nullptr;
  g_window = nullptr;
  g_open = false;
#ifdef VOST_LEAK_CHECKED
  // This has to run while the drivers are still loaded, so before SDL_Quit.
  keep_libraries_mapped();
#endif
  SDL_Quit();
}

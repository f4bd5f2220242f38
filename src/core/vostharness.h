// Brings the game, or its engine alone, up and down in a process that does so many times: tests,
// benches, fuzz targets and tools. The program itself starts once (vost_main) and never stops, so the
// game keeps globals that only a fresh process starts with; vostHarnessDown puts each of them back.
//
// This is the one place that writes the start-up sequence (console, graphics, engine, middleware,
// root process) and the shut-down out; a test or bench calls these instead of copying it.
#pragma once
#include "platform/types.h"

struct GifSink;

enum VostHarnessWhat : s32 {
  // The console and the engine alone (a small resource arena, no middleware): for tests of the
  // engine, its device and the 2D layer that need no game around them.
  VOST_HARNESS_ENGINE,
  // The program's own start-up: console services, the engine with every plugin, the middleware, the
  // debug print, billboards and fonts, as vostMain does it.
  VOST_HARNESS_GAME,
};

struct VostHarness {
  VostHarnessWhat what = VOST_HARNESS_GAME;

  // The game.
  bool root = true;            // start the root process too (the draw passes, then the game sequence)
  const char* disc = nullptr;  // the disc folder mounted before start-up; nullptr leaves the drive as it
                               // is, or puts an empty disc in an empty drive
  const char* host0 = nullptr; // the developer tools' host folder; nullptr: none (taken away at the down)

  // The engine alone.
  u32 arena = 0x20000;         // resource arena
  bool worldPlugin = true;     // attach the world plugin
  void (*attach)() = nullptr;  // attaches further plugins, before the engine opens
  s32 videoMode = -1;          // chosen before the start; -1 keeps the device's default
  bool start = true;           // false: the engine is initialised and opened only
  bool fonts = false;          // set up the character fonts on the started engine

  // Both: where the GIF sends what reaches the GS, from before the engine starts (nullptr: the GS).
  const GifSink* sink = nullptr;
};

// The console alone, as the host starts it before the game's entry: the kernel, with the main
// thread at priority 1, and the graphics devices, with the GIF sending to `sink` (nullptr: the GS).
void vostConsoleUp(const GifSink* sink = nullptr);

// Brings down whatever is up, then brings up `how`. False, with the failed step on stderr, when a
// step fails; vostHarnessDown still brings down what came up.
bool vostHarnessUp(const VostHarness& how = {});
// As vostHarnessUp, but keeps an engine that an earlier call brought up the same way and that still
// runs (tests that share one engine across a program); only missing fonts are added to it.
bool vostHarnessKeepUp(const VostHarness& how);
// Brings everything down and puts every once-per-program global back; nothing up is fine.
void vostHarnessDown();

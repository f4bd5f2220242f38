// The hero's arms in a battle on the sample disc: area 63's battle with three kind-0 enemies (the
// set-up's and two more), 20 projectiles of the gun kept in flight past them towards the floor and a
// bomb's burst among them every 30th frame, through the hero's turn; the goal is at least 5 times
// real time on one core. Beside it one projectile's sweep through the same scene (enemy bodies,
// world, map walls), 10 us or less.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>

#include "area63_battle.h"
#include "game_frames.h"
#include "battle/d_armctl.h"
#include "battle/d_btlctl.h"
#include "battle/d_btltrg.h"
#include "battle/d_btlwk.h"
#include "battle/d_collis.h"
#include "core/vost.h"
#include "dungeon/k_area.h"
#include "dungeon/k_dngmain.h"
#include "dungeon/k_dngwk.h"
#include "platform/disc/disc.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"

namespace {

using area63::in_hero_turn;
using area63::until;

void equip(s32 slot, u16 item, u16 n) {
  St_SetItemId(slot, item);
  St_SetItemNum(slot, n);
  St_CopyItemData(slot, item);
}

// The visit in area 63's battle, the hero armed with gun 0 and bomb 3 and the enemies given HP to
// last the run.
ProcessRecord* battle() {
  area63::enter_battle([] {
    equip(0, 0, 1);
    equip(2, 68, 3);
  });
  ProcessRecord* arms = k_getDngWk()->arms;
  if (!arms || !D_ARMCTL_GetWork(arms)) std::abort();
  for (int i = 0; i < 300 && !(D_ARMCTL_GetWork(arms)->slots[0].flags & ARM_RES_READY); ++i) Idle();
  if (BtlCtlWork* c = D_BTLCTL_GetCtlWork())
    for (BtlTargetNode* n = c->head->next; n != c->tail; n = n->next)
      if (n->target->type == BTLTRG_ENEMY) n->target->hp = 1000000;
  return arms;
}

// Both benchmarks measure the same battle: it is entered once for the program (under the test
// build's sanitizers the bring-up is most of a short run) and left by the last benchmark that runs.
ProcessRecord* g_battle = nullptr;
ProcessRecord* arms_in_battle() {
  if (!g_battle) g_battle = battle();
  return g_battle;
}
void leave_battle() {
  g_battle = nullptr;
  benchStopGame();
}
// Whether the sweep benchmark runs after the frame benchmark in this program, by the rule of the
// benchmark filter: a regular expression searched in the name, "all" for every one, a leading '-'
// for all the others.
bool sweep_runs_later() {
  std::string f = benchmark::GetBenchmarkFilter();
  if (f.empty() || f == "all") return true;
  const bool negative = f[0] == '-';
  if (negative) f.erase(0, 1);
  const bool match = std::regex_search("BM_ProjectileSweepArea63", std::regex(f));
  return negative != match;
}

// The enemies' origins, the targets of the shots.
s32 enemy_places(RwV3d* at, s32 room) {
  s32 n = 0;
  if (BtlCtlWork* c = D_BTLCTL_GetCtlWork())
    for (BtlTargetNode* e = c->head->next; e != c->tail && n < room; e = e->next)
      if (e->target->type == BTLTRG_ENEMY) {
        s32 gx = 0, gy = 0;
        D_BTLCTL_GetGlobalPos(&gx, &gy, e->target->lmap, e->target->x, e->target->y);
        at[n++] = RwV3d{2.0f * f32(gx), 0.0f, 2.0f * f32(gy)};
      }
  return n;
}

ProcessRecord* g_arms = nullptr;
RwV3d g_enemy[3];
s32 g_enemies = 0;

// Every free projectile record gets a shot from above the hero towards the floor beside an enemy,
// slow enough to stay in flight for a while; every 30th frame a bomb bursts among the enemies.
void shots(u64 frame) {
  ArmCtlWork* w = D_ARMCTL_GetWork(g_arms);
  if (!w || g_enemies == 0) return;
  RwV3d hero;
  D_ARMCTL_GetHeroPosition(&hero);
  s32 k = s32(frame);
  for (const ArmProjectile& p : w->projectiles) {
    if (p.flags & ARMPRJ_FLYING) continue;
    const RwV3d& e = g_enemy[k % g_enemies];
    const RwV3d start{hero.x, hero.y + 1.5f, hero.z};
    const RwV3d aim{e.x + 0.9f * f32(k % 3 - 1), 0.0f, e.z + 0.9f * f32(k % 2)};
    const f32 frames = 30.0f + f32(k % 7);
    const RwV3d v{(aim.x - start.x) / frames, (aim.y - start.y) / frames, (aim.z - start.z) / frames};
    D_ARMCTL_RegistProjectile(g_arms, 0, 0, &start, &v);
    ++k;
  }
  if (frame % 30 == 29) {
    ArmProjectile p{};
    p.slot = 2;
    p.flags = ARMPRJ_FLYING;
    p.position = RwV3d{g_enemy[0].x, 0.5f, g_enemy[0].z};
    CollisQuery q{};
    D_ARMCTL_Burst(g_arms, &p, &q);
  }
}

void BM_ArmsFrameTwentyProjectilesThreeEnemies(benchmark::State& state) {
  g_arms = arms_in_battle();
  g_enemies = enemy_places(g_enemy, 3);
  benchRunFrames(state, shots);
  s32 flying = 0;
  if (ArmCtlWork* w = D_ARMCTL_GetWork(g_arms))
    for (const ArmProjectile& p : w->projectiles) flying += (p.flags & ARMPRJ_FLYING) ? 1 : 0;
  state.counters["enemies"] = double(g_enemies);
  state.counters["flying"] = double(flying);
  state.counters["battle"] = double(D_BTLCTL_RunningBattle());
  g_arms = nullptr;
  if (!sweep_runs_later()) leave_battle();
}
BENCHMARK(BM_ArmsFrameTwentyProjectilesThreeEnemies)->MinTime(benchMinTime(3.0))->Unit(benchmark::kMillisecond)->UseRealTime();

// One sweep of a ray past the first enemy to the floor beside it; the goal is 10 us.
void BM_ProjectileSweepArea63(benchmark::State& state) {
  ProcessRecord* arms = arms_in_battle();
  RwV3d enemy[3];
  if (enemy_places(enemy, 3) == 0) std::abort();
  RwV3d hero;
  D_ARMCTL_GetHeroPosition(&hero);
  const RwV3d start{hero.x, hero.y + 1.5f, hero.z};
  const RwV3d v{enemy[0].x + 0.9f - start.x, -start.y - 0.5f, enemy[0].z - start.z};  // through the floor in one frame
  ArmCtlWork* w = D_ARMCTL_GetWork(arms);
  // The shots the frame benchmark left in flight give their records back: each sweep takes one.
  for (ArmProjectile& r : w->projectiles) r.flags = 0;
  double total = 0.0;
  s64 ended = 0;
  for (auto _ : state) {
    D_ARMCTL_RegistProjectile(arms, 0, 0, &start, &v);
    ArmProjectile* p = nullptr;
    for (ArmProjectile& r : w->projectiles)
      if ((r.flags & ARMPRJ_FLYING) && r.position.x == start.x && r.position.y == start.y && r.position.z == start.z) p = &r;
    if (!p) break;
    const auto t0 = std::chrono::steady_clock::now();
    D_ARMCTL_UpdateTransProjectile(arms, p);
    const auto t1 = std::chrono::steady_clock::now();
    const double s = std::chrono::duration<double>(t1 - t0).count();
    total += s;
    state.SetIterationTime(s);
    ended += (p->flags & ARMPRJ_FLYING) ? 0 : 1;
    p->flags = 0;
  }
  state.counters["ended"] = benchmark::Counter(double(ended), benchmark::Counter::kAvgIterations);
  state.counters["x_goal"] = total > 0.0 ? 10e-6 / (total / double(state.iterations())) : 0.0;
  leave_battle();
}
BENCHMARK(BM_ProjectileSweepArea63)->UseManualTime()->MinTime(benchMinTime(0.5))->Unit(benchmark::kMicrosecond);

}  // namespace

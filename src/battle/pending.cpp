#include "battle/pending.h"

#include "platform/notbuilt.h"

void D_EFFCTL_Init() { vostNotBuilt("D_EFFCTL_Init"); }
ProcessRecord* D_EFFCTL_StartProc(ProcessRecord*) {
  vostNotBuilt("D_EFFCTL_StartProc");
  return nullptr;
}

// The enemy and attack rows below are SAMPLE CONTENT generated here in one place: types 0..7 in turn,
// every status bit that attacks inflict among the attacks.
namespace {

struct EnemyTables {
  EnemyTblRow enemy[ENEMY_TBL_ROWS];
  EnemyAtkTblRow atk[ENEMY_ATK_TBL_ROWS];
};

EnemyTables build() {
  static const u32 kBits[18] = {0x1,   0x2,   0x4,    0x8,     0x10,    0x20,    0x40,    0x80,    0x100,
                                0x200, 0x400, 0x800,  0x1000,  0x2000,  0x10000, 0x20000, 0x40000, 0x80000};
  EnemyTables t{};
  for (int k = 0; k < ENEMY_TBL_ROWS; ++k) {
    EnemyTblRow& e = t.enemy[k];
    e.atk[0] = s16(k);
    e.atk[1] = s16((k + 1) % ENEMY_ATK_TBL_ROWS);
    e.atk[2] = e.atk[3] = -1;
    e.type = s16(k % 8);
    e.resist = k % 3 == 0 ? 0x3u : 0;
  }
  for (int i = 0; i < ENEMY_ATK_TBL_ROWS; ++i) {
    EnemyAtkTblRow& a = t.atk[i];
    a.attr = s16(i % 10);
    a.power = s16(10 + i);
    a.badStatus = i % 3 == 0 ? kBits[(i / 3) % 18] : 0;
    a.chance = s16(20 + i % 40);
  }
  return t;
}

const EnemyTables g_tables = build();

}  // namespace

const EnemyTblRow* const EnemyTbl = g_tables.enemy;
const EnemyAtkTblRow* const EnemyAtkTbl = g_tables.atk;

s32 D_BTLCTL_RunningBattle() {
  vostNotBuilt("D_BTLCTL_RunningBattle");
  return 0;
}

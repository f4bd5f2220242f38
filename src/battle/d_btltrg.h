// Battle targets: the hero, the enemies and the traps as the battle sees them on the cell grid.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct BtlJob;
struct BtlReachBuffer;
struct BtlTransLog;
struct RwV3d;

enum : u8 { BTLTRG_HERO = 0, BTLTRG_ENEMY = 1, BTLTRG_TRAP = 2 };
constexpr u8 BTLTRG_HERO_ID = 255;
constexpr u8 BTLTRG_NO_SLOT = 255;

// Target flags.
enum : u32 {
  BTLTRG_FOLLOW_LOG = 0x1,     // its field follows the transfer log
  BTLTRG_OWN_FIELD = 0x2,
  BTLTRG_DISP = 0x4,
  BTLTRG_JOB = 0x8,            // a reach-field job is registered
  BTLTRG_RECALC = 0x10,        // a full field computation is requested
  BTLTRG_RENDER = 0x40,
  BTLTRG_ACTING = 0x80,
  BTLTRG_ON_FIELD = 0x100,     // its cells are occupied
  BTLTRG_ACTION_REQ = 0x200,
  BTLTRG_REMOVE = 0x800,
  BTLTRG_FOCUS = 0x1000,
  BTLTRG_NOT_ACTED = 0x2000,
  BTLTRG_KNOCKBACK = 0x4000,
  BTLTRG_DYING = 0x8000,
  BTLTRG_READY = 0x10000,
  BTLTRG_KB_STRUCK = 0x20000,    // its knock-back struck other targets
  BTLTRG_QUEST = 0x40000,
  BTLTRG_FULL_HP = 0x80000,      // its HP were full when last hit
  BTLTRG_EXACT_KILL = 0x100000,  // the last hit took exactly its HP
  BTLTRG_QUEST_KILL = 0x200000,
  BTLTRG_HERO_DEAD = 0x800000,
  BTLTRG_KB_SHORT = 0x1000000,   // its knock-back was cut short
  BTLTRG_ACTIVE = 0x2000000,
};

struct BtlTarget {
  u8 id;
  u8 slot;
  u8 type;
  u32 flags;
  u32 status;
  u16 ap;
  s32 hp;
  s32 whp;
  u16 x, y;
  u8 lmap;
  u8 dir;
  BtlJob* job;
  BtlReachBuffer* field;
  BtlTransLog* lastTrans;
  void* typeWork;
  u8 action;
  void (*actionCallback)(BtlTarget* target, u32 arg);
  u32 actionArg;
  BtlTarget* hitTarget[3];
  s32 kbDamage;
  u32 kbDir;
  s32 moveAp;
  s32 turnAp;
};

struct BtlHeroWork {
  s32 exp;
  u32 frameCmd;  // bit 0 while a movement command of the hero runs
  ProcessRecord* hud;
};

struct EmRefActor;
struct BtlEnemyWork {
  u8 kind;  // row of EnemyTbl
  u32 flags;
  u8 waitDir;
  s32 atkNum;
  EmRefActor* actor;
  u8 atkTarget;
  u8 chosenAtk;
  u16 atkCountdown;
  // The enemy turn's choice and the statuses' turn counters (low 16 bits, high bits).
  u8 atkDistance;
  s16 statusCnt1;
  s16 statusCnt2;
  // Hit reactions, newest first, and the damage number being gathered.
  struct BtlDamageReaction* reactions;
  s32 dmgPending;  // 1 while a number gathers
  s32 dmgAge;      // frames since the last hit
  s32 dmgSize;     // size class 0 weak, 1 normal, 2 strong
  s32 dmgSum;
  f32 dmgPos[3];
  ProcessRecord* icon;   // its enemy icon in the top row (startH_DvlIconProc), or null
  ProcessRecord* gauge;  // its PDA gauge (startM_DvlDatDraw), or null
  // Its effects: placed on a frame under the actor's root; the stock handles of its attacks' effects,
  // its death and (for a quest enemy) its quest death, and the death instance being played.
  struct RwFrame* effFrame;
  struct EffStkHandle* atkEffect[3];
  struct EffStkHandle* deathEffect;
  struct EffStkHandle* questEffect;
  void* dying;
  // A shot in flight: its effects' handles by attack, the speed index into its line, where it is and
  // its velocity per frame, and the playing instance.
  struct EffStkHandle* prjEffect[3];
  u8 prjSpeed;
  u8 prjFlying;
  f32 prjPos[3];
  f32 prjVel[3];
  void* prjPlaying;
};
// One hit reaction of an enemy: frames left and the hit's direction.
struct BtlDamageReaction {
  u32 unused;
  u16 frames;
  u8 dir;
  BtlDamageReaction* next;
  BtlDamageReaction* prev;
};
// Flags of the enemy work.
enum : u32 {
  BTLEN_WAIT = 0x1,     // in its facing wait loop
  BTLEN_EFFECT = 0x4,   // an effect action plays
  BTLEN_IMPACT = 0x8,   // an attack's impact is pending
  BTLEN_WEAK_HIT = 0x20,  // its weak point was struck
  BTLEN_DMG_NUMBER = 0x40,  // a damage number gathers (the hit's reaction is not over)
  BTLEN_VOICES = 0x380, // the once-per-hero-turn damage voices, armed
};

struct BtlTrapWork {
  u8 kind;  // row of TrapTbl
  ProcessRecord* effect;
  s32 result;
};

// Creation refuses kinds beyond their tables (script text names them) and gives 0.
BtlTarget* D_BTLTRG_Create(u8 id, u8 type);
BtlTarget* D_BTLTRG_CreateHero();
BtlTarget* D_BTLTRG_CreateEnemy(u8 id, s32 kind);
BtlTarget* D_BTLTRG_CreateTrap(u8 id, s32 kind);
void D_BTLTRG_Release(BtlTarget* target);

// The side of the square a target's body covers: 1 for the hero, its row's size for an enemy, 0 for a
// trap (traps cover no cell).
s32 D_BTLTRG_GetSize(const BtlTarget* target);
// The enemy row of an enemy target, or 0.
s32 D_BTLTRG_GetEnemyKind(const BtlTarget* target);

s32 D_BTLTRG_GetMoveAp(const BtlTarget* target);
s32 D_BTLTRG_GetTurnAp(const BtlTarget* target);
s32 D_BTLTRG_GetMaxAp(const BtlTarget* target);
// The most AP the target's field leaves it on the cell facing `dir`; far below any cost when the
// field has no entry there.
s32 D_BTLTRG_GetApFromField(const BtlTarget* target, s32 lmap, s32 x, s32 y, s32 dir);
constexpr s32 BTLTRG_AP_NONE = -0x40000000;
void D_BTLTRG_ReCalculateField(BtlTarget* target);
// A target joins the battle: its field is made and its body put on the board.
void D_BTLTRG_InitBattle(BtlTarget* target);
// A target leaves the battle: its job and its field go, it leaves the board.
void D_BTLTRG_FinishBattle(ProcessRecord* turn, BtlTarget* target);
void D_BTLTRG_Update(BtlTarget* target);
void D_BTLTRG_Render(BtlTarget* target);
void D_BTLTRG_Disp(BtlTarget* target);
void D_BTLTRG_DispEnter(BtlTarget* target);
void D_BTLTRG_UpdateReflectPosition(BtlTarget* target);
// The target's place against the hero: side and front offsets in the hero's frame and the facing
// of the target relative to the hero's; then the quadrant it is seen in.
void D_BTLTRG_GetRelativityStat(const BtlTarget* target, s32* side, s32* front, s32* facing);
void D_BTLTRG_GetRelativity(const BtlTarget* target, s32* quadrant, s32* facing);
// A target's collision test: an enemy passes the query to its actor's parts; others meet nothing.
struct CollisQuery;
void D_BTLTRG_HitCheck(BtlTarget* target, CollisQuery* query);
void D_BTLTRG_SetWaitReflect(BtlTarget* target);
s32 D_BTLTRG_Sync(const BtlTarget* target);
s32 D_BTLTRG_GetHp(const BtlTarget* target);
s32 D_BTLTRG_GetAp(const BtlTarget* target);
s32 D_BTLTRG_GetMaxHp(const BtlTarget* target);
void D_BTLTRG_SetAp(BtlTarget* target, s32 ap);
void D_BTLTRG_SetHp(BtlTarget* target, s32 hp);
void D_BTLTRG_AddHp(BtlTarget* target, s32 n);
void D_BTLTRG_Active(BtlTarget* target);
void D_BTLTRG_Passive(BtlTarget* target);
void D_BTLTRG_InFocus(BtlTarget* target);
void D_BTLTRG_OutFocus(BtlTarget* target);
// The screen position of the target's cell raised by `offset` (world units), through the main
// camera; false without a camera or for a point behind it.
bool D_BTLTRG_Get2DPosition(const BtlTarget* target, f32* xy, const RwV3d* offset);
// A focused enemy's gauge follows it: 38 above the point at its actor's height.
void D_BTLTRG_UpdateIconPosition(BtlTarget* target);

// ---- actions ----
enum : u8 {
  BTLACT_FORWARD = 0, BTLACT_BACK = 1, BTLACT_LEFT = 2, BTLACT_RIGHT = 3,
  BTLACT_TURN_LEFT = 4, BTLACT_TURN_RIGHT = 5, BTLACT_TURN_BACK = 6,
  BTLACT_DAMAGE = 7, BTLACT_EFFECT = 8, BTLACT_ATTACK = 9, BTLACT_WAIT_FRAME = 10, BTLACT_ENTER = 11,
  BTLACT_NONE = 255,
};
using BtlActionCallback = void (*)(BtlTarget* target, u32 arg);
s32 D_BTLTRG_PossibleAction(BtlTarget* hero, s32 kind);
void D_BTLTRG_RequestAction(BtlTarget* target, s32 kind, BtlActionCallback callback, u32 arg);
void D_BTLTRG_SetActionEmRef(BtlTarget* enemy);
void D_BTLTRG_UpdateAction(BtlTarget* target);
void D_BTLTRG_FinishAction(BtlTarget* target);
s32 D_BTLTRG_SyncAction(const BtlTarget* target);

// ---- damage and statuses ----

// A hit: made on the caller's stack with D_BTLTRG_InitDamage. Kinds: 0 hero weapon, 1 enemy attack,
// 2 knock-back collision, 3 buddy skill, 4 trap, 5 burner, 6 poison, 7 second poison, 8 steam,
// 9 status damage, 10 item area damage.
enum : u32 { BTLDMG_WEAK_POINT = 0x1, BTLDMG_PROJECTILE = 0x2, BTLDMG_POSITION = 0x4 };
struct BtlDamageReq {
  s32 kind;
  u32 flags;
  u32 dir;          // 0-3, from attacker to target
  u32 attacker;     // target id, 65535 none
  s32 knockBack;    // cells
  u32 weaponClass;  // kind 0: 0 gun, 1 sword, 2 bomb
  u32 weaponRow;
  s32 collisionDamage;  // kind 2
  u32 skillId;      // kind 3
  u32 skillClass;   // 0 active, 1 passive
  u32 skillLevel;   // 0-7
  u32 statusBits;   // kinds 3 and 9
  s32 sound;        // -1 none
  void* effect;     // played at the hit, or 0
  f32 pos[3];       // where the damage number shows (given by the caller under BTLDMG_POSITION)
};
void D_BTLTRG_InitDamage(BtlDamageReq* req);
// The attribute's conversion against the defence class in percent; a class or an attribute
// outside the table converts at 100.
s32 D_BTLTRG_GetConversion(s32 defClass, s32 attr);
void D_BTLTRG_Damage(BtlTarget* target, BtlDamageReq* req);
// The short form: a request of the kind with the argument as its status bits (kind 9), its
// collision damage (kind 2) or its attacker (kind 4); other kinds take no argument.
void D_BTLTRG_Damage(BtlTarget* target, s32 kind, u32 arg);
void D_BTLTRG_Die(BtlTarget* target, BtlDamageReq* req);
s32 D_BTLTRG_QuestWorkDie(BtlTarget* enemy, const BtlDamageReq* req);
void D_BTLTRG_DamageCallBack(BtlTarget* target, u32 arg);
// An enemy's frame of damage: its reaction or death asked for once it stands waiting, its
// reaction records aged, its damage number printed at 24 frames.
void D_BTLTRG_UpdateDamage(BtlTarget* enemy);
void D_BTLTRG_DieCallBack(BtlTarget* target, u32 arg);
void D_BTLTRG_EnemyDamageHeap(BtlTarget* enemy, s32 damage, s32 sizeClass, const f32* pos);
void D_BTLTRG_EnemyDamagePrint(BtlTarget* enemy);
// The hero's emergency cure at a quarter of its HP or less.
void D_BTLTRG_CheckItemWork_ChangeHp(BtlTarget* target);

u32 D_BTLTRG_GetStatus(const BtlTarget* target);
void D_BTLTRG_AddStatus(BtlTarget* target, u32 bits, u32* changed = nullptr);
void D_BTLTRG_ExceptStatus(BtlTarget* target, u32 bits, u32* changed = nullptr);
// One turn of the statuses' countdown.
void D_BTLTRG_UpdateTargetStatus(BtlTarget* target, u32* changed = nullptr);
// The enemy's colour by its highest status bit, and the gauge told.
void D_BTLTRG_UpdateStatus(BtlTarget* enemy);
void D_BTLTRG_StatusWork(BtlTarget* target, u32 changed);
void D_BTLTRG_TrapDamage();
void D_BTLTRG_TrapDamage_Burner(s32 index);
void D_BTLTRG_TrapDamage_Poison();
void D_BTLTRG_TrapDamage_Poison2();
void D_BTLTRG_TrapDamage_Steam();
// The trap damages asked for (the trap target's and the burners') since start or the last reset,
// and the side of the last burner's (-1 none): the debug trace and tests read them.
s32 vostTrapDamageRequests(s32* lastBurnerDir);
void vostTrapDamageRequestsReset();
constexpr s32 TRAP_BURNERS = 7;  // the sides of TrapBurnerDir (the trap turn's table)

// ---- impacts and knock-back ----
s32 D_BTLTRG_GetDamageDir(const BtlTarget* attacker, s32 lmap, s32 x, s32 y);
void D_BTLTRG_KnockBack(BtlTarget* target, BtlDamageReq* req, s32 damage);
// The frames of an enemy's knock-back flight for the requested and the free distance in cells.
s32 D_BTLTRG_KnockBackFrames(s32 requested, s32 distance);
// The impact of an enemy's attack, called by its actor script: the hit's request built and, for a
// melee attack, applied to the attack target at once.
void D_BTLTRG_ImpactCallback(EmRefActor* actor, const f32* pos, BtlTarget* enemy);
// At the end of an enemy's knock-back flight: the collision damage of a cut-short knock-back.
void D_BTLTRG_KnockBackLanding(BtlTarget* enemy);

// ---- the enemies' effects and the traps' firing ----
// Registers an enemy's effect stock (its death, its quest death, its attacks' effects).
void D_BTLTRG_InitEnemyEffect(BtlTarget* enemy);
// An enemy's turn: the instances of its attacks' effects are requested, waited for (1 while any is
// not ready) and unloaded at its end.
void D_BTLTRG_InitTurn(BtlTarget* target);
s32 D_BTLTRG_SyncInitTurn(const BtlTarget* target);
void D_BTLTRG_FinishTurn(BtlTarget* target);
// Plays the effect a hit carries on the enemy, turned to face the way the enemy faces.
void D_BTLTRG_RequestEnemyEffect(BtlTarget* enemy, const struct BtlDamageReq* req);
void D_BTLTRG_PlayEnemyEffect(BtlTarget* enemy, void* instance);
// The instance of the effect of the enemy's chosen attack, when it is ready.
void* D_BTLTRG_AttackEffect(const BtlTarget* enemy);
// An enemy's shot leaves at `from` (the attack's impact point) towards the hero's cell; the attack
// action then flies it each frame of its countdown and strikes with it when the countdown ends.
// False when the attack has no shot line, so it strikes at once.
bool D_BTLTRG_LaunchShot(BtlTarget* enemy, const f32* from);
void D_BTLTRG_FlyShot(BtlTarget* enemy);
// The death action's effect: started with the action, 1 while it plays.
void D_BTLTRG_StartDeathEffect(BtlTarget* enemy);
s32 D_BTLTRG_SyncDeathEffect(const BtlTarget* enemy);
// Whether the enemy's death and quest-death instances are ready.
bool D_BTLTRG_EnemyEffectsReady(const BtlTarget* enemy);
// Gives back an enemy's effect stock and its effect frame.
void D_BTLTRG_ReleaseEnemyEffect(BtlTarget* enemy);
// The trap targets' firing by their class, and 1 while the fired trap has not become ready again.
void D_BTLTRG_TrapExecute(BtlTarget* trap);
s32 D_BTLTRG_SyncTrapExecute(BtlTarget* trap);

// The hero's arms: the process "D_ARMCTL" that turns the weapons of equipment slots 0-2 (a gun, a
// sword, a bomb) into usable arms, aims them with the site pointer, pays for their use, flies their
// projectiles and deals their hits, in the dungeon and in battle alike.
#pragma once
#include "engine/core/rwmatrix.h"
#include "platform/types.h"

// Keeps three weapon slots and a pool of shots in one ArmCtlWork, and declares the calls that work
// on them. A projectile stores only the index of its slot, so its gravity, radius, burst area and
// effects are looked up through that slot whenever they are needed. GetEmitPosition and
// GetEmitDirection give a shot its start and launch velocity, and RegistProjectile puts it into
// the pool. From there UpdateProjectiles moves it frame by frame through UpdateTrans, which sweeps
// the step and passes a contact on to HitTarget or Burst.
struct ProcessRecord;
struct RwFrame;
struct BtlTarget;
struct CollisQuery;
struct EffStkHandle;
struct RpClump;

// Size of the shared pool. A launch that finds all 20 records in flight is dropped without notice.
constexpr s32 ARM_PROJECTILES = 20;
constexpr s32 ARM_SLOTS = 3;
constexpr s32 ARM_SITES = 5;
constexpr s32 ARM_STOCKS = 5;

// The kind decides which item table a slot's record is looked up in. ARM_KIND_EMPTY matches none
// of them, so the gun, sword and bomb lookups all give null for such a slot.
enum : s32 { ARM_KIND_GUN = 0, ARM_KIND_SWORD = 1, ARM_KIND_BOMB = 2, ARM_KIND_EMPTY = 255 };

// Controller flags.
enum : u32 {
  // D_ARMCTL_GetEffectSignalCB2 launches nothing while this bit is clear.
  ARMCTL_AIMING = 0x001,
  ARMCTL_ACTIVE = 0x002,
  ARMCTL_ACTIVE2 = 0x004,
  ARMCTL_ACTION = 0x008,
  // Works together with the slot's ARM_DOUBLE: a slot's emit point is mirrored to the other side
  // when both bits are set.
  ARMCTL_DOUBLE = 0x010,
  // Set together with ArmCtlWork::wallBreak when a shot starts the wall's break animation.
  ARMCTL_WALLBREAK = 0x040,
  ARMCTL_RELOADING = 0x080,
  ARMCTL_SITE_OPENING = 0x100,
  ARMCTL_FIRE_HELD = 0x200,
};

// Slot flags.
enum : u32 {
  ARM_PRESENT = 0x001,
  ARM_RES_LOADING = 0x002,
  ARM_READIED = 0x004,
  ARM_STRIKE = 0x008,
  // Raised when a bomb is registered as a projectile and dropped when that projectile ends, by
  // contact or by age.
  ARM_BOMB_FLYING = 0x010,
  ARM_SE_LOADING = 0x020,
  ARM_PUTTING_AWAY = 0x040,
  ARM_RES_READY = 0x080,
  ARM_DOUBLE = 0x100,
  ARM_RELOADED = 0x400,
};

// Projectile flags.
enum : u8 { ARMPRJ_FLYING = 0x01, ARMPRJ_GUN = 0x04 };

// A record is free while ARMPRJ_FLYING is clear; its other fields then mean nothing and are filled
// again at the next launch.
struct ArmProjectile {
  u8 queryKind;  // 1 a sphere of the projectile's radius, 0 a thin ray
  u8 flags;
  u8 slot;
  // Frames left, counted down after each frame's move. It starts at 1 to 256, since flight_frames
  // turns a low byte of 0 into 256.
  u16 life;
  RwV3d position;
  RwV3d velocity;  // per frame
};

struct ArmSlot {
  s32 index;
  u32 flags;
  s32 kind;
  // Row in the item table that kind selects; the two must change together or the slot reads
  // another weapon's row.
  s32 record;
  s32 cooldown;
  // Steps from 0 to 9 and back to 0, once for each enemy a burst of this slot damages.
  s32 burstCount;
  // The meaning of an index depends on the kind. A gun uses 2 for the impact, 3 for the projectile
  // and 4 for the damage effect; a bomb uses 1, 0 and 2 for the same three.
  EffStkHandle* stock[ARM_STOCKS];  // effect-stock handles, null none
};

struct ArmSiteAim {
  RwV3d muzzle;
  // The world point a launch from this site is solved to reach.
  RwV3d aim;
};

struct ArmCtlWork {
  u32 flags;
  ProcessRecord* gunSite;
  f32 siteX, siteY;
  ArmProjectile projectiles[ARM_PROJECTILES];
  ArmSlot slots[ARM_SLOTS];
  f32 siteOffset[ARM_SITES][2];
  ArmSiteAim siteAim[ARM_SITES];
  s32 siteCount;
  s32 siteUsers;
  ProcessRecord* wallBreak;
  // Handed to each projectile sweep as the query's wall.
  RpClump* wallClump;
};

// Emit points in the main camera's space.
extern const RwV3d d_emit_position[5];

// ---- the process and its slots ----
ProcessRecord* D_ARMCTL_StartProc(ProcessRecord* parent);
ArmCtlWork* D_ARMCTL_GetWork(ProcessRecord* process);
void D_ARMCTL_ChangeArms();
void D_ARMCTL_ChangeArms_(ProcessRecord* process);
void D_ARMCTL_InitArm(ProcessRecord* process, ArmSlot* slot, s32 kind, s32 record);
void D_ARMCTL_ClearArm(ProcessRecord* process, ArmSlot* slot);
s32 D_ARMCTL_SyncArm(ProcessRecord* process, const ArmSlot* slot);
void D_ARMCTL_EquipArm(ProcessRecord* process, ArmSlot* slot);
void D_ARMCTL_TakeArm(ProcessRecord* process, ArmSlot* slot);
void D_ARMCTL_TakeArms();
void D_ARMCTL_TakeArms_(ProcessRecord* process);
void D_ARMCTL_UpdateArm(ProcessRecord* process, ArmSlot* slot);
void D_ARMCTL_ActionArm(ProcessRecord* process, ArmSlot* slot);
void D_ARMCTL_LoadResource(ArmSlot* slot);
void D_ARMCTL_ReleaseResource(ArmSlot* slot);
s32 D_ARMCTL_LoadResourceSync();
void D_ARMCTL_StartDoubleGun(ProcessRecord* process);
void D_ARMCTL_FinishDoubleGun(ProcessRecord* process);
void D_ARMCTL_GetDoubleArm(ProcessRecord* process, ArmSlot** pair);
void D_ARMCTL_GetHandleArm(const ArmSlot* slot, EffStkHandle** handles, s32* count);
void D_ARMCTL_GetStableSyncHandleArm(const ArmSlot* slot, EffStkHandle** handles, s32* count);
void D_ARMCTL_GetHandleAttackArm(const ArmSlot* slot, EffStkHandle** handles, s32* count);
void D_ARMCTL_GetEffectSignalCB(u16 signal, u16 sub, void* slot);

// ---- enabling and queries ----
void D_ARMCTL_Active();
void D_ARMCTL_Passive();
void D_ARMCTL_Active2();
void D_ARMCTL_Passive2();
void D_ARMCTL_SetEnemyDieFlag();
s32 D_ARMCTL_GetAction_Equip(ProcessRecord* process, s32 index, ArmSlot* slot);
s32 D_ARMCTL_GetAction(ProcessRecord* process, s32 index, ArmSlot* slot);
s32 D_ARMCTL_IsExist(ProcessRecord* process, s32 index);
s32 D_ARMCTL_IsEquip(ProcessRecord* process, s32 index);
s32 D_ARMCTL_IsDouble(ProcessRecord* process, s32 index);
ArmSlot* D_ARMCTL_GetEquipArm(ProcessRecord* process);
s32 D_ARMCTL_CurrentArmIsGun();
s32 D_ARMCTL_IsEquipArms();
s32 D_ARMCTL_StableArms();
s32 D_ARMCTL_IsStable_NOLost();
s32 D_ARMCTL_IsStable();
void D_ARMCTL_GetHeroPosition(RwV3d* out);
void D_ARMCTL_UpdateWallClump();
void D_ARMCTL_ChangeStat();

// ---- aiming ----
void D_ARMCTL_MoveSitePointer(ProcessRecord* process);
void D_ARMCTL_GetSitePointer(ProcessRecord* process, f32* xy);
void D_ARMCTL_SetSitePointer(ProcessRecord* process, const f32* xy);
void D_ARMCTL_UpdateRandomSite(ProcessRecord* process);
void D_ARMCTL_MoveRandomSitePointer(ProcessRecord* process);
// The pointer's move along one axis for a stick byte (128 the centre).
f32 D_ARMCTL_StickStep(u8 v);
f32 D_ARMCTL_GetArmRange(ProcessRecord* process, const ArmSlot* slot);
f32 D_ARMCTL_GetEquipArmRange(ProcessRecord* process);
f32 D_ARMCTL_GetCurrentArmRange(ProcessRecord* process);

// ---- use and costs ----
void D_ARMCTL_ShotArm(ProcessRecord* process, ArmSlot* slot);
s32 D_ARMCTL_GetCostAp(ProcessRecord* process, const ArmSlot* slot);
s32 D_ARMCTL_GetShotAp_DoubleGun(ProcessRecord* process);
s32 D_ARMCTL_EnableAction(ProcessRecord* process, s32 index, s32* ap);

// ---- projectiles ----
void D_ARMCTL_InitializeProjectile(ProcessRecord* process);
void D_ARMCTL_InitProjectile(ArmProjectile* p);
// The velocity is per frame, while the launch solvers work per second, so a solved velocity has to
// be divided by 60 first. A slot index outside 0-2 is ignored.
void D_ARMCTL_RegistProjectile(ProcessRecord* process, s32 queryKind, s32 slot, const RwV3d* start,
                               const RwV3d* velocity);
void D_ARMCTL_UpdateProjectiles(ProcessRecord* process);
void D_ARMCTL_UpdateTransProjectile(ProcessRecord* process, ArmProjectile* p);
void D_ARMCTL_GetEmitPosition(RwV3d* out, ProcessRecord* process, const ArmSlot* slot);
// Despite the name, the result is a full launch velocity in units per second, not a unit vector.
void D_ARMCTL_GetEmitDirection(RwV3d* out, ProcessRecord* process, const ArmSlot* slot, s32 site);
// Launch velocities for a speed: solution 0 the flatter path, 1 the steeper; frames may be null.
void D_ARMCTL_GetVVAFFAV(RwV3d* out, s32* frames, const RwV3d* from, const RwV3d* to, f32 speed, f32 gravity);
// Solves for the speed instead of the angle. The elevation is in degrees; the result is a zero
// velocity with 0 frames when no course can be computed.
void D_ARMCTL_GetVVAFFEA(RwV3d* out, s32* frames, const RwV3d* from, const RwV3d* to, f32 elevation, f32 gravity);
void D_ARMCTL_SetFrame(RwFrame* frame, const RwV3d* p, const RwV3d* dir);
void D_ARMCTL_UpdateFrame(RwFrame* frame, const RwV3d* p, const RwV3d* dir);
void D_ARMCTL_GetEffectSignalCB2(u16 signal, u16 sub, void* process);
// Parameters of a slot's projectile.
f32 D_ARMCTL_GetGravity(const ArmSlot* slot);
f32 D_ARMCTL_GetPrjRadius(const ArmSlot* slot);
// 0 means the shot damages the enemy it meets; another value marks a bomb that bursts, and 1 a gun
// shot that does.
s32 D_ARMCTL_GetPrjTypeDirect(const ArmSlot* slot);
f32 D_ARMCTL_GetPrjBurstArea(const ArmSlot* slot);
s32 D_ARMCTL_GetPrjLife(const ArmSlot* slot);
s32 D_ARMCTL_GetPrjFrameType(const ArmSlot* slot);
s32 D_ARMCTL_GetPrjEffID(const ArmSlot* slot);
void* D_ARMCTL_GetPrjEffIns(const ArmSlot* slot);
void* D_ARMCTL_GetPrjCliEffIns(const ArmSlot* slot);
void* D_ARMCTL_GetMazEffIns(const ArmSlot* slot);
void* D_ARMCTL_GetMaz2EffIns(const ArmSlot* slot);
s32 D_ARMCTL_GetKnockBack(const ArmSlot* slot);

// ---- hits ----
s32 D_ARMCTL_UpdateTrans(ProcessRecord* process, ArmProjectile* p, const RwV3d* end, f32* t);
struct RpCollisionPrimitive;
struct RpCollisionHit;
void D_ARMCTL_BulletHitWorldCallBack(CollisQuery* q, RpCollisionPrimitive* isect, RpCollisionHit* tri, f32 distance);
// The caller fills in the query's shape, ends and callback beforehand; the result is 1 when a hit
// is held in it.
s32 D_ARMCTL_HitCheck(ProcessRecord* process, CollisQuery* q, s32 extra);
void D_ARMCTL_HitTarget(ProcessRecord* process, ArmProjectile* p, CollisQuery* q);
// For an enemy, dir is written even when the result is 0.
s32 D_ARMCTL_InBurstRange(const BtlTarget* target, const RwV3d* c, s32* dir, f32 radius);
void D_ARMCTL_Burst(ProcessRecord* process, ArmProjectile* p, CollisQuery* q);
void D_ARMCTL_RegistBulletEffect(ProcessRecord* process, ArmProjectile* p, const RwV3d* pos, const RwV3d* n);
void D_ARMCTL_BreakWallProjection(ProcessRecord* process, ArmSlot* slot, const CollisQuery* q);

// ---- swords ----
void D_ARMCTL_SwordWork(ArmSlot* slot);
void D_ARMCTL_UpdateSwordFocus(ArmSlot* slot);

// ---- rounds ----
s32 D_ARMCTL_ValuableReloadGun(const ArmSlot* slot);
void D_ARMCTL_ReloadGun(ProcessRecord* process, ArmSlot* slot);
void D_ARMCTL_LoadBullet(ProcessRecord* process, ArmSlot* slot, s32 rounds);
s32 D_ARMCTL_GetBulletNum(const ArmSlot* slot);
void D_ARMCTL_SubBulletNum(ArmSlot* slot, s32 n);
s32 D_ARMCTL_GetCurrentGunBulletNum();
void D_ARMCTL_LoadCurrentGunBulletMax();
// The readied weapon is a gun with no rounds loaded.
s32 D_ARMCTL_CurrentGunIsEmpty();

// Vector unit 1 of the virtual console: 16 KB of data memory, 16 KB of micro memory, and microprograms
// that are C++ routines.
//
// The system carries its VU1 microprograms as data and loads them with VIF MPG codes. Their
// instruction streams are not part of this system, so a program here is a blob whose first two
// instruction pairs are a signature:
//
//   pair 0: lower word VU1_SIGNATURE_MAGIC ('VOST'), upper word = vu1_program_id(name)
//   pair 1: lower word = the program's length in instruction pairs, upper word 0
//   pairs 2..length-1: zero filler (so the blob has the size the real program has)
//
// Starting VU1 (VIF MSCAL/MSCALF at instruction address A) finds the signature at or below A (the
// program A lies in), looks its id up in the registry and calls the routine with the entry offset
// A - program start. MSCNT calls it again at the offset the routine returned last time. An address
// with no registered program behind it gives a "vost: vu1: ..." message and runs nothing.
//
// Writing a routine:
//
//   static u32 my_prog(Vu1Run& run) {
//     u32 n = run.itop;                       // what VIF ITOP passed
//     f32 v[4]; vu1_loadf(run.top, v);        // the input batch (TOP, VIF double buffer)
//     vu1_store_giftag(out_addr, ...);        // ... build a GIF packet in data memory
//     vu1_store(out_addr + 1, qw);            //     (vu1_qw(addr) gives a quadword, wrapping)
//     vu1_xgkick(out_addr);                   // PATH1: the GIF packet at out_addr goes to the GS
//     return 0;                               // entry offset for the next MSCNT
//   }
//   vu1_register_program("myprog", my_prog);  // once, before the program is started
//
// and the engine loads it with the bytes of vu1_program_chunk("myprog", pairs, 0): a DMA chunk that
// starts with a RET tag whose upper half holds the MPG code(s), ready to be called from a VIF1 chain.
// Routines run synchronously inside the VIF code that started them; they must only use data memory
// (addresses wrap at 1024 quadwords) and vu1_xgkick.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "platform/types.h"

constexpr u32 VU1_MEM_SIZE = 0x4000;
constexpr u32 VU1_SIGNATURE_MAGIC = 0x54534F56u;  // "VOST"

struct Vu1Run {
  u32 start;     // instruction address of the program's first pair in micro memory
  u32 entry;     // instruction offset the program was started at, from `start`
  u32 top;       // VIF1 TOP (quadword address of the current input batch)
  u32 itop;      // VIF1 ITOP
  u32 id;        // the program id
};
using Vu1Routine = u32 (*)(Vu1Run& run);

u32 vu1_program_id(const char* name);  // FNV-1a of the name
// Registers (or replaces) the routine for a program name. Returns the id.
u32 vu1_register_program(const char* name, Vu1Routine routine);
// The bytes of a loadable program chunk: RET tag (with MPG codes in its upper half when they fit,
// else NOPs and MPG codes at the head of the data), then the MPG payloads. `pairs` >= 2 is the
// program size in instruction pairs; `load_addr` the instruction address it is loaded at.
std::vector<u8> vu1_program_chunk(const char* name, u32 pairs, u32 load_addr = 0);

void vu1_reset();
u8* vu1_data_mem();
u8* vu1_micro_mem();
// The data memory itself; routines go through the accessors below, which are inline because a
// routine makes several of these calls for every vertex.
namespace vu1_detail {
alignas(16) extern u8 g_data[VU1_MEM_SIZE];
}
// Quadword `qaddr` of data memory (wrapping at 1024).
inline u8* vu1_qw(u32 qaddr) { return vu1_detail::g_data + (qaddr & 0x3FF) * 16; }
// Quadword loads and stores for routines (addresses wrap at 1024 quadwords).
inline void vu1_load(u32 qaddr, u32 out[4]) { std::memcpy(out, vu1_qw(qaddr), 16); }
inline void vu1_store(u32 qaddr, const u32 in[4]) { std::memcpy(vu1_qw(qaddr), in, 16); }
inline void vu1_loadf(u32 qaddr, f32 out[4]) { std::memcpy(out, vu1_qw(qaddr), 16); }
inline void vu1_storef(u32 qaddr, const f32 in[4]) { std::memcpy(vu1_qw(qaddr), in, 16); }
// A GIF tag at qaddr: nloop, eop, PRIM (written when `pre`), flag (0 PACKED, 1 REGLIST, 2 IMAGE),
// nreg and the register descriptors (4 bits each, first register lowest).
void vu1_store_giftag(u32 qaddr, u32 nloop, bool eop, bool pre, u32 prim, u32 flg, u32 nreg, u64 regs);
// Starting and continuing (called by VIF1).
void vu1_set_top(u32 top, u32 itop);
void vu1_start(u32 instr_addr);
void vu1_continue();
// PATH1 from a routine.
void vu1_xgkick(u32 qaddr);
// Number of programs run since the reset (tests).
u64 vu1_runs();
// VPU-STAT as the EE reads it: VU1 is never busy after a start here, so this is 0.
u32 vu_vpu_stat();
// The vector units' FBRST (reset bits 0x2 VU0, 0x200 VU1).
void vu_write_fbrst(u32 value);

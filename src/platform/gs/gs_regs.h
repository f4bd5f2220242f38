// The GS's general registers by name: where each field of a register word lies, and builders that
// put a whole word together from its fields. The register addresses are GsReg in gs.h.
//
// A builder takes its fields in the order they lie in the word, low bits first, and cuts every value
// to its field's width, so a value never spills into its neighbour. A field (GsField) reads, places
// and replaces one field of a word, for code that keeps a register word and changes a part of it.
#pragma once
#include <bit>

#include "platform/gs/gs.h"

struct GsField {
  u32 lo, n;  // lowest bit and width
  constexpr u64 ones() const { return n >= 64 ? ~u64(0) : (u64(1) << n) - 1; }
  constexpr u64 mask() const { return ones() << lo; }
  // The value placed at the field's position.
  constexpr u64 operator()(u64 v) const { return (v & ones()) << lo; }
  constexpr u32 of(u64 word) const { return u32((word >> lo) & ones()); }
  constexpr u64 set(u64 word, u64 v) const { return (word & ~mask()) | (*this)(v); }
};

// A register of a drawing context: context 2's address is the one after context 1's.
constexpr u32 gs_ctx_reg(u32 reg1, bool context2) { return reg1 + (context2 ? 1 : 0); }

// ---- PRIM (and PRMODE, which holds the same attribute bits) ----
enum GsPrimType : u32 {
  GS_PRIM_POINT = 0, GS_PRIM_LINE = 1, GS_PRIM_LINESTRIP = 2, GS_PRIM_TRIANGLE = 3,
  GS_PRIM_TRISTRIP = 4, GS_PRIM_TRIFAN = 5, GS_PRIM_SPRITE = 6,
};
struct GsPrim {
  static constexpr GsField PRIM{0, 3}, IIP{3, 1}, TME{4, 1}, FGE{5, 1}, ABE{6, 1}, AA1{7, 1}, FST{8, 1},
      CTXT{9, 1}, FIX{10, 1};
  // The attribute bits alone, to be or-ed with a primitive type.
  static constexpr u64 iip = u64(1) << 3, tme = u64(1) << 4, fge = u64(1) << 5, abe = u64(1) << 6,
                       aa1 = u64(1) << 7, fst = u64(1) << 8, ctxt = u64(1) << 9, fix = u64(1) << 10;
};
constexpr u64 gs_prim(u32 type, u32 iip = 0, u32 tme = 0, u32 fge = 0, u32 abe = 0, u32 aa1 = 0, u32 fst = 0,
                      u32 ctxt = 0, u32 fix = 0) {
  return GsPrim::PRIM(type) | GsPrim::IIP(iip) | GsPrim::TME(tme) | GsPrim::FGE(fge) | GsPrim::ABE(abe) |
         GsPrim::AA1(aa1) | GsPrim::FST(fst) | GsPrim::CTXT(ctxt) | GsPrim::FIX(fix);
}

// ---- Vertex registers ----
struct GsRgbaq {
  static constexpr GsField R{0, 8}, G{8, 8}, B{16, 8}, A{24, 8}, Q{32, 32};
};
constexpr u64 gs_rgbaq(u32 r, u32 g, u32 b, u32 a, f32 q = 1.0f) {
  return GsRgbaq::R(r) | GsRgbaq::G(g) | GsRgbaq::B(b) | GsRgbaq::A(a) | GsRgbaq::Q(std::bit_cast<u32>(q));
}
struct GsSt {
  static constexpr GsField S{0, 32}, T{32, 32};
};
constexpr u64 gs_st(f32 s, f32 t) { return GsSt::S(std::bit_cast<u32>(s)) | GsSt::T(std::bit_cast<u32>(t)); }
// Texel coordinates in 10.4 fixed point.
struct GsUv {
  static constexpr GsField U{0, 14}, V{16, 14};
};
constexpr u64 gs_uv(u32 u, u32 v) { return GsUv::U(u) | GsUv::V(v); }
// Window coordinates in 12.4 fixed point.
struct GsXyz {
  static constexpr GsField X{0, 16}, Y{16, 16}, Z{32, 32};
};
constexpr u64 gs_xyz(u32 x, u32 y, u32 z) { return GsXyz::X(x) | GsXyz::Y(y) | GsXyz::Z(z); }
struct GsXyzf {
  static constexpr GsField X{0, 16}, Y{16, 16}, Z{32, 24}, F{56, 8};
};
constexpr u64 gs_xyzf(u32 x, u32 y, u32 z, u32 f) { return GsXyzf::X(x) | GsXyzf::Y(y) | GsXyzf::Z(z) | GsXyzf::F(f); }
struct GsFog {
  static constexpr GsField F{56, 8};
};
constexpr u64 gs_fog(u32 f) { return GsFog::F(f); }

// ---- Texture ----
enum GsTfx : u32 { GS_TFX_MODULATE = 0, GS_TFX_DECAL = 1, GS_TFX_HIGHLIGHT = 2, GS_TFX_HIGHLIGHT2 = 3 };
struct GsTex0 {
  static constexpr GsField TBP0{0, 14}, TBW{14, 6}, PSM{20, 6}, TW{26, 4}, TH{30, 4}, TCC{34, 1}, TFX{35, 2},
      CBP{37, 14}, CPSM{51, 4}, CSM{55, 1}, CSA{56, 5}, CLD{61, 3};
};
constexpr u64 gs_tex0(u32 tbp0, u32 tbw, u32 psm, u32 tw, u32 th, u32 tcc, u32 tfx, u32 cbp = 0, u32 cpsm = 0,
                      u32 csm = 0, u32 csa = 0, u32 cld = 0) {
  return GsTex0::TBP0(tbp0) | GsTex0::TBW(tbw) | GsTex0::PSM(psm) | GsTex0::TW(tw) | GsTex0::TH(th) |
         GsTex0::TCC(tcc) | GsTex0::TFX(tfx) | GsTex0::CBP(cbp) | GsTex0::CPSM(cpsm) | GsTex0::CSM(csm) |
         GsTex0::CSA(csa) | GsTex0::CLD(cld);
}
// TEX2: the CLUT part of TEX0 alone.
struct GsTex2 {
  static constexpr GsField PSM{20, 6}, CBP{37, 14}, CPSM{51, 4}, CSM{55, 1}, CSA{56, 5}, CLD{61, 3};
};
constexpr u64 gs_tex2(u32 psm, u32 cbp, u32 cpsm, u32 csm, u32 csa, u32 cld) {
  return GsTex2::PSM(psm) | GsTex2::CBP(cbp) | GsTex2::CPSM(cpsm) | GsTex2::CSM(csm) | GsTex2::CSA(csa) |
         GsTex2::CLD(cld);
}
enum GsFilter : u32 {
  GS_NEAREST = 0, GS_LINEAR = 1, GS_NEAREST_MIPMAP_NEAREST = 2, GS_NEAREST_MIPMAP_LINEAR = 3,
  GS_LINEAR_MIPMAP_NEAREST = 4, GS_LINEAR_MIPMAP_LINEAR = 5,
};
struct GsTex1 {
  static constexpr GsField LCM{0, 1}, MXL{2, 3}, MMAG{5, 1}, MMIN{6, 3}, MTBA{9, 1}, L{19, 2}, K{32, 12};
};
constexpr u64 gs_tex1(u32 lcm, u32 mxl, u32 mmag, u32 mmin, u32 mtba, u32 l, u32 k) {
  return GsTex1::LCM(lcm) | GsTex1::MXL(mxl) | GsTex1::MMAG(mmag) | GsTex1::MMIN(mmin) | GsTex1::MTBA(mtba) |
         GsTex1::L(l) | GsTex1::K(k);
}
// MIPTBP1 holds levels 1 to 3, MIPTBP2 levels 4 to 6: a base pointer and a buffer width each.
struct GsMiptbp {
  static constexpr GsField TBP1{0, 14}, TBW1{14, 6}, TBP2{20, 14}, TBW2{34, 6}, TBP3{40, 14}, TBW3{54, 6};
  // Level k (0 to 2) of the register.
  static constexpr GsField tbp(u32 k) { return GsField{20 * k, 14}; }
  static constexpr GsField tbw(u32 k) { return GsField{20 * k + 14, 6}; }
};
constexpr u64 gs_miptbp(u32 tbp1, u32 tbw1, u32 tbp2, u32 tbw2, u32 tbp3, u32 tbw3) {
  return GsMiptbp::TBP1(tbp1) | GsMiptbp::TBW1(tbw1) | GsMiptbp::TBP2(tbp2) | GsMiptbp::TBW2(tbw2) |
         GsMiptbp::TBP3(tbp3) | GsMiptbp::TBW3(tbw3);
}
enum GsWrapMode : u32 { GS_REPEAT = 0, GS_CLAMP = 1, GS_REGION_CLAMP = 2, GS_REGION_REPEAT = 3 };
struct GsClamp {
  static constexpr GsField WMS{0, 2}, WMT{2, 2}, MINU{4, 10}, MAXU{14, 10}, MINV{24, 10}, MAXV{34, 10};
};
constexpr u64 gs_clamp(u32 wms, u32 wmt, u32 minu, u32 maxu, u32 minv, u32 maxv) {
  return GsClamp::WMS(wms) | GsClamp::WMT(wmt) | GsClamp::MINU(minu) | GsClamp::MAXU(maxu) | GsClamp::MINV(minv) |
         GsClamp::MAXV(maxv);
}
struct GsTexa {
  static constexpr GsField TA0{0, 8}, AEM{15, 1}, TA1{32, 8};
};
constexpr u64 gs_texa(u32 ta0, u32 aem, u32 ta1) { return GsTexa::TA0(ta0) | GsTexa::AEM(aem) | GsTexa::TA1(ta1); }
struct GsTexclut {
  static constexpr GsField CBW{0, 6}, COU{6, 6}, COV{12, 10};
};
constexpr u64 gs_texclut(u32 cbw, u32 cou, u32 cov) { return GsTexclut::CBW(cbw) | GsTexclut::COU(cou) | GsTexclut::COV(cov); }

// ---- Drawing environment ----
struct GsXyoffset {
  static constexpr GsField OFX{0, 16}, OFY{32, 16};
};
// The offset in 12.4 fixed point.
constexpr u64 gs_xyoffset(u32 ofx, u32 ofy) { return GsXyoffset::OFX(ofx) | GsXyoffset::OFY(ofy); }
struct GsScissor {
  static constexpr GsField SCAX0{0, 11}, SCAX1{16, 11}, SCAY0{32, 11}, SCAY1{48, 11};
};
constexpr u64 gs_scissor(u32 x0, u32 x1, u32 y0, u32 y1) {
  return GsScissor::SCAX0(x0) | GsScissor::SCAX1(x1) | GsScissor::SCAY0(y0) | GsScissor::SCAY1(y1);
}
// Blend selectors: the colour (Cs, Cd, 0) of A, B and D, and the alpha (As, Ad, FIX) of C.
enum GsBlendColour : u32 { GS_BLEND_CS = 0, GS_BLEND_CD = 1, GS_BLEND_ZERO = 2 };
enum GsBlendAlpha : u32 { GS_BLEND_AS = 0, GS_BLEND_AD = 1, GS_BLEND_FIX = 2 };
struct GsAlpha {
  static constexpr GsField A{0, 2}, B{2, 2}, C{4, 2}, D{6, 2}, FIX{32, 8};
};
// (A - B) * C / 128 + D
constexpr u64 gs_alpha(u32 a, u32 b, u32 c, u32 d, u32 fix = 0) {
  return GsAlpha::A(a) | GsAlpha::B(b) | GsAlpha::C(c) | GsAlpha::D(d) | GsAlpha::FIX(fix);
}
enum GsAlphaTest : u32 {
  GS_ATST_NEVER = 0, GS_ATST_ALWAYS = 1, GS_ATST_LESS = 2, GS_ATST_LEQUAL = 3, GS_ATST_EQUAL = 4,
  GS_ATST_GEQUAL = 5, GS_ATST_GREATER = 6, GS_ATST_NOTEQUAL = 7,
};
enum GsAlphaFail : u32 { GS_AFAIL_KEEP = 0, GS_AFAIL_FB_ONLY = 1, GS_AFAIL_ZB_ONLY = 2, GS_AFAIL_RGB_ONLY = 3 };
enum GsDepthTest : u32 { GS_ZTST_NEVER = 0, GS_ZTST_ALWAYS = 1, GS_ZTST_GEQUAL = 2, GS_ZTST_GREATER = 3 };
struct GsTest {
  static constexpr GsField ATE{0, 1}, ATST{1, 3}, AREF{4, 8}, AFAIL{12, 2}, DATE{14, 1}, DATM{15, 1}, ZTE{16, 1},
      ZTST{17, 2};
};
constexpr u64 gs_test(u32 ate, u32 atst, u32 aref, u32 afail, u32 date, u32 datm, u32 zte, u32 ztst) {
  return GsTest::ATE(ate) | GsTest::ATST(atst) | GsTest::AREF(aref) | GsTest::AFAIL(afail) | GsTest::DATE(date) |
         GsTest::DATM(datm) | GsTest::ZTE(zte) | GsTest::ZTST(ztst);
}
struct GsFrame {
  static constexpr GsField FBP{0, 9}, FBW{16, 6}, PSM{24, 6}, FBMSK{32, 32};
};
constexpr u64 gs_frame(u32 fbp, u32 fbw, u32 psm, u32 fbmsk = 0) {
  return GsFrame::FBP(fbp) | GsFrame::FBW(fbw) | GsFrame::PSM(psm) | GsFrame::FBMSK(fbmsk);
}
// PSM is the low four bits of the depth format (PSMZ32 0x30 is 0).
struct GsZbuf {
  static constexpr GsField ZBP{0, 9}, PSM{24, 4}, ZMSK{32, 1};
};
constexpr u64 gs_zbuf(u32 zbp, u32 psm, u32 zmsk = 0) { return GsZbuf::ZBP(zbp) | GsZbuf::PSM(psm) | GsZbuf::ZMSK(zmsk); }
struct GsFogcol {
  static constexpr GsField FCR{0, 8}, FCG{8, 8}, FCB{16, 8};
};
constexpr u64 gs_fogcol(u32 r, u32 g, u32 b) { return GsFogcol::FCR(r) | GsFogcol::FCG(g) | GsFogcol::FCB(b); }
// One-bit switches: DTHE, COLCLAMP, PABE, FBA, PRMODECONT.
constexpr u64 gs_dthe(u32 on) { return on & 1; }
constexpr u64 gs_colclamp(u32 clamp) { return clamp & 1; }
constexpr u64 gs_pabe(u32 on) { return on & 1; }
constexpr u64 gs_fba(u32 on) { return on & 1; }
constexpr u64 gs_prmodecont(u32 from_prim) { return from_prim & 1; }

// ---- Transfers ----
struct GsBitbltbuf {
  static constexpr GsField SBP{0, 14}, SBW{16, 6}, SPSM{24, 6}, DBP{32, 14}, DBW{48, 6}, DPSM{56, 6};
};
constexpr u64 gs_bitbltbuf(u32 sbp, u32 sbw, u32 spsm, u32 dbp, u32 dbw, u32 dpsm) {
  return GsBitbltbuf::SBP(sbp) | GsBitbltbuf::SBW(sbw) | GsBitbltbuf::SPSM(spsm) | GsBitbltbuf::DBP(dbp) |
         GsBitbltbuf::DBW(dbw) | GsBitbltbuf::DPSM(dpsm);
}
struct GsTrxpos {
  static constexpr GsField SSAX{0, 11}, SSAY{16, 11}, DSAX{32, 11}, DSAY{48, 11}, DIR{59, 2};
};
constexpr u64 gs_trxpos(u32 ssax, u32 ssay, u32 dsax, u32 dsay, u32 dir = 0) {
  return GsTrxpos::SSAX(ssax) | GsTrxpos::SSAY(ssay) | GsTrxpos::DSAX(dsax) | GsTrxpos::DSAY(dsay) |
         GsTrxpos::DIR(dir);
}
struct GsTrxreg {
  static constexpr GsField RRW{0, 12}, RRH{32, 12};
};
constexpr u64 gs_trxreg(u32 w, u32 h) { return GsTrxreg::RRW(w) | GsTrxreg::RRH(h); }
enum GsTransferDir : u32 { GS_XDIR_HOST_TO_LOCAL = 0, GS_XDIR_LOCAL_TO_HOST = 1, GS_XDIR_LOCAL_TO_LOCAL = 2 };
constexpr u64 gs_trxdir(u32 xdir) { return xdir & 3; }

// ---- Privileged registers the engine composes (the addresses are in gs.h) ----
struct GsPmode {
  static constexpr GsField EN1{0, 1}, EN2{1, 1}, CRTMD{2, 3}, MMOD{5, 1}, AMOD{6, 1}, SLBG{7, 1}, ALP{8, 8};
};
struct GsDispfb {
  static constexpr GsField FBP{0, 9}, FBW{9, 6}, PSM{15, 5}, DBX{32, 11}, DBY{43, 11};
};
struct GsDisplay {
  static constexpr GsField DX{0, 12}, DY{12, 11}, MAGH{23, 4}, MAGV{27, 2}, DW{32, 12}, DH{44, 11};
};

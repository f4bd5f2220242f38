/*
 * Checks the matrix, vector and bounding box functions against results worked out by hand, on an
 * engine the fixture has opened. Many matrices are assembled with chosen flags, because some
 * functions pick their path from the flags word rather than from the axes, and a test can then
 * make the two disagree. Vectors transform as rows: a point's x, y and z weight right, up and at,
 * and pos is added. Failing calls are judged by their return value and by TakeError, which also
 * clears the error so that it cannot show up in a later check.
 */
#include <cmath>
#include <cstring>

#include "engine_fixture.h"

class MatrixTest : public EngineTest {};

namespace {

// Flags are stored as given and never derived from the axes, so a caller may state flags that
// contradict the values. The initialiser zeroes the members not assigned here, which the tests
// that compare whole matrices with memcmp rely on.
RwMatrix make(RwV3d r, RwV3d u, RwV3d a, RwV3d p, RwUInt32 flags) {
  RwMatrix m{};
  m.right = r;
  m.up = u;
  m.at = a;
  m.pos = p;
  m.flags = flags;
  return m;
}

// An eps of 0 demands exact equality, used where the arithmetic involves small whole numbers only.
void expectNear(const RwV3d& a, const RwV3d& b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

void expectIdentity(const RwMatrix& m, float eps = 1e-5f) {
  expectNear(m.right, {1, 0, 0}, eps);
  expectNear(m.up, {0, 1, 0}, eps);
  expectNear(m.at, {0, 0, 1}, eps);
  expectNear(m.pos, {0, 0, 0}, eps);
}

}  // namespace

TEST_F(MatrixTest, CreateGivesTheFlaggedIdentity) {
  RwMatrix* m = RwMatrixCreate();
  ASSERT_NE(m, nullptr);
  expectIdentity(*m, 0);
  EXPECT_EQ(m->flags, 0x20003u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(m) % 16, 0u);
  EXPECT_TRUE(RwMatrixDestroy(m));
}

TEST_F(MatrixTest, RotationAboutZ) {
  RwMatrix m;
  RwMatrixSetIdentity(&m);
  RwV3d z{0, 0, 1};
  RwMatrixRotate(&m, &z, 90.0f, rwCOMBINEREPLACE);
  EXPECT_EQ(m.flags, 3u);
  RwV3d x{1, 0, 0}, out;
  // The x axis maps to the right row, which the quarter turn has made (0, 1, 0).
  RwV3dTransformPoint(&out, &x, &m);
  expectNear(out, {0, 1, 0});
  // Post-concatenating a translation then applies it after the rotation.
  RwV3d t{1, 2, 3};
  RwMatrixTranslate(&m, &t, rwCOMBINEPOSTCONCAT);
  RwV3dTransformPoint(&out, &x, &m);
  expectNear(out, {1, 3, 3});
  // A vector has no position, so the translation that moved the point to (1, 3, 3) drops out.
  RwV3dTransformVector(&out, &x, &m);
  expectNear(out, {0, 1, 0});
  // A zero axis leaves a zero rotation axis: the result is still returned.
  RwV3d zero{0, 0, 0};
  // The call records an error yet returns its matrix, unlike RwMatrixTranslate, which returns null
  // for a combine value out of range.
  EXPECT_EQ(RwMatrixRotate(&m, &zero, 30.0f, RwOpCombineType(9)), &m);
  EXPECT_EQ(TakeError().errorCode, E_RW_BADPARAM);
}

TEST_F(MatrixTest, InversionShortCutsAndGeneralCase) {
  // Flags are trusted: an identity-flagged matrix inverts to an exact copy.
  RwMatrix odd = make({2, 0, 0}, {0, 3, 0}, {0, 0, 4}, {5, 6, 7}, 0x20003);
  RwMatrix inv;
  RwMatrixInvert(&inv, &odd);
  // The axes really scale by 2, 3 and 4, so a computed inverse would start with 0.5. Byte equality
  // proves that only the flags were consulted.
  EXPECT_EQ(std::memcmp(&inv, &odd, sizeof(RwMatrix)), 0);

  // A rigid transform inverts by transposition.
  RwMatrix rot;
  RwMatrixSetIdentity(&rot);
  RwV3d z{0, 0, 1}, p{1, 2, 3};
  RwMatrixRotate(&rot, &z, 90.0f, rwCOMBINEREPLACE);
  RwMatrixTranslate(&rot, &p, rwCOMBINEPOSTCONCAT);
  // The short cut under test depends on these flags, so the test stops here if rotating and
  // translating lost them.
  ASSERT_EQ(rot.flags, 3u);
  RwMatrixInvert(&inv, &rot);
  EXPECT_EQ(inv.flags, 3u);
  RwMatrix prod;
  RwMatrixMultiply(&prod, &rot, &inv);
  // The inverse must also turn the offset back: (1, 2, 3) becomes (-2, 1, -3), which cancels pos
  // in the product.
  expectIdentity(prod);

  // The general inverse of a scaled, sheared matrix.
  RwMatrix g = make({2, 0.5f, 0}, {0, 3, 0}, {1, 0, 4}, {5, -6, 7}, 0);
  // The determinant is 2 * 3 * 4 = 24, since the 0.5 shear meets a zero cofactor.
  RwMatrixInvert(&inv, &g);
  EXPECT_EQ(inv.flags, 0u);
  RwMatrixMultiply(&prod, &g, &inv);
  expectIdentity(prod, 1e-5f);

  // A determinant of exactly zero keeps the adjugate unscaled.
  RwMatrix sing = make({1, 2, 3}, {2, 4, 6}, {0, 0, 1}, {0, 0, 0}, 0);
  RwMatrixInvert(&inv, &sing);
  // Up is twice right, so the determinant is 0 and there is nothing to divide by. The cofactors
  // come out as they are: 4, -2 and 0.
  EXPECT_EQ(inv.right.x, 4.0f * 1.0f - 6.0f * 0.0f);
  EXPECT_EQ(inv.right.y, -(2.0f * 1.0f - 3.0f * 0.0f));
  EXPECT_EQ(inv.right.z, 2.0f * 6.0f - 3.0f * 4.0f);
}

TEST_F(MatrixTest, MultiplyMayWriteIntoAnInput) {
  RwMatrix a = make({1, 2, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, 3);
  RwMatrix b = make({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {2, 0, 0}, 0x20003);
  RwMatrix ref;
  MatrixMultiply(&ref, &a, &b);
  RwMatrix c = a;
  // Output and first input are the same matrix. Writing right.x before right.y was computed would
  // spoil the second sum, so the result is held against a product written to a separate matrix.
  RwMatrixMultiply(&c, &c, &b);
  expectNear(c.right, ref.right, 0);
  expectNear(c.pos, ref.pos, 0);
  // The product keeps the flag bits both inputs carry: 3 and 0x20003 share 3.
  EXPECT_EQ(c.flags, 3u);
  // This is 1 * (0, 1, 0) + 2 * (-1, 0, 0). Although b is flagged as identity, its axes are still
  // multiplied in.
  expectNear(ref.right, {-2, 1, 0}, 0);
  expectNear(ref.pos, {1, 1, 1}, 0);
}

TEST_F(MatrixTest, CombineValuesOutOfRangeLeaveTheMatrix) {
  RwMatrix m = make({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {4, 5, 6}, 3);
  RwMatrix before = m;
  RwV3d t{1, 1, 1};
  EXPECT_EQ(RwMatrixTranslate(&m, &t, RwOpCombineType(7)), nullptr);
  EXPECT_EQ(TakeError().errorCode, E_RW_BADPARAM);
  EXPECT_EQ(RwMatrixScale(&m, &t, RwOpCombineType(3)), nullptr);
  EXPECT_EQ(RwMatrixTransform(&m, &before, RwOpCombineType(-1)), nullptr);
  TakeError();
  // The comparison covers the flags too, so a refused call may not even reclassify the matrix.
  EXPECT_EQ(std::memcmp(&m, &before, sizeof(m)), 0);
}

TEST_F(MatrixTest, ScaleAndTranslateForms) {
  RwMatrix m = make({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, 0x20003);
  RwV3d s{2, 3, 4};
  // Scaling after the matrix also scales its position, here from (1, 1, 1) to (2, 3, 4).
  RwMatrixScale(&m, &s, rwCOMBINEPOSTCONCAT);
  expectNear(m.pos, {2, 3, 4}, 0);
  EXPECT_EQ(m.flags, 0u);
  // Scaling before the matrix multiplies the axes only: right goes from 2 to 4 and at from 4 to
  // 16, while pos stays.
  RwMatrixScale(&m, &s, rwCOMBINEPRECONCAT);
  expectNear(m.right, {4, 0, 0}, 0);
  expectNear(m.at, {0, 0, 16}, 0);
  RwV3d t{1, 0, 0};
  RwMatrixTranslate(&m, &t, rwCOMBINEPRECONCAT);  // along the scaled right axis
  // One unit along right, now (4, 0, 0), takes pos.x from 2 to 6.
  expectNear(m.pos, {6, 3, 4}, 0);
  RwMatrixTranslate(&m, &t, rwCOMBINEREPLACE);
  expectNear(m.right, {1, 0, 0}, 0);
  expectNear(m.pos, {1, 0, 0}, 0);
  EXPECT_EQ(m.flags, 3u);
}

TEST_F(MatrixTest, Classification) {
  RwMatrix m;
  RwMatrixSetIdentity(&m);
  // With the flags cleared, the classification has to come from the values.
  m.flags = 0;
  RwMatrixOptimize(&m, nullptr);
  EXPECT_EQ(m.flags, 0x20003u);
  RwMatrix s = make({2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {0, 0, 0}, 0x20003);
  RwMatrixOptimize(&s, nullptr);
  // Equal scaling keeps the axes perpendicular but not of unit length, so one of the two low bits
  // goes, along with the false identity mark.
  EXPECT_EQ(s.flags, 2u);
  RwMatrix moved = make({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}, 0);
  RwMatrixOptimize(&moved, nullptr);
  EXPECT_EQ(moved.flags, 3u);
  // The offset of 1 is too much for the engine's tolerances but lies within the 2.0 given here, so
  // the same matrix now counts as identity.
  RwMatrixTolerance loose{0.01f, 0.01f, 2.0f};
  RwMatrixOptimize(&moved, &loose);
  EXPECT_EQ(moved.flags, 0x20003u);
  RwMatrixUpdate(&moved);
  EXPECT_EQ(moved.flags, 0u);
  RwMatrixTolerance t;
  RwEngineGetMatrixTolerances(&t);
  EXPECT_FLOAT_EQ(t.Normal, 0.01f);
  EXPECT_FLOAT_EQ(_rwMatrixDeterminant(&s), 8.0f);
  // Each axis has squared length 4, and (4 - 1) squared is 9, summed over three axes.
  EXPECT_FLOAT_EQ(_rwMatrixNormalError(&s), 27.0f);
}

TEST_F(MatrixTest, OrthoNormalize) {
  // A zero up axis is rebuilt from at x right.
  RwMatrix m = make({2, 0, 0}, {0, 0, 0}, {0, 0, 3}, {1, 2, 3}, 0x20000);
  RwMatrix out;
  // The destination's own flags matter: 0x40 survives, the identity bit is dropped and 3 is added,
  // giving 0x43.
  out.flags = 0x20000 | 0x40;
  RwMatrixOrthoNormalize(&out, &m);
  expectNear(out.right, {1, 0, 0});
  expectNear(out.up, {0, 1, 0});
  expectNear(out.at, {0, 0, 1});
  expectNear(out.pos, {1, 2, 3}, 0);
  EXPECT_EQ(out.flags, 0x43u);
  // Drifted axes come back orthonormal.
  RwMatrix d = make({1, 0.05f, 0}, {0.03f, 1.02f, 0.01f}, {0, -0.02f, 0.98f}, {0, 0, 0}, 3);
  RwMatrixOrthoNormalize(&d, &d);
  EXPECT_LT(_rwMatrixNormalError(&d), 1e-10f);
  EXPECT_LT(_rwMatrixOrthogonalError(&d), 1e-10f);
  // A mirrored set of axes would pass both error checks as well. The positive determinant rules it
  // out.
  EXPECT_GT(_rwMatrixDeterminant(&d), 0.99f);
}

TEST_F(MatrixTest, VectorsAndBoxes) {
  RwV3d v{3, 0, 4}, n;
  EXPECT_FLOAT_EQ(RwV3dLength(&v), 5.0f);
  EXPECT_FLOAT_EQ(RwV3dNormalize(&n, &v), 5.0f);
  expectNear(n, {0.6f, 0, 0.8f});
  RwV3d zero{0, 0, 0};
  // The nines show that a zero input really overwrites the output with zeros.
  n = {9, 9, 9};
  EXPECT_EQ(RwV3dNormalize(&n, &zero), 0.0f);
  expectNear(n, {0, 0, 0}, 0);
  EXPECT_EQ(TakeError().errorCode, E_RW_ZEROLENGTH);
  // The underscored form returns the same 0 but records no error.
  EXPECT_EQ(_rwV3dNormalize(&n, &zero), 0.0f);
  EXPECT_EQ(TakeError().errorCode, E_RW_NOERROR);
  RwV3d pts[2] = {{1, 5, -2}, {3, -1, 0}};
  RwBBox box;
  ASSERT_EQ(RwBBoxCalculate(&box, pts, 2), &box);
  expectNear(box.sup, {3, 5, 0}, 0);
  expectNear(box.inf, {1, -1, -2}, 0);
  EXPECT_EQ(RwBBoxCalculate(&box, pts, 0), nullptr);
}

TEST_F(MatrixTest, MatrixChunks) {
  RwMatrix m = make({1, 0.01f, 0}, {0, 1, 0}, {0, 0, 1.01f}, {7, 8, 9}, 3);  // drifted
  WriteStream w;
  ASSERT_TRUE(RwMatrixStreamWrite(&m, w.s));
  std::vector<uint8_t> b = w.take();
  // Two 12-byte headers, twelve floats and the flags word: 24 + 48 + 4 = 76. The outer length is
  // therefore 64 and the inner one 52.
  ASSERT_EQ(b.size(), 76u);
  EXPECT_EQ(b[0], 0x0D);
  EXPECT_EQ(b[4], 64);
  EXPECT_EQ(b[12], 0x01);
  EXPECT_EQ(b[16], 52);
  EXPECT_EQ(b[24 + 48], 3);
  MemStream r(b);
  RwUInt32 len;
  ASSERT_TRUE(RwStreamFindChunk(r.s, rwID_MATRIX, &len, nullptr));
  RwMatrix* back = RwMatrixStreamRead(r.s, nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->flags, 3u);
  // The axes were written with a dot product of 0.01 between right and up, so the reader must have
  // straightened them.
  EXPECT_LT(_rwMatrixOrthogonalError(back), 1e-10f);
  expectNear(back->pos, {7, 8, 9}, 0);
  RwMatrixDestroy(back);
  // A truncated structure fails.
  std::vector<uint8_t> cut(b.begin(), b.begin() + 40);
  // Forty bytes hold both headers but only 16 of the 52 bytes the structure announces.
  MemStream t(cut);
  RwStreamFindChunk(t.s, rwID_MATRIX, nullptr, nullptr);
  RwMatrix into;
  EXPECT_EQ(RwMatrixStreamRead(t.s, &into), nullptr);
  EXPECT_NE(TakeError().errorCode, E_RW_NOERROR);
}

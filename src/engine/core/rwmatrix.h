// Vectors, classified affine matrices, bounding boxes, and the matrix chunk.
#pragma once
#include "engine/core/rwtypes.h"

// Declares the vector, matrix and bounding-box types of the engine core and the functions that
// work on them. Vector transforms and the matrix product have function-pointer types of their own,
// kept in two globals structs together with the matrix free list and tolerances, so an
// implementation can be swapped at run time through the two set functions. A matrix carries its
// classification in a flags word, which lets code that reads it tell a general matrix from an
// orthonormal or identity one.
struct RwStream;

struct RwV3d {
  RwReal x, y, z;
};

struct RwV2d {
  RwReal x, y;
};

// Four 16-byte rows; the right row's fourth word carries the type flags.
struct alignas(16) RwMatrix {
  RwV3d right;
  RwUInt32 flags;
  RwV3d up;
  // Filler that keeps the next row on a 16-byte boundary; the flags word does the same job in the
  // first row.
  RwUInt32 pad1;
  RwV3d at;
  RwUInt32 pad2;
  RwV3d pos;
  RwUInt32 pad3;
};

constexpr RwUInt32 rwMATRIXTYPENORMAL = 0x1;
constexpr RwUInt32 rwMATRIXTYPEORTHOGONAL = 0x2;
// Equals the normal bit 0x1 plus the orthogonal bit 0x2, so a test for it must compare the masked
// flags with 3; a nonzero result alone also matches a matrix with just one of the properties.
constexpr RwUInt32 rwMATRIXTYPEORTHONORMAL = 0x3;
constexpr RwUInt32 rwMATRIXTYPEMASK = 0x3;
// Lies outside rwMATRIXTYPEMASK: an identity matrix has flags 0x20003, and masking the type yields
// 3, the same as for a plain rotation.
constexpr RwUInt32 rwMATRIXINTERNALIDENTITY = 0x20000;

enum RwOpCombineType : RwInt32 {
  rwCOMBINEREPLACE = 0,
  rwCOMBINEPRECONCAT = 1,
  rwCOMBINEPOSTCONCAT = 2,
};

struct RwMatrixTolerance {
  RwReal Normal;
  RwReal Orthogonal;
  RwReal Identity;
};

// sup comes first in memory, so a brace initialiser fills sup before inf.
struct RwBBox {
  RwV3d sup;
  RwV3d inf;
};

// MatrixMultiply matches this type; RwMatrixMultiply returns a pointer and does not.
typedef void (*rwMatrixMultFn)(RwMatrix* dst, const RwMatrix* a, const RwMatrix* b);
typedef RwV3d* (*rwVectorMultFn)(RwV3d* out, const RwV3d* in, const RwMatrix* m);
typedef RwV3d* (*rwVectorsMultFn)(RwV3d* out, const RwV3d* in, RwInt32 count, const RwMatrix* m);

// Point and vector slots share their types, so the compiler will not notice if the two are swapped
// when they are set.
struct RwVectorGlobals {
  rwVectorMultFn multPoint;
  rwVectorsMultFn multPoints;
  rwVectorMultFn multVector;
  rwVectorsMultFn multVectors;
};

struct RwFreeList;
struct RwMatrixGlobals {
  RwFreeList* matrixFreeList;
  RwUInt32 matrixOptimizeMask;
  rwMatrixMultFn multiplyFn;
  RwMatrixTolerance tolerance;
};

RwReal RwV3dLength(const RwV3d* v);
RwReal RwV3dNormalize(RwV3d* out, const RwV3d* in);
RwReal _rwV3dNormalize(RwV3d* out, const RwV3d* in);
RwReal RwV3dDotProduct(const RwV3d* a, const RwV3d* b);
void RwV3dCrossProduct(RwV3d* out, const RwV3d* a, const RwV3d* b);
RwV3d* RwV3dTransformPoint(RwV3d* out, const RwV3d* in, const RwMatrix* m);
RwV3d* RwV3dTransformPoints(RwV3d* out, const RwV3d* in, RwInt32 count, const RwMatrix* m);
RwV3d* RwV3dTransformVector(RwV3d* out, const RwV3d* in, const RwMatrix* m);
RwV3d* RwV3dTransformVectors(RwV3d* out, const RwV3d* in, RwInt32 count, const RwMatrix* m);
RwBool _rwVectorSetMultFn(rwVectorMultFn point, rwVectorsMultFn points, rwVectorMultFn vector,
                          rwVectorsMultFn vectors);
void* _rwVectorOpen(void* instance, RwInt32 offset, RwInt32 size);
void* _rwVectorClose(void* instance, RwInt32 offset, RwInt32 size);

RwMatrix* RwMatrixCreate();
RwBool RwMatrixDestroy(RwMatrix* m);
void RwMatrixSetIdentity(RwMatrix* m);  // identity elements, flags 3 | 0x20000
RwMatrix* RwMatrixMultiply(RwMatrix* dst, const RwMatrix* a, const RwMatrix* b);
void MatrixMultiply(RwMatrix* dst, const RwMatrix* a, const RwMatrix* b);
RwMatrix* RwMatrixOrthoNormalize(RwMatrix* dst, const RwMatrix* src);
RwMatrix* RwMatrixRotateOneMinusCosineSine(RwMatrix* m, const RwV3d* unitAxis, RwReal oneMinusCosine,
                                           RwReal sine, RwOpCombineType combine);
RwMatrix* RwMatrixRotate(RwMatrix* m, const RwV3d* axis, RwReal angle, RwOpCombineType combine);
RwMatrix* RwMatrixInvert(RwMatrix* dst, const RwMatrix* src);
RwMatrix* RwMatrixScale(RwMatrix* m, const RwV3d* scale, RwOpCombineType combine);
RwMatrix* RwMatrixTranslate(RwMatrix* m, const RwV3d* translation, RwOpCombineType combine);
RwMatrix* RwMatrixTransform(RwMatrix* m, const RwMatrix* transform, RwOpCombineType combine);
RwMatrix* RwMatrixOptimize(RwMatrix* m, const RwMatrixTolerance* tolerance);
RwMatrix* RwMatrixUpdate(RwMatrix* m);
RwBool RwEngineGetMatrixTolerances(RwMatrixTolerance* tolerance);
RwBool RwEngineSetMatrixTolerances(const RwMatrixTolerance* tolerance);
RwBool _rwMatrixSetMultFn(rwMatrixMultFn multMat);
RwReal _rwMatrixDeterminant(const RwMatrix* m);
RwReal _rwMatrixNormalError(const RwMatrix* m);
RwReal _rwMatrixOrthogonalError(const RwMatrix* m);
void* _rwMatrixOpen(void* instance, RwInt32 offset, RwInt32 size);
void* _rwMatrixClose(void* instance, RwInt32 offset, RwInt32 size);

RwBBox* RwBBoxCalculate(RwBBox* box, const RwV3d* verts, RwInt32 numVerts);
RwBBox* RwBBoxInitialize(RwBBox* box, const RwV3d* v);
RwBBox* RwBBoxAddPoint(RwBBox* box, const RwV3d* v);

RwUInt32 RwMatrixStreamGetSize(const RwMatrix* m);
const RwMatrix* RwMatrixStreamWrite(const RwMatrix* m, RwStream* stream);
RwMatrix* RwMatrixStreamRead(RwStream* stream, RwMatrix* m);

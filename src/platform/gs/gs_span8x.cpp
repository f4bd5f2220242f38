// The eight-pixel span loops of gs_span8.cpp built for AVX-512 (this file alone gets its flags, see
// CMakeLists.txt): the same source and the same integers and floats, with 32 vector registers instead
// of 16, so the loops keep their state in registers. Called only where the processor has AVX-512.
// GCC 12 takes the undefined registers inside its AVX-512 intrinsics for uninitialised values.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define GS_WIDE_TABLE(name) name##X
#include "platform/gs/gs_span8.cpp"  // NOLINT(bugprone-suspicious-include)
#if GS_WIDE_SPANS && !defined(__AVX512VL__)
#error "gs_span8x.cpp is to be compiled with AVX-512 enabled"
#endif

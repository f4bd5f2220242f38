// Memo-get arguments from event data: which page is stored, with which picture, from which file.
#include <gtest/gtest.h>

#include <string>

#include "pda/m_pda_memo.h"

namespace {

// Runs M_PDA_MemoGet_Arg over plain page numbers, numbers raised by 100 that ask for the
// alternative picture, and numbers outside both ranges. Argument 107 gives page 7 with file 26,
// while 105 falls back to page 5's own picture and prints a line.
TEST(MemoArg, PagesPicturesAndFiles) {
  struct Case {
    s32 arg, ok, page, alt, file;
    const char* trace;
  } cases[] = {
      {0, 1, 0, 0, 0, ""},       {25, 1, 25, 0, 25, ""},  {107, 1, 7, 1, 26, ""}, {108, 1, 8, 1, 27, ""},
      {105, 1, 5, 0, 5, "memo argument 105: page 5 has no alternative picture"},
      {125, 1, 25, 0, 25, "memo argument 125"},
      {26, 0, -9, -9, -9, "memo argument 26 names no memo page"},
      {99, 0, -9, -9, -9, "memo argument 99 names no memo page"},
      {126, 0, -9, -9, -9, "memo argument 126"},
      {-1, 0, -9, -9, -9, "memo argument -1"},
  };
  for (const Case& c : cases) {
    // No valid result is -9, so a refused argument that still reads -9 afterwards has left all
    // three outputs untouched.
    s32 page = -9, alt = -9, file = -9;
    testing::internal::CaptureStderr();
    EXPECT_EQ(M_PDA_MemoGet_Arg(c.arg, &page, &alt, &file), c.ok) << c.arg;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(page, c.page) << c.arg;
    EXPECT_EQ(alt, c.alt) << c.arg;
    EXPECT_EQ(file, c.file) << c.arg;
    if (*c.trace)
      EXPECT_NE(err.find(std::string("vost: pda: ") + c.trace), std::string::npos) << c.arg << ": " << err;
    else
      EXPECT_EQ(err, "") << c.arg;
  }
}

}  // namespace

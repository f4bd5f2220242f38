// The status store's texts the screens show: item names and descriptions, and relation labels. They
// are Japanese (no Latin letters), and every double-byte character is a glyph of the font that prints
// it (a code the font lacks prints its fallback glyph): an item's name and description of the adventure
// font, the smallest with kanji that prints them (a quest's request on the guild's board names its item
// in it), a relation label of the system font the place panel writes it in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/st_tbl.h"
#include "ui2d/s_font.h"

namespace {

constexpr s32 kSystemFont = 0, kAdventureFont = 2;

// The characters of `text` the font lacks, and its Latin letters.
std::string faults(s32 font, const char* text) {
  std::string out;
  const u8* b = reinterpret_cast<const u8*>(text);
  const u16* dic = S_FNTUTL_sjisDicData[font];
  for (size_t i = 0; b[i]; ++i) {
    if ((b[i] >= 'A' && b[i] <= 'Z') || (b[i] >= 'a' && b[i] <= 'z')) {
      out += " latin '" + std::string(1, char(b[i])) + "'";
    } else if ((b[i] >= 0x81 && b[i] <= 0x9F) || (b[i] >= 0xE0 && b[i] <= 0xFC)) {
      if (!b[i + 1]) return out + " a cut double-byte character";
      const u16 glyph = getFontCode(font, b + i);
      if (glyph >= dic[0] || dic[1 + glyph] != u16(b[i] << 8 | b[i + 1]))
        out += " 0x" + std::to_string(b[i] << 8 | b[i + 1]);
      ++i;
    }
  }
  return out;
}

TEST(StoreTexts, AreJapaneseInGlyphsOfTheirFonts) {
  struct List {
    const char* what;
    const char* const* texts;
    s32 count, font;
  };
  const List kLists[] = {
      {"item name", ItemNameList() + 1, ITEM_TBL_ROWS, kAdventureFont},
      {"item description", ItemSetumeiList() + 1, ITEM_SETUMEI_ROWS, kAdventureFont},
      {"relation label", Kankei_Msg, 256, kSystemFont},
  };
  for (const List& l : kLists)
    for (s32 i = 0; i < l.count; ++i) {
      ASSERT_NE(l.texts[i], nullptr) << l.what << " " << i;
      // The three placeholder rows of the item table are never shown or asked for.
      if (l.font == kAdventureFont && l.texts == ItemNameList() + 1 && (i == 137 || i == 209 || i == 238)) continue;
      EXPECT_EQ(faults(l.font, l.texts[i]), "") << l.what << " " << i;
    }
}

}  // namespace

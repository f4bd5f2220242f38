// The PDA's help page.
#include "pda/m_pda_help.h"

#include "pda/m_pda_str.h"
#include "platform/text/sjis.h"

// Describes the help list as data, three tabs of 20 entries, and leaves running it to the shared
// list page.
const char* const m_pda_help_cate_str[3] = {"ＡＤＶ"_sj, "遺跡探索"_sj, "その他"_sj};

namespace {
const s32 kHelpSize[3] = {20, 20, 20};
}  // namespace

// fixedIcon is 28, not -1, so lines do not take an icon from each word.
const PDAListPageDef m_pda_help_def = {
    4,
    4,
    3,
    kHelpSize,
    m_pda_help_cate_str,
    {210, 271, 348},
    50,
    200,
    69,
    176,
    403,
    28,
    M_PDA_HelpMenuStr,
    "データがありません。"_sj,
};

ProcessRecord* startM_PDA_HelpProc(ProcessRecord* pda, void* keyLink) {
  return startM_PDA_ListPage(pda, keyLink, &m_pda_help_def, "M_PDA_HelpProc", nullptr);
}

s32 M_PDA_Help_SyncWait(ProcessRecord* page) { return M_PDA_ListPage_SyncWait(page); }

#include "adventure/pending.h"

#include <cstdio>
#include <cstring>

#include "adventure/y_advcmdfunc.h"
#include "adventure/y_advscript.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "platform/notbuilt.h"

namespace {

// The arguments that each command reads from the text after its word: a number, then for each key
// that follows at once another number. Analysed commands have already moved the argument cursor.
const char* const kArgKeys[ADV_COMMANDS] = {
    "",     "",     "",     "",     "",     "",     "",     "",     "",   "",       // 0-9
    "se",   "se",   "se",   "bk",   "bk",   "-",    "",     "-",    "-",  "-",      // 10-19
    "",     "",     "-",    "-",    "-",    "-",    "-",    "-",    "-",  "-",      // 20-29
    "",     "-",    "-",    "",     "",     "-",    "-",    "-",    "A",  "-",      // 30-39
    "A",    "",     "",     "-",    "n c",  "n",    "A",    "A",    "A",  "A",      // 40-49
    "A",    "A",    "A",    "A",    "",     "",     "",     "",     "-",  "-",      // 50-59
    "",     "y s",  "A",    "A",    "s",    "s",    "",     "p f",  "",   "t",      // 60-69
    "t",    "A",    "A",    "-",    "",     "",     "p",    "p f",  "-",  "-",      // 70-79
    "A",    "A",    "A",    "-",    "-",    "",     "A",    "",     "",   "t",      // 80-89
    "-",    "-",    "-",    "-",    "-",    "",     "",     "-",    "-",  "-",      // 90-99
    "-",    "-",    "A",    "-",    "-",                                             // 100-104
};

const char* skip_args(Y_ASWORK* w) {
  const char* keys = kArgKeys[w->cmdNumber];
  if (keys[0] == 'A') return w->argCursor ? w->argCursor : w->wordEnd;
  const char* p = w->wordEnd;
  if (keys[0] == '-') return p;
  const char* next = nullptr;
  StrGet10Int(p, &next);
  if (next) p = next;
  char k[8];
  for (const char* s = keys; *s;) {
    size_t n = std::strcspn(s, " ");
    std::snprintf(k, sizeof k, "%.*s", int(n), s);
    s += n;
    while (*s == ' ') ++s;
    if (std::strncmp(p, k, std::strlen(k)) != 0) break;
    p += std::strlen(k);
    StrGet10Int(p, &next);
    if (next) p = next;
  }
  return p;
}

// A command of a unit that is not built yet finishes at once, past its arguments.
void pending_command(Y_ASWORK* w, const char* name) {
  vostNotBuilt(name);
  Y_AdvCmdFinish(w, skip_args(w));
}

}  // namespace

void Y_ADV_CMDFUNC_CHARAFADEIN(Y_ASWORK* w, s8) { pending_command(w, "Y_ADV_CMDFUNC_CHARAFADEIN"); }
void Y_ADV_CMDFUNC_CHARAFADEOUT(Y_ASWORK* w, s8) { pending_command(w, "Y_ADV_CMDFUNC_CHARAFADEOUT"); }
void Y_ADV_CMDFUNC_CHARAEFFECT(Y_ASWORK* w, s8) { pending_command(w, "Y_ADV_CMDFUNC_CHARAEFFECT"); }
void Y_ADV_CMDFUNC_QTVR_VA(Y_ASWORK* w, s8) { pending_command(w, "Y_ADV_CMDFUNC_QTVR_VA"); }

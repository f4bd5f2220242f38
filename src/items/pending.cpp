// Every item-screen service is built; the declarations stay in pending.h for their callers.
#include "items/pending.h"

#include "host/frontend.h"

#include <cstdio>

int vost_host_main(int, char**) {
  std::puts("qrt604");
  return 0;
}

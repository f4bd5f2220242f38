// The share of the measured cores' time that the host machine gave to others while a bench ran (a
// virtual machine's steal time, from /proc/stat): on a shared host, a figure of several drawing
// threads says little while it is high, as every thread's wait counts in the real time.
#pragma once

#include <sched.h>

#include <cstdio>

struct HostSteal {
  // Clock ticks over the cores this process may run on: taken by the host, and all but idle.
  unsigned long long steal = 0, busy = 0;

  static HostSteal now() {
    HostSteal h;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return h;
    std::FILE* f = std::fopen("/proc/stat", "r");
    if (!f) return h;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
      // "cpuN user nice system idle iowait irq softirq steal ..." (the line of all cores, "cpu ", is not one)
      if (line[0] != 'c' || line[1] != 'p' || line[2] != 'u' || line[3] < '0' || line[3] > '9') continue;
      int cpu = -1;
      unsigned long long v[8] = {};
      if (std::sscanf(line + 3, "%d %llu %llu %llu %llu %llu %llu %llu %llu", &cpu, &v[0], &v[1], &v[2], &v[3], &v[4],
                      &v[5], &v[6], &v[7]) != 9)
        continue;
      if (cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &set)) continue;
      h.steal += v[7];
      h.busy += v[0] + v[1] + v[2] + v[5] + v[6] + v[7];
    }
    std::fclose(f);
    return h;
  }
};

// Of the time the cores were not idle between two readings, the share the host took, 0 to 1 (0 when
// nothing was counted). The idle counts are left aside: an idle core's come in late and may go back.
inline double hostStealShare(const HostSteal& before, const HostSteal& after) {
  if (after.busy <= before.busy || after.steal < before.steal) return 0.0;
  return double(after.steal - before.steal) / double(after.busy - before.busy);
}

#include <sched.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <string>

#include "runtime/processors.h"

namespace unwrap {
namespace {

// The processors of the affinity mask; 0 when the system does not say.
int AffinityCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  return CPU_COUNT(&set);
}

// The control group (v2 "0::/path", or v1's line for the cpu controller) of this process.
std::string GroupPath(bool v2) {
  std::ifstream groups("/proc/self/cgroup");
  for (std::string line; std::getline(groups, line);) {
    const size_t first = line.find(':');
    const size_t second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const bool cpu = ("," + controllers + ",").find(",cpu,") != std::string::npos;
    if (v2 ? line.compare(0, 3, "0::") == 0 : cpu) return line.substr(second + 1);
  }
  return "";
}

// Processors' worth of time that a quota of `quota` per `period` allows, rounded up; INT_MAX
// for no quota.
int QuotaProcessors(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return INT_MAX;
  return static_cast<int>(std::min<long long>((quota + period - 1) / period, INT_MAX));
}

// The tightest CPU quota on the way from this process's group up to the root.
int QuotaCount() {
  int most = INT_MAX;
  for (const bool v2 : {true, false}) {
    std::string group = GroupPath(v2);
    if (group.empty()) continue;
    for (;;) {
      const std::string dir = v2 ? "/sys/fs/cgroup" + group : "/sys/fs/cgroup/cpu" + group;
      if (v2) {
        std::ifstream max(dir + "/cpu.max");
        std::string quota;
        long long period = 0;
        if (max >> quota >> period && quota != "max") {
          most = std::min(most, QuotaProcessors(std::stoll(quota), period));
        }
      } else {
        std::ifstream quota_file(dir + "/cpu.cfs_quota_us"),
            period_file(dir + "/cpu.cfs_period_us");
        long long quota = 0, period = 0;
        if (quota_file >> quota && period_file >> period)
          most = std::min(most, QuotaProcessors(quota, period));
      }
      if (group.empty() || group == "/") break;
      const size_t slash = group.find_last_of('/');
      group = slash == 0 || slash == std::string::npos ? "/" : group.substr(0, slash);
    }
  }
  return most;
}

}  // namespace

int UsableProcessors() {
  static const int processors = [] {
    const int affinity = AffinityCount();
    return std::max(1, std::min(affinity > 0 ? affinity : 1, QuotaCount()));
  }();
  return processors;
}

}  // namespace unwrap

// SPDX-License-Identifier: GPL-3.0-or-later
#include "cpu/isa.h"

#include <algorithm>
#include <array>

namespace quelmora {
namespace {

struct HostList {
  std::array<Isa, kIsaCount> isas{};
  int count = 0;
};

// The one processor check: each set only with the ones below it, so a kernel may use any
// narrower set's instructions as well.
HostList Detect() {
  HostList host;
  host.isas[host.count++] = Isa::kPlain;
#if defined(QUELMORA_X86_KERNELS)
  __builtin_cpu_init();
  host.isas[host.count++] = Isa::kSse2;
  if (!__builtin_cpu_supports("avx")) return host;
  host.isas[host.count++] = Isa::kAvx;
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return host;
  host.isas[host.count++] = Isa::kAvx2;
  if (!__builtin_cpu_supports("avx512f")) return host;
  host.isas[host.count++] = Isa::kAvx512;
#endif
  return host;
}

const HostList& Host() {
  static const HostList host = Detect();
  return host;
}

}  // namespace

const char* IsaName(Isa isa) {
  switch (isa) {
    case Isa::kPlain:
      return "plain";
    case Isa::kSse2:
      return "sse2";
    case Isa::kAvx:
      return "avx";
    case Isa::kAvx2:
      return "avx2";
    case Isa::kAvx512:
      return "avx512";
  }
  return "?";
}

std::span<const Isa> HostIsas() {
  const HostList& host = Host();
  return {host.isas.data(), size_t(host.count)};
}

bool HostHas(Isa isa) {
  const auto isas = HostIsas();
  return std::find(isas.begin(), isas.end(), isa) != isas.end();
}

}  // namespace quelmora

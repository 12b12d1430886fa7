// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <vector>

#include "cpu/isa.h"

namespace quelmora {

// One engine's kernels by instruction set: entry kPlain always set, an entry left null where
// the engine has no kernel of its own for that set.
template <class Kernels>
using KernelTable = std::array<const Kernels*, kIsaCount>;

// The kernels for isa, or for the widest set below it that has its own, never a set this
// processor lacks. Engines call it once, at set-up, and keep the result in their state.
template <class Kernels>
const Kernels& PickKernels(const KernelTable<Kernels>& table, Isa isa) {
  for (int i = int(isa); i > 0; --i) {
    if (table[i] != nullptr && HostHas(Isa(i))) return *table[i];
  }
  return *table[0];
}

// The sets this processor offers for which the engine has kernels of its own, kPlain first:
// what the identity tests and benchmarks go through.
template <class Kernels>
std::vector<Isa> OfferedIsas(const KernelTable<Kernels>& table) {
  std::vector<Isa> offered;
  for (Isa isa : HostIsas()) {
    if (table[int(isa)] != nullptr) offered.push_back(isa);
  }
  return offered;
}

// The widest of OfferedIsas(table).
template <class Kernels>
Isa BestIsa(const KernelTable<Kernels>& table) {
  return OfferedIsas(table).back();
}

}  // namespace quelmora

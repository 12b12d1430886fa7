// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/overrun_notice.h"

#include <cstdio>

namespace quelmora {

void PrintOverrunNotice() {
  std::fputs("!!!!Saturacion en el buffer de audio A/D\r", stdout);
  std::fflush(stdout);
}

}  // namespace quelmora

// SPDX-License-Identifier: GPL-3.0-or-later
// Builds without libsndfile keep no recording: they cannot listen either.
#include "tools/replay/recording_saver.h"

namespace quelmora {

std::unique_ptr<RecordingSaver> RecordingSaver::Prepare(const std::string& path, int32_t,
                                                        std::string& error) {
  error = "no se puede guardar «" + path + "»: esta compilación no escribe grabaciones";
  return nullptr;
}

}  // namespace quelmora

// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/replay/replay_report.h"

#include <algorithm>
#include <cinttypes>
#include <string_view>

#include "detect/frame_source.h"

namespace quelmora {
namespace {

// Turns the events of a replay into text on a FILE, either as JSON lines or as Spanish columns.
// Both forms implement ReplayReport and expect Begin first, then Frame and Utterance as the run
// goes, then End. They keep no totals, so the counts in the closing record come from the
// ReplaySummary handed to End. Times in both go through FrameEndTime and SecondsOfFrames, which
// work in whole hundredths of a second.
constexpr int64_t kMillisecondsPerFrame = 1000 * kFrameLength / kSampleRate;
// Multiplied before dividing, as kFrameLength / kSampleRate alone would truncate to 0 for a frame
// shorter than a second.
constexpr int64_t kHundredthsPerFrame = 100 * kFrameLength / kSampleRate;
// A remainder here would be dropped by the integer divisions, and the printed times would drift
// further with each frame.
static_assert(kFrameLength * 100 % kSampleRate == 0, "a frame is a whole number of hundredths");

const char* JsonBool(bool value) {
  return value ? "true" : "false";
}

// The quotes belong to the returned text so that a decision without a reason prints as a bare JSON
// null, not as a string.
const char* ReasonKey(RejectReason reason) {
  switch (reason) {
    case RejectReason::kDuration:
      return "\"duration\"";
    case RejectReason::kVoicing:
      return "\"voicing\"";
    case RejectReason::kLockout:
      return "\"lockout\"";
    case RejectReason::kNone:
      break;
  }
  return "null";
}

// Goes by fired, not by the reason; index 0 gives click and every other index enter.
const char* ActionKey(const UtteranceDecision& decision) {
  if (!decision.fired) return "null";
  return decision.actionIndex == 0 ? "\"click\"" : "\"enter\"";
}

// Keeps a reference to the options and the caller's FILE pointer, so both must outlive the report;
// it does not close the file.
class JsonLinesReport final : public ReplayReport {
 public:
  JsonLinesReport(std::FILE* out, const ReplayOptions& options) : out_(out), options_(options) {}

  void Begin() override {}

  void Frame(int64_t frame, const FrameReport& r) override {
    if (!options_.reportFrames) return;
    // Nine significant digits are enough to read a float back unchanged: 0.1f prints as
    // 0.100000001.
    std::fprintf(out_,
                 "{\"type\":\"frame\",\"frame\":%" PRId64
                 ",\"level\":%.9g,\"meter\":%d,\"bar\":%d,\"above\":%s,\"voiced\":%s}\n",
                 frame, double(r.level), r.meter, r.bar, JsonBool(r.above), JsonBool(r.voiced));
  }

  void Utterance(int64_t frame, const UtteranceDecision& d) override {
    std::fprintf(out_,
                 "{\"type\":\"utterance\",\"frame\":%" PRId64
                 ",\"time\":%s,\"length\":%d,\"voicedShare\":%.9g,\"fired\":%s,\"action\":%s,"
                 "\"reason\":%s}\n",
                 frame, FrameEndTime(frame).c_str(), d.length, double(d.voicedShare),
                 JsonBool(d.fired), ActionKey(d), ReasonKey(d.reason));
  }

  void End(const ReplaySummary& s) override {
    std::fprintf(out_,
                 "{\"type\":\"summary\",\"frames\":%" PRId64 ",\"utterances\":%" PRId64
                 ",\"actions\":%" PRId64 ",\"seconds\":%s,\"openAtEnd\":%s}\n",
                 s.frames, s.utterances, s.actions, SecondsOfFrames(s.framesRead).c_str(),
                 JsonBool(s.openAtEnd));
  }

 private:
  std::FILE* out_;
  const ReplayOptions& options_;
};

const char* YesNo(bool value) {
  return value ? "sí" : "no";
}

// Right-aligned to a width in characters, not bytes: the texts are UTF-8.
std::string Column(std::string_view text, size_t width) {
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: "sí" is three bytes but
  // two characters, so width 6 gets four spaces where printf's %6s would give three.
  size_t characters = 0;
  for (char c : text)
    characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  // The test keeps the unsigned subtraction from wrapping; a text wider than the column is
  // returned whole.
  return std::string(width > characters ? width - characters : 0, ' ') + std::string(text);
}

const char* ActionName(int32_t actionIndex) {
  return actionIndex == 0 ? "click izquierdo" : "tecla Enter";
}

// The widths of the headings in Begin and of the rows must change together: the 8 of Tiempo is %6s
// plus " s".
class HumanReport final : public ReplayReport {
 public:
  HumanReport(std::FILE* out, const ReplayOptions& options) : out_(out), options_(options) {}

  void Begin() override {
    const ReplayOptions& o = options_;
    const int32_t scale = static_cast<int32_t>(o.LevelScale());
    std::fprintf(out_, "Archivo: %s\n", o.file.c_str());
    // The position counts down from the top of the scale, so position 10 of 30 is level 20.
    std::fprintf(out_, "Umbral: posición %d de %d (nivel %d); eliminar ruido: %s\n",
                 o.thresholdPosition, scale, scale - o.thresholdPosition, YesNo(o.noiseRemoval));
    std::fprintf(out_,
                 "Duración: %d a %d tramas; sordos: %s; sonoros: %s; permitir doble click: %s; "
                 "acción: %s\n\n",
                 o.durationLimitA, o.durationLimitB, YesNo(o.acceptUnvoiced), YesNo(o.acceptVoiced),
                 YesNo(o.allowDoubleClick), ActionName(o.actionIndex));
    if (o.reportFrames) {
      std::fprintf(out_, "%7s  %8s  %10s  %7s  %5s  %6s  %6s\n", "Trama", "Tiempo", "Nivel",
                   "Medidor", "Barra", "Encima", "Sonora");
    } else {
      std::fprintf(out_, "%7s  %8s  %s  %7s  %s\n", "Trama", "Tiempo",
                   Column("Duración", 8).c_str(), "Sonoras", "Resultado");
    }
  }

  void Frame(int64_t frame, const FrameReport& r) override {
    if (!options_.reportFrames) return;
    std::fprintf(out_, "%7" PRId64 "  %6s s  %10.4f  %7d  %5d  %s  %s\n", frame,
                 FrameEndTime(frame).c_str(), double(r.level), r.meter, r.bar,
                 Column(YesNo(r.above), 6).c_str(), Column(YesNo(r.voiced), 6).c_str());
  }

  void Utterance(int64_t frame, const UtteranceDecision& d) override {
    const std::string fate = FateText(d, options_);
    const int64_t milliseconds = int64_t{d.length} * kMillisecondsPerFrame;
    // RunReplay reports the frame first, so this line follows the row of the same frame and leaves
    // out its number and time.
    if (options_.reportFrames) {
      std::fprintf(out_, "%7s  emisión terminada: %" PRId64 " ms, %.1f %% sonoras, %s\n", "",
                   milliseconds, double(d.voicedShare), fate.c_str());
      return;
    }
    std::fprintf(out_, "%7" PRId64 "  %6s s  %5" PRId64 " ms  %5.1f %%  %s\n", frame,
                 FrameEndTime(frame).c_str(), milliseconds, double(d.voicedShare), fate.c_str());
  }

  void End(const ReplaySummary& s) override {
    // The frame count leaves out the start-up frame, but the seconds include it.
    std::fprintf(out_,
                 "\nTramas: %" PRId64 " (%s s); emisiones: %" PRId64 "; acciones: %" PRId64
                 "; emisión abierta al final: %s\n",
                 s.frames, SecondsOfFrames(s.framesRead).c_str(), s.utterances, s.actions,
                 YesNo(s.openAtEnd));
  }

 private:
  std::FILE* out_;
  const ReplayOptions& options_;
};

}  // namespace

std::string FateText(const UtteranceDecision& d, const ReplayOptions& options) {
  switch (d.reason) {
    case RejectReason::kNone:
      return std::string("disparada (") + ActionName(d.actionIndex) + ")";
    case RejectReason::kDuration:
      // The limits may come in either order, so 40 and 10 are shown as 10 a 40.
      return "rechazada: duración fuera de " +
             std::to_string(std::min(options.durationLimitA, options.durationLimitB)) + " a " +
             std::to_string(std::max(options.durationLimitA, options.durationLimitB)) + " tramas";
    case RejectReason::kVoicing:
      return "rechazada: sordos/sonoros";
    case RejectReason::kLockout:
      return "rechazada: menos de 1 s tras la acción anterior";
  }
  return {};
}

// Integer arithmetic avoids rounding, and %02 keeps the zero: 1205 hundredths give 12.05, not
// 12.5. Expects a count of zero or more, since a negative remainder would print its own minus
// sign.
std::string SecondsOfFrames(int64_t framesRead) {
  const int64_t hundredths = framesRead * kHundredthsPerFrame;
  char text[32];
  std::snprintf(text, sizeof text, "%" PRId64 ".%02" PRId64, hundredths / 100, hundredths % 100);
  return text;
}

std::string FrameEndTime(int64_t frame) {
  return SecondsOfFrames(frame + 1);
}

std::unique_ptr<ReplayReport> MakeJsonLinesReport(std::FILE* out, const ReplayOptions& options) {
  return std::make_unique<JsonLinesReport>(out, options);
}

std::unique_ptr<ReplayReport> MakeHumanReport(std::FILE* out, const ReplayOptions& options) {
  return std::make_unique<HumanReport>(out, options);
}

}  // namespace quelmora

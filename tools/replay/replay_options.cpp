// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/replay/replay_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string_view>

namespace quelmora {
namespace {

// How an option's value is read and checked in Parser::Apply. Only kSwitch takes no value.
enum class Kind { kInteger, kOnOff, kAction, kSwitch, kText };

// These limits serve both the check in Apply and the text of ReplayUsage, so the two agree.
constexpr int64_t kListenSecondsMax = 3600;
constexpr int64_t kNoiseSecondsMax = 60;

struct OptionEntry {
  std::string_view name;
  Kind kind;
};

// Every accepted name except the short form -h. A new entry also needs its own branch in
// Parser::Apply: without one, a switch or an on/off option would be accepted and ignored, and an
// integer would end up in durationLimitB.
constexpr OptionEntry kOptions[] = {
    {"--threshold-position", Kind::kInteger},
    {"--noise-removal", Kind::kOnOff},
    {"--limit-a", Kind::kInteger},
    {"--limit-b", Kind::kInteger},
    {"--unvoiced", Kind::kOnOff},
    {"--voiced", Kind::kOnOff},
    {"--double-click", Kind::kOnOff},
    {"--action", Kind::kAction},
    {"--listen", Kind::kInteger},
    {"--save", Kind::kText},
    {"--plot", Kind::kText},
    {"--suggest", Kind::kSwitch},
    {"--noise-seconds", Kind::kInteger},
    {"--frames", Kind::kSwitch},
    {"--jsonl", Kind::kSwitch},
    {"--raw", Kind::kSwitch},
    {"--help", Kind::kSwitch},
};

// Names match exactly, without abbreviations and with case counting. The pointer refers to the
// constant table, so it stays valid.
const OptionEntry* FindOption(std::string_view name) {
  for (const OptionEntry& entry : kOptions) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

std::string Quoted(std::string_view text) {
  return "«" + std::string(text) + "»";
}

// Whole decimal integers only; values beyond 32 bits are simply out of every range.
std::optional<int64_t> ParseInteger(std::string_view text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character it cannot use, so "12x" leaves ptr short of the end
  // and is refused. A leading minus is read, but a plus sign or a space is not.
  if (text.empty() || ec == std::errc::invalid_argument || ptr != end) return std::nullopt;
  // A number too big for 64 bits is still a number, so it becomes the nearest extreme. The range
  // checks then refuse it with a message about the range, not one saying it is no integer.
  if (ec == std::errc::result_out_of_range) return text.front() == '-' ? INT64_MIN : INT64_MAX;
  return value;
}

// Fills a ParsedOptions owned by the caller. Apply is called once per option in command-line
// order, so a repeated option keeps its last value, and SettlePosition once after them all. Both
// return false when parsing must stop, which is why the first error is the one reported.
class Parser {
 public:
  explicit Parser(ParsedOptions& out) : out_(out) {}

  // False once an error has been recorded or --help seen.
  bool Apply(const OptionEntry& entry, std::string_view value) {
    ReplayOptions& o = out_.options;
    const std::string name(entry.name);
    switch (entry.kind) {
      case Kind::kSwitch:
        if (entry.name == "--frames") o.reportFrames = true;
        if (entry.name == "--jsonl") o.jsonLines = true;
        if (entry.name == "--raw") o.raw = true;
        if (entry.name == "--help") o.help = true;
        if (entry.name == "--suggest") o.suggest = true;
        // --help stops the parsing without an error, so whatever follows it is not checked. An
        // unknown option before it is still reported.
        return !o.help;
      case Kind::kText:
        // Reached with "--save=" or with an empty argument after the name.
        if (value.empty()) return Fail(name + " necesita un nombre de archivo");
        if (entry.name == "--save") {
          if (!HasExtension(value, ".wav") && !HasExtension(value, ".flac") &&
              !HasExtension(value, ".ogg")) {
            return Fail("--save guarda en .wav, .flac u .ogg, no " + Quoted(value));
          }
          o.saveFile = value;
        }
        if (entry.name == "--plot") {
          if (!HasExtension(value, ".svg") && !HasExtension(value, ".png")) {
            return Fail("--plot dibuja en .svg o .png, no " + Quoted(value));
          }
          o.plotFile = value;
        }
        return true;
      case Kind::kOnOff: {
        // The comparison is exact: "On" or "yes" is refused.
        if (value != "on" && value != "off") {
          return Fail(name + " admite on u off, no " + Quoted(value));
        }
        const bool on = value == "on";
        if (entry.name == "--noise-removal") o.noiseRemoval = on;
        if (entry.name == "--unvoiced") o.acceptUnvoiced = on;
        if (entry.name == "--voiced") o.acceptVoiced = on;
        if (entry.name == "--double-click") o.allowDoubleClick = on;
        return true;
      }
      case Kind::kAction:
        if (value != "click" && value != "enter") {
          return Fail(name + " admite click o enter, no " + Quoted(value));
        }
        o.actionIndex = value == "click" ? 0 : 1;
        return true;
      case Kind::kInteger: {
        const std::optional<int64_t> number = ParseInteger(value);
        if (!number) return Fail(name + " necesita un número entero, no " + Quoted(value));
        if (entry.name == "--threshold-position") {
          // Only stored here, still in 64 bits, because its upper limit is not known until the
          // whole line has been read. The text is kept for the error message.
          position_ = *number;
          positionText_ = value;
        } else if (entry.name == "--listen" || entry.name == "--noise-seconds") {
          const bool listen = entry.name == "--listen";
          const int64_t most = listen ? kListenSecondsMax : kNoiseSecondsMax;
          // The lower limit of 1 leaves 0 free to mean that --listen was not given, which
          // ParseReplayOptions relies on. Both limits also fit in 32 bits, so the cast below loses
          // nothing.
          if (*number < 1 || *number > most) {
            return Fail(name + " fuera de rango: " + std::string(value) + " (admite de 1 a " +
                        std::to_string(most) + " segundos)");
          }
          (listen ? o.listenSeconds : o.noiseSeconds) = static_cast<int32_t>(*number);
        } else if (*number < kDurationMin || *number > kDurationMax) {
          return Fail(name + " fuera de rango: " + std::string(value) + " (admite de " +
                      std::to_string(kDurationMin) + " a " + std::to_string(kDurationMax) + ")");
        } else if (entry.name == "--limit-a") {
          o.durationLimitA = static_cast<int32_t>(*number);
        } else {
          // The last integer name left is --limit-b. Each limit is checked against the range
          // alone; the two are not compared with each other, so either may be the larger.
          o.durationLimitB = static_cast<int32_t>(*number);
        }
        return true;
      }
    }
    return true;
  }

  // The position's range depends on --noise-removal, wherever that stands on the line.
  bool SettlePosition() {
    ReplayOptions& o = out_.options;
    // Read only now, when noiseRemoval has its final value. Were this done in Apply,
    // "--threshold-position N --noise-removal off" would be checked against the wrong scale.
    const int32_t scale = static_cast<int32_t>(o.LevelScale());
    // Without an explicit position the default applies, converted to the other scale when noise
    // removal is off. An explicit position is taken as it stands, on the scale in force.
    if (!position_) {
      o.thresholdPosition = o.noiseRemoval ? kDefaultThresholdPosition
                                           : RescaledPosition(kDefaultThresholdPosition, false);
      return true;
    }
    // Both ends are allowed. The comparison is made in 64 bits, before the cast, so a huge number
    // cannot wrap round into the range.
    if (*position_ < 0 || *position_ > scale) {
      return Fail("--threshold-position fuera de rango: " + positionText_ + " (admite de 0 a " +
                  std::to_string(scale) + ")");
    }
    o.thresholdPosition = static_cast<int32_t>(*position_);
    return true;
  }

  // Always returns false, so that a caller can record the error and stop in one statement. A
  // second call would replace the first message.
  bool Fail(std::string message) {
    out_.error = std::move(message);
    return false;
  }

 private:
  ParsedOptions& out_;
  std::optional<int64_t> position_;
  std::string positionText_;
};

}  // namespace

float ReplayOptions::LevelScale() const {
  return noiseRemoval ? kLevelScaleWithNoiseRemoval : kLevelScaleWithoutNoiseRemoval;
}

bool HasExtension(std::string_view path, std::string_view extension) {
  // There must be something before the extension: ".wav" alone does not count, while "a.WAV" does.
  // This check also keeps the substr below from starting before the text.
  if (path.size() <= extension.size()) return false;
  const std::string_view tail = path.substr(path.size() - extension.size());
  return std::equal(tail.begin(), tail.end(), extension.begin(), [](char a, char b) {
    // The casts are needed because tolower is undefined for negative values, which bytes of
    // accented UTF-8 names can be where char is signed.
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

// Reads the line in one pass, applying options as they come and only collecting the other
// arguments. Whether a file is needed depends on --listen, which may stand anywhere, so the files
// are judged after the loop. The result comes back in every case; the caller has to look at its
// error and help fields before using the rest.
ParsedOptions ParseReplayOptions(const std::vector<std::string>& args) {
  ParsedOptions out;
  Parser parser(out);
  std::vector<std::string> files;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // A lone "-" and an empty argument count as file names, as does everything after "--", which
    // allows a file whose name begins with a dash.
    if (optionsEnded || arg.size() < 2 || arg.front() != '-') {
      files.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const size_t equals = arg.find('=');
    // Without an equals sign substr takes the whole argument. "--limit-a=30" gives the name
    // "--limit-a" here and the value "30" below.
    const std::string_view name = arg == "-h" ? "--help" : arg.substr(0, equals);
    const OptionEntry* entry = FindOption(name);
    if (entry == nullptr) {
      parser.Fail("opción desconocida: " + std::string(name) + " (véase --help)");
      return out;
    }
    std::string_view value;
    if (entry->kind == Kind::kSwitch) {
      // The sign itself is refused, so "--raw=" fails as well as "--raw=on".
      if (equals != std::string_view::npos) {
        parser.Fail(std::string(name) + " no lleva valor");
        return out;
      }
    } else if (equals != std::string_view::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is taken even if it begins with a dash, so "--limit-a -5" is answered as
      // a bad value and not as an unknown option -5. Likewise "--save --raw" takes "--raw" as the
      // file name, which then fails for its extension.
      value = args[++i];
    } else {
      parser.Fail("falta el valor de " + std::string(name));
      return out;
    }
    if (!parser.Apply(*entry, value)) return out;
  }
  // Not reached after --help, so the threshold position is not settled in that case.
  if (!parser.SettlePosition()) return out;
  // With --listen the audio comes from the microphone, so any file name is an error and --save is
  // allowed.
  if (out.options.listenSeconds != 0) {
    if (!files.empty()) parser.Fail("--listen graba del micrófono: sobra " + Quoted(files[0]));
    return out;
  }
  // Checked before the files, so a line with --save but neither --listen nor a file is told about
  // --save.
  if (!out.options.saveFile.empty()) {
    parser.Fail("--save guarda lo grabado con --listen");
  } else if (files.empty()) {
    parser.Fail("falta el archivo de audio (véase --help)");
  } else if (files.size() > 1) {
    parser.Fail("sobra el argumento " + Quoted(files[1]) + ": se admite un solo archivo");
  } else {
    out.options.file = files.front();
  }
  return out;
}

// Builds the help from the same constants the parser checks against, so a changed limit or default
// shows up here by itself. The option names and their descriptions are plain text and have to be
// kept in step with kOptions by hand.
std::string ReplayUsage() {
  const std::string position = std::to_string(kDefaultThresholdPosition);
  // The same conversion SettlePosition makes when no position is given and noise removal is off.
  const std::string positionWithout =
      std::to_string(RescaledPosition(kDefaultThresholdPosition, false));
  const std::string range = std::to_string(kDurationMin) + " a " + std::to_string(kDurationMax);
  const std::string limitA = std::to_string(kDefaultDurationLimitA);
  const std::string limitB = std::to_string(kDefaultDurationLimitB);
  // Cast to int because to_string prints a float with six decimals.
  const std::string scaleWith = std::to_string(static_cast<int>(kLevelScaleWithNoiseRemoval));
  const std::string scaleWithout = std::to_string(static_cast<int>(kLevelScaleWithoutNoiseRemoval));
  const std::string listenMost = std::to_string(kListenSecondsMax);
  const std::string noiseMost = std::to_string(kNoiseSecondsMax);
  const std::string noiseSeconds = std::to_string(kDefaultNoiseSeconds);
  return "Uso: quelmora-replay [opciones] ARCHIVO\n"
         "     quelmora-replay [opciones] --listen SEGUNDOS [--save ARCHIVO.wav]\n"
         "Pasa una grabación por el bucle de detección, con la detección iniciada desde la\n"
         "primera trama, e informa de cada emisión y de lo que se decidió con ella.\n"
         "\n"
         "  --threshold-position N   posición del umbral, 0 a la escala (" +
         position + "; " + positionWithout +
         " sin\n"
         "                           eliminación de ruido)\n"
         "  --noise-removal on|off   eliminar ruido (on); escala " +
         scaleWith + " con él, " + scaleWithout +
         " sin él\n"
         "  --limit-a N              un límite de duración en tramas, " +
         range + " (" + limitA +
         ")\n"
         "  --limit-b N              el otro límite de duración, " +
         range + " (" + limitB +
         ")\n"
         "  --unvoiced on|off        aceptar sordos (on)\n"
         "  --voiced on|off          aceptar sonoros (on)\n"
         "  --double-click on|off    permitir doble click (off)\n"
         "  --action click|enter     acción: click izquierdo o tecla Enter (click)\n"
         "  --listen N               grabar N segundos del micrófono en lugar de leer un\n"
         "                           archivo (Ctrl-C termina antes), 1 a " +
         listenMost +
         "\n"
         "  --save ARCHIVO.wav       guardar lo grabado con --listen (.wav, .flac u .ogg)\n"
         "  --plot ARCHIVO           dibujar la pasada en ARCHIVO.svg o ARCHIVO.png\n"
         "  --suggest                proponer los valores del panel: la grabación empieza con\n"
         "                           el ruido de la sala, luego los sonidos del usuario;\n"
         "                           la acción queda la de --action\n"
         "  --noise-seconds N        segundos de ruido de la sala al principio, 1 a " +
         noiseMost + " (" + noiseSeconds +
         ")\n"
         "  --frames                 informar también de cada trama\n"
         "  --jsonl                  salida en JSON Lines en lugar del informe legible\n"
         "  --raw                    el archivo es PCM sin cabecera: 16 kHz, mono, 16 bits\n"
         "  --help                   esta ayuda\n"
         "\n"
         "Salida 0 si todo fue bien; 1 si no se pudo escribir el informe o el dibujo; 2 ante\n"
         "opciones o archivos no válidos o un micrófono que no se abre; 3 si --suggest no\n"
         "encuentra ningún sonido por encima del ruido de la sala.\n";
}

}  // namespace quelmora

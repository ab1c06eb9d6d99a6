// What every host's run in place shares: the temporary's name.
#include "runtime/in_place.h"

#include <random>

#include "runtime/errors.h"
#include "runtime/paths.h"

namespace unwrap {

File InPlace::CreateTemporary() {
  // Hidden, and beside the input, so that the rename stays on its volume; named after it, so
  // that one left by a killed run tells whose it was. A long name leaves room for the rest.
  const std::string name = ExtractFileName(target_);
  const std::string stem =
      ExtractFilePath(target_) + "." + (name.size() <= 200 ? name : std::string("unwrap")) + ".";
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<size_t> letter(0, sizeof kLetters - 2);
  for (int attempt = 0;; ++attempt) {
    std::string path = stem;
    for (int i = 0; i < 6; ++i) path += kLetters[letter(random)];
    try {
      File out = File::CreateOutput(path, target_, File::Existing::kKept);
      temporary_ = std::move(path);
      NoteTemporary(out);
      return out;
    } catch (const IoError& e) {
      if (e.code() != kFileExists || attempt == 99) throw;
    }
  }
}

}  // namespace unwrap

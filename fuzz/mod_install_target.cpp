// What an install of a ZIP would place where: the names of an archive from
// anywhere decide the files made below the server's folder, so every plan
// must keep each file inside the mod's folder, under a name Windows can
// make, apart from every other file of the plan.
#include <algorithm>
#include <string>
#include <vector>

#include "../tests/unit/zip_builder.h"
#include "common/text.h"
#include "common/zip_reader.h"
#include "fuzz_targets.h"
#include "mods/mod_install.h"

namespace korvane::fuzz {
namespace {

constexpr char kTarget[] = "mod_install";

bool EndsWithIgnoringCase(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         EqualsIgnoringAsciiCase(std::string_view(text).substr(text.size() - tail.size()), tail);
}

// Bytes that are no ZIP are taken as the entry names of one: a name a line
// (an Info.json line gets a small Info.json), the first byte's low bit
// setting the UTF-8 flag, so the fuzzer works on the names themselves.
std::string ArchiveOf(const std::string& bytes) {
  if (bytes.compare(0, 2, "PK") == 0 || bytes.empty()) return bytes;
  const uint16_t flags = (static_cast<unsigned char>(bytes[0]) & 1) ? kZipUtf8Flag : 0;
  std::vector<korvane::testing::ZipFileSpec> files;
  size_t at = 1;
  while (at <= bytes.size() && files.size() < 64) {
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    const std::string name = bytes.substr(at, end - at);
    const std::string data = EndsWithIgnoringCase(name, "Info.json")
                                 ? R"({"ModName":"F","PackageName":"F"})"
                                 : "x";
    files.push_back({name, data, false, flags});
    at = end + 1;
  }
  return korvane::testing::BuildZip(files);
}

}  // namespace

int ModInstallInput(const uint8_t* data, size_t size) {
  const std::string archive = ArchiveOf(std::string(reinterpret_cast<const char*>(data), size));
  const InstallPlan plan = PlanZipInstall(archive);
  if (!plan.ok()) return 0;
  if (plan.files.empty()) Violation(kTarget, "a plan without files");
  if (plan.kind == ModKind::kOfficial &&
      (!SafeEntryName(plan.name) || plan.name.find_first_of("/\\") != std::string::npos ||
       HasReservedPart(plan.name))) {
    Violation(kTarget, "a PackageName that is no folder name was taken");
  }
  std::vector<std::string> seen;
  for (size_t i = 0; i < plan.files.size(); ++i) {
    const std::string& to = plan.files[i].to;
    if (Utf16ToUtf8(Utf8ToUtf16(to)) != to) Violation(kTarget, "a placement is no valid UTF-8");
    if (!SafeEntryName(to) || to.back() == '/') Violation(kTarget, "a placement leaves the folder");
    if (HasReservedPart(to)) Violation(kTarget, "a placement uses a device name");
    if (to.find_first_of("<>:\"|?*\\") != std::string::npos) {
      Violation(kTarget, "a placement holds a character Windows names cannot");
    }
    const std::string key = LowerAscii(to);
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
      Violation(kTarget, "two files of the plan are one file on Windows");
    }
    seen.push_back(key);
    if (plan.kind != ModKind::kPak) continue;
    if (to.find('/') != std::string::npos) Violation(kTarget, "a Pak file below ~mods' top");
    const bool pak = EndsWithIgnoringCase(to, ".pak");
    if (!pak && !EndsWithIgnoringCase(to, ".utoc") && !EndsWithIgnoringCase(to, ".ucas")) {
      Violation(kTarget, "a file that is no part of a Pak mod goes to ~mods");
    }
    if (pak) continue;
    // Its .pak is in the plan, and moved after it.
    const std::string stem = to.substr(0, to.rfind('.'));
    bool after = false;
    for (size_t j = i + 1; j < plan.files.size(); ++j) {
      after |= EqualsIgnoringAsciiCase(plan.files[j].to, stem + ".pak");
    }
    if (!after) Violation(kTarget, "a .utoc/.ucas is moved after its .pak, or without one");
  }
  return 0;
}

}  // namespace korvane::fuzz

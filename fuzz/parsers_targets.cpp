// The parsers whose only duty under any input is to end cleanly.
#include <string>
#include <string_view>
#include <vector>

#include "address/join_address.h"
#include "netcheck/firewall_args.h"
#include "backups/backup_store.h"
#include "common/ini.h"
#include "fuzz_targets.h"
#include "update/keyvalues.h"
#include "common/zip_reader.h"
#include "mods/mod_scan.h"
#include "mods/mod_settings_file.h"

namespace korvane::fuzz {
namespace {

// The length comes from size, so zero bytes stay in the string as data; the targets that split
// their input at them depend on this.
std::string Bytes(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Answers the two services with the given bodies, in the order asked.
class CannedHttp : public HttpClient {
 public:
  CannedHttp(std::string maker, std::string pub) : maker_(std::move(maker)), pub_(std::move(pub)) {}
  // The URL's path picks the body, not the order of the calls, so each service keeps its own
  // answer even when the second is never asked.
  HttpResponse Get(const HttpRequest& request) override {
    return HttpResponse::Answer(
        200, request.url.find(kMakerServicePath) != std::string::npos ? maker_ : pub_);
  }

 private:
  std::string maker_, pub_;
};

}  // namespace

int ToolSettingsIniInput(const uint8_t* data, size_t size) {
  IniDocument doc = IniDocument::FromBytes(Bytes(data, size));
  doc.Get("Server_Config", "Server_Name", "");
  doc.Has("Server_Config", "Timeer_Autorestart");
  // The input may already hold this section and key, in whatever shape, and the new value must
  // still be the one Get finds.
  doc.Set("Server_Config", "Server_Name", "Korvane");
  if (doc.Get("Server_Config", "Server_Name", "") != "Korvane") {
    Violation("tool_settings_ini", "a value just set does not read back");
  }
  // What ToBytes writes is parsed again only to see that it ends; the result is dropped.
  IniDocument::FromBytes(doc.ToBytes());
  return 0;
}

int KeyValuesInput(const uint8_t* data, size_t size) {
  KeyValues root;
  std::string why;
  if (ParseKeyValues(std::string_view(reinterpret_cast<const char*>(data), size), &root, &why)) {
    if (const KeyValues* win = root.Find("win32")) win->Value("file");
  }
  return 0;
}

int ZipInput(const uint8_t* data, size_t size) {
  const std::string bytes = Bytes(data, size);
  ZipReader zip(bytes);
  std::string why;
  // An archive that is refused is a normal outcome, not a finding.
  if (!zip.Open(&why)) return 0;
  int extracted = 0;
  for (const ZipEntry& entry : zip.entries()) {
    std::string out;
    zip.Extract(entry, &out, &why, 1 << 20);
    // Failed extractions count too, so an archive listing thousands of entries still costs at most
    // 16 of them.
    if (++extracted == 16) break;
  }
  zip.Find("steamcmd.exe");
  return 0;
}

int BackupInfoInput(const uint8_t* data, size_t size) {
  IniDocument::FromBytes(Bytes(data, size)).Get(kBackupInfoSection, kBackupInfoKey, "");
  return 0;
}

int EchoAnswerInput(const uint8_t* data, size_t size) {
  const std::string bytes = Bytes(data, size);
  const size_t zero = bytes.find('\0');
  // "a\0b" gives the bodies "a" and "b", and later zero bytes stay in the second. Without a zero
  // byte the whole input is the first body and the second is empty.
  CannedHttp http(bytes.substr(0, zero),
                  zero == std::string::npos ? std::string() : bytes.substr(zero + 1));
  // CannedHttp answers from memory, so the hosts are never contacted. They must not be empty,
  // though: ServiceUrl would return an empty URL and Ask would skip the request.
  const std::string address = LookUpPublicAddress(http, {"maker.example", "public.example"});
  if (address != kAddressPlaceholder && !IsIpAddress(address)) {
    Violation("echo_answer", "an answer that is no address was taken as one");
  }
  return 0;
}

int ModSettingsInput(const uint8_t* data, size_t size) {
  const std::string text = Bytes(data, size);
  // Looks through the parser rather than searching the text, so a name in a comment or a broken
  // line counts only if ParseModSettings takes it.
  auto listed = [](const std::string& t) {
    for (const std::string& mod : ParseModSettings(t).activeMods) {
      if (mod == "Pkg") return true;
    }
    return false;
  };
  const std::string on = WithModActive(text, "Pkg", true);
  if (!listed(on)) Violation("mod_settings", "a mod switched on is not listed");
  if (WithModActive(on, "Pkg", true) != on) Violation("mod_settings", "switching on twice changed the file");
  // Starts from the text where the mod is known to be listed, so the removal has something to
  // remove.
  if (listed(WithModActive(on, "Pkg", false))) Violation("mod_settings", "a mod switched off is still listed");
  // With both values tried, at least one differs from what the input itself says.
  for (bool enabled : {true, false}) {
    if (ParseModSettings(WithGlobalEnable(text, enabled)).globalEnabled != enabled) {
      Violation("mod_settings", "the global switch does not read back");
    }
  }
  ModRow row;
  ReadModInfo(text, &row);
  ModsTxtDisabling(text, "Pkg");
  return 0;
}

int FirewallArgsInput(const uint8_t* data, size_t size) {
  const std::string bytes = Bytes(data, size);
  std::vector<std::string> args;
  // The bound is inclusive so that a trailing zero byte yields a last empty argument: "a\0"
  // becomes "a" and "", and empty input becomes one empty argument.
  for (size_t start = 0; start <= bytes.size();) {
    const size_t zero = bytes.find('\0', start);
    args.push_back(bytes.substr(start, zero == std::string::npos ? std::string::npos : zero - start));
    if (zero == std::string::npos) break;
    start = zero + 1;
  }
  const FirewallCommand command = ParseFirewallArguments(args);
  if (command.change == FirewallChange::kNone) return 0;
  // What is taken is exactly what the panel would have passed.
  if (FirewallArguments(command.change, command.ports, command.publicProfile) != args) {
    Violation("firewall_args", "arguments the panel never writes were taken");
  }
  for (int port : command.ports) {
    if (port < 1 || port > 65535) Violation("firewall_args", "a port out of range was taken");
  }
  return 0;
}

}  // namespace korvane::fuzz

#include <winsock2.h>
// Winsock first: windows.h must not bring in the older winsock.h.
#include "standins.h"

#include <commctrl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "common/control_ids.h"
#include "platform/winhttp_win.h"

namespace korvane::e2e {

namespace fs = std::filesystem;
using Json = nlohmann::json;

int FreePort() {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  // The port is left at 0, which lets the system choose a free one; getsockname then tells which.
  // It is only held until the socket is closed, so it should be put to use soon.
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  int len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  closesocket(s);
  // The port is stored with its high byte first. Without ntohs, 8211 (0x2013) would read as 4896
  // (0x1320) on a PC.
  return ntohs(addr.sin_port);
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ActivityLogText(const RunDir& run) {
  std::error_code ec;
  std::vector<fs::path> files;
  // With the error code a missing Logs directory gives no entries instead of an exception, so the
  // log can be asked for before anything has been written.
  for (auto& e : fs::directory_iterator(run.dataDir() / "Logs", ec)) files.push_back(e.path());
  // The files are named by date.
  std::sort(files.begin(), files.end());
  std::string all;
  for (const fs::path& f : files) all += ReadText(f);
  return all;
}

int CountProcessesNamed(const std::wstring& name) {
  int count = 0;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W e{};
  e.dwSize = sizeof e;
  for (BOOL more = Process32FirstW(snap, &e); more; more = Process32NextW(snap, &e)) {
    if (lstrcmpiW(e.szExeFile, name.c_str()) == 0) ++count;
  }
  CloseHandle(snap);
  return count;
}

void InstallStandIns(const RunDir& run, const Json& options,
                     const std::vector<const wchar_t*>& exes) {
  fs::create_directories(run.serverDir());
  for (const wchar_t* exe : exes) {
    fs::copy_file(FixturePath(Utf8(exe)), run.serverDir() / exe,
                  fs::copy_options::overwrite_existing);
  }
  run.Write(std::string(kServerRel) + "PalServer.standin.json", options.dump());
}

void InstallDefaultSettingsFile(const RunDir& run) {
  fs::create_directories(run.serverDir());
  fs::copy_file(FixturePath("DefaultPalWorldSettings.ini"),
                run.serverDir() / "DefaultPalWorldSettings.ini", fs::copy_options::overwrite_existing);
}

void WriteApiSettings(const RunDir& run, bool enabled, int port,
                      const std::string& adminPassword) {
  // The password is put between the quotes unchanged, so it must not contain a double quote
  // itself.
  run.Write(std::string(kServerRel) + "Pal\\Saved\\Config\\WindowsServer\\PalWorldSettings.ini",
            "[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(Difficulty=None,"
            "AdminPassword=\"" +
                adminPassword + "\",RESTAPIEnabled=" + (enabled ? "True" : "False") +
                ",RESTAPIPort=" + std::to_string(port) + ",bIsPvP=False)\r\n");
}

bool WaitUntilServing(int port, int timeoutMs) {
  WinHttpLoopback http;
  return WaitUntil(
      [&] {
        // As long as nothing answers on the port the request fails and the wait goes on.
        LoopbackRequest r{port, "GET", "/v1/api/info", "", ""};
        return http.Send(r).ok();
      },
      timeoutMs);
}

std::vector<Json> RecordedRequests(const RunDir& run) {
  std::vector<Json> requests;
  std::istringstream in(ReadText(run.serverDir() / "PalServer.api.log"));
  for (std::string line; std::getline(in, line);) {
    // Exceptions are turned off, so a line that is not valid JSON, such as one only half written,
    // yields a discarded value and is skipped by the check below.
    Json j = Json::parse(line, nullptr, false);
    if (j.is_object()) requests.push_back(j);
  }
  return requests;
}

std::vector<Json> RequestsTo(const RunDir& run, const std::string& route) {
  std::vector<Json> found;
  for (const Json& j : RecordedRequests(run)) {
    // The route is given without its prefix, "info" for "/v1/api/info", and has to match the whole
    // path.
    if (j["path"] == "/v1/api/" + route) found.push_back(j);
  }
  return found;
}

std::vector<DWORD> Starts(const RunDir& run) {
  std::vector<DWORD> pids;
  std::istringstream in(ReadText(run.serverDir() / "PalServer.starts.log"));
  for (unsigned long pid; in >> pid;) pids.push_back(static_cast<DWORD>(pid));
  return pids;
}

bool LogHas(const RunDir& run, const std::string& text, int timeoutMs) {
  // The log is read from the start at each try, so text that an earlier step wrote is found at
  // once. Wait for words that are new.
  return WaitUntil([&] { return ActivityLogText(run).find(text) != std::string::npos; },
                   timeoutMs);
}

size_t CountOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  // Moves on by one character, so overlapping matches count as well: "aa" is found twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

UpdateRunGuard::~UpdateRunGuard() {
  for (const wchar_t* name :
       {kLauncherExe, kServerExe, L"Steamcmd.exe", L"cmd.exe", L"conhost.exe"}) {
    KillProcessesNamed(name);
  }
  // A null value removes the variable. Programs started later by the same test process would
  // otherwise inherit it.
  SetEnvironmentVariableW(L"KORVANE_UPDATE_CHECK_SECONDS", nullptr);
}

StandInsGuard::~StandInsGuard() {
  for (const wchar_t* name : {kLauncherExe, kServerExe}) KillProcessesNamed(name);
}

bool StartServer(Panel& panel) {
  if (panel.Checked(ids::kAutoUpdateCheckbox)) {
    panel.Click(ids::kAutoUpdateCheckbox);
    if (!WaitUntil([&] { return !panel.Checked(ids::kAutoUpdateCheckbox); })) return false;
  }
  panel.Click(ids::kStartStopButton);
  // The caption can change before the launcher has brought up its server, hence the second wait.
  // The count must be exactly one, so a server left over from an earlier test makes this fail.
  return WaitUntil([&] { return panel.Text(ids::kStartStopButton) == "停止运行"; }, 20000) &&
         WaitUntil([&] { return CountProcessesNamed(kServerExe) == 1; });
}

// The system does not carry the structures of list view messages from one process to another. They
// have to lie in memory of the process that owns the window, which takes these three access
// rights.
RemoteBuffer::RemoteBuffer(DWORD pid, size_t size) {
  process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (process_) {
    remote_ = static_cast<char*>(
        VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  }
}

RemoteBuffer::~RemoteBuffer() {
  // MEM_RELEASE frees the whole block and demands a size of 0. It needs the process handle, which
  // is therefore closed last.
  if (remote_) VirtualFreeEx(process_, remote_, 0, MEM_RELEASE);
  if (process_) CloseHandle(process_);
}

void RemoteBuffer::Write(size_t offset, const void* data, size_t n) const {
  WriteProcessMemory(process_, remote_ + offset, data, n, nullptr);
}

void RemoteBuffer::Read(size_t offset, void* data, size_t n) const {
  ReadProcessMemory(process_, remote_ + offset, data, n, nullptr);
}

namespace {

// A message to a window of the program, given up when the program hangs.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  // If the window hangs or takes longer than 15 s, the result stays 0, which callers see as an
  // empty list or an empty cell.
  SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 15000, &result);
  return static_cast<LRESULT>(result);
}

}  // namespace

int ListCount(HWND list) { return static_cast<int>(Send(list, LVM_GETITEMCOUNT, 0, 0)); }

std::string ListCell(DWORD pid, HWND list, int row, int column) {
  // The item, then room for the longest cell the lists hold (a setting's
  // description).
  constexpr size_t kTextAt = 512;
  constexpr int kMaxChars = 3000;
  // One block holds both parts: the item at the start and the text from byte 512, with room for
  // 3000 characters of two bytes, 6512 bytes in all.
  RemoteBuffer buffer(pid, kTextAt + kMaxChars * sizeof(wchar_t));
  LVITEMW item{};
  item.iSubItem = column;
  // An address in the other process. It means nothing here and may only be used through the
  // buffer.
  item.pszText = reinterpret_cast<wchar_t*>(buffer.at(kTextAt));
  item.cchTextMax = kMaxChars;
  buffer.Write(0, &item, sizeof item);
  const LRESULT n = Send(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                         reinterpret_cast<LPARAM>(buffer.at(0)));
  // The answer is the number of characters without the closing zero, so just that many are read
  // back.
  std::wstring text(static_cast<size_t>(n), L'\0');
  buffer.Read(kTextAt, text.data(), text.size() * sizeof(wchar_t));
  return Utf8(text);
}

void SelectListRow(DWORD pid, HWND list, int row) {
  RemoteBuffer buffer(pid, sizeof(LVITEMW));
  LVITEMW item{};
  // The mask names the bits to change and the state gives their new values; bits outside the mask
  // keep theirs.
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  buffer.Write(0, &item, sizeof item);
  Send(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(buffer.at(0)));
}

}  // namespace korvane::e2e

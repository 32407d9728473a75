/*
 * Tells the user whether players can reach the server: it collects facts about ports, processes,
 * the firewall, the server's API and the public address, and shows a verdict and a reason for each
 * check. Recheck drives it: GatherFacts replaces facts_ with what can be read at once, and
 * ShowRows builds the rows from it. Two answers arrive later, the address through a future the
 * window's timer polls and the API's through the worker; each is stored in facts_ and the rows are
 * built again. Firewall changes run in an elevated copy of this program and end in a recheck.
 * PortsFreeForStart reads its own fresh tables and needs no window.
 */
#include "app/connection_checks_win.h"

#include <windows.h>

#include <shellapi.h>

#include <chrono>

#include "address/join_address.h"
#include "app/firewall_copy_win.h"
#include "app/server_api_access_win.h"
#include "common/control_ids.h"
#include "common/file_util.h"
#include "common/text.h"
#include "common/tool_settings.h"
#include "korvane_version.h"
#include "netcheck/firewall_args.h"
#include "netcheck/firewall_rules.h"
#include "platform/firewall_win.h"
#include "platform/elevated_run_win.h"
#include "platform/process_win.h"
#include "platform/udp_table.h"
#include "platform/win_util.h"
#include "worldsettings/world_settings_file.h"

namespace korvane {
namespace {

constexpr ui::Frame kFrame{L"KorvaneConnectionChecks", "联机诊断",
                           WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                           {80, 80, 792, 500}};

constexpr int kRowTop = 12;
// Row i starts at kRowTop + i * kRowPitch, so row 2 is at 12 + 2 * 46 = 104. The labels are 40
// high, which leaves a gap of 6.
constexpr int kRowPitch = 46;

// The controls that exist once. The add button lies in the firewall row at x 648, just past the
// reason label, which ends at 202 + 440 = 642; the others go below the last row, so they move down
// when kCheckCount grows.
const ui::ControlSpec kControls[] = {
    {ids::kConnAddFirewallButton, "按钮_添加防火墙规则", ui::Kind::kButton, L"添加防火墙规则",
     648, kRowTop + kCheckFirewall * kRowPitch + 4, 118, 30},
    {ids::kConnStatusLine, "标签_状态", ui::Kind::kLabel, L"", 12, kRowTop + kCheckCount * kRowPitch + 4,
     754, 20, ui::kGrey, ui::kWhite, 11, false, ui::kLeft | ui::kVCenter},
    {ids::kConnRecheckButton, "按钮_重新检查", ui::Kind::kButton, L"重新检查", 12,
     kRowTop + kCheckCount * kRowPitch + 32, 100, 30},
    {ids::kConnCopyReportButton, "按钮_复制诊断报告", ui::Kind::kButton, L"复制诊断报告", 120,
     kRowTop + kCheckCount * kRowPitch + 32, 130, 30},
    {ids::kConnRemoveFirewallButton, "按钮_移除防火墙规则", ui::Kind::kButton, L"移除防火墙规则",
     258, kRowTop + kCheckCount * kRowPitch + 32, 130, 30},
    {ids::kConnPublicProfileCheckbox, "选择_也允许公用网络", ui::Kind::kCheckbox,
     L"也允许公用网络 (不推荐)", 400, kRowTop + kCheckCount * kRowPitch + 35, 220, 24},
};

constexpr COLORREF kPassGreen = RGB(0x2E, 0x8B, 0x57);
constexpr COLORREF kNoticeOrange = RGB(0xD9, 0x82, 0x00);

// A pending check, or a value without a case, comes out grey, the colour the verdict labels are
// created with.
COLORREF VerdictColour(Verdict verdict) {
  switch (verdict) {
    case Verdict::kPass: return kPassGreen;
    case Verdict::kNotice: return kNoticeOrange;
    case Verdict::kFail: return ui::kRed;
    case Verdict::kPending: break;
  }
  return ui::kGrey;
}

}  // namespace

bool ConnectionChecksWindow::Create(HINSTANCE instance, HWND owner) {
  return CreateOwnedFrame(instance, owner, kFrame);
}

// Each row's ids are a base plus the row's index, so each of the three bases needs kCheckCount ids
// in a row that nothing else uses. The add button stays hidden until Show finds a firewall row it
// can fix.
void ConnectionChecksWindow::OnCreate() {
  for (int i = 0; i < kCheckCount; ++i) {
    const int y = kRowTop + i * kRowPitch;
    const ui::ControlSpec row[] = {
        {ids::kConnNameLabels + i, "标签_检查项", ui::Kind::kLabel, L"", 12, y, 120, 40,
         ui::kBlack, ui::kWhite, 12, false, ui::kLeft | ui::kVCenter},
        {ids::kConnVerdictLabels + i, "标签_结果", ui::Kind::kLabel, L"", 138, y + 8, 56, 24,
         ui::kWhite, ui::kGrey, 12, false, ui::kCenter | ui::kVCenter},
        {ids::kConnReasonLabels + i, "标签_理由", ui::Kind::kLabel, L"", 202, y, 440, 40,
         ui::kBlack, ui::kWhite, 11, false, ui::kLeft},
    };
    ui::CreateControls(handle(), row);
    ui::SetText(Item(ids::kConnNameLabels + i), Wide(kCheckNames[i]));
  }
  ui::CreateControls(handle(), kControls);
  ShowWindow(Item(ids::kConnAddFirewallButton), SW_HIDE);
}

void ConnectionChecksWindow::Show(const std::vector<CheckRow>& rows, bool ourRulesPresent) {
  bool pending = false;
  // There are labels for kCheckCount rows only, so further rows are dropped; with fewer rows, the
  // remaining labels keep what they had.
  for (size_t i = 0; i < rows.size() && i < kCheckCount; ++i) {
    const int index = static_cast<int>(i);
    ui::SetText(Item(ids::kConnVerdictLabels + index), Wide(VerdictText(rows[i].verdict)));
    ui::RecolourControl(Item(ids::kConnVerdictLabels + index), ui::kWhite,
                        VerdictColour(rows[i].verdict));
    ui::SetText(Item(ids::kConnReasonLabels + index), Wide(rows[i].reason));
    pending = pending || rows[i].verdict == Verdict::kPending;
  }
  // The size is tested first because the firewall row is reached by index.
  const bool fixable = rows.size() > kCheckFirewall &&
                       rows[kCheckFirewall].fix == CheckFix::kAddFirewallRules;
  // SW_SHOWNA leaves the activation alone: an answer arriving late must not pull the user out of
  // another window.
  ShowWindow(Item(ids::kConnAddFirewallButton), fixable ? SW_SHOWNA : SW_HIDE);
  EnableWindow(Item(ids::kConnRemoveFirewallButton), ourRulesPresent);
  // Setting a timer whose id is in use replaces it, so repeated calls still leave one. It keeps
  // polling while a row is pending and is stopped again below once none is.
  SetTimer(handle(), ids::kConnAnswerTimer, 200, nullptr);
  if (!pending) KillTimer(handle(), ids::kConnAnswerTimer);
}

void ConnectionChecksWindow::SetStatus(const std::string& text) {
  ui::SetText(Item(ids::kConnStatusLine), Wide(text));
}

bool ConnectionChecksWindow::PublicProfileTicked() const {
  return SendMessageW(GetDlgItem(handle(), ids::kConnPublicProfileCheckbox), BM_GETCHECK, 0, 0) ==
         BST_CHECKED;
}

// The public-network box has no case here: its tick is read only when the rules are added.
void ConnectionChecksWindow::OnCommand(int id, int code) {
  if (code != BN_CLICKED) return;
  Hold hold(*this);
  switch (id) {
    case ids::kConnRecheckButton: feature_.Recheck(); break;
    case ids::kConnCopyReportButton: feature_.CopyReport(); break;
    case ids::kConnAddFirewallButton: feature_.AddFirewallRules(); break;
    case ids::kConnRemoveFirewallButton: feature_.RemoveFirewallRules(); break;
  }
}

void ConnectionChecksWindow::OnTimer(UINT_PTR timerId) {
  if (timerId == ids::kConnAnswerTimer) feature_.OnAnswerTick();
}

ConnectionChecksFeature::ConnectionChecksFeature(const AppContext& context,
                                                 const AppServices& services,
                                                 std::function<bool()> running,
                                                 std::function<uint32_t()> serverRoot)
    : context_(context),
      log_(services.log),
      api_(services.api),
      running_(std::move(running)),
      serverRoot_(std::move(serverRoot)),
      clipboard_(context.mainWindow),
      worker_(std::make_unique<ApiWorker>(context.instance, services.api.Factory())) {}

// A lookup in flight is waited for (each request is bounded).
ConnectionChecksFeature::~ConnectionChecksFeature() = default;

// If Create fails, window_ is set but not open, which is why the methods that show something test
// IsOpen as well as the pointer.
void ConnectionChecksFeature::OpenWindow() {
  if (window_ && window_->IsOpen()) {
    window_->BringToFront();
    return Recheck();
  }
  window_ = std::make_unique<ConnectionChecksWindow>(*this);
  if (!window_->Create(context_.instance, context_.mainWindow)) return;
  Recheck();
}

// The predicate is kept in facts_ and outlives this call, so it holds copies of the process list,
// the root and the directory. The root is 0 when no server runs. The image path is read when the
// predicate is asked, not when it is made.
std::function<bool(uint32_t)> ConnectionChecksFeature::OursPredicate(
    const std::vector<ProcessEntry>& processes) {
  const uint32_t root = running_() ? serverRoot_() : 0;
  const std::string serverDir = context_.paths.serverDir;
  return [processes, root, serverDir](uint32_t pid) {
    return IsOurServerProcess(pid, processes, root, ProcessImagePath(pid), serverDir);
  };
}

// True lets the start go on. An empty refusal means that nothing stands in the way of the two
// ports in the boxes.
bool ConnectionChecksFeature::PortsFreeForStart(StartOrigin origin) {
  std::vector<UdpBinding> bindings;
  // A table that cannot be read refuses nothing: the server says it then.
  if (!ListUdpBindings(&bindings)) return true;
  const std::vector<ProcessEntry> processes = SnapshotProcesses(false);
  const std::string refusal =
      PortTakenRefusal(context_.view.Text(ids::kGamePortBox), context_.view.Text(ids::kQueryPortBox),
                       bindings, processes, OursPredicate(processes));
  if (refusal.empty()) return true;
  // Every refusal is logged, but only a start the user asked for gets a box, as nobody may be
  // there to close one after an automatic start.
  log_.Write(log_kind::kStartFailed, TrimWhiteSpace(refusal));
  if (origin == StartOrigin::kUser) {
    context_.view.ShowMessage(refusal, kStartErrorCaption, kMbIconError);
  }
  return false;
}

void ConnectionChecksFeature::GatherFacts() {
  gathered_ = true;
  CheckFacts facts;
  ReadWindowFacts(context_.view, &facts);
  std::vector<UdpBinding> bindings;
  if (ListUdpBindings(&bindings)) facts.udp = std::move(bindings);
  facts.processes = SnapshotProcesses(false);
  facts.isOurs = OursPredicate(facts.processes);
  facts.serverRunning = running_();
  WinFirewall firewall;
  // A failed read without a detail still gets a text, so firewallError is never left empty after a
  // failure.
  if (Status read = firewall.Read(&facts.firewall); !read) {
    facts.firewallError = read.detail.empty() ? "未知原因" : read.detail;
  }
  // Named as the elevated copy names it in the rules it adds.
  facts.serverExe = FirewallServerProgramHere();
  const ServerApiTarget target = api_.Target();
  const ServerApiSettings& api = target.settings;
  // Kept for CopyReport, which hands it to SecretsFor along with the facts.
  fileAdminPassword_ = api.adminPassword;
  facts.apiPort = api.port;
  std::string settingsText;
  if (ReadWholeFile(WorldSettingsPath(context_.paths.serverDir), &settingsText)) {
    facts.rconPort = RconPortFromWorldSettings(settingsText);
  }
  facts.api.enabled = api.enabled;
  facts.api.port = api.port;
  facts.api.serverRunning = facts.serverRunning;
  // From here on only facts_ may be used, as the local has been moved from. It also has to be in
  // place before the API call is posted, whose answer is written into it.
  facts_ = std::move(facts);

  // The address: asked on a thread of its own, unless a lookup is still out.
  if (!addressLookup_.valid()) {
    // The future stays valid until OnAnswerTick takes its result, so a second recheck starts no
    // second lookup and the first one's answer goes into the new facts. Assigning over a
    // std::async future still running would block this thread until it ended.
    const AddressServices services{
        ReadToolSetting(context_.paths, settings::kMakerAddressService,
                        kDefaultMakerAddressService),
        ReadToolSetting(context_.paths, settings::kPublicAddressService,
                        kDefaultPublicAddressService)};
    // The thread gets the client by reference and the two service settings by value, so it touches
    // no member of this object.
    HttpClient& http = context_.http;
    addressLookup_ = std::async(std::launch::async, [&http, services] {
      return LookUpPublicAddress(http, services);
    });
  }
  // The API: through the worker, which answers on this thread.
  const int round = ++apiRound_;
  if (api.enabled && facts_.serverRunning) {
    // The outer function runs on the worker's thread and fills only its own locals; facts_ is left
    // to the continuation it returns, which runs on the window's thread.
    worker_->Post(target, [this, round](ApiSession& session) -> ApiWorker::Continuation {
                    ServerInfo info;
                    const ApiResult result =
                        session.Call("info", [&info](ServerApi& s) { return s.Info(info); });
                    return [this, round, result, info] {
                      if (round != apiRound_) return;
                      facts_.api.asked = true;
                      facts_.api.answer = result;
                      facts_.api.httpStatus = result.status;
                      facts_.api.version = info.version;
                      ShowRows();
                    };
                  });
  }
}

// With the window closed, an answer still reaches facts_ but nothing is drawn. One rule with a
// name of ours is enough to enable the remove button.
void ConnectionChecksFeature::ShowRows() {
  if (!window_ || !window_->IsOpen()) return;
  bool ours = false;
  for (const FirewallRule& rule : facts_.firewall.rules) ours = ours || IsKorvaneRuleName(rule.name);
  window_->Show(BuildCheckRows(facts_), ours);
}

void ConnectionChecksFeature::Recheck() {
  if (!window_ || !window_->IsOpen()) return;
  window_->SetStatus("");
  GatherFacts();
  // Takes an address that arrived while no timer was polling, for example after the window was
  // closed. It may return without drawing, so ShowRows follows in either case.
  OnAnswerTick();
  ShowRows();
}

void ConnectionChecksFeature::OnAnswerTick() {
  // A wait of zero seconds only asks whether the result is there, so the window never blocks on
  // the lookup.
  if (!addressLookup_.valid() ||
      addressLookup_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    return;
  }
  // get() also makes the future invalid, which lets the next recheck start a new lookup. The
  // placeholder, meaning no address was found, is stored as an empty string.
  const std::string address = addressLookup_.get();
  facts_.echoedAddress = address == kAddressPlaceholder ? std::string() : address;
  ShowRows();
}

// Built from the facts already gathered, without a new check, so the report agrees with the rows
// on the screen.
void ConnectionChecksFeature::CopyReport() {
  if (!window_ || !window_->IsOpen()) return;
  const std::string report =
      BuildReport(BuildCheckRows(facts_), FormatDisplayTime(context_.clock.Now()),
                  KORVANE_VERSION_TEXT, SecretsFor(context_.view, fileAdminPassword_, facts_));
  window_->SetStatus(clipboard_.PutText(report) ? "诊断报告已复制到剪贴板"
                                                : "剪贴板被其他程序占用, 请稍后再试");
}

// Returns an empty string when the change was made, otherwise the reason to show after the
// caller's own words.
std::string ConnectionChecksFeature::RunElevated(const std::vector<std::string>& arguments) {
  // Each argument is one of the fixed switches (no blank, no quote).
  std::string line;
  for (const std::string& a : arguments) line += (line.empty() ? "" : " ") + a;
  // The window answers during the wait, but its buttons wait for the result.
  struct Disabled {
    HWND window;
    explicit Disabled(HWND w) : window(w) { EnableWindow(window, FALSE); }
    // Runs on every return below. The window may have been destroyed during the wait, hence the
    // test before it is enabled again.
    ~Disabled() {
      if (IsWindow(window)) EnableWindow(window, TRUE);
    }
  } disabled(window_->handle());
  // Waits three minutes at most. A timeout says only that no result came, not that the rules are
  // unchanged.
  const ElevatedRun run = RunElevatedAndWait(
      RunAsLauncher(OwnExecutablePath(), line, window_->handle()), 3 * 60 * 1000);
  switch (run.outcome) {
    case ElevatedRun::Outcome::kCancelled: return "已取消: 需要在 Windows 的提示中允许";
    case ElevatedRun::Outcome::kNotStarted: return "无法以管理员身份运行 Korvane";
    case ElevatedRun::Outcome::kTimedOut: return "未等到结果";
    case ElevatedRun::Outcome::kEnded: break;
  }
  const DWORD code = run.exitCode;
  switch (code) {
    case kFirewallCopyDone: return "";
    case kFirewallCopyRefused: return "参数被拒绝, 未作任何更改";
    // Any other exit code lands here, including that of a copy that ended abnormally.
    default: return "Windows 防火墙拒绝了更改, 或无法打开防火墙";
  }
}

void ConnectionChecksFeature::AddFirewallRules() {
  const int game = PortFromText(context_.view.Text(ids::kGamePortBox));
  const int query = PortFromText(context_.view.Text(ids::kQueryPortBox));
  // PortFromText's 0 stands for text that is no usable port. Equal ports are refused too, so 8211
  // in both boxes stops here, before Windows asks for permission.
  if (game == 0 || query == 0 || game == query) {
    return window_->SetStatus("请先把两个端口改为 1-65535 之间、互不相同的数字");
  }
  const std::string failure = RunElevated(
      FirewallArguments(FirewallChange::kAdd, {game, query}, window_->PublicProfileTicked()));
  // Events are handled during the elevated run, so the window is looked at again before it is
  // used.
  if (!window_ || !window_->IsOpen()) return;
  // Recheck clears the status line, so the result has to be written after it.
  Recheck();
  window_->SetStatus(failure.empty() ? "已添加防火墙规则 " + KorvaneRuleName(game) + " 与 " +
                                           KorvaneRuleName(query)
                                     : "未能添加防火墙规则: " + failure);
}

// Passes no ports, so it works whatever the two port boxes hold.
void ConnectionChecksFeature::RemoveFirewallRules() {
  const std::string failure = RunElevated(FirewallArguments(FirewallChange::kRemove, {}));
  if (!window_ || !window_->IsOpen()) return;
  Recheck();
  window_->SetStatus(failure.empty() ? "已移除 Korvane 添加的防火墙规则"
                                     : "未能移除防火墙规则: " + failure);
}

}  // namespace korvane

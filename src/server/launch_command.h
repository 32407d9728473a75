// The launcher's command line, built from the main window's launch settings.
#pragma once

#include <string>

#include "common/main_view.h"

namespace korvane {

// Shown instead of starting when a launch setting holds a double quote, which
// no quoting can pass to the server's own argument reader intact.
constexpr char kLaunchQuoteRefused[] =
    " 启动服务端错误 - 服务器名字、密码、端口和人数中不能含有双引号 (\") ";

// Shown instead of starting when the game port and the query port are the
// same number: the server would take the query port first and quietly move
// the game to another port, where no player looks for it.
constexpr char kLaunchPortsEqualRefused[] =
    " 启动服务端错误 - 「开服游戏端口」与「列表查询端口」不能相同，请修改其中一个后再启动 ";
// Shown instead of starting when the public address box holds something that
// is not an address.
constexpr char kLaunchPublicIpRefused[] =
    " 启动服务端错误 - 「公网IP」只能填写服务器的公网地址 (如 203.0.113.7)，不需要时请留空 ";

// The hover text of the "官方优化参数" checkbox.
constexpr char kOptimiseTooltip[] =
    "加入 -useperfthreads -NoAsyncLoadingThread -UseMultithreadForDS 三个线程参数。"
    "游戏现已把它们标为旧版参数，官方建议 1.0 版服务端不要再加：请不勾选，"
    "需要调整线程时改用下方的「工作线程数」(-NumberOfWorkerThreadsServer)。";
// The hover texts of the worker-thread box and the DeltaTime checkbox.
constexpr char kWorkerThreadsTooltip[] =
    "-NumberOfWorkerThreadsServer=N：服务端的工作线程数，1 到本机的 CPU 核心数。"
    "留空则不传此参数，由服务端自行决定 (推荐)。";
constexpr char kDeltaTimeTooltip[] =
    "加入 -ini:Engine:[ConsoleVariables]:Pal.AllowNegativeDeltaTime=1。"
    "1.0 版服务端在系统时钟向回跳动时会以「negative delta time」错误崩溃，勾选后服务端跳过这一帧继续运行。"
    "只在出现这种崩溃时才需要勾选。";

// Shown instead of starting when the worker-thread box holds anything but
// a number from 1 to the machine's core count.
std::string WorkerThreadsRefusal(int cores);
// The worker-thread box's text checked where it is typed: "" when it can be
// passed (empty, or 1 to `cores`), else what is wrong, in a few words.
std::string WorkerThreadsProblem(const std::string& text, int cores);
// The machine's logical processors (at least 1).
int MachineCoreCount();

struct LaunchCommand {
  bool ok = false;
  std::string line;     // when ok
  std::string refusal;  // when not ok: the message for the host
};

// "PalServer.exe" (quoted) -port=<game port> [-publicip=<Public_IP>]
// -queryport=<query port> -publicport=<game port>
// [-EpicApp=PalServer -publiclobby] -players= -servername="" -serverpassword=
// -adminpassword= [-useperfthreads -NoAsyncLoadingThread -UseMultithreadForDS]
// [-NumberOfWorkerThreadsServer=N]
// [-ini:Engine:[ConsoleVariables]:Pal.AllowNegativeDeltaTime=1]
// [-enable-gamedata-api], one blank between items. -publicport is the port
// the community list hands to players, so it is the game port; -publicip is
// passed only when the host names an address (the game finds it otherwise). Values go in as typed, except that a value
// holding a blank or tab is wrapped in double quotes (the server name always
// is; an empty join password is written as ""), with backslashes before a
// closing quote doubled, so no value can split into further arguments.
// Not ok when a value holds a double quote (kLaunchQuoteRefused), when the
// two ports are the same number (kLaunchPortsEqualRefused) or when the public
// address is not one (kLaunchPublicIpRefused).
// A worker-thread count outside 1..`cores` is refused (WorkerThreadsRefusal).
LaunchCommand BuildLaunchCommandLine(const MainView& view, int cores);
inline LaunchCommand BuildLaunchCommandLine(const MainView& view) {
  return BuildLaunchCommandLine(view, MachineCoreCount());
}

// One value after "key=": as typed when it needs no quotes (and `always` is
// false), else in double quotes with any run of backslashes at its end
// doubled (the Windows command-line rule). The value must hold no double
// quote.
std::string QuoteLaunchValue(const std::string& value, bool always);

// Whether the two port texts name the same port, compared as the numbers
// the server reads ("08211" and "8211" clash): such a start is refused.
bool LaunchPortsClash(const std::string& port, const std::string& queryPort);

// Whether a typed public address can be passed: letters, digits and the
// characters of IPv4, IPv6 and host names (". : - [ ]") only.
bool IsPassablePublicAddress(const std::string& address);

}  // namespace korvane

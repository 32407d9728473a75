// The launcher's command line, built from the main window's launch settings.
#pragma once

#include <string>

#include "common/main_view.h"

namespace korvane {

// Shown instead of starting when a launch setting holds a double quote, which
// no quoting can pass to the server's own argument reader intact.
constexpr char kLaunchQuoteRefused[] =
    " 启动服务端错误 - 服务器名字、密码、端口和人数中不能含有双引号 (\") ";

struct LaunchCommand {
  bool ok = false;
  std::string line;  // when ok
};

// "PalServer.exe" (quoted) -port= -publicip=0.0.0.0 -publicport=
// [-EpicApp=PalServer -publiclobby] -players= -servername="" -serverpassword=
// -adminpassword= [-useperfthreads -NoAsyncLoadingThread -UseMultithreadForDS],
// one blank between items. Values go in as typed, except that a value
// holding a blank or tab is wrapped in double quotes (the server name always
// is; an empty join password is written as ""), with backslashes before a
// closing quote doubled, so no value can split into further arguments.
// Not ok when a value holds a double quote.
LaunchCommand BuildLaunchCommandLine(const MainView& view);

// One value after "key=": as typed when it needs no quotes (and `always` is
// false), else in double quotes with any run of backslashes at its end
// doubled (the Windows command-line rule). The value must hold no double
// quote.
std::string QuoteLaunchValue(const std::string& value, bool always);

}  // namespace korvane

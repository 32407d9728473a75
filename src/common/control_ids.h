// Control ids of the panel's windows. The end-to-end driver includes this
// header too, so tests find every control by the same id the program uses.
#pragma once

namespace korvane::ids {

// Main window (窗口_主界面).
constexpr int 按钮_启动服务端 = 1001;
constexpr int 选择_使用四核优化参数 = 1002;
constexpr int 选择_隐藏原版控制台 = 1003;
constexpr int 选择_自动更新服务端 = 1004;
constexpr int 分割线1 = 1005;
constexpr int 标签_服务端版本 = 1006;
constexpr int 选择_崩溃自动重启 = 1010;
constexpr int 选择_定时间隔重启 = 1011;
constexpr int 编辑框_定时重启_分钟 = 1012;
constexpr int 选择_定时保存玩家存档 = 1013;
constexpr int 选择_定时保存玩家存档_分钟 = 1014;  // an edit box, despite its name
constexpr int 标签12 = 1015;
constexpr int 标签1 = 1020;
constexpr int 编辑框_开服游戏端口 = 1021;
constexpr int 标签2 = 1022;
constexpr int 编辑框_列表查询端口 = 1023;
constexpr int 标签4 = 1024;
constexpr int 编辑框_最大游戏人数 = 1025;
constexpr int 标签5 = 1026;
constexpr int 编辑框_管理员密码 = 1027;
constexpr int 标签3 = 1028;
constexpr int 选择_社区公开服务器 = 1029;
constexpr int 标签11 = 1030;
constexpr int 编辑框_服务器列表名字 = 1031;
constexpr int 编辑框_服务器进入密码 = 1032;
constexpr int 显示密码 = 1033;  // reveal toggle of the two password boxes
constexpr int 标签7 = 1040;
constexpr int 标签8 = 1041;
constexpr int 标签9 = 1042;
constexpr int 标签6 = 1043;
constexpr int 标签10 = 1050;
constexpr int 分组框1 = 1060;
constexpr int 分组框2 = 1061;
constexpr int 分组框3 = 1062;
constexpr int 分组框4 = 1063;

// Timers of the main window.
constexpr int 时钟_检查游戏服务端状态 = 1;
constexpr int 时钟_定时保存玩家存档 = 2;

// World-settings editor (窗口_世界属性设置): 2000..2999.
constexpr int 世界属性_分组框1 = 2000;  // the editor's group box 分组框1
constexpr int 设置项目列表框 = 2001;
constexpr int 设置项目列表框_项目注释 = 2002;
constexpr int 标签_项目原名字显示 = 2003;
constexpr int 编辑框_设置值_参数 = 2004;
constexpr int 编辑框_设置值_选项 = 2005;  // a checkbox, despite its name
constexpr int 按钮_保存设置 = 2006;
// Backup manager (窗口_数据存档管理): 3000..3999.
constexpr int 数据存档管理_分组框1 = 3000;  // 分组框1 of the manager window
constexpr int 备份列表框 = 3001;
constexpr int 按钮_创建现在备份 = 3002;
constexpr int 按钮_删除备份 = 3003;
constexpr int 按钮_还原到备份点 = 3004;
constexpr int 数据存档管理窗口_时钟_读取备份点列表 = 3010;  // a timer of the manager window

}  // namespace korvane::ids

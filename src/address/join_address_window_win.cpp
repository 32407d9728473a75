#include "address/join_address_window_win.h"

#include "common/control_ids.h"
#include "common/wide_win.h"

namespace korvane {
namespace {

constexpr ui::Frame kFrame{L"KorvaneJoinAddress", kJoinWindowTitle,
                           WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, {80, 80, 460, 300}};

const ui::ControlSpec kControls[] = {
    {ids::kJoinPublicNote, "标签_公网说明", ui::Kind::kLabel, L"", 12, 10, 420, 52},
    {ids::kJoinPublicBox, "编辑框_公网联机地址", ui::Kind::kTextBox, L"", 12, 66, 330, 26,
     ui::kBlack, ui::kLightGrey, 12, false, ui::kCenter, ES_READONLY},
    {ids::kJoinPublicCopyButton, "按钮_复制公网地址", ui::Kind::kButton, L"复制", 352, 65, 80, 28},
    {ids::kJoinLanNote, "标签_局域网说明", ui::Kind::kLabel, L"", 12, 104, 420, 36},
    {ids::kJoinLanBox, "编辑框_局域网地址", ui::Kind::kTextBox, L"", 12, 144, 330, 26, ui::kBlack,
     ui::kLightGrey, 12, false, ui::kCenter, ES_READONLY},
    {ids::kJoinLanCopyButton, "按钮_复制局域网地址", ui::Kind::kButton, L"复制", 352, 143, 80, 28},
    {ids::kJoinStatusLine, "标签_剪贴板", ui::Kind::kLabel, L"", 12, 184, 420, 36, ui::kTeal},
    {ids::kJoinCloseButton, "按钮_关闭", ui::Kind::kButton, L"关闭", 352, 226, 80, 28},
};

}  // namespace

bool JoinAddressWindow::Show(HINSTANCE instance, HWND owner, const JoinAddressView& view,
                             const std::string& status) {
  view_ = view;
  status_ = status;
  if (IsOpen()) {
    Fill();
    BringToFront();
    return true;
  }
  return CreateOwnedFrame(instance, owner, kFrame);
}

void JoinAddressWindow::OnCreate() {
  ui::CreateControls(handle(), kControls);
  Fill();
}

void JoinAddressWindow::Fill() {
  ui::SetText(Item(ids::kJoinPublicNote), Wide(view_.publicNote));
  ui::SetText(Item(ids::kJoinPublicBox), Wide(view_.publicJoin));
  EnableWindow(Item(ids::kJoinPublicCopyButton), !view_.publicJoin.empty());
  ui::SetText(Item(ids::kJoinLanNote), Wide(view_.lanNote));
  ui::SetText(Item(ids::kJoinLanBox), Wide(view_.lanJoin));
  EnableWindow(Item(ids::kJoinLanCopyButton), !view_.lanJoin.empty());
  ui::SetText(Item(ids::kJoinStatusLine), Wide(status_));
}

void JoinAddressWindow::OnCommand(int id, int code) {
  if (code != BN_CLICKED) return;
  if (id == ids::kJoinCloseButton) return Destroy();
  const std::string& text = id == ids::kJoinPublicCopyButton ? view_.publicJoin
                            : id == ids::kJoinLanCopyButton  ? view_.lanJoin
                                                             : status_;
  if (&text == &status_ || text.empty()) return;
  status_ = CopyToClipboard(clipboard_, text);
  ui::SetText(Item(ids::kJoinStatusLine), Wide(status_));
}

}  // namespace korvane

#include "ui_win32/win32_web.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "text/win32_wide.h"
#include "ui_win32/win32_boxes.h"
#include "ui_win32/win32_main_window.h"
#include "ui_win32/win32_registry.h"
#include "web/version_check.h"
#include "web/web_host.h"

namespace vesk {

namespace {

// Runs `work` on a thread of its own while the main window serves its messages, so that it
// repaints while the network is slow.
template <typename Work>
auto WhileServingMessages(HWND owner, Work work) -> decltype(work()) {
  Win32MainWindow* window = Win32MainWindow::Of(owner);
  if (window == nullptr) {
    return work();
  }
  decltype(work()) result{};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    result = work();
    done = true;
    // Wakes the window's wait.
    PostMessageW(owner, WM_NULL, 0, 0);
  });
  window->ServeEventsUntil([&] { return done.load(); });
  worker.join();
  return result;
}

}  // namespace

std::string Win32WebHost() {
  const RegistryStore store("VeskBSL");
  return ResolveWebHost(std::getenv(kWebHostVariable), store.ReadText("WebHost").value_or(""));
}

void CheckForNewerVersionWin32(const VersionCheckRequest& request) {
  if (request.versionFinderPath.empty() || request.updaterFirmwareVersion == 0) {
    return;
  }
  HWND owner = static_cast<HWND>(request.window);
  const std::string host = Win32WebHost();
  const VersionCheck check = WhileServingMessages(owner, [&] {
    return FetchVersionFile(host, request.versionFinderPath, request.updaterFirmwareVersion,
                            WebCall{request.log, {}});
  });
  const std::optional<WebMessage> message =
      VersionCheckMessage(check, request.updaterFirmwareVersion, request.quiet, request.title);
  if (!message) {
    return;
  }
  const bool yes = ShowWebBox(owner, *message);
  if (check.code < 0 || !message->yesNo || !yes) {
    return;
  }
  const bool opened = IsWebLink(check.link) && reinterpret_cast<INT_PTR>(ShellExecuteW(
                                                   owner, L"open", WideFromUtf8(check.link).c_str(),
                                                   nullptr, nullptr, SW_SHOWNORMAL)) > 32;
  if (!opened) {
    ShowWebBox(owner, BrowserLaunchErrorMessage(request.title, check.link));
  }
}

}  // namespace vesk

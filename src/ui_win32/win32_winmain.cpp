// veskbsl.exe: the desktop firmware updater on Windows, the same window as on Linux in plain
// Win32.
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "text/win32_wide.h"
#include "ui_win32/win32_feedback_form.h"
#include "ui_win32/win32_main_window.h"
#include "ui_win32/win32_web.h"
#include "window/port_permission.h"
#include "window/system_port_list.h"
#include "window/window_update_runner.h"

namespace vesk {

namespace {

MainWindowOptions MakeOptions(std::vector<std::string> arguments, Win32FeedbackForm& feedback) {
  MainWindowOptions options;
  options.arguments = std::move(arguments);
  options.listPorts = SystemPortList();
  options.portPermissionDenied = PortPermissionDenied;
  options.runUpdate = MakeUpdateRunner();
  options.checkVersion = [&feedback](const VersionCheckRequest& request) {
    feedback.CheckVersion(request);
  };
  options.sendFeedback = [&feedback](const FeedbackRequest& request) { feedback.Open(request); };
  return options;
}

std::vector<std::string> Arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; i < count; ++i) {
    arguments.push_back(Utf8FromWide(words[i]));
  }
  LocalFree(words);
  return arguments;
}

}  // namespace

}  // namespace vesk

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  // Sharp text on high-resolution screens: the layout is scaled to the system's DPI (the
  // manifest says so too, for the systems that read it from there).
  SetProcessDPIAware();
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);

  vesk::Win32MainWindow frmMain(instance);
  // Made at its first use and kept until the program ends, as the main window's child.
  vesk::Win32FeedbackForm frmWeb(instance);
  frmMain.Show(vesk::MakeOptions(vesk::Arguments(), frmWeb), showCommand);
  return frmMain.Run();
}

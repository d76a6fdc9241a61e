/*
 * Implements the Win32 feedback form as the view for model_. The model reads and sets texts,
 * choices, progress, the cursor and message boxes through these methods, while OnMessage turns
 * button and combo commands into model_ calls. The window is made on the first Open with its own
 * class, whose WindowProc finds this object through GWLP_USERDATA, and closing only hides it.
 * RunOffWindowThread and Post move work between a worker thread and the thread of the main window
 * found from owner_.
 */
#include "ui_win32/win32_feedback_form.h"

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <shellapi.h>

#include <atomic>
#include <iterator>
#include <thread>
#include <utility>

#include "text/win32_wide.h"
#include "ui_win32/win32_boxes.h"
#include "ui_win32/win32_main_window.h"
#include "ui_win32/win32_web.h"
#include "web/version_check.h"
#include "web/windows_version.h"

namespace vesk {

namespace {

constexpr wchar_t kFormClass[] = L"VeskBSLFeedbackForm";
// Command IDs that OnMessage checks; the other edits and the second combo use -1.
constexpr int kIdSend = 101;
constexpr int kIdSendFile = 102;
constexpr int kIdFeedbackType = 103;

std::string TextOf(HWND control) {
  const int length = GetWindowTextLengthW(control);
  // One extra wide character for the terminator GetWindowTextW writes; the resize below cuts it
  // off.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  GetWindowTextW(control, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return Utf8FromWide(text);
}

// The description box ends its lines with CR LF; the form sends them as the other views do,
// with LF alone.
std::string WithoutCarriageReturns(const std::string& text) {
  std::string plain;
  plain.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before an LF is dropped: "a\r\nb" becomes "a\nb", while a lone CR stays.
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      plain += text[i];
    }
  }
  return plain;
}

std::string WithCarriageReturns(const std::string& text) {
  std::string box;
  for (const char c : text) {
    // Each LF gets a CR in front for the multi-line edit: "a\nb" becomes "a\r\nb".
    if (c == '\n') {
      box += '\r';
    }
    box += c;
  }
  return box;
}

}  // namespace

Win32FeedbackForm::~Win32FeedbackForm() {
  // IsWindow guards against a handle that is already gone; WM_DESTROY nulls window_ in the usual
  // case.
  if (window_ != nullptr && IsWindow(window_)) {
    DestroyWindow(window_);
  }
  if (font_ != nullptr) {
    DeleteObject(font_);
  }
}

int Win32FeedbackForm::Scaled(int pixels) const {
  // Uses dpi_ from Create, so it is valid only after Create: at 120 DPI, Scaled(383) = 478.75,
  // rounded by MulDiv to 479.
  return MulDiv(pixels, dpi_, 96);
}

void Win32FeedbackForm::Open(const FeedbackRequest& request) {
  // owner_ follows each request, so later message boxes and links use the latest owner.
  owner_ = static_cast<HWND>(request.window);
  if (window_ == nullptr) {
    // Built only while there is no window; WM_DESTROY's null makes this run again.
    Create(owner_);
  }
  Win32MainWindow* main = Win32MainWindow::Of(owner_);
  const FeedbackLaunch launch{request.windowCaption, request.softwareVersion, request.errorLogPath,
                              main != nullptr ? main->ProgramFolder() : ""};
  model_.Launch(request.log, launch);
}

void Win32FeedbackForm::CheckVersion(const VersionCheckRequest& request) {
  // Runs through model_ without calling Create, so the form window may not exist yet.
  owner_ = static_cast<HWND>(request.window);
  model_.SetLog(request.log);
  model_.FindNewerVersion(request.updaterFirmwareVersion, request.versionFinderPath, request.quiet,
                          request.title);
}

void Win32FeedbackForm::Create(HWND owner) {
  HDC screen = GetDC(nullptr);
  dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  // The system's message font, owned by the form and deleted in the destructor.
  font_ = CreateFontIndirectW(&metrics.lfMessageFont);

  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = WindowProc;
  type.hInstance = instance_;
  type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  type.lpszClassName = kFormClass;
  RegisterClassExW(&type);

  // A fixed dialog: title, system menu and close box only.
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  RECT frame{0, 0, Scaled(383), Scaled(492)};
  AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
  RECT ownerRect{};
  GetWindowRect(owner, &ownerRect);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  window_ = CreateWindowExW(WS_EX_DLGMODALFRAME, kFormClass, L"Send Feedback to Norquil", style,
                            (ownerRect.left + ownerRect.right - width) / 2,
                            (ownerRect.top + ownerRect.bottom - height) / 2, width, height, owner,
                            nullptr, instance_, this);

  const auto make = [this](const wchar_t* kind, const wchar_t* text, DWORD controlStyle, int x,
                           int y, int w, int h, int id = -1, DWORD extended = 0) {
    HWND control = CreateWindowExW(
        extended, kind, text, WS_CHILD | WS_VISIBLE | controlStyle, Scaled(x), Scaled(y), Scaled(w),
        Scaled(h), window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
    // FALSE means no redraw, since the form is not shown yet.
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return control;
  };
  // Labels run to the form's right edge on one line, as the Qt form's size themselves to their
  // text.
  const auto label = [&](const wchar_t* text, int x, int y) {
    // A width of 383 - x reaches the client's right edge: a label at x 200 is 183 wide.
    return make(L"STATIC", text, SS_LEFTNOWORDWRAP | SS_NOPREFIX, x, y, 383 - x, 16);
  };
  const auto edit = [&](int x, int y, int w) {
    return make(L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP, x, y, w, 21, -1, WS_EX_CLIENTEDGE);
  };
  const auto combo = [&](int x, int y, int id, const auto& items) {
    HWND box =
        make(L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, x, y, 169, 160, id);
    for (const char* item : items) {
      SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromUtf8(item).c_str()));
    }
    return box;
  };

  label(L"Name (required)", 16, 16);
  edName = edit(16, 35, 169);
  label(L"Company Name", 200, 16);
  edCompany = edit(200, 35, 169);
  label(L"Email Address", 16, 64);
  edEmail = edit(16, 83, 169);
  label(L"Telephone (include area code)", 200, 64);
  edTelephone = edit(200, 83, 169);
  label(L"Type of feedback", 16, 110);
  cbFeedbackType = combo(16, 129, kIdFeedbackType, kFeedbackTypeItems);
  label(L"Please respond via", 200, 110);
  cbRespondVia = combo(200, 129, -1, kRespondViaItems);
  lblDescription = label(L"Please describe the issue or bug", 16, 166);
  reDescription =
      make(L"EDIT", L"", ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP,
           16, 185, 353, 112, -1, WS_EX_CLIENTEDGE);
  // Caps what the user can type at kFeedbackDescriptionMaxLength characters.
  SendMessageW(reDescription, EM_LIMITTEXT, kFeedbackDescriptionMaxLength, 0);
  label(L"Send the following file (file size can be up to 8 MB):", 16, 312);
  edSendFile = edit(16, 331, 245);
  // Read-only, so the user can fill it only through the "..." button.
  SendMessageW(edSendFile, EM_SETREADONLY, TRUE, 0);
  btnSendFile = make(L"BUTTON", L"...", BS_PUSHBUTTON | WS_TABSTOP, 267, 331, 23, 22, kIdSendFile);
  chkErrorLog = make(L"BUTTON", L"Include error log files", BS_AUTOCHECKBOX, 16, 359, 353, 17);
  // Hidden at creation; SetLogCheckBox sets its text and check but not its visibility.
  ShowWindow(chkErrorLog, SW_HIDE);
  label(L"Send the feedback to my Norquil Representative's email address:", 16, 396);
  edEmailTo = edit(16, 415, 353);
  pbWeb = make(PROGRESS_CLASSW, L"", 0, 16, 458, 245, 17);
  // Hidden until the model calls ShowProgress.
  ShowWindow(pbWeb, SW_HIDE);
  btnSend = make(L"BUTTON", L"Send", BS_DEFPUSHBUTTON | WS_TABSTOP, 294, 455, 75, 25, kIdSend);
}

LRESULT CALLBACK Win32FeedbackForm::WindowProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  // Stores the form pointer that came as CreateWindowExW's last argument.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* form = reinterpret_cast<Win32FeedbackForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Messages before WM_NCCREATE, during creation before window_ is set, and after WM_DESTROY nulls
  // it go to DefWindowProcW. WM_NCCREATE itself therefore gets DefWindowProcW's TRUE, and creation
  // goes on.
  if (form == nullptr || form->window_ != window) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return form->OnMessage(message, wParam, lParam);
}

LRESULT Win32FeedbackForm::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      // Return (IDOK) presses Send, the default button, as in the Qt form.
      if ((id == kIdSend && code == BN_CLICKED) || (id == IDOK && IsWindowEnabled(btnSend))) {
        model_.SendClicked();
      } else if (id == kIdSendFile && code == BN_CLICKED) {
        model_.SendFileClicked();
      } else if (id == kIdFeedbackType && code == CBN_SELCHANGE) {
        model_.FeedbackTypeChanged();
      } else if (id == IDCANCEL) {
        // Cancel goes through WM_CLOSE, so model_.FormClose runs as it does for the close box.
        SendMessageW(window_, WM_CLOSE, 0, 0);
      }
      return 0;
    }
    case WM_SETCURSOR:
      if (busyCursor_) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        // TRUE stops DefWindowProcW from restoring the class's arrow cursor.
        return TRUE;
      }
      break;
    case WM_CLOSE:
      // The form is made once: closing hides it (and stops an upload under way).
      model_.FormClose();
      ShowWindow(window_, SW_HIDE);
      if (owner_ != nullptr) {
        SetActiveWindow(owner_);
      }
      // Not passed on, so closing never destroys the window.
      return 0;
    case WM_DESTROY:
      // Lets the destructor, Open and IsFormVisible see that the window is gone.
      window_ = nullptr;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

HWND Win32FeedbackForm::EditOf(FeedbackInput input) const {
  switch (input) {
    case FeedbackInput::kName:
      return edName;
    case FeedbackInput::kCompany:
      return edCompany;
    case FeedbackInput::kEmail:
      return edEmail;
    case FeedbackInput::kTelephone:
      return edTelephone;
    case FeedbackInput::kEmailTo:
      return edEmailTo;
    case FeedbackInput::kSendFile:
      return edSendFile;
    case FeedbackInput::kDescription:
      return reDescription;
  }
  // Values outside the enum give no control.
  return nullptr;
}

std::string Win32FeedbackForm::Text(FeedbackInput input) const {
  const std::string text = TextOf(EditOf(input));
  return input == FeedbackInput::kDescription ? WithoutCarriageReturns(text) : text;
}

void Win32FeedbackForm::SetText(FeedbackInput input, const std::string& text) {
  const std::string shown = input == FeedbackInput::kDescription ? WithCarriageReturns(text) : text;
  SetWindowTextW(EditOf(input), WideFromUtf8(shown).c_str());
}

int Win32FeedbackForm::Chosen(FeedbackChoice choice) const {
  HWND box = choice == FeedbackChoice::kFeedbackType ? cbFeedbackType : cbRespondVia;
  // CB_ERR (-1) when nothing is chosen.
  return static_cast<int>(SendMessageW(box, CB_GETCURSEL, 0, 0));
}

void Win32FeedbackForm::Choose(FeedbackChoice choice, int item) {
  HWND box = choice == FeedbackChoice::kFeedbackType ? cbFeedbackType : cbRespondVia;
  // An item of -1 clears the choice.
  SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
}

void Win32FeedbackForm::Focus(FeedbackInput input) {
  SetFocus(EditOf(input));
}

void Win32FeedbackForm::SetPrompt(const std::string& text) {
  SetWindowTextW(lblDescription, WideFromUtf8(text).c_str());
}

void Win32FeedbackForm::SetLogCheckBox(const std::string& text, bool checked) {
  SetWindowTextW(chkErrorLog, WideFromUtf8(text).c_str());
  SendMessageW(chkErrorLog, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Win32FeedbackForm::SetSendEnabled(bool enabled) {
  EnableWindow(btnSend, enabled ? TRUE : FALSE);
}

void Win32FeedbackForm::SetBusyCursor(bool busy) {
  busyCursor_ = busy;
  // Applied at once to the current cursor; the flag keeps it in place at each WM_SETCURSOR.
  SetCursor(LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
}

void Win32FeedbackForm::ShowProgress(bool shown) {
  ShowWindow(pbWeb, shown ? SW_SHOW : SW_HIDE);
}

void Win32FeedbackForm::SetProgressRange(int maximum) {
  // The range runs from 0 to maximum.
  SendMessageW(pbWeb, PBM_SETRANGE32, 0, maximum);
}

void Win32FeedbackForm::SetProgress(int position) {
  SendMessageW(pbWeb, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

bool Win32FeedbackForm::ShowMessage(const WebMessage& message) {
  // The box is owned by the main window, not by the form.
  return ShowWebBox(owner_, message);
}

std::optional<std::string> Win32FeedbackForm::PickFile(const std::string& folder) {
  return PickAnyFileToOpen(window_, "Send File with Feedback", folder);
}

bool Win32FeedbackForm::OpenLink(const std::string& link) {
  // Only links IsWebLink accepts are opened; ShellExecuteW signals success with a value above 32.
  return IsWebLink(link) &&
         reinterpret_cast<INT_PTR>(ShellExecuteW(owner_, L"open", WideFromUtf8(link).c_str(),
                                                 nullptr, nullptr, SW_SHOWNORMAL)) > 32;
}

void Win32FeedbackForm::ShowForm() {
  // A form already on screen keeps what the user typed.
  if (!IsWindowVisible(window_)) {
    model_.FormShow();
  }
  ShowWindow(window_, SW_SHOW);
  // Shown and brought to the front even when already visible, with focus on the name field.
  SetForegroundWindow(window_);
  SetFocus(edName);
}

void Win32FeedbackForm::HideForm() {
  ShowWindow(window_, SW_HIDE);
  if (owner_ != nullptr) {
    // Repaints the part of the owner the form uncovered now, not at the next WM_PAINT.
    UpdateWindow(owner_);
  }
}

void Win32FeedbackForm::CloseForm() {
  // Goes through WM_CLOSE, so FormClose and the hiding run as they do for the close box.
  SendMessageW(window_, WM_CLOSE, 0, 0);
}

bool Win32FeedbackForm::IsFormVisible() const {
  return window_ != nullptr && IsWindowVisible(window_);
}

std::string Win32FeedbackForm::ReadStoredText(const std::string& key) const {
  // A missing key reads as an empty string.
  return store_.ReadText(key).value_or("");
}

void Win32FeedbackForm::StoreText(const std::string& key, const std::string& value) {
  store_.WriteText(key, value);
}

std::string Win32FeedbackForm::WebServiceHost() const {
  return Win32WebHost();
}

std::string Win32FeedbackForm::ApplicationName() const {
  const std::string path = ApplicationFilePath();
  // npos + 1 is 0, so a path without separators is kept whole; C:\Tools\App.exe gives App, and a
  // name without a dot stays as it is.
  std::string name = path.substr(path.find_last_of("\\/") + 1);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string Win32FeedbackForm::ApplicationFilePath() const {
  wchar_t path[MAX_PATH * 4] = {};
  // The returned length counts the characters written, without the terminator.
  const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  return Utf8FromWide(std::wstring_view(path, length));
}

std::string Win32FeedbackForm::ComputerInformation() const {
  return ThisWindowsVersionText();
}

void Win32FeedbackForm::RunOffWindowThread(const std::function<void()>& work) {
  Win32MainWindow* main = Win32MainWindow::Of(owner_);
  if (main == nullptr) {
    // Without a main window the work runs here and blocks this thread.
    work();
    return;
  }
  // done is set only by the callback posted after the work, so the wait below ends once that
  // callback has run.
  bool done = false;
  std::thread worker([&] {
    work();
    // Queued behind whatever the work posted, so that all of it is run first.
    main->Post([&done] { done = true; });
  });
  // Keeps the window's events flowing while the worker runs, so callbacks the work posts can run
  // meanwhile.
  main->ServeEventsUntil([&] { return done; });
  // Joined before returning, so the references the thread captured stay valid.
  worker.join();
}

void Win32FeedbackForm::Post(std::function<void()> work) {
  if (Win32MainWindow* main = Win32MainWindow::Of(owner_)) {
    // Dropped when owner_ has no main window.
    main->Post(std::move(work));
  }
}

}  // namespace vesk

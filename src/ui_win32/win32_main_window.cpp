/*
 * Builds and runs the updater's main window in plain Win32. The constructor reads the DPI, makes
 * fonts and icons, registers the window class, turns the model's menu table into menu slots and an
 * accelerator table, and then creates the window and its child controls. Show makes the
 * MainWindowModel. From then on WM_COMMAND, WM_TIMER and WM_CLOSE are routed into the model, and
 * the model draws back through SetText, SetEnabled, SetVisible and their siblings. Menu state
 * lives in slots_, and any change to a slot rebuilds its whole popup. Worker threads reach the
 * window only through Post, which heap-allocates a function that OnMessage runs and frees on the
 * window thread.
 */
#include "ui_win32/win32_main_window.h"

#include <commctrl.h>

#include <cctype>

#include "text/win32_wide.h"
#include "ui_win32/win32_boxes.h"
#include "update/sensor_type_menu.h"
#include "window/main_window_menus.h"

namespace vesk {

namespace {

// Registered as the window's class, and compared by Of before a handle's GWLP_USERDATA is read as
// a Win32MainWindow pointer.
constexpr wchar_t kWindowClass[] = L"TfrmMain";
// Work a worker thread posts: lParam holds a std::function<void()> made with new.
constexpr UINT kPostedWork = WM_APP + 1;

// Start, Close, the port list and the serial number edit take ids 1001 to 1004. Menu items take
// kIdFirstMenu plus their index in slots_, so slot 5 is id 2005. kIdDumpKeys lies below that range
// and is handled in its own case.
enum ControlId : int {
  kIdStart = 1001,
  kIdClose,
  kIdPortList,
  kIdSerialNumber,
  // Menu items: kIdFirstMenu + their slot.
  kIdDumpKeys = 1900,
  kIdFirstMenu = 2000,
};

// Maps each timer to a window timer id by adding 1, so timer value 0 becomes id 1; WM_TIMER
// subtracts 1 to recover the timer.
constexpr UINT_PTR TimerId(WindowTimer timer) {
  return 1 + static_cast<UINT_PTR>(timer);
}

// "Ctrl+Alt+D", "F1": an accelerator's flags and key; false for a text that is no shortcut.
bool ParseShortcut(const std::string& text, BYTE& flags, WORD& key) {
  // Every accelerator is a virtual-key one, so the key must be a VK code; that is why letters are
  // uppercased below.
  flags = FVIRTKEY;
  std::string rest = text;
  // Modifier prefixes are stripped in any order, case-sensitively. "Ctrl+Alt+D" loses Ctrl, then
  // Alt, and leaves "D".
  for (;;) {
    if (rest.rfind("Ctrl+", 0) == 0) {
      flags |= FCONTROL;
      rest.erase(0, 5);
    } else if (rest.rfind("Alt+", 0) == 0) {
      flags |= FALT;
      rest.erase(0, 4);
    } else if (rest.rfind("Shift+", 0) == 0) {
      flags |= FSHIFT;
      rest.erase(0, 6);
    } else {
      break;
    }
  }
  // A single letter or digit is its own virtual-key code once uppercased, so "d" and "D" give the
  // same key. A lone "F" is taken here as the letter.
  if (rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0]))) {
    key = static_cast<WORD>(std::toupper(static_cast<unsigned char>(rest[0])));
    return true;
  }
  // Function keys: "F5" gives atoi 5, so the key is VK_F1 + 4, which is VK_F5. "F13" is out of
  // range and "Fx" gives atoi 0, so both return false.
  if (rest.size() >= 2 && rest[0] == 'F') {
    const int number = std::atoi(rest.c_str() + 1);
    if (number >= 1 && number <= 12) {
      key = static_cast<WORD>(VK_F1 + number - 1);
      return true;
    }
  }
  return false;
}

// The buffer holds one extra character for the terminating null that GetWindowTextW writes, and
// the resize drops that null again.
std::wstring TextOf(HWND control) {
  const int length = GetWindowTextLengthW(control);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  GetWindowTextW(control, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

}  // namespace

// The DPI is read once from the screen, and Scaled uses it for every later size. CreateMenus must
// run before CreateWindowExW, because the menu bar is passed to it.
Win32MainWindow::Win32MainWindow(HINSTANCE instance) : instance_(instance) {
  HDC screen = GetDC(nullptr);
  dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);

  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  font_ = CreateFontIndirectW(&metrics.lfMessageFont);
  LOGFONTW bold = metrics.lfMessageFont;
  bold.lfWeight = FW_BOLD;
  boldFont_ = CreateFontIndirectW(&bold);
  // Icon resource 1, loaded at 48 pixels scaled for the class and the picture control, and at the
  // system small-icon size for the caption.
  bigIcon_ = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(1), IMAGE_ICON, Scaled(48),
                                           Scaled(48), LR_DEFAULTCOLOR));
  smallIcon_ = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));

  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = WindowProc;
  type.hInstance = instance_;
  type.hIcon = bigIcon_;
  type.hIconSm = smallIcon_;
  type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  type.lpszClassName = kWindowClass;
  RegisterClassExW(&type);

  CreateMenus();
  // A fixed dialog-like window: title, system menu and close box only.
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  // A client area of 420 by 252 at 96 DPI, scaled. AdjustWindowRectEx grows it to the outer frame,
  // with TRUE because the window has a menu bar.
  RECT frame{0, 0, Scaled(420), Scaled(252)};
  AdjustWindowRectEx(&frame, style, TRUE, 0);
  // Passes this as the create parameter. WindowProc stores it at WM_NCCREATE and sets window_
  // there, so messages sent during creation already reach OnMessage.
  window_ = CreateWindowExW(0, kWindowClass, L"", style, CW_USEDEFAULT, CW_USEDEFAULT,
                            frame.right - frame.left, frame.bottom - frame.top, nullptr, menuBar_,
                            instance_, this);
  CreateComponents();
  // Only from here on does Post deliver work; before this it drops it.
  postTarget_ = window_;
}

Win32MainWindow::~Win32MainWindow() {
  // The model first: it stops a run and waits for its thread, which may still post here.
  model_.reset();
  if (window_ != nullptr) {
    DestroyWindow(window_);
  }
  // Work posted but never run still sits in the queue, each lParam a heap function. Each one is
  // deleted here so it does not leak once the window is gone.
  MSG message;
  while (PeekMessageW(&message, nullptr, kPostedWork, kPostedWork, PM_REMOVE)) {
    delete reinterpret_cast<std::function<void()>*>(message.lParam);
  }
  if (accelerators_ != nullptr) {
    DestroyAcceleratorTable(accelerators_);
  }
  DeleteObject(font_);
  DeleteObject(boldFont_);
  DestroyIcon(bigIcon_);
  DestroyIcon(smallIcon_);
}

// MulDiv rounds to the nearest value. At 120 DPI, Scaled(75) = 75 * 120 / 96 = 93.75, which
// becomes 94.
int Win32MainWindow::Scaled(int pixels) const {
  return MulDiv(pixels, dpi_, 96);
}

void Win32MainWindow::CreateComponents() {
  // Creates one visible child from 96-DPI coordinates. The id is passed as the HMENU so WM_COMMAND
  // reports it, and -1 marks controls that send no commands.
  const auto make = [this](const wchar_t* type, const wchar_t* text, DWORD style, int x, int y,
                           int width, int height, int id, HFONT font, DWORD extended = 0) {
    HWND control =
        CreateWindowExW(extended, type, text, WS_CHILD | WS_VISIBLE | style, Scaled(x), Scaled(y),
                        Scaled(width), Scaled(height), window_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
  };
  // The layout of the Qt window: picture and product at the top, the instruction, then the
  // port list, the status line and bar, and the buttons.
  Image1 = make(L"STATIC", L"", SS_ICON | SS_REALSIZEIMAGE, 14, 14, 48, 48, -1, font_);
  SendMessageW(Image1, STM_SETICON, reinterpret_cast<WPARAM>(bigIcon_), 0);
  userText1 = make(L"STATIC", L"This utility updates instrument firmware to", SS_LEFT, 74, 14, 332,
                   32, -1, font_);
  userText2 =
      make(L"STATIC", L"Instrument x.yy", SS_LEFT | SS_NOPREFIX, 74, 46, 332, 18, -1, boldFont_);
  lblConnect = make(L"STATIC", L"Connect instrument to computer comm port.", SS_LEFT, 14, 70, 392,
                    32, -1, boldFont_);
  commLabel = make(L"STATIC", L"Use computer comm port:", SS_LEFT, 14, 106, 392, 16, -1, font_);
  cbCommPort = make(WC_COMBOBOXW, L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 14, 124, 392,
                    220, kIdPortList, boldFont_);
  Label1 = make(L"STATIC", L"Status:", SS_LEFT, 14, 158, 50, 16, -1, boldFont_);
  statusText = make(L"STATIC", L"statusText", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, 66, 158, 340,
                    16, -1, font_);
  // The status text and the serial-number pair start hidden, and the model shows them through
  // SetVisible.
  ShowWindow(statusText, SW_HIDE);
  statusBar = make(PROGRESS_CLASSW, L"", 0, 14, 178, 392, 17, -1, font_);
  // Progress positions given to SetProgress are read against the range 0 to 100.
  SendMessageW(statusBar, PBM_SETRANGE32, 0, 100);
  newSN = make(L"STATIC", L"New Serial Number", SS_LEFT, 14, 200, 110, 16, -1, font_);
  newSNstr = make(L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP, 14, 217, 110, 22, kIdSerialNumber,
                  font_, WS_EX_CLIENTEDGE);
  // The new serial number takes at most 15 characters.
  SendMessageW(newSNstr, EM_SETLIMITTEXT, 15, 0);
  ShowWindow(newSN, SW_HIDE);
  ShowWindow(newSNstr, SW_HIDE);
  btnClose =
      make(L"BUTTON", L"Close", BS_PUSHBUTTON | WS_TABSTOP, 246, 214, 75, 25, kIdClose, font_);
  btnStart =
      make(L"BUTTON", L"Start", BS_DEFPUSHBUTTON | WS_TABSTOP, 331, 214, 75, 25, kIdStart, font_);
  // Matches the BS_DEFPUSHBUTTON style on Start. DM_GETDEFID reports this id, so Return presses
  // Start until SetDefaultButton changes it.
  defaultButton_ = kIdStart;
}

// Each heading of kMainWindowMenus becomes a popup. Every entry gets a slot, separators and hidden
// items included, so a slot's index fixes its command id for the life of the window. An entry with
// a shortcut shows it after a tab in its caption and, when ParseShortcut accepts it, adds an
// accelerator.
void Win32MainWindow::CreateMenus() {
  menuBar_ = CreateMenu();
  std::vector<ACCEL> keys;
  for (size_t heading = 0; heading < kMainWindowMenus.size(); ++heading) {
    popups_.push_back(CreatePopupMenu());
    AppendMenuW(menuBar_, MF_POPUP, reinterpret_cast<UINT_PTR>(popups_.back()),
                WideFromUtf8(kMainWindowMenus[heading].caption).c_str());
    for (const MenuEntry& entry : kMainWindowMenus[heading].entries) {
      MenuSlot slot;
      slot.heading = heading;
      slot.entry = &entry;
      // A null caption marks a separator, which gets no text and no key.
      slot.separator = entry.caption == nullptr;
      slot.enabled = entry.enabled;
      slot.visible = entry.visible;
      slot.checked = entry.checked;
      if (!slot.separator) {
        slot.caption = WideFromUtf8(entry.caption);
        if (*entry.shortcut != '\0') {
          slot.caption += L"\t" + WideFromUtf8(entry.shortcut);
          ACCEL key{};
          if (ParseShortcut(entry.shortcut, key.fVirt, key.key)) {
            // A hidden item takes no keys: "Dump Firmware Image..." has its own, and the model
            // decides whether they do anything.
            key.cmd = static_cast<WORD>(entry.item == WindowItem::kDumpFirmwareImage
                                            ? static_cast<size_t>(kIdDumpKeys)
                                            : kIdFirstMenu + slots_.size());
            keys.push_back(key);
          }
        }
      }
      slots_.push_back(slot);
      // Directly after the "Set Digital Sensor to:" entry comes one hidden slot per sensor type,
      // each with no entry and its index in kSensorTypeMenu. SlotOf finds these slots by that
      // index, and OnCommand sends their clicks to SensorTypeClick.
      if (entry.item == WindowItem::kSetDigitalSensorTo) {
        for (size_t type = 0; type < kSensorTypeMenu.size(); ++type) {
          MenuSlot sensor;
          sensor.heading = heading;
          sensor.sensorIndex = type;
          sensor.caption = WideFromUtf8(kSensorTypeMenu[type].caption);
          sensor.visible = false;
          slots_.push_back(sensor);
        }
      }
    }
    // Runs once all of this heading's slots exist. window_ is still null at this point, so no
    // DrawMenuBar happens yet.
    RebuildMenu(heading);
  }
  // One table covers every heading. A command id in it equals the slot index plus kIdFirstMenu at
  // the moment the key was added.
  accelerators_ = CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));
}

// Empties the popup and appends its visible slots again in table order, each with an id from its
// slot index. A hidden item leaves no gap and keeps the same id when it is shown again.
void Win32MainWindow::RebuildMenu(size_t heading) {
  HMENU popup = popups_[heading];
  while (GetMenuItemCount(popup) > 0) {
    DeleteMenu(popup, 0, MF_BYPOSITION);
  }
  for (size_t i = 0; i < slots_.size(); ++i) {
    const MenuSlot& slot = slots_[i];
    if (slot.heading != heading || !slot.visible) {
      continue;
    }
    if (slot.separator) {
      AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    const UINT flags = MF_STRING | (slot.enabled ? MF_ENABLED : MF_GRAYED) |
                       (slot.checked ? MF_CHECKED : MF_UNCHECKED);
    AppendMenuW(popup, flags, kIdFirstMenu + i, slot.caption.c_str());
  }
  // During construction there is no window yet. Afterwards the menu bar is redrawn so the change
  // shows at once.
  if (window_ != nullptr) {
    DrawMenuBar(window_);
  }
}

// A sensor-type reference matches by index among the slots with no entry. Any other item matches
// the first slot whose table entry names it, and the result is null when none does, so the setters
// then do nothing.
Win32MainWindow::MenuSlot* Win32MainWindow::SlotOf(ItemRef item) {
  for (MenuSlot& slot : slots_) {
    if (item.item == WindowItem::kSensorType
            ? slot.entry == nullptr && slot.sensorIndex == item.index
            : slot.entry != nullptr && slot.entry->item == item.item) {
      return &slot;
    }
  }
  return nullptr;
}

// Any item other than kStart gives the Close button; callers pass only kStart or kClose.
HWND Win32MainWindow::ButtonOf(WindowItem item) const {
  return item == WindowItem::kStart ? btnStart : btnClose;
}

// The model is made only here, so until Show the model_ checks in OnMessage and OnCommand skip it.
// FormShow runs after the window has been painted.
void Win32MainWindow::Show(MainWindowOptions options, int showCommand) {
  model_ = std::make_unique<MainWindowModel>(std::move(options), *this);
  ShowWindow(window_, showCommand);
  UpdateWindow(window_);
  model_->FormShow();
}

// GetMessageW returns -1 on error, which also ends the loop and gives exit code 1. On WM_QUIT the
// code comes from PostQuitMessage, which WM_DESTROY calls with 0.
int Win32MainWindow::Run() {
  MSG message;
  BOOL got;
  while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
    Dispatch(message);
  }
  return got == 0 ? static_cast<int>(message.wParam) : 1;
}

// The order matters: accelerators come first, so their keys reach menu commands before
// IsDialogMessageW takes the keystrokes. Only messages for this window or its children are checked
// against the table.
void Win32MainWindow::Dispatch(MSG& message) {
  if (window_ != nullptr && accelerators_ != nullptr &&
      (message.hwnd == window_ || IsChild(window_, message.hwnd)) &&
      TranslateAcceleratorW(window_, accelerators_, &message)) {
    return;
  }
  // Tab between the components, Return for the default button and Esc for Close, as in a
  // dialog.
  if (window_ != nullptr && IsDialogMessageW(window_, &message)) {
    return;
  }
  // The same keys in the windows this one owns (the feedback form).
  HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  // GA_ROOT gives the top-level window of the control that got the message, and that window must
  // be owned directly by this one.
  if (window_ != nullptr && root != nullptr && root != window_ &&
      GetWindow(root, GW_OWNER) == window_ && IsDialogMessageW(root, &message)) {
    return;
  }
  // Anything else is handled as a normal message, with TranslateMessage producing WM_CHAR for
  // typed keys.
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

// Checks the class name first, so a handle to any other window yields null instead of its user
// data being read as a pointer.
Win32MainWindow* Win32MainWindow::Of(HWND window) {
  wchar_t type[64] = {};
  if (window == nullptr || GetClassNameW(window, type, static_cast<int>(std::size(type))) == 0 ||
      std::wstring(type) != kWindowClass) {
    return nullptr;
  }
  return reinterpret_cast<Win32MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK Win32MainWindow::WindowProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  // WM_NCCREATE is the first message that carries CREATESTRUCTW. Storing the pointer here lets
  // every later message, WM_CREATE included, reach OnMessage, while any earlier message goes to
  // DefWindowProcW.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    static_cast<Win32MainWindow*>(create->lpCreateParams)->window_ = window;
  }
  auto* self = reinterpret_cast<Win32MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return self->OnMessage(message, wParam, lParam);
}

LRESULT Win32MainWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kPostedWork: {
      // The unique_ptr takes ownership before the call, so the function is freed once it has run.
      std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lParam));
      (*work)();
      return 0;
    }
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    // IsDialogMessageW asks for this id when Return is pressed and sends it back as WM_COMMAND.
    case DM_GETDEFID:
      return MAKELRESULT(defaultButton_, DC_HASDEFID);
    case WM_TIMER:
      // Every timer fires once, because it is killed before the model hears of it; StartTimer must
      // be called again to repeat. Ids from TimerId(kStart) to TimerId(kWebCheck) are mapped back
      // by subtracting 1.
      KillTimer(window_, wParam);
      if (model_ && wParam >= TimerId(WindowTimer::kStart) &&
          wParam <= TimerId(WindowTimer::kWebCheck)) {
        model_->TimerFired(static_cast<WindowTimer>(wParam - 1));
      }
      return 0;
    case WM_SETCURSOR:
      // While busy, the wait cursor is put back each time Windows asks, so mouse moves do not
      // restore the arrow.
      if (busyCursor_) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_CLOSE:
      // The close box, Alt+F4 and the window menu all end here: the model refuses while an
      // update runs ("Don't Quit Now!") and otherwise stores the settings.
      if (!model_ || model_->CloseRequested()) {
        DestroyWindow(window_);
      }
      return 0;
    // Clearing postTarget_ makes any later Post drop its work, and PostQuitMessage ends Run's
    // loop.
    case WM_DESTROY:
      postTarget_ = nullptr;
      window_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

// Ids arrive from the buttons, the port list, accelerators and menu items alike. Commands before
// Show are ignored.
void Win32MainWindow::OnCommand(int id, int code) {
  if (!model_) {
    return;
  }
  // Return presses the default button and Esc presses Close, when they are enabled.
  if (id == IDOK) {
    id = defaultButton_;
  } else if (id == IDCANCEL) {
    id = kIdClose;
  }
  switch (id) {
    case kIdStart:
      // A key or IDOK can arrive while Start is disabled, so the model is called only for an
      // enabled button.
      if (IsWindowEnabled(btnStart)) {
        model_->btnStartClick();
      }
      return;
    case kIdClose:
      if (IsWindowEnabled(btnClose)) {
        model_->btnCloseClick();
      }
      return;
    case kIdPortList:
      // CBN_DROPDOWN lets the model refresh the list before it opens. A selection change passes
      // the new zero-based index.
      if (code == CBN_DROPDOWN) {
        model_->cbCommPortDropDown();
      } else if (code == CBN_SELCHANGE) {
        model_->cbCommPortChange(static_cast<int>(SendMessageW(cbCommPort, CB_GETCURSEL, 0, 0)));
      }
      return;
    case kIdDumpKeys:
      model_->DumpFirmwareImageKeys();
      return;
    default:
      break;
  }
  // Any id that is no slot index is ignored.
  if (id < kIdFirstMenu || static_cast<size_t>(id - kIdFirstMenu) >= slots_.size()) {
    return;
  }
  const MenuSlot& slot = slots_[static_cast<size_t>(id - kIdFirstMenu)];
  // Keys reach only what the menu offers.
  if (!slot.enabled || !slot.visible || slot.separator) {
    return;
  }
  // A sensor-type slot goes to SensorTypeClick. A table entry calls its member-function pointer on
  // the model, and an entry with no handler does nothing.
  if (slot.entry == nullptr) {
    model_->SensorTypeClick(slot.sensorIndex);
  } else if (slot.entry->handler != nullptr) {
    ((*model_).*(slot.entry->handler))();
  }
}

void Win32MainWindow::SetText(WindowText which, const std::string& text) {
  const std::wstring wide = WideFromUtf8(text);
  switch (which) {
    case WindowText::kCaption:
      SetWindowTextW(window_, wide.c_str());
      break;
    case WindowText::kApplicationName:
      // Windows names a program by its window's caption.
      break;
    case WindowText::kAboutItem:
      // Every slot whose entry's component is "About1" takes the new caption, and its heading is
      // rebuilt.
      for (MenuSlot& slot : slots_) {
        if (slot.entry != nullptr && std::string(slot.entry->component) == "About1") {
          slot.caption = wide;
          RebuildMenu(slot.heading);
        }
      }
      break;
    case WindowText::kUserText1:
      SetWindowTextW(userText1, wide.c_str());
      break;
    case WindowText::kUserText2:
      SetWindowTextW(userText2, wide.c_str());
      break;
    case WindowText::kCommLabel:
      SetWindowTextW(commLabel, wide.c_str());
      break;
    case WindowText::kConnectLabel:
      SetWindowTextW(lblConnect, wide.c_str());
      break;
    case WindowText::kStatus:
      SetWindowTextW(statusText, wide.c_str());
      break;
    case WindowText::kNewSerialNumber:
      SetWindowTextW(newSNstr, wide.c_str());
      break;
  }
}

// Form components are set directly. Any other item is looked up as a menu slot, and its popup is
// rebuilt only when the state really changes.
void Win32MainWindow::SetEnabled(ItemRef item, bool enabled) {
  switch (item.item) {
    case WindowItem::kStart:
    case WindowItem::kClose:
      EnableWindow(ButtonOf(item.item), enabled);
      return;
    case WindowItem::kPortList:
      EnableWindow(cbCommPort, enabled);
      return;
    case WindowItem::kStatusLine:
      EnableWindow(statusText, enabled);
      return;
    case WindowItem::kNewSerialNumber:
      EnableWindow(newSN, enabled);
      EnableWindow(newSNstr, enabled);
      return;
    default:
      break;
  }
  if (MenuSlot* slot = SlotOf(item); slot != nullptr && slot->enabled != enabled) {
    slot->enabled = enabled;
    RebuildMenu(slot->heading);
  }
}

void Win32MainWindow::SetVisible(ItemRef item, bool visible) {
  const int show = visible ? SW_SHOW : SW_HIDE;
  switch (item.item) {
    case WindowItem::kStart:
    case WindowItem::kClose:
      ShowWindow(ButtonOf(item.item), show);
      return;
    case WindowItem::kPortList:
      ShowWindow(cbCommPort, show);
      return;
    case WindowItem::kStatusLine:
      ShowWindow(statusText, show);
      return;
    case WindowItem::kNewSerialNumber:
      ShowWindow(newSN, show);
      ShowWindow(newSNstr, show);
      return;
    default:
      break;
  }
  if (MenuSlot* slot = SlotOf(item); slot != nullptr && slot->visible != visible) {
    slot->visible = visible;
    RebuildMenu(slot->heading);
  }
}

// Only menu slots can be checked; an item with no slot is ignored.
void Win32MainWindow::SetChecked(ItemRef item, bool checked) {
  if (MenuSlot* slot = SlotOf(item); slot != nullptr && slot->checked != checked) {
    slot->checked = checked;
    RebuildMenu(slot->heading);
  }
}

// Both buttons are restyled so that only one has the default border. defaultButton_ steers Return
// through DM_GETDEFID and IDOK.
void Win32MainWindow::SetDefaultButton(WindowItem button) {
  defaultButton_ = button == WindowItem::kStart ? kIdStart : kIdClose;
  SendMessageW(btnStart, BM_SETSTYLE,
               button == WindowItem::kStart ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  SendMessageW(btnClose, BM_SETSTYLE,
               button == WindowItem::kClose ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void Win32MainWindow::Focus(WindowItem item) {
  switch (item) {
    case WindowItem::kStart:
    case WindowItem::kClose:
      SetFocus(ButtonOf(item));
      break;
    case WindowItem::kPortList:
      SetFocus(cbCommPort);
      break;
    case WindowItem::kNewSerialNumber:
      SetFocus(newSNstr);
      break;
    default:
      break;
  }
}

// Refills the list from scratch. current is a zero-based index into lines, and -1 leaves nothing
// selected.
void Win32MainWindow::SetPortList(const std::vector<std::string>& lines, int current) {
  SendMessageW(cbCommPort, CB_RESETCONTENT, 0, 0);
  for (const std::string& line : lines) {
    SendMessageW(cbCommPort, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromUtf8(line).c_str()));
  }
  SendMessageW(cbCommPort, CB_SETCURSEL, static_cast<WPARAM>(current), 0);
}

void Win32MainWindow::SetProgress(int position) {
  SendMessageW(statusBar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

// The flag makes WM_SETCURSOR keep the chosen cursor, and SetCursor applies it at once.
void Win32MainWindow::SetBusyCursor(bool busy) {
  busyCursor_ = busy;
  SetCursor(LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
}

// The delay comes from TimerDelayMs. The timer fires once, because WM_TIMER kills it.
void Win32MainWindow::StartTimer(WindowTimer timer) {
  SetTimer(window_, TimerId(timer), static_cast<UINT>(TimerDelayMs(timer)), nullptr);
}

std::string Win32MainWindow::SerialNumberText() const {
  return Utf8FromWide(TextOf(newSNstr));
}

void Win32MainWindow::ShowMessage(const std::string& text, const std::string& caption,
                                  MessageStyle style) {
  ShowStyledBox(window_, text, caption, style);
}

bool Win32MainWindow::AskOkCancel(const std::string& text, const std::string& caption) {
  return ShowOkCancelBox(window_, text, caption);
}

int Win32MainWindow::ChooseFromList(const std::string& text, const std::string& caption,
                                    const std::vector<std::string>& choices) {
  return ShowChoiceListBox(window_, text, caption, choices);
}

void Win32MainWindow::ShowDontQuit(const std::string& text) {
  // Exclamation icon and OK only (0x30).
  MessageBoxW(window_, WideFromUtf8(text).c_str(), L"Don't Quit Now!", MB_OK | MB_ICONEXCLAMATION);
}

std::optional<std::string> Win32MainWindow::ChooseFirmwareFile() {
  return PickFileToOpen(window_, "Please select a firmware file");
}

std::optional<std::string> Win32MainWindow::ChooseDumpFile() {
  return PickFileToSave(window_, "Save Firmware Image");
}

void Win32MainWindow::Beep(MessageStyle style) {
  MessageBeep(BeepSoundOf(style));
}

// Goes through WM_CLOSE, so the model's CloseRequested still decides whether the window closes.
void Win32MainWindow::CloseWindow() {
  if (window_ != nullptr) {
    SendMessageW(window_, WM_CLOSE, 0, 0);
  }
}

// Callable from any thread, since postTarget_ is atomic. When the post succeeds, the message owns
// the function, and OnMessage or the destructor frees it.
void Win32MainWindow::Post(std::function<void()> work) {
  auto* posted = new std::function<void()>(std::move(work));
  // Work posted after the window is gone is dropped.
  HWND target = postTarget_;
  if (target == nullptr ||
      !PostMessageW(target, kPostedWork, 0, reinterpret_cast<LPARAM>(posted))) {
    delete posted;
  }
}

// A nested message loop that lets the model wait without freezing the window. A WM_QUIT seen here
// is posted again so Run's loop ends too. The 20 ms wait re-checks done even when no messages
// come.
void Win32MainWindow::ServeEventsUntil(const std::function<bool()>& done) {
  while (!done()) {
    MSG message;
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam));  // for Run's loop
        return;
      }
      Dispatch(message);
    } else {
      // Wakes for any message, and now and then to look at `done` again.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
  }
}

void Win32MainWindow::UpdateFinished(int) {}

// Settings are read and written through the RegistryStore named "VeskBSL".
std::optional<int> Win32MainWindow::ReadStoredInt(const std::string& key) const {
  return store_.ReadInt(key);
}

std::optional<std::string> Win32MainWindow::ReadStoredText(const std::string& key) const {
  return store_.ReadText(key);
}

void Win32MainWindow::StoreInt(const std::string& key, int value) {
  store_.WriteInt(key, value);
}

void Win32MainWindow::StoreText(const std::string& key, const std::string& value) {
  store_.WriteText(key, value);
}

std::string Win32MainWindow::ProgramFolder() const {
  wchar_t path[MAX_PATH * 4] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  std::wstring folder(path, length);
  folder.erase(folder.find_last_of(L"\\/") + 1);
  return Utf8FromWide(folder);
}

// Of turns this handle back into the window.
WindowHandle Win32MainWindow::Handle() {
  return window_;
}

}  // namespace vesk

/*
 * Wraps modal Win32 boxes that stay on top of their owner. The MessageBoxW wrappers convert UTF-8
 * text to wide strings and map styles to icons. A hand-built pick-one list runs its own message
 * loop until ChoiceProc, reaching the ChoiceState through GWLP_USERDATA, marks it done. The common
 * open and save dialogs share PickFile.
 */
#include "ui_win32/win32_boxes.h"

#include <commdlg.h>

#include <algorithm>

#include "text/win32_wide.h"

namespace vesk {

namespace {

// kCustom, and any value outside the enum, gets no icon flag (0).
UINT IconOf(MessageStyle style) {
  switch (style) {
    case MessageStyle::kWarning:
      return MB_ICONWARNING;
    case MessageStyle::kError:
      return MB_ICONERROR;
    case MessageStyle::kInformation:
      return MB_ICONINFORMATION;
    case MessageStyle::kConfirmation:
      return MB_ICONQUESTION;
    case MessageStyle::kCustom:
      break;
  }
  return 0;
}

MessageStyle StyleOf(WebDialogType type) {
  switch (type) {
    case WebDialogType::kWarning:
      return MessageStyle::kWarning;
    case WebDialogType::kError:
      return MessageStyle::kError;
    case WebDialogType::kInformation:
      return MessageStyle::kInformation;
    case WebDialogType::kConfirmation:
      return MessageStyle::kConfirmation;
  }
  return MessageStyle::kInformation;
}

// MB_TOPMOST and MB_SETFOREGROUND keep every box in front even when the owner is not the
// foreground window; the result is MessageBoxW's button ID.
int Box(HWND owner, const std::string& text, const std::string& caption, UINT flags) {
  return MessageBoxW(owner, WideFromUtf8(text).c_str(), WideFromUtf8(caption).c_str(),
                     flags | MB_TOPMOST | MB_SETFOREGROUND);
}

// The pick-one list: a small modal window of its own (a label, a list box, OK and Cancel).
constexpr wchar_t kChoiceClass[] = L"VeskBSLChoiceList";
constexpr int kListId = 100;

// Shared by ShowChoiceListBox and ChoiceProc for one showing: picked stays -1 unless a row is
// chosen, and done ends the loop.
struct ChoiceState {
  HWND list = nullptr;
  HWND ok = nullptr;
  int picked = -1;
  bool done = false;
};

LRESULT CALLBACK ChoiceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<ChoiceState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_COMMAND:
      // Commands that come before GWLP_USERDATA is set fall through to DefWindowProcW.
      if (state == nullptr) {
        break;
      }
      if (LOWORD(wParam) == kListId && HIWORD(wParam) == LBN_SELCHANGE) {
        // OK is enabled only while a row is selected.
        EnableWindow(state->ok, SendMessageW(state->list, LB_GETCURSEL, 0, 0) != LB_ERR);
      } else if (LOWORD(wParam) == IDOK ||
                 (LOWORD(wParam) == kListId && HIWORD(wParam) == LBN_DBLCLK)) {
        const auto row = static_cast<int>(SendMessageW(state->list, LB_GETCURSEL, 0, 0));
        // With no row selected, OK or a double-click leaves the box open.
        if (row != LB_ERR) {
          state->picked = row;
          state->done = true;
        }
      } else if (LOWORD(wParam) == IDCANCEL) {
        state->done = true;
      }
      return 0;
    case WM_CLOSE:
      if (state != nullptr) {
        state->done = true;
      }
      // Not passed to DefWindowProcW, so closing does not destroy the window; ShowChoiceListBox
      // destroys it after its loop and returns -1 if nothing was picked.
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND Child(HWND parent, const wchar_t* type, const std::wstring& text, DWORD style, int x, int y,
           int width, int height, int id, HFONT font) {
  // The control ID goes in the HMENU slot, as child windows require; -1 marks controls nothing
  // refers to.
  HWND child = CreateWindowExW(0, type, text.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, width,
                               height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               GetModuleHandleW(nullptr), nullptr);
  SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  return child;
}

// Filter strings hold description and pattern pairs, each part ended by \0; the literal's own
// terminator supplies the final second null the dialog needs.
std::optional<std::string> PickFile(HWND owner, const std::string& title, bool save,
                                    const wchar_t* filter =
                                        L"Firmware File (*.txt)\0*.txt\0"
                                        L"Any File (*.*)\0*.*\0",
                                    const wchar_t* extension = L"txt",
                                    const std::string& folder = {}) {
  // Starts empty so the dialog proposes no file name; nMaxFile counts wide characters, not bytes.
  wchar_t path[MAX_PATH * 4] = {};
  const std::wstring wideTitle = WideFromUtf8(title);
  const std::wstring wideFolder = WideFromUtf8(folder);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter;
  dialog.lpstrFile = path;
  dialog.nMaxFile = static_cast<DWORD>(std::size(path));
  dialog.lpstrTitle = wideTitle.c_str();
  dialog.lpstrDefExt = extension;
  dialog.lpstrInitialDir = wideFolder.empty() ? nullptr : wideFolder.c_str();
  dialog.Flags = OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY |
                 (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
  const BOOL picked = save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
  if (!picked) {
    return std::nullopt;
  }
  return Utf8FromWide(path);
}

}  // namespace

void ShowStyledBox(HWND owner, const std::string& text, const std::string& caption,
                   MessageStyle style) {
  MessageBeep(BeepSoundOf(style));
  Box(owner, text, caption, MB_OK | IconOf(style));
}

bool ShowOkCancelBox(HWND owner, const std::string& text, const std::string& caption) {
  return Box(owner, text, caption, MB_OKCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON1) == IDOK;
}

bool ShowWebBox(HWND owner, const WebMessage& message) {
  const MessageStyle style = StyleOf(message.type);
  MessageBeep(BeepSoundOf(style));
  const int answer = Box(owner, message.text, message.caption,
                         (message.yesNo ? MB_YESNO | MB_DEFBUTTON1 : MB_OK) | IconOf(style));
  // A plain OK box also returns true when OK is pressed.
  return answer == IDOK || answer == IDYES;
}

int ShowChoiceListBox(HWND owner, const std::string& text, const std::string& caption,
                      const std::vector<std::string>& choices) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW type{};
  // The class is registered at the first call only; later calls find it already there.
  if (!GetClassInfoW(instance, kChoiceClass, &type)) {
    type.lpfnWndProc = ChoiceProc;
    type.hInstance = instance;
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    type.lpszClassName = kChoiceClass;
    RegisterClassW(&type);
  }
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // Scales 96-DPI layout pixels to the screen: at 144 DPI, s(420) = 420 * 144 / 96 = 630.
  const auto s = [dpi](int pixels) { return MulDiv(pixels, dpi, 96); };

  RECT frame{0, 0, s(420), s(260)};
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  // Grows the client size to the full window size, caption and borders included.
  AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
  RECT ownerRect{};
  GetWindowRect(owner, &ownerRect);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  // Centred on the owner: an owner from x 0 to 1000 and a 500-wide box give x = (0 + 1000 - 500) /
  // 2 = 250.
  HWND window = CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_TOPMOST, kChoiceClass,
                                WideFromUtf8(caption).c_str(), style,
                                (ownerRect.left + ownerRect.right - width) / 2,
                                (ownerRect.top + ownerRect.bottom - height) / 2, width, height,
                                owner, nullptr, instance, nullptr);
  ChoiceState state;
  Child(window, L"STATIC", WideFromUtf8(text), SS_LEFT, s(10), s(10), s(400), s(48), -1, font);
  state.list = Child(window, L"LISTBOX", L"",
                     WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, s(10),
                     s(62), s(400), s(150), kListId, font);
  for (const std::string& choice : choices) {
    SendMessageW(state.list, LB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(WideFromUtf8(choice).c_str()));
  }
  state.ok = Child(window, L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, s(250), s(224), s(75),
                   s(25), IDOK, font);
  // Disabled until LBN_SELCHANGE reports a selection, so with an empty list only Cancel works.
  EnableWindow(state.ok, FALSE);
  Child(window, L"BUTTON", L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, s(335), s(224), s(75), s(25),
        IDCANCEL, font);
  // Set last, so ChoiceProc sees the state only once the controls it uses exist; the state lives
  // in this frame, which outlasts the window.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));

  MessageBeep(MB_OK);
  EnableWindow(owner, FALSE);
  ShowWindow(window, SW_SHOW);
  SetFocus(state.list);
  MSG message;
  while (!state.done) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) {
        // WM_QUIT has been taken from the queue; posting it again lets the outer loop end too.
        PostQuitMessage(static_cast<int>(message.wParam));  // for the window's own loop
      }
      break;
    }
    // IsDialogMessageW gives the controls dialog keyboard handling, such as Tab between them.
    if (!IsDialogMessageW(window, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  // The owner is enabled before the window is destroyed, so activation can return to it rather
  // than to another program.
  EnableWindow(owner, TRUE);
  DestroyWindow(window);
  DeleteObject(font);
  SetActiveWindow(owner);
  return state.picked;
}

std::optional<std::string> PickFileToOpen(HWND owner, const std::string& title) {
  return PickFile(owner, title, false);
}

std::optional<std::string> PickFileToSave(HWND owner, const std::string& title) {
  return PickFile(owner, title, true);
}

std::optional<std::string> PickAnyFileToOpen(HWND owner, const std::string& title,
                                             const std::string& folder) {
  // A null default extension adds none to a typed name.
  return PickFile(owner, title, false, L"Any File Type (*.*)\0*.*\0", nullptr, folder);
}

}  // namespace vesk

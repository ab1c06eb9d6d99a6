#include "runtime/errors.h"
#include "toolkit/win32/impl.h"
// After windows.h, which it needs.
#include <commctrl.h>

namespace {

constexpr wchar_t kApplicationClass[] = L"UnwrapApplication";

LRESULT CALLBACK ApplicationProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Closing the taskbar entry closes the main form.
  if (message == WM_CLOSE && Application->MainForm() != nullptr) {
    Dispatch([] { Application->MainForm()->Close(); });
    return 0;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

TApplication application_object;

}  // namespace

TApplication* Application = &application_object;

namespace toolkit_win32 {

std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HBRUSH background) {
  WNDCLASSEXW cls = {};
  cls.cbSize = sizeof cls;
  if (::GetClassInfoExW(Application->impl()->instance, name, &cls)) return;
  cls.lpfnWndProc = procedure;
  cls.hInstance = Application->impl()->instance;
  cls.hIcon = Application->impl()->icon;
  cls.hIconSm = Application->impl()->small_icon;
  cls.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  cls.hbrBackground = background;
  cls.lpszClassName = name;
  ::RegisterClassExW(&cls);
}

}  // namespace toolkit_win32

TApplication::TApplication() : TComponent(nullptr), impl_(std::make_unique<Impl>()) {}

TApplication::~TApplication() {
  // The forms go first: they are owned by the application's window.
  DestroyComponents();
  if (impl_->owner != nullptr) ::DestroyWindow(impl_->owner);
}

bool TApplication::Initialize(int& argc, char** argv) {
  argc_ = argc;
  argv_ = argv;
  impl_->instance = ::GetModuleHandleW(nullptr);
  INITCOMMONCONTROLSEX controls = {sizeof controls,
                                   ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  ::InitCommonControlsEx(&controls);
  // The program's own icon when it has one, else the system's.
  impl_->icon = ::LoadIconW(impl_->instance, L"MAINICON");
  if (impl_->icon == nullptr) {
    impl_->icon = ::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  }
  impl_->small_icon = static_cast<HICON>(
      ::LoadImageW(impl_->instance, L"MAINICON", IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                   ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR | LR_SHARED));
  toolkit_win32::RegisterWindowClass(kApplicationClass, ApplicationProc, nullptr);
  const int x = ::GetSystemMetrics(SM_CXSCREEN) / 2;
  const int y = ::GetSystemMetrics(SM_CYSCREEN) / 2;
  impl_->owner = ::CreateWindowExW(0, kApplicationClass, L"",
                                   WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, x, y, 0, 0,
                                   nullptr, nullptr, impl_->instance, nullptr);
  if (impl_->owner != nullptr) ::SetWindowTextA(impl_->owner, title_.c_str());
  return impl_->owner != nullptr;
}

void TApplication::SetTitle(const std::string& title) {
  title_ = title;
  if (impl_->owner != nullptr) ::SetWindowTextA(impl_->owner, title_.c_str());
}

namespace {

// True for Enter (also the keypad's) on a focused push button of a form.
bool PressesFocusedButton(const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_RETURN) return false;
  const LRESULT code = ::SendMessageW(message.hwnd, WM_GETDLGCODE, 0, 0);
  return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

void Deliver(MSG& message) {
  // Keyboard navigation between a form's controls.
  const HWND root = message.hwnd != nullptr ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  if (root != nullptr && toolkit_win32::IsFormWindow(root)) {
    // A form is no dialog, so the dialog manager would send Enter to a default button that it
    // does not have; the focused button takes it, as in a dialog.
    if (PressesFocusedButton(message)) {
      ::SendMessageW(message.hwnd, BM_CLICK, 0, 0);
      return;
    }
    if (::IsDialogMessageW(root, &message)) return;
  }
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
}

}  // namespace

void TApplication::Run() {
  if (main_form_ != nullptr && !terminated_) {
    // A visible owner is what the taskbar lists; at zero size nothing of it is seen.
    ::ShowWindow(impl_->owner, SW_SHOWNOACTIVATE);
    main_form_->Show();
  }
  while (!terminated_) {
    MSG message;
    if (::GetMessageW(&message, nullptr, 0, 0) <= 0) break;
    Deliver(message);
  }
  terminated_ = true;
}

void TApplication::ProcessMessages() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      terminated_ = true;
      return;
    }
    Deliver(message);
  }
}

void TApplication::Terminate() {
  if (terminated_) return;
  terminated_ = true;
  ::PostQuitMessage(0);
}

void TApplication::ShowException(const std::exception& e) {
  const std::string text = unwrap::MessageText(e.what());
  // Modal to the window in use; before a form is shown the application's window owns it.
  HWND owner = ::GetActiveWindow();
  if (owner == nullptr) {
    owner = main_form_ != nullptr && main_form_->Visible() ? main_form_->Handle() : impl_->owner;
  }
  ::MessageBoxA(owner, text.c_str(), title_.c_str(), MB_ICONERROR | MB_OK);
}

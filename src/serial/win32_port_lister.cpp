// The port list's system side on Windows: SetupAPI's "Ports" class, and the open test and
// probes through CreateFileA as DSOpen opens a port.
#include <windows.h>
// windows.h first: SetupAPI's header builds on it.
#include <setupapi.h>

#include <vector>

#include "serial/port_naming.h"
#include "serial/setupapi_port_list.h"
#include "serial/win32_serial_backend.h"

namespace vesk {
namespace {

// The OSVERSIONINFOA the version query fills (148 bytes).
static_assert(sizeof(OSVERSIONINFOA) == 148);

// Wraps the SetupAPI calls the shared port enumeration makes. devices_ holds the "Ports" device
// list from OpenPortsClass until ClosePortsClass or destruction, and device_ is the entry
// SelectDevice last chose, which every property call acts on.
class Win32SetupApiCalls final : public SetupApiCalls {
 public:
  ~Win32SetupApiCalls() override { ClosePortsClass(); }

  bool OpenPortsClass() override {
    DWORD count = 0;
    // Called first with no buffer only to learn how many class GUIDs the name maps to.
    SetupDiClassGuidsFromNameA("Ports", nullptr, 0, &count);
    if (count == 0) {
      return false;
    }
    std::vector<GUID> guids(count);
    if (!SetupDiClassGuidsFromNameA("Ports", guids.data(), count, &count) || count == 0) {
      return false;
    }
    // Only the first GUID is used; DIGCF_PRESENT keeps just the devices attached now.
    devices_ = SetupDiGetClassDevsA(&guids[0], nullptr, nullptr, DIGCF_PRESENT);
    return devices_ != INVALID_HANDLE_VALUE;
  }

  bool SelectDevice(uint32_t index) override {
    device_ = SP_DEVINFO_DATA{};
    // cbSize must be set before the call; an index past the last device fails, which ends the
    // caller's walk.
    device_.cbSize = sizeof(device_);
    return SetupDiEnumDeviceInfo(devices_, index, &device_) != FALSE;
  }

  std::optional<std::string> PortName() override {
    const HKEY key =
        SetupDiOpenDevRegKey(devices_, &device_, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
    if (key == INVALID_HANDLE_VALUE || key == nullptr) {
      return std::nullopt;
    }
    char name[32] = {};
    // One byte is held back in a zeroed buffer, so the name stays NUL-terminated even when the
    // stored value has no terminator.
    DWORD size = sizeof(name) - 1;
    DWORD type = 0;
    const LONG rc =
        RegQueryValueExA(key, "PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_SZ) {
      return std::nullopt;
    }
    return std::string(name);
  }

  std::optional<std::string> FriendlyName() override {
    DWORD size = 0;
    DWORD type = 0;
    SetupDiGetDeviceRegistryPropertyA(devices_, &device_, SPDRP_FRIENDLYNAME, &type, nullptr, 0,
                                      &size);
    if (size == 0) {
      return std::nullopt;
    }
    // The extra zero byte ends the text even if the stored property lacks its own NUL.
    std::vector<BYTE> text(size + 1, 0);
    if (!SetupDiGetDeviceRegistryPropertyA(devices_, &device_, SPDRP_FRIENDLYNAME, &type,
                                           text.data(), size, &size)) {
      return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(text.data()));
  }

  std::optional<std::string> InstanceId() override {
    DWORD size = 0;
    SetupDiGetDeviceInstanceIdA(devices_, &device_, nullptr, 0, &size);
    if (size == 0) {
      return std::nullopt;
    }
    std::vector<char> id(size + 1, '\0');
    if (!SetupDiGetDeviceInstanceIdA(devices_, &device_, id.data(), size, &size)) {
      return std::nullopt;
    }
    return std::string(id.data());
  }

  void SetFriendlyName(const std::string& name) override {
    // The size counts the terminating NUL, as a REG_SZ property is stored.
    SetupDiSetDeviceRegistryPropertyA(devices_, &device_, SPDRP_FRIENDLYNAME,
                                      reinterpret_cast<const BYTE*>(name.c_str()),
                                      static_cast<DWORD>(name.size() + 1));
  }

  void ClosePortsClass() override {
    if (devices_ != INVALID_HANDLE_VALUE) {
      SetupDiDestroyDeviceInfoList(devices_);
      // Reset so the destructor's call after an explicit close does nothing.
      devices_ = INVALID_HANDLE_VALUE;
    }
  }

 private:
  HDEVINFO devices_ = INVALID_HANDLE_VALUE;
  SP_DEVINFO_DATA device_{};
};

class Win32PortLister final : public SystemPortLister {
 public:
  // Windows NT 4.0 and older have no device-installation service to ask.
  bool HasDeviceList() const override {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof(version);
    if (!GetVersionExA(&version)) {
      return false;
    }
    // Example: NT 4.0 reports the NT platform with major version 4 and gets false; Windows 2000
    // (5) and the non-NT platforms get true.
    return !(version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion < 5);
  }

  int32_t EnumSystemPorts(std::vector<CommPortEntry>& entries, size_t capacity) override {
    // Lives for this call only; its destructor frees the device list on every return path.
    Win32SetupApiCalls api;
    return EnumSetupApiPorts(api, entries, capacity);
  }

  PortOpenResult TryOpen(const std::string& name) override {
    // Opened exclusively like the backend's Open and closed at once, so a port another program
    // holds fails here as it would in DSOpen.
    const HANDLE h = CreateFileA(Win32DevicePath(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      return PortOpenResult::kOpened;
    }
    const DWORD code = GetLastError();
    return code == 0 ? PortOpenResult::kAbsent : ClassifyOpenError(static_cast<int>(code));
  }

  // Example: 3 gives "COM3".
  std::string ProbeName(int number) const override { return "COM" + std::to_string(number); }
};

}  // namespace

std::unique_ptr<SystemPortLister> MakeSystemPortLister() {
  return std::make_unique<Win32PortLister>();
}

}  // namespace vesk

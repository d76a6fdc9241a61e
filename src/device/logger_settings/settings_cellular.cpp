// Settings of an Rvan's cellular modem: access point, its user and password, the authentication
// key, and the remote host and port the logger reports to. Only a logger whose trait says a
// cellular modem is fitted has them; each is a row of the settings table.
#include "device/channel/quorl_protocol.h"
#include "device/logger_settings/setting_rows.h"

namespace vesk {

int QUORL_Protocol::APNCommand(FixedText<36>* apn, int mode) {
  return SettingCommand(SettingRowOf("apn"), TextValue(apn), mode);
}

int QUORL_Protocol::APNUserCommand(FixedText<36>* user, int mode) {
  return SettingCommand(SettingRowOf("user"), TextValue(user), mode);
}

int QUORL_Protocol::APNPasswdCommand(FixedText<36>* passwd, int mode) {
  return SettingCommand(SettingRowOf("passwd"), TextValue(passwd), mode);
}

int QUORL_Protocol::HostCommand(FixedText<64>* host, int mode) {
  return SettingCommand(SettingRowOf("host"), TextValue(host), mode);
}

int QUORL_Protocol::IPPortCommand(int32_t* ipport, int mode) {
  return SettingCommand(SettingRowOf("ipport"), NumberValue(ipport), mode);
}

// The key is 32 hexadecimal digits; older firmware reads it as "teakey".
int QUORL_Protocol::AuthKeyCommand(FixedText<33>* authkey, int mode) {
  return SettingCommand(SettingRowOf("authkey"), TextValue(authkey), mode);
}

}  // namespace vesk

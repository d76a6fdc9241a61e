// The command line's answer parsers over any bytes a noisy line may bring: numbers, words, texts,
// version lines, the old firmware's "show", ADC numbers, clock answers, device-type detection,
// device names, Base64 and record names.
#include <cstdint>
#include <string>
#include <string_view>

#include "bsl/device_type_table.h"
#include "device/channel/answer_parsing.h"
#include "device/channel/device_name.h"
#include "device/link/vesk_protocol.h"
#include "device/record/instrument_settings.h"
#include "device/record/protocol_device_type.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The parsers read answers as C strings, as they come out of the read buffer.
  const std::string answer(reinterpret_cast<const char*>(data), size);
  const char* text = answer.c_str();
  const std::string_view view(answer);

  vesk::ClassifyAnswer(view, "get -i\r");
  vesk::IsEmptyAnswer(view);
  vesk::ReadInt(text);
  vesk::ReadIntAfterCR(text);
  vesk::ReadHex(text);
  vesk::ReadUnsigned(text);
  vesk::ReadDouble(text);
  vesk::ReadWord(text, 20);
  vesk::ReadText(text, 63);
  vesk::ReadLineAfterCR(text, 128);
  vesk::ReadFiveInts(text);
  vesk::RadioValueOf(text);
  vesk::IsFourHexDigits(view);
  if (const auto line = vesk::VersionLineOf(view)) {
    vesk::ParseVersionLine(*line);
  }
  vesk::ParseDottedVersion(view);
  vesk::ParseShowAnswer(text);
  vesk::ReadAdcNumbers(text);
  vesk::IsAuthKey(view);
  vesk::ReadClockFields(text);
  vesk::ReadClockSeconds(text);
  vesk::EraseConfirmationResult(1, text);

  vesk::DeviceDescriptor descriptor;
  vesk::DetectDeviceType(text, &descriptor);
  vesk::FindDeviceTypeByCode(view);
  vesk::ProtocolDeviceTypeOfWord(view);
  vesk::CheckDeviceName(view);

  vesk::DecodeBase64(view);
  const std::string eqn = vesk::RecordNameOf(view, vesk::record_kind::kEqn);
  const std::string user = vesk::RecordNameOf(view, vesk::record_kind::kUser);
  vesk::CompareNames(eqn, user);
  return 0;
}

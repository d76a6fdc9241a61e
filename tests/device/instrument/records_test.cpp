// An instrument's record lists: names, sorting, and moving them to and from a device.
#include <gtest/gtest.h>

#include "device/channel/protocol_codes.h"
#include "device/link/link_fixture.h"

namespace vesk::test {
namespace {

using Lines_t = std::vector<std::string>;

// Each text is copied into a SettingRecord's fixed-size text field with CopyTruncated, so a text
// longer than the field is cut; the list keeps the order of `texts`.
RecordList ListOf(const std::vector<std::string>& texts) {
  RecordList list;
  for (const std::string& text : texts) {
    SettingRecord record;
    CopyTruncated(record.text, text);
    list.records.push_back(record);
  }
  return list;
}

// The name stops at the first space, or is the whole text when there is none; underscores come
// back as spaces and backquotes as commas, and a 26-letter word is cut to its first 20 characters.
TEST(RecordNames, EqnNamesAreTheFirstWordWithTheirMarksTurnedBack) {
  const std::pair<const char*, const char*> cases[] = {
      {"Soil_Water2 x*x+1", "Soil Water2"},
      {"Sand`Fine 0.1", "Sand,Fine"},
      {"NoSpaceAtAll", "NoSpaceAtAll"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ rest", "ABCDEFGHIJKLMNOPQRST"},  // 20 characters at most
  };
  for (const auto& [text, name] : cases) {
    EXPECT_EQ(RecordNameOf(text, record_kind::kEqn), name) << text;
  }
}

// The decoded text is tab-separated, and the name is its fourth field, cut to 9 characters:
// "Longername12" gives "Longernam". A text whose decoded form has too few fields gives an empty
// name, not a failure.
TEST(RecordNames, UserNamesAreTheFourthFieldOfTheDecodedText) {
  EXPECT_EQ(DecodeBase64("MQkwCTMJQWxkZXIJMC4x"), "1\t0\t3\tAlder\t0.1");
  EXPECT_EQ(RecordNameOf(sim::UserRecord("Alder", "0.1"), record_kind::kUser), "Alder");
  EXPECT_EQ(RecordNameOf(sim::UserRecord("Longername12", "0.1"), record_kind::kUser), "Longernam");
  EXPECT_EQ(RecordNameOf("MQkyCTM=", record_kind::kUser), "");  // "1\t2\t3": two tabs only
}

// CompareNames compares without regard to case: a name that is a prefix of another sorts first,
// and "alpha" against "ALPHA" still returns true. The last case expects false for two names that
// differ only after their first 32 characters.
TEST(RecordNames, NamesSortIgnoringCaseAndEqualNamesCountAsBefore) {
  EXPECT_TRUE(CompareNames("alpha", "Beta"));
  EXPECT_FALSE(CompareNames("beta", "Alpha"));
  EXPECT_TRUE(CompareNames("Alp", "alpha"));  // ends first
  EXPECT_TRUE(CompareNames("alpha", "ALPHA"));
  const std::string long1(32, 'x');
  EXPECT_FALSE(CompareNames(long1 + "a", long1 + "b"));  // only 32 characters count
}

// SetRecords_Serial sends the records sorted by name and numbered from 0. "alpha" goes out before
// "Alpha", although it was given after it, and both go before "beta".
TEST_F(LinkOnSim, UserRecordsGoBackSortedByName) {
  ServeInstrument("ktp");
  ASSERT_EQ(Connect(), 1);
  RecordList list = ListOf(
      {sim::UserRecord("beta", "1"), sim::UserRecord("Alpha", "2"), sim::UserRecord("alpha", "3")});
  // Only the lines heard from here on are compared, so the login's own commands do not count.
  const size_t heard = Lines().size();
  EXPECT_EQ(link.SetRecords_Serial(list, record_kind::kUser), 1);
  EXPECT_EQ(LinesAfter(heard), (Lines_t{"set -user 0 " + sim::UserRecord("alpha", "3"),
                                        "set -user 1 " + sim::UserRecord("Alpha", "2"),
                                        "set -user 2 " + sim::UserRecord("beta", "1")}));
}

// The bare "get -eqn" asks for the count, which is 3 on br4, and then each index from 0 to count-1
// is asked once.
TEST_F(LinkOnSim, RecordsAreReadUpToTheCountTheDeviceAnnounces) {
  ServeInstrument("br4");
  ASSERT_EQ(Connect(), 1);
  const size_t heard = Lines().size();
  EXPECT_EQ(link.GetRecords_Serial(link.eqnRecords, record_kind::kEqn), 1);
  EXPECT_EQ(LinesAfter(heard), (Lines_t{"get -eqn", "get -eqn 0", "get -eqn 1", "get -eqn 2"}));
  ASSERT_EQ(link.eqnRecords.count(), 3);
  // The stored text keeps its backquote; only the names turn it back into a comma.
  EXPECT_EQ(TextOf(link.eqnRecords.records[1].text), "Sand`Fine 0.08*x+0.01");
  EXPECT_TRUE(Logged("Vesk_protocol: GetRecords_Serial retrieved 3 of 3 \"eqn\" records"));
}

// The fault answers the count query once. With no count the link assumes 25 and keeps asking until
// the first index that fails, which leaves 3. Connect(1) allows one attempt per command, so the
// single faulted answer is not retried away.
TEST_F(LinkOnSim, WithoutACountTheRecordsAreAskedUntilTheFirstFailure) {
  ServeInstrument("br4", [](sim::CommandLineDeviceConfig& config) {
    config.faults.push_back({"get -user", "\rUnsupported\r>", 1});  // only the count query
  });
  ASSERT_EQ(Connect(1), 1);
  EXPECT_EQ(link.GetRecords_Serial(link.userRecords, record_kind::kUser), 1);
  EXPECT_EQ(link.userRecords.count(), 3);
  EXPECT_TRUE(Logged("Vesk_protocol: GetRecords_Serial instrument reports 25 \"user\" records"));
  EXPECT_TRUE(Logged("Vesk_protocol: GetRecords_Serial retrieved 3 of 25 \"user\" records"));
}

// No records gives 0 and an unknown kind (3) gives -11. Sending an empty list gives 0, while
// extracting names from it gives -10.
TEST_F(LinkOnSim, ADeviceWithoutRecordsAndUnknownKindsAreTold) {
  ServeInstrument("ktp", [](sim::CommandLineDeviceConfig& config) { config.userRecords->clear(); });
  ASSERT_EQ(Connect(), 1);
  EXPECT_EQ(link.GetRecords_Serial(link.userRecords, record_kind::kUser), 0);
  EXPECT_EQ(link.GetRecords_Serial(link.userRecords, 3), -11);
  RecordList empty;
  EXPECT_EQ(link.SetRecords_Serial(empty, record_kind::kUser), 0);
  EXPECT_EQ(link.ExtractNames(empty, record_kind::kUser), -10);
  EXPECT_TRUE(Logged("Vesk_protocol: GetRecords_Serial found no \"user\" records in instrument"));
}

}  // namespace
}  // namespace vesk::test

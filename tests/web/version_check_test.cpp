// The version check against a local stand-in for the maker's web service: what each version file
// yields, and what the user is told with and without the quiet flag.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>

#include "support/local_web_server.h"
#include "web/version_check.h"

namespace vesk::test {
namespace {

// The same path is served and fetched, so each case's body is exactly what FetchVersionFile reads.
constexpr char kPath[] = "/versionfinder/OMB3-Firmware.txt";
constexpr char kTitle[] = "OMB-3 Rain Gauge Firmware Updater";
// The running version as an integer. Going by the rows below, "3.27" reads as 327, "4" as 400 and
// "3.1" as 310, so 326 lies between the older and newer rows.
constexpr uint32_t kCurrent = 326;

// One served body and its expected outcome: `code` 1 for a read file and -1002 for an unreadable
// one. `found`, `download` and `link` are compared only when `code` is 1.
struct VersionFileCase {
  const char* label;
  std::string body;
  int32_t code;
  uint32_t found;
  // In these rows, true only where the link ends in ".exe"; page links give false.
  bool download;
  std::string link;
  const char* caption;       // what the user sees when they asked
  // Left empty where the full text is not compared.
  std::string text;          // its full text
  const char* quietCaption;  // what the start-up check shows ("" nothing)
};

const std::string kNewerQuestion =
    std::string("There is newer version of ") + kTitle + " available for download." +
    "\n\nWould you like to download this new version with your web browser now?";
const std::string kParseError =
    "Error parsing the version information returned by \nNorquil's version check service.\n"
    "[error -1002]\n\nPlease try again or contact Norquil for help.";
// Over 999 characters long, so the expected link is its first 999.
const std::string kLongLink = "http://www.norquil.example/" + std::string(1200, 'a');

const VersionFileCase kVersionFiles[] = {
    {"same version, page link", "326 http://www.norquil.example/omb3.html", 1, 326, false,
     "http://www.norquil.example/omb3.html", "Version Finder",
     std::string("You are using the latest version of ") + kTitle + ".", ""},
    {"decimal version, newline, download link", "3.27\nhttp://www.norquil.example/OMB3-327.exe\r\n",
     1, 327, true, "http://www.norquil.example/OMB3-327.exe", "New Version Available",
     kNewerQuestion, "New Version Available"},
    {"major version only", "4 https://www.norquil.example/omb3-4.html", 1, 400, false,
     "https://www.norquil.example/omb3-4.html", "New Version Available",
     std::string("There is information about a newer version of ") + kTitle +
         "\navailable at https://www.norquil.example/omb3-4.html" +
         "\n\nWould you like to visit this page with your web browser now?",
     "New Version Available"},
    {"older version on the service", "3.1 http://www.norquil.example/x.exe", 1, 310, true,
     "http://www.norquil.example/x.exe", "Version Finder",
     std::string("You are running a newer version of ") + kTitle +
         "\nthan is available from Norquil's web site.",
     ""},
    {"link cut to 999 characters", "327 " + kLongLink, 1, 327, false, kLongLink.substr(0, 999),
     "New Version Available", "", "New Version Available"},
    {"letters for a version", "abc http://www.norquil.example/", -1002, 0, false, "",
     "Version Check Error", kParseError, ""},
    {"no link at all", "326 see our web site", -1002, 0, false, "", "Version Check Error",
     kParseError, ""},
    {"no version before the link", "http://www.norquil.example/", -1002, 0, false, "",
     "Version Check Error", kParseError, ""},
    // A negative or enormous number, read unsigned, would offer any link as a newer version.
    {"negative version", "-3.27 http://www.norquil.example/evil.exe", -1002, 0, false, "",
     "Version Check Error", kParseError, ""},
    {"enormous version", "1e30 http://www.norquil.example/evil.exe", -1002, 0, false, "",
     "Version Check Error", kParseError, ""},
    // Only web addresses are ever handed to the browser.
    {"not a web address", "327 httpfile:///etc/passwd", -1002, 0, false, "", "Version Check Error",
     kParseError, ""},
};

// Each row gets a fresh server, so no earlier body can be served to a later row.
TEST(VersionCheck, EachVersionFileGivesItsVersionAndMessage) {
  for (const VersionFileCase& c : kVersionFiles) {
    SCOPED_TRACE(c.label);
    LocalWebServer service;
    service.ServeText(kPath, c.body);
    service.Start();

    const VersionCheck check = FetchVersionFile(service.Host(), kPath, kCurrent);
    EXPECT_EQ(check.code, c.code);
    // Failing rows are not compared on `found`, `download` or `link`, because only a successful
    // read defines them.
    if (c.code == 1) {
      EXPECT_EQ(check.found, c.found);
      EXPECT_EQ(check.download, c.download);
      EXPECT_EQ(check.link, c.link);
    }

    // Not quiet (the user asked), so every outcome, errors included, must produce a message.
    const std::optional<WebMessage> told = VersionCheckMessage(check, kCurrent, false, kTitle);
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(told->caption, c.caption);
    if (!c.text.empty()) {
      EXPECT_EQ(told->text, c.text);
    }
    // Only the newer-version offer asks yes or no. "Version Finder" and error boxes inform, with
    // the error type used for negative codes.
    const bool question = std::string(c.caption) == "New Version Available";
    EXPECT_EQ(told->yesNo, question);
    EXPECT_EQ(told->type, c.code < 0 ? WebDialogType::kError : WebDialogType::kInformation);

    // Quiet (the start-up check): only a newer version is shown. An absent message is compared as
    // "", which matches the rows whose `quietCaption` is empty.
    const std::optional<WebMessage> quiet = VersionCheckMessage(check, kCurrent, true, kTitle);
    EXPECT_EQ(quiet ? quiet->caption : std::string(), c.quietCaption);
  }
}

TEST(VersionCheck, UnreachableServiceEndsWithWhatWentWrong) {
  // Nothing answers there, so the result is the connection-failure code -1001, not the parse code.
  const VersionCheck check = FetchVersionFile(UnreachableHost(), kPath, kCurrent);
  ASSERT_EQ(check.code, -1001);

  const std::optional<WebMessage> told = VersionCheckMessage(check, kCurrent, false, kTitle);
  ASSERT_TRUE(told.has_value());
  EXPECT_EQ(told->caption, "Version Check Error");
  EXPECT_EQ(told->text,
            "Error connecting to Norquil's version check service.\n"
            "This feature requires your computer to be connected \nto the internet.\n\n\n"
            "Please make a connection to the internet and try again.\n\nError: The web service "
            "refused the connection. It may be down for maintenance; please try again later.");
  // The quiet start-up check keeps connection failures to itself.
  EXPECT_FALSE(VersionCheckMessage(check, kCurrent, true, kTitle).has_value());
}

TEST(VersionCheck, ServiceErrorsAndOversizedAnswersAreFailures) {
  LocalWebServer service;
  // More than 70000 bytes, over the 64 KiB read limit, so the body is refused unread.
  service.ServeText("/huge.txt", "327 http://www.norquil.example/" + std::string(70000, 'x'));
  service.Start();

  // A missing file is a failure of the request, with the status in the message.
  const VersionCheck missing = FetchVersionFile(service.Host(), "/versionfinder/none.txt", 326);
  // A 404 is a failed request (-1001), like no connection, rather than an unreadable file (-1002).
  EXPECT_EQ(missing.code, -1001);
  EXPECT_NE(missing.message.find("404"), std::string::npos) << missing.message;

  // An answer beyond 64 KiB is not read at all.
  EXPECT_EQ(FetchVersionFile(service.Host(), "/huge.txt", 326).code, -1002);
}

TEST(VersionCheck, NothingIsAskedWithoutAPathOrAVersion) {
  // Atomic because the handler runs on the server's threads.
  std::atomic<int> requests{0};
  LocalWebServer service;
  // Answers every path with a newer version, so any request that slipped through would both count
  // and produce an offer.
  service.server().Get(".*", [&](const httplib::Request&, httplib::Response& response) {
    ++requests;
    response.set_content("327 http://www.norquil.example/x.exe", "text/plain");
  });
  service.Start();

  // An empty path, or a current version of 0, makes the check a no-op: code 0, no message and no
  // request.
  for (const auto& [path, version] : {std::pair<std::string, uint32_t>{"", 326}, {kPath, 0}}) {
    const VersionCheck check = FetchVersionFile(service.Host(), path, version);
    EXPECT_EQ(check.code, 0);
    EXPECT_FALSE(VersionCheckMessage(check, version, false, kTitle).has_value());
  }
  EXPECT_EQ(requests, 0);
}

// Someone between the user and the service can present a certificate of their own making, but
// nobody trusts it: the check fails rather than offer their link.
TEST(VersionCheck, AServiceWithAnUntrustedCertificateIsRefused) {
  const std::string folder = std::string(VESKBSL_SOURCE_DIR) + "/tests/fixtures/tls/";
  LocalWebServer impostor(folder + "self_signed.pem", folder + "self_signed.key");
  // Fails if the certificate or key cannot be loaded, so a setup failure is not mistaken for a
  // refusal.
  ASSERT_TRUE(impostor.server().is_valid());
  // 999 is above 326, so accepting this answer would offer the link.
  impostor.ServeText(kPath, "999 http://www.norquil.example/evil.exe");
  impostor.Start();
  // Proves the server speaks TLS, so the failure below comes from the certificate and not from
  // plain HTTP.
  ASSERT_EQ(impostor.Host().rfind("https://", 0), 0u);

  const VersionCheck check = FetchVersionFile(impostor.Host(), kPath, kCurrent);
  EXPECT_EQ(check.code, -1001);
  // The client's message names the certificate as the reason.
  EXPECT_NE(check.message.find("certificate"), std::string::npos) << check.message;
}

}  // namespace
}  // namespace vesk::test

// The WinHTTP client behind the web features, against lab servers on 127.0.0.1: the version
// check and the feedback upload work over a plain-HTTP lab host, and an untrusted certificate,
// an error status, an oversized answer and a stopped upload all fail as on Linux.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "lab_hosts.h"
#include "web/feedback_form.h"
#include "web/http_client.h"
#include "web/version_check.h"
#include "web/web_host.h"

namespace vesk::test {
namespace {

constexpr char kPath[] = "/versionfinder/OMB3-Firmware.txt";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// What the lab server reports of a part: "name|filename|type|size|sum".
std::string Report(const MultipartPart& part) {
  uint32_t sum = 0;
  for (const char c : part.data) {
    sum += static_cast<unsigned char>(c);
  }
  return part.name + "|" + part.fileName + "|" + part.contentType + "|" +
         std::to_string(part.data.size()) + "|" + std::to_string(sum);
}

TEST(WinHttpClient, APlainHttpLabHostAnswersTheVersionCheck) {
  const VersionCheck check = FetchVersionFile(Hosts().http, kPath, 326);
  ASSERT_EQ(check.code, 1) << check.message;
  EXPECT_EQ(check.found, 999u);
  EXPECT_EQ(check.link, "http://www.norquil.example/omb3-999.exe");
  EXPECT_TRUE(check.download);
  EXPECT_TRUE(CheckFeedbackService(Hosts().http).ok);
}

// Someone between the user and the service can present a certificate of their own making, but
// Windows trusts it no more than libcurl does: the check fails rather than offer their link.
TEST(WinHttpClient, AnUntrustedCertificateIsRefused) {
  const VersionCheck check = FetchVersionFile(Hosts().https, kPath, 326);
  EXPECT_EQ(check.code, kWebUnreachable);
  EXPECT_NE(check.message.find("certificate"), std::string::npos) << check.message;
  const std::optional<WebMessage> told = VersionCheckMessage(check, 326, false, "Updater");
  ASSERT_TRUE(told.has_value());
  EXPECT_NE(told->text.find("certificate"), std::string::npos) << told->text;
  EXPECT_FALSE(CheckFeedbackService(Hosts().https).ok);
}

TEST(WinHttpClient, FailuresSayWhatWentWrong) {
  const HttpAnswer broken = HttpGet(WebServiceUrl(Hosts().http, "/broken"), kVersionFileLimit);
  EXPECT_FALSE(broken.ok);
  EXPECT_NE(broken.error.find("500"), std::string::npos) << broken.error;

  const HttpAnswer big = HttpGet(WebServiceUrl(Hosts().http, "/oversized"), kVersionFileLimit);
  EXPECT_FALSE(big.ok);
  EXPECT_TRUE(big.tooLarge);
  EXPECT_TRUE(big.body.empty());

  const HttpAnswer nobody = HttpGet("http://127.0.0.1:1/", kVersionFileLimit);
  EXPECT_FALSE(nobody.ok);
  EXPECT_NE(nobody.error.find("127.0.0.1"), std::string::npos) << nobody.error;

  const HttpAnswer notWeb = HttpGet("ftp://127.0.0.1/file", kVersionFileLimit);
  EXPECT_FALSE(notWeb.ok);
  EXPECT_FALSE(notWeb.error.empty());
}

TEST(WinHttpClient, TheFeedbackFormArrivesPartByPartWithProgress) {
  FeedbackEntries entries;
  entries.defaultRecipient = kDefaultFeedbackRecipient;
  entries.name = "Zoë \"Ada\" Tech";
  entries.feedback = "The gauge stopped\r\nafter the update.";
  std::vector<MultipartPart> parts = FeedbackFields(entries);
  parts.push_back(
      {"big.bin", std::string(3 * 1024 * 1024, '\xb5'), "big.bin", "application/octet-stream"});
  parts.push_back({"log \"1\".txt", "line one\r\n--\r\nline two", "log \"1\".txt", "text/plain"});

  int64_t total = 0;
  int64_t last = 0;
  int reports = 0;
  const HttpAnswer answer =
      HttpPostMultipart(WebServiceUrl(Hosts().http, kFeedbackScriptPath), parts,
                        kFeedbackAnswerLimit, [&](int64_t all, int64_t now) {
                          total = all;
                          last = now;
                          ++reports;
                          return true;
                        });
  ASSERT_TRUE(answer.ok) << answer.error;
  const std::vector<std::string> lines = Lines(answer.body);
  ASSERT_EQ(lines.size(), parts.size() + 1) << answer.body;
  EXPECT_EQ(lines[0], kFeedbackSuccessText);
  for (size_t i = 0; i < parts.size(); ++i) {
    MultipartPart expected = parts[i];
    if (expected.fileName.empty()) {
      expected.contentType.clear();
    }
    // The quotes of a name travel escaped, as a browser sends them.
    for (std::string* text : {&expected.name, &expected.fileName}) {
      for (size_t at = text->find('"'); at != std::string::npos; at = text->find('"', at)) {
        text->replace(at, 1, "%22");
      }
    }
    EXPECT_EQ(lines[i + 1], Report(expected)) << "part " << i;
  }
  EXPECT_GT(total, 3 * 1024 * 1024);
  EXPECT_EQ(last, total);
  EXPECT_GT(reports, 10);

  EXPECT_EQ(PostFeedback(Hosts().http, FeedbackFields(entries)).code, 1);
  // Closing the window during an upload stops it: the send fails.
  const FeedbackPost stopped =
      PostFeedback(Hosts().http, parts, [](int64_t, int64_t now) { return now == 0; });
  EXPECT_EQ(stopped.code, kWebSendFailed);
  EXPECT_EQ(stopped.error, kHttpStoppedText);
}

}  // namespace
}  // namespace vesk::test

// Posting the feedback form to a local stand-in for the maker's feedback script.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "support/local_web_server.h"
#include "support/temp_dir.h"
#include "web/feedback_form.h"

namespace vesk::test {
namespace {

// The feedback script: records what arrived and answers with `answer`.
class FeedbackScript {
 public:
  // Registers the handler before Start. The handler runs on the server's thread, so received_ and
  // posts_ are guarded by mutex_. received_ keeps only the latest post's parts, while posts_
  // counts every post.
  explicit FeedbackScript(std::string answer) : answer_(std::move(answer)) {
    service_.server().Post(kFeedbackScriptPath,
                           [this](const httplib::Request&, httplib::Response& response,
                                  const httplib::ContentReader& reader) {
                             std::vector<ReceivedPart> parts = LocalWebServer::ReadParts(reader);
                             std::lock_guard<std::mutex> lock(mutex_);
                             received_ = std::move(parts);
                             ++posts_;
                             response.set_content(answer_, "text/html");
                           });
    service_.Start();
  }

  std::string Host() const { return service_.Host(); }
  std::vector<ReceivedPart> Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  int Posts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return posts_;
  }

 private:
  std::string answer_;
  std::mutex mutex_;
  std::vector<ReceivedPart> received_;
  int posts_ = 0;
  // Declared last, so it is destroyed before the fields its handler reads and writes.
  LocalWebServer service_;
};

// Leaves emailTo unset, so the fields address kDefaultFeedbackRecipient, as the next test
// contrasts.
FeedbackEntries SomeEntries() {
  FeedbackEntries e;
  e.defaultRecipient = kDefaultFeedbackRecipient;
  e.programName = "OMB-3 Rain Gauge Firmware Updater";
  e.feedbackTypeName = "Bug Report";
  e.name = "Ada Tech";
  e.company = "Field Co";
  e.email = "ada@field.example";
  e.telephone = "+1 509 555 0100";
  e.respondVia = "Email";
  e.softwareVersion = "OMB-3 3.26";
  e.installationPath = "/opt/veskbsl/bin/veskbsl";
  e.computerInformation = "Debian GNU/Linux 12 (bookworm)";
  // The CR LF is checked to arrive unchanged in the Feedback field.
  e.feedback = "The gauge stopped\r\nafter the update.";
  return e;
}

TEST(FeedbackPost, SendsTheFieldsInOrderWithTheAttachments) {
  FeedbackScript script("<html>Script Completed</html>");
  TempDir dir;
  WriteFile(dir.File("OMB-3 Rain Gauge Firmware Updater.errors.txt"), "9 Mar 2015 7:05:03 - x\r\n");
  WriteFile(dir.File("photo.JPG"), std::string("\xFF\xD8\x00\x01", 4));

  std::vector<MultipartPart> parts = FeedbackFields(SomeEntries());
  // The attachments are appended after the fields, in this order, and are expected to arrive last,
  // after the thirteen fields.
  for (const char* file : {"OMB-3 Rain Gauge Firmware Updater.errors.txt", "photo.JPG"}) {
    const FeedbackAttachment attachment = ReadFeedbackAttachment(dir.File(file));
    ASSERT_TRUE(attachment.ok) << attachment.error;
    parts.push_back(attachment.part);
  }

  const FeedbackPost post = PostFeedback(script.Host(), parts);
  // Code 1 is what the tests expect for a confirmed send; every failure below expects -1000.
  EXPECT_EQ(post.code, 1) << post.error;

  const std::vector<ReceivedPart> got = script.Received();
  // The exact field names and order the script receives. Registered name and company arrive empty
  // because SomeEntries sets none, and Software Version joins the program name and version with "
  // version ".
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"EmailTo", kDefaultFeedbackRecipient},  // no representative named
      {"EmailSubject", "OMB-3 Rain Gauge Firmware Updater Bug Report"},
      {"Name", "Ada Tech"},
      {"Company Name", "Field Co"},
      {"Email", "ada@field.example"},
      {"Telephone", "+1 509 555 0100"},
      {"Respond Via", "Email"},
      {"Registered Name", ""},
      {"Registered Company", ""},
      {"Software Version", "OMB-3 Rain Gauge Firmware Updater version OMB-3 3.26"},
      {"Installation Path", "/opt/veskbsl/bin/veskbsl"},
      {"Computer Information", "Debian GNU/Linux 12 (bookworm)"},
      {"Feedback", "The gauge stopped\r\nafter the update."},
  };
  ASSERT_EQ(got.size(), expected.size() + 2);
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(got[i].name, expected[i].first);
    EXPECT_EQ(got[i].data, expected[i].second) << got[i].name;
    EXPECT_EQ(got[i].fileName, "") << got[i].name;
  }
  const ReceivedPart& log = got[expected.size()];
  EXPECT_EQ(log.name, "OMB-3 Rain Gauge Firmware Updater.errors.txt");
  EXPECT_EQ(log.fileName, log.name);
  // The content type follows the extension; the photo's upper-case ".JPG" still yields image/jpeg.
  EXPECT_EQ(log.contentType, "text/plain");
  EXPECT_EQ(log.data, "9 Mar 2015 7:05:03 - x\r\n");
  const ReceivedPart& photo = got.back();
  EXPECT_EQ(photo.name, "photo.JPG");
  EXPECT_EQ(photo.contentType, "image/jpeg");
  EXPECT_EQ(photo.data, std::string("\xFF\xD8\x00\x01", 4));
}

TEST(FeedbackPost, TheRepresentativeGetsItWhenNamed) {
  FeedbackEntries entries = SomeEntries();
  entries.emailTo = "rep@dealer.example";
  EXPECT_EQ(FeedbackFields(entries).front().data, "rep@dealer.example");
}

// Only a reply containing "Script Completed" counts as sent. When that text comes after the first
// 1 MiB it is not found. Each case posts exactly once, so a failure is never retried.
TEST(FeedbackPost, OnlyAConfirmingAnswerCountsAsSent) {
  struct Case {
    const char* label;
    std::string answer;
    int32_t code;
  };
  const Case cases[] = {
      {"confirmed", "Thank you. Script Completed", 1},
      {"answer without the confirmation", "<html>Mail server down</html>", -1000},
      {"answer beyond 1 MiB", std::string(1024 * 1024, 'x') + "Script Completed", -1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FeedbackScript script(c.answer);
    const FeedbackPost post = PostFeedback(script.Host(), FeedbackFields(SomeEntries()));
    EXPECT_EQ(post.code, c.code);
    EXPECT_EQ(script.Posts(), 1);
  }
  // Without the confirmation there is no client error to tell.
  FeedbackScript unconfirmed("Mail server down");
  // An unconfirmed reply fails with code -1000 but leaves the error text empty.
  EXPECT_EQ(PostFeedback(unconfirmed.Host(), FeedbackFields(SomeEntries())).error, "");
}

TEST(FeedbackPost, ServiceFailuresSayWhatWentWrong) {
  const FeedbackPost unreachable = PostFeedback(UnreachableHost(), FeedbackFields(SomeEntries()));
  EXPECT_EQ(unreachable.code, -1000);
  EXPECT_NE(unreachable.error.find("refused the connection"), std::string::npos)
      << unreachable.error;

  LocalWebServer broken;
  // Answers with status 500 but includes the confirming text, so the status alone must fail the
  // send, with "500" in the error.
  broken.server().Post(kFeedbackScriptPath,
                       [](const httplib::Request&, httplib::Response& response) {
                         response.status = 500;
                         response.set_content("Script Completed", "text/html");
                       });
  broken.Start();
  const FeedbackPost failed = PostFeedback(broken.Host(), FeedbackFields(SomeEntries()));
  EXPECT_EQ(failed.code, -1000);
  EXPECT_NE(failed.error.find("500"), std::string::npos) << failed.error;
}

TEST(FeedbackPost, ProgressFollowsTheUploadAndCanStopIt) {
  FeedbackScript script("Script Completed");
  std::vector<MultipartPart> parts = FeedbackFields(SomeEntries());
  parts.push_back(
      {"big.bin", std::string(3 * 1024 * 1024, 'b'), "big.bin", "application/octet-stream"});

  int64_t total = 0;
  int64_t last = 0;
  // The callback receives the total and the bytes sent so far, and returning true lets the upload
  // go on. The maximum is kept so the check does not depend on which report carries the total.
  const FeedbackPost sent = PostFeedback(script.Host(), parts, [&](int64_t all, int64_t now) {
    total = std::max(total, all);
    last = now;
    return true;
  });
  EXPECT_EQ(sent.code, 1) << sent.error;
  // The total exceeds the 3 MiB part because the fields and framing are counted too.
  EXPECT_GT(total, 3 * 1024 * 1024);
  EXPECT_EQ(last, total);

  // Closing the window during an upload stops it: the send fails.
  const FeedbackPost stopped =
      PostFeedback(script.Host(), parts, [](int64_t, int64_t now) { return now == 0; });
  EXPECT_EQ(stopped.code, -1000);
  EXPECT_EQ(stopped.error, kHttpStoppedText);
}

TEST(FeedbackAttachment, FilesThatCannotBeSentSayWhy) {
  TempDir dir;
  // A missing file gets the "empty or can't be found" wording.
  const FeedbackAttachment missing = ReadFeedbackAttachment(dir.File("gone.txt"));
  ASSERT_FALSE(missing.ok);
  const WebMessage told = AttachFileErrorMessage("gone.txt", missing.error);
  EXPECT_EQ(told.caption, "Error Reading File");
  EXPECT_EQ(told.type, WebDialogType::kError);
  EXPECT_EQ(told.text,
            "Error sending the file \"gone.txt\". \nThe file is empty or can't be found on the "
            "system.\n\nPlease check your file name and try again.");

  // A folder opens but cannot be read: the general wording with the reason.
  std::filesystem::create_directory(dir.File("folder"));
  const FeedbackAttachment folder = ReadFeedbackAttachment(dir.File("folder"));
  ASSERT_FALSE(folder.ok);
  const std::string text = AttachFileErrorMessage("folder", folder.error).text;
  EXPECT_EQ(text.rfind("Error sending the file \"folder\". \n\nPlease try again.\n\nError: ", 0),
            0u)
      << text;

  // This sharing-violation reason gets its own wording, asking the user to close the file.
  EXPECT_EQ(AttachFileErrorMessage("a.xls",
                                   "The process cannot access the file because it is "
                                   "being used by another process.")
                .text,
            "Error sending the file \"a.xls\". \nThe file is open and in use with another "
            "application.\n\nPlease close the file and try again.");

  // A file that grew past the limit after it was picked is not read whole.
  WriteFile(dir.File("grown.bin"), std::string(kFeedbackFileLimit + 1, 'g'));
  // Exactly kFeedbackFileLimit bytes is accepted, while one byte more is refused.
  EXPECT_FALSE(ReadFeedbackAttachment(dir.File("grown.bin")).ok);
  WriteFile(dir.File("limit.bin"), std::string(kFeedbackFileLimit, 'g'));
  EXPECT_TRUE(ReadFeedbackAttachment(dir.File("limit.bin")).ok);
}

}  // namespace
}  // namespace vesk::test

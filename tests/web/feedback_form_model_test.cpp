// The feedback form's rules without a display: a recording view over FeedbackFormModel, talking
// to a local stand-in for the maker's feedback script.
#include "web/feedback_form_model.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "log/vesk_log.h"
#include "support/local_web_server.h"
#include "support/temp_dir.h"
#include "web/feedback_form.h"

namespace vesk::test {
namespace {

// Records every view call in public fields and draws nothing. Tests set what the user typed or
// chose, drive the model, then read back what it wrote.
class RecordingFormView : public FeedbackFormView {
 public:
  std::map<FeedbackInput, std::string> texts;
  // Both choices start at -1. This gives Chosen(), which uses at(), an entry for each, and shows
  // whether the model ever picked an item.
  std::map<FeedbackChoice, int> chosen{{FeedbackChoice::kFeedbackType, -1},
                                       {FeedbackChoice::kRespondVia, -1}};
  // Settings read by ReadStoredText and written by StoreText; a test preloads it or checks it
  // after a send.
  std::map<std::string, std::string> stored;
  // Every message the model asked to show, in order. ShowMessage answers false to each.
  std::vector<WebMessage> told;
  std::vector<std::string> calls;  // the form's showing, hiding, closing and focus in order
  std::string prompt;
  std::string logBoxText;
  bool logBoxChecked = false;
  bool sendEnabled = true;
  bool progressShown = false;
  int progressMaximum = 0;
  // Each reported position is appended, so a test can compare the last one with progressMaximum.
  std::vector<int> progress;
  bool visible = false;
  std::string host;
  // Left empty, PickFile returns nullopt, as when the picker is cancelled.
  std::string pickedFile;
  // Run on the form's thread after each piece of posted work (the user acting meanwhile).
  std::function<void()> afterPosted;

  // An input never set reads as empty text, without adding a map entry.
  std::string Text(FeedbackInput input) const override {
    const auto it = texts.find(input);
    return it == texts.end() ? "" : it->second;
  }
  void SetText(FeedbackInput input, const std::string& text) override { texts[input] = text; }
  // at() throws for a choice that is not in the map; only the two seeded choices exist.
  int Chosen(FeedbackChoice choice) const override { return chosen.at(choice); }
  void Choose(FeedbackChoice choice, int item) override { chosen[choice] = item; }
  void Focus(FeedbackInput input) override {
    calls.push_back("focus " + std::to_string(static_cast<int>(input)));
  }
  void SetPrompt(const std::string& text) override { prompt = text; }
  void SetLogCheckBox(const std::string& text, bool checked) override {
    logBoxText = text;
    logBoxChecked = checked;
  }
  void SetSendEnabled(bool enabled) override { sendEnabled = enabled; }
  void SetBusyCursor(bool) override {}
  void ShowProgress(bool shown) override { progressShown = shown; }
  void SetProgressRange(int maximum) override { progressMaximum = maximum; }
  void SetProgress(int position) override { progress.push_back(position); }
  bool ShowMessage(const WebMessage& message) override {
    told.push_back(message);
    return false;
  }
  std::optional<std::string> PickFile(const std::string&) override {
    if (pickedFile.empty()) {
      return std::nullopt;
    }
    return pickedFile;
  }
  bool OpenLink(const std::string&) override { return true; }
  void ShowForm() override {
    calls.push_back("show");
    visible = true;
  }
  void HideForm() override {
    calls.push_back("hide");
    visible = false;
  }
  void CloseForm() override {
    calls.push_back("close");
    visible = false;
  }
  bool IsFormVisible() const override { return visible; }
  std::string ReadStoredText(const std::string& key) const override {
    const auto it = stored.find(key);
    return it == stored.end() ? "" : it->second;
  }
  void StoreText(const std::string& key, const std::string& value) override { stored[key] = value; }
  std::string WebServiceHost() const override { return host; }
  std::string ApplicationName() const override { return "veskbsl"; }
  std::string ApplicationFilePath() const override { return "/opt/veskbsl/veskbsl"; }
  std::string ComputerInformation() const override { return "Test Computer"; }

  // As the views do it: the work on a thread of its own, posted work served meanwhile, and all
  // of it served before returning.
  void RunOffWindowThread(const std::function<void()>& work) override {
    // Written by the worker under mutex_ and read only in the wait predicate, which holds the same
    // lock.
    bool done = false;
    std::thread worker([&] {
      work();
      std::lock_guard<std::mutex> lock(mutex_);
      done = true;
      wake_.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      // The predicate wakes on either a finished worker or queued work, and it covers spurious
      // wakeups.
      wake_.wait(lock, [&] { return done || !posted_.empty(); });
      // Stops only when the queue is empty, which after the wait means the worker is done. Work
      // posted just before the worker finished therefore still runs. For example, with two items
      // queued and done already true, both run before the loop exits.
      if (posted_.empty()) {
        break;
      }
      std::function<void()> next = std::move(posted_.front());
      posted_.pop_front();
      // The lock is released while each item runs, so the worker can post more work or finish
      // without waiting on this thread. A posted item may also call Post itself.
      lock.unlock();
      next();
      if (afterPosted) {
        // Runs between items, which lets a test act as the user in the middle of a send, as the
        // progress test does.
        afterPosted();
      }
      lock.lock();
    }
    lock.unlock();
    // The worker has already set done, so join returns once its lambda exits.
    worker.join();
  }
  // May be called from the worker thread; it queues the work and wakes the serving loop in
  // RunOffWindowThread.
  void Post(std::function<void()> work) override {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_.push_back(std::move(work));
    wake_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> posted_;
};

class FeedbackFormModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service_.server().Get("/", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<html>Norquil</html>", "text/html");
    });
    // The handler runs on the server's thread, so each post's parts are appended under mutex_.
    // Every post is answered with kFeedbackSuccessText, so a send to this host counts as
    // successful.
    service_.server().Post(kFeedbackScriptPath,
                           [this](const httplib::Request&, httplib::Response& response,
                                  const httplib::ContentReader& reader) {
                             std::vector<ReceivedPart> parts = LocalWebServer::ReadParts(reader);
                             std::lock_guard<std::mutex> lock(mutex_);
                             posted_.push_back(std::move(parts));
                             response.set_content(kFeedbackSuccessText, "text/html");
                           });
    service_.Start();
    view_.host = service_.Host();
    // Binary mode keeps the CR LF as written, because the sent-form test compares the attachment
    // byte for byte.
    std::ofstream(LogPath(), std::ios::binary) << "1 Dec 2014 23:59:07 - VeskBSL: started\r\n";
    WEB_FORM_INFO_TYPE info;
    info.programName = "OMB-3 Rain Gauge Firmware Updater";
    info.softwareVersion = "OMB-3 3.26";
    info.defaultRecipient = kDefaultFeedbackRecipient;
    info.attachment1 = LogPath();
    info.installFolder = dir_.path().string();
    model_.SetFormInfo(info);
  }

  std::string LogPath() const { return dir_.File("VeskBSL.log"); }

  // Fills the name, email and description, which the tests treat as a complete form. The
  // refused-send test shows that a missing name stops the send.
  void OpenAndFill() {
    model_.OpenFeedback();
    model_.FormShow();
    view_.texts[FeedbackInput::kName] = "Ada Field";
    view_.texts[FeedbackInput::kEmail] = "ada@example.com";
    view_.texts[FeedbackInput::kDescription] = "The gauge reads high.";
  }

  // Returns a copy taken under the lock, since the server thread may still be appending.
  std::vector<std::vector<ReceivedPart>> Posted() {
    std::lock_guard<std::mutex> lock(mutex_);
    return posted_;
  }

  TempDir dir_;
  LocalWebServer service_;
  RecordingFormView view_;
  // Declared after view_, so the view already exists when the model is built around a reference to
  // it.
  FeedbackFormModel model_{view_};
  std::mutex mutex_;
  std::vector<std::vector<ReceivedPart>> posted_;
};

TEST_F(FeedbackFormModelTest, EachShowingStartsFromTheStoredEntries) {
  view_.stored = {{"Name", "Ada Field"},
                  {"Company", "Wetlands Ltd"},
                  {"Phone", "555 0100"},
                  {"Email", "ada@example.com"},
                  {"EmailTo", "rep@dealer.example"}};
  // Leftovers from an earlier showing. FormShow is expected to clear the description, the file and
  // the progress, and to refill the rest from the stored settings.
  view_.texts[FeedbackInput::kDescription] = "left over";
  view_.texts[FeedbackInput::kSendFile] = "old.bin";
  view_.progressShown = true;
  model_.FormShow();
  EXPECT_EQ(view_.texts[FeedbackInput::kName], "Ada Field");
  EXPECT_EQ(view_.texts[FeedbackInput::kCompany], "Wetlands Ltd");
  EXPECT_EQ(view_.texts[FeedbackInput::kTelephone], "555 0100");
  EXPECT_EQ(view_.texts[FeedbackInput::kEmail], "ada@example.com");
  EXPECT_EQ(view_.texts[FeedbackInput::kEmailTo], "rep@dealer.example");
  EXPECT_EQ(view_.texts[FeedbackInput::kDescription], "");
  EXPECT_EQ(view_.texts[FeedbackInput::kSendFile], "");
  // Each showing resets respond-via to item 1 and the feedback type to item 0.
  EXPECT_EQ(view_.chosen[FeedbackChoice::kRespondVia], 1);
  EXPECT_EQ(view_.chosen[FeedbackChoice::kFeedbackType], 0);
  EXPECT_EQ(view_.prompt, "Please describe the feedback below");
  EXPECT_EQ(view_.logBoxText, "Include OMB-3 Rain Gauge Firmware Updater error log files");
  EXPECT_FALSE(view_.progressShown);

  // A registered name and company win over the stored ones.
  WEB_FORM_INFO_TYPE info = model_.formInfo();
  info.registeredName = "Registered User";
  info.registeredCompany = "Registered Co";
  model_.SetFormInfo(info);
  model_.FormShow();
  EXPECT_EQ(view_.texts[FeedbackInput::kName], "Registered User");
  EXPECT_EQ(view_.texts[FeedbackInput::kCompany], "Registered Co");
}

TEST_F(FeedbackFormModelTest, TheTypeSetsThePromptTheNameAndTheLog) {
  struct Case {
    int item;
    const char* name;
    const char* prompt;
    bool includeLog;
  };
  const Case cases[] = {
      {0, "General Feedback", "Please describe the feedback below", false},
      {1, "Feature Suggestion", "Please describe the feature suggestion below", false},
      {2, "Bug Report", "Please describe the bug or issue below", true},
      {3, "Other Feedback", "Please describe the other feedback below", false},
  };
  // Only item 2 ticks the log box. The other three items leave it clear, with their own prompts.
  for (const Case& c : cases) {
    view_.chosen[FeedbackChoice::kFeedbackType] = c.item;
    model_.FeedbackTypeChanged();
    EXPECT_EQ(model_.feedbackTypeName(), c.name) << c.item;
    EXPECT_EQ(view_.prompt, c.prompt) << c.item;
    EXPECT_EQ(view_.logBoxChecked, c.includeLog) << c.item;
  }
}

TEST_F(FeedbackFormModelTest, ARefusedSendStoresNothingAndFocusesTheField) {
  model_.FormShow();
  // Only the email is typed, so the send is refused with one message and focus moves to the name.
  // Nothing is stored or posted, so entries are saved only after the checks pass.
  view_.texts[FeedbackInput::kEmail] = "ada@example.com";
  model_.SendClicked();
  ASSERT_EQ(view_.told.size(), 1u);
  EXPECT_EQ(view_.calls.back(), "focus " + std::to_string(static_cast<int>(FeedbackInput::kName)));
  EXPECT_TRUE(view_.stored.empty());
  EXPECT_TRUE(Posted().empty());
}

TEST_F(FeedbackFormModelTest, ASentFormIsStoredPostedAndClosed) {
  OpenAndFill();
  view_.texts[FeedbackInput::kCompany] = "Wetlands Ltd";
  model_.SendClicked();
  EXPECT_EQ(view_.stored["Name"], "Ada Field");
  EXPECT_EQ(view_.stored["Company"], "Wetlands Ltd");
  EXPECT_EQ(view_.stored["Email"], "ada@example.com");
  ASSERT_EQ(view_.told.size(), 1u);
  EXPECT_EQ(view_.told[0].caption, "Feedback Successfully Sent");
  // The form is hidden before it is closed, and Send is enabled again afterwards.
  EXPECT_EQ(view_.calls, (std::vector<std::string>{"show", "hide", "close"}));
  EXPECT_TRUE(view_.sendEnabled);

  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  // The log is the last part, sent under its file name with the fixture's line unchanged.
  EXPECT_EQ(posted[0].back().fileName, "VeskBSL.log");
  EXPECT_EQ(posted[0].back().data, "1 Dec 2014 23:59:07 - VeskBSL: started\r\n");
}

TEST_F(FeedbackFormModelTest, AFailedSendKeepsTheEntriesAndSaysWhy) {
  // Started only to obtain a host and then stopped, so nothing listens there when the send is
  // made.
  LocalWebServer gone;
  gone.Start();
  const std::string goneHost = gone.Host();
  gone.Stop();
  OpenAndFill();
  view_.host = goneHost;
  model_.SendClicked();
  // The entries are stored even though the post fails, and the message quotes lastSendError.
  EXPECT_EQ(view_.stored["Name"], "Ada Field");
  ASSERT_EQ(view_.told.size(), 1u);
  EXPECT_NE(view_.told[0].text.find(model_.lastSendError()), std::string::npos);
  EXPECT_FALSE(model_.lastSendError().empty());
  EXPECT_TRUE(view_.visible);
  EXPECT_FALSE(model_.sending());
}

TEST_F(FeedbackFormModelTest, LargeUploadsShowProgressAndClosingStopsThem) {
  const std::string big = dir_.File("trace.bin");
  // A 3 MiB file, large enough that the upload reports progress while it runs.
  std::ofstream(big, std::ios::binary) << std::string(3 * 1024 * 1024, 't');
  OpenAndFill();
  view_.pickedFile = big;
  model_.SendFileClicked();
  EXPECT_EQ(view_.texts[FeedbackInput::kSendFile], "trace.bin");
  bool shownDuringUpload = false;
  // Progress is hidden again once the send ends, so it can only be seen between posted items
  // during the upload.
  view_.afterPosted = [&] { shownDuringUpload = shownDuringUpload || view_.progressShown; };
  model_.SendClicked();
  EXPECT_TRUE(shownDuringUpload);
  EXPECT_FALSE(view_.progressShown);
  // Progress is counted in kilobytes. 3 MiB is 3072 KB, and the fields and multipart framing push
  // the total above that.
  EXPECT_GT(view_.progressMaximum, 3 * 1024);  // in kilobytes
  ASSERT_FALSE(view_.progress.empty());
  EXPECT_EQ(view_.progress.back(), view_.progressMaximum);
  ASSERT_EQ(Posted().size(), 1u);

  // The user closes the form as soon as the upload shows: it stops and nothing more is said.
  view_.told.clear();
  OpenAndFill();
  view_.pickedFile = big;
  model_.SendFileClicked();
  // Acts as the user closing the window at the first posted item seen during a send. Afterwards no
  // message may appear, the error must read kHttpStoppedText, and Send must be enabled again.
  view_.afterPosted = [&] {
    if (view_.visible && model_.sending()) {
      view_.visible = false;
      model_.FormClose();
    }
  };
  model_.SendClicked();
  EXPECT_TRUE(view_.told.empty());
  EXPECT_EQ(model_.lastSendError(), kHttpStoppedText);
  EXPECT_FALSE(model_.sending());
  EXPECT_TRUE(view_.sendEnabled);
}

TEST_F(FeedbackFormModelTest, AnUnreachableServiceKeepsTheFormClosed) {
  // Started and then stopped before OpenFeedback, so the host refuses. One message is shown and
  // the form is never shown, hidden or focused.
  LocalWebServer gone;
  gone.Start();
  view_.host = gone.Host();
  gone.Stop();
  model_.OpenFeedback();
  ASSERT_EQ(view_.told.size(), 1u);
  EXPECT_TRUE(view_.calls.empty());
}

TEST_F(FeedbackFormModelTest, LaunchingSendsTheLogsLastLinesOrNotesThatItWasEmpty) {
  // A long log is cut to its last 32 KB (whole lines) before the form opens, so that only the
  // recent part is posted.
  std::string lines;
  // Builds a little over 40000 bytes of short CR LF lines, so that trimming to 32768 has something
  // to cut.
  for (int i = 0; lines.size() < 40000; ++i) {
    lines += "1 Dec 2014 23:59:07 - VeskBSL: line " + std::to_string(i) + "\r\n";
  }
  std::ofstream(LogPath(), std::ios::binary | std::ios::trunc) << lines;
  VeskLog log(LogPath().c_str(), kLogResult, false);
  model_.Launch(
      &log, {"OMB-3 Rain Gauge Firmware Updater", "OMB-3 3.26", LogPath(), dir_.path().string()});
  // Launch shows the form once, with no other call.
  EXPECT_EQ(view_.calls, (std::vector<std::string>{"show"}));
  // The cut falls on a line boundary. Each line here is under 50 bytes, so trimming loses at most
  // one line's worth below 32768, well above 32000.
  EXPECT_LE(log.GetSize(), 32768);
  EXPECT_GT(log.GetSize(), 32000);
  EXPECT_EQ(model_.formInfo().attachment1, LogPath());
  EXPECT_EQ(model_.formInfo().defaultRecipient, kDefaultFeedbackRecipient);

  // An empty log gets a line saying so, and that line goes along.
  std::ofstream(LogPath(), std::ios::binary | std::ios::trunc).close();
  model_.Launch(&log, {"OMB-3 Rain Gauge Firmware Updater", "OMB-3 3.26", LogPath(), ""});
  std::ifstream in(LogPath(), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("OMB-3 Rain Gauge Firmware Updater: Launching web feedback with an empty "
                      "error file."),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace vesk::test

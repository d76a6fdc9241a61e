// The feedback window: its checks before sending, what it sends, and what the user is told.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <filesystem>

#include "web_window_fixture.h"

namespace vesk::test {
namespace {

// Shared head of the bad-address message. The case with a space adds a further paragraph to it.
const std::string kBadEmailHead =
    "The email address you entered doesn't seem to be correct.\n\n"
    "Please enter a complete email address including\nthe '@' symbol and domain name.";

// Each case fills the form, presses Send once and expects exactly one message. That message is
// either a warning about the problem, with focus on the field to fix, or the success note with one
// more post.
TEST_F(WebWindowTest, SendIsRefusedUntilTheEntriesMakeSense) {
  struct Case {
    const char* label;
    const char* name;
    const char* email;
    const char* telephone;
    int respondVia;
    const char* emailTo;
    const char* caption;  // "" when the form goes out
    std::string text;
    // Member pointer naming the line edit that should hold focus after a refusal. It is null for
    // cases that send.
    QLineEdit* TfrmWeb::*focus;
  };
  // Respond-via index 0 sends with no email or telephone. Index 1 with both empty is refused and
  // focuses the telephone field. Index 2 sends with a telephone only.
  const Case cases[] = {
      {"no name", "", "ada@field.example", "", 1, "", "Missing Information",
       "Please enter your name in the name field", &TfrmWeb::edName},
      {"no way to answer", "Ada", "", "", 1, "", "Missing Information",
       "Please enter your phone number or email address so Norquil can respond to your "
       "feedback.",
       &TfrmWeb::edTelephone},
      {"representative without @", "Ada", "ada@field.example", "", 1, "rep.dealer.example",
       "Bad Email Address",
       "The email address you entered for your Norquil\nRepresentative isn't complete.\n\n"
       "Please enter a complete email address including\nthe '@' symbol and domain name.",
       &TfrmWeb::edEmailTo},
      {"address without @", "Ada", "ada.field.example", "", 1, "", "Bad Email Address",
       kBadEmailHead, &TfrmWeb::edEmail},
      {"address with a space", "Ada", "ada @field.example", "", 1, "", "Bad Email Address",
       kBadEmailHead + "\n\nPlease remove any space characters in the email address.",
       &TfrmWeb::edEmail},
      {"no answer wanted", "Ada", "", "", 0, "", "", "", nullptr},
      {"telephone only", "Ada", "", "+1 509 555 0100", 2, "rep@dealer.example", "", "", nullptr},
  };
  // The form is opened once. Each loop shows it again because a successful send hides the window.
  web_.OpenFeedback();
  // Counts the successful sends so far, so a refused case can check that no new post appeared.
  size_t posts = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    web_.show();
    told_.clear();
    web_.edName->setText(c.name);
    web_.edEmail->setText(c.email);
    web_.edTelephone->setText(c.telephone);
    web_.cbRespondVia->setCurrentIndex(c.respondVia);
    web_.edEmailTo->setText(c.emailTo);

    web_.btnSendClick();

    ASSERT_EQ(told_.size(), 1u);
    // An empty caption marks a case whose form should go out.
    if (c.caption[0] != '\0') {
      EXPECT_EQ(told_[0].caption, c.caption);
      EXPECT_EQ(told_[0].text, c.text);
      EXPECT_EQ(told_[0].type, WebDialogType::kWarning);
      EXPECT_FALSE(told_[0].yesNo);
      // web_.*c.focus reads the line edit through the case's member pointer.
      EXPECT_EQ(web_.focusWidget(), web_.*c.focus);
      EXPECT_TRUE(web_.isVisible());
      EXPECT_EQ(Posted().size(), posts) << "a refused form went out";
    } else {
      EXPECT_EQ(told_[0].caption, "Feedback Successfully Sent");
      EXPECT_EQ(Posted().size(), ++posts);
    }
  }
}

TEST_F(WebWindowTest, SendsTheFormWithTheLogAndThePickedFile) {
  OpenAndFill();
  // Type index 2 is Bug Report and respond-via index 3 is the telephone choice checked in form[6].
  web_.cbFeedbackType->setCurrentIndex(2);
  web_.cbRespondVia->setCurrentIndex(3);
  WriteFile(dir_.File("notes.csv"), "a,b\r\n1,2\r\n");
  PickFile(dir_.File("notes.csv"));
  EXPECT_EQ(pickedIn_, dir_.path().string());
  EXPECT_EQ(web_.edSendFile->text(), "notes.csv");

  web_.btnSendClick();

  ASSERT_EQ(Posted().size(), 1u);
  const std::vector<ReceivedPart> form = Posted()[0];
  // Order is checked as well as names. The text fields come first, then the log under its file
  // name, then the picked file under its own name.
  const std::vector<std::string> names = {"EmailTo",
                                          "EmailSubject",
                                          "Name",
                                          "Company Name",
                                          "Email",
                                          "Telephone",
                                          "Respond Via",
                                          "Registered Name",
                                          "Registered Company",
                                          "Software Version",
                                          "Installation Path",
                                          "Computer Information",
                                          "Feedback",
                                          "OMB-3 Rain Gauge Firmware Updater.errors.txt",
                                          "notes.csv"};
  ASSERT_EQ(form.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(form[i].name, names[i]);
  }
  // With edEmailTo empty, EmailTo falls back to the default recipient.
  EXPECT_EQ(form[0].data, kDefaultFeedbackRecipient);  // no representative named
  EXPECT_EQ(form[1].data, "OMB-3 Rain Gauge Firmware Updater Bug Report");
  EXPECT_EQ(form[2].data, "Ada Tech");
  EXPECT_EQ(form[6].data, "Telephone (mid day is best)");
  EXPECT_EQ(form[9].data, "OMB-3 Rain Gauge Firmware Updater version OMB-3 3.26");
  EXPECT_EQ(form[10].data, QApplication::applicationFilePath().toStdString());
  EXPECT_FALSE(form[11].data.empty());
  EXPECT_EQ(form[12].data, "The gauge stopped after the update.");
  // The log attachment carries the file's bytes as written, with CRLF kept.
  EXPECT_EQ(form[13].data, "1 Dec 2014 23:59:07 - VeskBSL: started\r\n");
  EXPECT_EQ(form[14].data, "a,b\r\n1,2\r\n");
  EXPECT_EQ(form[14].contentType, "text/csv");

  ASSERT_EQ(told_.size(), 1u);
  EXPECT_EQ(told_[0].caption, "Feedback Successfully Sent");
  EXPECT_EQ(told_[0].text, "Thank you for submitting your Bug Report.");
  EXPECT_EQ(told_[0].type, WebDialogType::kInformation);
  // A successful send hides the window.
  EXPECT_FALSE(web_.isVisible());
}

// One path was never written and the other is a directory standing in the log's place. Neither
// read succeeds, yet both sends go out.
TEST_F(WebWindowTest, AMissingOrUnreadableLogDoesNotStopTheFeedback) {
  std::filesystem::create_directory(dir_.File("folder.errors.txt"));
  for (const std::string& log : {dir_.File("never-written.txt"), dir_.File("folder.errors.txt")}) {
    SCOPED_TRACE(log);
    WEB_FORM_INFO_TYPE info = web_.formInfo();
    info.attachment1 = log;
    web_.SetFormInfo(info);
    told_.clear();
    OpenAndFill();
    web_.btnSendClick();
    ASSERT_EQ(told_.size(), 1u);
    EXPECT_EQ(told_[0].caption, "Feedback Successfully Sent");
    // 13 is the 15 parts of the full form minus the log and the picked file.
    EXPECT_EQ(Posted().back().size(), 13u);  // the text fields only
  }
}

TEST_F(WebWindowTest, AFailedSendKeepsEverythingAndSaysWhy) {
  // The fake service answers with this body, which the window treats as a failed send.
  answer_ = "<html>Mail server down</html>";
  OpenAndFill();
  web_.edCompany->setText("Field Co");

  web_.btnSendClick();

  ASSERT_EQ(told_.size(), 1u);
  EXPECT_EQ(told_[0].caption, "Error Sending Feedback");
  EXPECT_EQ(told_[0].text,
            "There was an error trying to send your General Feedback to Norquil.\n\n"
            "Please try again.");
  EXPECT_EQ(told_[0].type, WebDialogType::kWarning);
  EXPECT_TRUE(web_.isVisible());
  EXPECT_EQ(web_.edName->text(), "Ada Tech");
  EXPECT_EQ(web_.reDescription->toPlainText(), "The gauge stopped after the update.");
  // Send is enabled again, so the user can retry with the kept entries.
  EXPECT_TRUE(web_.btnSend->isEnabled());

  // The entries were stored before sending, and come back at the next opening.
  const QSettings stored("Norquil Devices, Inc", "FeedbackForm");
  EXPECT_EQ(stored.value("Name").toString(), "Ada Tech");
  EXPECT_EQ(stored.value("Company").toString(), "Field Co");
  EXPECT_EQ(stored.value("Email").toString(), "ada@field.example");
  web_.hide();
  web_.show();
  EXPECT_EQ(web_.edName->text(), "Ada Tech");
  // Showing again restores the name but not the description.
  EXPECT_EQ(web_.reDescription->toPlainText(), "");

  // A service gone in the meantime: the client's own words follow.
  web_.edName->setText("Ada Tech");
  // With the service stopped the failure comes from the transport. Its own text follows "Error: ",
  // so only the head and a non-empty tail are checked.
  service_.Stop();
  told_.clear();
  web_.btnSendClick();
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_EQ(told_[0].caption, "Error Sending Feedback");
  const std::string head =
      "There was an error trying to send your General Feedback to Norquil.\n\nPlease try "
      "again.\n\nError: ";
  // rfind(head, 0) == 0 is a starts-with test.
  EXPECT_EQ(told_[0].text.rfind(head, 0), 0u) << told_[0].text;
  EXPECT_GT(told_[0].text.size(), head.size());
}

// The file is checked again at send time, not only when picked. A removed file stops the send
// before anything is posted and leaves the form open.
TEST_F(WebWindowTest, APickedFileThatVanishedStopsTheSend) {
  OpenAndFill();
  WriteFile(dir_.File("photo.jpg"), "jpeg");
  PickFile(dir_.File("photo.jpg"));
  std::filesystem::remove(dir_.File("photo.jpg"));

  web_.btnSendClick();

  ASSERT_EQ(told_.size(), 1u);
  EXPECT_EQ(told_[0].caption, "Error Reading File");
  EXPECT_EQ(told_[0].type, WebDialogType::kError);
  EXPECT_EQ(told_[0].text,
            "Error sending the file \"photo.jpg\". \nThe file is empty or can't be found on the "
            "system.\n\nPlease check your file name and try again.");
  EXPECT_TRUE(Posted().empty());
  EXPECT_TRUE(web_.isVisible());
  EXPECT_TRUE(web_.btnSend->isEnabled());
}

// 8388608 is 8 × 1024 × 1024 and is accepted. 8388609, one byte more, is refused, clears the file
// name and is reported as 8.0 MB.
TEST_F(WebWindowTest, FilesUpTo8MegabytesMayBeSent) {
  OpenAndFill();
  // The comma expression writes an empty file, then yields its path, so resize_file extends that
  // file to the given size.
  std::filesystem::resize_file((WriteFile(dir_.File("limit.bin"), ""), dir_.File("limit.bin")),
                               8388608);
  PickFile(dir_.File("limit.bin"));
  EXPECT_EQ(web_.edSendFile->text(), "limit.bin");
  EXPECT_TRUE(told_.empty());

  std::filesystem::resize_file((WriteFile(dir_.File("big.bin"), ""), dir_.File("big.bin")),
                               8388609);
  PickFile(dir_.File("big.bin"));
  EXPECT_EQ(web_.edSendFile->text(), "");
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_EQ(told_[0].caption, "File Size Error");
  EXPECT_EQ(told_[0].type, WebDialogType::kError);
  EXPECT_EQ(told_[0].text,
            "The file \"big.bin\" is too big.\n\nThe maximun file size you can send with your "
            "feedback\nis 8 megabytes (this file is 8.0 MB).\n\nPlease choose a different file "
            "to send.");

  // Nothing picked: nothing attached.
  PickFile("");
  EXPECT_EQ(web_.edSendFile->text(), "");
}

TEST_F(WebWindowTest, LargeUploadsMoveTheProgressBarAndClosingAbortsThem) {
  OpenAndFill();
  // 3 MiB is 3072 KiB, so a progress maximum counted in kilobytes must exceed 3 * 1024.
  WriteFile(dir_.File("trace.bin"), std::string(3 * 1024 * 1024, 't'));
  PickFile(dir_.File("trace.bin"));
  web_.btnSendClick();
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_EQ(told_[0].caption, "Feedback Successfully Sent");
  EXPECT_GT(web_.pbWeb->maximum(), 3 * 1024);  // in kilobytes
  EXPECT_FALSE(web_.pbWeb->isVisible());

  // The user closes the window while the upload runs: it stops, and nothing more is said.
  told_.clear();
  OpenAndFill();
  PickFile(dir_.File("trace.bin"));
  // HoldAnswer keeps the service from replying, so the upload is still running when the zero-delay
  // timer closes the window during btnSendClick.
  HoldAnswer();
  QTimer::singleShot(0, &web_, [this] { web_.close(); });
  web_.btnSendClick();
  ReleaseAnswer();
  // The streamed caption is evaluated only when the expectation fails, that is, only when told_
  // has an entry.
  EXPECT_TRUE(told_.empty()) << told_[0].caption;
  EXPECT_FALSE(web_.isVisible());
  // The abort is stored as kHttpStoppedText, not reported. Sending ends and Send is enabled again.
  EXPECT_EQ(web_.lastSendError(), kHttpStoppedText);
  EXPECT_FALSE(web_.sending());
  EXPECT_TRUE(web_.btnSend->isEnabled());
}

TEST_F(WebWindowTest, AnUnreachableServiceKeepsTheWindowClosed) {
  const std::string gone = UnreachableHost();
  // The environment variable points the window at a host that cannot be reached, so opening fails
  // before the window appears.
  ScopedEnv host("VESKBSL_WEB_HOST", gone.c_str());
  web_.OpenFeedback();
  EXPECT_FALSE(web_.isVisible());
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_EQ(told_[0].caption, "Internet Access Error");
  EXPECT_EQ(told_[0].type, WebDialogType::kError);
  // A starts-with check on the head, then a search for the middle paragraph and the "Error: " that
  // precedes the transport's text.
  EXPECT_EQ(told_[0].text.rfind("Error connecting to Norquil's customer feedback internet "
                                "service.\n\nThis feature requires your computer to be connected "
                                "to the internet\n",
                                0),
            0u);
  EXPECT_NE(told_[0].text.find("\n\nPlease make a connection to the internet and try again."
                               "\n\nError: "),
            std::string::npos)
      << told_[0].text;
}

TEST_F(WebWindowTest, EachShowingStartsFromTheStoredEntries) {
  {
    QSettings stored("Norquil Devices, Inc", "FeedbackForm");
    stored.setValue("Name", "Stored Name");
    stored.setValue("Company", "Stored Co");
    stored.setValue("Phone", "555");
    stored.setValue("EmailTo", "rep@dealer.example");
  }
  // registeredCompany wins over the stored company. With Email not stored, that field starts
  // empty.
  WEB_FORM_INFO_TYPE info = web_.formInfo();
  info.registeredCompany = "Registered Co";
  info.programName = "";
  web_.SetFormInfo(info);
  web_.show();

  EXPECT_EQ(web_.edName->text(), "Stored Name");
  EXPECT_EQ(web_.edCompany->text(), "Registered Co");
  EXPECT_EQ(web_.edTelephone->text(), "555");
  EXPECT_EQ(web_.edEmail->text(), "");
  EXPECT_EQ(web_.edEmailTo->text(), "rep@dealer.example");
  EXPECT_EQ(web_.cbRespondVia->currentText(), "Email");
  EXPECT_EQ(web_.RespondViaText(), "Email");
  EXPECT_EQ(web_.chkErrorLog->text(),
            "Include " + QApplication::applicationName() + " error log files");
  EXPECT_FALSE(web_.chkErrorLog->isVisible());

  struct TypeCase {
    int item;
    const char* name;
    const char* prompt;
    bool checked;
  };
  // Only Bug Report checks the error-log box when selected. Each type also sets its own prompt.
  const TypeCase types[] = {
      {0, "General Feedback", "Please describe the feedback below", false},
      {1, "Feature Suggestion", "Please describe the feature suggestion below", false},
      {2, "Bug Report", "Please describe the bug or issue below", true},
      {3, "Other Feedback", "Please describe the other feedback below", false},
  };
  for (const TypeCase& t : types) {
    web_.cbFeedbackType->setCurrentIndex(t.item);
    EXPECT_EQ(web_.feedbackTypeName(), t.name);
    EXPECT_EQ(web_.lblDescription->text(), t.prompt);
    EXPECT_EQ(web_.chkErrorLog->isChecked(), t.checked);
  }
  // Index -1 (no selection) gives "Unknown RespondVia".
  web_.cbRespondVia->setCurrentIndex(-1);
  EXPECT_EQ(web_.RespondViaText(), "Unknown RespondVia");

  // The description holds at most 2048 characters.
  web_.reDescription->setPlainText(QString(3000, 'x'));
  EXPECT_EQ(web_.reDescription->toPlainText().size(), 2048);
}

}  // namespace
}  // namespace vesk::test

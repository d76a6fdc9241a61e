#include "ui/web/tfrm_web.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QShowEvent>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <cstdlib>

#include "bsl/image_names.h"
#include "ui/web/computer_information.h"
#include "ui/web/run_off_gui_thread.h"
#include "ui/web/web_message_box.h"
#include "web/feedback_form.h"
#include "web/version_check.h"
#include "web/web_host.h"

namespace vesk {
namespace {

constexpr char kOrganization[] = "Norquil Devices, Inc";
constexpr int kDescriptionMaxLength = 2048;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}
std::string S(const QString& text) {
  return text.toStdString();
}

// A browser is only ever handed a well-formed http or https address.
bool OpenInBrowser(const QString& link) {
  const QUrl url(link, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != "http" && scheme != "https")) {
    return false;
  }
  return QDesktopServices::openUrl(url);
}

struct FeedbackType {
  const char* name;
  const char* prompt;
  bool includeLog;
};

FeedbackType FeedbackTypeOf(int item) {
  switch (item) {
    case 0:
      return {"General Feedback", "Please describe the feedback below", false};
    case 1:
      return {"Feature Suggestion", "Please describe the feature suggestion below", false};
    case 2:
      return {"Bug Report", "Please describe the bug or issue below", true};
    case 3:
      return {"Other Feedback", "Please describe the other feedback below", false};
    default:
      return {"General Feedback", "Please describe the feedback below", true};
  }
}

}  // namespace

TfrmWeb::TfrmWeb(QWidget* mainWindow) : QDialog(mainWindow) {
  setObjectName("frmWeb");
  setWindowTitle("Send Feedback to Norquil");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(383, 492);
  setFont(QFont("Tahoma", 8));
  BuildControls();

  showMessage = [this](const WebMessage& message) {
    return vesk::ShowWebMessage(parentWidget(), message);
  };
  openLink = OpenInBrowser;
  pickFile = [this](const QString& folder) {
    return QFileDialog::getOpenFileName(this, "Send File with Feedback", folder,
                                        "Any File Type (*)");
  };
}

TfrmWeb::~TfrmWeb() = default;

void TfrmWeb::BuildControls() {
  const auto label = [this](const char* name, const char* text, int left, int top) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    l->move(left, top);
    l->adjustSize();
    return l;
  };
  const auto edit = [this](const char* name, const char* hint, QRect area) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setGeometry(area);
    e->setToolTip(hint);
    return e;
  };
  label("Label1", "Name (required)", 16, 16);
  edName = edit("edName", "Please enter your first and last name", {16, 35, 169, 21});
  label("Label2", "Company Name", 200, 16);
  edCompany = edit("edCompany", "Please enter the name of your company", {200, 35, 169, 21});
  label("Label3", "Email Address", 16, 64);
  edEmail = edit("edEmail", "Please enter your email address", {16, 83, 169, 21});
  label("Label4", "Telephone (include area code)", 200, 64);
  edTelephone =
      edit("edTelephone", "Please enter your phone number including area and country codes",
           {200, 83, 169, 21});

  label("Label7", "Type of feedback", 16, 110);
  cbFeedbackType = new QComboBox(this);
  cbFeedbackType->setObjectName("cbFeedbackType");
  cbFeedbackType->setGeometry(16, 129, 169, 21);
  cbFeedbackType->addItems({"General Feedback", "Feature Suggestion", "Bug Report", "Other"});
  cbFeedbackType->setToolTip("What type of feedback do you want to send to Norquil?");
  connect(cbFeedbackType, &QComboBox::currentIndexChanged, this,
          [this] { cbFeedbackTypeChange(); });

  label("Label5", "Please respond via", 200, 110);
  cbRespondVia = new QComboBox(this);
  cbRespondVia->setObjectName("cbRespondVia");
  cbRespondVia->setGeometry(200, 129, 169, 21);
  cbRespondVia->addItems({"No response necessary", "Email", "Telephone (morning is best)",
                          "Telephone (mid day is best)", "Telephone (afternoon is best)"});
  cbRespondVia->setToolTip("How can Norquil contact you?");

  lblDescription = label("lblDescription", "Please describe the issue or bug", 16, 166);
  lblDescription->setFixedWidth(353);
  reDescription = new QTextEdit(this);
  reDescription->setObjectName("reDescription");
  reDescription->setGeometry(16, 185, 353, 112);
  reDescription->setAcceptRichText(false);
  reDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  reDescription->setToolTip("Please enter your comments here");
  connect(reDescription, &QTextEdit::textChanged, this, [this] { LimitDescription(); });

  label("Label6", "Send the following file (file size can be up to 8 MB):", 16, 312);
  edSendFile = edit("edSendFile", "Click the browse button to pick the file you want to send.",
                    {16, 331, 245, 21});
  edSendFile->setReadOnly(true);
  btnSendFile = new QToolButton(this);
  btnSendFile->setObjectName("btnSendFile");
  btnSendFile->setGeometry(267, 331, 23, 22);
  btnSendFile->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  btnSendFile->setToolTip("Click this button to find the file you want to send.");
  connect(btnSendFile, &QToolButton::clicked, this, [this] { btnSendFileClick(); });

  chkErrorLog = new QCheckBox("Include error log files", this);
  chkErrorLog->setObjectName("chkErrorLog");
  chkErrorLog->setGeometry(16, 359, 353, 17);
  chkErrorLog->setChecked(true);
  chkErrorLog->setToolTip("Including error log files helps Norquil find a solution to the issue.");
  chkErrorLog->hide();

  label("Label8", "Send the feedback to my Norquil Representative's email address:", 16, 396);
  edEmailTo =
      edit("edEmailTo", "Enter your representative's email address here (rep@dealer.example)",
           {16, 415, 353, 21});

  pbWeb = new QProgressBar(this);
  pbWeb->setObjectName("pbWeb");
  pbWeb->setGeometry(16, 458, 245, 17);
  pbWeb->setTextVisible(false);
  pbWeb->hide();

  btnSend = new QPushButton("Send", this);
  btnSend->setObjectName("btnSend");
  btnSend->setGeometry(294, 455, 75, 25);
  btnSend->setDefault(true);
  btnSend->setToolTip("Click to send this information to Norquil");
  connect(btnSend, &QPushButton::clicked, this, [this] { btnSendClick(); });
}

void TfrmWeb::LimitDescription() {
  const QString text = reDescription->toPlainText();
  if (text.size() > kDescriptionMaxLength) {
    QSignalBlocker block(reDescription);
    reDescription->setPlainText(text.left(kDescriptionMaxLength));
    reDescription->moveCursor(QTextCursor::End);
  }
}

int32_t TfrmWeb::SetFormInfo(const WEB_FORM_INFO_TYPE& info) {
  info_ = info;
  return 1;
}

std::string TfrmWeb::WebHost() {
  const QSettings settings(kOrganization, "VeskBSL");
  return ResolveWebHost(std::getenv(kWebHostVariable), S(settings.value("WebHost").toString()));
}

bool TfrmWeb::ShowWebMessage(const std::string& text, const std::string& caption, bool yesNo,
                             uint8_t dialogType) {
  const auto type =
      dialogType <= 3 ? static_cast<WebDialogType>(dialogType) : WebDialogType::kWarning;
  return showMessage(WebMessage{text, caption, yesNo, type});
}

uint32_t TfrmWeb::FindNewerVersion(uint32_t currentVersion, const std::string& path, bool quiet,
                                   const std::string& title) {
  if (path.empty() || currentVersion == 0) {
    return 0;
  }
  const std::string host = WebHost();
  const VersionCheck check = RunOffGuiThread([&] {
    return FetchVersionFile(host, path, currentVersion, WebCall{log_, {}});
  });
  const std::optional<WebMessage> message =
      VersionCheckMessage(check, currentVersion, quiet, title);
  if (check.code < 0) {
    if (message) {
      showMessage(*message);
    }
    return 0;
  }
  if (message) {
    const bool yes = showMessage(*message);
    if (message->yesNo && yes && !openLink(Q(check.link))) {
      showMessage(BrowserLaunchErrorMessage(title, check.link));
    }
  }
  return check.found;
}

void TfrmWeb::OpenFeedback() {
  const std::string host = WebHost();
  const FeedbackServiceCheck check = RunOffGuiThread([&] {
    return CheckFeedbackService(host, WebCall{log_, {}});
  });
  if (!check.ok) {
    showMessage(FeedbackServiceErrorMessage(host, check.error));
    return;
  }
  show();
  raise();
  activateWindow();
}

void TfrmWeb::showEvent(QShowEvent* event) {
  // A window coming back from the task bar keeps what the user typed.
  if (!event->spontaneous()) {
    FormShow();
  }
  QDialog::showEvent(event);
}

void TfrmWeb::FormShow() {
  const QSettings settings(kOrganization, "FeedbackForm");
  edName->setText(settings.value("Name").toString());
  edCompany->setText(settings.value("Company").toString());
  edTelephone->setText(settings.value("Phone").toString());
  edEmail->setText(settings.value("Email").toString());
  savedEmailTo_ = S(settings.value("EmailTo").toString());

  if (!info_.registeredName.empty()) {
    edName->setText(Q(info_.registeredName));
  }
  if (!info_.registeredCompany.empty()) {
    edCompany->setText(Q(info_.registeredCompany));
  }
  if (info_.programName.empty()) {
    info_.programName = S(QCoreApplication::applicationName());
  }
  chkErrorLog->setText(Q("Include " + info_.programName + " error log files"));

  edEmailTo->setText(Q(savedEmailTo_));
  edSendFile->clear();
  pickedFile_.clear();
  reDescription->clear();

  cbRespondVia->setCurrentIndex(1);
  cbFeedbackType->setCurrentIndex(0);
  cbFeedbackTypeChange();
  pbWeb->hide();
  sending_ = false;
}

void TfrmWeb::closeEvent(QCloseEvent* event) {
  FormClose();
  QDialog::closeEvent(event);
}

void TfrmWeb::reject() {
  FormClose();
  QDialog::reject();
}

void TfrmWeb::FormClose() {
  // The upload stops at the client's next progress call; the interrupted send then fails, and
  // with the window gone no error follows.
  if (sending_) {
    abortUpload_ = true;
  }
}

void TfrmWeb::cbFeedbackTypeChange() {
  const FeedbackType type = FeedbackTypeOf(cbFeedbackType->currentIndex());
  feedbackTypeName_ = type.name;
  lblDescription->setText(type.prompt);
  chkErrorLog->setChecked(type.includeLog);
}

QString TfrmWeb::RespondViaText() const {
  const int item = cbRespondVia->currentIndex();
  return item >= 0 && item <= 4 ? cbRespondVia->itemText(item) : "Unknown RespondVia";
}

void TfrmWeb::btnSendFileClick() {
  edSendFile->clear();
  pickedFile_.clear();
  const QString path = pickFile(Q(info_.installFolder));
  if (path.isEmpty()) {
    return;
  }
  const QFileInfo file(path);
  if (file.size() <= kFeedbackFileLimit) {
    edSendFile->setText(file.fileName());
    pickedFile_ = S(path);
  } else {
    showMessage(FileTooBigMessage(S(file.fileName()), file.size()));
  }
}

void TfrmWeb::btnSendClick() {
  lastSendError_.clear();
  const FeedbackContact contact{S(edName->text()), S(edEmail->text()), S(edTelephone->text()),
                                cbRespondVia->currentIndex() == 0, S(edEmailTo->text())};
  if (const std::optional<FeedbackRefusal> refusal = CheckFeedbackContact(contact)) {
    showMessage(refusal->message);
    QLineEdit* const fields[] = {edName, edTelephone, edEmailTo, edEmail};
    fields[static_cast<int>(refusal->focus)]->setFocus();
    return;
  }

  btnSend->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Stored before sending, so that nothing typed is lost when the send fails.
  {
    QSettings settings(kOrganization, "FeedbackForm");
    settings.setValue("Name", edName->text());
    settings.setValue("Company", edCompany->text());
    settings.setValue("Phone", edTelephone->text());
    settings.setValue("Email", edEmail->text());
    settings.setValue("EmailTo", edEmailTo->text());
  }
  const int32_t result = SendFeedback();
  btnSend->setEnabled(true);
  QApplication::restoreOverrideCursor();

  if (result == 1) {
    hide();
    QCoreApplication::processEvents();
    showMessage(FeedbackSentMessage(feedbackTypeName_));
    close();
  } else if (result != 0 && isVisible()) {
    showMessage(FeedbackFailedMessage(feedbackTypeName_, lastSendError_));
  }
}

int32_t TfrmWeb::SendFeedback() {
  FeedbackEntries entries;
  entries.emailTo = S(edEmailTo->text());
  entries.defaultRecipient = info_.defaultRecipient;
  entries.programName = info_.programName;
  entries.feedbackTypeName = feedbackTypeName_;
  entries.name = S(edName->text());
  entries.company = S(edCompany->text());
  entries.email = S(edEmail->text());
  entries.telephone = S(edTelephone->text());
  entries.respondVia = S(RespondViaText());
  entries.registeredName = info_.registeredName;
  entries.registeredCompany = info_.registeredCompany;
  entries.softwareVersion = info_.softwareVersion;
  entries.installationPath = S(QCoreApplication::applicationFilePath());
  entries.computerInformation = ComputerInformation();
  entries.feedback = S(reDescription->toPlainText());
  std::vector<MultipartPart> parts = FeedbackFields(entries);

  // The log and the other files of the program go along when they can be read; a missing or
  // locked one does not stop the feedback.
  for (const std::string* path : {&info_.attachment1, &info_.attachment2, &info_.attachment3}) {
    if (!path->empty()) {
      FeedbackAttachment attachment = ReadFeedbackAttachment(*path);
      if (attachment.ok) {
        parts.push_back(std::move(attachment.part));
      }
    }
  }
  // The user's own file is what they asked to send: without it nothing goes.
  if (!edSendFile->text().isEmpty()) {
    FeedbackAttachment attachment = ReadFeedbackAttachment(pickedFile_);
    if (!attachment.ok) {
      showMessage(AttachFileErrorMessage(std::string(FileNameOf(pickedFile_)), attachment.error));
      return 0;
    }
    parts.push_back(std::move(attachment.part));
  }

  const std::string host = WebHost();
  abortUpload_ = false;
  sending_ = true;
  bool begun = false;
  int64_t shown = -1;
  // Runs on the request's thread: it only reads the abort flag and posts to the window.
  const HttpProgress progress = [&](int64_t total, int64_t now) {
    if (abortUpload_) {
      return false;
    }
    if (total > 0 && !begun) {
      begun = true;
      QMetaObject::invokeMethod(
          this, [this, total] { HTTPWorkBegin(total); }, Qt::QueuedConnection);
    }
    if (begun && (now == total || now - shown >= 65536)) {
      shown = now;
      QMetaObject::invokeMethod(
          this, [this, now] { HTTPWork(now); }, Qt::QueuedConnection);
    }
    return true;
  };
  const FeedbackPost post = RunOffGuiThread([&] {
    FeedbackPost result = PostFeedback(host, parts, progress, WebCall{log_, {}});
    QMetaObject::invokeMethod(
        this, [this] { HTTPWorkEnd(); }, Qt::QueuedConnection);
    return result;
  });
  sending_ = false;

  if (post.code == 1) {
    return 1;
  }
  lastSendError_ = post.error;
  return kWebSendFailed;
}

void TfrmWeb::HTTPWorkBegin(int64_t total) {
  if (total > kFeedbackProgressThreshold) {
    pbWeb->show();
  }
  // The bar counts in kilobytes: an int holds every size the form can send.
  pbWeb->setMaximum(static_cast<int>(total / 1024));
  pbWeb->setValue(0);
  sending_ = true;
}

void TfrmWeb::HTTPWork(int64_t count) {
  pbWeb->setValue(static_cast<int>(count / 1024));
}

void TfrmWeb::HTTPWorkEnd() {
  pbWeb->hide();
  sending_ = false;
}

}  // namespace vesk

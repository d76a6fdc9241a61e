/*
 * Builds the feedback dialog's controls in code at fixed positions and serves as the
 * FeedbackFormView of the model_ it owns. Public calls and control handlers pass straight to
 * model_, which calls back through the private view methods to read and set controls, show
 * messages, pick files, store texts and run work. Desktop services go through the replaceable
 * showMessage, openLink and pickFile members, which the constructor fills with defaults. A show
 * not sent by the window system calls the model's FormShow, and closing by close or Escape calls
 * its FormClose.
 */
#include "ui/web/tfrm_web.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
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
#include <utility>

#include "ui/web/computer_information.h"
#include "ui/web/run_off_gui_thread.h"
#include "ui/web/web_message_box.h"
#include "web/web_host.h"

namespace vesk {
namespace {

constexpr char kOrganization[] = "Norquil Devices, Inc";

// Q and S convert between std::string and QString as UTF-8, in each direction.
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

}  // namespace

// The size is fixed, so the pixel positions used in BuildControls always fit the window.
TfrmWeb::TfrmWeb(QWidget* mainWindow) : QDialog(mainWindow) {
  setObjectName("frmWeb");
  setWindowTitle("Send Feedback to Norquil");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(383, 492);
  setFont(QFont("Tahoma", 8));
  BuildControls();

  // The defaults are set after the controls exist; tests may overwrite these members at any time
  // before the model uses them.
  showMessage = [this](const WebMessage& message) {
    return vesk::ShowWebMessage(parentWidget(), message);
  };
  openLink = OpenInBrowser;
  // The file dialog returns an empty string on cancel, which PickFile turns into nullopt.
  pickFile = [this](const QString& folder) {
    return QFileDialog::getOpenFileName(this, "Send File with Feedback", folder,
                                        "Any File Type (*)");
  };
}

TfrmWeb::~TfrmWeb() = default;

void TfrmWeb::BuildControls() {
  // adjustSize makes each label just wide enough for its text at the window's font.
  const auto label = [this](const char* name, const char* text, int left, int top) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    l->move(left, top);
    l->adjustSize();
    return l;
  };
  // Every control is created as a child of this dialog, so Qt deletes them with it and the
  // destructor needs no code.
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
  for (const char* item : kFeedbackTypeItems) {
    cbFeedbackType->addItem(item);
  }
  cbFeedbackType->setToolTip("What type of feedback do you want to send to Norquil?");
  // Every change of the type, whether by the user or by code not blocking signals, reaches the
  // model's FeedbackTypeChanged.
  connect(cbFeedbackType, &QComboBox::currentIndexChanged, this,
          [this] { cbFeedbackTypeChange(); });

  label("Label5", "Please respond via", 200, 110);
  cbRespondVia = new QComboBox(this);
  cbRespondVia->setObjectName("cbRespondVia");
  cbRespondVia->setGeometry(200, 129, 169, 21);
  for (const char* item : kRespondViaItems) {
    cbRespondVia->addItem(item);
  }
  cbRespondVia->setToolTip("How can Norquil contact you?");

  // The fixed width keeps longer prompts set later through SetPrompt from growing past the text
  // box below.
  lblDescription = label("lblDescription", "Please describe the issue or bug", 16, 166);
  lblDescription->setFixedWidth(353);
  reDescription = new QTextEdit(this);
  reDescription->setObjectName("reDescription");
  reDescription->setGeometry(16, 185, 353, 112);
  reDescription->setAcceptRichText(false);
  reDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  reDescription->setToolTip("Please enter your comments here");
  // Each change of the text is checked against kFeedbackDescriptionMaxLength as it happens,
  // including pasted text.
  connect(reDescription, &QTextEdit::textChanged, this, [this] { LimitDescription(); });

  label("Label6", "Send the following file (file size can be up to 8 MB):", 16, 312);
  edSendFile = edit("edSendFile", "Click the browse button to pick the file you want to send.",
                    {16, 331, 245, 21});
  // Read-only, so the path can only be set by the browse button through the model.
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
  // Checked but hidden at first; the model sets its text and state through SetLogCheckBox.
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
  // Hidden until the model calls ShowProgress during a web request.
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
  // Text over the limit is cut to its first kFeedbackDescriptionMaxLength characters; the signal
  // is blocked so that setPlainText does not call this method again, and the cursor goes to the
  // end so typing continues there.
  if (text.size() > kFeedbackDescriptionMaxLength) {
    QSignalBlocker block(reDescription);
    reDescription->setPlainText(text.left(kFeedbackDescriptionMaxLength));
    reDescription->moveCursor(QTextCursor::End);
  }
}

int32_t TfrmWeb::SetFormInfo(const WEB_FORM_INFO_TYPE& info) {
  return model_.SetFormInfo(info);
}

void TfrmWeb::OpenFeedback() {
  model_.OpenFeedback();
}

int32_t TfrmWeb::SendFeedback() {
  return model_.SendFeedback();
}

uint32_t TfrmWeb::FindNewerVersion(uint32_t currentVersion, const std::string& path, bool quiet,
                                   const std::string& title) {
  return model_.FindNewerVersion(currentVersion, path, quiet, title);
}

// Static so it can be asked without a window; the environment variable and the stored WebHost
// value are both handed to ResolveWebHost, which picks between them.
std::string TfrmWeb::WebHost() {
  const QSettings settings(kOrganization, "VeskBSL");
  return ResolveWebHost(std::getenv(kWebHostVariable), S(settings.value("WebHost").toString()));
}

bool TfrmWeb::ShowWebMessage(const std::string& text, const std::string& caption, bool yesNo,
                             uint8_t dialogType) {
  // Values 0 to 3 map straight onto WebDialogType; anything larger, such as 7, is shown as a
  // warning.
  const auto type =
      dialogType <= 3 ? static_cast<WebDialogType>(dialogType) : WebDialogType::kWarning;
  return showMessage(WebMessage{text, caption, yesNo, type});
}

QString TfrmWeb::RespondViaText() const {
  return Q(model_.RespondViaText());
}

void TfrmWeb::cbFeedbackTypeChange() {
  model_.FeedbackTypeChanged();
}

void TfrmWeb::btnSendFileClick() {
  model_.SendFileClicked();
}

void TfrmWeb::btnSendClick() {
  model_.SendClicked();
}

void TfrmWeb::showEvent(QShowEvent* event) {
  // A window coming back from the task bar keeps what the user typed.
  if (!event->spontaneous()) {
    model_.FormShow();
  }
  QDialog::showEvent(event);
}

void TfrmWeb::closeEvent(QCloseEvent* event) {
  model_.FormClose();
  QDialog::closeEvent(event);
}

// Escape and the dialog's own rejection come through here, so the model hears of the close on this
// path as well.
void TfrmWeb::reject() {
  model_.FormClose();
  QDialog::reject();
}

// There is no line edit for kDescription, which gives null; Text, SetText and Focus test for it
// before calling this.
QLineEdit* TfrmWeb::LineEditOf(FeedbackInput input) const {
  switch (input) {
    case FeedbackInput::kName:
      return edName;
    case FeedbackInput::kCompany:
      return edCompany;
    case FeedbackInput::kEmail:
      return edEmail;
    case FeedbackInput::kTelephone:
      return edTelephone;
    case FeedbackInput::kEmailTo:
      return edEmailTo;
    case FeedbackInput::kSendFile:
      return edSendFile;
    case FeedbackInput::kDescription:
      break;
  }
  return nullptr;
}

QComboBox* TfrmWeb::ComboOf(FeedbackChoice choice) const {
  // Any choice other than kFeedbackType gives cbRespondVia.
  return choice == FeedbackChoice::kFeedbackType ? cbFeedbackType : cbRespondVia;
}

std::string TfrmWeb::Text(FeedbackInput input) const {
  if (input == FeedbackInput::kDescription) {
    return S(reDescription->toPlainText());
  }
  return S(LineEditOf(input)->text());
}

void TfrmWeb::SetText(FeedbackInput input, const std::string& text) {
  if (input == FeedbackInput::kDescription) {
    reDescription->setPlainText(Q(text));
  } else {
    LineEditOf(input)->setText(Q(text));
  }
}

int TfrmWeb::Chosen(FeedbackChoice choice) const {
  return ComboOf(choice)->currentIndex();
}

void TfrmWeb::Choose(FeedbackChoice choice, int item) {
  // The model follows the type itself: no second call through the signal.
  const QSignalBlocker block(ComboOf(choice));
  ComboOf(choice)->setCurrentIndex(item);
}

void TfrmWeb::Focus(FeedbackInput input) {
  if (input == FeedbackInput::kDescription) {
    reDescription->setFocus();
  } else {
    LineEditOf(input)->setFocus();
  }
}

void TfrmWeb::SetPrompt(const std::string& text) {
  lblDescription->setText(Q(text));
}

void TfrmWeb::SetLogCheckBox(const std::string& text, bool checked) {
  chkErrorLog->setText(Q(text));
  chkErrorLog->setChecked(checked);
}

void TfrmWeb::SetSendEnabled(bool enabled) {
  btnSend->setEnabled(enabled);
}

void TfrmWeb::SetBusyCursor(bool busy) {
  if (busy) {
    // Qt stacks override cursors, so each busy call must be matched by one not-busy call to get
    // the normal cursor back.
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void TfrmWeb::ShowProgress(bool shown) {
  pbWeb->setVisible(shown);
}

void TfrmWeb::SetProgressRange(int maximum) {
  pbWeb->setMaximum(maximum);
}

void TfrmWeb::SetProgress(int position) {
  pbWeb->setValue(position);
}

bool TfrmWeb::ShowMessage(const WebMessage& message) {
  return showMessage(message);
}

std::optional<std::string> TfrmWeb::PickFile(const std::string& folder) {
  const QString path = pickFile(Q(folder));
  if (path.isEmpty()) {
    return std::nullopt;
  }
  return S(path);
}

bool TfrmWeb::OpenLink(const std::string& link) {
  return openLink(Q(link));
}

void TfrmWeb::ShowForm() {
  show();
  raise();
  activateWindow();
}

void TfrmWeb::HideForm() {
  hide();
  // Events are served once so that the hide takes effect before the model carries on.
  QCoreApplication::processEvents();
}

void TfrmWeb::CloseForm() {
  close();
}

bool TfrmWeb::IsFormVisible() const {
  return isVisible();
}

std::string TfrmWeb::ReadStoredText(const std::string& key) const {
  // Unlike the main window, a missing key reads as an empty string here.
  const QSettings settings(kOrganization, kFeedbackFormSettings);
  return S(settings.value(Q(key)).toString());
}

void TfrmWeb::StoreText(const std::string& key, const std::string& value) {
  QSettings settings(kOrganization, kFeedbackFormSettings);
  settings.setValue(Q(key), Q(value));
}

std::string TfrmWeb::WebServiceHost() const {
  return WebHost();
}

std::string TfrmWeb::ApplicationName() const {
  return S(QCoreApplication::applicationName());
}

std::string TfrmWeb::ApplicationFilePath() const {
  return S(QCoreApplication::applicationFilePath());
}

std::string TfrmWeb::ComputerInformation() const {
  return vesk::ComputerInformation();
}

void TfrmWeb::RunOffWindowThread(const std::function<void()>& work) {
  // RunOffGuiThread needs a result type to hold in std::optional, so the void work is wrapped to
  // return true, and that result is dropped.
  RunOffGuiThread([&] {
    work();
    return true;
  });
}

void TfrmWeb::Post(std::function<void()> work) {
  // Queued to this dialog, so the work runs on its thread after the current event, and work still
  // pending when the dialog is destroyed does not run.
  QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

}  // namespace vesk

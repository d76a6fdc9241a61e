#include "ui/main_window/tfrm_main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "bsl/bsl_host.h"
#include "log/vesk_log.h"
#include "serial/serial_backend.h"
#include "ui/main_window/comm_port_combo.h"
#include "ui/main_window/message_boxes.h"
#include "ui/main_window/qt_front_end.h"
#include "ui/main_window/user_texts.h"
#include "update/sensor_type_menu.h"

// The window's pictures live in the UI library; a static library must register them itself.
static void InitUiResources() {
  Q_INIT_RESOURCE(veskbsl_ui);
}

namespace vesk {

namespace {

QLabel* BoldLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

// Hidden components keep their place so that showing them does not move the buttons.
void KeepPlaceWhenHidden(QWidget* widget) {
  QSizePolicy policy = widget->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  widget->setSizePolicy(policy);
}

QTimer* OneShotTimer(const char* name, int intervalMs, QObject* parent) {
  auto* timer = new QTimer(parent);
  timer->setObjectName(name);
  timer->setSingleShot(true);
  timer->setInterval(intervalMs);
  return timer;
}

QAction* MenuItem(QMenu* menu, const char* name, const QString& text,
                  const QKeySequence& shortcut = {}) {
  QAction* action = menu->addAction(text);
  action->setObjectName(name);
  if (!shortcut.isEmpty()) {
    action->setShortcut(shortcut);
  }
  return action;
}

QAction* Separator(QMenu* menu, const char* name) {
  QAction* action = menu->addSeparator();
  action->setObjectName(name);
  return action;
}

}  // namespace

TfrmMain::TfrmMain(MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent), options_(std::move(options)) {
  setObjectName("frmMain");
  // A fixed dialog-like window: system menu and close box only.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  InitUiResources();
  frontEnd_ = std::make_unique<QtUpdateFrontEnd>(this);
  BuildComponents();
  BuildMenus();

  timerStart = OneShotTimer("timerStart", 100, this);
  timerEraseWarn = OneShotTimer("timerEraseWarn", 500, this);
  timerConstructorErrors = OneShotTimer("timerConstructorErrors", 100, this);
  tWebCheck = OneShotTimer("tWebCheck", 500, this);
  connect(timerStart, &QTimer::timeout, this, &TfrmMain::timerStartTimer);
  connect(timerEraseWarn, &QTimer::timeout, this, &TfrmMain::timerEraseWarnTimer);
  connect(timerConstructorErrors, &QTimer::timeout, this, &TfrmMain::timerConstructorErrorsTimer);
  connect(tWebCheck, &QTimer::timeout, this, &TfrmMain::tWebCheckTimer);

  connect(frontEnd_.get(), &QtUpdateFrontEnd::statusShown, this, [this](const QString& text) {
    statusText->setText(text);
    statusText->setVisible(true);
  });
  connect(frontEnd_.get(), &QtUpdateFrontEnd::statusHidden, this,
          [this] { statusText->setVisible(false); });
  connect(frontEnd_.get(), &QtUpdateFrontEnd::connectLabelSet, this,
          [this](const QString& text) { lblConnect->setText(text); });
  connect(frontEnd_.get(), &QtUpdateFrontEnd::progressDrawn, statusBar, &QProgressBar::setValue);
}

TfrmMain::~TfrmMain() {
  // The program is ending: stop a run that is still going and let it finish without boxes.
  frontEnd_->Abandon();
  frontEnd_->SetKeepGoing(false);
  JoinWorker();
}

UpdateFrontEnd& TfrmMain::frontEnd() {
  return *frontEnd_;
}

void TfrmMain::BuildComponents() {
  auto* central = new QWidget(this);
  setCentralWidget(central);

  Image1 = new QLabel(central);
  Image1->setObjectName("Image1");
  Image1->setFixedSize(48, 48);
  Image1->setPixmap(QPixmap(":/veskbsl/veskbsl-48.png"));

  userText1 = new QLabel("This utility updates instrument firmware to", central);
  userText1->setObjectName("userText1");
  userText1->setWordWrap(true);
  userText2 = BoldLabel("Instrument x.yy", central);
  userText2->setObjectName("userText2");
  userText2->setWordWrap(true);
  userText2->setTextFormat(Qt::PlainText);
  lblConnect = BoldLabel("Connect instrument to computer comm port.", central);
  lblConnect->setObjectName("lblConnect");
  lblConnect->setWordWrap(true);

  Panel1 = new QWidget(central);
  Panel1->setObjectName("Panel1");
  commLabel = new QLabel("Use computer comm port:", Panel1);
  commLabel->setObjectName("commLabel");
  auto* combo = new CommPortCombo(Panel1);
  cbCommPort = combo;
  cbCommPort->setObjectName("cbCommPort");
  cbCommPort->setToolTip("Pick your comm port from this list.");
  QFont bold = cbCommPort->font();
  bold.setBold(true);
  cbCommPort->setFont(bold);
  Label1 = BoldLabel("Status:", Panel1);
  Label1->setObjectName("Label1");
  statusText = new QLabel("statusText", Panel1);
  statusText->setObjectName("statusText");
  statusText->setTextFormat(Qt::PlainText);
  KeepPlaceWhenHidden(statusText);
  // The status changes all through an update; it must not resize the window.
  statusText->setSizePolicy(QSizePolicy::Ignored, statusText->sizePolicy().verticalPolicy());
  statusText->setVisible(false);
  statusBar = new QProgressBar(Panel1);
  statusBar->setObjectName("statusBar");
  statusBar->setRange(0, 100);
  statusBar->setValue(0);
  statusBar->setTextVisible(false);
  statusBar->setFixedHeight(17);
  newSN = new QLabel("New Serial Number", Panel1);
  newSN->setObjectName("newSN");
  KeepPlaceWhenHidden(newSN);
  newSN->setVisible(false);
  newSNstr = new QLineEdit(Panel1);
  newSNstr->setObjectName("newSNstr");
  newSNstr->setMaxLength(15);
  newSNstr->setFixedWidth(110);
  KeepPlaceWhenHidden(newSNstr);
  newSNstr->setVisible(false);
  btnClose = new QPushButton("Close", Panel1);
  btnClose->setObjectName("btnClose");
  btnStart = new QPushButton("Start", Panel1);
  btnStart->setObjectName("btnStart");
  btnStart->setDefault(true);

  auto* texts = new QVBoxLayout;
  texts->addWidget(userText1);
  texts->addWidget(userText2);
  texts->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(Image1, 0, Qt::AlignTop);
  top->addSpacing(12);
  top->addLayout(texts, 1);

  auto* statusRow = new QHBoxLayout;
  statusRow->addWidget(Label1);
  statusRow->addWidget(statusText, 1);
  auto* serialNumber = new QVBoxLayout;
  serialNumber->addWidget(newSN);
  serialNumber->addWidget(newSNstr);
  auto* bottom = new QHBoxLayout;
  bottom->addLayout(serialNumber);
  bottom->addStretch();
  bottom->addWidget(btnClose, 0, Qt::AlignBottom);
  bottom->addWidget(btnStart, 0, Qt::AlignBottom);
  auto* panel = new QVBoxLayout(Panel1);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->addWidget(commLabel);
  panel->addWidget(cbCommPort);
  panel->addSpacing(10);
  panel->addLayout(statusRow);
  panel->addWidget(statusBar);
  panel->addSpacing(4);
  panel->addLayout(bottom);

  auto* outer = new QVBoxLayout(central);
  outer->setContentsMargins(14, 14, 14, 12);
  outer->addLayout(top);
  outer->addSpacing(6);
  outer->addWidget(lblConnect);
  outer->addSpacing(8);
  outer->addWidget(Panel1);

  connect(combo, &CommPortCombo::aboutToDropDown, this, &TfrmMain::cbCommPortDropDown);
  connect(cbCommPort, &QComboBox::activated, this, &TfrmMain::cbCommPortChange);
  connect(btnStart, &QPushButton::clicked, this, &TfrmMain::btnStartClick);
  connect(btnClose, &QPushButton::clicked, this, &TfrmMain::btnCloseClick);

  // Enter presses the default button and Esc presses Close, as in a dialog.
  for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
    connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, [this] {
      QPushButton* button = btnStart->isDefault() ? btnStart : btnClose;
      if (button->isEnabled()) {
        button->click();
      }
    });
  }
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] {
    if (btnClose->isEnabled()) {
      btnClose->click();
    }
  });

  // The form's fixed border: a fixed width, and the height its texts need.
  central->setFixedWidth(420);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmMain::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu1");

  File1 = bar->addMenu("&File");
  File1->setObjectName("File1");
  OpenFirmwareFile1 = MenuItem(File1, "OpenFirmwareFile1", "&Open Firmware File...",
                               QKeySequence(Qt::CTRL | Qt::Key_O));
  OpenFirmwareFile1->setEnabled(false);
  UpdateFirmware1 =
      MenuItem(File1, "UpdateFirmware1", "&Update Firmware", QKeySequence(Qt::CTRL | Qt::Key_F));
  DumpFirmwareImage1 = MenuItem(File1, "DumpFirmwareImage1", "&Dump Firmware Image...",
                                QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));
  DumpFirmwareImage1->setVisible(false);
  N1 = Separator(File1, "N1");
  Exit1 = MenuItem(File1, "Exit1", "&Exit", QKeySequence(Qt::CTRL | Qt::Key_Q));

  Edit1 = bar->addMenu("&Settings");
  Edit1->setObjectName("Edit1");
  VerboseErrorFile1 = MenuItem(Edit1, "VerboseErrorFile1", "&Verbose Error File");
  VerboseErrorFile1->setCheckable(true);
  VerboseErrorFile1->setChecked(true);
  VerboseErrorFile1->setEnabled(false);
  ForceFindAllCommPorts1 = MenuItem(Edit1, "ForceFindAllCommPorts1", "Force Find All &Comm Ports");
  ForceFindAllCommPorts1->setCheckable(true);
  DontEraseData1 = MenuItem(Edit1, "DontEraseData1", "&Don't Erase Data");
  DontEraseData1->setCheckable(true);
  DontEraseData1->setVisible(false);
  PromptforSerialNumber1 = MenuItem(Edit1, "PromptforSerialNumber1", "&Replace Serial Number");
  PromptforSerialNumber1->setCheckable(true);
  PromptforSerialNumber1->setVisible(false);
  N3 = Separator(Edit1, "N3");
  N3->setVisible(false);
  Set1 = MenuItem(Edit1, "Set1", "Set Digital Sensor to:");
  Set1->setEnabled(false);
  Set1->setVisible(false);
  for (const SensorTypeMenuItem& item : kSensorTypeMenu) {
    QAction* action = MenuItem(Edit1, item.component, item.caption);
    action->setCheckable(true);
    action->setVisible(false);
    const int32_t code = item.code;
    connect(action, &QAction::triggered, this, [this, code] { SelectSensorType(code); });
    sensorTypeActions.push_back(action);
  }

  Help1 = bar->addMenu("&Help");
  Help1->setObjectName("Help1");
  Help2 = MenuItem(Help1, "Help2", "&Help", QKeySequence(Qt::Key_F1));
  SendFeedbacktoNorquil1 = MenuItem(Help1, "SendFeedbacktoNorquil1", "Send Feedback to Norquil...");
  CheckforUpdates1 = MenuItem(Help1, "CheckforUpdates1", "Check for Newer Firmware Version");
  N2 = Separator(Help1, "N2");
  About1 = MenuItem(Help1, "About1", "&About...");

  connect(OpenFirmwareFile1, &QAction::triggered, this, &TfrmMain::OpenFirmwareFile1Click);
  connect(UpdateFirmware1, &QAction::triggered, this, &TfrmMain::UpdateFirmware1Click);
  connect(DumpFirmwareImage1, &QAction::triggered, this, &TfrmMain::DumpFirmwareImage1Click);
  connect(Exit1, &QAction::triggered, this, &TfrmMain::Exit1Click);
  connect(VerboseErrorFile1, &QAction::triggered, this, &TfrmMain::VerboseErrorFile1Click);
  connect(ForceFindAllCommPorts1, &QAction::triggered, this,
          &TfrmMain::ForceFindAllCommPorts1Click);
  connect(DontEraseData1, &QAction::triggered, this, &TfrmMain::DontEraseData1Click);
  connect(PromptforSerialNumber1, &QAction::triggered, this,
          &TfrmMain::PromptforSerialNumber1Click);
  connect(Help2, &QAction::triggered, this, &TfrmMain::Help2Click);
  connect(SendFeedbacktoNorquil1, &QAction::triggered, this,
          &TfrmMain::SendFeedbacktoNorquil1Click);
  connect(CheckforUpdates1, &QAction::triggered, this, &TfrmMain::CheckforUpdates1Click);
  connect(About1, &QAction::triggered, this, &TfrmMain::About1Click);
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // The close box, Alt+F4 and the window menu all end here and meet the same guard as "&Exit".
  if (!closeConfirmed_ && !MayQuit()) {
    event->ignore();
    return;
  }
  closeConfirmed_ = true;
  FormClose();
  event->accept();
}

bool TfrmMain::MayQuit() {
  if (state_.busy) {
    ShowDontQuitBox(this, QString::fromStdString(DontQuitText(caption_, state_.productName)));
    return false;
  }
  frontEnd_->SetKeepGoing(false);
  return true;
}

void TfrmMain::ConfirmQuit() {
  if (MayQuit()) {
    closeConfirmed_ = true;
    close();
  }
}

void TfrmMain::btnCloseClick() {
  closeConfirmed_ = true;
  close();
}

void TfrmMain::Exit1Click() {
  ConfirmQuit();
}

void TfrmMain::TellUser(const std::string& text, const std::string& caption, MessageStyle style) {
  frontEnd_->TellUser(text, caption, style);
}

}  // namespace vesk

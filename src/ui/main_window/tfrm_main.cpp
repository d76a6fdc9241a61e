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

#include "ui/main_window/comm_port_combo.h"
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

TfrmMain::TfrmMain(MainWindowOptions options, QWidget* parent) : QMainWindow(parent) {
  setObjectName("frmMain");
  // A fixed dialog-like window: system menu and close box only.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  InitUiResources();
  BuildComponents();
  BuildMenus();
  BuildTimers();
  MainWindowView& view = *this;
  model_ = std::make_unique<MainWindowModel>(std::move(options), view);
}

TfrmMain::~TfrmMain() {
  // A run still going ends (without boxes) while the components are all still here.
  model_.reset();
}

void TfrmMain::BuildTimers() {
  timerStart = OneShotTimer("timerStart", TimerDelayMs(WindowTimer::kStart), this);
  timerEraseWarn = OneShotTimer("timerEraseWarn", TimerDelayMs(WindowTimer::kEraseWarning), this);
  timerConstructorErrors =
      OneShotTimer("timerConstructorErrors", TimerDelayMs(WindowTimer::kConstructorErrors), this);
  tWebCheck = OneShotTimer("tWebCheck", TimerDelayMs(WindowTimer::kWebCheck), this);
  for (WindowTimer timer : {WindowTimer::kStart, WindowTimer::kEraseWarning,
                            WindowTimer::kConstructorErrors, WindowTimer::kWebCheck}) {
    connect(TimerOf(timer), &QTimer::timeout, this, [this, timer] { model_->TimerFired(timer); });
  }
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

  connect(combo, &CommPortCombo::aboutToDropDown, this, [this] { model_->cbCommPortDropDown(); });
  connect(cbCommPort, &QComboBox::activated, this,
          [this](int index) { model_->cbCommPortChange(index); });
  connect(btnStart, &QPushButton::clicked, this, [this] { model_->btnStartClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { model_->btnCloseClick(); });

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
    const size_t index = sensorTypeActions.size();
    connect(action, &QAction::triggered, this, [this, index] { model_->SensorTypeClick(index); });
    sensorTypeActions.push_back(action);
  }

  Help1 = bar->addMenu("&Help");
  Help1->setObjectName("Help1");
  Help2 = MenuItem(Help1, "Help2", "&Help", QKeySequence(Qt::Key_F1));
  SendFeedbacktoNorquil1 = MenuItem(Help1, "SendFeedbacktoNorquil1", "Send Feedback to Norquil...");
  CheckforUpdates1 = MenuItem(Help1, "CheckforUpdates1", "Check for Newer Firmware Version");
  N2 = Separator(Help1, "N2");
  About1 = MenuItem(Help1, "About1", "&About...");

  const auto on = [this](QAction* action, void (MainWindowModel::*handler)()) {
    connect(action, &QAction::triggered, this, [this, handler] { ((*model_).*handler)(); });
  };
  on(OpenFirmwareFile1, &MainWindowModel::OpenFirmwareFile1Click);
  on(UpdateFirmware1, &MainWindowModel::UpdateFirmware1Click);
  on(DumpFirmwareImage1, &MainWindowModel::DumpFirmwareImage1Click);
  on(Exit1, &MainWindowModel::Exit1Click);
  on(VerboseErrorFile1, &MainWindowModel::VerboseErrorFile1Click);
  on(ForceFindAllCommPorts1, &MainWindowModel::ForceFindAllCommPorts1Click);
  on(DontEraseData1, &MainWindowModel::DontEraseData1Click);
  on(PromptforSerialNumber1, &MainWindowModel::PromptforSerialNumber1Click);
  on(Help2, &MainWindowModel::Help2Click);
  on(SendFeedbacktoNorquil1, &MainWindowModel::SendFeedbacktoNorquil1Click);
  on(CheckforUpdates1, &MainWindowModel::CheckforUpdates1Click);
  on(About1, &MainWindowModel::About1Click);
  // A hidden menu item takes no keys: the window's own shortcut reaches "Dump Firmware
  // Image...", and the model decides whether it does anything.
  connect(new QShortcut(DumpFirmwareImage1->shortcut(), this), &QShortcut::activated, this,
          [this] { model_->DumpFirmwareImageKeys(); });
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!shown_) {
    shown_ = true;
    model_->FormShow();
  }
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // The close box, Alt+F4 and the window menu all end here and meet the same guard as "&Exit".
  if (model_->CloseRequested()) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace vesk

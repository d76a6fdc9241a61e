/*
 * Builds the Qt main window as a thin view over MainWindowModel. The constructor registers the
 * resource pictures, then creates the widgets and layout, the menus from the shared menu tables
 * and the four one-shot timers, and only then creates the model with the window as its view. Each
 * button, combo, shortcut, menu action and timer is wired to a lambda that forwards to a model
 * handler, so model_ must be set before any of them can fire. The first show event and every close
 * request are also handed to the model.
 */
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
#include <map>
#include <string_view>

#include "ui/main_window/comm_port_combo.h"
#include "update/sensor_type_menu.h"
#include "window/main_window_menus.h"

// The window's pictures live in the UI library; a static library must register them itself.
static void InitUiResources() {
  // Q_INIT_RESOURCE cannot be used inside a namespace, so this wrapper sits at global scope.
  Q_INIT_RESOURCE(veskbsl_ui);
}

namespace vesk {

namespace {

// Takes the label's own font and turns on bold only, so the size and family stay those the label
// would have had.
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

// The timer is created stopped and fires once per start. The interval is set here, so callers only
// need start().
QTimer* OneShotTimer(const char* name, int intervalMs, QObject* parent) {
  auto* timer = new QTimer(parent);
  timer->setObjectName(name);
  timer->setSingleShot(true);
  timer->setInterval(intervalMs);
  return timer;
}

}  // namespace

TfrmMain::TfrmMain(MainWindowOptions options, QWidget* parent) : QMainWindow(parent) {
  setObjectName("frmMain");
  // A fixed dialog-like window: system menu and close box only.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // The resources must be registered before BuildComponents loads the window picture from them.
  InitUiResources();
  BuildComponents();
  BuildMenus();
  BuildTimers();
  MainWindowView& view = *this;
  // The model is created last because the lambdas connected above all dereference model_. The view
  // it receives must already have every widget, action and timer.
  model_ = std::make_unique<MainWindowModel>(std::move(options), view);
}

TfrmMain::~TfrmMain() {
  // A run still going ends (without boxes) while the components are all still here.
  model_.reset();
}

void TfrmMain::BuildTimers() {
  // Each delay comes from TimerDelayMs, so the timers differ only in name and interval.
  timerStart = OneShotTimer("timerStart", TimerDelayMs(WindowTimer::kStart), this);
  timerEraseWarn = OneShotTimer("timerEraseWarn", TimerDelayMs(WindowTimer::kEraseWarning), this);
  timerConstructorErrors =
      OneShotTimer("timerConstructorErrors", TimerDelayMs(WindowTimer::kConstructorErrors), this);
  tWebCheck = OneShotTimer("tWebCheck", TimerDelayMs(WindowTimer::kWebCheck), this);
  for (WindowTimer timer : {WindowTimer::kStart, WindowTimer::kEraseWarning,
                            WindowTimer::kConstructorErrors, WindowTimer::kWebCheck}) {
    // The enum is captured by value so that each lambda reports its own timer. TimerOf must map
    // each enum to the timer created above, or the connection lands elsewhere.
    connect(TimerOf(timer), &QTimer::timeout, this, [this, timer] { model_->TimerFired(timer); });
  }
}

void TfrmMain::BuildComponents() {
  auto* central = new QWidget(this);
  setCentralWidget(central);

  Image1 = new QLabel(central);
  Image1->setObjectName("Image1");
  Image1->setFixedSize(48, 48);
  // QPixmap loads from the registered resource path. A path that is not there gives a null pixmap
  // and an empty label.
  Image1->setPixmap(QPixmap(":/veskbsl/veskbsl-48.png"));

  userText1 = new QLabel("This utility updates instrument firmware to", central);
  userText1->setObjectName("userText1");
  userText1->setWordWrap(true);
  userText2 = BoldLabel("Instrument x.yy", central);
  userText2->setObjectName("userText2");
  userText2->setWordWrap(true);
  // Plain text keeps an image name from being read as rich text.
  userText2->setTextFormat(Qt::PlainText);
  lblConnect = BoldLabel("Connect instrument to computer comm port.", central);
  lblConnect->setObjectName("lblConnect");
  lblConnect->setWordWrap(true);
  // The instruction changes as a run goes ("Do NOT disconnect ... until finished." takes two
  // lines): room for two from the start, so that the window does not grow when a run begins.
  lblConnect->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblConnect->setMinimumHeight(2 * lblConnect->fontMetrics().lineSpacing());

  Panel1 = new QWidget(central);
  Panel1->setObjectName("Panel1");
  commLabel = new QLabel("Use computer comm port:", Panel1);
  commLabel->setObjectName("commLabel");
  // The combo is held as CommPortCombo here only to reach its aboutToDropDown signal; the member
  // keeps the QComboBox type.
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
  // Because the hidden label keeps its size, the status row already has its height before any
  // status text appears.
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
  // At most 15 characters can be typed.
  newSNstr->setMaxLength(15);
  newSNstr->setFixedWidth(110);
  KeepPlaceWhenHidden(newSNstr);
  newSNstr->setVisible(false);
  btnClose = new QPushButton("Close", Panel1);
  btnClose->setObjectName("btnClose");
  btnStart = new QPushButton("Start", Panel1);
  btnStart->setObjectName("btnStart");
  // Start begins as the default button, which the Enter shortcut below presses.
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
  // The stretch pushes Close and Start to the right edge and leaves the serial-number fields on
  // the left.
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

  // The list is refreshed just before it opens, through the combo's own signal.
  connect(combo, &CommPortCombo::aboutToDropDown, this, [this] { model_->cbCommPortDropDown(); });
  // activated fires only on a user's choice, so setCurrentIndex calls made while the list is
  // refilled do not reach cbCommPortChange.
  connect(cbCommPort, &QComboBox::activated, this,
          [this](int index) { model_->cbCommPortChange(index); });
  connect(btnStart, &QPushButton::clicked, this, [this] { model_->btnStartClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { model_->btnCloseClick(); });

  // Enter presses the default button and Esc presses Close, as in a dialog.
  for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
    connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, [this] {
      // Whichever button is the default takes Enter. If Start is not the default, Close takes it,
      // and a disabled button ignores the key.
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
  // With the width fixed at 420, SetFixedSize makes the window follow its layout's size hint. The
  // user cannot resize it, and the height grows only as far as the texts need.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// Builds the menus from kMainWindowMenus and stores each heading and entry in the member named by
// its component.
void TfrmMain::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu1");
  // std::map::at throws std::out_of_range when the table names a component missing from these
  // maps, so both maps must be kept in step with the menu table.
  const std::map<std::string_view, QMenu**> headings = {
      {"File1", &File1}, {"Edit1", &Edit1}, {"Help1", &Help1}};
  const std::map<std::string_view, QAction**> named = {
      {"OpenFirmwareFile1", &OpenFirmwareFile1},
      {"UpdateFirmware1", &UpdateFirmware1},
      {"DumpFirmwareImage1", &DumpFirmwareImage1},
      {"N1", &N1},
      {"Exit1", &Exit1},
      {"VerboseErrorFile1", &VerboseErrorFile1},
      {"ForceFindAllCommPorts1", &ForceFindAllCommPorts1},
      {"DontEraseData1", &DontEraseData1},
      {"PromptforSerialNumber1", &PromptforSerialNumber1},
      {"N3", &N3},
      {"Set1", &Set1},
      {"Help2", &Help2},
      {"SendFeedbacktoNorquil1", &SendFeedbacktoNorquil1},
      {"CheckforUpdates1", &CheckforUpdates1},
      {"N2", &N2},
      {"About1", &About1}};
  for (const MenuHeading& heading : kMainWindowMenus) {
    QMenu* menu = bar->addMenu(heading.caption);
    menu->setObjectName(heading.component);
    *headings.at(heading.component) = menu;
    for (const MenuEntry& entry : heading.entries) {
      // A null caption makes the entry a separator; it still gets its name, its flags and its
      // member.
      QAction* action =
          entry.caption != nullptr ? menu->addAction(entry.caption) : menu->addSeparator();
      action->setObjectName(entry.component);
      // An empty shortcut string means no key. The shortcut must not be null, since it is
      // dereferenced.
      if (*entry.shortcut != '\0') {
        action->setShortcut(QKeySequence(entry.shortcut));
      }
      action->setCheckable(entry.checkable);
      action->setChecked(entry.checked);
      action->setEnabled(entry.enabled);
      action->setVisible(entry.visible);
      // handler is a MainWindowModel member pointer, called on the model each time the action is
      // triggered.
      if (entry.handler != nullptr) {
        connect(action, &QAction::triggered, this,
                [this, handler = entry.handler] { ((*model_).*handler)(); });
      }
      *named.at(entry.component) = action;
      if (entry.item != WindowItem::kOther) {
        // Only entries the model refers to go into actions_; kOther entries are reached by their
        // member name alone.
        actions_[entry.item] = action;
      }
      if (entry.item == WindowItem::kSetDigitalSensorTo) {
        // The sensor-type items are inserted right after the Set Digital Sensor To entry, hidden
        // and checkable. Each captures its position, so the first item sends SensorTypeClick(0)
        // and sensorTypeActions stays in kSensorTypeMenu order.
        for (const SensorTypeMenuItem& item : kSensorTypeMenu) {
          QAction* type = menu->addAction(item.caption);
          type->setObjectName(item.component);
          type->setCheckable(true);
          type->setVisible(false);
          const size_t index = sensorTypeActions.size();
          connect(type, &QAction::triggered, this,
                  [this, index] { model_->SensorTypeClick(index); });
          sensorTypeActions.push_back(type);
        }
      }
    }
  }
  // A hidden menu item takes no keys: the window's own shortcut reaches "Dump Firmware
  // Image...", and the model decides whether it does anything.
  connect(new QShortcut(DumpFirmwareImage1->shortcut(), this), &QShortcut::activated, this,
          [this] { model_->DumpFirmwareImageKeys(); });
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Show events repeat after the window is hidden or minimized; shown_ lets FormShow run on the
  // first one only.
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

/*
 * Runs the console's panel: it shows the configuration, drivers, subscribers and system log held
 * by the logic object, and starts that object's jobs from the buttons. The logic calls back when
 * there is something to show, when the panel is to be locked, or when a subscriber should be
 * corrected and sent again. Grid rows supply the key or name for an action, while full subscriber
 * data comes from the logic's configuration because the grid masks passwords. Subscriber changes
 * pass through the dialog and then a preview before a job starts. Stopping waits for the running
 * job, with a dialog if the window is visible.
 */
#include "frame_tibor.h"
#include "form_abonent.h"
#include "window_look.h"
#include "tibor/async_tibor.h"
#include "tibor/tibor_device.h"
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace orven {

namespace {

// A read-only list, announced by `name`; Tab leaves it (the arrow keys move
// within it).
QTableWidget* Grid(QWidget* parent, const QString& name, const QStringList& titles)
{
    // Starts with no rows; the columns are sized to their titles until ShowConfig fits them to the
    // data.
    auto* t = new QTableWidget(0, int(titles.size()), parent);
    t->setAccessibleName(name);
    t->setTabKeyNavigation(false);
    t->setHorizontalHeaderLabels(titles);
    t->verticalHeader()->hide();
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->horizontalHeader()->setStretchLastSection(true);
    t->resizeColumnsToContents();
    return t;
}

void SetCell(QTableWidget* t, int row, int column, const QString& text)
{
    // The table takes ownership of the item and deletes the one it replaces.
    t->setItem(row, column, new QTableWidgetItem(text));
}

QString Cell(const QTableWidget* t, int row, int column)
{
    const QTableWidgetItem* item = t->item(row, column);
    // A cell that was never filled has no item, as with a driver of unknown size; it reads as
    // empty text.
    return item ? item->text() : QString();
}

// The selected data row, or -1 (the title row counts as none).
int SelectedRow(const QTableWidget* t)
{
    // Grid allows one selected row at a time, so the first range is the whole selection.
    const QList<QTableWidgetSelectionRange> ranges = t->selectedRanges();
    return ranges.isEmpty() ? -1 : ranges.first().topRow();
}

} // namespace

// Keeps a reference to the logic, which must therefore outlive any use of the dialog. The timer is
// only prepared here and runs during WaitForJob.
TTiborJobWait::TTiborJobWait(TTiborPanelLogic& logic, QWidget* parent) : QDialog(parent), m_logic(logic)
{
    setWindowTitle(QStringLiteral("Завершение работы"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    auto* box = new QVBoxLayout(this);
    lblWhat = new QLabel(this);
    lblWhat->setWordWrap(true);
    lblStep = new QLabel(this);
    lblStep->setWordWrap(true);
    btnStop = new QPushButton(QStringLiteral("Прервать"), this);
    box->addWidget(lblWhat);
    box->addWidget(lblStep);
    box->addWidget(btnStop, 0, Qt::AlignRight);
    connect(btnStop, &QPushButton::clicked, this, &TTiborJobWait::btnStopClick);
    // The job's step as it goes (its status and progress are stored for the window).
    m_timer = new QTimer(this);
    m_timer->setInterval(250);
    connect(m_timer, &QTimer::timeout, this, &TTiborJobWait::ShowStep);
    setMinimumWidth(420);
}

void TTiborJobWait::ShowStep()
{
    const TProgressState p = m_logic.App.Progress();
    QString step = m_logic.App.StatusText();
    // Adds the count only when Running is false and a maximum is known: position 3 of 8 gives "
    // (шаг 3 из 8)". Otherwise the status text stands alone.
    if (!p.Running && p.Maximum > 0)
        step += QStringLiteral(" (шаг %1 из %2)").arg(p.Position).arg(p.Maximum);
    lblStep->setText(QStringLiteral("Сейчас: ") + step);
}

// Blocks in a modal loop until the job ends or the user closes the dialog. Closing it does not end
// the job, so the caller still has to wait for the job itself.
void TTiborJobWait::WaitForJob()
{
    if (!m_logic.Job.Running())
        return;
    lblWhat->setText(QStringLiteral("Идёт %1. Программа закроется, когда пульт ответит на все команды; "
                                    "«Прервать» остановит работу после текущей команды.")
                         .arg(m_logic.JobTitle()));
    // The dialog is reused, and an earlier stop may have left the button disabled.
    btnStop->setEnabled(true);
    ShowStep();
    // Connected before Running is asked again. If the job ended between a check and the
    // connection, no signal would come to close the dialog.
    QMetaObject::Connection ended = connect(&m_logic.Job, &TJobSlot::Finished, this, &QDialog::accept);
    m_timer->start();
    if (m_logic.Job.Running())
        exec();
    m_timer->stop();
    // Each call makes its own connection, so it is removed here; otherwise they would pile up and
    // a later job's end would still act on this dialog.
    disconnect(ended);
}

// Requests the stop once and leaves the dialog open; it closes when the job reports its end. The
// disabled button marks a request already made.
void TTiborJobWait::btnStopClick()
{
    if (!btnStop->isEnabled())
        return;
    m_logic.StopJob();
    btnStop->setEnabled(false);
    lblWhat->setText(QStringLiteral("Работа с пультом будет прервана после текущей команды..."));
}

// Creates the dialogs and the replaceable callbacks, then the widgets, and hooks up the logic
// last, since its callbacks write to widgets that Build creates.
TFrameTibor::TFrameTibor(TPanelHost& host, QWidget* parent)
    : TDevicePanel(host, parent), Logic(std::make_shared<TTiborPanelLogic>(host.App()))
{
    FormAbonent = new TFormAbonent(this);
    JobWait = new TTiborJobWait(*Logic, this);
    ShowMessage = [this](const TTiborMessage& m) {
        // A warning has nothing to answer and returns false. For a question, only Yes returns
        // true, so closing the box counts as a refusal.
        if (m.Kind == TTiborMessage::Warning) {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Предупреждение"), m.Text, QMessageBox::Ok, this);
            box.exec();
            return false;
        }
        QMessageBox box(QMessageBox::Question, QStringLiteral("Подтверждение"), m.Text,
                        QMessageBox::Yes | QMessageBox::No, this);
        return box.exec() == QMessageBox::Yes;
    };
    ExecAbonentDialog = [this] { return FormAbonent->exec(); };
    AskDriverFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Файл драйвера"), QString(), QStringLiteral("Binary (*.bin)"));
    };
    Build();
    Logic->OnShowConfig = [this] { ShowConfig(); };
    Logic->OnShowSysLog = [this] { ShowSysLog(); };
    // The controls made in Build all sit inside PanelMain, so this one switch locks or frees them
    // together.
    Logic->OnLockChanged = [this](bool locked) { PanelMain->setEnabled(!locked); };
    Logic->OnRetry = [this] {
        // Retry mode leaves the fields as last entered. The logic gets the corrected subscriber
        // and true only after both the dialog and the preview are confirmed; false leaves its copy
        // unchanged.
        FormAbonent->DialogMode = TFormAbonent::Retry;
        if (ExecAbonentDialog() != TFormAbonent::kYes || !ConfirmAbonent(FormAbonent->EditAbonent))
            return false;
        Logic->EditAbonent = FormAbonent->EditAbonent;
        return true;
    };
}

// The callbacks capture this frame, while the logic is shared and can live longer, so they are
// cleared before the frame goes.
TFrameTibor::~TFrameTibor()
{
    // Running jobs hold the panel's logic; from now on they leave it alone.
    Logic->OnShowConfig = nullptr;
    Logic->OnShowSysLog = nullptr;
    Logic->OnLockChanged = nullptr;
    Logic->OnRetry = nullptr;
    Logic->SetDestroying(true);
    m_destroying = true;
}

void TFrameTibor::Build()
{
    setFont(WindowFont(13));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    PanelMain = new QFrame(this);
    static_cast<QFrame*>(PanelMain)->setFrameShape(QFrame::StyledPanel);
    outer->addWidget(PanelMain);
    auto* main = new QVBoxLayout(PanelMain);

    auto* top = new QGridLayout;
    btnReadConfig = new QPushButton(QStringLiteral("Прочитать конфигурацию"), PanelMain);
    top->addWidget(btnReadConfig, 0, 0, 1, 2);
    // Makes one read-only line with its caption and hands both widgets back through the
    // references.
    auto info = [&](QLabel*& label, QLineEdit*& edit, const char* caption, int row) {
        label = new QLabel(QString::fromUtf8(caption), PanelMain);
        edit = new QLineEdit(PanelMain);
        edit->setReadOnly(true);
        label->setBuddy(edit);
        top->addWidget(label, row, 0);
        top->addWidget(edit, row, 1);
    };
    info(lImeiTibor, eImeiTibor, "Серийный номер:", 1);
    info(lVersionTibor, eVersionTibor, "Версия прошивки:", 2);
    info(lblFreeSpace, edtFreeSpace, "Свободное место, кБ:", 3);
    main->addLayout(top);

    auto* middle = new QHBoxLayout;
    auto* drivers = new QVBoxLayout;
    tblDrivers = Grid(PanelMain, QStringLiteral("Драйверы"), {QStringLiteral("Драйвер"), QStringLiteral("Размер, байт")});
    btnDeleteDriver = new QPushButton(QStringLiteral("Удалить драйвер"), PanelMain);
    drivers->addWidget(tblDrivers);
    drivers->addWidget(btnDeleteDriver);
    middle->addLayout(drivers, 1);
    auto* log = new QVBoxLayout;
    edtSysLog = new QPlainTextEdit(PanelMain);
    edtSysLog->setReadOnly(true);
    QFont mono(QStringLiteral("Liberation Mono"));
    mono.setPixelSize(13);
    edtSysLog->setFont(mono);
    // Long log lines scroll sideways instead of folding, so one entry stays on one row.
    edtSysLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    edtSysLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    edtSysLog->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    btnSysLog = new QPushButton(QStringLiteral("Системный журнал"), PanelMain);
    edtSysLog->setAccessibleName(btnSysLog->text());
    log->addWidget(edtSysLog);
    log->addWidget(btnSysLog);
    middle->addLayout(log, 2);
    main->addLayout(middle);

    tblAbonents = Grid(PanelMain, QStringLiteral("Абоненты"), {QStringLiteral("Абонент"), QStringLiteral("Имя"), QStringLiteral("Драйвер"),
                                   QStringLiteral("№ прибора"), QStringLiteral("Настройки RS-485"),
                                   QStringLiteral("Параметры")});
    main->addWidget(tblAbonents);
    auto* abButtons = new QHBoxLayout;
    btnAddAbonent = new QPushButton(QStringLiteral("Добавить абонента"), PanelMain);
    btnDelAbonent = new QPushButton(QStringLiteral("Удалить абонента"), PanelMain);
    btnEditAbonent = new QPushButton(QStringLiteral("Редактировать абонента"), PanelMain);
    abButtons->addWidget(btnAddAbonent);
    abButtons->addWidget(btnDelAbonent);
    abButtons->addWidget(btnEditAbonent);
    main->addLayout(abButtons);

    PanelWriteDriver = new QFrame(PanelMain);
    static_cast<QFrame*>(PanelWriteDriver)->setFrameShape(QFrame::StyledPanel);
    auto* upload = new QGridLayout(PanelWriteDriver);
    lblNameDriver = new QLabel(QStringLiteral("Имя драйвера"), PanelWriteDriver);
    edtNameDriver = new QLineEdit(QStringLiteral("m23x"), PanelWriteDriver);
    // Limits typing only; btnWriteDriverClick still runs CheckDriverName on the result.
    edtNameDriver->setMaxLength(8);
    lblFileDriver = new QLabel(QStringLiteral("Файл драйвера"), PanelWriteDriver);
    edtFileDriver = new QLineEdit(PanelWriteDriver);
    btnBrowseDriver = new QToolButton(PanelWriteDriver);
    btnBrowseDriver->setText(QStringLiteral("..."));
    btnBrowseDriver->setAccessibleName(QStringLiteral("Выбрать файл драйвера"));
    btnBrowseDriver->setToolTip(btnBrowseDriver->accessibleName());
    btnWriteDriver = new QPushButton(QStringLiteral("Записать драйвер"), PanelWriteDriver);
    lblNameDriver->setBuddy(edtNameDriver);
    lblFileDriver->setBuddy(edtFileDriver);
    upload->addWidget(lblNameDriver, 0, 0);
    upload->addWidget(edtNameDriver, 0, 1, 1, 2);
    upload->addWidget(lblFileDriver, 1, 0);
    upload->addWidget(edtFileDriver, 1, 1);
    upload->addWidget(btnBrowseDriver, 1, 2);
    upload->addWidget(btnWriteDriver, 2, 0, 1, 3);
    main->addWidget(PanelWriteDriver);

    connect(btnReadConfig, &QPushButton::clicked, this, &TFrameTibor::btnReadConfigClick);
    connect(btnSysLog, &QPushButton::clicked, this, &TFrameTibor::btnSysLogClick);
    connect(btnWriteDriver, &QPushButton::clicked, this, &TFrameTibor::btnWriteDriverClick);
    connect(btnDeleteDriver, &QPushButton::clicked, this, &TFrameTibor::btnDeleteDriverClick);
    connect(btnDelAbonent, &QPushButton::clicked, this, &TFrameTibor::btnDelAbonentClick);
    connect(btnEditAbonent, &QPushButton::clicked, this, &TFrameTibor::btnEditAbonentClick);
    connect(btnAddAbonent, &QPushButton::clicked, this, &TFrameTibor::btnAddAbonentClick);
    connect(btnBrowseDriver, &QToolButton::clicked, this, [this] {
        const QString name = AskDriverFile();
        // A cancelled file dialog returns an empty name, and the path chosen earlier is then kept.
        if (!name.isEmpty())
            edtFileDriver->setText(name);
    });
    setMinimumSize(760, 620);
}

// Clears just the chosen file path; the driver name, the grids and the log keep their contents.
void TFrameTibor::ResetFrame() { edtFileDriver->clear(); }

// Shows the wait dialog only when a job runs and the window is visible. The final Wait is needed
// in both cases, because the user can close the dialog while the job is still running.
void TFrameTibor::StopReadThread()
{
    if (Logic->Job.Running() && window()->isVisible())
        JobWait->WaitForJob();
    Logic->Job.Wait();
}

// Rebuilds both grids from the logic's configuration. The column order matters: the click handlers
// read the driver name from column 0 of one grid, and the key and name from columns 0 and 1 of the
// other.
void TFrameTibor::ShowConfig()
{
    const TConfigTibor& c = Logic->Config();
    eImeiTibor->setText(ShownSerialNumber(c.SerialNumber));
    eVersionTibor->setText(c.Version);
    edtFreeSpace->setText(c.FreeSpace);
    // Old items have to go first: a driver without a size sets no item in column 1, and the size
    // from the previous contents would stay there.
    tblDrivers->clearContents();
    tblDrivers->setRowCount(c.DriverCount);
    for (int i = 0; i < c.DriverCount; ++i) {
        SetCell(tblDrivers, i, 0, c.DriverNames.value(i));
        // A size of -1, or one absent from the list, means unknown and leaves the cell blank
        // rather than showing -1.
        if (c.DriverSizes.value(i, -1) != -1)
            SetCell(tblDrivers, i, 1, QString::number(c.DriverSizes[i]));
    }
    tblAbonents->clearContents();
    tblAbonents->setRowCount(c.AbonentCount);
    for (int i = 0; i < c.AbonentCount; ++i) {
        // An index beyond the stored subscribers gives a default record, so a count that is too
        // high shows empty rows instead of reading out of range.
        const TAbonent a = c.Abonents.value(i);
        // The parameters carry the meter's password: shown masked, as everywhere.
        const QString cells[] = {a.Key, a.Name, a.Driver, a.DevId, a.Port, MaskedParams(a.Params)};
        for (int col = 0; col < 6; ++col)
            SetCell(tblAbonents, i, col, cells[col]);
    }
    // Titles and values are shown whole: each column fits both.
    tblDrivers->resizeColumnsToContents();
    tblAbonents->resizeColumnsToContents();
}

void TFrameTibor::ShowSysLog() { edtSysLog->setPlainText(Logic->Config().SysLog); }

void TFrameTibor::btnReadConfigClick() { Logic->StartReadConfig(); }

void TFrameTibor::btnSysLogClick() { Logic->StartSysLog(); }

// Checks in order that a name and a file are given, that the name is acceptable, and that the file
// fits. The first failure ends the attempt, and nothing is started before all have passed.
void TFrameTibor::btnWriteDriverClick()
{
    const QString name = edtNameDriver->text();
    const QString file = edtFileDriver->text();
    if (name.isEmpty()) {
        Warn(QStringLiteral("Не введено имя драйвера!"));
        return;
    }
    if (file.isEmpty()) {
        Warn(QStringLiteral("Не выбран файл драйвера!"));
        return;
    }
    const QString refused = TWriteDriverThread::CheckDriverName(name);
    if (!refused.isEmpty()) {
        Warn(refused);
        return;
    }
    // A file larger than the free space the console last reported is sent only when the user insists.
    bool ok = false;
    // The free space is kept as text. If it is not a number, for instance still empty, ok is false
    // and the size question is skipped.
    const qint64 freeKb = Logic->Config().FreeSpace.toLongLong(&ok);
    const QFileInfo info(file);
    // The free space is in kilobytes and the file size in bytes. With 100 kB free the limit is
    // 102400 bytes: a file of exactly that size goes through, one of 102401 bytes brings up the
    // question.
    if (ok && info.exists() && info.size() > freeKb * 1024 &&
        !Ask(QStringLiteral("Файл драйвера (%1 байт) больше свободного места пульта (%2 кБ). Всё равно записать?")
                 .arg(info.size())
                 .arg(freeKb)))
        return;
    Logic->StartUpload(name, file);
}

// The name is stored in the logic before the question, since the job is started without arguments.
// After a refusal it stays there, but no job runs.
void TFrameTibor::btnDeleteDriverClick()
{
    const int row = SelectedRow(tblDrivers);
    if (row < 0) {
        Warn(QStringLiteral("Не выбран драйвер!"));
        return;
    }
    Logic->DeleteDriverName = Cell(tblDrivers, row, 0);
    if (!Ask(QStringLiteral("Удалить драйвер: ") + Logic->DeleteDriverName + QStringLiteral("?")))
        return;
    Logic->StartDeleteDriver();
}

// The key in column 0 identifies the subscriber to delete; the name from column 1 only helps the
// user recognise it in the question.
void TFrameTibor::btnDelAbonentClick()
{
    const int row = SelectedRow(tblAbonents);
    if (row < 0) {
        Warn(QStringLiteral("Не выбран абонент!"));
        return;
    }
    Logic->DeleteAbonentKey = Cell(tblAbonents, row, 0);
    if (!Ask(QStringLiteral("Удалить абонента: ") + Logic->DeleteAbonentKey + QStringLiteral(" (") +
             Cell(tblAbonents, row, 1) + QStringLiteral(")?")))
        return;
    Logic->StartDeleteAbonent();
}

// Previews the new subscriber against the one held under the same key, so the user sees what would
// change. Used for first attempts and retries alike.
bool TFrameTibor::ConfirmAbonent(const TAbonent& built)
{
    return Host.ConfirmWrite(AbonentPreview(FindAbonent(Logic->Config(), built.Key), built));
}

// Both callers lock the panel first. A cancel in the dialog or in the preview unlocks it here; on
// success it stays locked as the job starts. The preview is not asked for if the dialog was
// cancelled.
void TFrameTibor::RunAbonentDialog(int mode)
{
    FormAbonent->DialogMode = mode;
    // The subscriber command is shown before it is sent; Cancel there is the
    // dialog's Cancel.
    if (ExecAbonentDialog() == TFormAbonent::kYes && ConfirmAbonent(FormAbonent->EditAbonent)) {
        Logic->EditAbonent = FormAbonent->EditAbonent;
        Logic->StartAddEdit();
    } else {
        Logic->UnlockPanel();
    }
}

void TFrameTibor::btnEditAbonentClick()
{
    // The subscriber as read (the grid shows its password masked).
    const int row = SelectedRow(tblAbonents);
    // Looked up by key rather than by row number. No selection and a key no longer in the
    // configuration both give null and end in the same warning.
    const TAbonent* held = row < 0 ? nullptr : FindAbonent(Logic->Config(), Cell(tblAbonents, row, 0));
    if (!held) {
        Warn(QStringLiteral("Не выбран абонент!"));
        return;
    }
    // Locked only once a subscriber is found, so the early return above has nothing to undo.
    Logic->LockPanel();
    TAbonent& a = FormAbonent->EditAbonent;
    // Copies the record: the dialog overwrites its own subscriber on confirmation, and the logic's
    // configuration must not change with it.
    a = *held;
    Logic->EditAbonent = a;
    // The key tells which subscriber is being changed, so it cannot be edited here. The dialog is
    // shared with adding, which has to enable the field again.
    FormAbonent->edtKey->setReadOnly(true);
    FormAbonent->edtKey->setEnabled(false);
    RunAbonentDialog(TFormAbonent::Edit);
}

// Needs no selected row. The key field is enabled again because an earlier edit may have left it
// locked.
void TFrameTibor::btnAddAbonentClick()
{
    Logic->LockPanel();
    FormAbonent->edtKey->setReadOnly(false);
    FormAbonent->edtKey->setEnabled(true);
    RunAbonentDialog(TFormAbonent::Add);
}

} // namespace orven

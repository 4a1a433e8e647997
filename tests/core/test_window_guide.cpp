// Finding one's way in the window, offscreen: the help items and F1, why a
// field is marked invalid, the show-text button of secret edits, the signal
// level in words, the device that answered instead of the chosen one, the last
// port and device kept between runs, Qt's own texts in Russian, and layouts
// that hold whatever is marked.
#include "assv030/frame_assv030.h"
#include "clock.h"
#include "halden/halden_model.h"
#include "halden/frame_halden.h"
#include "shell/detect.h"
#include "shell/main.h"
#include "shell/write_set_wait_unit.h"
#include "panels/panel_widgets.h"
#include "sorel/frame_sorel.h"
#include "tibor/form_abonent.h"
#include "tibor/frame_tibor.h"
#include "vanta/frame_vanta.h"
#include "help_settings_unit.h"
#include "help_cable_unit.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace orven;

// Drives a real main window through its menus, edits and panels and checks what a person would
// see. Before each test, and again for each data row, init builds a fresh window on an empty
// settings folder and a made-up list of system ports; cleanup takes them down, so nothing carries
// over. Tests that need a device go through Pick, which triggers the menu item as a click would.
// Those about remembered settings call NewForm again in mid-test to stand for the next run of the
// program. The _data slots fill the table that the slot of the same name fetches row by row.
class TestWindowGuide : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void helpItemsOpenTheirWindows();
    void f1OpensSetupHelpAtDevice_data();
    void f1OpensSetupHelpAtDevice();
    void invalidFieldSaysWhy_data();
    void invalidFieldSaysWhy();
    void secretEditShowsText_data();
    void secretEditShowsText();
    void levelInWords_data();
    void levelInWords();
    void wrongDeviceNamesTheOneThatAnswered_data();
    void wrongDeviceNamesTheOneThatAnswered();
    void wrongDeviceOverTheLink();
    void remembersPortAndDevice();
    void qtTextsInRussian();
    void markedCaptionsKeepControlsInside_data();
    void markedCaptionsKeepControlsInside();
    void disabledHeadingsTurnGrey_data();
    void disabledHeadingsTurnGrey();
    void waitDialogCentredForEachMessage();
    void subscriberGridFitsItsContent();

private:
    std::unique_ptr<TForm1> m_form;
    // Owns the scratch folder; resetting it deletes the folder along with the settings file in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // What the registry's lister returns. It is read at each call, so a test can unplug a port by
    // assigning a shorter list.
    QStringList m_systemPorts;
    void NewForm();
    void Pick(const QString& device);
};

// StateFile and the port lister have to be in place before NewForm, because a new window looks up
// its remembered device and port and accepts the port only if it is listed.
void TestWindowGuide::init()
{
    Clock::SetPauseScale(0.1);
    // The window's own settings live in a scratch folder, never the user's.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    TForm1::StateFile = m_dir->filePath(QStringLiteral("window.ini"));
    m_systemPorts = {"COM3", "COM5"};
    // The lambda captures this and not a copy of the list, so later changes to m_systemPorts are
    // seen.
    TPortRegistry::Instance().SetSystemPortLister([this] { return m_systemPorts; });
    NewForm();
}

// The window goes first, while the settings path, the registry and the folder it was working with
// are still there.
void TestWindowGuide::cleanup()
{
    m_form.reset();
    TForm1::StateFile.clear();
    TPortRegistry::Instance().Clear();
    m_dir.reset();
}

void TestWindowGuide::NewForm()
{
    // make_unique runs before the assignment, so without this reset the old and the new window
    // would exist together for a moment and the "next run" would start before the last one had
    // ended.
    m_form.reset();
    m_form = std::make_unique<TForm1>();
    m_form->show();
    QApplication::setActiveWindow(m_form.get());
    // Focus and key tests depend on an active window, so the wait is done here once for all of
    // them.
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

// Compares the whole text of the menu item, so the device names in the data tables must match the
// menu letter for letter. A text that matches nothing fails the running test.
void TestWindowGuide::Pick(const QString& device)
{
    for (QAction* a : m_form->miDevice->actions())
        if (a->text() == device) {
            a->trigger();
            return;
        }
    QFAIL(qPrintable("no device item " + device));
}

// ---- help ---------------------------------------------------------------------------

void TestWindowGuide::helpItemsOpenTheirWindows()
{
    QVERIFY(m_form->miHelpItem->isVisible());
    QVERIFY(m_form->miHelpItemCables->isVisible());
    QCOMPARE(m_form->miHelpItem->text(), QStringLiteral("Порядок настройки устройств"));
    QCOMPARE(m_form->miHelpItemCables->text(), QStringLiteral("Расшивки кабелей"));
    m_form->miHelpItem->trigger();
    QTRY_VERIFY(m_form->fHelpSet->isVisible());
    // Not modal, so the panels stay usable beside the help; the second item is triggered while the
    // first window is still open.
    QVERIFY(!m_form->fHelpSet->isModal());
    m_form->miHelpItemCables->trigger();
    QTRY_VERIFY(m_form->fHelpCable->isVisible());
    QVERIFY(!m_form->fHelpCable->isModal());
}

// Several devices share a tab (Sorel and Enfora both use 0, Vanta and Brill both use 1), so the
// tab alone does not tell a device's own page from the fallback; ownPage does.
void TestWindowGuide::f1OpensSetupHelpAtDevice_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("ownPage");  // false: the help opens at its start and says so
    QTest::newRow("Enfora") << "Enfora1318" << 0 << true;
    QTest::newRow("Sorel") << "ORVEN Sorel" << 0 << true;
    QTest::newRow("Vanta") << "ORVEN Vanta" << 1 << true;
    QTest::newRow("Vanta Lite") << "ORVEN VantaLite" << 2 << true;
    QTest::newRow("Brill") << "ORVEN Brill" << 1 << true;
    QTest::newRow("Halden (no page of its own)") << "ORVEN Halden" << 0 << false;
    QTest::newRow("Quill (no page of its own)") << "ORVEN Dorn/Quill" << 0 << false;
}

void TestWindowGuide::f1OpensSetupHelpAtDevice()
{
    QFETCH(QString, device);
    QFETCH(int, tab);
    QFETCH(bool, ownPage);
    // The window is fresh and its settings file empty, so it already stands on Enfora1318, device
    // 0, and this row also covers F1 with nothing picked.
    if (device != QLatin1String("Enfora1318"))
        Pick(device);
    TfHelpSet* help = m_form->fHelpSet;
    QTabWidget* pages = help->PageControl1;
    // The starting tab is never the expected one: tab 0 starts from 1, tab 1 from 0 and tab 2 from
    // 1. A key press that did nothing would therefore fail the index check.
    pages->setCurrentIndex(tab == 1 ? 0 : 1);  // somewhere else first
    // Puts the cursor at the far end, so that position 0 further down can only come from the help
    // moving it.
    help->mSetSorel->moveCursor(QTextCursor::End);
    // The key has to reach the main window, so that one is made active again before F1 is sent.
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QTest::keyClick(m_form.get(), Qt::Key_F1);
    QTRY_VERIFY(help->isVisible());
    QCOMPARE(pages->currentIndex(), tab);
    // The note is tied both ways: shown for a device without a page, hidden for one that has its
    // own.
    QCOMPARE(help->lblNote->isVisible(), !ownPage);
    if (!ownPage) {
        // At the very start, with a word why.
        QCOMPARE(help->mSetSorel->textCursor().position(), 0);
        QCOMPARE(help->lblNote->text(),
                 QStringLiteral("Для устройства «%1» в справке нет своей страницы: справка открыта с начала.").arg(device));
        // The note must find room inside the window without taking it from the tabs, whose size
        // stays fixed.
        QVERIFY(help->rect().contains(help->lblNote->geometry()));
        QCOMPARE(pages->size(), QSize(536, 528));
        // The word goes with the window.
        help->close();
        // A child of a closed window is invisible in any case; the empty text is what proves that
        // the note was cleared and will not turn up for the next device.
        QVERIFY(!help->lblNote->isVisible() && help->lblNote->text().isEmpty());
    }

    // No help while a job runs, as with the menu.
    m_form->fHelpSet->hide();
    // BeginBusy and EndBusy must pair up. HelpForDevice is called directly, so the refusal is
    // checked in the method itself and not only in the key's handling.
    m_form->BeginBusy();
    m_form->HelpForDevice();
    QVERIFY(!m_form->fHelpSet->isVisible());
    m_form->EndBusy();
}

// ---- why a field is invalid ---------------------------------------------------------

void TestWindowGuide::invalidFieldSaysWhy_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("box");  // the check box that must be on first
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");
    // The guard's cases.
    QTest::newRow("too long") << "ORVEN Vanta" << "eServer1Vanta" << "" << QString(33, 'a') << "не более 32 символов";
    // The long values are one character past the limit, 33 against 32 above and 65 against 64
    // here, so a limit that is off by one shows up.
    QTest::newRow("too long, 64") << "Взлет АССВ030 Ядро" << "eLoginAssv30" << "" << QString(65, 'a')
                                  << "не более 64 символов";
    // Three digits where four are wanted: the characters are fine and only the length is wrong.
    QTest::newRow("exact length") << "ORVEN Vanta" << "eSmspinVanta" << "cbOnOffSmspinVanta" << "123"
                                  << "ровно 4 символа";
    QTest::newRow("digits only") << "ORVEN Vanta" << "eKeepaliveVanta" << "" << "12a" << "только цифры";
    QTest::newRow("host name") << "ORVEN Vanta" << "eApnVanta" << "" << "my apn" << "только латинские буквы, цифры, «-» и «.»";
    QTest::newRow("network key") << "ORVEN Halden" << "eAccessKeyHalden" << "" << "key_1"
                                 << "только латинские буквы, цифры, «-» и «.»";
    // The very first letter cannot be carried, so it is the one named. In the next row three good
    // letters come before the euro sign, which shows that the reason names the offending character
    // and not simply the first.
    QTest::newRow("character not carried") << "ORVEN Vanta" << "eLoginVanta" << "" << "логин"
                                           << "символ «л» не передаётся устройству";
    QTest::newRow("character not carried, ASSV030") << "Взлет АССВ030 Ядро" << "eApnAssv30" << "" << "apn€"
                                                    << "символ «€» не передаётся устройству";
    // A tab has nothing visible to put between the quotes, so it gets a wording without the
    // character.
    QTest::newRow("control character") << "ORVEN Vanta" << "eLoginVanta" << "" << "a\tb"
                                       << "управляющий символ не передаётся устройству";
    // A secret's reason names none of its characters.
    QTest::newRow("secret not carried") << "ORVEN Vanta" << "ePasswordVanta" << "" << "пароль"
                                        << "в значении есть символ, который не передаётся устройству";
    QTest::newRow("secret, ASSV030") << "Взлет АССВ030 Ядро" << "ePasswordAssv30" << "" << "secretЖ"
                                     << "в значении есть символ, который не передаётся устройству";
    // The panels' own rules.
    QTest::newRow("range") << "ORVEN Vanta" << "eTCPportVanta" << "" << "0" << "целое число от 1 до 65535";
    // 7394 has the length and the digits of a good PIN, as 1234 has, so only a rule about the
    // value itself can refuse it.
    QTest::newRow("reserved PIN") << "ORVEN Vanta" << "eSimpinVanta" << "cbOnOffSimpinVanta" << "7394"
                                  << "этот код не допускается";
    QTest::newRow("reserved PIN, ASSV030") << "Взлет АССВ030 Ядро" << "eSimpinAssv30" << "cbOnOffSimpinAssv30"
                                           << "7394" << "этот код не допускается";
    QTest::newRow("serial number 0") << "Взлет АССВ030 Ядро" << "eImeiAssv30" << "" << "0" << "не может быть пустым или 0";
    // 31 is the first value above the range of 2 to 30.
    QTest::newRow("call time") << "Взлет АССВ030 Ядро" << "eAbonentTimeAssv30" << "" << "31" << "целое число от 2 до 30";
}

void TestWindowGuide::invalidFieldSaysWhy()
{
    QFETCH(QString, device);
    QFETCH(QString, edit);
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, reason);
    Pick(device);
    auto* e = m_form->findChild<QLineEdit*>(edit);
    // The edits are looked up by object name; a renamed edit stops the test here and not on a null
    // pointer later.
    QVERIFY(e);
    // The edit is usable as after a read (of a device that holds nothing).
    if (auto* f = qobject_cast<TFrameVanta*>(m_form->ShownPanel()))
        f->Logic->ShowReadSettings();
    else if (auto* f = qobject_cast<TFrameHalden*>(m_form->ShownPanel()))
        f->Logic->ShowReadSettings();
    else if (auto* f = qobject_cast<TFrameAssv030*>(m_form->ShownPanel()))
        f->Logic->ShowReadSettings();
    // A disabled edit could not take the focus, and the checks on the status bar depend on the
    // focus.
    QVERIFY2(e->isEnabled(), "the edit cannot be used");
    if (!box.isEmpty()) {
        auto* b = m_form->findChild<QCheckBox*>(box);
        QVERIFY(b);
        b->setChecked(true);
        // setChecked does not emit clicked, so the signal of a real click is sent by hand for
        // whatever listens to it.
        emit b->clicked(true);
    }
    e->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), e);
    // Something valid first, then the value, as typing or pasting gives it.
    const QString valid = edit.contains(QLatin1String("pin"), Qt::CaseInsensitive) ? "1234" : "12";
    e->setText(valid);
    // setText emits textChanged but not textEdited, which Qt keeps for the user's typing, so it is
    // emitted here as well.
    emit e->textEdited(valid);
    e->setText(text);
    emit e->textEdited(text);
    // The same reason has to show in three ways at once: the background, the tooltip and, while
    // the edit has the focus, the status bar.
    QCOMPARE(e->palette().color(QPalette::Base), kInvalidBack);
    QCOMPARE(e->toolTip(), reason);
    QCOMPARE(m_form->statusBar()->currentMessage(), reason);
    // Runs for the PIN rows too, so the length and reserved-code reasons must not repeat the typed
    // value either.
    if (IsSecretEdit(e))
        QVERIFY2(!reason.startsWith(QStringLiteral("символ «")) && !reason.contains(text), "a secret's reason names it");

    // Focus elsewhere: the status bar shows the status text again; back: the reason.
    m_form->ProgressBar->setFocus();
    QTRY_COMPARE(m_form->statusBar()->currentMessage(), QString());
    e->setFocus();
    // The text was not touched in between, so the reason is kept for as long as the value is wrong
    // and returns on focus alone.
    QTRY_COMPARE(m_form->statusBar()->currentMessage(), reason);

    // Valid again: no reason left anywhere.
    e->setText(valid);
    emit e->textEdited(valid);
    // Only the invalid colour is ruled out; which of the other backgrounds a valid edit has is
    // left open.
    QVERIFY(e->palette().color(QPalette::Base) != kInvalidBack);
    QCOMPARE(e->toolTip(), QString());
    QCOMPARE(m_form->statusBar()->currentMessage(), QString());
}

// ---- secrets ------------------------------------------------------------------------

void TestWindowGuide::secretEditShowsText_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("edit");
    QTest::newRow("Vanta password") << "ORVEN Vanta" << "ePasswordVanta";
    QTest::newRow("Vanta SMS PIN") << "ORVEN Vanta" << "eSmspinVanta";
    QTest::newRow("Vanta SIM PIN") << "ORVEN Vanta" << "eSimpinVanta";
    QTest::newRow("Halden network key") << "ORVEN Halden" << "eAccessKeyHalden";
    QTest::newRow("ASSV030 password") << "Взлет АССВ030 Ядро" << "ePasswordAssv30";
    QTest::newRow("ASSV030 SIM PIN") << "Взлет АССВ030 Ядро" << "eSimpinAssv30";
    QTest::newRow("Tibor subscriber password") << "Пульт Tibor" << "edtPassword";
}

void TestWindowGuide::secretEditShowsText()
{
    QFETCH(QString, device);
    QFETCH(QString, edit);
    Pick(device);
    // The subscriber password sits in a form of its own behind the Tibor panel, so it is reached
    // through the members and not by name.
    QLineEdit* e = edit == QLatin1String("edtPassword") ? m_form->FrameTibor->FormAbonent->edtPassword
                                                        : m_form->findChild<QLineEdit*>(edit);
    QVERIFY(e);
    QCOMPARE(e->echoMode(), QLineEdit::Password);
    // The style is asked with the edit itself as the widget, so a style set on this edit alone
    // gives the answer. The "****" checked below depends on this hint.
    QCOMPARE(e->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, e), int('*'));
    e->setText(QStringLiteral("4321"));
    auto* show = e->findChild<QAction*>(QStringLiteral("ShowText"));
    QVERIFY(show);
    // Being a child of the edit is not enough: an action has to be added to it before the edit
    // offers it.
    QVERIFY(e->actions().contains(show));
    QCOMPARE(show->toolTip(), QStringLiteral("Показать"));
    show->trigger();
    QCOMPARE(e->echoMode(), QLineEdit::Normal);
    QCOMPARE(e->displayText(), QStringLiteral("4321"));
    QCOMPARE(show->toolTip(), QStringLiteral("Скрыть"));
    // The same action toggles both ways, and its tooltip names what the next press will do.
    show->trigger();
    QCOMPARE(e->echoMode(), QLineEdit::Password);
    QCOMPARE(e->displayText(), QStringLiteral("****"));
    QCOMPARE(e->text(), QStringLiteral("4321"));  // the value itself is the same either way
}

// ---- signal level -------------------------------------------------------------------

void TestWindowGuide::levelInWords_data()
{
    // The rows stand in pairs on both sides of each change of words: 1 and 2, 9 and 10, 14 and 15,
    // 19 and 20.
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("unknown");
    QTest::addColumn<QString>("words");
    // An unknown level is carried by the flag, with the number left at 0. No dBm is given for it,
    // unlike a measured 0 in the next row.
    QTest::newRow("99") << 0 << true << "нет сигнала";
    QTest::newRow("0") << 0 << false << "нет сигнала (-113 dBm)";
    QTest::newRow("1") << 1 << false << "нет сигнала (-111 dBm)";
    // The dBm figure is -113 plus 2 for each step of the level: 2 gives -109, 10 gives -93 and 31
    // gives -51.
    QTest::newRow("2") << 2 << false << "слабый (-109 dBm)";
    QTest::newRow("9") << 9 << false << "слабый (-95 dBm)";
    QTest::newRow("10") << 10 << false << "удовлетворительный (-93 dBm)";
    QTest::newRow("14") << 14 << false << "удовлетворительный (-85 dBm)";
    QTest::newRow("15") << 15 << false << "хороший (-83 dBm)";
    QTest::newRow("19") << 19 << false << "хороший (-75 dBm)";
    QTest::newRow("20") << 20 << false << "отличный (-73 dBm)";
    QTest::newRow("31") << 31 << false << "отличный (-51 dBm)";
}

void TestWindowGuide::levelInWords()
{
    QFETCH(int, level);
    QFETCH(bool, unknown);
    QFETCH(QString, words);
    // Nothing is picked first: the visibility check below holds because a fresh window already
    // shows this panel.
    TFrameSorel* f = m_form->FrameSorel;
    QCOMPARE(f->lSignalWordsSorel->text(), QString());  // nothing before a result
    TTestSignalData data;
    data.Operator = QStringLiteral("MTS");
    data.Level = level;
    data.LevelUnknown = unknown;
    // The result is handed straight to the panel's logic, so no port or job takes part.
    f->Logic->ShowSignal(data);
    QCOMPARE(f->lSignalWordsSorel->text(), words);
    QVERIFY(f->lSignalWordsSorel->isVisible());
    // Next to the bar, on its row.
    QVERIFY(f->lSignalWordsSorel->geometry().left() >= f->pbSignalLevelSorel->geometry().right());
    // The strip starts at 0 and is 10000 wide, so only the vertical position counts here; the
    // horizontal order was checked just above.
    QVERIFY(f->lSignalWordsSorel->geometry().intersects(
        QRect(0, f->pbSignalLevelSorel->geometry().top(), 10000, f->pbSignalLevelSorel->height())));
}

// ---- the device that answered -------------------------------------------------------

void TestWindowGuide::wrongDeviceNamesTheOneThatAnswered_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("shown");
    // The plain text, as the jobs report it; the part in brackets is added when it is shown.
    const QString wrong = QStringLiteral("Выбрано некорректное устройство");
    QTest::newRow("Halden") << int(kDevHalden) << wrong + " (ответило: ORVEN Halden)";
    QTest::newRow("Enfora") << int(kDevEnfora) << wrong + " (ответило: Enfora1318)";
    QTest::newRow("VantaL") << int(kDevVantaL) << wrong + " (ответило: ORVEN VantaL)";
    QTest::newRow("Tibor") << int(kDevTibor) << wrong + " (ответило: Пульт Tibor)";
    QTest::newRow("other READY") << int(kDevOtherReady)
                                 << wrong + " (ответило: устройство с другим сообщением READY)";
}

void TestWindowGuide::wrongDeviceNamesTheOneThatAnswered()
{
    QFETCH(int, code);
    QFETCH(QString, shown);
    // The code has to be set before the text is shown, because the name in brackets is looked up
    // at that moment.
    m_form->App_.SetDetectedDevice(code);
    m_form->ShowStatusText(QStringLiteral("Выбрано некорректное устройство"));
    QCOMPARE(m_form->StatusPanel0->text(), shown);
    // Every other text stays as it is.
    m_form->ShowStatusText(QStringLiteral("Ожидание прервано"));
    // The detected device is still set here, so it is the text, and not the code alone, that
    // decides whether a name is added.
    QCOMPARE(m_form->StatusPanel0->text(), QStringLiteral("Ожидание прервано"));
}

void TestWindowGuide::wrongDeviceOverTheLink()
{
    // A Halden answers where a Vanta was chosen: the read ends naming it.
    auto halden = std::make_shared<sim::THaldenModel>();
    halden->SetBannerDelay(150);
    // The simulated port is registered before the port menu is opened, so that the menu can offer
    // it.
    TPortRegistry::Instance().AddVirtual(QStringLiteral("SIM-1"), halden);
    Pick(QStringLiteral("ORVEN Vanta"));
    m_form->miComPortClick();
    for (QAction* a : m_form->miComPort->actions())
        if (a->text() == QLatin1String("SIM-1"))
            m_form->MenuPortClick(a);
    // The loop above passes silently when no item matches; this check catches that.
    QCOMPARE(m_form->SelectedPort(), QStringLiteral("SIM-1"));
    QTest::mouseClick(m_form->FrameVanta->bReadSetVanta, Qt::LeftButton);
    // The read runs through the event loop with real waits, so it gets 20 seconds in place of the
    // default 5.
    QTRY_COMPARE_WITH_TIMEOUT(m_form->StatusPanel0->text(),
                              QStringLiteral("Выбрано некорректное устройство (ответило: ORVEN Halden)"), 20000);
    // Waits for the job to end, so that cleanup does not destroy the window under a running read.
    QTRY_VERIFY(!m_form->FrameVanta->ReadJob.Running());
}

// ---- last port and device -----------------------------------------------------------

void TestWindowGuide::remembersPortAndDevice()
{
    // A first start: no port, Enfora 1318, as always.
    QCOMPARE(m_form->SelectedDevice(), 0);
    QCOMPARE(m_form->SelectedPort(), QString());
    Pick(QStringLiteral("ORVEN Halden"));
    m_form->miComPortClick();
    // The items are numbered from 0 in the order of the list, so ComPort1 is the second port,
    // COM5.
    QAction* com5 = m_form->miComPort->findChild<QAction*>(QStringLiteral("ComPort1"));
    QVERIFY(com5);
    com5->trigger();
    QCOMPARE(m_form->SelectedPort(), QStringLiteral("COM5"));

    // The next run starts with them.
    NewForm();
    // 6 is the number of ORVEN Halden; the checked item, the panel and the menu title must all
    // agree with it.
    QCOMPARE(m_form->SelectedDevice(), 6);
    QVERIFY(m_form->miHalden->isChecked());
    QCOMPARE(m_form->ShownPanel(), m_form->FrameHalden);
    QCOMPARE(m_form->miDevice->title(), QStringLiteral("Устройство: ORVEN Halden"));
    QCOMPARE(m_form->SelectedPort(), QStringLiteral("COM5"));
    QCOMPARE(m_form->miComPort->title(), QStringLiteral("Сом-порт: COM5"));

    // The port is gone: the device is kept, the port is not chosen.
    m_systemPorts = {"COM3"};
    NewForm();
    QCOMPARE(m_form->SelectedDevice(), 6);
    // COM5 is still in the settings but not in the system's list, so it is neither chosen nor
    // replaced by COM3.
    QCOMPARE(m_form->SelectedPort(), QString());
    QCOMPARE(m_form->miComPort->title(), QStringLiteral("Сом-порт: не выбран"));
    // ... and still remembered for when it is back.
    m_systemPorts = {"COM3", "COM5"};
    NewForm();
    // The run without the port must not have overwritten the stored name with an empty one.
    QCOMPARE(m_form->SelectedPort(), QStringLiteral("COM5"));

    // Only the window's own file holds them.
    QSettings state(TForm1::StateFile, QSettings::IniFormat);
    QCOMPARE(state.value("Window/Port").toString(), QStringLiteral("COM5"));
    // The device is kept as a number and not by name, so renumbering the devices would make old
    // settings open a different one.
    QCOMPARE(state.value("Window/Device").toInt(), 6);

    // Without a place to keep them, nothing is remembered.
    TForm1::StateFile.clear();
    // The file with COM5 and 6 is still in the folder, so getting the defaults proves that an
    // empty path keeps the window from reading it.
    NewForm();
    QCOMPARE(m_form->SelectedDevice(), 0);
    QCOMPARE(m_form->SelectedPort(), QString());
}

// ---- Qt's own texts -----------------------------------------------------------------

void TestWindowGuide::qtTextsInRussian()
{
    // Must come before the box is made, since a button takes its text when it is created.
    QVERIFY2(TForm1::InstallQtTranslations(), "qtbase_ru.qm not found (package qt6-translations-l10n)");
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Внимание"), QStringLiteral("?"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    // The line above asks the translator directly; this one shows that a real message box uses the
    // same text.
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Отмена"));
}

// ---- layouts ------------------------------------------------------------------------

void TestWindowGuide::markedCaptionsKeepControlsInside_data()
{
    QTest::addColumn<QString>("device");
    QTest::newRow("Vanta") << "ORVEN Vanta";
    QTest::newRow("Vanta Lite") << "ORVEN VantaLite";
    QTest::newRow("Brill") << "ORVEN Brill";
    QTest::newRow("Halden") << "ORVEN Halden";
    QTest::newRow("ASSV030 core") << "Взлет АССВ030 Ядро";
}

void TestWindowGuide::markedCaptionsKeepControlsInside()
{
    QFETCH(QString, device);
    Pick(device);
    TDevicePanel* panel = m_form->ShownPanel();
    // Every caption that can carry a change mark, marked as the panel marks it.
    QList<QLabel*> captions;
    // A generic lambda, because the three frames each have their own control ids and count but
    // offer the same Control call. Hidden labels and labels that hold a picture are left out.
    auto collect = [&](auto* f, int count) {
        for (int id = 0; id < count; ++id)
            if (auto* l = qobject_cast<QLabel*>(f->Control(id)); l && l->isVisible() && l->pixmap().isNull()
                                                                 && l->objectName() != QLatin1String("Label7")
                                                                 && l->objectName() != QLatin1String("Label8"))
                captions << l;  // (the ASSV030 core's two notes below its port box carry no mark)
    };
    if (auto* f = qobject_cast<TFrameVanta*>(panel))
        collect(f, vc::kCount);
    else if (auto* f = qobject_cast<TFrameHalden*>(panel))
        collect(f, hc::kCount);
    else if (auto* f = qobject_cast<TFrameAssv030*>(panel))
        collect(f, ac::kCount);
    // Guards the loops below, which would pass without checking anything if no captions had been
    // collected.
    QVERIFY(captions.size() >= 5);
    // Taken before any mark is set, so that growth of the window caused by the marks can be seen.
    const QSize window = m_form->size();
    for (QLabel* l : captions)
        ShowMarkedCaption(l, true, l->palette().color(QPalette::WindowText));
    // Layouts do their work on a posted LayoutRequest. Sending those now brings the geometry up to
    // date before it is measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCOMPARE(m_form->size(), window);
    const QRect inside = m_form->centralWidget()->rect();
    for (QWidget* w : panel->findChildren<QWidget*>()) {
        // Hidden widgets may hold stale geometry, and separate windows and menus are free to lie
        // outside.
        if (!w->isVisible() || w->isWindow() || qobject_cast<QMenu*>(w))
            continue;
        // geometry() is relative to the parent, and the widgets are nested in boxes, so each one
        // is mapped to the central widget before the comparison.
        const QRect r(w->mapTo(m_form->centralWidget(), QPoint(0, 0)), w->size());
        QVERIFY2(inside.contains(r), qPrintable(QStringLiteral("%1 leaves the window: %2,%3 %4x%5 in %6x%7")
                                                    .arg(w->objectName(), QString::number(r.x()),
                                                         QString::number(r.y()), QString::number(r.width()),
                                                         QString::number(r.height()),
                                                         QString::number(inside.width()),
                                                         QString::number(inside.height()))));
    }
    // Captions keep their places whatever is marked.
    QMap<QLabel*, QRect> marked;
    for (QLabel* l : captions)
        marked[l] = l->geometry();
    // Goes from marked to unmarked; the rectangles must match exactly, so the room for the mark
    // has to be kept even when there is none.
    for (QLabel* l : captions)
        ShowMarkedCaption(l, false, QColor(Qt::black));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QLabel* l : captions)
        QCOMPARE(l->geometry(), marked[l]);
}

void TestWindowGuide::disabledHeadingsTurnGrey_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("heading");
    QTest::newRow("Halden network") << "ORVEN Halden" << "Label10";
    QTest::newRow("Halden port") << "ORVEN Halden" << "Label9";
    QTest::newRow("ASSV030 network") << "Взлет АССВ030 Ядро" << "Label5";
    QTest::newRow("ASSV030 port") << "Взлет АССВ030 Ядро" << "Label6";
    QTest::newRow("Vanta network") << "ORVEN Vanta" << "Label3";
}

void TestWindowGuide::disabledHeadingsTurnGrey()
{
    QFETCH(QString, device);
    QFETCH(QString, heading);
    Pick(device);
    TDevicePanel* panel = m_form->ShownPanel();
    auto* l = panel->findChild<QLabel*>(heading);
    QVERIFY(l);
    panel->LockPanel();  // as while a job runs (before a read the boxes are off anyway)
    QVERIFY(!l->isEnabled());
    // The application's palette for labels, not the label's own, so the expected colours do not
    // depend on what the panel has set.
    const QPalette app = QApplication::palette(l);
    const QColor grey = app.color(QPalette::Disabled, QPalette::WindowText);
    // If the theme drew both states alike, the comparison that follows would prove nothing.
    QVERIFY(grey != app.color(QPalette::Active, QPalette::WindowText));
    // The colour is read through the label's own foreground role, the one it is really painted
    // with. Checking the enabled group as well catches a heading painted grey for good.
    QCOMPARE(l->palette().color(QPalette::Disabled, l->foregroundRole()), grey);
    QCOMPARE(l->palette().color(QPalette::Active, l->foregroundRole()), app.color(QPalette::Active, QPalette::WindowText));
    // A change mark stays green on a disabled panel.
    ShowMarkedCaption(l, true, app.color(QPalette::Active, QPalette::WindowText));
    QCOMPARE(l->palette().color(QPalette::Disabled, l->foregroundRole()), kMarked);
    panel->UnlockPanel();
}

void TestWindowGuide::waitDialogCentredForEachMessage()
{
    // The dialog is centred over the main window at the size of the message it
    // shows this time (the ASSV030 firmware brings its own).
    TfWriteSetWait* d = m_form->fWriteSetWait;
    // The first text comes back after the firmware's, so a size or position left over from the
    // message before would show.
    const QString messages[] = {QStringLiteral("Перезагрузите устройство!!!"),
                                QString::fromUtf8(TFrameSorel::kFirmwareWaitText),
                                QStringLiteral("Перезагрузите устройство!!!")};
    for (const QString& message : messages) {
        d->Message = message;
        QPoint centre;
        // ShowFor returns only once the dialog is closed, so the timer is set beforehand and fires
        // inside its event loop. There it notes the centre and closes the dialog; without the
        // close the test would hang.
        QTimer::singleShot(0, d, [&] {
            centre = d->geometry().center();
            d->close();
        });
        d->ShowFor(nullptr);
        // The main window does not move meanwhile, so its centre can be read after the dialog is
        // gone.
        const QPoint expected = m_form->geometry().center();
        // (within the width of a window frame)
        QVERIFY2(qAbs(centre.x() - expected.x()) <= 4 && qAbs(centre.y() - expected.y()) <= 4,
                 qPrintable(QStringLiteral("centre %1,%2, main window's %3,%4")
                                .arg(centre.x())
                                .arg(centre.y())
                                .arg(expected.x())
                                .arg(expected.y())));
    }
}

void TestWindowGuide::subscriberGridFitsItsContent()
{
    Pick(QStringLiteral("Пульт Tibor"));
    TFrameTibor* f = m_form->FrameTibor;
    // A reference, so the subscriber goes into the panel's own configuration, which ShowConfig
    // then draws.
    TConfigTibor& c = f->Logic->Config();
    TAbonent a;
    a.Key = QStringLiteral("1");
    a.Name = QStringLiteral("Абонент №1 котельная");
    a.Driver = QStringLiteral("m23x");
    a.DevId = QStringLiteral("12345678");
    a.Port = QStringLiteral("s=19200 b=8 st=1 p=even");
    a.Params = QStringLiteral("p=123456 t=5000");
    c.Abonents = {a};
    // The count is a separate field from the list and has to be set along with it.
    c.AbonentCount = 1;
    f->ShowConfig();
    QTableWidget* t = f->tblAbonents;
    for (int col = 0; col + 1 < t->columnCount(); ++col) {  // the last one stretches
        // The header needs room for more than its text, so the section's own size hint is the
        // measure.
        QVERIFY2(t->columnWidth(col) >= t->horizontalHeader()->sectionSizeHint(col),
                 qPrintable(t->horizontalHeaderItem(col)->text() + " cut in the header"));
        const QString value = t->item(0, col)->text();
        // Strictly wider than the bare text, as a cell also needs some margin; an equal width
        // would already cut the value.
        QVERIFY2(t->columnWidth(col) > t->fontMetrics().horizontalAdvance(value),
                 qPrintable(t->horizontalHeaderItem(col)->text() + " cut in the values"));
    }
}

// Supplies main with a QApplication and runs the slots. The moc file is included below because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestWindowGuide)
#include "test_window_guide.moc"

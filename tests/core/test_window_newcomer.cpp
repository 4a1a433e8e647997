// The window as a newcomer meets it, offscreen: panels in the font of the
// menus, a demo port choosing its device, the reboot-wait box's stop button,
// help windows closed with Esc, «О программе», and the meter-type lists found
// by any part of a name.
#include "clock.h"
#include "job/detect_job.h"
#include "models.h"
#include "panel_window.h"
#include "shell/main.h"
#include "shell/write_set_wait_unit.h"
#include "sorel/frame_sorel.h"
#include "help_cable_unit.h"
#include "help_settings_unit.h"
#include "help_speed_unit.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>

using namespace orven;

namespace {

QAction* ItemOf(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Makes `w` the active window, as a person's click would, so that its keys
// (Esc, F1) reach it.
QStringList Items(const QComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

// Types `keys` into `list` as a search of its own, not one that goes on from
// what was typed before.
void NewSearch(QWidget* list, const QString& keys)
{
    QApplication::setKeyboardInputInterval(0);
    test::TypeKeys(list, keys.left(1));
    QApplication::setKeyboardInputInterval(3600 * 1000);
    test::TypeKeys(list, keys.mid(1));
}

bool Activate(QWidget* w)
{
    w->show();
    w->raise();
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w);
}

} // namespace

class TestWindowNewcomer : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        Clock::SetPauseScale(0.1);
        TPortRegistry::Instance().SetSystemPortLister([] { return QStringList{"COM3"}; });
    }
    void cleanup()
    {
        TForm1::DemoMode = false;
        TPortRegistry::Instance().Clear();
    }

    void panelsDrawnInTheMenusFont();
    void demoPortChoosesItsDevice();
    void waitBoxStoppedByItsButton();
    void helpWindowsCloseWithEsc();
    void aboutNamesTheVersions();
    void meterFoundByAnyPartOfItsName_data();
    void meterFoundByAnyPartOfItsName();
    void meterSearchOnTheQuillsList();
};

void TestWindowNewcomer::panelsDrawnInTheMenusFont()
{
    TForm1 form;
    form.show();
    const QString menus = QFontInfo(QApplication::font("QMenu")).family();
    QVERIFY(!menus.contains(QLatin1String("Serif")));
    // Every text of every panel, of the reboot-wait box and of the speed help
    // is drawn in the face the menus are drawn in.
    QList<QWidget*> parts;
    for (TDevicePanel* p : form.Panels())
        parts << p;
    parts << form.fWriteSetWait << form.fHelpSpeed->sgHelpSpeed;
    for (QWidget* part : parts) {
        QList<QWidget*> texts = part->findChildren<QWidget*>();
        texts << part;
        for (QWidget* w : texts)
            // (a log or a hex dump keeps its fixed-pitch face)
            QVERIFY2(QFontInfo(w->font()).fixedPitch() || QFontInfo(w->font()).family() == menus,
                     qPrintable(w->objectName() + ": " + QFontInfo(w->font()).family() + " / " + menus));
    }
}

void TestWindowNewcomer::demoPortChoosesItsDevice()
{
    TForm1::DemoMode = true;
    for (const auto& [name, model] : sim::DemoDevices())
        TPortRegistry::Instance().AddVirtual(name, model);
    TForm1 form;
    test::ChoosePort(form, QStringLiteral("SIM-ORVEN Halden"));
    QCOMPARE(form.SelectedDevice(), 6);
    QCOMPARE(form.miDevice->title(), QStringLiteral("Устройство: ORVEN Halden"));
    QVERIFY(form.miHalden->isChecked());
    QCOMPARE(form.ShownPanel(), form.FrameHalden);
    // Every demo port its own device.
    for (QAction* device : form.miDevice->actions()) {
        if (device->data().toInt() < 0 || device->isSeparator())
            continue;
        test::ChoosePort(form, QStringLiteral("SIM-") + device->text());
        QCOMPARE(form.SelectedDevice(), device->data().toInt());
        QVERIFY(device->isChecked());
    }
    // A port of the system leaves the device as it was.
    test::ChoosePort(form, QStringLiteral("COM3"));
    QCOMPARE(form.miDevice->title(), QStringLiteral("Устройство: Пульт Tibor"));
}

void TestWindowNewcomer::waitBoxStoppedByItsButton()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto model = sim::CreateModel("generic");
    sim::TFaults f;
    f.Silent = true;
    model->SetFaults(f);
    TPortRegistry::Instance().AddVirtual("SIM-Test", model);
    form.App_.Link.SetSelectedPort("SIM-Test");
    TfWriteSetWait* box = form.fWriteSetWait;
    QPushButton* stop = box->findChild<QPushButton*>(QStringLiteral("bStopWait"));
    QVERIFY(stop);
    QCOMPARE(stop->text(), QStringLiteral("Прервать ожидание"));
    bool shown = false;
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(box->isVisible() && form.App_.Busy());
        shown = stop->isVisible();
        // Within the box, below the countdown.
        shown = shown && box->rect().contains(stop->geometry())
                && stop->geometry().top() > box->lblTime->geometry().bottom();
        QTest::mouseClick(stop, Qt::LeftButton);
    });
    TFrameSorel* panel = form.FrameSorel;
    panel->ReadJob.Start(new TDetectJob(form.App_, panel, 1000));
    box->ShowFor(&panel->ReadJob);  // modal until closed
    QVERIFY(shown);
    QVERIFY(!panel->ReadJob.Running());
    QVERIFY(!box->isVisible());
    QCOMPARE(form.StatusPanel0->text(), QStringLiteral("Ожидание прервано"));
    QVERIFY(!form.App_.Busy());
    QVERIFY(!form.App_.Link.IsOpen());
}

void TestWindowNewcomer::helpWindowsCloseWithEsc()
{
    TForm1 form;
    form.show();
    for (QAction* item : {form.miHelpItemSpeed, form.miHelpItem, form.miHelpItemCables}) {
        item->trigger();
        QWidget* w = item == form.miHelpItemSpeed ? static_cast<QWidget*>(form.fHelpSpeed)
                     : item == form.miHelpItem    ? static_cast<QWidget*>(form.fHelpSet)
                                                  : static_cast<QWidget*>(form.fHelpCable);
        QVERIFY(Activate(w));
        // From the part that has the focus (the grid, the text, a list).
        QWidget* target = w->focusWidget() ? w->focusWidget() : w;
        QTest::keyClick(target, Qt::Key_Escape);
        QTRY_VERIFY2(!w->isVisible(), qPrintable(w->windowTitle()));
    }
    // The titles are for people.
    QCOMPARE(form.fHelpSet->windowTitle(), QStringLiteral("Справка: порядок настройки устройств"));
    QCOMPARE(form.fHelpCable->windowTitle(), QStringLiteral("Справка: расшивки кабелей"));
}

void TestWindowNewcomer::aboutNamesTheVersions()
{
    TForm1 form;
    form.show();
    QAction* about = ItemOf(form.miHelp, QStringLiteral("О программе"));
    QVERIFY(about);
    QVERIFY(about->isVisible());
    about->trigger();
    QMessageBox* box = form.findChild<QMessageBox*>(QStringLiteral("fAbout"));
    QVERIFY(box);
    QTRY_VERIFY(box->isVisible());
    QCOMPARE(box->windowTitle(), QStringLiteral("О программе"));
    const QString text = box->text();
    // The program's version is the one in the window's title.
    const QString version =
        QRegularExpression(QStringLiteral("v(\\d+\\.\\d+\\.\\d+)$")).match(form.windowTitle()).captured(1);
    QVERIFY(!version.isEmpty());
    QVERIFY2(text.contains(QStringLiteral("Версия ") + version), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Симулятор устройств")));
    QVERIFY(text.contains(QStringLiteral("Qt ") + QString::fromLatin1(qVersion())));
    QVERIFY(text.contains(QStringLiteral("Лицензия")));
    QVERIFY(Activate(box));
    QTest::keyClick(box, Qt::Key_Escape);
    QTRY_VERIFY(!box->isVisible());
}

void TestWindowNewcomer::meterFoundByAnyPartOfItsName_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("speedList");
    QTest::newRow("Sorel") << "ORVEN Sorel" << "sDeviceSorel" << "sSpeedSorel";
    QTest::newRow("Quill") << "ORVEN Dorn/Quill" << "sDevice1Quill" << "sSpeed1Quill";
    QTest::newRow("Vanta") << "ORVEN Vanta" << "sDevice2Vanta" << "sSpeed2Vanta";
    QTest::newRow("Halden") << "ORVEN Halden" << "sDeviceHalden" << "sSpeedHalden";
    QTest::newRow("ASSV030") << "Взлет АССВ030 Ядро" << "sDevice1Assv30" << "sSpeed1Assv30";
}

void TestWindowNewcomer::meterFoundByAnyPartOfItsName()
{
    QFETCH(QString, device);
    QFETCH(QString, list);
    QFETCH(QString, speedList);
    TForm1 form;
    test::ChoosePort(form, QStringLiteral("COM3"));
    ItemOf(form.miDevice, device)->trigger();
    QVERIFY(Activate(&form));
    auto* meters = form.ShownPanel()->findChild<QComboBox*>(list);
    auto* speed = form.ShownPanel()->findChild<QComboBox*>(speedList);
    QVERIFY(meters && speed);
    // Lists that take a choice only after a read: as they are then.
    for (QWidget* w = meters; w != &form; w = w->parentWidget())
        w->setEnabled(true);
    QVERIFY(meters->isEnabled());
    QVERIFY(meters->count() > 50);
    // Keys typed one after another add up, whatever the pause between them.
    QApplication::setKeyboardInputInterval(3600 * 1000);
    meters->setFocus();
    // Digits in the middle of a name.
    test::TypeKeys(meters, QStringLiteral("941"));
    QCOMPARE(meters->currentText(), QStringLiteral("СПТ-941"));
    // The panel took the choice as from the list itself: the meter's speed.
    QCOMPARE(speed->currentText(), QStringLiteral("2400"));
    QApplication::setKeyboardInputInterval(400);
}

void TestWindowNewcomer::meterSearchOnTheQuillsList()
{
    TForm1 form;
    test::ChoosePort(form, QStringLiteral("COM3"));
    QVERIFY(Activate(&form));
    form.miQuill->trigger();
    QComboBox* meters = form.FrameQuill->findChild<QComboBox*>(QStringLiteral("sDevice1Quill"));
    QComboBox* speed = form.FrameQuill->findChild<QComboBox*>(QStringLiteral("sSpeed1Quill"));
    QVERIFY(meters && speed && meters->isEnabled());
    const QStringList items = Items(meters);
    QApplication::setKeyboardInputInterval(3600 * 1000);
    meters->setFocus();
    test::TypeKeys(meters, QStringLiteral("941"));
    QCOMPARE(meters->currentText(), QStringLiteral("СПТ-941"));
    // A new search, in another letter case than the list's.
    NewSearch(meters, QStringLiteral("тэм-106"));
    QCOMPARE(meters->currentText(), QStringLiteral("ТЭМ-106"));
    QCOMPARE(speed->currentText(), QStringLiteral("9600"));
    // Nothing found: the choice stays. The list and its indexes are as they were.
    test::TypeKeys(meters, QStringLiteral("xyz"));
    QCOMPARE(meters->currentText(), QStringLiteral("ТЭМ-106"));
    QCOMPARE(Items(meters), items);
    QVERIFY(!meters->isEditable());
    // Arrow keys step through the list as before.
    const int at = meters->currentIndex();
    QTest::keyClick(meters, Qt::Key_Down);
    QCOMPARE(meters->currentIndex(), at + 1);

    // The open list moves to what is typed; Enter chooses it.
    meters->showPopup();
    QAbstractItemView* view = meters->view();
    QTRY_VERIFY(view->isVisible());
    NewSearch(view, QStringLiteral("пульсар 10"));
    QCOMPARE(view->currentIndex().data().toString(), QStringLiteral("Пульсар 10М"));
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(meters->currentText(), QStringLiteral("Пульсар 10М"));
    QApplication::setKeyboardInputInterval(400);
}

QTEST_MAIN(TestWindowNewcomer)
#include "test_window_newcomer.moc"

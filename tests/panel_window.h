#pragma once
// A panel in the main window against a simulated device: the window opened
// on a port of the device's own; typing into an edit as a user does, a
// selection made with the keyboard, then keys, each through the widget that
// carries the panel's key filter (a spin box passes them on to its own text
// field); and what the panel's Write then stores in the device.
#include "link/transport.h"
#include "panels/device_panel.h"
#include "settings_model.h"
#include "shell/main.h"
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace orven::test {

// Selects in `text` (the edit, or the spin box's text field) through `target`:
// "all" Ctrl+A (the caret at the end); "all<" everything with the caret at the
// start (End, then Shift+Home, as a spin box selects when it takes the focus);
// "a+n" n characters from position a to the right (the caret after them);
// "a-n" the same characters from their end to the left (the caret at a).
inline void SelectText(QWidget* target, QLineEdit* text, const QString& how)
{
    target->setFocus();
    if (how == QLatin1String("all")) {
        // With the text a keyboard gives Ctrl+A (code 1), not QTest's "a".
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
        return;
    }
    if (how == QLatin1String("all<")) {
        QTest::keyClick(target, Qt::Key_End);
        QTest::keyClick(target, Qt::Key_Home, Qt::ShiftModifier);
        return;
    }
    const bool left = how.contains(QLatin1Char('-'));
    const QStringList parts = how.split(left ? QLatin1Char('-') : QLatin1Char('+'));
    const int from = parts.value(0).toInt();
    const int count = parts.value(1).toInt();
    text->setCursorPosition(left ? from + count : from);
    for (int i = 0; i < count; ++i)
        QTest::keyClick(target, left ? Qt::Key_Left : Qt::Key_Right, Qt::ShiftModifier);
}

// Types `keys` one by one; characters beyond ASCII as key events with their text.
inline void TypeKeys(QWidget* target, const QString& keys)
{
    for (const QChar ch : keys) {
        if (ch.unicode() < 128)
            QTest::keyClicks(target, QString(ch));
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Shows the main window and chooses the port `name` in its port menu.
inline void ChoosePort(TForm1& form, const QString& name)
{
    form.show();
    form.miComPortClick();
    for (QAction* a : form.miComPort->actions())
        if (a->text() == name)
            form.MenuPortClick(a);
    QCOMPARE(form.SelectedPort(), name);
}

// Shows the main window with `device` on a port of its own, chosen in the
// port menu, and the device type of the menu item `item`.
inline void OpenOnPort(TForm1& form, const std::shared_ptr<sim::TDeviceModel>& device, QAction* item)
{
    static int ports = 0;
    const QString name = QStringLiteral("SIM-Window-%1").arg(++ports);
    TPortRegistry::Instance().AddVirtual(name, device);
    ChoosePort(form, name);
    item->trigger();
    QVERIFY(form.ShownPanel()->isVisible());
}

// One case of typing over a selection: the device setting, the value it
// holds, the selection (see SelectText), the keys, the text the edit shows
// then, and what the write stores ("" when Write stays off).
struct TTypingCase {
    QString Setting, Held, Select, Keys, Shown, Stored;
};

// The columns of a table of such cases, and the current row.
inline void AddTypingColumns()
{
    for (const char* name : {"setting", "held", "select", "keys", "shown", "stored"})
        QTest::addColumn<QString>(name);
}
inline TTypingCase FetchTypingCase()
{
    QFETCH(QString, setting);
    QFETCH(QString, held);
    QFETCH(QString, select);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    return {setting, held, select, keys, shown, stored};
}

// After a read: selects in `text` and types as the case says, and expects its
// text in the edit. With nothing to store Write must stay off; else Write
// must send "AT$<setting>=<stored>" and the device keep that value.
inline void TypeOverSelectionThenWrite(TForm1& form, TDevicePanel* panel, QPushButton* write, QWidget* target,
                                       QLineEdit* text, sim::TSettingsAtModel& device, const TTypingCase& c)
{
    SelectText(target, text, c.Select);
    TypeKeys(target, c.Keys);
    // A secret's edit shows "*" for each character it holds.
    QCOMPARE(text->displayText(),
             text->echoMode() == QLineEdit::Normal ? c.Shown : QString(c.Shown.size(), QLatin1Char('*')));
    QCOMPARE(text->text(), c.Shown);
    QCOMPARE(write->isEnabled(), !c.Stored.isEmpty());
    if (c.Stored.isEmpty())
        return;
    device.ClearReceived();
    QTest::mouseClick(write, Qt::LeftButton);
    QTRY_VERIFY(!panel->WriteJob.Running());
    QCOMPARE(form.StatusPanel0->text(), QStringLiteral("Запись настроек завершилась успешно"));
    const QString sent = QStringLiteral("AT$") + c.Setting + QLatin1Char('=') + c.Stored;
    QVERIFY2(device.Received().contains(sent), qPrintable(device.Received().join(QLatin1Char(' '))));
    QCOMPARE(device.SavedValue(c.Setting), c.Stored);
}

} // namespace orven::test

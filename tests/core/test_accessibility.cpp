// What a screen reader gets from the device panels, offscreen, through Qt's
// accessibility interface: every edit, list and spin box is announced by its
// caption (or a name of its own) and not as a bare "combo box" or "text", and
// the settings-file icon is a button that takes the keyboard focus and opens
// its menu from the keyboard.
#include "clock.h"
#include "panel_window.h"
#include "halden/frame_halden.h"
#include "models.h"
#include "vanta/frame_vanta.h"
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QMenu>
#include <QToolButton>

using namespace orven;

namespace {

QString AccessibleName(QWidget* w)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
}

// The caption tied to `w` by a label relation.
QString LabelOf(QWidget* w)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    if (!a)
        return QString();
    for (const auto& [other, relation] : a->relations(QAccessible::Label))
        if (other)
            return other->text(QAccessible::Name);
    return QString();
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void init() { Clock::SetPauseScale(0.1); }
    void cleanup() { TPortRegistry::Instance().Clear(); }

    void everyFieldHasAName_data()
    {
        QTest::addColumn<QString>("device");
        for (const char* device : {"Enfora1318", "ORVEN Dorn/Quill", "ORVEN Vanta", "ORVEN Halden",
                                   "Взлет АССВ030 Ядро", "Пульт Tibor"})
            QTest::newRow(device) << QString::fromUtf8(device);
    }

    void everyFieldHasAName()
    {
        // (the subscriber dialog of the console's panel is among its children)
        QFETCH(QString, device);
        TForm1 form;
        form.show();
        for (QAction* a : form.miDevice->actions())
            if (a->text() == device)
                a->trigger();
        TDevicePanel* panel = form.ShownPanel();
        QVERIFY(panel);
        QStringList fields, unnamed;
        for (QWidget* w : panel->findChildren<QWidget*>()) {
            // A spin box's or a list's own text field is announced through it.
            if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget()))
                continue;
            if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w) && !qobject_cast<QAbstractSpinBox*>(w)
                && !qobject_cast<QCheckBox*>(w))
                continue;
            fields << w->objectName();
            const QString id = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) + "@" + (w->parentWidget() ? w->parentWidget()->objectName() + "/" + QString::fromLatin1(w->parentWidget()->metaObject()->className()) : QString()) : w->objectName();
            // The name, or (a list on Linux, where Qt names it by the item
            // shown) the label relation, gives the caption; a field without a
            // caption beside it has a name of its own.
            const QString name = AccessibleName(w);
            const QString caption = w->accessibleName().isEmpty() ? LabelOf(w) : w->accessibleName();
            if (name.trimmed().isEmpty())
                unnamed << id;
            else if (!qobject_cast<QCheckBox*>(w) && caption.trimmed().isEmpty())
                unnamed << id + " (no caption)";
            else if (!qobject_cast<QCheckBox*>(w) && !qobject_cast<QComboBox*>(w) && name != caption)
                unnamed << id + " (named " + name + ", captioned " + caption + ")";
        }
        QVERIFY(fields.size() >= 3);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
    }

    // The caption of a list on a filled panel: the relation, not the item shown.
    void filledListKeepsItsCaption()
    {
        auto device = sim::CreateModel("halden");
        device->SetBannerDelay(50);
        TForm1 form;
        test::OpenOnPort(form, device, form.miHalden);
        auto* f = static_cast<TFrameHalden*>(form.ShownPanel());
        QTest::mouseClick(f->bReadSetHalden, Qt::LeftButton);
        QTRY_VERIFY(!f->cbModeHalden->currentText().isEmpty() && f->pHalden->isEnabled());
        QCOMPARE(LabelOf(f->cbModeHalden), f->findChild<QLabel*>("lModeHalden")->text());
        QCOMPARE(LabelOf(f->sSpeedHalden), f->findChild<QLabel*>("lSpeedHalden")->text());
        QCOMPARE(f->sDeviceHalden->accessibleName(), QStringLiteral("Тип прибора учета"));
        QCOMPARE(AccessibleName(f->ePowerHalden), f->findChild<QLabel*>("lPowerHalden")->text());
        f->StopReadThread();
    }

    void iconTakesFocusAndOpensItsMenu_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("menu");
        QTest::newRow("Vanta") << "vanta" << "Image1" << "PopupMenu1";
        QTest::newRow("Halden") << "halden" << "Image3" << "PopupMenu3";
        QTest::newRow("ASSV030 core") << "assv030" << "Image2" << "PopupMenu2";
    }

    void iconTakesFocusAndOpensItsMenu()
    {
        QFETCH(QString, model);
        QFETCH(QString, icon);
        QFETCH(QString, menu);
        auto device = sim::CreateModel(model);
        device->SetBannerDelay(50);
        TForm1 form;
        test::OpenOnPort(form, device,
                         model == "vanta" ? form.miVanta : model == "halden" ? form.miHalden : form.miAssv30);
        TDevicePanel* panel = form.ShownPanel();
        auto* button = panel->findChild<QToolButton*>(icon);
        auto* popup = panel->findChild<QMenu*>(menu);
        QVERIFY(button && popup);
        QVERIFY(button->focusPolicy() & Qt::TabFocus);
        QVERIFY(!AccessibleName(button).isEmpty());
        // Usable once a read is shown.
        auto* read = panel->findChild<QPushButton*>(model == "vanta"    ? "bReadSetVanta"
                                                    : model == "halden" ? "bReadSetHalden"
                                                                        : "bReadSetAssv30");
        QTest::mouseClick(read, Qt::LeftButton);
        QTRY_VERIFY(button->isEnabled());
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Reached with Tab from the control before it, and opened with the keyboard.
        QWidget* before = button->previousInFocusChain();
        while (before != button && !(before->isVisible() && before->isEnabled() && (before->focusPolicy() & Qt::TabFocus)))
            before = before->previousInFocusChain();
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        QTRY_VERIFY(button->hasFocus());
        QTest::keyClick(button, Qt::Key_Space);
        QTRY_VERIFY(popup->isVisible());
        // Below the icon, wherever the mouse pointer is.
        QCOMPARE(popup->pos(), button->mapToGlobal(QPoint(0, button->height())));
        popup->hide();
        panel->StopReadThread();
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"

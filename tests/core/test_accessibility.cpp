// What a screen reader gets from the window, offscreen, through Qt's
// accessibility interface: every edit, list, spin box, table and button of
// every panel is announced by its caption (a list by the label tied to it, as
// on Linux its name is the item shown) or a name of its own; the menus, help
// and the panels' settings-file actions among them, are reached and pressed
// through the tree; every Tab stop is a control the tree holds; and the
// settings-file icon is a button that takes the keyboard focus and opens its
// menu from the keyboard.
#include "clock.h"
#include "panel_window.h"
#include "assv030/frame_assv030.h"
#include "halden/frame_halden.h"
#include "help_speed_unit.h"
#include "models.h"
#include "shell/exchange_log_pane.h"
#include "tibor/form_abonent.h"
#include "tibor/frame_tibor.h"
#include "vanta/frame_vanta.h"
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QMenu>
#include <QTemporaryDir>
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

// What a screen reader announces `w` by: its name, or for a list (named by
// the item it shows) the label tied to it.
QString Announced(QWidget* w)
{
    return qobject_cast<QComboBox*>(w) ? LabelOf(w) : AccessibleName(w);
}

// Every menu item the tree holds under `a`, by its path of names
// ("Справка/Журнал обмена").
void MenuItems(QAccessibleInterface* a, const QString& path, QMap<QString, QAccessibleInterface*>& items)
{
    for (int i = 0; i < a->childCount(); ++i) {
        QAccessibleInterface* c = a->child(i);
        if (!c)
            continue;
        QString at = path;
        if (c->role() == QAccessible::MenuItem) {
            at = path.isEmpty() ? c->text(QAccessible::Name) : path + "/" + c->text(QAccessible::Name);
            items.insert(at, c);
        }
        MenuItems(c, at, items);
    }
}

QMap<QString, QAccessibleInterface*> MenuItems(QWidget* window)
{
    QMap<QString, QAccessibleInterface*> items;
    MenuItems(QAccessible::queryAccessibleInterface(window), QString(), items);
    return items;
}

// Whether the tree reaches `w` from its window (each interface is among its
// parent's children).
bool InTree(QWidget* w)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(w->window());
    while (a && a != root) {
        QAccessibleInterface* parent = a->parent();
        if (!parent || parent->indexOfChild(a) < 0)
            return false;
        a = parent;
    }
    return a == root;
}

// Whether `w` is a part of a spin box, a list or a table inside `panel`.
bool InsideCompound(QWidget* w, QWidget* panel)
{
    for (QWidget* p = w->parentWidget(); p && p != panel; p = p->parentWidget())
        if (qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractItemView*>(p))
            return true;
    return false;
}

void Press(QAccessibleInterface* item)
{
    QVERIFY(item && item->actionInterface());
    item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// The device menu's item with this caption.
QAction* DeviceItem(TForm1& form, const QString& device)
{
    for (QAction* a : form.miDevice->actions())
        if (a->text() == device)
            return a;
    return nullptr;
}

const char* const kDevices[] = {"Enfora1318", "ORVEN Sorel", "ORVEN Dorn/Quill", "ORVEN Vanta", "ORVEN VantaLite",
                                "ORVEN Halden", "Взлет АССВ030 Ядро", "Взлет АССВ030 Прошивка", "Пульт Tibor"};

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void init() { Clock::SetPauseScale(0.1); }
    void cleanup() { TPortRegistry::Instance().Clear(); }

    void everyFieldHasAName_data()
    {
        QTest::addColumn<QString>("device");
        for (const char* device : kDevices)
            QTest::newRow(device) << QString::fromUtf8(device);
    }

    void everyFieldHasAName()
    {
        // (the subscriber dialog of the console's panel is among its children)
        QFETCH(QString, device);
        TForm1 form;
        form.show();
        DeviceItem(form, device)->trigger();
        TDevicePanel* panel = form.ShownPanel();
        QVERIFY(panel);
        QStringList fields, unnamed;
        QMap<QString, QStringList> boxes;  // check boxes by what they are announced as
        for (QWidget* w : panel->findChildren<QWidget*>()) {
            // The parts of a spin box, a list or a table are announced through it.
            if (InsideCompound(w, panel))
                continue;
            auto* tool = qobject_cast<QToolButton*>(w);
            if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w) && !qobject_cast<QAbstractSpinBox*>(w)
                && !qobject_cast<QCheckBox*>(w) && !tool && !qobject_cast<QAbstractItemView*>(w)
                && !qobject_cast<QPlainTextEdit*>(w))
                continue;
            fields << w->objectName();
            const QString id = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) + "@" + (w->parentWidget() ? w->parentWidget()->objectName() + "/" + QString::fromLatin1(w->parentWidget()->metaObject()->className()) : QString()) : w->objectName();
            // The name, or (a list, which Qt names by the item shown) the
            // label relation, gives the caption; a field without a caption
            // beside it has a name of its own, and a button a name in words.
            const QString name = Announced(w);
            const QString caption = w->accessibleName().isEmpty() ? LabelOf(w) : w->accessibleName();
            if (name.trimmed().isEmpty())
                unnamed << id;
            else if (tool && !name.contains(QRegularExpression(QStringLiteral("\\p{L}{3}"))))
                unnamed << id + " (named " + name + ")";
            else if (tool && !(tool->focusPolicy() & Qt::TabFocus))
                unnamed << id + " (no Tab stop)";
            else if (!qobject_cast<QCheckBox*>(w) && !tool && caption.trimmed().isEmpty())
                unnamed << id + " (no caption)";
            else if (!qobject_cast<QCheckBox*>(w) && !tool && !qobject_cast<QComboBox*>(w) && name != caption)
                unnamed << id + " (named " + name + ", captioned " + caption + ")";
            if (qobject_cast<QCheckBox*>(w))
                boxes[name] << id;
        }
        // Boxes announced alike cannot be told apart.
        for (const QStringList& alike : std::as_const(boxes))
            if (alike.size() > 1)
                unnamed << alike.join(" = ");
        QVERIFY(fields.size() >= 3);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
    }

    // An on/off box is announced with the setting it switches.
    void onOffBoxNamesItsSetting_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Vanta SMS PIN") << "ORVEN Vanta" << "cbOnOffSmspinVanta" << "lSmspinVanta";
        QTest::newRow("Vanta SIM PIN") << "ORVEN Vanta" << "cbOnOffSimpinVanta" << "lSimpinVanta";
        QTest::newRow("Vanta monitoring") << "ORVEN Vanta" << "cbOnOffMonitorVanta" << "lOnOffMonitorVanta";
        QTest::newRow("ASSV030 SIM PIN") << "Взлет АССВ030 Ядро" << "cbOnOffSimpinAssv30" << "lSimpinAssv30";
    }

    void onOffBoxNamesItsSetting()
    {
        QFETCH(QString, device);
        QFETCH(QString, box);
        QFETCH(QString, caption);
        TForm1 form;
        DeviceItem(form, device)->trigger();
        auto* b = form.ShownPanel()->findChild<QCheckBox*>(box);
        auto* l = form.ShownPanel()->findChild<QLabel*>(caption);
        QVERIFY(b && l);
        const QString name = AccessibleName(b);
        QVERIFY2(name.contains(l->text()) && name.contains(b->text()), qPrintable(name));
    }

    // The menus, help and the settings-file actions among them, are in the
    // tree with their captions, wherever they are drawn; each panel's
    // settings-file actions are there while that panel is shown.
    void menusAreInTheTree_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("fileMenu");
        for (const char* device : kDevices) {
            const QString d = QString::fromUtf8(device);
            QTest::newRow(device) << d
                                  << (d == "ORVEN Vanta" || d == "ORVEN VantaLite" || d == "ORVEN Halden"
                                      || d == "Взлет АССВ030 Ядро");
        }
    }

    void menusAreInTheTree()
    {
        QFETCH(QString, device);
        QFETCH(bool, fileMenu);
        TForm1 form;
        form.show();
        DeviceItem(form, device)->trigger();
        const QMap<QString, QAccessibleInterface*> items = MenuItems(&form);
        for (QAction* a : form.miHelp->actions()) {
            QAccessibleInterface* item = items.value("Справка/" + a->text());
            QVERIFY2(item, qPrintable(a->text() + " not in " + QStringList(items.keys()).join(", ")));
            QVERIFY(!item->state().disabled);
        }
        QVERIFY(items.contains("Справка/Журнал обмена"));
        QVERIFY(items.contains("Устройство: " + device + "/Пульт Tibor"));
        QAccessibleInterface* file = items.value("Файл");
        QVERIFY(file);
        QCOMPARE(!file->state().invisible, fileMenu);
        if (!fileMenu)
            return;
        for (const char* action :
             {"Сохранить настройки в файл", "Загрузить настройки из файла", "Восстановить считанные настройки"})
            QVERIFY2(items.contains(QStringLiteral("Файл/") + QString::fromUtf8(action)), action);
    }

    // Help, the exchange log and a settings file, pressed through the tree.
    void helpAndLogOpenThroughTheTree()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Drawn at the right end of the menu bar, after the other menus.
        const QRect drawn = form.menuBar()->actionGeometry(form.miHelp->menuAction());
        QVERIFY(drawn.left() > form.menuBar()->actionGeometry(form.miOptions->menuAction()).right());
        QVERIFY2(form.menuBar()->width() - drawn.right() < 20, qPrintable(QString::number(drawn.right())));
        QMap<QString, QAccessibleInterface*> items = MenuItems(&form);
        Press(items.value("Справка/Скорости обмена приборов учета"));
        QTRY_VERIFY(form.fHelpSpeed.Built() && form.fHelpSpeed->isVisible());
        Press(items.value("Справка/Журнал обмена"));
        QTRY_VERIFY(form.findChild<TfExchangeLog*>() && form.findChild<TfExchangeLog*>()->isVisible());
        // While a job runs the help windows are off and the exchange log stays
        // at hand, in the tree as on the screen.
        form.App_.BeginBusy();
        items = MenuItems(&form);
        QAccessibleInterface* speed = items.value("Справка/Скорости обмена приборов учета");
        QVERIFY(speed && speed->state().disabled);
        QVERIFY(!items.value("Справка")->state().disabled);
        QVERIFY(!items.value("Справка/Журнал обмена")->state().disabled);
        form.App_.EndBusy();
        QVERIFY(!speed->state().disabled);
    }

    void settingsFileThroughTheTree_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("read");
        QTest::newRow("Vanta") << "vanta" << "ORVEN Vanta" << "bReadSetVanta";
        QTest::newRow("Halden") << "halden" << "ORVEN Halden" << "bReadSetHalden";
        QTest::newRow("ASSV030 core") << "assv030" << "Взлет АССВ030 Ядро" << "bReadSetAssv30";
    }

    void settingsFileThroughTheTree()
    {
        QFETCH(QString, model);
        QFETCH(QString, device);
        QFETCH(QString, read);
        auto simulated = sim::CreateModel(model);
        simulated->SetBannerDelay(50);
        TForm1 form;
        test::OpenOnPort(form, simulated, DeviceItem(form, device));
        TDevicePanel* panel = form.ShownPanel();
        QStringList shown;
        if (auto* f = qobject_cast<TFrameVanta*>(panel))
            f->ShowMessage = [&](const TVantaMessage& m) { shown << m.Text; };
        else if (auto* f = qobject_cast<TFrameHalden*>(panel))
            f->ShowMessage = [&](const THaldenMessage& m) { shown << m.Text; };
        else if (auto* f = qobject_cast<TFrameAssv030*>(panel))
            f->ShowMessage = [&](const TAssv30Message& m) { shown << m.Text; };
        QTemporaryDir dir;
        const QString file = dir.filePath("settings.ini");
        form.FileNameOverride = [&](bool) { return file; };
        // Usable when the icon is: not while a job runs (the item does nothing).
        QMap<QString, QAccessibleInterface*> items = MenuItems(&form);
        QAccessibleInterface* save = items.value("Файл/Сохранить настройки в файл");
        QVERIFY(save);
        // The menu itself stays open for a settings file edited without a device.
        QVERIFY(!items.value("Файл")->state().disabled);
        QCOMPARE(save->state().disabled, !panel->FileMenuIcon()->isEnabled());
        panel->LockPanel();
        QVERIFY(!panel->FileMenuIcon()->isEnabled());
        QVERIFY(items.value("Файл")->state().disabled && save->state().disabled);
        Press(save);
        QVERIFY(!QFileInfo::exists(file));
        panel->UnlockPanel();
        QTest::mouseClick(panel->findChild<QPushButton*>(read), Qt::LeftButton);
        QTRY_VERIFY(panel->FileMenuIcon()->isEnabled());
        items = MenuItems(&form);
        QVERIFY(!items.value("Файл")->state().disabled && !items.value("Файл/Сохранить настройки в файл")->state().disabled);
        Press(items.value("Файл/Сохранить настройки в файл"));
        QCOMPARE(shown, QStringList{"Настройки успешно сохранены!"});
        QVERIFY(QFileInfo(file).size() > 0);
        panel->StopReadThread();
    }

    // Every Tab stop of every panel (each control enabled, as after a read)
    // and of the subscriber dialog is a control the tree holds, announced by
    // its caption or name; Tab goes round and comes back.
    void everyTabStopIsAnnounced_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("dialog");
        for (const char* device : kDevices)
            QTest::newRow(device) << QString::fromUtf8(device) << false;
        QTest::newRow("subscriber dialog") << "Пульт Tibor" << true;
    }

    void everyTabStopIsAnnounced()
    {
        QFETCH(QString, device);
        QFETCH(bool, dialog);
        TForm1 form;
        form.show();
        DeviceItem(form, device)->trigger();
        TDevicePanel* panel = form.ShownPanel();
        for (QWidget* w : panel->findChildren<QWidget*>())
            w->setEnabled(true);
        QWidget* window = &form;
        if (dialog) {
            auto* d = static_cast<TFrameTibor*>(panel)->FormAbonent;
            d->DialogMode = TFormAbonent::Add;
            d->show();
            window = d;
        }
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        QWidget* first = window->nextInFocusChain();
        while (!(first->isVisible() && first->isEnabled() && (first->focusPolicy() & Qt::TabFocus)))
            first = first->nextInFocusChain();
        first->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), first);
        QStringList stops, wrong;
        for (int i = 0; i < 200; ++i) {
            QWidget* at = QApplication::focusWidget();
            QVERIFY2(at, qPrintable("Tab leads nowhere after " + stops.join(" > ")));
            const QString id = at->objectName().isEmpty() ? QString::fromLatin1(at->metaObject()->className()) : at->objectName();
            const QString name = Announced(at);
            stops << id + "(" + name + ")";
            if (name.trimmed().isEmpty() || !InTree(at) || !at->isVisible())
                wrong << stops.last();
            QTest::keyClick(at, Qt::Key_Tab);
            if (QApplication::focusWidget() == first)
                break;
        }
        QCOMPARE(QApplication::focusWidget(), first);
        QVERIFY2(stops.size() >= 3, qPrintable(stops.join(" > ")));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(", ") + " in " + stops.join(" > ")));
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

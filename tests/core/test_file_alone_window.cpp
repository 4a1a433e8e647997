// The window's settings file without a device: «Файл» → "Открыть файл
// настроек без устройства" shows the file in the chosen device's panel, marks
// compare with the file, an invalid value carries its reason, "Сохранить"
// writes the panel back and keeps the file's other sections.
#include "panel_window.h"
#include "panels/panel_widgets.h"
#include "shell/file_alone.h"
#include <QFile>
#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>

using namespace orven;

namespace {

const QByteArray kBefore = "; written by hand\r\n[Other]\r\nkey = spaced ; not a comment\r\n\r\n";
const QByteArray kAfter = "[Tail]\r\nz=9\r\n";

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the text of an edit or a spin box as a user does: everything
// selected, then the keys.
void Retype(QWidget* w, const QString& text)
{
    auto* spin = qobject_cast<QSpinBox*>(w);
    QLineEdit* e = spin ? spin->findChild<QLineEdit*>() : qobject_cast<QLineEdit*>(w);
    QVERIFY(e);
    test::SelectText(w, e, QStringLiteral("all"));
    test::TypeKeys(w, text);
}

QString TextOf(QWidget* w)
{
    auto* spin = qobject_cast<QSpinBox*>(w);
    return spin ? spin->text() : static_cast<QLineEdit*>(w)->text();
}

} // namespace

class TestFileAloneWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void editsAFileWithoutADevice_data();
    void editsAFileWithoutADevice();
    void familyWithoutSettingsFileHasNoItem();

private:
    QTemporaryDir m_dir;
};

void TestFileAloneWindow::editsAFileWithoutADevice_data()
{
    // The device menu's item, the section, an edit's key, control, caption,
    // the value the file holds and the one typed; a second key whose value
    // the panel would not take, its control and a value it takes.
    QTest::addColumn<QString>("device");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QByteArray>("held");
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<QByteArray>("badKey");
    QTest::addColumn<QByteArray>("bad");
    QTest::addColumn<QString>("badEdit");
    QTest::addColumn<QByteArray>("good");
    QTest::newRow("Halden") << "ORVEN Halden" << QByteArray("Network setting Halden") << QByteArray("AccessKey")
                            << "eAccessKeyHalden" << "lAccessKeyHalden" << QByteArray("abc") << QByteArray("abcd")
                            << QByteArray("Power") << QByteArray("99") << "ePowerHalden" << QByteArray("5");
    QTest::newRow("ASSV030 core") << "Взлет АССВ030 Ядро" << QByteArray("Network setting ASSV030") << QByteArray("Apn")
                                  << "eApnAssv30" << "lApnAssv30" << QByteArray("internet") << QByteArray("internet2")
                                  << QByteArray("AbonentTime") << QByteArray("31") << "eAbonentTimeAssv30"
                                  << QByteArray("10");
    QTest::newRow("Vanta") << "ORVEN Vanta" << QByteArray("Network setting Vanta") << QByteArray("Apn") << "eApnVanta"
                           << "lApnVanta" << QByteArray("internet") << QByteArray("internet2")
                           << QByteArray("Keepalive") << QByteArray("70000") << "eKeepaliveVanta" << QByteArray("60");
}

void TestFileAloneWindow::editsAFileWithoutADevice()
{
    QFETCH(QString, device);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QString, edit);
    QFETCH(QString, caption);
    QFETCH(QByteArray, held);
    QFETCH(QByteArray, typed);
    QFETCH(QByteArray, badKey);
    QFETCH(QByteArray, bad);
    QFETCH(QString, badEdit);
    QFETCH(QByteArray, good);
    const QString path = m_dir.filePath(QString(section) + ".ini");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kBefore + "[" + section + "]\r\n" + key + "=" + held + "\r\n" + badKey + "=" + bad + "\r\n\r\n"
                + kAfter);
    }
    TForm1 form;
    form.show();
    // No port is chosen: the device comes from the device menu alone.
    for (QAction* a : form.miDevice->actions())
        if (a->text() == device)
            a->trigger();
    TDevicePanel* panel = form.ShownPanel();
    QStringList shown;
    auto keep = [&](const TPanelMessage& m) { shown << m.Text; };
    if (auto* f = qobject_cast<TFrameVanta*>(panel))
        f->ShowMessage = keep;
    else if (auto* f = qobject_cast<TFrameHalden*>(panel))
        f->ShowMessage = keep;
    else if (auto* f = qobject_cast<TFrameAssv030*>(panel))
        f->ShowMessage = keep;
    else
        QFAIL("no panel with a settings file");
    form.FileNameOverride = [&](bool) { return path; };
    QVERIFY(form.miFile->actions().contains(form.FileAlone->Open));
    QVERIFY(form.miFile->menuAction()->isEnabled() && !form.FileAlone->Save->isEnabled());
    form.FileAlone->Open->trigger();
    QCOMPARE(form.FileAlone->Path(), path);
    QVERIFY(form.FileAlone->Save->isEnabled());

    QWidget* field = panel->findChild<QWidget*>(edit);
    QWidget* invalid = panel->findChild<QWidget*>(badEdit);
    auto* label = panel->findChild<QLabel*>(caption);
    QVERIFY(field && invalid && label);
    QVERIFY(field->isEnabled());
    QCOMPARE(TextOf(field), QString(held));
    // The file's value is the one read: no change mark. The invalid one is
    // marked with its reason, as the panel marks a value typed.
    QVERIFY(!label->font().bold());
    QCOMPARE(TextOf(invalid), QString(bad));
    QVERIFY2(!InvalidReasonOf(invalid).isEmpty(), qPrintable(invalid->toolTip()));
    // Marks compare with the file: a change is marked, and going back to the
    // file's value takes the mark away.
    Retype(field, typed);
    QVERIFY(label->font().bold());
    Retype(field, held);
    QVERIFY(!label->font().bold());
    Retype(field, typed);
    // A write is refused meanwhile: a device takes the file after a read.
    QVERIFY(!form.ConfirmWrite(TWritePreview{}));

    // Saved with the invalid value: refused, the file as it was.
    const QByteArray before = ReadAll(path);
    form.FileAlone->Save->trigger();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.last().contains(QStringLiteral("неверные значения: ")), qPrintable(shown.last()));
    QCOMPARE(ReadAll(path), before);
    Retype(invalid, good);
    QVERIFY(InvalidReasonOf(invalid).isEmpty());
    form.FileAlone->Save->trigger();
    QCOMPARE(shown.last(), QStringLiteral("Настройки успешно сохранены!"));
    const QByteArray after = ReadAll(path);
    QVERIFY2(after.startsWith(kBefore) && after.endsWith(kAfter), after.constData());
    QVERIFY2(after.contains("\n" + key + "=" + typed + "\r\n"), after.constData());
    QVERIFY2(after.contains("\n" + badKey + "=" + good + "\r\n"), after.constData());
    // The file now holds what is shown: nothing is a change.
    QVERIFY(!label->font().bold());

    // Another device ends the editing.
    for (QAction* a : form.miDevice->actions())
        if (a->text() == QLatin1String("ORVEN Sorel"))
            a->trigger();
    QVERIFY(form.FileAlone->Path().isEmpty() && !form.FileAlone->Save->isEnabled());
    QVERIFY(form.ConfirmWrite(TWritePreview{}));
}

void TestFileAloneWindow::familyWithoutSettingsFileHasNoItem()
{
    TForm1 form;
    form.show();
    for (QAction* a : form.miDevice->actions())
        if (a->text() == QLatin1String("ORVEN Sorel"))
            a->trigger();
    QVERIFY(!form.miFile->menuAction()->isVisible());
}

QTEST_MAIN(TestFileAloneWindow)
#include "test_file_alone_window.moc"

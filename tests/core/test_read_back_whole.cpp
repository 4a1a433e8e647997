// Values a write sends back unchanged must be the values the device holds:
// the login and the password of the Vanta and the ASSV030 core families, with
// hostile texts, written through the simulated device, read back, and kept
// by a later write that changes only the APN.
#include "assv030/assv030_model.h"
#include "assv030/assv030_session.h"
#include "clock.h"
#include "traced_bench.h"
#include "vanta/vanta_model.h"
#include "vanta/vanta_session.h"
#include <QTest>

using namespace orven;
using namespace orven::test;

namespace {

// One family's bench behind a common face: read, set a field as the command
// line would, write, and the device's stored value.
struct TFamily {
    virtual ~TFamily() = default;
    virtual bool Read() = 0;
    virtual bool Apply(const QString& field, const QString& value) = 0;
    virtual bool Write() = 0;
    virtual QString Read(const QString& field) const = 0;  // the panel's record
    virtual QString Saved(const QString& command) const = 0;
    virtual void PowerCycle() = 0;
    virtual QString Status() const = 0;
    virtual void SetDeviceValue(const QString& command, const QString& value) = 0;
    virtual QStringList Received() const = 0;
    virtual void ClearReceived() = 0;
};

// A family's traced bench with its device, panel, session and field rules.
template <class TModel, class TLogic, class TSession, int Steps, auto ApplyField>
struct TBenchFamily : TFamily {
    TTracedBench<TModel, TLogic, TSession, Steps> B;
    TBenchFamily(std::shared_ptr<TModel> device, const QString& port, int menu) : B(std::move(device), port, menu)
    {
        B.Device->SetBannerDelay(40);
    }
    bool Read() override { return B.Session.Read(); }
    bool Apply(const QString& field, const QString& value) override
    {
        QString reason;
        return ApplyField(*B.Panel, field, value, reason);
    }
    bool Write() override { return B.Session.Write(); }
    QString Read(const QString& field) const override
    {
        return field == "Login" ? B.Panel->ReadSettings().Login : B.Panel->ReadSettings().Password;
    }
    QString Saved(const QString& command) const override { return B.Device->SavedValue(command); }
    void PowerCycle() override { B.Device->PowerCycle(); }
    QString Status() const override { return B.App.StatusText(); }
    void SetDeviceValue(const QString& command, const QString& value) override { B.Device->SetValue(command, value); }
    QStringList Received() const override { return B.Commands(); }
    void ClearReceived() override { B.Device->ClearReceived(); }
};

using TAssv030Family = TBenchFamily<sim::TAssv030Model, TAssv030PanelLogic, TAssv030Session, 15, ApplyAssv30Field>;
using TVantaFamilyBase = TBenchFamily<sim::TVantaModel, TVantaPanelLogic, TVantaSession, 21, ApplyVantaField>;

struct TVantaFamily : TVantaFamilyBase {
    explicit TVantaFamily(const QString& port)
        : TVantaFamilyBase(std::make_shared<sim::TVantaModel>(sim::TVantaModel::Vanta), port, 3)
    {
        B.Panel->SetDeviceType(TVantaPanelLogic::Vanta);
    }
};

} // namespace

class TestReadBackWhole : public QObject {
    Q_OBJECT
    int m_port = 0;

    std::unique_ptr<TFamily> Make(const QString& family)
    {
        const QString port = QStringLiteral("WHOLE-%1").arg(++m_port);
        if (family == "assv030")
            return std::make_unique<TAssv030Family>(std::make_shared<sim::TAssv030Model>(), port, 7);
        return std::make_unique<TVantaFamily>(port);
    }

private slots:
    void initTestCase()
    {
        Clock::SetPauseScale(0);
        Clock::SetTimeoutScale(0.25);
    }

    void loginAndPassword_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        const QList<QPair<const char*, QString>> values{
            {"colon and blank", QStringLiteral("ab:cd ef")},
            {"blanks", QStringLiteral("a b  c")},
            {"quotes", QStringLiteral("\"ab\" \"\"")},
            {"trailing blanks", QStringLiteral("pass  ")},
            {"leading blank", QStringLiteral(" pass")},
            {"colon at the end", QStringLiteral("pass:")},
        };
        for (const char* family : {"assv030", "vanta"})
            for (const char* field : {"Login", "Password"})
                for (const auto& [name, value] : values)
                    QTest::addRow("%s %s, %s", family, field, name) << family << field << value;
    }

    void loginAndPassword()
    {
        QFETCH(QString, family);
        QFETCH(QString, field);
        QFETCH(QString, value);
        const QString command = field == "Login" ? "LOGIN" : "PASSW";
        auto f = Make(family);
        QVERIFY(f->Read());
        QVERIFY(f->Apply(field, value));
        QVERIFY2(f->Write(), qPrintable(f->Status()));
        QCOMPARE(f->Saved(command), value);

        // Read back whole, and kept by a write of another setting.
        f->PowerCycle();
        QVERIFY(f->Read());
        QCOMPARE(f->Read(field), value);
        QVERIFY(f->Apply("Apn", "internet.other"));
        QVERIFY2(f->Write(), qPrintable(f->Status()));
        QCOMPARE(f->Status(), QStringLiteral("Запись настроек завершилась успешно"));
        QCOMPARE(f->Saved(command), value);
        QCOMPARE(f->Saved("APN"), QStringLiteral("internet.other"));
    }

    // A credential read that cannot go back to the device unchanged (here a
    // control character) is not sent again, and the success text says so;
    // when "AT$PPPCLR" would clear it with the other one, nothing is written.
    void unsendableCredential_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("edit");
        for (const char* family : {"assv030", "vanta"}) {
            QTest::addRow("%s, APN changed", family) << family << "Apn=internet.other";
            QTest::addRow("%s, password emptied", family) << family << "Password=";
        }
    }

    void unsendableCredential()
    {
        QFETCH(QString, family);
        QFETCH(QString, edit);
        auto f = Make(family);
        const QString login = QStringLiteral("mt\ts");
        f->SetDeviceValue("LOGIN", login);
        QVERIFY(f->Read());
        QCOMPARE(f->Read("Login"), login);
        const QString password = f->Read("Password");
        QVERIFY(f->Apply(edit.section('=', 0, 0), edit.section('=', 1)));
        f->ClearReceived();
        const bool written = f->Write();
        if (edit.startsWith("Password")) {
            QVERIFY(!written);
            QCOMPARE(f->Status(), QStringLiteral("Запись не выполнена: недопустимое значение (логин)"));
            QCOMPARE(f->Received(), QStringList());
            QCOMPARE(f->Saved("PASSW"), password);
        } else {
            QVERIFY2(written, qPrintable(f->Status()));
            QCOMPARE(f->Status(), QStringLiteral("Запись настроек завершилась успешно (не отправлены повторно, "
                                                 "считанные значения нельзя передать устройству без изменений: логин)"));
            for (const QString& c : f->Received())
                QVERIFY2(!c.startsWith("AT$LOGIN=") && c != "AT$PPPCLR", qPrintable(c));
            QCOMPARE(f->Saved("APN"), QStringLiteral("internet.other"));
        }
        QCOMPARE(f->Saved("LOGIN"), login);
    }

    // An empty value reads as empty ("NAME: " or "NAME:") and is not sent
    // back; the other credential is kept.
    void emptyCredential_data()
    {
        QTest::addColumn<QString>("family");
        QTest::newRow("assv030") << "assv030";
        QTest::newRow("vanta") << "vanta";
    }

    void emptyCredential()
    {
        QFETCH(QString, family);
        auto f = Make(family);
        QVERIFY(f->Read());
        const QString login = f->Read("Login");
        QVERIFY(!login.isEmpty());
        QVERIFY(f->Apply("Password", ""));
        QVERIFY2(f->Write(), qPrintable(f->Status()));
        QCOMPARE(f->Saved("PASSW"), QString());
        QCOMPARE(f->Saved("LOGIN"), login);
        f->PowerCycle();
        QVERIFY(f->Read());
        QCOMPARE(f->Read("Password"), QString());
        QVERIFY(f->Apply("Apn", "internet.other"));
        QVERIFY(f->Write());
        QCOMPARE(f->Saved("PASSW"), QString());
        QCOMPARE(f->Saved("LOGIN"), login);
    }
};

QTEST_GUILESS_MAIN(TestReadBackWhole)
#include "test_read_back_whole.moc"

// Every input kept in the fuzz corpora (the simulators' exchanges and every
// finding of the fuzzer once mended) run through its target's checks in the
// regular suite: a broken property or a crash fails this test.
#include "fuzz_common.h"
#include <QDir>
#include <QFile>
#include <QtTest>

class TestFuzzCorpora : public QObject {
    Q_OBJECT
private slots:
    void corpus_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("file");
        const QDir root(QStringLiteral(ORVEN_FUZZ_CORPORA));
        for (const auto& [name, function] : orven::fuzz::Targets()) {
            const QString target = QString::fromStdString(name);
            const QStringList files = QDir(root.filePath(target)).entryList(QDir::Files, QDir::Name);
            QVERIFY2(!files.isEmpty(), qPrintable(QStringLiteral("no corpus for %1").arg(target)));
            for (const QString& f : files)
                QTest::newRow(qPrintable(target + QLatin1Char('/') + f)) << target << root.filePath(target + QLatin1Char('/') + f);
        }
    }
    void corpus()
    {
        QFETCH(QString, target);
        QFETCH(QString, file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray input = f.readAll();
        const auto run = orven::fuzz::Targets().at(target.toStdString());
        QCOMPARE(run(reinterpret_cast<const std::uint8_t*>(input.constData()), std::size_t(input.size())), 0);
    }
};

QTEST_GUILESS_MAIN(TestFuzzCorpora)
#include "test_fuzz_corpora.moc"

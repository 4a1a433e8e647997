// orven-config: the configurator's window.
#include "models.h"
#include "shell/main.h"
#include "shell/quiet_start.h"
#include "shell/window_icon.h"
#include <QApplication>
#include <QCommandLineParser>
#include <QStandardPaths>
#include <QIcon>

using namespace orven;

int main(int argc, char** argv)
{
    InstallQuietStart();
    QCoreApplication::setApplicationName(QStringLiteral("orven-config"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVEN_VERSION));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("ORVEN device configurator."));
    p.addHelpOption();
    p.addVersionOption();
    p.addOptions({
        {"demo", "Offer built-in simulated devices on virtual ports (no hardware needed)."},
        {"port", "Offer this port in the port menu: a serial device path, rfc2217://HOST:PORT or tcp://HOST:PORT (repeatable).", "path"},
        {"screenshot", "Save a picture of the window to this file and quit.", "file"},
    });
    // --help and --version need no display: they are answered before the
    // window's application (which needs one) is made.
    {
        QStringList words;
        for (int i = 0; i < argc; ++i)
            words << QString::fromLocal8Bit(argv[i]);
        if (p.parse(words) && (p.isSet(QStringLiteral("help")) || p.isSet(QStringLiteral("version")))) {
            QCoreApplication text(argc, argv);
            p.process(text);
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QString());
    // Installed, the window takes the icon and the desktop entry of the package.
    QApplication::setDesktopFileName(QStringLiteral("orven-config"));
    p.process(app);
    TForm1::DemoMode = p.isSet("demo");
    if (TForm1::DemoMode)
        for (const auto& [name, model] : sim::DemoDevices())
            TPortRegistry::Instance().AddVirtual(name, model);
    for (const QString& path : p.values("port"))
        TPortRegistry::Instance().AddPath(path);

    TForm1::InstallQtTranslations();
    // A write shows what it will change first, until the user turns it off.
    TForm1::AskBeforeWriteByDefault = true;
    // The last port and device, in the program's own settings (not the panels' files).
    TForm1::StateFile = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                        + QStringLiteral("/window.ini");

    TForm1 window;
    window.show();
    SetIconOnceShown(window, QStringLiteral("orven-config"));
    if (p.isSet("screenshot")) {
        const QString file = p.value("screenshot");
        QTimer::singleShot(500, &window, [&window, file] {
            window.grab().save(file);
            QApplication::quit();
        });
    }
    return app.exec();
}

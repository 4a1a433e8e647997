// orven-cli: the configurator's jobs without a window, for scripts and batches.
#include "cli_host.h"
#include "cli_verbs.h"
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>
#include <memory>

using namespace orven;

namespace {

void Usage(QTextStream& err)
{
    err << "usage: orven-cli <verb> [options]\n"
           "  ports                                  list serial ports, one per line\n"
           "  detect --port PATH [--attempts N]      wait for a device's start-up banner\n";
    for (const auto& v : cli::ExtraVerbs())
        err << "  " << v.usage << "\n";
}

} // namespace

void cli::TCliView::ShowStatusText(const QString& text)
{
    if (text.isEmpty() || text == m_last)
        return;
    m_last = text;
    m_err << text << Qt::endl;
}

int main(int argc, char** argv)
{
    // Only the diagram export paints (text needs fonts): it alone gets a GUI
    // application, on the offscreen platform unless one is chosen.
    const bool painting = argc > 1 && qstrcmp(argv[1], "cable") == 0;
    if (painting && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app;
    if (painting)
        app = std::make_unique<QGuiApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app->arguments().mid(1);
    if (args.isEmpty()) {
        Usage(err);
        return 2;
    }
    const QString verb = args.takeFirst();
    if (verb == QLatin1String("ports"))
        return cli::RunPorts(args, out, err);
    if (verb == QLatin1String("detect"))
        return cli::RunDetect(args, out, err);
    for (const auto& v : cli::ExtraVerbs())
        if (verb == QLatin1String(v.name))
            return v.run(args, out, err);
    if (verb != QLatin1String("--help") && verb != QLatin1String("-h"))
        err << "unknown verb: " << verb << "\n";
    Usage(err);
    return 2;
}

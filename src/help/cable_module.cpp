#include "cable_module.h"
#include "cable_cli.h"
#include <QGuiApplication>
#include <type_traits>

extern "C" Q_DECL_EXPORT QCoreApplication* OrvenDrawingApplication(int& argc, char** argv)
{
    return new QGuiApplication(argc, argv);
}

extern "C" Q_DECL_EXPORT int OrvenDrawingCable(const QStringList& args, QTextStream& out, QTextStream& err)
{
    return RunCableCli(args, out, err);
}

// The functions above have the types the loader takes them for.
static_assert(std::is_same_v<decltype(&OrvenDrawingApplication), TDrawingApplication>);
static_assert(std::is_same_v<decltype(&OrvenDrawingCable), TDrawingCable>);

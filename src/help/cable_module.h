// The drawing module's entry points, looked up by name by a program that loads
// it (orven-cli for `cable`). A program that draws only now and then keeps Qt
// Gui, Qt Svg and the fonts out of its start this way.
#pragma once

#include <QStringList>
#include <QTextStream>

class QCoreApplication;

// The application the diagram export needs (it paints text): a QGuiApplication.
using TDrawingApplication = QCoreApplication* (*)(int& argc, char** argv);
inline constexpr const char* kDrawingApplication = "OrvenDrawingApplication";
// RunCableCli (cable_cli.h), run inside that application.
using TDrawingCable = int (*)(const QStringList& args, QTextStream& out, QTextStream& err);
inline constexpr const char* kDrawingCable = "OrvenDrawingCable";

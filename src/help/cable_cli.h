// "cable" command of the command-line tool: writes the cable pin-out diagram
// for a device, interface and meter to an SVG or PNG file.
#pragma once

#include <QStringList>
#include <QTextStream>

// args are the words after "cable". Returns 0 when the file was written, 2 on
// a usage error or an unknown name, 1 when the file could not be written.
// Needs a QGuiApplication (or QApplication) to exist.
int RunCableCli(const QStringList& args, QTextStream& out, QTextStream& err);

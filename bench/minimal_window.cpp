// orven-bench-minimal-window: the smallest Qt widgets window, the yardstick
// for the time the configurator takes to show its first window
// (bench/first_window.py). With --text it shows a small main window with a
// menu bar, a caption, an edit and a status text instead: the fonts, the text
// shaping and the menu bar that any window with text pays for, so that what
// the configurator's own window adds can be told apart.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc > 1 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::fputs("Usage: orven-bench-minimal-window [--text]\n"
                   "Shows an empty Qt widgets window until it is closed; with --text, a small main window\n"
                   "with a menu bar, a caption, an edit and a status text.\n",
                   stdout);
        return 0;
    }
    const bool text = argc > 1 && !std::strcmp(argv[1], "--text");
    QApplication app(argc, argv);
    if (!text) {
        QWidget window;
        window.resize(320, 200);
        window.show();
        return app.exec();
    }
    QMainWindow window;
    for (const char* title : {"Порт", "Устройство", "Справка"})
        window.menuBar()->addMenu(QString::fromUtf8(title))->addAction(QStringLiteral("—"));
    auto* central = new QWidget(&window);
    auto* column = new QVBoxLayout(central);
    column->addWidget(new QLabel(QStringLiteral("Точка доступа"), central));
    column->addWidget(new QLineEdit(QStringLiteral("internet"), central));
    window.setCentralWidget(central);
    window.statusBar()->showMessage(QStringLiteral("Готово"));
    window.resize(320, 200);
    window.show();
    return app.exec();
}

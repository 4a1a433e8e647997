// orven-bench-minimal-window: the smallest Qt widgets window, the yardstick
// for the time the configurator takes to show its first window
// (bench/first_window.py).
#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc > 1 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::fputs("Usage: orven-bench-minimal-window\nShows an empty Qt widgets window until it is closed.\n", stdout);
        return 0;
    }
    QApplication app(argc, argv);
    QWidget window;
    window.resize(320, 200);
    window.show();
    return app.exec();
}

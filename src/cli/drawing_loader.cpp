#include "drawing_loader.h"
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace orven::cli {

const TDrawing* Drawing(QString* why)
{
    static TDrawing drawing;
    static QString failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        // The program's folder, known before any application object exists.
        const QString folder = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
        // Never unloaded (a QLibrary's end leaves the module loaded): the
        // application it makes lives until the program ends.
        static QLibrary module(QDir::cleanPath(folder + QLatin1Char('/') + QStringLiteral(ORVEN_DRAWING_MODULE)));
        drawing.application = reinterpret_cast<TDrawingApplication>(module.resolve(kDrawingApplication));
        drawing.cable = reinterpret_cast<TDrawingCable>(module.resolve(kDrawingCable));
        if (!drawing.application || !drawing.cable)
            failure = module.errorString();
    }
    if (drawing.application && drawing.cable)
        return &drawing;
    if (why)
        *why = failure;
    return nullptr;
}

} // namespace orven::cli

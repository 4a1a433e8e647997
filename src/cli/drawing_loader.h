#pragma once
#include "cable_module.h"
#include <QString>

namespace orven::cli {

// The drawing module (cable_module.h), loaded the first time it is asked for
// from its place beside the program (ORVEN_DRAWING_MODULE, relative to the
// program's folder: the same in the build tree and installed). Null when it
// cannot be loaded; `why` then says why.
struct TDrawing {
    TDrawingApplication application = nullptr;
    TDrawingCable cable = nullptr;
};
const TDrawing* Drawing(QString* why = nullptr);

} // namespace orven::cli

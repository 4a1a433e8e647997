#pragma once
#include "device_model.h"
#include <QList>
#include <QPair>
#include <memory>

namespace orven::sim {

// A model by name: "generic" (answers AT, sends `banner`), and the families'.
std::shared_ptr<TDeviceModel> CreateModel(const QString& name, const QString& banner = QString());
QStringList ModelNames();

// The demo devices: a virtual port name and a model, one per entry of the
// window's device menu, named "SIM-" and the entry ("SIM-ORVEN Vanta").
QList<QPair<QString, std::shared_ptr<TDeviceModel>>> DemoDevices();

} // namespace orven::sim

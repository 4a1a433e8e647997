#pragma once
// The meter row of a serial-port family's panel, from the command line:
// Meter (a meter type's number, 1 to the list's last) or Port (speed,data
// bits,parity,stop bits: the last meter type, "Расширенные настройки", and
// its four lists).
#include "shell/field_text.h"
#include "shell/refusal_texts.h"

namespace orven {

// `lists`: the speed, data-bits, stop-bits and parity lists; `speeds`: how
// many speeds the speed list holds. False with the reason when the panel
// would not take the value.
template <class P>
bool ApplyMeterPort(P& panel, const QString& name, const QString& value, int meterList, const int (&lists)[4],
                    int speeds, QString& reason)
{
    const int count = panel.MeterListCount();
    int n = count - 1;
    int picks[4] = {};
    if (name == QLatin1String("Meter")) {
        WholeNumberText(value, n);
        if (n < 1 || n >= count) {
            reason = reason::Of(name, reason::MeterNumber(1, count - 1));
            return false;
        }
    } else {
        ParsePortText(value, picks[0], picks[1], picks[3], picks[2], speeds);
    }
    if (!panel.IsEnabled(meterList)) {
        reason = reason::CannotSetNow(name);
        return false;
    }
    panel.SelectItem(meterList, n);
    if (name != QLatin1String("Meter"))
        for (int i = 0; i < 4; ++i)
            panel.SelectItem(lists[i], picks[i]);
    return true;
}

} // namespace orven

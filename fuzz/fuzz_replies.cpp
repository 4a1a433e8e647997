// Every family's reply readers, end to end: the read job of a family runs
// against a device whose every answer comes from the fuzzer (one reply per
// command, cut into pieces of a fuzzed size). Whatever the device answers,
// the job ends with the port closed and the application idle. Then the
// guard: a value read that the input guard refuses is marked on the panel, or
// never sent — after one valid edit, a panel that offers Write writes
// everything it offers without any refusal.
#include "family_flow.h"

using namespace orven;
using namespace orven::fuzz;
using namespace orven::fuzz::families;

ORVEN_FUZZ_TARGET(replies)
{
    EnsureApp();
    FastClock(kReadTimeoutScale);
    TBytes in(data, size);
    const int which = in.Byte() % kFamilyCount;
    auto device = std::make_shared<TScriptedDevice>();
    device->Banner = kFamilies[which].Banner;
    device->Chunk = in.Byte() % 17;
    device->Replies = in.Records('\x1e');
    TPortRegistry::Instance().AddVirtual(kPort, device);
    RunFamily(which, true);
    return 0;
}

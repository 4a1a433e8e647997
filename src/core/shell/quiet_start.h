#pragma once

namespace orven {

// Qt warns on its own when started without a runtime folder (as root, over
// ssh, in a container), although these programs never use one. Installs a
// message handler that drops exactly that warning and passes every other
// message on.
void InstallQuietStart();

} // namespace orven

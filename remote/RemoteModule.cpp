// SPDX-License-Identifier: GPL-3.0-or-later
// The web readout's module: the server behind the RemoteBackend interface.
#include "remote/RemoteBackend.h"
#include "remote/RemoteServer.h"

extern "C" __attribute__((visibility("default"))) RemoteBackend *orbelonMakeRemoteBackend(
    RemoteBackend::Listener *listener)
{
    return new RemoteServer(listener);
}

// The web readout's module: the server behind the RemoteBackend interface.
#include "remote/RemoteBackend.h"
#include "remote/RemoteReadout.h"
#include "remote/RemoteServer.h"

static_assert(RemoteReadout::DefaultPort == RemoteServer::DefaultPort);

extern "C" __attribute__((visibility("default"))) RemoteBackend *orbelonMakeRemoteBackend(
    RemoteBackend::Listener *listener)
{
    return new RemoteServer(listener);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "Blocks.h"

namespace skydll {

void writeAdapterName(std::string_view text, uint8_t *name)
{
    const size_t length = std::min<size_t>(text.size(), SKY_ADAPTER_NAME_SIZE - 1);
    std::memset(name, 0, SKY_ADAPTER_NAME_SIZE);
    name[0] = uint8_t(length);
    std::memcpy(name + 1, text.data(), length);
}

TTunerParams tunerState(const TTunerParams &request, uint8_t strengthPercent)
{
    TTunerParams state = request;
    std::memset(state.Reserved32, 0, sizeof state.Reserved32);
    std::memset(state.Reserved81, 0, sizeof state.Reserved81);
    state.SignalStrength = strengthPercent;
    return state;
}

OrbReception unreportedReception()
{
    OrbReception reception{};
    reception.size = sizeof reception;
    reception.level_mdbm = ORB_NOT_REPORTED_I32;
    reception.cnr_mdb = ORB_NOT_REPORTED_I32;
    reception.ber = ORB_NOT_REPORTED_U32;
    reception.ucb = ORB_NOT_REPORTED_U64;
    return reception;
}

OrbNetwork emptyNetwork(uint32_t state)
{
    OrbNetwork network{};
    network.size = sizeof network;
    network.state = state;
    network.orbital_position = ORB_NOT_REPORTED_I32;
    return network;
}

} // namespace skydll

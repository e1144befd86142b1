#pragma once

#include "tuner/SkyDllApi.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct dvb_table_nit;
struct dvb_table_sdt;
struct dvb_v5_fe_parms;

namespace skydll {

// What the NIT and the SDT of the tuned transport stream tell about it, in
// the shape of OrbNetwork. Texts arrive already decoded to UTF-8 by libdvbv5.
class NetworkSummary
{
public:
    void takeNit(const dvb_table_nit &nit);
    void takeSdt(const dvb_table_sdt &sdt);

    // One whole section as the demux delivers it (table id first, CRC last,
    // CRC already checked), parsed by libdvbv5 after every descriptor but the
    // three read here was taken out and those were checked. False for
    // anything but a well-formed NIT or SDT of the actual stream.
    bool takeSection(dvb_v5_fe_parms *parms, const uint8_t *section, size_t length);

    bool hasNit() const { return hasNit_; }
    bool hasSdt() const { return hasSdt_; }

    OrbNetwork block(uint32_t state) const;

private:
    struct Transport
    {
        uint16_t tsid = 0;
        uint16_t onid = 0;
        int32_t orbitalPosition = ORB_NOT_REPORTED_I32;
    };

    const Transport *transportOfThisStream() const;

    bool hasNit_ = false;
    bool hasSdt_ = false;
    uint16_t networkId_ = 0;
    std::string networkName_;
    std::vector<Transport> transports_;
    uint16_t tsid_ = 0;
    uint16_t onid_ = 0;
    size_t serviceCount_ = 0;
    std::vector<std::string> serviceNames_;
};

} // namespace skydll

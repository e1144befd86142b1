// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tuner/SkyDllApi.h"

#include <bitset>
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

    // The reader's way in: takeSection for each section the demux delivers
    // that is not held already. A section of another table version than the
    // one held (version_number or last_section_number changed) drops what the
    // old version gave of that table; one announced for later
    // (current_next_indicator 0) is not taken. True when the section was taken.
    bool takeFromDemux(dvb_v5_fe_parms *parms, const uint8_t *section, size_t length);
    // An SDT section (CRC checked) of another transport stream than the one
    // whose SDT is held: the tuner receives another stream now.
    bool ofAnotherStream(const uint8_t *section, size_t length) const;
    // Every section of one version of the NIT and of the SDT was taken through takeFromDemux.
    bool complete() const { return nitSections_.complete() && sdtSections_.complete(); }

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

    // Which sections of one version of one table were taken.
    class Sections
    {
    public:
        bool complete() const { return last_ >= 0 && seen_.count() == size_t(last_) + 1; }
        bool held(const uint8_t *section) const { return sameVersion(section) && seen_.test(section[6]); }
        bool sameVersion(const uint8_t *section) const
        {
            return last_ == section[7] && version_ == ((section[5] >> 1) & 0x1F);
        }
        void startOver(const uint8_t *section)
        {
            seen_.reset();
            last_ = section[7];
            version_ = (section[5] >> 1) & 0x1F;
        }
        void add(const uint8_t *section)
        {
            if (section[6] <= section[7])
                seen_.set(section[6]);
        }

    private:
        std::bitset<256> seen_;
        int last_ = -1;
        int version_ = -1;
    };

    const Transport *transportOfThisStream() const;
    void forgetNit();
    void forgetSdt();

    bool hasNit_ = false;
    bool hasSdt_ = false;
    uint16_t networkId_ = 0;
    std::string networkName_;
    std::vector<Transport> transports_;
    uint16_t tsid_ = 0;
    uint16_t onid_ = 0;
    size_t serviceCount_ = 0;
    std::vector<std::string> serviceNames_;
    Sections nitSections_;
    Sections sdtSections_;
};

} // namespace skydll

#include "NetworkSummary.h"

#include <libdvbv5/desc_network_name.h>
#include <libdvbv5/desc_sat.h>
#include <libdvbv5/desc_service.h>
#include <libdvbv5/descriptors.h>
#include <libdvbv5/nit.h>
#include <libdvbv5/sdt.h>

#include <algorithm>
#include <cstring>

namespace skydll {

namespace {

constexpr size_t kMaxServiceNames = 8;
constexpr size_t kCrcSize = 4;
// Longest section a demux hands out (private sections).
constexpr size_t kMaxSectionSize = 4096;

// Copies text into a NUL-terminated field, cut at a UTF-8 character boundary.
template <size_t N>
void copyText(char (&field)[N], const std::string& text)
{
    size_t length = std::min(text.size(), N - 1);
    if (length < text.size()) {
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), length);
}

std::string textOf(const char* text)
{
    // A NUL inside the decoded text would end it anyway.
    return text ? std::string(text) : std::string();
}

} // namespace

void NetworkSummary::takeNit(const dvb_table_nit& nit)
{
    hasNit_ = true;
    networkId_ = nit.header.id;
    for (const dvb_desc* desc = nit.descriptor; desc; desc = desc->next) {
        if (desc->type == network_name_descriptor && networkName_.empty())
            networkName_ = textOf(reinterpret_cast<const dvb_desc_network_name*>(desc)->network_name);
    }
    for (const dvb_table_nit_transport* entry = nit.transport; entry; entry = entry->next) {
        Transport transport;
        transport.tsid = entry->transport_id;
        transport.onid = entry->network_id;
        for (const dvb_desc* desc = entry->descriptor; desc; desc = desc->next) {
            if (desc->type != satellite_delivery_system_descriptor)
                continue;
            const auto* satellite = reinterpret_cast<const dvb_desc_sat*>(desc);
            // Tenths of a degree; the flag is set for east.
            const int32_t tenths = satellite->orbit;
            transport.orbitalPosition = satellite->west_east ? tenths : -tenths;
            break;
        }
        const bool known = std::any_of(transports_.begin(), transports_.end(),
                                       [&](const Transport& t) { return t.tsid == transport.tsid; });
        if (!known)
            transports_.push_back(transport);
    }
}

void NetworkSummary::takeSdt(const dvb_table_sdt& sdt)
{
    hasSdt_ = true;
    tsid_ = sdt.header.id;
    onid_ = sdt.network_id;
    for (const dvb_table_sdt_service* service = sdt.service; service; service = service->next) {
        ++serviceCount_;
        if (serviceNames_.size() >= kMaxServiceNames)
            continue;
        std::string name;
        for (const dvb_desc* desc = service->descriptor; desc; desc = desc->next) {
            if (desc->type == service_descriptor) {
                name = textOf(reinterpret_cast<const dvb_desc_service*>(desc)->name);
                break;
            }
        }
        serviceNames_.push_back(name);
    }
}

bool NetworkSummary::takeSection(dvb_v5_fe_parms* parms, const uint8_t* section, size_t length)
{
    // The demux never delivers a section shorter than its header and CRC, nor
    // one longer than its section_length says.
    if (!section || length < 8 + kCrcSize || length > kMaxSectionSize)
        return false;
    const size_t declared = 3 + (size_t(section[1] & 0x0F) << 8 | section[2]);
    if (declared != length)
        return false;
    const ssize_t body = ssize_t(length - kCrcSize);
    if (section[0] == DVB_TABLE_NIT) {
        dvb_table_nit* nit = nullptr;
        const ssize_t used = dvb_table_nit_init(parms, section, body, &nit);
        if (nit && used >= 0)
            takeNit(*nit);
        dvb_table_nit_free(nit);
        return used >= 0;
    }
    if (section[0] == DVB_TABLE_SDT) {
        dvb_table_sdt* sdt = nullptr;
        const ssize_t used = dvb_table_sdt_init(parms, section, body, &sdt);
        if (sdt && used >= 0)
            takeSdt(*sdt);
        dvb_table_sdt_free(sdt);
        return used >= 0;
    }
    return false;
}

const NetworkSummary::Transport* NetworkSummary::transportOfThisStream() const
{
    if (hasSdt_) {
        for (const Transport& transport : transports_) {
            if (transport.tsid == tsid_ && transport.onid == onid_)
                return &transport;
        }
    }
    // Without the SDT, a network with a single stream still says which one.
    return transports_.size() == 1 ? &transports_.front() : nullptr;
}

OrbNetwork NetworkSummary::block(uint32_t state) const
{
    OrbNetwork network{};
    network.size = sizeof network;
    network.state = state;
    network.network_id = networkId_;
    network.orbital_position = ORB_NOT_REPORTED_I32;
    const Transport* transport = transportOfThisStream();
    if (hasSdt_) {
        network.tsid = tsid_;
        network.onid = onid_;
    } else if (transport) {
        network.tsid = transport->tsid;
        network.onid = transport->onid;
    }
    if (transport) {
        network.orbital_position = transport->orbitalPosition;
    } else {
        // A satellite network's streams share one position; take it when they agree.
        for (const Transport& other : transports_) {
            if (other.orbitalPosition == ORB_NOT_REPORTED_I32)
                continue;
            if (network.orbital_position == ORB_NOT_REPORTED_I32) {
                network.orbital_position = other.orbitalPosition;
            } else if (network.orbital_position != other.orbitalPosition) {
                network.orbital_position = ORB_NOT_REPORTED_I32;
                break;
            }
        }
    }
    network.services = uint16_t(std::min<size_t>(serviceCount_, UINT16_MAX));
    copyText(network.network_name, networkName_);
    for (size_t i = 0; i < serviceNames_.size() && i < kMaxServiceNames; ++i)
        copyText(network.service_names[i], serviceNames_[i]);
    return network;
}

} // namespace skydll

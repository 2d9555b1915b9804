#include "network_addresses_windows.h"

#include "windows_text.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <vector>

namespace bkw {

namespace windows {

std::vector<AdapterAddress> adapterAddresses(std::size_t firstBufferBytes) {
    // Gateways are asked for (the launcher looks for adapters that lead somewhere); DNS servers,
    // multicast and anycast addresses are not needed.
    constexpr ULONG flags = GAA_FLAG_INCLUDE_GATEWAYS | GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_MULTICAST |
                            GAA_FLAG_SKIP_ANYCAST;
    static_assert(flags == 0x8E);
    // ULONGLONG elements keep the adapter records aligned as the call expects.
    std::vector<ULONGLONG> buffer;
    ULONG size = static_cast<ULONG>(firstBufferBytes);
    ULONG status = ERROR_BUFFER_OVERFLOW;
    // Adapters may come and go between two calls, so the size asked for can grow again; three
    // calls are enough for any machine that is not changing its adapters all the time.
    for (int call = 0; call < 3 && status == ERROR_BUFFER_OVERFLOW; ++call) {
        buffer.assign((size + sizeof(ULONGLONG) - 1) / sizeof(ULONGLONG), 0);
        status = ::GetAdaptersAddresses(AF_INET, flags, nullptr,
                                        reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    std::vector<AdapterAddress> result;
    if (status != NO_ERROR) {
        return result;
    }
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr;
         adapter = adapter->Next) {
        for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress; unicast != nullptr;
             unicast = unicast->Next) {
            const SOCKADDR* socketAddress = unicast->Address.lpSockaddr;
            if (socketAddress == nullptr || socketAddress->sa_family != AF_INET) {
                continue;
            }
            AdapterAddress address;
            address.adapterName = adapter->FriendlyName ? toUtf8(adapter->FriendlyName) : std::string();
            address.up = adapter->OperStatus == IfOperStatusUp;
            address.loopback = adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
            address.hasGateway = adapter->FirstGatewayAddress != nullptr;
            address.address = ::ntohl(reinterpret_cast<const sockaddr_in*>(socketAddress)->sin_addr.s_addr);
            address.prefixLength = unicast->OnLinkPrefixLength;
            result.push_back(address);
        }
    }
    return result;
}

} // namespace windows

std::vector<AdapterAddress> adapterAddresses() {
    return windows::adapterAddresses(windows::kFirstAdapterBufferBytes);
}

} // namespace bkw

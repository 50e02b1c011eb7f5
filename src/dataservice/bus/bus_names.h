// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The data service's place on the session bus; the program serves it, tavox-dde and any other
// client call it.
namespace dde_bus {
inline constexpr char kBusName[] = "org.tavox.VEK";
inline constexpr char kObjectPath[] = "/org/tavox/VEK";
inline constexpr char kInterface[] = "org.tavox.DDE";
inline constexpr char kErrorRefused[] = "org.tavox.DDE.Error.Refused";
inline constexpr char kErrorNoData[] = "org.tavox.DDE.Error.NoData";
// The DDE service name a client connects with.
inline constexpr char kService[] = "VEK";
}  // namespace dde_bus
